/*
 * Packs pictures into losslessly compressed slices of 65536 bytes and unpacks them on demand.
 * BuildFrom either shares the compressed buffer of a source with the same tag, or brings the
 * source into the partner's layout, lays its rows top-down at the standard pitch and compresses
 * the run. Reading goes the other way: Decompressed checks the total against PartnerSize,
 * NewDecompressed wraps the bytes in a partner image, and that partner does the pixel work.
 * PartnerSize therefore has to describe exactly the bytes that BuildFrom compressed; a change to
 * pitch or padding on one side needs the same change on the other.
 */
#include "SldImages.h"

#include "Bgr565Image.h"
#include "Bgra1555Image.h"
#include "Bgra32Image.h"
#include "Bgra4444Image.h"
#include "BufferStream.h"
#include "DxtImage.h"
#include "ImageException.h"
#include "Pal8Image.h"
#include "SldComp.h"

#include <cstring>

using namespace NVyr;

// One line for each class that carries VYR_POOLED in the header. CSldChannelImage does not carry
// it and so has no line here.
VYR_DEFINE_POOL(CSldDxt1Image)
VYR_DEFINE_POOL(CSldDxt3Image)
VYR_DEFINE_POOL(CSldDxt5Image)
VYR_DEFINE_POOL(CSld565Image)
VYR_DEFINE_POOL(CSld4444Image)
VYR_DEFINE_POOL(CSld1555Image)
VYR_DEFINE_POOL(CSld32Image)
VYR_DEFINE_POOL(CSld8Image)

namespace
{
// Assign compares this tag before it casts a source to CSldChannelImage.
constexpr char kTagChannels[] = "IMSCHAN ";

// Rounds up to a multiple of 8, so 5 gives 8 and 8 stays 8. The argument is 64 bits wide so that
// callers can multiply a width by its pixel size without wrapping.
std::uint64_t Aligned8(std::uint64_t v)
{
    return AlignUp(v, 8);
}

// Buffers take 32-bit sizes, so a larger product has to fail here instead of being cut. A pitch of
// 65536 times a height of 65536 is 2^32, which a bare cast would turn into 0.
std::uint32_t Checked32(std::uint64_t v)
{
    if (v > UINT32_MAX)
        ThrowImageError(kErrorOverflow);
    return static_cast<std::uint32_t>(v);
}

// Any format other than the first two counts as Bgra1555. That holds because the classes defined
// at the end pass just these three formats.
const char* PartnerTag(NPixel::EFormat format)
{
    return format == NPixel::EFormat::Bgr565     ? kTagBgr565
           : format == NPixel::EFormat::Bgra4444 ? kTagBgra4444
                                                 : kTagBgra1555;
}

// The partner of a 32-bit picture, converted with the dither mode.
CPixelImage* ConvertedPartner(NPixel::EFormat format, CBgra32Image& source, int ditherMode)
{
    if (format == NPixel::EFormat::Bgr565)
        return CBgr565Image::ConvertFrom(&source, ditherMode);
    if (format == NPixel::EFormat::Bgra4444)
        return CBgra4444Image::ConvertFrom(&source, ditherMode);
    // As in PartnerTag, the last format is the fallback; the two chains must stay in step. The
    // result is counted, and the caller adopts it.
    return CBgra1555Image::ConvertFrom(&source, ditherMode);
}

// An image's rows as one top-down run at the pitch, the image's own buffer when it already is one.
template <class FCopy>
CRef<CBuffer> Standard(CBuffer* pixels, std::uint32_t pitch, int bottomUp, std::uint32_t myPitch, std::uint32_t height,
                       FCopy&& copy)
{
    // Widened before multiplying, so that the comparison below and Checked32 both see the true
    // product.
    const std::uint64_t size = std::uint64_t(pitch) * height;
    // The size must match exactly: a buffer with extra bytes behind the rows would compress to
    // more than PartnerSize and be refused when read back.
    if (pixels != nullptr && myPitch == pitch && !bottomUp && pixels->Size() == size)
        return CRef<CBuffer>(pixels);
    auto standard = CRef<CBuffer>::Adopt(new CDynamicBuffer(Checked32(size)));
    // The copy fills just the pixels, so the padding at the end of each row must be set here. A
    // 565 row of 3 pixels has 6 bytes in a pitch of 8, and the last 2 stay zero.
    std::memset(standard->WritableData(), 0, standard->Size());
    copy(*standard);
    return standard;
}
} // namespace

