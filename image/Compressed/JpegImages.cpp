/*
 * Keeps pictures as JPEG streams in three forms: colour alone, colour with alpha as a fourth
 * component, and a colour stream followed by a packed one-bit mask. The common part stores, loads
 * and shares the coded bytes, while each form supplies Code, which encodes a source and hands the
 * result to SetStream, and DataFits, which tests loaded bytes before they are accepted. Pixels are
 * decoded afresh for each write to a target. The masked form borrows the colour form's encoder and
 * decoder and adds the alpha afterwards.
 */
#include "JpegImages.h"

#include "Bgr24Image.h"
#include "Bgra32Image.h"
#include "BitfieldImage.h"
#include "BufferStream.h"
#include "ImageException.h"
#include "SldComp.h"

#include <cstring>

using namespace NVyr;

VYR_DEFINE_POOL(CJpg24Image)
VYR_DEFINE_POOL(CJpg32Image)
VYR_DEFINE_POOL(CJpg24A1Image)

namespace
{
// Puts four bytes together lowest first, whatever the machine's byte order or the pointer's
// alignment: 10 27 00 00 in hex gives 10000.
std::uint32_t U32At(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Reads the header without decoding pixels. Any component count but four passes as colour, so a
// grey stream of one component fits a colour image.
bool StreamFits(const std::uint8_t* stream, std::uint32_t size, std::uint32_t width, std::uint32_t height,
                bool fourComponents)
{
    try
    {
        const NJpeg::SParameters p = NJpeg::ReadParameters(stream, size);
        return p.width == width && p.height == height && (p.components == 4) == fourComponents;
    }
    catch (IVyrException* e)
    {
        e->Release();
        return false;
    }
}

// The stream and the mask of a colour-and-mask image, as windows of its data; code 3 when n runs past it.
struct SParts
{
    CRef<CBuffer> stream;
    CRef<CBuffer> mask;
};

SParts PartsOf(const CBuffer& data)
{
    if (data.Size() < 4)
        ThrowImageError(kErrorFileFormat);
    const std::uint32_t n = U32At(data.Data());
    // Written as a subtraction because 4 + n could wrap past 32 bits; the test above keeps the
    // subtraction itself from wrapping. With 100 bytes and n = 60, the stream takes bytes 4 to 63
    // and the mask the remaining 36.
    if (n > data.Size() - 4)
        ThrowImageError(kErrorFileFormat);
    auto& whole = const_cast<CBuffer&>(data);
    return {CRef<CBuffer>::Adopt(new CSubBuffer(&whole, 4, n)),
            CRef<CBuffer>::Adopt(new CSubBuffer(&whole, 4 + n, data.Size() - 4 - n))};
}
} // namespace

// ---- common ----

void CJpegImage::Serialize(CBufferStream& stream, int writing)
{
    if (writing)
    {
        // Called before the first write, so that if it throws, the stream has gained nothing.
        RequirePixels();
        stream.WriteU32(m_quality);
        CImageBase::Serialize(stream, 1);
        stream.WriteBlock(m_pixels.Get(), 0);
        return;
    }
    const std::uint32_t start = stream.Position();
    try
    {
        const std::uint32_t quality = stream.ReadU32();
        std::uint32_t width, height;
        ReadSize(stream, width, height);
        auto data = CRef<CBuffer>::Adopt(stream.ReadBlock(0));
        if (!DataFits(width, height, *data))
            ThrowImageError(kErrorFileFormat);
        // The image changes only here, after the test, so data that is refused leaves the former
        // picture in place.
        SetStream(data.Get(), width, height, quality);
    }
    catch (...)
    {
        stream.SetPosition(start);
        throw;
    }
}

void CJpegImage::Assign(CImageBase* source)
{
    if (source == this)
        return;
    CheckSameSize(source, Width(), Height());
    // An image of the same form gives its coded bytes and quality as they are, with no loss from a
    // second coding; any other, even another JPEG form, is coded anew at the default quality.
    if (SameTag(source->Tag(), Tag()))
        return Share(static_cast<CJpegImage&>(*source));
    Code(*source, kDefaultQuality);
}

// Passes on the quality of a template of another JPEG form; anything else, this image's own form
// included, gives the default. For a colour image, a CJpg32Image template of quality 60 gives 60,
// a CJpg24Image one gives kDefaultQuality.
std::uint32_t CJpegImage::QualityFrom(const CImageBase* templateImage) const
{
    if (templateImage == nullptr || SameTag(templateImage->Tag(), Tag()))
        return kDefaultQuality;
    const char* tag = templateImage->Tag();
    if (SameTag(tag, kTagJpg24) || SameTag(tag, kTagJpg32) || SameTag(tag, kTagJpg24A1))
        return static_cast<const CJpegImage*>(templateImage)->Quality();
    return kDefaultQuality;
}

void CJpegImage::Share(const CJpegImage& source)
{
    SetStream(&const_cast<CBuffer&>(source.RequirePixels()), source.Width(), source.Height(), source.m_quality);
}

void CJpegImage::SetStream(CBuffer* stream, std::uint32_t width, std::uint32_t height, std::uint32_t quality)
{
    SetPixels(stream, width, height);
    m_quality = quality;
}

// ---- colour ----

CJpg24Image::CJpg24Image() : CJpegImage(kTagJpg24) {}

CJpg24Image* CJpg24Image::ConvertFrom(CImageBase* source, std::uint32_t quality)
{
    return ConvertOf<CJpg24Image>(source, quality);
}

CJpg24Image* CJpg24Image::ConvertLike(CImageBase* source, CImageBase* templateImage)
{
    return ConvertLikeOf<CJpg24Image>(source, templateImage);
}

CJpg24Image* CJpg24Image::OverStream(CBuffer* stream)
{
    if (stream == nullptr)
        ThrowImageError(kErrorNullPointer);
    const NJpeg::SParameters p = NJpeg::ReadParameters(stream->Data(), stream->Size());
    CRef<CJpg24Image> image(new CJpg24Image());
    // A JPEG stream does not record the quality it was coded at, so a fixed value stands for it.
    image->SetStream(stream, p.width, p.height, kStreamQuality);
    return image.Detach();
}

CImageBase* CJpg24Image::CreateEmpty()
{
    return CRef<CJpg24Image>(new CJpg24Image()).Detach();
}

CImageBase* CJpg24Image::CreateFromSource(CImageBase* source, CImageBase* templateImage)
{
    return ConvertLike(source, templateImage);
}

bool CJpg24Image::DataFits(std::uint32_t width, std::uint32_t height, const CBuffer& data) const
{
    return StreamFits(data.Data(), data.Size(), width, height, false);
}

void CJpg24Image::Code(CImageBase& source, std::uint32_t quality)
{
    auto rows = CRef<CBgr24Image>::Adopt(CBgr24Image::ConvertFrom(&source));
    if (rows->BottomUp())
    {
        // The codec reads the rows in memory order, so they go top row first.
        auto upright = CRef<CBgr24Image>::Adopt(CBgr24Image::Create(rows->Width(), rows->Height()));
        upright->Assign(rows.Get());
        rows = std::move(upright);
    }
    auto stream = CRef<CBuffer>::Adopt(
        NJpeg::Encode(rows->Data(), rows->Pitch(), rows->Width(), rows->Height(), NJpeg::ELayout::Bgr, int(quality)));
    SetStream(stream.Get(), source.Width(), source.Height(), quality);
}

void CJpg24Image::DecodeStream(const CBuffer& stream, CImageBase& target)
{
    auto& pixels = static_cast<CPixelImage&>(target);
    std::uint8_t* out = pixels.WritableData();
    // Tested here so that the caller gets the null pointer code; Decode would report the same null
    // as bad JPEG data.
    if (out == nullptr)
        ThrowImageError(kErrorNullPointer);
    // Any other tag is taken as three bytes a pixel. Decode refuses a pitch too small for the
    // layout, such as 300 bytes for 100 pixels of four bytes, and a stream whose size is not the
    // target's.
    const bool wide = SameTag(target.Tag(), kTagBgra32);
    NJpeg::Decode(stream.Data(), stream.Size(), wide ? NJpeg::ELayout::Bgra : NJpeg::ELayout::Bgr, out, pixels.Pitch(),
                  target.Width(), target.Height());
}

void CJpg24Image::WriteToBgra32(CBgra32Image* target)
{
    CheckSameSize(target, Width(), Height());
    DecodeStream(RequirePixels(), *target);
}

CBgr24Image* CJpg24Image::ConvertToBgr24() const
{
    auto image = CRef<CBgr24Image>::Adopt(CBgr24Image::Create(Width(), Height()));
    WriteToBgr24(image.Get());
    return image.Detach();
}

void CJpg24Image::WriteToBgr24(CBgr24Image* target) const
{
    CheckSameSize(target, Width(), Height());
    DecodeStream(RequirePixels(), *target);
}

// ---- colour and alpha ----

CJpg32Image::CJpg32Image() : CJpegImage(kTagJpg32) {}

CJpg32Image* CJpg32Image::ConvertFrom(CImageBase* source, std::uint32_t quality)
{
    return ConvertOf<CJpg32Image>(source, quality);
}

CJpg32Image* CJpg32Image::ConvertLike(CImageBase* source, CImageBase* templateImage)
{
    return ConvertLikeOf<CJpg32Image>(source, templateImage);
}

CImageBase* CJpg32Image::CreateEmpty()
{
    return CRef<CJpg32Image>(new CJpg32Image()).Detach();
}

CImageBase* CJpg32Image::CreateFromSource(CImageBase* source, CImageBase* templateImage)
{
    return ConvertLike(source, templateImage);
}

bool CJpg32Image::DataFits(std::uint32_t width, std::uint32_t height, const CBuffer& data) const
{
    // Exactly four components are required, as the Raw4 decoding refuses any other count.
    return StreamFits(data.Data(), data.Size(), width, height, true);
}

void CJpg32Image::Code(CImageBase& source, std::uint32_t quality)
{
    // A copy in picture order, top row first, whatever the source's rows are.
    const auto rows = CRef<CBgra32Image>::Adopt(CBgra32Image::Create(source.Width(), source.Height()));
    source.WriteToBgra32(rows.Get());
    auto stream = CRef<CBuffer>::Adopt(
        NJpeg::Encode(rows->Data(), rows->Pitch(), rows->Width(), rows->Height(), NJpeg::ELayout::Raw4, int(quality)));
    SetStream(stream.Get(), source.Width(), source.Height(), quality);
}

void CJpg32Image::WriteToBgra32(CBgra32Image* target)
{
    CheckSameSize(target, Width(), Height());
    std::uint8_t* out = target->WritableData();
    if (out == nullptr)
        ThrowImageError(kErrorNullPointer);
    const CBuffer& stream = RequirePixels();
    NJpeg::Decode(stream.Data(), stream.Size(), NJpeg::ELayout::Raw4, out, target->Pitch(), Width(), Height());
}

// ---- colour and mask ----

CJpg24A1Image::CJpg24A1Image() : CJpegImage(kTagJpg24A1) {}

CJpg24A1Image* CJpg24A1Image::ConvertFrom(CImageBase* source, std::uint32_t quality)
{
    return ConvertOf<CJpg24A1Image>(source, quality);
}

CJpg24A1Image* CJpg24A1Image::ConvertLike(CImageBase* source, CImageBase* templateImage)
{
    return ConvertLikeOf<CJpg24A1Image>(source, templateImage);
}

CImageBase* CJpg24A1Image::CreateEmpty()
{
    return CRef<CJpg24A1Image>(new CJpg24A1Image()).Detach();
}

CImageBase* CJpg24A1Image::CreateFromSource(CImageBase* source, CImageBase* templateImage)
{
    return ConvertLike(source, templateImage);
}

// May throw as well as return false: PartsOf raises code 3 for a bad length field, and Serialize
// handles both alike.
bool CJpg24A1Image::DataFits(std::uint32_t width, std::uint32_t height, const CBuffer& data) const
{
    // The stream must lie inside the data, and the mask must hold a bit for every pixel.
    const SParts parts = PartsOf(data);
    const CSldBComp mask(parts.mask.Get());
    // The product is taken in 64 bits so that large sizes do not wrap. A 10 × 10 picture has 100
    // pixels and needs 13 mask bytes, as 12 hold only 96 bits.
    return StreamFits(parts.stream->Data(), parts.stream->Size(), width, height, false) &&
           std::uint64_t(mask.DecompressedSize()) * 8 >= std::uint64_t(width) * height;
}

void CJpg24A1Image::Code(CImageBase& source, std::uint32_t quality)
{
    const CRef<CBgra32Image> wide = Bgra32Form(source);
    const auto colour = CRef<CJpg24Image>::Adopt(CJpg24Image::ConvertFrom(wide.Get(), quality));
    const auto mask = CRef<CBitfieldImage>::Adopt(CBitfieldImage::CreateAlphaMask(*wide));
    const CSldBComp packed(*mask->Pixels(), CSldBComp::kSliceSize);
    const CBuffer& stream = *colour->Pixels();
    CBufferStream out(0, CBufferStream::kDefaultGrowBy);
    // Only the stream's length is written; the mask is whatever follows, which is how PartsOf
    // finds the two again. A stream of 5000 bytes and a packed mask of 300 make 5304 bytes.
    out.WriteU32(stream.Size());
    out.WriteBytes(stream.Data(), stream.Size());
    out.WriteBytes(packed.Data()->Data(), packed.Data()->Size());
    auto data = CRef<CBuffer>::Adopt(out.Detach());
    SetStream(data.Get(), source.Width(), source.Height(), quality);
}

void CJpg24A1Image::WriteToBgra32(CBgra32Image* target)
{
    CheckSameSize(target, Width(), Height());
    const SParts parts = PartsOf(RequirePixels());
    const CSldBComp packed(parts.mask.Get());
    const auto bits = CRef<CBuffer>::Adopt(packed.Decompress());
    // The mask is read as one string of bits from its start; its rows do not matter.
    const auto mask = CRef<CBitfieldImage>::Adopt(CBitfieldImage::OverBuffer(bits.Get(), 0, 0, 0, 0));
    // DataFits goes by DecompressedSize; this measures the bits that were really unpacked. It
    // comes before the decoding, so a short mask leaves the target unwritten.
    if (std::uint64_t(bits->Size()) * 8 < std::uint64_t(Width()) * Height())
        ThrowImageError(kErrorFileFormat);
    CJpg24Image::DecodeStream(*parts.stream, *target);
    // Must come last: the decoder fills a 32-bit target's alpha as opaque and would overwrite the
    // mask's values.
    mask->ApplyAlphaMask(*target);
}
