/*
 * Carries out the client interface by passing its calls on to the factories of the image,
 * resource, scaler and palette classes. Null parameter blocks are refused, JPEG quality is
 * clamped, and raw pointers are packed into an SLoadSource before the loaders see them. Objects
 * built here with new sit in a CRef until Detach passes them to the caller, so a throw on the way
 * does not leak them. ImageFromSurface does more: it checks a locked Direct3D surface and picks
 * the image class from its format. The state kept here is the client object and one lock, which
 * hosts take and leave through Lock and Unlock.
 */
#include "VyrClient.h"

#include "Bgr24Image.h"
#include "Bgr565Image.h"
#include "Bgra1555Image.h"
#include "Bgra32Image.h"
#include "Bgra4444Image.h"
#include "BgraPalette.h"
#include "BilinearScaler.h"
#include "BmpResource.h"
#include "CriticalSection.h"
#include "D3D8Types.h"
#include "DxtImage.h"
#include "HalfScaler.h"
#include "ImageException.h"
#include "ImageTiler.h"
#include "JpegImages.h"
#include "JpgResource.h"
#include "Loaders.h"
#include "MipMapContainer.h"
#include "NearestScaler.h"
#include "Pal8Image.h"
#include "PartEnum.h"
#include "SldImages.h"
#include "SldMode.h"
#include "TgaResource.h"
#include "TiledImage.h"
#include "VyrResource.h"

#include <algorithm>
#include <mutex>

using namespace NVyr;

namespace
{
// Turns the caller's pointer into the reference the loaders and builders take, so a null block
// ends in kErrorNullPointer and is not dereferenced.
template <class T> const T& Params(const T* params)
{
    if (params == nullptr)
        ThrowImageError(kErrorNullPointer);
    return *params;
}

// Only the pointer is stored, so the caller's bytes must stay in place at least until the load
// returns. The buffer member is left as SLoadSource sets it up.
SLoadSource Source(const void* data, std::uint32_t size, const char* name)
{
    SLoadSource source;
    source.data = data;
    source.size = size;
    source.name = name;
    return source;
}

// The whole file in a buffer that the objects read from it keep alive.
SLoadSource FileSource(const char* name)
{
    SLoadSource source;
    source.name = name;
    // The file is read here, before the loader runs, so a throw from ReadWholeFile comes out of
    // the call that builds the source.
    source.buffer = CRef<CBuffer>::Adopt(ReadWholeFile(name));
    return source;
}

// Not usable until Lock has run once, since the section is initialised there and not at program
// start.
CRITICAL_SECTION s_lock;
// Lets the initialisation in Lock run a single time, however many threads arrive together.
std::once_flag s_lockCreated;
} // namespace

CVyrClient& CVyrClient::Instance()
{
    // Built on the first call; the language makes concurrent first calls wait for that one
    // construction. Callers share this object and must not delete it.
    static CVyrClient client;
    return client;
}

CImageBase* CVyrClient::LoadImage(const void* data, std::uint32_t size, const char* name)
{
    // The namespace is needed: the member of the same name would otherwise hide the library's
    // loader, which takes a single source.
    return NVyr::LoadImage(Source(data, size, name));
}

CImageBase* CVyrClient::LoadImageFile(const char* name)
{
    // Goes through the member above with null data and size 0, so the loader has just the name to
    // work from. The mipmap and tiled variants differ: they read the file into a buffer first.
    return LoadImage(nullptr, 0, name);
}

CMipMapContainer* CVyrClient::LoadMipMap(const SMipMapParams* params, const void* data, std::uint32_t size,
                                         const char* name)
{
    return NVyr::LoadMipMap(Params(params), Source(data, size, name));
}

CMipMapContainer* CVyrClient::LoadMipMapFile(const SMipMapParams* params, const char* name)
{
    // C++ leaves open which argument is evaluated first, so with null params the file may already
    // have been read when the error is thrown.
    return NVyr::LoadMipMap(Params(params), FileSource(name));
}

CTiledImage* CVyrClient::LoadTiledImage(const STileParams* params, const void* data, std::uint32_t size,
                                        const char* name)
{
    return NVyr::LoadTiledImage(Params(params), Source(data, size, name));
}