// ---- common ----

bool CSldImage::DataFits(std::uint32_t width, std::uint32_t height, const CBuffer& data) const
{
    // The cast is needed because the reading constructor takes a non-const buffer to hold a
    // reference to it; the bytes are only read.
    const CSldBComp slices(&const_cast<CBuffer&>(data));
    // Sums the sizes in the records without unpacking them into a buffer. The 32-bit sum is
    // compared as 64 bits, so a picture whose partner needs 4 GiB or more never fits. Damaged
    // records throw code 3 instead of giving false.
    return slices.DecompressedSize() == PartnerSize(width, height);
}

// The common first step of the NewDecompressed overrides. The returned buffer is counted and the
// caller adopts it.
CBuffer* CSldImage::Decompressed() const
{
    const CSldBComp slices(&const_cast<CBuffer&>(RequirePixels()));
    auto buffer = CRef<CBuffer>::Adopt(slices.Decompress());
    // The partner images are laid over this buffer by width, height and pitch, so its size has to
    // agree with them before it leaves here.
    if (buffer->Size() != PartnerSize(Width(), Height()))
        ThrowImageError(kErrorFileFormat);
    return buffer.Detach();
}

// The slices object is temporary; what stays is its record buffer, handed to SetPixels with the
// picture's size. A 256 × 256 picture of 32-bit pixels has 262144 bytes and so makes 4 slices.
void CSldImage::Compress(const std::uint8_t* data, std::uint32_t size, std::uint32_t width, std::uint32_t height)
{
    const CSldBComp slices(data, size, CSldBComp::kSliceSize);
    SetPixels(slices.Data(), width, height);
}

// The partner exists just for this call: the CRef releases it on return, and also when the
// conversion throws.
CBgra32Image* CSldImage::ConvertToBgra32(void* place)
{
    const auto partner = CRef<CImageBase>::Adopt(NewDecompressed());
    return partner->ConvertToBgra32(place);
}

void CSldImage::WriteToBgra32(CBgra32Image* target)
{
    // Checked first, so that a target of the wrong size costs no decompression.
    CheckSameSize(target, Width(), Height());
    const auto partner = CRef<CImageBase>::Adopt(NewDecompressed());
    partner->WriteToBgra32(target);
}

// ---- DXT ----

std::uint64_t CSldDxtImage::PartnerSize(std::uint32_t width, std::uint32_t height) const
{
    // Must equal the size of the block buffer that BuildFrom compresses, which is created for the
    // same kind and picture size.
    return DxtDataSize(m_kind, width, height);
}

std::uint32_t CSldDxtImage::TextureFormat(std::uint32_t flags) const
{
    // Only the preferred format is chosen here; the flags are left to ChooseTextureFormat. Kinds
    // other than 1 and 3 count as DXT5.
    return ChooseTextureFormat(m_kind == 1 ? kFormatDxt1 : m_kind == 3 ? kFormatDxt3 : kFormatDxt5, flags);
}

CImageBase* CSldDxtImage::NewDecompressed() const
{
    const auto data = CRef<CBuffer>::Adopt(Decompressed());
    return CDxtImage::OverBuffer(m_kind, data.Get(), Width(), Height());
}

void CSldDxtImage::DecompressTo(CDxtImage* target) const
{
    if (target == nullptr)
        ThrowImageError(kErrorNullPointer);
    CBuffer* blocks = target->Pixels();
    if (blocks == nullptr)
        ThrowImageError(kErrorNullPointer);
    const CSldBComp slices(&const_cast<CBuffer&>(RequirePixels()));
    // Equal size is required, not just enough room, so no block of the target keeps old data.
    if (slices.DecompressedSize() != blocks->Size())
        ThrowImageError(kErrorIncompatible);
    slices.DecompressInto(*blocks);
}

void CSldDxtImage::BuildFrom(CImageBase& source)
{
    // Each kind has its own tag, so an equal tag proves both the cast and the same m_kind. The
    // compressed buffer is then shared, with no second lossy encoding.
    if (SameTag(source.Tag(), Tag()))
        return ShareData(static_cast<CSldDxtImage&>(source));
    // Even the partner itself is encoded afresh from its picture.
    const CRef<CBgra32Image> wide = Bgra32Form(source);
    CRef<CDxtImage> blocks;
    if (m_kind == 1)
        blocks = CRef<CDxtImage>::Adopt(CDxt1Image::Create(wide->Width(), wide->Height()));
    else if (m_kind == 3)
        blocks = CRef<CDxtImage>::Adopt(CDxt3Image::Create(wide->Width(), wide->Height()));
    else
        blocks = CRef<CDxtImage>::Adopt(CDxt5Image::Create(wide->Width(), wide->Height()));
    // Create only sets up the blocks for this size; they must be encoded before their bytes are
    // compressed below. The DXT step loses detail, the slices do not.
    blocks->Encode(*wide);
    Compress(blocks->Pixels()->Data(), blocks->Pixels()->Size(), wide->Width(), wide->Height());
}

