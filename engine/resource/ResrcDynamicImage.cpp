/*
 * Builds a blank picture of a requested size, cuts it into part textures, and then lets the
 * program overwrite, copy into or read back those parts. Writes of pixels and indices wrap the
 * caller's memory as an image and go through WriteOver, while reads run the opposite way through
 * ReadInto; both leave it to ForEachPiece to pair each rectangle of the image with its place in a
 * part. Whether the image has a palette is fixed at creation: m_paletteIndex is negative for a
 * 32-bit image, and the memory methods refuse the wrong kind. Errors of the image library are
 * rethrown as engine errors carrying the resource's name.
 */
#include "ResrcDynamicImage.h"

#include "Archiver.h"
#include "Bgra32Image.h"
#include "BgraPalette.h"
#include "ErrorId.h"
#include "GenericException.h"
#include "IVyrClient.h"
#include "IVyrException.h"
#include "ImageTiler.h"
#include "Pal8Image.h"
#include "PaletteTable.h"
#include "ResrcStaticTexture.h"
#include "TextureUpload.h"
#include "TiledImage.h"

#include <cstring>

namespace
{
const char* const kResrcDynamicImageSource = "Resource\\Image\\ResrcDynamicImage";
const STileParams kDynamicImageTiles{8, 8};

// The casts turn a negative coordinate into a huge one (-1 becomes 4294967295), so the rectangle
// must already lie inside the image.
SVyrRect VyrRect(const RECT& r)
{
    return SVyrRect{std::uint32_t(r.left), std::uint32_t(r.top), std::uint32_t(r.right), std::uint32_t(r.bottom)};
}
} // namespace

// The name is duplicated because FLAG_OWNS_NAME hands the copy to the resource, so the caller's
// string may go away afterwards.
CResrcDynamicImage::CResrcDynamicImage(const char* name, const SDynamicImageParams& params)
    : CResrcStaticImage(strdup(name), nullptr, FLAG_OWNS_NAME), m_requestedFormat(params.format)
{
    try
    {
        IVyrClient* vyr = EngineVyrClient();
        CRef<CImageBase> image;
        if (params.palette)
        {
            // A palette must hold 256 entries, since that count is passed whatever number the
            // picture will use.
            auto palette = CRef<CBgraPalette>::Adopt(vyr->CreateBgraPalette(params.palette, 256));
            image = CRef<CImageBase>::Adopt(vyr->CreatePal8Image(params.width, params.height, palette.Get()));
        }
        else
            image = CRef<CImageBase>::Adopt(vyr->CreateBgra32Image(params.width, params.height));
        auto tiled = CRef<CTiledImage>::Adopt(vyr->CreateTiledImage(&kDynamicImageTiles, image.Get()));
        // The order matters: the layout decides how the picture is divided, the parts are made
        // from it, and only then is there something to upload the blank picture into.
        LayOut(tiled.Get(), params.format);
        MakeParts(false);
        UploadParts(tiled.Get());
    }
    catch (IVyrException* e)
    {
        // The destructor of this class does not run when its constructor throws, but the base
        // destructor does. Setting the index to -1 after freeing the entry keeps the base from
        // finding a palette that is already given back.
        CPaletteTable::Free(m_paletteIndex);
        m_paletteIndex = -1;
        ThrowVyrError(e, kResrcDynamicImageSource, __LINE__, name, true);
    }
    catch (...)
    {
        CPaletteTable::Free(m_paletteIndex);
        m_paletteIndex = -1;
        throw;
    }
}

CResrcDynamicImage::~CResrcDynamicImage() = default;

// Without a creation record there is no size or format to build from, so the result is null rather
// than an exception.
CBaseResrc* CResrcDynamicImage::Create(ArchiveHandle, const char* name, void* parameters)
{
    if (!parameters)
        return nullptr;
    return new CResrcDynamicImage(name, *static_cast<const SDynamicImageParams*>(parameters));
}

// The parts live as long as the object, so there is nothing to rebuild here; Ping and Suspend only
// switch the flag.
void CResrcDynamicImage::Ping()
{
    ClearFlag(FLAG_SUSPENDED);
}