CTiledImage* CVyrClient::LoadTiledImageFile(const STileParams* params, const char* name)
{
    // As in LoadMipMapFile, a null params and an unreadable file can be reported in either order.
    return NVyr::LoadTiledImage(Params(params), FileSource(name));
}

CBmpResource* CVyrClient::CreateBmpResource(const char* name)
{
    return CBmpResource::FromFile(name);
}

// The unnamed int is accepted for the interface's sake and has no effect; FromImage is given a
// null second argument in its place.
CBmpResource* CVyrClient::CreateBmpResourceFrom(CImageBase* image, int)
{
    return CBmpResource::FromImage(image, nullptr);
}

CBmpResource* CVyrClient::CreateBmpResourceData(const void* data, std::uint32_t size)
{
    return CBmpResource::FromMemory(data, size);
}

CJpgResource* CVyrClient::CreateJpgResource(const char* name)
{
    return CJpgResource::FromFile(name);
}

// The template image takes the place of a quality number here, so no clamping is involved.
CJpgResource* CVyrClient::CreateJpgResourceFrom(CImageBase* image, CImageBase* templateImage)
{
    return CJpgResource::FromImageLike(image, templateImage);
}

CJpgResource* CVyrClient::CreateJpgResourceQuality(CImageBase* image, int quality)
{
    // The clamp must come before the cast: -1 becomes 0 and 250 becomes 100, whereas casting -1
    // first would give 4294967295.
    return CJpgResource::FromImage(image, static_cast<std::uint32_t>(std::clamp(quality, 0, 100)));
}

CJpgResource* CVyrClient::CreateJpgResourceData(const void* data, std::uint32_t size)
{
    return CJpgResource::FromMemory(data, size);
}

CTgaResource* CVyrClient::CreateTgaResource(const char* name)
{
    return CTgaResource::FromFile(name);
}

// The unnamed int is ignored, as in CreateBmpResourceFrom.
CTgaResource* CVyrClient::CreateTgaResourceFrom(CImageBase* image, int)
{
    return CTgaResource::FromImage(image);
}

CTgaResource* CVyrClient::CreateTgaResourceData(const void* data, std::uint32_t size)
{
    return CTgaResource::FromMemory(data, size);
}

CBgra32Image* CVyrClient::CreateBgra32ImageWithPitch(std::uint32_t width, std::uint32_t height, std::uint32_t pitch)
{
    return CBgra32Image::CreateWithPitch(width, height, pitch);
}

CBgra32Image* CVyrClient::CreateBgra32Image(std::uint32_t width, std::uint32_t height)
{
    return CBgra32Image::Create(width, height);
}

CBgra32Image* CVyrClient::ConvertBgra32Image(CImageBase* source)
{
    return CBgra32Image::ConvertFrom(source);
}

// The pitch, the row order and the byte count describe the caller's memory and go to
// CreateOverMemory unchanged; checking them is left to the image class.
CBgra32Image* CVyrClient::CreateBgra32ImageData(std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                                int bottomUp, void* data, std::uint32_t size)
{
    return CBgra32Image::CreateOverMemory(width, height, pitch, bottomUp, data, size);
}

CBgr24Image* CVyrClient::CreateBgr24ImageWithPitch(std::uint32_t width, std::uint32_t height, std::uint32_t pitch)
{
    return CBgr24Image::CreateWithPitch(width, height, pitch);
}

CBgr24Image* CVyrClient::CreateBgr24Image(std::uint32_t width, std::uint32_t height)
{
    return CBgr24Image::Create(width, height);
}

CBgr24Image* CVyrClient::ConvertBgr24Image(CImageBase* source)
{
    return CBgr24Image::ConvertFrom(source);
}

CBgr24Image* CVyrClient::CreateBgr24ImageData(std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                              int bottomUp, void* data, std::uint32_t size)
{
    return CBgr24Image::CreateOverMemory(width, height, pitch, bottomUp, data, size);
}

