/*
 * Declares the concrete class behind the interface that hosts receive from VyrInitialize. The
 * methods fall into families: loading from memory or by name, making or converting images by pixel
 * format, building mipmap, tile and resource containers, and fetching the shared scalers. Hosts
 * call through the slots of IVyrClient, so the order there is what binds them; rearranging the
 * overrides here changes nothing for them, while a changed signature fails to compile because of
 * override.
 */
#pragma once

#include "IVyrClient.h"

// The one client object of the library: each operation makes or fetches an object of the library's
// classes.
class CVyrClient final : public IVyrClient
{
public:
    // The way to reach the object, as the constructor is private. VyrInitialize hands its address
    // to the host.
    static CVyrClient& Instance();

    // The memory must hold size bytes and stay valid during the call.
    CImageBase* LoadImage(const void* data, std::uint32_t size, const char* name) override;
    CImageBase* LoadImageFile(const char* name) override;
    // Here and in the other methods that take a parameter block, null params throws
    // kErrorNullPointer; there is no default block.
    CMipMapContainer* LoadMipMap(const SMipMapParams* params, const void* data, std::uint32_t size,
                                 const char* name) override;
    // Reads the whole file before parsing, and the loaded objects may go on holding that buffer.
    CMipMapContainer* LoadMipMapFile(const SMipMapParams* params, const char* name) override;
    CTiledImage* LoadTiledImage(const STileParams* params, const void* data, std::uint32_t size,
                                const char* name) override;
    CTiledImage* LoadTiledImageFile(const STileParams* params, const char* name) override;

    CBmpResource* CreateBmpResource(const char* name) override;
    // The second argument has no effect; it is there because the interface has it.
    CBmpResource* CreateBmpResourceFrom(CImageBase* image, int ignored) override;
    CBmpResource* CreateBmpResourceData(const void* data, std::uint32_t size) override;
    CJpgResource* CreateJpgResource(const char* name) override;
    CJpgResource* CreateJpgResourceFrom(CImageBase* image, CImageBase* templateImage) override;
    // Quality runs from 0 to 100, and values outside are pulled to the nearer end instead of being
    // refused.
    CJpgResource* CreateJpgResourceQuality(CImageBase* image, int quality) override;
    CJpgResource* CreateJpgResourceData(const void* data, std::uint32_t size) override;
    CTgaResource* CreateTgaResource(const char* name) override;
    CTgaResource* CreateTgaResourceFrom(CImageBase* image, int ignored) override;
    CTgaResource* CreateTgaResourceData(const void* data, std::uint32_t size) override;

    // The uncompressed formats share one pattern: create with a given pitch, create from the size
    // alone, convert an image, or build over memory the caller supplies.
    CBgra32Image* CreateBgra32ImageWithPitch(std::uint32_t width, std::uint32_t height, std::uint32_t pitch) override;
    CBgra32Image* CreateBgra32Image(std::uint32_t width, std::uint32_t height) override;
    CBgra32Image* ConvertBgra32Image(CImageBase* source) override;
    // A bottomUp of 0 means the first row in memory is the top one, as ImageFromSurface uses it;
    // size counts bytes.
    CBgra32Image* CreateBgra32ImageData(std::uint32_t width, std::uint32_t height, std::uint32_t pitch, int bottomUp,
                                        void* data, std::uint32_t size) override;
    CBgr24Image* CreateBgr24ImageWithPitch(std::uint32_t width, std::uint32_t height, std::uint32_t pitch) override;
    CBgr24Image* CreateBgr24Image(std::uint32_t width, std::uint32_t height) override;
    CBgr24Image* ConvertBgr24Image(CImageBase* source) override;
    CBgr24Image* CreateBgr24ImageData(std::uint32_t width, std::uint32_t height, std::uint32_t pitch, int bottomUp,
                                      void* data, std::uint32_t size) override;
    CBgra1555Image* CreateBgra1555ImageWithPitch(std::uint32_t width, std::uint32_t height,
                                                 std::uint32_t pitch) override;
    CBgra1555Image* CreateBgra1555Image(std::uint32_t width, std::uint32_t height) override;
    // The 16-bit formats add a dither mode to the conversion; the 32-bit and 24-bit ones have
    // none.
    CBgra1555Image* ConvertBgra1555Image(CImageBase* source, int ditherMode) override;
    CBgra1555Image* CreateBgra1555ImageData(std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                            int bottomUp, void* data, std::uint32_t size) override;
    CBgra4444Image* CreateBgra4444ImageWithPitch(std::uint32_t width, std::uint32_t height,
                                                 std::uint32_t pitch) override;
    CBgra4444Image* CreateBgra4444Image(std::uint32_t width, std::uint32_t height) override;
    CBgra4444Image* ConvertBgra4444Image(CImageBase* source, int ditherMode) override;
    CBgra4444Image* CreateBgra4444ImageData(std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                            int bottomUp, void* data, std::uint32_t size) override;
    CBgr565Image* CreateBgr565ImageWithPitch(std::uint32_t width, std::uint32_t height, std::uint32_t pitch) override;
    CBgr565Image* CreateBgr565Image(std::uint32_t width, std::uint32_t height) override;
    CBgr565Image* ConvertBgr565Image(CImageBase* source, int ditherMode) override;
    CBgr565Image* CreateBgr565ImageData(std::uint32_t width, std::uint32_t height, std::uint32_t pitch, int bottomUp,
                                        void* data, std::uint32_t size) override;