// The image keeps its size: a source of another size is refused before the present data is
// replaced. Assigning an image to itself changes nothing.
void CSldDxtImage::Assign(CImageBase* source)
{
    if (source == this)
        return;
    CheckSameSize(source, Width(), Height());
    BuildFrom(*source);
}

// ---- 16-bit ----

std::uint64_t CSldHighColourImage::PartnerSize(std::uint32_t width, std::uint32_t height) const
{
    // The row bytes rounded up to 8, times the rows: 5 × 2 pixels take 10 bytes a row, stored as
    // 16, so 32 in all. This must agree with CPixelImage::DefaultPitch(width, 2), which BuildFrom
    // and NewDecompressed use.
    return Aligned8(std::uint64_t(width) * 2) * height;
}

int CSldHighColourImage::AlphaKind() const
{
    return m_format == NPixel::EFormat::Bgr565     ? kAlphaNone
           : m_format == NPixel::EFormat::Bgra4444 ? kAlphaGraded
                                                   : kAlphaOnOff;
}

std::uint32_t CSldHighColourImage::TextureFormat(std::uint32_t) const
{
    return m_format == NPixel::EFormat::Bgr565     ? kFormatR5G6B5
           : m_format == NPixel::EFormat::Bgra4444 ? kFormatA4R4G4B4
                                                   : kFormatA1R5G5B5;
}

CImageBase* CSldHighColourImage::NewDecompressed() const
{
    const auto data = CRef<CBuffer>::Adopt(Decompressed());
    // The last argument 0 says that the rows run from the top, the order in which BuildFrom
    // compressed them.
    return CPixelImage::OverBuffer(m_format, data.Get(), Width(), Height(), CPixelImage::DefaultPitch(Width(), 2), 0);
}

void CSldHighColourImage::DecompressTo(CPixelImage* target) const
{
    if (target == nullptr)
        ThrowImageError(kErrorNullPointer);
    // The slices hold raw rows, so they can go straight into the target only if format, size,
    // pitch and row order all match. If any of them differs, the partner made below lets Assign do
    // the conversion.
    if (SameTag(target->Tag(), PartnerTag(m_format)) && target->Width() == Width() && target->Height() == Height() &&
        target->Pitch() == CPixelImage::DefaultPitch(Width(), 2) && !target->BottomUp() && target->Pixels() != nullptr)
    {
        const CSldBComp slices(&const_cast<CBuffer&>(RequirePixels()));
        slices.DecompressInto(*target->Pixels());
        return;
    }
    const auto partner = CRef<CImageBase>::Adopt(NewDecompressed());
    target->Assign(partner.Get());
}

void CSldHighColourImage::BuildFrom(CImageBase& source, int ditherMode)
{
    if (SameTag(source.Tag(), Tag()))
        return ShareData(static_cast<CSldHighColourImage&>(source));
    // Plain assignment takes a further reference to the borrowed source, while Adopt takes over
    // the one that ConvertedPartner returns. Either way partner releases exactly what it holds.
    CRef<CPixelImage> partner;
    // A source already in the partner's format skips the trip through 32 bits, so its pixels stay
    // exact and the dither mode has no effect.
    if (SameTag(source.Tag(), PartnerTag(m_format)))
        partner = static_cast<CPixelImage*>(&source);
    else
    {
        const CRef<CBgra32Image> wide = Bgra32Form(source);
        partner = CRef<CPixelImage>::Adopt(ConvertedPartner(m_format, *wide, ditherMode));
    }
    const std::uint32_t pitch = CPixelImage::DefaultPitch(partner->Width(), 2);
    const CRef<CBuffer> rows = Standard(
        partner->Pixels(), pitch, partner->BottomUp(), partner->Pitch(), partner->Height(),
        [&](CBuffer& into)
        {
            // Source and target format are the same, so this only puts the rows in top-down order
            // at the standard pitch.
            NPixel::ConvertRows(m_format, m_format, partner->Width(), partner->Height(), partner->BottomUp() != 0,
                                into.WritableData(), pitch, partner->Data(), partner->Pitch());
        });
    Compress(rows->Data(), rows->Size(), partner->Width(), partner->Height());
}