void CResrcDynamicImage::Suspend()
{
    SetFlag(FLAG_SUSPENDED);
}

// Throws a heap-allocated exception by pointer, so a handler has to catch a pointer type to
// receive it.
void CResrcDynamicImage::Fail(unsigned id, unsigned line, const char* info) const
{
    auto* e = new CGenericException(id, kResrcDynamicImageSource, line);
    if (info)
        e->InfoStream() << info;
    throw e;
}

void CResrcDynamicImage::SetPalette(const void* entries)
{
    if (m_paletteIndex < 0)
        MissingPalette(kResrcDynamicImageSource, __LINE__);
    PaletteRecord* record = CPaletteTable::Record(m_paletteIndex);
    // 256 entries of 4 bytes make 1024 bytes; the source must supply the full table even when the
    // picture uses fewer colours.
    std::memcpy(record->entries, entries, 1024);
    // A record with a negative number is changed in memory only and is not uploaded here.
    if (record->number >= 0)
        CPaletteTable::Upload(*record);
    RefreshPalette();
}

// Visits the parts under the rectangle and copies into each the portion of the picture with the
// same image coordinates. The picture therefore has to span the whole image, even for a small
// rectangle.
void CResrcDynamicImage::WriteOver(CImageBase* picture, const RECT& rect)
{
    auto tiler = CRef<CImageTiler>::Adopt(EngineVyrClient()->CreateImageTiler(picture));
    ForEachPiece(rect,
                 [&](unsigned part, const RECT& inPart, const RECT& inImage)
                 {
                     auto piece = CRef<CImageBase>::Adopt(tiler->GetPartForReading(VyrRect(inImage)));
                     CopyImageToTexture(inPart, PartWidth(part), PartHeight(part), PartTexture(part), Palette(),
                                        piece.Get());
                 });
}

void CResrcDynamicImage::SetImage(CImageBase* image)
{
    // A null image is refused with the same message as one of the wrong size; nothing is scaled
    // here, so LoadFile scales before it calls.
    if (!image || image->Width() != m_width || image->Height() != m_height)
        Fail(NGantrova::INVALIDPARAM, __LINE__, "Size mismatch\n");
    try
    {
        IVyrClient* vyr = EngineVyrClient();
        // The picture is brought to the kind of this image first, palette indices or 32-bit
        // pixels. Both calls return a new reference, which Adopt takes over without counting it
        // again.
        auto picture = m_paletteIndex >= 0 ? CRef<CImageBase>::Adopt(vyr->ConvertPal8Image(image, 0, 0))
                                           : CRef<CImageBase>::Adopt(image->NewBgra32());
        WriteOver(picture.Get(), RECT{0, 0, LONG(m_width), LONG(m_height)});
    }
    catch (IVyrException* e)
    {
        ThrowVyrError(e, kResrcDynamicImageSource, __LINE__, ResrcName(), true);
    }
}

void CResrcDynamicImage::SetFromIndices(const void* memory, unsigned pitch)
{
    // One byte per pixel, so a row needs at least m_width bytes; a larger pitch is allowed and
    // covers padding, as with a width of 100 and a pitch of 128.
    if (m_paletteIndex < 0 || !memory || pitch < m_width)
        Fail(NGantrova::INVALIDPARAM, __LINE__);
    try
    {
        auto picture = CRef<CImageBase>::Adopt(EngineVyrClient()->CreatePal8ImageData(
            m_width, m_height, pitch, 0, const_cast<void*>(memory), pitch * m_height, Palette()));
        WriteOver(picture.Get(), RECT{0, 0, LONG(m_width), LONG(m_height)});
    }
    catch (IVyrException* e)
    {
        ThrowVyrError(e, kResrcDynamicImageSource, __LINE__, ResrcName(), true);
    }
}

