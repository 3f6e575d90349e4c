#pragma once

#include "VyrParams.h"

#include <cstdint>

class CBgr24Image;
class CBgr565Image;
class CBgra1555Image;
class CBgra32Image;
class CBgra4444Image;
class CBgraPalette;
class CBilinearScaler;
class CBmpResource;
class CDxt1Image;
class CDxt3Image;
class CDxt5Image;
class CHalfScaler;
class CImageBase;
class CImageTiler;
class CJpg24A1Image;
class CJpg24Image;
class CJpg32Image;
class CJpgResource;
class CMipMapContainer;
class CNearestScaler;
class CPal8Image;
class CPartEnum;
class CSld1555Image;
class CSld32Image;
class CSld4444Image;
class CSld565Image;
class CSld8Image;
class CSldDxt1Image;
class CSldDxt3Image;
class CSldDxt5Image;
class CTgaResource;
class CTiledImage;
class CVyrResource;
struct D3DLOCKED_RECT;
struct D3DSURFACE_DESC;

// The image library's one interface object, handed out by VyrInitialize. Every creating operation returns
// an object that already carries one reference for the caller, who gives it back with Release; the three
// scalers are static objects that are never released. Failures are thrown as IVyrException pointers; only
// the six loaders catch and fall back.
class IVyrClient
{
public:
    // Loading: the name's extension picks the reader; data non-null means the bytes are in memory (the
    // caller keeps them alive and unchanged while anything obtained from them lives), else the file is read.
    virtual CImageBase* LoadImage(const void* data, std::uint32_t size, const char* name) = 0;
    virtual CImageBase* LoadImageFile(const char* name) = 0;
    virtual CMipMapContainer* LoadMipMap(const SMipMapParams* params, const void* data, std::uint32_t size,
                                         const char* name) = 0;
    virtual CMipMapContainer* LoadMipMapFile(const SMipMapParams* params, const char* name) = 0;
    virtual CTiledImage* LoadTiledImage(const STileParams* params, const void* data, std::uint32_t size,
                                        const char* name) = 0;
    virtual CTiledImage* LoadTiledImageFile(const STileParams* params, const char* name) = 0;

    // File resources: from a file, from an image, from memory (not copied).
    virtual CBmpResource* CreateBmpResource(const char* name) = 0;
    virtual CBmpResource* CreateBmpResourceFrom(CImageBase* image, int ignored) = 0;
    virtual CBmpResource* CreateBmpResourceData(const void* data, std::uint32_t size) = 0;
    virtual CJpgResource* CreateJpgResource(const char* name) = 0;
    virtual CJpgResource* CreateJpgResourceFrom(CImageBase* image, CImageBase* templateImage) = 0;
    virtual CJpgResource* CreateJpgResourceQuality(CImageBase* image, int quality) = 0;
    virtual CJpgResource* CreateJpgResourceData(const void* data, std::uint32_t size) = 0;
    virtual CTgaResource* CreateTgaResource(const char* name) = 0;
    virtual CTgaResource* CreateTgaResourceFrom(CImageBase* image, int ignored) = 0;
    virtual CTgaResource* CreateTgaResourceData(const void* data, std::uint32_t size) = 0;

