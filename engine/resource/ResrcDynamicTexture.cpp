/*
 * Creates a managed texture from a size, format and level count, and lets the program replace its
 * contents from images, memory, files or other resources. Whole pictures go through UploadAll,
 * which fills the mip levels as well; WriteLevel, the blits and LoadFile touch a single level.
 * BlitImage keeps level 0 locked between calls, with m_blitImage and m_blitTiler as the state of
 * the open sequence, so a sequence has to be finished before the texture is used for anything
 * else. Coordinates of the copy methods are nominal ones, those of Width() and Height(), which the
 * real texture need not match.
 */
#include "ResrcDynamicTexture.h"

#include "Archiver.h"
#include "Bgra32Image.h"
#include "ErrorId.h"
#include "GenericException.h"
#include "HRException.h"
#include "IVyrClient.h"
#include "IVyrException.h"
#include "ImageTiler.h"
#include "MipMapContainer.h"
#include "ResrcStaticImage.h"
#include "TextureUpload.h"

#include <cstring>

namespace
{
const char* const kResrcDynamicTextureSource = "Resource\\Texture\\ResrcDynamicTexture";

[[noreturn]] void FailDynamicTexture(unsigned id, unsigned line, const std::string& info = std::string())
{
    auto* e = new CGenericException(id, kResrcDynamicTextureSource, line);
    e->InfoStream() << info;
    throw e;
}

// Presents caller memory as a 32-bit image. The memory must hold pitch * height bytes; the const
// is cast away for the library's signature, and the callers here only read from the result.
CRef<CImageBase> Wrap(unsigned width, unsigned height, const void* memory, unsigned pitch)
{
    return CRef<CImageBase>::Adopt(
        EngineVyrClient()->CreateBgra32ImageData(width, height, pitch, 0, const_cast<void*>(memory), pitch * height));
}
} // namespace

CResrcDynamicTexture::CResrcDynamicTexture(const char* name, const SDynamicTextureParams& params)
    : CResrcStaticTexture(strdup(name), nullptr, FLAG_OWNS_NAME)
{
    // A palette format is replaced by 4 bits per channel, because this class keeps no palette to
    // go with the indices.
    D3DFORMAT format = params.format == D3DFMT_P8 ? D3DFMT_A4R4G4B4 : params.format;
    CheckTextureFormat(format, D3DPOOL_MANAGED);
    try
    {
        auto image = CRef<CImageBase>::Adopt(EngineVyrClient()->CreateBgra32Image(params.width, params.height));
        UINT levels = params.levels;
        unsigned size = 0;
        m_texture = CreateTextureEvicting(params.width, params.height, levels, D3DPOOL_MANAGED, format, size, -1);
        // The layout has to be recorded before the upload, since UploadAll takes its number of
        // levels from LevelCount().
        SetLayout(params.width, params.height, levels, format, D3DPOOL_MANAGED);
        // The two signed bump formats skip the blank upload, so their contents stay as created
        // until the program writes them.
        if (format != D3DFMT_V8U8 && format != D3DFMT_V16U16)
            UploadAll(image.Get());
    }
    catch (IVyrException* e)
    {
        ThrowVyrError(e, kResrcDynamicTextureSource, __LINE__, name, false);
    }
}

CResrcDynamicTexture::~CResrcDynamicTexture()
{
    // A sequence left open by a last call without finish still holds level 0 locked; it is closed
    // while the texture still exists.
    EndBlit();
}

CBaseResrc* CResrcDynamicTexture::Create(ArchiveHandle, const char* name, void* parameters)
{
    if (!parameters)
        return nullptr;
    return new CResrcDynamicTexture(name, *static_cast<const SDynamicTextureParams*>(parameters));
}

// The texture is kept through a suspension, so only the flag changes and the contents need no
// reloading.
void CResrcDynamicTexture::Ping()
{
    ClearFlag(FLAG_SUSPENDED);
}

void CResrcDynamicTexture::Suspend()
{
    SetFlag(FLAG_SUSPENDED);
}