void CResrcDynamicImage::SetFromMemory(const void* memory, unsigned pitch)
{
    // Four bytes per pixel here: a width of 100 needs a pitch of at least 400. An image with a
    // palette is refused and takes SetFromIndices instead.
    if (m_paletteIndex >= 0 || !memory || pitch < m_width * 4)
        Fail(NGantrova::INVALIDPARAM, __LINE__);
    try
    {
        auto picture = CRef<CImageBase>::Adopt(EngineVyrClient()->CreateBgra32ImageData(
            m_width, m_height, pitch, 0, const_cast<void*>(memory), pitch * m_height));
        WriteOver(picture.Get(), RECT{0, 0, LONG(m_width), LONG(m_height)});
    }
    catch (IVyrException* e)
    {
        ThrowVyrError(e, kResrcDynamicImageSource, __LINE__, ResrcName(), true);
    }
}

// The source rectangle defaults to the whole texture and the destination to the top left corner.
// The destination takes its size from the source, so the copy never stretches in nominal
// coordinates.
void CResrcDynamicImage::CopyFromTexture(CResrcStaticTexture* texture, const RECT* source, const POINT* destination)
{
    texture->Ping();
    const RECT from = source ? *source : RECT{0, 0, LONG(texture->Width()), LONG(texture->Height())};
    const POINT at = destination ? *destination : POINT{0, 0};
    const RECT to{at.x, at.y, at.x + (from.right - from.left), at.y + (from.bottom - from.top)};
    ForEachPiece(to,
                 [&](unsigned part, const RECT& inPart, const RECT& inImage)
                 {
                     // Moves a piece from image coordinates back to the source texture. With a
                     // source starting at (10, 20) and a destination of (100, 60), the piece (104,
                     // 64)-(112, 72) is read from (14, 24)-(22, 32).
                     const RECT piece{from.left + inImage.left - at.x, from.top + inImage.top - at.y,
                                      from.left + inImage.right - at.x, from.top + inImage.bottom - at.y};
                     CopyTextureToTexture(inPart, PartWidth(part), PartHeight(part), PartTexture(part), Palette(),
                                          texture->Texture(), &piece, texture->Width(), texture->Height());
                 });
}

// Both images may be cut into parts, so the outer walk goes over the parts of the source and the
// inner one over the parts of this image that each source piece lands on.
void CResrcDynamicImage::CopyFromImage(CResrcStaticImage* image, const RECT* source, const POINT* destination)
{
    image->Ping();
    const RECT from = source ? *source : RECT{0, 0, LONG(image->Width()), LONG(image->Height())};
    const POINT at = destination ? *destination : POINT{0, 0};
    image->ForEachPiece(
        from,
        [&](unsigned sourcePart, const RECT& sourceInPart, const RECT& sourceInImage)
        {
            const RECT to{at.x + sourceInImage.left - from.left, at.y + sourceInImage.top - from.top,
                          at.x + sourceInImage.right - from.left, at.y + sourceInImage.bottom - from.top};
            ForEachPiece(
                to,
                [&](unsigned part, const RECT& inPart, const RECT& inImage)
                {
                    // The offset leads from this image's coordinates into the source part. If the
                    // source piece starts at 0 in its part and lands at 300, a destination piece
                    // starting at 512 is read from 212 in that part.
                    const LONG dx = sourceInPart.left - to.left, dy = sourceInPart.top - to.top;
                    const RECT piece{inImage.left + dx, inImage.top + dy, inImage.right + dx, inImage.bottom + dy};
                    CopyTextureToTexture(inPart, PartWidth(part), PartHeight(part), PartTexture(part), Palette(),
                                         image->PartTexture(sourcePart), &piece, image->PartWidth(sourcePart),
                                         image->PartHeight(sourcePart));
                });
        });
}

void CResrcDynamicImage::LoadFile(const char* name)
{
    ArchiveHandle archive = CResrcManager::EngineManager()->Archive();
    const void* data = nullptr;
    std::uint32_t size = 0;
    const char* mapped = arc_CreateMemMapped(archive, name, &data, &size);
    if (!mapped)
    {
        auto* e = new CGenericException(NGantrova::RESRC_NOT_FOUND, kResrcDynamicImageSource, __LINE__);
        e->InfoStream() << "Name: " << (name ? name : "") << "\n";
        throw e;
    }
    // The mapping is released on every way out. The loaded image is local to the try block, so its
    // reference is gone before the bytes it was loaded from are unmapped.
    try
    {
        auto image = CRef<CImageBase>::Adopt(EngineVyrClient()->LoadImage(data, size, name));
        ScaleImage(image, m_width, m_height);
        SetImage(image.Get());
    }
    catch (IVyrException* e)
    {
        arc_ReleaseMemMapped(archive, mapped);
        ThrowVyrError(e, kResrcDynamicImageSource, __LINE__, name, true);
    }
    catch (...)
    {
        arc_ReleaseMemMapped(archive, mapped);
        throw;
    }
    arc_ReleaseMemMapped(archive, mapped);
}