    // Plain pixel images: with pitch, plain, conversion, over the caller's memory (not copied).
    virtual CBgra32Image* CreateBgra32ImageWithPitch(std::uint32_t width, std::uint32_t height,
                                                     std::uint32_t pitch) = 0;
    virtual CBgra32Image* CreateBgra32Image(std::uint32_t width, std::uint32_t height) = 0;
    virtual CBgra32Image* ConvertBgra32Image(CImageBase* source) = 0;
    virtual CBgra32Image* CreateBgra32ImageData(std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                                int bottomUp, void* data, std::uint32_t size) = 0;
    virtual CBgr24Image* CreateBgr24ImageWithPitch(std::uint32_t width, std::uint32_t height, std::uint32_t pitch) = 0;
    virtual CBgr24Image* CreateBgr24Image(std::uint32_t width, std::uint32_t height) = 0;
    virtual CBgr24Image* ConvertBgr24Image(CImageBase* source) = 0;
    virtual CBgr24Image* CreateBgr24ImageData(std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                              int bottomUp, void* data, std::uint32_t size) = 0;
    virtual CBgra1555Image* CreateBgra1555ImageWithPitch(std::uint32_t width, std::uint32_t height,
                                                         std::uint32_t pitch) = 0;
    virtual CBgra1555Image* CreateBgra1555Image(std::uint32_t width, std::uint32_t height) = 0;
    virtual CBgra1555Image* ConvertBgra1555Image(CImageBase* source, int ditherMode) = 0;
    virtual CBgra1555Image* CreateBgra1555ImageData(std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                                    int bottomUp, void* data, std::uint32_t size) = 0;
    virtual CBgra4444Image* CreateBgra4444ImageWithPitch(std::uint32_t width, std::uint32_t height,
                                                         std::uint32_t pitch) = 0;
    virtual CBgra4444Image* CreateBgra4444Image(std::uint32_t width, std::uint32_t height) = 0;
    virtual CBgra4444Image* ConvertBgra4444Image(CImageBase* source, int ditherMode) = 0;
    virtual CBgra4444Image* CreateBgra4444ImageData(std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                                    int bottomUp, void* data, std::uint32_t size) = 0;
    virtual CBgr565Image* CreateBgr565ImageWithPitch(std::uint32_t width, std::uint32_t height,
                                                     std::uint32_t pitch) = 0;
    virtual CBgr565Image* CreateBgr565Image(std::uint32_t width, std::uint32_t height) = 0;
    virtual CBgr565Image* ConvertBgr565Image(CImageBase* source, int ditherMode) = 0;
    virtual CBgr565Image* CreateBgr565ImageData(std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                                int bottomUp, void* data, std::uint32_t size) = 0;

    // Palettised images.
    virtual CPal8Image* CreatePal8ImageWithPitch(std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                                 CBgraPalette* palette) = 0;
    virtual CPal8Image* CreatePal8Image(std::uint32_t width, std::uint32_t height, CBgraPalette* palette) = 0;
    virtual CPal8Image* ConvertPal8Image(CImageBase* source, int ignored1, int ignored2) = 0;
    virtual CPal8Image* CreatePal8ImageData(std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                            int bottomUp, void* data, std::uint32_t size, CBgraPalette* palette) = 0;

    // DXT images: create, convert, over the caller's memory.
    virtual CDxt1Image* CreateDxt1Image(std::uint32_t width, std::uint32_t height) = 0;
    virtual CDxt1Image* ConvertDxt1Image(CImageBase* source) = 0;
    virtual CDxt1Image* CreateDxt1ImageData(std::uint32_t width, std::uint32_t height, void* data,
                                            std::uint32_t size) = 0;
    virtual CDxt3Image* CreateDxt3Image(std::uint32_t width, std::uint32_t height) = 0;
    virtual CDxt3Image* ConvertDxt3Image(CImageBase* source) = 0;
    virtual CDxt3Image* CreateDxt3ImageData(std::uint32_t width, std::uint32_t height, void* data,
                                            std::uint32_t size) = 0;
    virtual CDxt5Image* CreateDxt5Image(std::uint32_t width, std::uint32_t height) = 0;
    virtual CDxt5Image* ConvertDxt5Image(CImageBase* source) = 0;
    virtual CDxt5Image* CreateDxt5ImageData(std::uint32_t width, std::uint32_t height, void* data,
                                            std::uint32_t size) = 0;

    // SLD images of DXT data.
    virtual CSldDxt1Image* ConvertSldDxt1Image(CImageBase* source) = 0;
    virtual CSldDxt3Image* ConvertSldDxt3Image(CImageBase* source) = 0;
    virtual CSldDxt5Image* ConvertSldDxt5Image(CImageBase* source) = 0;

