/*
 * Keeps pictures of one bit per pixel in a counted buffer that several images may share.
 * OverBuffer is where the size and pitch are tested against the buffer, and ConvertFrom and
 * CreateAlphaMask hand it the bits they have built. CreateAlphaMask and ApplyAlphaMask are a pair
 * with a layout of their own, one unbroken string of bits in picture order. An empty or released
 * image has no buffer, and RequirePixels throws for it.
 */
#include "BitfieldImage.h"

#include "Bgra32Image.h"
#include "BufferStream.h"
#include "ImageException.h"
#include "Pal8Image.h"

#include <cstring>

using namespace NVyr;

VYR_DEFINE_POOL(CBitfieldImage)

namespace
{
// Rows stored bottom-up are walked backwards when the other side is top-down.
const std::uint8_t* StoredRow(const std::uint8_t* data, std::uint32_t pitch, std::uint32_t height, bool flip,
                              std::uint32_t y)
{
    // With 10 rows and flip set, row 0 comes from stored row 9. y must be below height.
    return data + std::size_t(flip ? height - 1 - y : y) * pitch;
}

bool RowsFit(std::uint32_t width, std::uint32_t height, std::uint32_t pitch, std::uint64_t size)
{
    // The last row needs no padding behind it: 10 pixels take 2 bytes, so 3 rows at a pitch of 4
    // fit in 4 * 2 + 2 = 10 bytes.
    const std::uint64_t rowBytes = (std::uint64_t(width) + 7) / 8;
    return pitch >= rowBytes && (height == 0 || std::uint64_t(pitch) * (height - 1) + rowBytes <= size);
}
} // namespace

CBitfieldImage::CBitfieldImage() : CImageBase(0, 0, kTagBitfield) {}

std::uint32_t CBitfieldImage::DefaultPitch(std::uint32_t width)
{
    // 33 pixels take 5 bytes and so a pitch of 8.
    return static_cast<std::uint32_t>(AlignUp((std::uint64_t(width) + 7) / 8, 4));
}

CBitfieldImage* CBitfieldImage::OverBuffer(CBuffer* pixels, std::uint32_t width, std::uint32_t height,
                                           std::uint32_t pitch, int bottomUp)
{
    if (pixels == nullptr)
        ThrowImageError(kErrorNullPointer);
    if (!RowsFit(width, height, pitch, pixels->Size()))
        ThrowImageError(kErrorFileFormat);
    CRef<CBitfieldImage> image(new CBitfieldImage());
    image->m_pixels = pixels;
    image->m_pitch = pitch;
    image->m_bottomUp = bottomUp;
    image->SetSize(width, height);
    return image.Detach();
}

CBitfieldImage* CBitfieldImage::ConvertFrom(CImageBase* source)
{
    if (source == nullptr)
        ThrowImageError(kErrorNullPointer);
    if (SameTag(source->Tag(), kTagBitfield))
    {
        // The bits are shared, not copied. An empty source has no buffer, so OverBuffer throws for
        // it.
        auto& from = static_cast<CBitfieldImage&>(*source);
        return OverBuffer(from.m_pixels.Get(), from.Width(), from.Height(), from.m_pitch, from.m_bottomUp);
    }
    // A dark pixel (its channels average below 128) becomes a set bit, which reads back as black.
    const CRef<CBgra32Image> wide = Bgra32Form(*source);
    const std::uint32_t w = wide->Width(), h = wide->Height(), pitch = DefaultPitch(w);
    const std::uint64_t size = std::uint64_t(pitch) * h;
    if (size > UINT32_MAX)
        ThrowImageError(kErrorOverflow);
    auto bits = CRef<CBuffer>::Adopt(new CDynamicBuffer(static_cast<std::uint32_t>(size)));
    std::uint8_t* out = bits->WritableData();
    // The loop only sets bits, so the clear ones and the padding must be zero beforehand.
    std::memset(out, 0, size);
    const SRowWalk rows = wide->RowsFor(0);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
        {
            const std::uint8_t* p = rows.Row(y) + std::size_t(x) * 4;
            // 384 is three times 128: grey 127 sums to 381 and sets its bit, grey 128 does not,
            // and pure green at 255 counts as dark. Alpha has no part in it. Pixel 10 goes to byte
            // 1 as 0x20.
            if (int(p[0]) + p[1] + p[2] < 384)
                out[std::size_t(y) * pitch + x / 8] |= std::uint8_t(0x80 >> (x % 8));
        }
    return OverBuffer(bits.Get(), w, h, pitch, 0);
}

CBitfieldImage* CBitfieldImage::CreateAlphaMask(const CBgra32Image& source)
{
    const std::uint64_t count = std::uint64_t(source.Width()) * source.Height();
    if (count > UINT32_MAX)
        ThrowImageError(kErrorOverflow);
    const auto width = static_cast<std::uint32_t>(count);
    const std::uint32_t pitch = DefaultPitch(width);
    auto bits = CRef<CBuffer>::Adopt(new CDynamicBuffer(pitch));
    std::uint8_t* out = bits->WritableData();
    std::memset(out, 0, pitch);
    const SRowWalk rows = source.RowsFor(0);
    // n runs on over row ends without padding: in a picture 5 wide, pixel 1 of row 2 is bit 11,
    // which is 0x10 in byte 1.
    std::uint32_t n = 0;
    for (std::uint32_t y = 0; y < source.Height(); ++y)
        for (std::uint32_t x = 0; x < source.Width(); ++x, ++n)
            if (rows.Row(y)[std::size_t(x) * 4 + 3] >= 128)
                out[n / 8] |= std::uint8_t(0x80 >> (n % 8));
    return OverBuffer(bits.Get(), width, 1, pitch, 0);
}