void CSldHighColourImage::Assign(CImageBase* source)
{
    if (source == this)
        return;
    CheckSameSize(source, Width(), Height());
    // Assign has no dither argument, so a conversion to 16 bits made this way is never dithered;
    // ConvertFrom lets the caller choose.
    BuildFrom(*source, NPixel::kDitherNone);
}

// ---- 32-bit ----

CSld32Image::CSld32Image() : CSldImage(kTagSld32) {}

// For 5 × 2 pixels, whole rows take 20 bytes rounded up to 24, so 48 in all; channels take 8 × 2 ×
// 4 = 64. The second figure is the size of the buffer that Split allocates, including its unused
// tail.
std::uint64_t CSld32Image::SizeInMode(std::uint32_t mode, std::uint32_t width, std::uint32_t height)
{
    if (mode == kModeWhole)
        return Aligned8(std::uint64_t(width) * 4) * height;
    if (mode == kModeChannels)
        return Aligned8(width) * height * 4;
    // The sum of the records is a 32-bit number and can never equal this, so DataFits and
    // Decompressed reject such a mode without a test of their own.
    return UINT64_MAX; // a damaged mode fits no data
}

std::uint64_t CSld32Image::PartnerSize(std::uint32_t width, std::uint32_t height) const
{
    return SizeInMode(m_mode, width, height);
}

CSld32Image* CSld32Image::ConvertFrom(CImageBase* source)
{
    if (source == nullptr)
        ThrowImageError(kErrorNullPointer);
    // The CRef owns the new image while it is built, so it is released if BuildFrom throws; Detach
    // then passes the reference to the caller.
    CRef<CSld32Image> image(new CSld32Image());
    image->BuildFrom(*source);
    return image.Detach();
}

CImageBase* CSld32Image::CreateEmpty()
{
    return CRef<CSld32Image>(new CSld32Image()).Detach();
}

CImageBase* CSld32Image::CreateFromSource(CImageBase* source, CImageBase*)
{
    return ConvertFrom(source);
}

void CSld32Image::BuildFrom(CImageBase& source)
{
    if (SameTag(source.Tag(), kTagSld32))
    {
        auto& from = static_cast<CSld32Image&>(source);
        ShareData(from);
        // The shared bytes mean nothing without their mode, since it decides between whole rows
        // and channel arrays. It has to be taken over together with the data.
        m_mode = from.m_mode;
        m_storedAlphaKind = from.m_storedAlphaKind;
        return;
    }
    const CRef<CBgra32Image> wide = Bgra32Form(source);
    const std::uint32_t w = wide->Width(), h = wide->Height();
    const std::uint32_t pitch = CPixelImage::DefaultPitch(w, 4);
    const CRef<CBuffer> rows =
        Standard(wide->Pixels(), pitch, wide->BottomUp(), wide->Pitch(), h,
                 [&](CBuffer& into)
                 {
                     NPixel::ConvertRows(NPixel::EFormat::Bgra32, NPixel::EFormat::Bgra32, w, h, wide->BottomUp() != 0,
                                         into.WritableData(), pitch, wide->Data(), wide->Pitch());
                 });
    // Both layouts are compressed in full and the smaller result is kept, so building costs two
    // compressions and holds both results for a moment.
    const CSldBComp whole(rows->Data(), rows->Size(), CSldBComp::kSliceSize);
    // The channel pitch is the bare width, with no padding between rows. NewDecompressed has to
    // pass the same pitch to find the arrays again.
    const auto channels = CRef<CSldChannelImage>::Adopt(CSldChannelImage::Split(*wide, w));
    const CSldBComp split(channels->Pixels()->Data(), channels->Pixels()->Size(), CSldBComp::kSliceSize);
    // The comparison is strict, so equal sizes choose the channel arrays.
    const bool keepWhole = whole.Data()->Size() < split.Data()->Size();
    SetPixels(keepWhole ? whole.Data() : split.Data(), w, h);
    m_mode = keepWhole ? kModeWhole : kModeChannels;
    // Recorded now because AlphaKind and TextureFormat answer from it without decompressing.
    m_storedAlphaKind = std::uint32_t(wide->AlphaKind());
}

