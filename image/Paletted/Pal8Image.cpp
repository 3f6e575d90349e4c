/*
 * Holds pictures of one index byte per pixel with a palette, their pixels in a counted buffer that
 * several images may share. Create and CreateWithPitch allocate a buffer, while OverBuffer and
 * SubImage lay an image over an existing one. ConvertFrom yields a new image whose palette comes
 * from the source or the octree; Assign instead writes into the present pixels and keeps the
 * present palette. RowsFor spares the copying methods the question of stored row order. Without
 * pixels, RequirePixels and RequireWritable throw.
 */
#include "Pal8Image.h"

#include "Bgra32Image.h"
#include "BitfieldImage.h"
#include "BmpResource.h"
#include "BufferStream.h"
#include "ImageException.h"
#include "PalOctree.h"
#include "SldImages.h"
#include "TgaResource.h"

#include <algorithm>
#include <cstring>

using namespace NVyr;

VYR_DEFINE_POOL(CPal8Image)

namespace
{
CBgraPalette& RequirePalette(CBgraPalette* palette)
{
    if (palette == nullptr)
        ThrowImageError(kErrorNullPointer);
    return *palette;
}

// Kinds that turn themselves into palettised images: a palettised TGA or BMP file (a 1-bit BMP too), a
// bit-field image, an SLD 8-bit image. Null for any other.
CPal8Image* OwnConversion(CImageBase& source)
{
    // Each tag is tested before its cast. The image handed back is counted, so the caller must
    // return or adopt it.
    const char* tag = source.Tag();
    if (SameTag(tag, kTagTgaResource) && source.IsPaletted())
        return static_cast<CTgaResource&>(source).ConvertToPal8();
    if (SameTag(tag, kTagBmpResource) && (source.IsPaletted() || static_cast<CBmpResource&>(source).BitCount() == 1))
        return static_cast<CBmpResource&>(source).ConvertToPal8();
    if (SameTag(tag, kTagBitfield))
        return static_cast<CBitfieldImage&>(source).ConvertToPal8();
    if (SameTag(tag, kTagSld8))
        return static_cast<CSld8Image&>(source).NewDecompressed();
    return nullptr;
}
} // namespace

CPal8Image::CPal8Image() : CPalettedImage(0, 0, kTagPal8) {}

// Gives the image a top-down buffer of its own and shares the palette's entries. The pixels are
// not set here, so the caller has to fill them.
void CPal8Image::Allocate(std::uint32_t width, std::uint32_t height, std::uint32_t pitch, CBgraPalette* palette)
{
    const std::uint64_t size = std::uint64_t(pitch) * height;
    if (size > UINT32_MAX)
        ThrowImageError(kErrorOverflow);
    m_palette.ShareEntries(RequirePalette(palette));
    m_pixels = CRef<CBuffer>::Adopt(new CDynamicBuffer(static_cast<std::uint32_t>(size)));
    m_pitch = pitch;
    m_bottomUp = 0;
    SetSize(width, height);
}

CPal8Image* CPal8Image::Create(std::uint32_t width, std::uint32_t height, CBgraPalette* palette)
{
    CRef<CPal8Image> image(new CPal8Image());
    // 13 pixels get a pitch of 16. The widest widths would round past 32 bits, hence the test.
    const std::uint64_t pitch = AlignUp(width, 8);
    if (pitch > UINT32_MAX)
        ThrowImageError(kErrorOverflow);
    image->Allocate(width, height, static_cast<std::uint32_t>(pitch), palette);
    return image.Detach();
}

CPal8Image* CPal8Image::CreateWithPitch(std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                        CBgraPalette* palette)
{
    if (pitch < width)
        ThrowImageError(kErrorFileFormat);
    CRef<CPal8Image> image(new CPal8Image());
    image->Allocate(width, height, pitch, palette);
    return image.Detach();
}