// Ignores this image's own width, pitch and row order, so it suits masks laid out as
// CreateAlphaMask does. A target of 100 × 50 pixels needs 625 bytes. The colours stay as they are.
void CBitfieldImage::ApplyAlphaMask(CBgra32Image& target) const
{
    const std::uint8_t* bits = RequirePixels();
    const std::uint64_t count = std::uint64_t(target.Width()) * target.Height();
    if (std::uint64_t(m_pixels->Size()) * 8 < count)
        ThrowImageError(kErrorFileFormat);
    std::uint8_t* out = target.WritableData();
    if (out == nullptr && count != 0)
        ThrowImageError(kErrorNullPointer);
    std::uint64_t n = 0;
    for (std::uint32_t y = 0; y < target.Height(); ++y)
    {
        // Bits are counted from the picture's top row; walking a bottom-up target in stored order
        // would apply the mask upside down.
        const std::uint32_t stored = target.BottomUp() ? target.Height() - 1 - y : y;
        std::uint8_t* row = out + std::size_t(stored) * target.Pitch();
        for (std::uint32_t x = 0; x < target.Width(); ++x, ++n)
            row[std::size_t(x) * 4 + 3] = ((bits[n / 8] >> (7 - n % 8)) & 1) ? 255 : 0;
    }
}

CImageBase* CBitfieldImage::CreateEmpty()
{
    return CRef<CBitfieldImage>(new CBitfieldImage()).Detach();
}

CImageBase* CBitfieldImage::CreateFromSource(CImageBase* source, CImageBase*)
{
    return ConvertFrom(source);
}

const std::uint8_t* CBitfieldImage::RequirePixels() const
{
    if (!m_pixels)
        ThrowImageError(kErrorNullPointer);
    return m_pixels->Data();
}

void CBitfieldImage::Serialize(CBufferStream& stream, int writing)
{
    if (writing)
    {
        // Called for its throw, so that an empty image fails before anything is written.
        RequirePixels();
        CImageBase::Serialize(stream, 1);
        stream.WriteU32(m_pitch);
        stream.WriteU32(static_cast<std::uint32_t>(m_bottomUp));
        stream.WriteBlock(m_pixels.Get(), 0);
        CImageBase::Serialize(stream, 1);
        return;
    }
    // Reading goes into locals, and the members are assigned only after RowsFit has passed. On a
    // throw the stream goes back to this position.
    const std::uint32_t start = stream.Position();
    try
    {
        std::uint32_t width, height;
        ReadSize(stream, width, height);
        const std::uint32_t pitch = stream.ReadU32();
        const std::uint32_t bottomUp = stream.ReadU32();
        auto pixels = CRef<CBuffer>::Adopt(stream.ReadBlock(0));
        // The second record is the one that stands.
        ReadSize(stream, width, height);
        if (!RowsFit(width, height, pitch, pixels->Size()))
            ThrowImageError(kErrorFileFormat);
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

// Takes over the buffer of a converted image instead of writing into its own, so images that share
// the old bits keep them.
void CBitfieldImage::Assign(CImageBase* source)
{
    if (source == this)
        return;
    CheckSameSize(source, Width(), Height());
    const auto built = CRef<CBitfieldImage>::Adopt(ConvertFrom(source));
    m_pixels = built->m_pixels;
    m_pitch = built->m_pitch;
    m_bottomUp = built->m_bottomUp;
}

void CBitfieldImage::WriteToBgra32(CBgra32Image* target)
{
    CheckSameSize(target, Width(), Height());
    const std::uint8_t* data = RequirePixels();
    std::uint8_t* out = target->WritableData();
    if (out == nullptr)
        ThrowImageError(kErrorNullPointer);
    // Target rows are filled in stored order, so rows are flipped only when the two orders differ.
    const bool flip = (m_bottomUp != 0) != (target->BottomUp() != 0);
    for (std::uint32_t y = 0; y < Height(); ++y)
    {
        const std::uint8_t* in = StoredRow(data, m_pitch, Height(), flip, y);
        std::uint8_t* row = out + std::size_t(y) * target->Pitch();
        for (std::uint32_t x = 0; x < Width(); ++x)
        {
            const std::uint8_t v = Bit(in, x) ? 0 : 255;
            row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = v;
            row[x * 4 + 3] = 255;
        }
    }
}

// The index is the bit inverted, since a set bit is black and black is entry 0. The new image is
// top-down, so a bottom-up source is flipped.
CPal8Image* CBitfieldImage::ConvertToPal8() const
{
    const std::uint8_t blackAndWhite[8] = {0, 0, 0, 255, 255, 255, 255, 255};
    CRef<CBgraPalette> palette(new CBgraPalette(blackAndWhite, 2, 1));
    auto image = CRef<CPal8Image>::Adopt(CPal8Image::Create(Width(), Height(), palette.Get()));
    const std::uint8_t* data = RequirePixels();
    std::uint8_t* out = image->WritableData();
    const bool flip = m_bottomUp != 0;
    for (std::uint32_t y = 0; y < Height(); ++y)
    {
        const std::uint8_t* in = StoredRow(data, m_pitch, Height(), flip, y);
        for (std::uint32_t x = 0; x < Width(); ++x)
            out[std::size_t(y) * image->Pitch() + x] = Bit(in, x) ? 0 : 1;
    }
    return image.Detach();
}