void CSld32Image::Serialize(CBufferStream& stream, int writing)
{
    if (writing)
    {
        // The result is not used; the call stands here for its check, ahead of the first write to
        // the stream.
        RequirePixels();
        stream.WriteU32(m_mode);
        stream.WriteU32(m_storedAlphaKind);
        CSldImage::Serialize(stream, 1);
        return;
    }
    const std::uint32_t start = stream.Position();
    // The two members are overwritten before the rest is read, so their old values are kept. On
    // failure they and the stream position are put back, and the old data still matches its mode.
    const std::uint32_t oldMode = m_mode, oldAlpha = m_storedAlphaKind;
    try
    {
        // The mode sets the size the data must decompress to.
        m_mode = stream.ReadU32();
        m_storedAlphaKind = stream.ReadU32();
        if (m_storedAlphaKind > kAlphaGraded)
            ThrowImageError(kErrorFileFormat);
        // The base class tests the data through DataFits, which reaches m_mode by way of
        // PartnerSize; the mode must be in place by now.
        CSldImage::Serialize(stream, 0);
    }
    catch (...)
    {
        m_mode = oldMode;
        m_storedAlphaKind = oldAlpha;
        stream.SetPosition(start);
        throw;
    }
}

void CSld32Image::Assign(CImageBase* source)
{
    if (source == this)
        return;
    CheckSameSize(source, Width(), Height());
    BuildFrom(*source);
}

std::uint32_t CSld32Image::TextureFormat(std::uint32_t flags) const
{
    return ChooseTextureFormat(m_storedAlphaKind != kAlphaNone ? kFormatA8R8G8B8 : kFormatX8R8G8B8, flags);
}

CImageBase* CSld32Image::NewDecompressed() const
{
    const auto data = CRef<CBuffer>::Adopt(Decompressed());
    if (m_mode == kModeWhole)
        return CPixelImage::OverBuffer(NPixel::EFormat::Bgra32, data.Get(), Width(), Height(),
                                       CPixelImage::DefaultPitch(Width(), 4), 0);
    // Width() is the pitch that BuildFrom gave to Split. The buffer may be longer than the arrays,
    // which OverBuffer allows.
    if (m_mode == kModeChannels)
        return CSldChannelImage::OverBuffer(data.Get(), Width(), Height(), Width());
    ThrowImageError(kErrorFileFormat);
}

CBgra32Image* CSld32Image::ConvertToBgra32(void* place)
{
    // An unknown mode fails here, before any decompression starts.
    if (m_mode != kModeWhole && m_mode != kModeChannels)
        ThrowImageError(kErrorFileFormat);
    return CSldImage::ConvertToBgra32(place);
}

void CSld32Image::WriteToBgra32(CBgra32Image* target)
{
    CheckSameSize(target, Width(), Height());
    // Whole rows can be unpacked directly into a top-down target of the standard pitch, which
    // saves the partner image. Channel arrays always take the path below, as their bytes have to
    // be interleaved.
    if (m_mode == kModeWhole && target->Pitch() == CPixelImage::DefaultPitch(Width(), 4) && !target->BottomUp() &&
        target->Pixels() != nullptr && target->Pixels()->Size() >= PartnerSize(Width(), Height()))
    {
        const CSldBComp slices(&const_cast<CBuffer&>(RequirePixels()));
        slices.DecompressInto(*target->Pixels());
        return;
    }
    CSldImage::WriteToBgra32(target);
}

// ---- 8-bit ----

CSld8Image::CSld8Image() : CSldImage(kTagSld8) {}

std::uint64_t CSld8Image::PartnerSize(std::uint32_t width, std::uint32_t height) const
{
    // One byte per index, rows rounded up to 8. BuildFrom and NewDecompressed both use this
    // rounding as their pitch.
    return Aligned8(width) * height;
}

CSld8Image* CSld8Image::ConvertFrom(CImageBase* source)
{
    if (source == nullptr)
        ThrowImageError(kErrorNullPointer);
    CRef<CSld8Image> image(new CSld8Image());
    image->BuildFrom(*source);
    return image.Detach();
}

CImageBase* CSld8Image::CreateEmpty()
{
    return CRef<CSld8Image>(new CSld8Image()).Detach();
}

CImageBase* CSld8Image::CreateFromSource(CImageBase* source, CImageBase*)
{
    return ConvertFrom(source);
}