CPal8Image* CPal8Image::CreateOverMemory(std::uint32_t width, std::uint32_t height, std::uint32_t pitch, int bottomUp,
                                         void* data, std::uint32_t size, CBgraPalette* palette)
{
    // Asks for the full pitch in the last row too: 10 × 4 pixels at a pitch of 16 need 64 bytes
    // here, where OverBuffer takes 16 * 3 + 10 = 58.
    if (pitch < width || data == nullptr || size < std::uint64_t(pitch) * height)
        ThrowImageError(kErrorInvalidParams);
    auto buffer = CRef<CBuffer>::Adopt(new CStaticBuffer(data, size));
    return OverBuffer(buffer.Get(), width, height, pitch, bottomUp, palette);
}

CPal8Image* CPal8Image::OverBuffer(CBuffer* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                   int bottomUp, CBgraPalette* palette)
{
    if (pixels == nullptr)
        ThrowImageError(kErrorNullPointer);
    if (pitch < width || (height != 0 && std::uint64_t(pitch) * (height - 1) + width > pixels->Size()))
        ThrowImageError(kErrorFileFormat);
    CRef<CPal8Image> image(new CPal8Image());
    image->m_palette.ShareEntries(RequirePalette(palette));
    image->m_pixels = pixels;
    image->m_pitch = pitch;
    image->m_bottomUp = bottomUp;
    image->SetSize(width, height);
    return image.Detach();
}

CPal8Image* CPal8Image::ConvertFrom(CImageBase* source)
{
    if (source == nullptr)
        ThrowImageError(kErrorNullPointer);
    // The new image shares the pixel buffer and the palette entries, so index changes through one
    // show in the other. An empty source gives an empty image.
    if (SameTag(source->Tag(), kTagPal8))
    {
        auto& from = static_cast<CPal8Image&>(*source);
        CRef<CPal8Image> image(new CPal8Image());
        image->m_palette.ShareEntries(from.m_palette);
        image->m_pixels = from.m_pixels;
        image->m_pitch = from.m_pitch;
        image->m_bottomUp = from.m_bottomUp;
        image->SetSize(from.Width(), from.Height());
        return image.Detach();
    }
    if (CPal8Image* converted = OwnConversion(*source))
        return converted;
    const CRef<CBgra32Image> wide = Bgra32Form(*source);
    return CPalOctree::Quantise(*wide);
}

CImageBase* CPal8Image::CreateEmpty()
{
    return CRef<CPal8Image>(new CPal8Image()).Detach();
}

CImageBase* CPal8Image::CreateFromSource(CImageBase* source, CImageBase*)
{
    return ConvertFrom(source);
}

void CPal8Image::Serialize(CBufferStream& stream, int writing)
{
    SerializeWithFlags(stream, writing, 0);
}

// The order is pitch, row order, flags, the palette unless kPaletteAbsent is set, size and pixels;
// both branches must keep to it.
void CPal8Image::SerializeWithFlags(CBufferStream& stream, int writing, std::uint32_t paletteFlags)
{
    if (writing)
    {
        RequirePixels();
        stream.WriteU32(m_pitch);
        stream.WriteU32(static_cast<std::uint32_t>(m_bottomUp));
        stream.WriteU32(paletteFlags);
        if (!(paletteFlags & kPaletteAbsent))
            m_palette.Serialize(stream, 1);
        CImageBase::Serialize(stream, 1);
        stream.WriteBlock(m_pixels.Get(), 8);
        return;
    }
    const std::uint32_t start = stream.Position();
    try
    {
        const std::uint32_t pitch = stream.ReadU32();
        const std::uint32_t bottomUp = stream.ReadU32();
        const std::uint32_t flags = stream.ReadU32();
        // Starts with the current entries, so a stream without a palette leaves them in place.
        CBgraPalette palette;
        palette.ShareEntries(m_palette);
        if (!(flags & kPaletteAbsent))
            palette.Serialize(stream, 0);
        std::uint32_t width, height;
        ReadSize(stream, width, height);
        auto pixels = CRef<CBuffer>::Adopt(stream.ReadBlock(8));
        // Every later row walk trusts these numbers.
        if (pitch < width || (height != 0 && std::uint64_t(pitch) * (height - 1) + width > pixels->Size()))
            ThrowImageError(kErrorFileFormat);
        // The members are assigned only here, after all reads and the size test.
        m_palette.ShareEntries(palette);
        m_pixels = std::move(pixels);
        m_pitch = pitch;
        m_bottomUp = static_cast<int>(bottomUp);
        SetSize(width, height);
    }
    catch (...)
    {
        stream.SetPosition(start);
        throw;
    }
}

