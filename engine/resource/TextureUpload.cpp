/*
 * Creates Direct3D 8 textures and moves pictures of the image library into them. Textures outside
 * the default pool are locked directly; those in it are reached through a system-memory copy and
 * CopyRects. UploadTextureLevel fills a whole level, while CopyImageToTexture and
 * CopyTextureToTexture share CopyInto, which writes one rectangle of level 0 through a
 * CTextureLevelLock. That lock needs Open, then LockRect or LockAsImage, then Unlock, and
 * Unlock(true) is what sends a system copy back to its texture.
 */
#include "TextureUpload.h"

#include "EngineState.h"
#include "ErrorId.h"
#include "GenericException.h"
#include "HRException.h"
#include "IVyrClient.h"
#include "IVyrException.h"
#include "ImageBase.h"
#include "NearestScaler.h"
#include "PalettedImage.h"
#include "RenderDevice.h"
#include "ResrcManager.h"
#include "d3dx8.h"

#include <cstdint>

namespace
{
const char* const kTextureUploadSource = "Resource\\TextureUpload";

// The one failure that CreateTextureEvicting answers by making room and trying again.
constexpr HRESULT kOutOfVideoMemory = static_cast<HRESULT>(0x8876017C);

// Adds a reference for the smart pointer to give up later, so that the caller's own reference
// survives.
CDXAutoPtrDirect3DTexture8 Borrow(IDirect3DTexture8* texture)
{
    if (texture)
        texture->AddRef();
    return CDXAutoPtrDirect3DTexture8(texture);
}

D3DSURFACE_DESC LevelDesc(IDirect3DTexture8* texture, UINT level)
{
    D3DSURFACE_DESC desc{};
    CheckHResult(texture->GetLevelDesc(level, &desc), kTextureUploadSource, __LINE__);
    return desc;
}

// Same size and format as the described level, because CopyRects neither scales nor converts.
CDXAutoPtrDirect3DTexture8 SystemCopy(const D3DSURFACE_DESC& desc)
{
    CDXAutoPtrDirect3DTexture8 copy;
    CheckHResult(
        RenderDevice()->CreateTexture(desc.Width, desc.Height, 1, 0, desc.Format, D3DPOOL_SYSTEMMEM, copy.Out()),
        kTextureUploadSource, __LINE__);
    return copy;
}

// A null rect copies the whole level. A given one lands at its own left and top in the
// destination, so both levels must use the same coordinates.
void CopyLevel(IDirect3DTexture8* from, UINT fromLevel, IDirect3DTexture8* to, UINT toLevel, const RECT* rect)
{
    CDXAutoPtrDirect3DSurface8 source, destination;
    CheckHResult(from->GetSurfaceLevel(fromLevel, source.Out()), kTextureUploadSource, __LINE__);
    CheckHResult(to->GetSurfaceLevel(toLevel, destination.Out()), kTextureUploadSource, __LINE__);
    const POINT at{rect ? rect->left : 0, rect ? rect->top : 0};
    CheckHResult(RenderDevice()->CopyRects(source, rect, rect ? 1 : 0, destination, rect ? &at : nullptr),
                 kTextureUploadSource, __LINE__);
}

// Into a lockable level of exactly the image's size.
void WriteLockable(IDirect3DTexture8* texture, CImageBase* image, UINT level, const D3DSURFACE_DESC& desc)
{
    D3DLOCKED_RECT locked{};
    CheckHResult(texture->LockRect(level, &locked, nullptr, D3DLOCK_NOSYSLOCK), kTextureUploadSource, __LINE__);
    try
    {
        // The image lies over the locked memory, so Assign writes the texels in place. It is gone
        // by the end of the block, before the level is unlocked.
        CRef<CImageBase> target = CRef<CImageBase>::Adopt(EngineVyrClient()->ImageFromSurface(&desc, &locked));
        target->Assign(image);
    }
    catch (...)
    {
        // The result is ignored so that the first error is the one reported.
        texture->UnlockRect(level);
        throw;
    }
    CheckHResult(texture->UnlockRect(level), kTextureUploadSource, __LINE__);
}

// Turns a rectangle measured in the nominal size into the texture's real size. With a nominal 100
// x 100 and a real 128 x 128, {25, 50, 75, 100} becomes {32, 64, 96, 128}. A nominal side of 0
// leaves the rectangle unchanged and avoids a division by zero.
RECT Rescaled(const RECT& rect, unsigned nominalWidth, unsigned nominalHeight, const D3DSURFACE_DESC& desc)
{
    if (nominalWidth == 0 || nominalHeight == 0 || (desc.Width == nominalWidth && desc.Height == nominalHeight))
        return rect;
    // The product is made in 64 bits so that it cannot overflow. Coordinates are read as unsigned,
    // so they must not be negative, and fractions are cut off.
    auto scale = [](LONG v, unsigned real, unsigned nominal)
    { return static_cast<LONG>(std::uint64_t(static_cast<std::uint32_t>(v)) * real / nominal); };
    return RECT{scale(rect.left, desc.Width, nominalWidth), scale(rect.top, desc.Height, nominalHeight),
                scale(rect.right, desc.Width, nominalWidth), scale(rect.bottom, desc.Height, nominalHeight)};
}

// Both copy routines: the destination rectangle locked as an image, the source scaled and written into it.
template <class TSource>
void CopyInto(const RECT& destination, unsigned width, unsigned height, IDirect3DTexture8* texture,
              CBgraPalette* palette, TSource&& source)
{
    CTextureLevelLock lock;
    lock.Open(texture, 0);
    const RECT rect = Rescaled(destination, width, height, lock.Desc());
    // Rounding can empty a narrow rectangle: 10 to 11 of a nominal 256 becomes 2 to 2 of a real
    // 64. Nothing is locked yet at this point.
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    CRef<CImageBase> target = lock.LockAsImage(&rect);
    try
    {
        // The palette must be in place before Assign writes the picture.
        if (target->IsPaletted() && palette)
            static_cast<CPalettedImage*>(target.Get())->SetPalette(palette);
        // Called inside the try because it may lock another texture and throw, and the destination
        // must be unlocked then too.
        CRef<CImageBase> picture = source();
        ScaleImage(picture, std::uint32_t(rect.right - rect.left), std::uint32_t(rect.bottom - rect.top));
        target->Assign(picture.Get());
    }
    catch (...)
    {
        // The image refers to locked memory, so it goes before the lock does. With false, a
        // default-pool texture keeps its old content.
        target.Reset();
        lock.Unlock(false);
        throw;
    }
    target.Reset();
    lock.Unlock(true);
}
} // namespace