CBgra1555Image* CVyrClient::CreateBgra1555ImageWithPitch(std::uint32_t width, std::uint32_t height, std::uint32_t pitch)
{
    return CBgra1555Image::CreateWithPitch(width, height, pitch);
}

CBgra1555Image* CVyrClient::CreateBgra1555Image(std::uint32_t width, std::uint32_t height)
{
    return CBgra1555Image::Create(width, height);
}

// The 16-bit conversions take a dither mode, which goes to the image class without a range check
// here.
CBgra1555Image* CVyrClient::ConvertBgra1555Image(CImageBase* source, int ditherMode)
{
    return CBgra1555Image::ConvertFrom(source, ditherMode);
}

CBgra1555Image* CVyrClient::CreateBgra1555ImageData(std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                                    int bottomUp, void* data, std::uint32_t size)
{
    return CBgra1555Image::CreateOverMemory(width, height, pitch, bottomUp, data, size);
}

CBgra4444Image* CVyrClient::CreateBgra4444ImageWithPitch(std::uint32_t width, std::uint32_t height, std::uint32_t pitch)
{
    return CBgra4444Image::CreateWithPitch(width, height, pitch);
}

CBgra4444Image* CVyrClient::CreateBgra4444Image(std::uint32_t width, std::uint32_t height)
{
    return CBgra4444Image::Create(width, height);
}

CBgra4444Image* CVyrClient::ConvertBgra4444Image(CImageBase* source, int ditherMode)
{
    return CBgra4444Image::ConvertFrom(source, ditherMode);
}

CBgra4444Image* CVyrClient::CreateBgra4444ImageData(std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                                    int bottomUp, void* data, std::uint32_t size)
{
    return CBgra4444Image::CreateOverMemory(width, height, pitch, bottomUp, data, size);
}

CBgr565Image* CVyrClient::CreateBgr565ImageWithPitch(std::uint32_t width, std::uint32_t height, std::uint32_t pitch)
{
    return CBgr565Image::CreateWithPitch(width, height, pitch);
}

CBgr565Image* CVyrClient::CreateBgr565Image(std::uint32_t width, std::uint32_t height)
{
    return CBgr565Image::Create(width, height);
}

CBgr565Image* CVyrClient::ConvertBgr565Image(CImageBase* source, int ditherMode)
{
    return CBgr565Image::ConvertFrom(source, ditherMode);
}

CBgr565Image* CVyrClient::CreateBgr565ImageData(std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                                int bottomUp, void* data, std::uint32_t size)
{
    return CBgr565Image::CreateOverMemory(width, height, pitch, bottomUp, data, size);
}

CPal8Image* CVyrClient::CreatePal8ImageWithPitch(std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                                 CBgraPalette* palette)
{
    return CPal8Image::CreateWithPitch(width, height, pitch, palette);
}

CPal8Image* CVyrClient::CreatePal8Image(std::uint32_t width, std::uint32_t height, CBgraPalette* palette)
{
    return CPal8Image::Create(width, height, palette);
}

// Both unnamed ints are ignored, so calls that differ just in them ask for the same conversion.
CPal8Image* CVyrClient::ConvertPal8Image(CImageBase* source, int, int)
{
    return CPal8Image::ConvertFrom(source);
}

CPal8Image* CVyrClient::CreatePal8ImageData(std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                            int bottomUp, void* data, std::uint32_t size, CBgraPalette* palette)
{
    return CPal8Image::CreateOverMemory(width, height, pitch, bottomUp, data, size, palette);
}

CDxt1Image* CVyrClient::CreateDxt1Image(std::uint32_t width, std::uint32_t height)
{
    return CDxt1Image::Create(width, height);
}

CDxt1Image* CVyrClient::ConvertDxt1Image(CImageBase* source)
{
    return CDxt1Image::ConvertFrom(source);
}

// Block data has neither pitch nor row order: its blocks follow one another from the top row down,
// so size and pointer say enough.
CDxt1Image* CVyrClient::CreateDxt1ImageData(std::uint32_t width, std::uint32_t height, void* data, std::uint32_t size)
{
    return CDxt1Image::CreateOverMemory(width, height, data, size);
}