void CSld8Image::BuildFrom(CImageBase& source)
{
    if (SameTag(source.Tag(), kTagSld8))
    {
        auto& from = static_cast<CSld8Image&>(source);
        ShareData(from);
        // The indices have a meaning only with their palette, so the palette, the flag for its
        // absence and the alpha kind all follow the shared data.
        m_palette.ShareEntries(from.m_palette);
        m_noOwnPalette = from.m_noOwnPalette;
        m_storedAlphaKind = from.m_storedAlphaKind;
        return;
    }
    const auto indices = CRef<CPal8Image>::Adopt(CPal8Image::ConvertFrom(&source));
    const std::uint32_t w = indices->Width(), h = indices->Height();
    const std::uint32_t pitch = Checked32(Aligned8(w));
    const CRef<CBuffer> rows =
        Standard(indices->Pixels(), pitch, indices->BottomUp(), indices->Pitch(), h,
                 [&](CBuffer& into)
                 {
                     const SRowWalk walk = indices->RowsFor(0);
                     for (std::uint32_t y = 0; y < h; ++y)
                         std::memcpy(into.WritableData() + std::size_t(y) * pitch, walk.Row(y), w);
                 });
    Compress(rows->Data(), rows->Size(), w, h);
    m_palette.ShareEntries(indices->Palette());
    // The converted indices bring a palette with them, so from here on the image has its own.
    m_noOwnPalette = 0;
    m_storedAlphaKind = std::uint32_t(indices->AlphaKind());
}

void CSld8Image::Serialize(CBufferStream& stream, int writing)
{
    SerializeWithFlags(stream, writing, 0);
}

// The order in the stream is flag, alpha kind, palette unless the flag is 1, then the base class's
// data. When reading, the flag found in the stream decides and the argument is not consulted.
void CSld8Image::SerializeWithFlags(CBufferStream& stream, int writing, std::uint32_t paletteFlags)
{
    if (writing)
    {
        RequirePixels();
        stream.WriteU32(paletteFlags);
        stream.WriteU32(m_storedAlphaKind);
        if (paletteFlags != 1)
            m_palette.Serialize(stream, 1);
        CSldImage::Serialize(stream, 1);
        return;
    }
    const std::uint32_t start = stream.Position();
    try
    {
        const std::uint32_t flag = stream.ReadU32();
        const std::uint32_t alpha = stream.ReadU32();
        if (alpha > kAlphaGraded)
            ThrowImageError(kErrorFileFormat);
        // The palette is read into a local object and the members are set only after the base
        // class has read its part. A failure in between thus leaves the image's palette and alpha
        // kind as they were.
        CBgraPalette palette;
        palette.ShareEntries(m_palette);
        if (flag != 1)
            palette.Serialize(stream, 0);
        CSldImage::Serialize(stream, 0);
        m_storedAlphaKind = alpha;
        // With flag 1 the palette and m_noOwnPalette keep their present values, so an image that
        // had its own palette goes on using it.
        if (flag != 1)
        {
            m_palette.ShareEntries(palette);
            m_noOwnPalette = 0;
        }
    }
    catch (...)
    {
        // Back to the start of the record, so that the caller finds the stream where it was before
        // the attempt.
        stream.SetPosition(start);
        throw;
    }
}

void CSld8Image::Assign(CImageBase* source)
{
    if (source == this)
        return;
    CheckSameSize(source, Width(), Height());
    BuildFrom(*source);
}

CPal8Image* CSld8Image::NewDecompressed() const
{
    const auto data = CRef<CBuffer>::Adopt(Decompressed());
    // A default palette stands in while the image has none of its own; m_palette is not touched by
    // this.
    CRef<CBgraPalette> grey(new CBgraPalette());
    CBgraPalette* palette = m_noOwnPalette ? grey.Get() : const_cast<CBgraPalette*>(&m_palette);
    return CPal8Image::OverBuffer(data.Get(), Width(), Height(), Checked32(Aligned8(Width())), 0, palette);
}

void CSld8Image::SetPalette(CBgraPalette* palette)
{
    if (palette == nullptr)
        ThrowImageError(kErrorNullPointer);
    // Passing the image's own palette object changes nothing, m_noOwnPalette included.
    if (palette == &m_palette)
        return;
    m_palette.ShareEntries(*palette);
    m_noOwnPalette = 0;
}

// Returns a new counted palette object made from the present entries, not a pointer to the member.
// The caller releases it.
CBgraPalette* CSld8Image::GetPalette() const
{
    return CRef<CBgraPalette>(new CBgraPalette(m_palette.Data())).Detach();
}