// Every level from the picture's mip chain; a texture of one level takes the picture itself, so a size
// that is no power of two needs no chain.
void CResrcDynamicTexture::UploadAll(CImageBase* image)
{
    const unsigned levels = LevelCount();
    if (levels <= 1)
    {
        UploadTextureLevel(m_texture, image, 0);
        return;
    }
    const SMipMapParams params{12, 1, levels};
    auto chain = CRef<CMipMapContainer>::Adopt(EngineVyrClient()->CreateMipMapContainer(&params, image));
    // Stops at the shorter of the two: with 9 texture levels and a chain of 7, levels 7 and 8 are
    // not written.
    for (unsigned i = 0; i < levels && i < chain->LevelCount(); ++i)
    {
        auto level = CRef<CImageBase>::Adopt(chain->Level(i));
        UploadTextureLevel(m_texture, level.Get(), i);
    }
}

// Writes one level and leaves the others as they are. The picture is scaled to the real size of
// the locked level, so any input size is accepted.
void CResrcDynamicTexture::WriteLevel(unsigned level, CImageBase* image)
{
    CTextureLevelLock lock;
    lock.Open(m_texture, level);
    CRef<CImageBase> target = lock.LockAsImage(nullptr);
    try
    {
        // Takes a reference of its own, which ScaleImage can exchange for a scaled image while the
        // caller keeps the original.
        CRef<CImageBase> picture(image);
        ScaleImage(picture, lock.Desc().Width, lock.Desc().Height);
        target->Assign(picture.Get());
    }
    catch (...)
    {
        // The target stands on the locked pixels and goes before the unlock on both paths; false
        // is passed after a failed write, true after a complete one.
        target.Reset();
        lock.Unlock(false);
        throw;
    }
    target.Reset();
    lock.Unlock(true);
}

void CResrcDynamicTexture::WriteLevelFromMemory(unsigned level, const void* memory, unsigned pitch)
{
    // Each level halves the size but never falls below 1: level 7 of a 256 by 64 texture is 2 by
    // 1. The memory must be laid out for exactly that size.
    const unsigned w = std::max(1u, Width() >> level);
    const unsigned h = std::max(1u, Height() >> level);
    WriteLevel(level, Wrap(w, h, memory, pitch).Get());
}

void CResrcDynamicTexture::SetImage(CImageBase* image)
{
    // The converted image stays referenced until the end of the method, so its pixels remain valid
    // throughout the upload.
    auto converted = CRef<CBgra32Image>::Adopt(EngineVyrClient()->ConvertBgra32Image(image));
    auto* pixels = static_cast<CPixelImage*>(converted.Get());
    SetFromMemory(pixels->Data(), pixels->Pitch());
}

void CResrcDynamicTexture::SetFromMemory(const void* memory, unsigned pitch)
{
    UploadAll(Wrap(Width(), Height(), memory, pitch).Get());
}

void CResrcDynamicTexture::BlitImage(CImageBase* image, const RECT& source, const POINT& destination, bool finish)
{
    // Only the first blit of a sequence locks the level; later ones find m_blitImage set and go on
    // writing through the same tiler.
    if (!m_blitImage)
    {
        D3DSURFACE_DESC desc{};
        D3DLOCKED_RECT locked{};
        CheckHResult(m_texture->GetLevelDesc(0, &desc), kResrcDynamicTextureSource, __LINE__);
        CheckHResult(m_texture->LockRect(0, &locked, nullptr, 0), kResrcDynamicTextureSource, __LINE__);
        try
        {
            m_blitImage = CRef<CImageBase>::Adopt(EngineVyrClient()->ImageFromSurface(&desc, &locked));
            m_blitTiler = CRef<CImageTiler>::Adopt(EngineVyrClient()->CreateImageTiler(m_blitImage.Get()));
        }
        catch (...)
        {
            EndBlit();
            throw;
        }
    }
    try
    {
        const auto width = static_cast<std::uint32_t>(source.right - source.left);
        const auto height = static_cast<std::uint32_t>(source.bottom - source.top);
        auto reader = CRef<CImageTiler>::Adopt(EngineVyrClient()->CreateImageTiler(image));
        auto from = CRef<CImageBase>::Adopt(
            reader->GetPartForReading(SVyrRect{std::uint32_t(source.left), std::uint32_t(source.top),
                                               std::uint32_t(source.right), std::uint32_t(source.bottom)}));
        // The destination has the size of the source rectangle, so a blit never stretches: 16 by 8
        // pixels put at (32, 40) fill (32, 40)-(48, 48).
        auto to = CRef<CImageBase>::Adopt(m_blitTiler->GetPartForWriting(
            SVyrRect{std::uint32_t(destination.x), std::uint32_t(destination.y), std::uint32_t(destination.x) + width,
                     std::uint32_t(destination.y) + height}));
        to->Assign(from.Get());
    }
    catch (...)
    {
        // A failed blit closes the whole sequence, so the next call starts again with a new lock.
        EndBlit();
        throw;
    }
    if (finish)
        EndBlit();
}