CDxt3Image* CVyrClient::CreateDxt3Image(std::uint32_t width, std::uint32_t height)
{
    return CDxt3Image::Create(width, height);
}

CDxt3Image* CVyrClient::ConvertDxt3Image(CImageBase* source)
{
    return CDxt3Image::ConvertFrom(source);
}

CDxt3Image* CVyrClient::CreateDxt3ImageData(std::uint32_t width, std::uint32_t height, void* data, std::uint32_t size)
{
    return CDxt3Image::CreateOverMemory(width, height, data, size);
}

CDxt5Image* CVyrClient::CreateDxt5Image(std::uint32_t width, std::uint32_t height)
{
    return CDxt5Image::Create(width, height);
}

CDxt5Image* CVyrClient::ConvertDxt5Image(CImageBase* source)
{
    return CDxt5Image::ConvertFrom(source);
}

CDxt5Image* CVyrClient::CreateDxt5ImageData(std::uint32_t width, std::uint32_t height, void* data, std::uint32_t size)
{
    return CDxt5Image::CreateOverMemory(width, height, data, size);
}

// The SLD conversions from DXT take no options; the source goes straight to the class, which
// decides what it accepts.
CSldDxt1Image* CVyrClient::ConvertSldDxt1Image(CImageBase* source)
{
    return CSldDxt1Image::ConvertFrom(source);
}

CSldDxt3Image* CVyrClient::ConvertSldDxt3Image(CImageBase* source)
{
    return CSldDxt3Image::ConvertFrom(source);
}

CSldDxt5Image* CVyrClient::ConvertSldDxt5Image(CImageBase* source)
{
    return CSldDxt5Image::ConvertFrom(source);
}

CJpg24A1Image* CVyrClient::ConvertJpg24A1Image(CImageBase* source, int quality)
{
    // Clamped before the cast for the same reason as in CreateJpgResourceQuality; the other two
    // JPEG conversions repeat it.
    return CJpg24A1Image::ConvertFrom(source, static_cast<std::uint32_t>(std::clamp(quality, 0, 100)));
}

CJpg24A1Image* CVyrClient::ConvertJpg24A1ImageFrom(CImageBase* source, CImageBase* templateImage)
{
    return CJpg24A1Image::ConvertLike(source, templateImage);
}

CJpg24Image* CVyrClient::ConvertJpg24Image(CImageBase* source, int quality)
{
    return CJpg24Image::ConvertFrom(source, static_cast<std::uint32_t>(std::clamp(quality, 0, 100)));
}

CJpg24Image* CVyrClient::ConvertJpg24ImageFrom(CImageBase* source, CImageBase* templateImage)
{
    return CJpg24Image::ConvertLike(source, templateImage);
}

CJpg32Image* CVyrClient::ConvertJpg32Image(CImageBase* source, int quality)
{
    return CJpg32Image::ConvertFrom(source, static_cast<std::uint32_t>(std::clamp(quality, 0, 100)));
}

CJpg32Image* CVyrClient::ConvertJpg32ImageFrom(CImageBase* source, CImageBase* templateImage)
{
    return CJpg32Image::ConvertLike(source, templateImage);
}

CSld32Image* CVyrClient::ConvertSld32Image(CImageBase* source)
{
    return CSld32Image::ConvertFrom(source);
}

// Ignores its two unnamed ints, like ConvertPal8Image.
CSld8Image* CVyrClient::ConvertSld8Image(CImageBase* source, int, int)
{
    return CSld8Image::ConvertFrom(source);
}

CMipMapContainer* CVyrClient::CreateMipMapContainer(const SMipMapParams* params, CImageBase* image)
{
    // Params throws on null before Build is entered, so nothing has been built by then.
    return CMipMapContainer::Build(Params(params), image);
}

// The level size is passed on unchecked; here only a null params is refused.
CMipMapContainer* CVyrClient::CreateMipMapContainerFromStrip(const SMipMapParams* params, std::uint32_t levelWidth,
                                                             std::uint32_t levelHeight, CImageBase* image)
{
    return CMipMapContainer::BuildFromStrip(Params(params), levelWidth, levelHeight, image);
}