// Throws instead of returning null, so callers can use the result without a test.
IVyrClient* EngineVyrClient()
{
    IVyrClient* client = EngineState().vyrClient;
    if (!client)
    {
        auto* e = new CGenericException(NGantrova::NOT_INITIALIZED, kTextureUploadSource, __LINE__);
        e->InfoStream() << "The image library is not loaded\n";
        throw e;
    }
    return client;
}

void ThrowVyrError(IVyrException* vyr, const char* source, unsigned line, const char* name, bool errorstring)
{
    // Copied before Release, which may destroy the object that holds the text.
    const std::string text = vyr && vyr->Text() ? vyr->Text() : "";
    if (vyr)
        vyr->Release();
    auto* e = new CGenericException(NGantrova::VYR_EXCEPTION, source, line);
    e->InfoStream() << "Image Name: " << (name ? name : "") << "\n"
                    << (errorstring ? "Errorstring " : "") << text << "\n";
    throw e;
}

void CheckTextureFormat(D3DFORMAT& format, D3DPOOL pool)
{
    // Sample values: only the adjusted format is kept, and changes to the size or level count are
    // dropped.
    UINT width = 256, height = 256, levels = 1;
    D3DFORMAT adjusted = format;
    CheckHResult(D3DXCheckTextureRequirements(RenderDevice(), &width, &height, &levels, 0, &adjusted, pool),
                 kTextureUploadSource, __LINE__);
    format = adjusted;
}

D3DFORMAT TextureFormatForImage(const CImageBase* image, D3DPOOL pool, int depth)
{
    // A 16-bit depth narrows the 24- and 32-bit formats; compressed and palettised ones stay.
    const std::uint32_t flags = depth == 16 ? NVyr::kNo24Or32Bit : 0;
    auto format = static_cast<D3DFORMAT>(image->TextureFormat(flags));
    CheckTextureFormat(format, pool);
    return format;
}

// Estimates the bytes of the top level; further levels are not counted. At 256 x 128, DXT1 gives
// 16,384 and A8R8G8B8 131,072. The managed pool doubles the result because it keeps a
// system-memory copy as well.
unsigned TextureByteSize(D3DPOOL pool, D3DFORMAT format, unsigned width, unsigned height)
{
    unsigned bytes = width * height;
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        bytes *= 4;
        break;
    // One byte per texel, so width * height already fits.
    case D3DFMT_P8:
    case D3DFMT_DXT3:
    case D3DFMT_DXT5:
        break;
    case D3DFMT_DXT1:
        bytes >>= 1;
        break;
    // Any other format is counted at 2 bytes per texel.
    default:
        bytes *= 2;
        break;
    }
    return pool == D3DPOOL_MANAGED ? bytes * 2 : bytes;
}