// Collects the parts into one picture of the image's size: each part is locked, scaled back to
// nominal size if needed, and assigned to its portion of the target.
void CResrcDynamicImage::ReadInto(CImageBase* target)
{
    auto tiler = CRef<CImageTiler>::Adopt(EngineVyrClient()->CreateImageTiler(target));
    ForEachPiece(RECT{0, 0, LONG(m_width), LONG(m_height)},
                 [&](unsigned part, const RECT& inPart, const RECT& inImage)
                 {
                     CTextureLevelLock lock;
                     lock.Open(PartTexture(part), 0);
                     const D3DSURFACE_DESC& desc = lock.Desc();
                     // Converts a nominal coordinate to the texture's real size: 64 in a part of
                     // nominal width 256 held by a texture 128 wide gives 64 * 128 / 256 = 32. The
                     // 64-bit product cannot overflow, and a nominal size of 0 leaves the value as
                     // it is.
                     auto scale = [](LONG v, unsigned real, unsigned nominal)
                     { return nominal ? LONG(std::uint64_t(v) * real / nominal) : v; };
                     const RECT real{scale(inPart.left, desc.Width, PartWidth(part)),
                                     scale(inPart.top, desc.Height, PartHeight(part)),
                                     scale(inPart.right, desc.Width, PartWidth(part)),
                                     scale(inPart.bottom, desc.Height, PartHeight(part))};
                     CRef<CImageBase> pixels = lock.LockAsImage(&real);
                     ScaleImage(pixels, std::uint32_t(inImage.right - inImage.left),
                                std::uint32_t(inImage.bottom - inImage.top));
                     auto into = CRef<CImageBase>::Adopt(tiler->GetPartForWriting(VyrRect(inImage)));
                     into->Assign(pixels.Get());
                     // The image refers to the locked pixels, so it has to be let go before the
                     // lock is.
                     pixels.Reset();
                     lock.Unlock(false);
                 });
    // Commits once, after all parts have been written through the tiler; a part that throws skips
    // it.
    tiler->Commit();
}

void CResrcDynamicImage::ReadPixels(void* memory, unsigned pitch)
{
    // The buffer needs pitch * m_height bytes, with four bytes per pixel in a row; an image with a
    // palette is read with ReadIndices instead.
    if (m_paletteIndex >= 0 || !memory || pitch < m_width * 4)
        Fail(NGantrova::INVALIDPARAM, __LINE__);
    try
    {
        auto target = CRef<CImageBase>::Adopt(
            EngineVyrClient()->CreateBgra32ImageData(m_width, m_height, pitch, 0, memory, pitch * m_height));
        ReadInto(target.Get());
    }
    catch (IVyrException* e)
    {
        ThrowVyrError(e, kResrcDynamicImageSource, __LINE__, ResrcName(), true);
    }
}

void CResrcDynamicImage::ReadIndices(void* memory, unsigned pitch)
{
    if (m_paletteIndex < 0 || !memory || pitch < m_width)
        Fail(NGantrova::INVALIDPARAM, __LINE__);
    try
    {
        // The target carries this image's own palette, so the indices read back refer to the same
        // colours.
        auto target = CRef<CImageBase>::Adopt(
            EngineVyrClient()->CreatePal8ImageData(m_width, m_height, pitch, 0, memory, pitch * m_height, Palette()));
        ReadInto(target.Get());
    }
    catch (IVyrException* e)
    {
        ThrowVyrError(e, kResrcDynamicImageSource, __LINE__, ResrcName(), true);
    }
}