CTiledImage* CVyrClient::CreateTiledImage(const STileParams* params, CImageBase* image)
{
    return BuildTiledImage(Params(params), image);
}

CBilinearScaler* CVyrClient::BilinearScaler()
{
    // Gives out the address of what Instance returns. Nothing is created or detached, so this
    // differs from the Create methods in ownership; the other two scalers work alike.
    return &CBilinearScaler::Instance();
}

CNearestScaler* CVyrClient::NearestScaler()
{
    return &CNearestScaler::Instance();
}

CHalfScaler* CVyrClient::HalfScaler()
{
    return &CHalfScaler::Instance();
}

CBgraPalette* CVyrClient::CreateBgraPalette(const void* entries, std::uint32_t count)
{
    // The CRef holds the new palette until Detach, which leaves the caller with the object instead
    // of destroying it at the end of the statement.
    return CRef<CBgraPalette>(new CBgraPalette(entries, count, 1)).Detach();
}

// Relies on the palette's default constructor for the entries, the same one ImageFromSurface uses
// for P8 surfaces.
CBgraPalette* CVyrClient::CreateGreyPalette()
{
    return CRef<CBgraPalette>(new CBgraPalette()).Detach();
}

CVyrResource* CVyrClient::LoadResourceFile(const char* name)
{
    return CVyrResource::LoadFile(name);
}

// Wraps an existing tiled image; ResourceFromImageTiled ends here after building one.
CVyrResource* CVyrClient::ResourceFromTiledImage(CTiledImage* tiled)
{
    return CRef<CVyrResource>(new CVyrResource(tiled)).Detach();
}

CVyrResource* CVyrClient::ResourceFromMipMap(CMipMapContainer* container)
{
    return CRef<CVyrResource>(new CVyrResource(container)).Detach();
}

CVyrResource* CVyrClient::LoadResourceData(const void* data, std::uint32_t size)
{
    // Only null is refused here; a size of 0 goes on to Read, which has to deal with an empty
    // buffer.
    if (data == nullptr)
        ThrowImageError(kErrorNullPointer);
    // This local reference ends with the method, so whatever Read keeps using must hold the buffer
    // itself.
    auto bytes = CRef<CBuffer>::Adopt(new CStaticBuffer(data, size));
    return CVyrResource::Read(bytes.Get());
}

CImageTiler* CVyrClient::CreateImageTiler(CImageBase* image)
{
    return CRef<CImageTiler>(new CImageTiler(image)).Detach();
}

// Puts an image over the bits of a locked surface. The order of checks matters: pointers first,
// then the sign of the pitch, then the byte count, since later steps rely on the earlier ones.
// Rows are taken as top-down, hence the 0 passed for bottomUp.
CImageBase* CVyrClient::ImageFromSurface(const D3DSURFACE_DESC* desc, const D3DLOCKED_RECT* locked)
{
    if (desc == nullptr || locked == nullptr || locked->pBits == nullptr)
        ThrowImageError(kErrorNullPointer);
    const std::uint32_t w = desc->Width, h = desc->Height;
    // Direct3D's pitch is signed. Cast to unsigned, -1024 would become 4294966272, so negative
    // values are refused before the cast.
    if (locked->Pitch < 0)
        ThrowImageError(kErrorInvalidParams);
    const auto pitch = static_cast<std::uint32_t>(locked->Pitch);
    // Multiplied in 64 bits so that the overflow can be seen: a pitch of 65536 and a height of
    // 65536 give 4294967296, which in 32 bits would be 0.
    const std::uint64_t bytes = std::uint64_t(pitch) * h;
    if (bytes > UINT32_MAX)
        ThrowImageError(kErrorOverflow);
    const auto size = static_cast<std::uint32_t>(bytes);
    void* memory = locked->pBits;
    switch (desc->Format)
    {
    case D3DFMT_R8G8B8:
        return CBgr24Image::CreateOverMemory(w, h, pitch, 0, memory, size);
    // The X formats lay out their pixels like the A formats, with unused bits in place of alpha,
    // so one class serves both.
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return CBgra32Image::CreateOverMemory(w, h, pitch, 0, memory, size);
    case D3DFMT_R5G6B5:
        return CBgr565Image::CreateOverMemory(w, h, pitch, 0, memory, size);
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        return CBgra1555Image::CreateOverMemory(w, h, pitch, 0, memory, size);
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        return CBgra4444Image::CreateOverMemory(w, h, pitch, 0, memory, size);
    case D3DFMT_P8:
    {
        // Neither the description nor the locked rectangle carries a palette, so a default one is
        // supplied.
        CBgraPalette grey;
        return CPal8Image::CreateOverMemory(w, h, pitch, 0, memory, size, &grey);
    }
    case D3DFMT_DXT1:
    case D3DFMT_DXT3:
    case D3DFMT_DXT5:
    {
        // Blocks run in rows of four pixel rows: the pitch covers one block row, so the data is pitch × height
        // / 4, and at least one block row.
        const std::uint32_t blocks = std::max(static_cast<std::uint32_t>(bytes / 4), pitch);
        if (desc->Format == D3DFMT_DXT1)
            return CDxt1Image::CreateOverMemory(w, h, memory, blocks);
        if (desc->Format == D3DFMT_DXT3)
            return CDxt3Image::CreateOverMemory(w, h, memory, blocks);
        // Only DXT5 is left at this point, as the case labels admit no fourth format.
        return CDxt5Image::CreateOverMemory(w, h, memory, blocks);
    }
    // Formats outside the list end in an error, so a host never gets an image with a wrongly
    // guessed layout.
    default:
        ThrowImageError(kErrorD3DFormat);
    }
}