// ---- channel arrays ----

CSldChannelImage::CSldChannelImage() : CImageBase(0, 0, kTagChannels) {}

CSldChannelImage* CSldChannelImage::OverBuffer(CBuffer* arrays, std::uint32_t width, std::uint32_t height,
                                               std::uint32_t channelPitch)
{
    if (arrays == nullptr)
        ThrowImageError(kErrorNullPointer);
    // The buffer may be larger than the arrays but not smaller. For 5 × 2 pixels at pitch 5 they
    // take 40 bytes, while Split's buffer has 64. A pitch below the width would let the rows
    // overlap.
    if (channelPitch < width || std::uint64_t(channelPitch) * height * 4 > arrays->Size())
        ThrowImageError(kErrorFileFormat);
    CRef<CSldChannelImage> image(new CSldChannelImage());
    // Takes a reference to the caller's buffer and copies no bytes, so later writes to that buffer
    // show in this image.
    image->m_pixels = arrays;
    image->m_channelPitch = channelPitch;
    image->m_bottomUp = 0;
    image->SetSize(width, height);
    return image.Detach();
}

CSldChannelImage* CSldChannelImage::Split(CBgra32Image& source, std::uint32_t channelPitch)
{
    const std::uint32_t w = source.Width(), h = source.Height();
    // Rows count at least their width rounded up to 8, so with the pitch equal to the width the
    // size is what SizeInMode gives for channels. The arrays themselves are packed at
    // channelPitch, and the rest remains a zeroed tail.
    const std::uint64_t size = std::max<std::uint64_t>(Aligned8(w), channelPitch) * h * 4;
    auto arrays = CRef<CBuffer>::Adopt(new CDynamicBuffer(Checked32(size)));
    std::uint8_t* out = arrays->WritableData();
    std::memset(out, 0, arrays->Size());
    const SRowWalk rows = source.RowsFor(0);
    const std::size_t plane = std::size_t(channelPitch) * h;
    // Pixel (3, 1) of a 5 × 2 picture at pitch 5 has planes of 10 bytes: its second byte, at 3 × 4
    // + 1 = 13 in row 1, goes to 10 + 5 + 3 = 18. WriteToBgra32 uses the same index the other way
    // round.
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                out[plane * std::size_t(c) + std::size_t(y) * channelPitch + x] =
                    rows.Row(y)[std::size_t(x) * 4 + std::size_t(c)];
    return OverBuffer(arrays.Get(), w, h, channelPitch);
}

void CSldChannelImage::Serialize(CBufferStream& stream, int writing)
{
    if (writing)
    {
        if (!m_pixels)
            ThrowImageError(kErrorNullPointer);
        stream.WriteU32(m_channelPitch);
        stream.WriteU32(static_cast<std::uint32_t>(m_bottomUp));
        stream.WriteBlock(m_pixels.Get(), 8);
        CImageBase::Serialize(stream, 1);
        return;
    }
    const std::uint32_t start = stream.Position();
    try
    {
        // Everything is read into locals and checked before the members are set together, so a
        // failed read leaves the image unchanged.
        const std::uint32_t channelPitch = stream.ReadU32();
        const std::uint32_t bottomUp = stream.ReadU32();
        auto arrays = CRef<CBuffer>::Adopt(stream.ReadBlock(8));
        std::uint32_t width, height;
        // The size comes last in the stream because writing ends with the base class's part, so
        // the arrays can be checked only now.
        ReadSize(stream, width, height);
        if (channelPitch < width || std::uint64_t(channelPitch) * height * 4 > arrays->Size())
            ThrowImageError(kErrorFileFormat);
        m_pixels = std::move(arrays);
        m_channelPitch = channelPitch;
        m_bottomUp = static_cast<int>(bottomUp);
        SetSize(width, height);
    }
    catch (...)
    {
        stream.SetPosition(start);
        throw;
    }
}