CDXAutoPtrDirect3DTexture8 CreateTextureEvicting(UINT width, UINT height, UINT& levels, D3DPOOL pool, D3DFORMAT& format,
                                                 unsigned& size, int memoryType)
{
    // The device may adjust width, height, levels and format. The caller gets the last two back by
    // reference, but not the new width and height.
    CheckHResult(D3DXCheckTextureRequirements(RenderDevice(), &width, &height, &levels, 0, &format, pool),
                 kTextureUploadSource, __LINE__);
    size = TextureByteSize(pool, format, width, height);
    CDXAutoPtrDirect3DTexture8 texture;
    HRESULT result = RenderDevice()->CreateTexture(width, height, levels, 0, format, pool, texture.Out());
    CResrcManager* manager = CResrcManager::EngineManager();
    // Repeats while video memory is short and Evict still reports something other than 0, which
    // ends the loop once nothing more is given up. A memoryType of -1 rules out eviction, so the
    // first failure is thrown.
    while (result == kOutOfVideoMemory && memoryType != -1 && manager &&
           manager->Evict(static_cast<unsigned>(memoryType), size) != 0)
        result = RenderDevice()->CreateTexture(width, height, levels, 0, format, pool, texture.Out());
    CheckHResult(result, kTextureUploadSource, __LINE__);
    return texture;
}

void UploadTextureLevel(IDirect3DTexture8* texture, CImageBase* image, UINT level)
{
    D3DSURFACE_DESC desc{};
    const HRESULT described = texture->GetLevelDesc(level, &desc);
    if (described != D3D_OK)
    {
        // Every texture has a level 0, so a failure there is an error. A higher level may simply
        // lie past the end of the chain and is skipped.
        if (level == 0)
            CheckHResult(described, kTextureUploadSource, __LINE__);
        return;
    }
    // ScaleImage may point this reference at a scaled picture; the caller's image pointer is not
    // affected.
    CRef<CImageBase> picture(image);
    ScaleImage(picture, desc.Width, desc.Height);
    if (desc.Pool != D3DPOOL_DEFAULT)
    {
        WriteLockable(texture, picture.Get(), level, desc);
        return;
    }
    // The copy has a single level, so it is written and read at level 0 whichever level of the
    // texture is the target.
    CDXAutoPtrDirect3DTexture8 copy = SystemCopy(desc);
    D3DSURFACE_DESC copyDesc = LevelDesc(copy, 0);
    WriteLockable(copy, picture.Get(), 0, copyDesc);
    CopyLevel(copy, 0, texture, level, nullptr);
}

void ScaleImage(CRef<CImageBase>& image, unsigned width, unsigned height)
{
    // A null image or one that already has the right size passes through unscaled.
    if (!image || (image->Width() == width && image->Height() == height))
        return;
    image = CRef<CImageBase>::Adopt(EngineVyrClient()->NearestScaler()->Scaled(image.Get(), width, height));
}

CTextureLevelLock::~CTextureLevelLock()
{
    Close();
}

// Drops an open lock without writing back, so changes to a default-pool texture are lost unless
// Unlock(true) came first. The unlock precedes the releases because it still needs m_lockTexture.
void CTextureLevelLock::Close()
{
    if (m_locked)
        Unlock(false);
    m_lockTexture.Release();
    m_target.Release();
}

void CTextureLevelLock::Open(IDirect3DTexture8* texture, UINT level)
{
    Close();
    // Read before the members are set, so a failure leaves the object closed.
    m_desc = LevelDesc(texture, level);
    m_target = Borrow(texture);
    m_level = level;
    if (m_desc.Pool != D3DPOOL_DEFAULT)
    {
        // Equal pointers in m_lockTexture and m_target are the sign, tested in LockRect and
        // Unlock, that no copying is needed.
        m_lockTexture = m_target;
        m_lockLevel = level;
    }
    else
    {
        m_lockTexture = SystemCopy(m_desc);
        // The system copy has only level 0; m_level still names the level of the target.
        m_lockLevel = 0;
    }
}