CPartEnum* CVyrClient::CreatePartEnum(std::uint32_t width, std::uint32_t height, std::uint32_t tileShift)
{
    return CRef<CPartEnum>(new CPartEnum(width, height, tileShift)).Detach();
}

// The other methods here do not take this lock themselves; a host that needs several calls to run
// undisturbed has to hold it around them. A Win32 critical section may be entered again by the
// thread that owns it, with one Unlock for each Lock.
void CVyrClient::Lock()
{
    // Two threads locking for the first time at once must not both create the section.
    std::call_once(s_lockCreated, [] { InitializeCriticalSection(&s_lock); });
    EnterCriticalSection(&s_lock);
}

// Must be called by the thread that holds the lock, and not before a first Lock, because the
// section does not exist until then.
void CVyrClient::Unlock()
{
    LeaveCriticalSection(&s_lock);
}

// Joins two public steps, building the container and wrapping it in a resource.
CVyrResource* CVyrClient::ResourceFromImage(CImageBase* image)
{
    const SMipMapParams params{12, 1, 0};
    // Held locally so that the container is let go if wrapping throws. The reference also ends on
    // success, so the resource must hold the container itself.
    auto container = CRef<CMipMapContainer>::Adopt(CreateMipMapContainer(&params, image));
    return ResourceFromMipMap(container.Get());
}

// The tiled twin of ResourceFromImage, with the same handling of the intermediate object.
CVyrResource* CVyrClient::ResourceFromImageTiled(CImageBase* image)
{
    const STileParams params{8, 8};
    auto tiled = CRef<CTiledImage>::Adopt(CreateTiledImage(&params, image));
    return ResourceFromTiledImage(tiled.Get());
}

void CVyrClient::SetSldMode(int mode)
{
    // Without the namespace this would call the member itself and recurse without end. The value
    // set is shared by the whole library, not kept per client.
    NVyr::SetSldMode(mode);
}

// This and the two conversions below pass the dither mode through, as the plain 16-bit conversions
// do.
CSld565Image* CVyrClient::ConvertSld565Image(CImageBase* source, int ditherMode)
{
    return CSld565Image::ConvertFrom(source, ditherMode);
}

CSld4444Image* CVyrClient::ConvertSld4444Image(CImageBase* source, int ditherMode)
{
    return CSld4444Image::ConvertFrom(source, ditherMode);
}

CSld1555Image* CVyrClient::ConvertSld1555Image(CImageBase* source, int ditherMode)
{
    return CSld1555Image::ConvertFrom(source, ditherMode);
}