void CSldChannelImage::Assign(CImageBase* source)
{
    if (source == this)
        return;
    CheckSameSize(source, Width(), Height());
    if (SameTag(source->Tag(), kTagChannels))
    {
        auto& from = static_cast<CSldChannelImage&>(*source);
        // Shares the buffer instead of copying it; pitch and row order must come along, as they
        // describe its layout.
        m_pixels = from.m_pixels;
        m_channelPitch = from.m_channelPitch;
        m_bottomUp = from.m_bottomUp;
        return;
    }
    const CRef<CBgra32Image> wide = Bgra32Form(*source);
    // The pitch here is the width rounded up to 4, so 5 gives 8. It may differ from the one used
    // by CSld32Image, which is why it is kept in a member.
    const auto split = CRef<CSldChannelImage>::Adopt(Split(*wide, static_cast<std::uint32_t>(AlignUp(Width(), 4))));
    m_pixels = split->m_pixels;
    m_channelPitch = split->m_channelPitch;
    // Split writes rows from the top, whatever order the source had.
    m_bottomUp = 0;
}

void CSldChannelImage::WriteToBgra32(CBgra32Image* target)
{
    CheckSameSize(target, Width(), Height());
    if (!m_pixels)
        ThrowImageError(kErrorNullPointer);
    std::uint8_t* out = target->WritableData();
    if (out == nullptr)
        ThrowImageError(kErrorNullPointer);
    const std::uint8_t* in = m_pixels->Data();
    const std::size_t plane = std::size_t(m_channelPitch) * Height();
    // Rows are reversed only when the two orders differ. With top-down arrays, a bottom-up target
    // and a height of 4, target row 0 takes array row 3; if both are bottom-up, row 0 takes row 0.
    const bool flip = (m_bottomUp != 0) != (target->BottomUp() != 0);
    for (std::uint32_t y = 0; y < Height(); ++y)
    {
        const std::uint32_t from = flip ? Height() - 1 - y : y;
        std::uint8_t* row = out + std::size_t(y) * target->Pitch();
        for (std::uint32_t x = 0; x < Width(); ++x)
            for (int c = 0; c < 4; ++c)
                row[std::size_t(x) * 4 + std::size_t(c)] =
                    in[plane * std::size_t(c) + std::size_t(from) * m_channelPitch + x];
    }
}

// ---- the pooled classes ----

#define VYR_SLD_DEFINE(Class, Base, TagText, Second, Params, Args, Zero)                                               \
    Class::Class() : Base(TagText, Second) {}                                                                          \
    Class* Class::ConvertFrom(CImageBase* source Params)                                                               \
    {                                                                                                                  \
        if (source == nullptr)                                                                                         \
            ThrowImageError(kErrorNullPointer);                                                                        \
        CRef<Class> image(new Class());                                                                                \
        image->BuildFrom(*source Args);                                                                                \
        return image.Detach();                                                                                         \
    }                                                                                                                  \
    CImageBase* Class::CreateEmpty()                                                                                   \
    {                                                                                                                  \
        return CRef<Class>(new Class()).Detach();                                                                      \
    }                                                                                                                  \
    CImageBase* Class::CreateFromSource(CImageBase* source, CImageBase*)                                               \
    {                                                                                                                  \
        return ConvertFrom(source Zero);                                                                               \
    }

// A bare comma would split a macro argument in two. This name is expanded only after the arguments
// are separated, so "VYR_COMMA int ditherMode" becomes a second parameter of ConvertFrom.
#define VYR_COMMA ,
// The DXT classes leave the last three arguments empty, so their ConvertFrom takes only the
// source; 1, 3 and 5 become m_kind. The 16-bit classes add a dither mode, which CreateFromSource
// sets to kDitherNone.
VYR_SLD_DEFINE(CSldDxt1Image, CSldDxtImage, kTagSldDxt1, 1, , , )
VYR_SLD_DEFINE(CSldDxt3Image, CSldDxtImage, kTagSldDxt3, 3, , , )
VYR_SLD_DEFINE(CSldDxt5Image, CSldDxtImage, kTagSldDxt5, 5, , , )
VYR_SLD_DEFINE(CSld565Image, CSldHighColourImage, kTagSld565, NPixel::EFormat::Bgr565, VYR_COMMA int ditherMode,
               VYR_COMMA ditherMode, VYR_COMMA NPixel::kDitherNone)
VYR_SLD_DEFINE(CSld4444Image, CSldHighColourImage, kTagSld4444, NPixel::EFormat::Bgra4444, VYR_COMMA int ditherMode,
               VYR_COMMA ditherMode, VYR_COMMA NPixel::kDitherNone)
VYR_SLD_DEFINE(CSld1555Image, CSldHighColourImage, kTagSld1555, NPixel::EFormat::Bgra1555, VYR_COMMA int ditherMode,
               VYR_COMMA ditherMode, VYR_COMMA NPixel::kDitherNone)
#undef VYR_COMMA