D3DLOCKED_RECT CTextureLevelLock::LockRect(const RECT* rect)
{
    // Kept in a member because Unlock copies the same rectangle back.
    m_rect = rect ? *rect : RECT{0, 0, static_cast<LONG>(m_desc.Width), static_cast<LONG>(m_desc.Height)};
    // Fetches the current texels first, so that those the caller leaves alone keep their values
    // when the rectangle is written back.
    if (m_lockTexture.Get() != m_target.Get())
        CopyLevel(m_target, m_level, m_lockTexture, 0, &m_rect);
    D3DLOCKED_RECT locked{};
    const HRESULT result = m_lockTexture->LockRect(m_lockLevel, &locked, &m_rect, D3DLOCK_NOSYSLOCK);
    if (result != D3D_OK)
    {
        D3DSURFACE_DESC desc{};
        CheckHResult(m_lockTexture->GetLevelDesc(m_lockLevel, &desc), kTextureUploadSource, __LINE__);
        auto* e = new CHRException(result, kTextureUploadSource, __LINE__);
        e->InfoStream() << "Error Locking Texture\n"
                        << "Format: " << static_cast<int>(desc.Format) << "\n"
                        << "Type: " << static_cast<int>(desc.Type) << "\n"
                        << "Usage: " << static_cast<unsigned>(desc.Usage) << "\n"
                        << "Pool: " << static_cast<int>(desc.Pool) << "\n"
                        << "Size: " << static_cast<unsigned>(desc.Size) << "\n"
                        << "MultiSampleType: " << static_cast<int>(desc.MultiSampleType) << "\n"
                        << "Width: " << static_cast<unsigned>(desc.Width) << "\n"
                        << "Height: " << static_cast<unsigned>(desc.Height) << "\n"
                        << "Lock Left: " << m_rect.left << "\n"
                        << "Lock Top: " << m_rect.top << "\n"
                        << "Lock Right: " << m_rect.right << "\n"
                        << "Lock Bottom: " << m_rect.bottom << "\n";
        throw e;
    }
    // Set only after success, so that Close does not unlock a level that was never locked.
    m_locked = true;
    return locked;
}

void CTextureLevelLock::Unlock(bool writeBack)
{
    if (!m_locked)
        return;
    // Cleared before the call is checked, so that a failed unlock is not tried again by Close.
    m_locked = false;
    CheckHResult(m_lockTexture->UnlockRect(m_lockLevel), kTextureUploadSource, __LINE__);
    // Comes after the unlock, when the system copy is complete and no longer locked.
    if (writeBack && m_lockTexture.Get() != m_target.Get())
        CopyLevel(m_lockTexture, 0, m_target, m_level, &m_rect);
}

CRef<CImageBase> CTextureLevelLock::LockAsImage(const RECT* rect)
{
    const D3DLOCKED_RECT locked = LockRect(rect);
    // The image gets the rectangle's size and not the level's. The locked pointer already stands
    // at the rectangle's first texel, and the pitch is still that of the whole level.
    D3DSURFACE_DESC desc = m_desc;
    desc.Width = static_cast<UINT>(m_rect.right - m_rect.left);
    desc.Height = static_cast<UINT>(m_rect.bottom - m_rect.top);
    try
    {
        return CRef<CImageBase>::Adopt(EngineVyrClient()->ImageFromSurface(&desc, &locked));
    }
    catch (...)
    {
        // The caller gets no image to work with, so the lock must not stay behind.
        Unlock(false);
        throw;
    }
}

void CopyImageToTexture(const RECT& destination, unsigned width, unsigned height, IDirect3DTexture8* texture,
                        CBgraPalette* palette, CImageBase* source)
{
    // Wraps the source in a reference, which scaling can replace without altering the caller's
    // image.
    CopyInto(destination, width, height, texture, palette, [&] { return CRef<CImageBase>(source); });
}

void CopyTextureToTexture(const RECT& destination, unsigned width, unsigned height, IDirect3DTexture8* texture,
                          CBgraPalette* palette, IDirect3DTexture8* source, const RECT* sourceRect,
                          unsigned sourceWidth, unsigned sourceHeight)
{
    // Declared outside the lambda so that the source stays locked until CopyInto has read the
    // image laid over it. The destructor then unlocks it without writing back.
    CTextureLevelLock from;
    CopyInto(destination, width, height, texture, palette,
             [&]
             {
                 from.Open(source, 0);
                 // sourceWidth and sourceHeight are the nominal size in which sourceRect is
                 // measured; without a rectangle the whole of level 0 is taken.
                 RECT rect = sourceRect ? Rescaled(*sourceRect, sourceWidth, sourceHeight, from.Desc())
                                        : RECT{0, 0, static_cast<LONG>(from.Desc().Width),
                                               static_cast<LONG>(from.Desc().Height)};
                 return from.LockAsImage(&rect);
             });
}