// Does nothing when no sequence is open, so the destructor can call it after a finished one.
void CResrcDynamicTexture::EndBlit()
{
    if (!m_blitImage)
        return;
    // The tiler can be missing when the image was made but creating the tiler failed. Otherwise
    // the order is fixed: commit the written parts, drop the tiler, drop the image, and unlock
    // last, as both work on the locked pixels.
    if (m_blitTiler)
        m_blitTiler->Commit();
    m_blitTiler.Reset();
    m_blitImage.Reset();
    m_texture->UnlockRect(0);
}

void CResrcDynamicTexture::CopyFromTexture(CResrcStaticTexture* texture, const RECT* source, const POINT* destination)
{
    // A texture cannot be copied onto itself; the check comes before either one is pinged.
    if (texture == this)
        FailDynamicTexture(NGantrova::INVALIDPARAM, __LINE__);
    Ping();
    texture->Ping();
    const RECT from = source ? *source : RECT{0, 0, LONG(texture->Width()), LONG(texture->Height())};
    const POINT at = destination ? *destination : POINT{0, 0};
    const RECT to{at.x, at.y, at.x + (from.right - from.left), at.y + (from.bottom - from.top)};
    CopyTextureToTexture(to, Width(), Height(), m_texture, nullptr, texture->Texture(), &from, texture->Width(),
                         texture->Height());
}

void CResrcDynamicTexture::CopyFromImageResource(CResrcStaticImage* image, const RECT* source, const POINT* destination)
{
    image->Ping();
    const RECT from = source ? *source : RECT{0, 0, LONG(image->Width()), LONG(image->Height())};
    const POINT at = destination ? *destination : POINT{0, 0};
    image->ForEachPiece(from,
                        [&](unsigned part, const RECT& inPart, const RECT& inImage)
                        {
                            // Shifts a piece of the source image to its place in the texture: with
                            // a source starting at x = 16 and a destination of 0, a piece starting
                            // at 256 lands at 240.
                            const RECT to{at.x + inImage.left - from.left, at.y + inImage.top - from.top,
                                          at.x + inImage.right - from.left, at.y + inImage.bottom - from.top};
                            CopyTextureToTexture(to, Width(), Height(), m_texture, image->Palette(),
                                                 image->PartTexture(part), &inPart, image->PartWidth(part),
                                                 image->PartHeight(part));
                        });
}

void CResrcDynamicTexture::LoadFile(const char* name)
{
    ArchiveHandle archive = CResrcManager::EngineManager()->Archive();
    const void* data = nullptr;
    std::uint32_t size = 0;
    const char* mapped = arc_CreateMemMapped(archive, name, &data, &size);
    if (!mapped)
        FailDynamicTexture(NGantrova::RESRC_NOT_FOUND, __LINE__, std::string("Name: ") + (name ? name : "") + "\n");
    try
    {
        auto image = CRef<CImageBase>::Adopt(EngineVyrClient()->LoadImage(data, size, name));
        ScaleImage(image, Width(), Height());
        // Only level 0 gets the file's picture; smaller levels keep what they had. Mapping and
        // image are released in the same order as for a dynamic image, the image first.
        WriteLevel(0, image.Get());
    }
    catch (IVyrException* e)
    {
        arc_ReleaseMemMapped(archive, mapped);
        ThrowVyrError(e, kResrcDynamicTextureSource, __LINE__, name, true);
    }
    catch (...)
    {
        arc_ReleaseMemMapped(archive, mapped);
        throw;
    }
    arc_ReleaseMemMapped(archive, mapped);
}

void CResrcDynamicTexture::PutImage(CImageBase* image, const POINT& at)
{
    // The rectangle takes the image's own size, so nothing is stretched: a 32 by 16 image put at
    // (8, 4) covers (8, 4)-(40, 20).
    const RECT to{at.x, at.y, at.x + LONG(image->Width()), at.y + LONG(image->Height())};
    CopyImageToTexture(to, Width(), Height(), m_texture, nullptr, image);
}