    // JPEG-coded images: with a quality, or like a template.
    virtual CJpg24A1Image* ConvertJpg24A1Image(CImageBase* source, int quality) = 0;
    virtual CJpg24A1Image* ConvertJpg24A1ImageFrom(CImageBase* source, CImageBase* templateImage) = 0;
    virtual CJpg24Image* ConvertJpg24Image(CImageBase* source, int quality) = 0;
    virtual CJpg24Image* ConvertJpg24ImageFrom(CImageBase* source, CImageBase* templateImage) = 0;
    virtual CJpg32Image* ConvertJpg32Image(CImageBase* source, int quality) = 0;
    virtual CJpg32Image* ConvertJpg32ImageFrom(CImageBase* source, CImageBase* templateImage) = 0;

    virtual CSld32Image* ConvertSld32Image(CImageBase* source) = 0;
    virtual CSld8Image* ConvertSld8Image(CImageBase* source, int ignored1, int ignored2) = 0;

    // Containers.
    virtual CMipMapContainer* CreateMipMapContainer(const SMipMapParams* params, CImageBase* image) = 0;
    virtual CMipMapContainer* CreateMipMapContainerFromStrip(const SMipMapParams* params, std::uint32_t levelWidth,
                                                             std::uint32_t levelHeight, CImageBase* image) = 0;
    virtual CTiledImage* CreateTiledImage(const STileParams* params, CImageBase* image) = 0;

    // The static scalers, made on first request; never released.
    virtual CBilinearScaler* BilinearScaler() = 0;
    virtual CNearestScaler* NearestScaler() = 0;
    virtual CHalfScaler* HalfScaler() = 0;

    // count 4-byte B, G, R, A entries, alpha kept; the 256-entry grey ramp.
    virtual CBgraPalette* CreateBgraPalette(const void* entries, std::uint32_t count) = 0;
    virtual CBgraPalette* CreateGreyPalette() = 0;

    // Resource containers (".vyr" files).
    virtual CVyrResource* LoadResourceFile(const char* name) = 0;
    virtual CVyrResource* ResourceFromTiledImage(CTiledImage* tiled) = 0;
    virtual CVyrResource* ResourceFromMipMap(CMipMapContainer* container) = 0;
    virtual CVyrResource* LoadResourceData(const void* data, std::uint32_t size) = 0;

    virtual CImageTiler* CreateImageTiler(CImageBase* image) = 0;
    // An image over the locked surface's memory, not copied: the caller keeps the surface locked while the
    // image is used.
    virtual CImageBase* ImageFromSurface(const D3DSURFACE_DESC* desc, const D3DLOCKED_RECT* locked) = 0;
    virtual CPartEnum* CreatePartEnum(std::uint32_t width, std::uint32_t height, std::uint32_t tileShift) = 0;

    // A process-wide, re-entrant lock for callers on several threads; the library never takes it itself.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;

    // A mipmap container {12, 1, 0} or a tiled image {8, 8} of the image, in a new resource.
    virtual CVyrResource* ResourceFromImage(CImageBase* image) = 0;
    virtual CVyrResource* ResourceFromImageTiled(CImageBase* image) = 0;

    // 1 sets the SLD mode, anything else clears it.
    virtual void SetSldMode(int mode) = 0;

    virtual CSld565Image* ConvertSld565Image(CImageBase* source, int ditherMode) = 0;
    virtual CSld4444Image* ConvertSld4444Image(CImageBase* source, int ditherMode) = 0;
    virtual CSld1555Image* ConvertSld1555Image(CImageBase* source, int ditherMode) = 0;

protected:
    ~IVyrClient() = default;
};

// The library's only export: accepts the interface tags "2020", "1020" and "0020" (four characters in memory
// order) and hands out the one client object. Any other tag shows "VYR-Version does not match" and ends
// the process with code 1.
extern "C" int VyrInitialize(IVyrClient** result, std::uint32_t tag);
using VyrInitializeFunc = decltype(&VyrInitialize);