const std::uint8_t* CPal8Image::RequirePixels() const
{
    if (!m_pixels)
        ThrowImageError(kErrorNullPointer);
    return m_pixels->Data();
}

std::uint8_t* CPal8Image::RequireWritable() const
{
    std::uint8_t* data = WritableData();
    if (data == nullptr)
        ThrowImageError(kErrorNullPointer);
    return data;
}

const std::uint8_t* CPal8Image::Data() const
{
    return m_pixels ? m_pixels->Data() : nullptr;
}

std::uint8_t* CPal8Image::WritableData() const
{
    return m_pixels ? m_pixels->WritableData() : nullptr;
}

// Gives a walk whose rows line up with the stored rows of a target in the given order. When the
// orders differ it starts at the last row and steps back: 3 rows at a pitch of 16 are read at 32,
// 16 and 0. Without rows Height() - 1 would wrap, so that case takes the plain walk.
SRowWalk CPal8Image::RowsFor(int targetBottomUp) const
{
    const std::uint8_t* data = RequirePixels();
    if ((m_bottomUp != 0) == (targetBottomUp != 0) || Height() == 0)
        return {data, m_pitch};
    return {data + std::int64_t(m_pitch) * (Height() - 1), -std::int64_t(m_pitch)};
}

// Zeroes the whole buffer, padding too. The pixels then show palette entry 0, whatever colour that
// is.
void CPal8Image::Clear()
{
    if (m_pixels && m_pixels->Size() != 0)
        std::memset(RequireWritable(), 0, m_pixels->Size());
}

void CPal8Image::SetPalette(CBgraPalette* palette)
{
    CBgraPalette& given = RequirePalette(palette);
    if (&given != &m_palette)
        m_palette.ShareEntries(given);
}

CBgraPalette* CPal8Image::GetPalette() const
{
    return CRef<CBgraPalette>(new CBgraPalette(m_palette.Data())).Detach();
}

// Looks at the palette and not at the pixels, so entries that no pixel uses count as well. One
// alpha strictly between 0 and 255 is enough for graded: 255 and 0 give on-off, 255, 128 and 0
// give graded.
int CPal8Image::AlphaKind() const
{
    const std::uint32_t count = m_palette.EntryCount();
    const std::uint8_t* entries = m_palette.Entries();
    bool graded = false, clear = false;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint8_t a = entries[i * 4 + 3];
        graded = graded || (a != 0 && a != 255);
        clear = clear || a == 0;
    }
    return graded ? kAlphaGraded : clear ? kAlphaOnOff : kAlphaNone;
}

void CPal8Image::WriteToBgra32(CBgra32Image* target)
{
    CheckSameSize(target, Width(), Height());
    std::uint8_t* out = target->WritableData();
    if (out == nullptr)
        ThrowImageError(kErrorNullPointer);
    // With 256 entries the table has a place for any index byte, even when the palette is shorter.
    std::uint8_t table[256 * 4];
    m_palette.CopyToBgra(table, 256);
    const SRowWalk rows = RowsFor(target->BottomUp());
    for (std::uint32_t y = 0; y < Height(); ++y)
    {
        const std::uint8_t* in = rows.Row(y);
        std::uint8_t* row = out + std::size_t(y) * target->Pitch();
        for (std::uint32_t x = 0; x < Width(); ++x)
            std::memcpy(row + std::size_t(x) * 4, table + std::size_t(in[x]) * 4, 4);
    }
}

// Copies the index numbers only; this image's palette still decides the colours.
void CPal8Image::CopyIndices(const CPal8Image& source)
{
    CheckSameSize(&source, Width(), Height());
    std::uint8_t* out = RequireWritable();
    const SRowWalk rows = source.RowsFor(m_bottomUp);
    // Only Width() bytes a row are written, because in a SubImage the rest of the pitch belongs to
    // the parent's pixels. memmove allows for two images that lie over the same buffer.
    for (std::uint32_t y = 0; y < Height(); ++y)
        std::memmove(out + std::size_t(y) * m_pitch, rows.Row(y), Width());
}