    // Palette images take their palette when they are created, in addition to the usual arguments.
    CPal8Image* CreatePal8ImageWithPitch(std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                         CBgraPalette* palette) override;
    CPal8Image* CreatePal8Image(std::uint32_t width, std::uint32_t height, CBgraPalette* palette) override;
    // The last two arguments do not influence the result.
    CPal8Image* ConvertPal8Image(CImageBase* source, int ignored1, int ignored2) override;
    CPal8Image* CreatePal8ImageData(std::uint32_t width, std::uint32_t height, std::uint32_t pitch, int bottomUp,
                                    void* data, std::uint32_t size, CBgraPalette* palette) override;

    // The DXT formats store 4 × 4 blocks, so there is no pitch to choose and no variant for it.
    CDxt1Image* CreateDxt1Image(std::uint32_t width, std::uint32_t height) override;
    CDxt1Image* ConvertDxt1Image(CImageBase* source) override;
    // The memory must cover whole blocks: a 5 × 5 picture occupies 8 × 8 pixels, which is 32 bytes
    // in DXT1 and 64 in DXT3 or DXT5.
    CDxt1Image* CreateDxt1ImageData(std::uint32_t width, std::uint32_t height, void* data, std::uint32_t size) override;
    CDxt3Image* CreateDxt3Image(std::uint32_t width, std::uint32_t height) override;
    CDxt3Image* ConvertDxt3Image(CImageBase* source) override;
    CDxt3Image* CreateDxt3ImageData(std::uint32_t width, std::uint32_t height, void* data, std::uint32_t size) override;
    CDxt5Image* CreateDxt5Image(std::uint32_t width, std::uint32_t height) override;
    CDxt5Image* ConvertDxt5Image(CImageBase* source) override;
    CDxt5Image* CreateDxt5ImageData(std::uint32_t width, std::uint32_t height, void* data, std::uint32_t size) override;

    // SLD images can be made by conversion only; there is no create or over-memory form for them
    // here.
    CSldDxt1Image* ConvertSldDxt1Image(CImageBase* source) override;
    CSldDxt3Image* ConvertSldDxt3Image(CImageBase* source) override;
    CSldDxt5Image* ConvertSldDxt5Image(CImageBase* source) override;

    // JPEG images come in pairs of conversions: one takes a quality, clamped to 0 to 100, the
    // other a template image.
    CJpg24A1Image* ConvertJpg24A1Image(CImageBase* source, int quality) override;
    CJpg24A1Image* ConvertJpg24A1ImageFrom(CImageBase* source, CImageBase* templateImage) override;
    CJpg24Image* ConvertJpg24Image(CImageBase* source, int quality) override;
    CJpg24Image* ConvertJpg24ImageFrom(CImageBase* source, CImageBase* templateImage) override;
    CJpg32Image* ConvertJpg32Image(CImageBase* source, int quality) override;
    CJpg32Image* ConvertJpg32ImageFrom(CImageBase* source, CImageBase* templateImage) override;

    CSld32Image* ConvertSld32Image(CImageBase* source) override;
    CSld8Image* ConvertSld8Image(CImageBase* source, int ignored1, int ignored2) override;

    CMipMapContainer* CreateMipMapContainer(const SMipMapParams* params, CImageBase* image) override;
    // Starts from one image and the size of a level, where CreateMipMapContainer starts from the
    // image alone.
    CMipMapContainer* CreateMipMapContainerFromStrip(const SMipMapParams* params, std::uint32_t levelWidth,
                                                     std::uint32_t levelHeight, CImageBase* image) override;
    CTiledImage* CreateTiledImage(const STileParams* params, CImageBase* image) override;

    // The scalers are shared instances, not new objects, so repeated calls do not build more of
    // them here.
    CBilinearScaler* BilinearScaler() override;
    CNearestScaler* NearestScaler() override;
    CHalfScaler* HalfScaler() override;

    // Count is the number of entries, not of bytes, and goes to the palette unchecked.
    CBgraPalette* CreateBgraPalette(const void* entries, std::uint32_t count) override;
    CBgraPalette* CreateGreyPalette() override;

    CVyrResource* LoadResourceFile(const char* name) override;
    CVyrResource* ResourceFromTiledImage(CTiledImage* tiled) override;
    CVyrResource* ResourceFromMipMap(CMipMapContainer* container) override;
    // Null data throws kErrorNullPointer.
    CVyrResource* LoadResourceData(const void* data, std::uint32_t size) override;

    CImageTiler* CreateImageTiler(CImageBase* image) override;
    // Expects the description and the locked rectangle of the same surface, while it is locked.
    // Null pointers, a negative pitch, more than 4294967295 bytes and unlisted formats throw.
    CImageBase* ImageFromSurface(const D3DSURFACE_DESC* desc, const D3DLOCKED_RECT* locked) override;
    CPartEnum* CreatePartEnum(std::uint32_t width, std::uint32_t height, std::uint32_t tileShift) override;

    // Calls must be paired on one thread; the lock is shared by the library's users in the
    // process.
    void Lock() override;
    void Unlock() override;

    // Shortcuts that build the container or the tiled image with fixed parameters and wrap it; use
    // the separate calls to choose the parameters.
    CVyrResource* ResourceFromImage(CImageBase* image) override;
    CVyrResource* ResourceFromImageTiled(CImageBase* image) override;

    // Affects the whole library at once: 1 sets the mode, and other values such as 2 or -1 clear
    // it like 0.
    void SetSldMode(int mode) override;

    CSld565Image* ConvertSld565Image(CImageBase* source, int ditherMode) override;
    CSld4444Image* ConvertSld4444Image(CImageBase* source, int ditherMode) override;
    CSld1555Image* ConvertSld1555Image(CImageBase* source, int ditherMode) override;

private:
    // Private together with the destructor, so the static object in Instance is the only one and
    // hosts cannot delete it.
    CVyrClient() = default;
    ~CVyrClient() = default;
};