void CPal8Image::CopyInto(CPal8Image* target) const
{
    if (target == nullptr)
        ThrowImageError(kErrorNullPointer);
    target->CopyIndices(*this);
}

// Picks the entry with the smallest sum of squared differences, alpha weighing as much as a
// colour. It tries the entries in turn for each pixel, so the time grows with pixels times
// entries. The sizes must have been compared beforehand, as Assign does.
void CPal8Image::MapNearest(const CBgra32Image& source)
{
    std::uint8_t* out = RequireWritable();
    // An index has to fit a byte, hence 256 at most. With an empty palette the pixels get index 0.
    const std::uint32_t count = std::min<std::uint32_t>(m_palette.EntryCount(), 256);
    const std::uint8_t* entries = m_palette.Entries();
    const SRowWalk rows = source.RowsFor(m_bottomUp);
    for (std::uint32_t y = 0; y < Height(); ++y)
    {
        const std::uint8_t* in = rows.Row(y);
        for (std::uint32_t x = 0; x < Width(); ++x)
        {
            const std::uint8_t* p = in + std::size_t(x) * 4;
            std::uint32_t best = 0;
            std::uint64_t bestDistance = UINT64_MAX;
            for (std::uint32_t i = 0; i < count; ++i)
            {
                std::uint64_t distance = 0;
                for (int c = 0; c < 4; ++c)
                {
                    const int d = int(p[c]) - int(entries[i * 4 + std::uint32_t(c)]);
                    distance += std::uint64_t(d * d);
                }
                // On a tie the lower index stays. For the pixel 10, 10, 10, 255, opaque black is
                // at 300 and opaque grey 16 at 108, so the grey wins.
                if (distance < bestDistance)
                    bestDistance = distance, best = i;
            }
            out[std::size_t(y) * m_pitch + x] = std::uint8_t(best);
        }
    }
}

// Palettised sources have their indices copied, the others are matched by colour. The writes go
// into the present buffer, so images that share it change too.
void CPal8Image::Assign(CImageBase* source)
{
    if (source == this)
        return;
    CheckSameSize(source, Width(), Height());
    if (SameTag(source->Tag(), kTagPal8))
        return CopyIndices(*static_cast<CPal8Image*>(source));
    if (SameTag(source->Tag(), kTagBgra32))
        return MapNearest(*static_cast<CBgra32Image*>(source));
    if (CPal8Image* converted = OwnConversion(*source))
    {
        const auto owned = CRef<CPal8Image>::Adopt(converted);
        return CopyIndices(*owned);
    }
    const auto wide = CRef<CBgra32Image>::Adopt(source->NewBgra32());
    MapNearest(*wide);
}

// The right and bottom edges are exclusive and the rectangle must not be empty. The result shares
// pixels with this image, so writing to it changes this one.
CPal8Image* CPal8Image::SubImage(const SVyrRect& rect)
{
    if (rect.left >= rect.right || rect.right > Width() || rect.top >= rect.bottom || rect.bottom > Height())
        ThrowImageError(kErrorInvalidRect);
    RequirePixels();
    // In a bottom-up image the rectangle's last row is stored first: with 10 rows, top 2 and
    // bottom 5 start at stored row 5.
    const std::uint64_t firstRow = m_bottomUp ? Height() - rect.bottom : rect.top;
    const std::uint64_t first = rect.left + std::uint64_t(m_pitch) * firstRow;
    // The last row counts by its width only, since a full pitch could run past the buffer: left 3,
    // right 7 and three rows at a pitch of 16 take 4 + 32 = 36 bytes.
    const std::uint64_t length = (rect.right - rect.left) + std::uint64_t(m_pitch) * (rect.bottom - rect.top - 1);
    if (first + length > m_pixels->Size())
        ThrowImageError(kErrorInvalidRect);
    auto view = CRef<CBuffer>::Adopt(
        new CSubBuffer(m_pixels.Get(), static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(length)));
    CRef<CPal8Image> sub(new CPal8Image());
    sub->m_palette.ShareEntries(m_palette);
    sub->m_pixels = std::move(view);
    sub->m_pitch = m_pitch;
    sub->m_bottomUp = m_bottomUp;
    sub->SetSize(rect.right - rect.left, rect.bottom - rect.top);
    return sub.Detach();
}
