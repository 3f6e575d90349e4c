/*
 * Checks BMP files, shows their pixels as images and writes new ones. The From functions end in
 * TakeFile, which runs CheckFile before the bytes are kept; the later readers rely on the sizes it
 * proved and do not check them again. NewView wraps the rows in an image of the matching pixel
 * format, and the conversions to 32-bit and 8-bit go through that view. In the other direction
 * WrittenFile picks an 8-bit or 24-bit layout, or shares the file of a source that is already a
 * BMP.
 */
#include "BmpResource.h"

#include "Bgr24Image.h"
#include "Bgr565Image.h"
#include "Bgra32Image.h"
#include "BgraPalette.h"
#include "BitfieldImage.h"
#include "BufferStream.h"
#include "ImageException.h"
#include "Pal8Image.h"
#include "PalOctree.h"

#include <cstring>

using namespace NVyr;

VYR_DEFINE_POOL(CBmpResource)

namespace
{
// The 54 header bytes and 256 palette entries of four bytes, so the rows of a written 8-bit file
// start at byte 1078.
constexpr std::uint32_t kPaletteHeaderSize = 54 + 1024;

std::uint64_t RowBytesOf(std::uint32_t bitCount, std::uint64_t width)
{
    // Each row is padded to a multiple of four bytes. A 24-bit row 5 pixels wide takes 15 bytes
    // and becomes 16; a 1-bit row 33 pixels wide takes 5 and becomes 8. The 64-bit width keeps the
    // products from wrapping.
    switch (bitCount)
    {
    case 1:
        return AlignUp((width + 7) / 8, 4);
    case 8:
        return AlignUp(width, 4);
    case 16:
        return AlignUp(width * 2, 4);
    default:
        return AlignUp(width * 3, 4);
    }
}

std::uint32_t CappedColours(std::uint32_t used)
{
    return used == 0 || used > 256 ? 256 : used;
}

// Where the rows start when nothing else is said: after the two-entry table, the colour table or the masks.
std::uint32_t RowsAt(std::uint32_t bitCount, std::uint32_t colours)
{
    // Two palette entries of four bytes give 54 + 8 = 62, and three masks of four bytes give 54 +
    // 12 = 66. An 8-bit file with 16 colours starts its rows at 54 + 64 = 118.
    switch (bitCount)
    {
    case 1:
        return 62;
    case 8:
        return 54 + 4 * colours;
    case 16:
        return 66;
    default:
        return 54;
    }
}

// The rows start at the file header's data offset, which image programs write after a colour table that a 16-
// or 24-bit file may carry as well; an offset inside what comes before the rows, or one that leaves too few
// bytes for them, is not believed.
std::uint64_t RowsStart(const std::uint8_t* p, std::uint64_t size, std::uint32_t bitCount, std::uint64_t pixels)
{
    const std::uint32_t usual = RowsAt(bitCount, bitCount == 8 ? CappedColours(FileU32(p + 46)) : 0);
    const std::uint64_t offset = FileU32(p + 10);
    // CheckFile has proved that the rows fit at the usual place, so the fallback stays inside the
    // file. A 24-bit file with a 1024-byte table has offset 1078, which is taken if the rows still
    // fit after it. The sum is 64-bit and cannot wrap.
    return offset >= usual && offset + pixels <= size ? offset : usual;
}

// The 16-bit masks after the info header: 5-6-5 and 5-5-5 are read.
constexpr std::uint32_t kMasks565[3] = {0xF800, 0x07E0, 0x001F};
constexpr std::uint32_t kMasks555[3] = {0x7C00, 0x03E0, 0x001F};

bool HasMasks(const std::uint8_t* p, const std::uint32_t (&masks)[3])
{
    return FileU32(p + 54) == masks[0] && FileU32(p + 58) == masks[1] && FileU32(p + 62) == masks[2];
}

// A 5-5-5 pixel's top bit is no alpha: every pixel is opaque.
void MakeOpaque(CBgra32Image& image)
{
    std::uint8_t* rows = image.WritableData();
    if (rows == nullptr)
        return;
    // The fourth byte of each pixel is its alpha.
    for (std::uint32_t y = 0; y < image.Height(); ++y)
        for (std::uint32_t x = 0; x < image.Width(); ++x)
            rows[std::size_t(y) * image.Pitch() + 4 * std::size_t(x) + 3] = 0xFF;
}

// The header of a new file; the rows follow at offBits.
CRef<CBuffer> NewFile(std::uint32_t width, std::uint32_t height, std::uint32_t bitCount, std::uint32_t offBits,
                      std::uint64_t rowBytes)
{
    const std::uint64_t pixels = rowBytes * height;
    // Zeroing leaves the compression field at 0 for plain rows and the colour count at 0, which is
    // read back as 256. A size past 32 bits throws here, so the narrowing casts below lose
    // nothing.
    auto file = CRef<CBuffer>::Adopt(NewZeroedBuffer(offBits + pixels));
    std::uint8_t* p = file->WritableData();
    p[0] = 'B', p[1] = 'M';
    PutFileU32(p + 2, std::uint32_t(offBits + pixels));
    PutFileU32(p + 10, offBits);
    PutFileU32(p + 14, 40);
    PutFileU32(p + 18, width);
    // A positive height tells readers that the bottom row comes first.
    PutFileU32(p + 22, height);
    PutFileU16(p + 26, 1);
    PutFileU16(p + 28, bitCount);
    PutFileU32(p + 38, 2834);
    // Both resolution fields are in pixels per metre; 2834 is about 72 per inch.
    PutFileU32(p + 42, 2834);
    return file;
}

CRef<CBuffer> PalettisedFile(const CPal8Image& image)
{
    const std::uint64_t rowBytes = AlignUp(image.Width(), 4);
    CRef<CBuffer> file = NewFile(image.Width(), image.Height(), 8, kPaletteHeaderSize, rowBytes);
    std::uint8_t* p = file->WritableData();
    image.Palette().CopyToBgra(p + 54, 256);
    const SRowWalk rows = image.RowsFor(1);
    // Only Width bytes are copied per row, so the padding keeps its zeros: a row of 5 pixels takes
    // 8 bytes, the last three of them zero.
    for (std::uint32_t y = 0; y < image.Height(); ++y)
        std::memcpy(p + kPaletteHeaderSize + rowBytes * y, rows.Row(y), image.Width());
    return file;
}

CRef<CBuffer> TrueColourFile(CImageBase& source)
{
    const std::uint64_t rowBytes = AlignUp(std::uint64_t(source.Width()) * 3, 4);
    CRef<CBuffer> file = NewFile(source.Width(), source.Height(), 24, 54, rowBytes);
    // The image made below lies directly over the new file's rows, so Assign converts the source
    // straight into the file with no copy afterwards.
    auto rows = CRef<CBuffer>::Adopt(new CSubBuffer(file.Get(), 54, file->Size() - 54));
    auto view = CRef<CPixelImage>::Adopt(CPixelImage::OverBuffer(NPixel::EFormat::Bgr24, rows.Get(), source.Width(),
                                                                 source.Height(), std::uint32_t(rowBytes), 1));
    view->Assign(&source);
    return file;
}

CRef<CBuffer> WrittenFile(CImageBase& source, CImageBase* templateImage)
{
    const char* tag = source.Tag();
    // The template is looked at first, so a palettised one turns even a 24-bit BMP source into an
    // 8-bit file instead of sharing its bytes.
    if (templateImage != nullptr && templateImage->IsPaletted())
    {
        const auto indices = CRef<CPal8Image>::Adopt(CPal8Image::ConvertFrom(&source));
        return PalettisedFile(*indices);
    }
    if (SameTag(tag, kTagBmpResource))
    {
        CBuffer* file = static_cast<CBmpResource&>(source).FileData();
        if (file == nullptr)
            ThrowImageError(kErrorNullPointer);
        // This adds a reference to the source's own buffer, so both resources then share the same
        // bytes.
        return CRef<CBuffer>(file);
    }
    if (SameTag(tag, kTagPal8))
        return PalettisedFile(static_cast<CPal8Image&>(source));
    if (SameTag(tag, kTagBgr24) || SameTag(tag, kTagBgra32))
        return TrueColourFile(source);
    // The 16-bit kinds widen through the expansion tables and every other kind converts its own way: both
    // give the same 24-bit picture.
    const auto wide = CRef<CBgr24Image>::Adopt(CBgr24Image::ConvertFrom(&source));
    return TrueColourFile(*wide);
}
} // namespace

CBmpResource::CBmpResource() : CFileResource(0, 0, kTagBmpResource) {}

CBmpResource* CBmpResource::FromFile(const char* name)
{
    auto bytes = CRef<CBuffer>::Adopt(ReadWholeFile(name));
    return FromBuffer(bytes.Get());
}

CBmpResource* CBmpResource::FromMemory(const void* data, std::uint32_t size)
{
    if (data == nullptr)
        ThrowImageError(kErrorNullPointer);
    // The buffer only points at the caller's memory, which must outlive this resource and the
    // views made from it.
    auto bytes = CRef<CBuffer>::Adopt(new CStaticBuffer(data, size));
    return FromBuffer(bytes.Get());
}

CBmpResource* CBmpResource::FromBuffer(CBuffer* bytes)
{
    CRef<CBmpResource> resource(new CBmpResource());
    // If the check throws, the reference held here releases the unfinished resource.
    resource->TakeFile(bytes);
    return resource.Detach();
}

CBmpResource* CBmpResource::FromImage(CImageBase* source, CImageBase* templateImage)
{
    if (source == nullptr)
        ThrowImageError(kErrorNullPointer);
    CRef<CBmpResource> resource(new CBmpResource());
    // The temporary reference lives until the end of this statement, long enough for TakeFile to
    // take its own.
    resource->TakeFile(WrittenFile(*source, templateImage).Get());
    return resource.Detach();
}

CImageBase* CBmpResource::CreateEmpty()
{
    return CRef<CBmpResource>(new CBmpResource()).Detach();
}

CImageBase* CBmpResource::CreateFromSource(CImageBase* source, CImageBase* templateImage)
{
    return FromImage(source, templateImage);
}

void CBmpResource::CheckFile(const CBuffer& bytes, std::uint32_t& width, std::uint32_t& height) const
{
    const std::uint8_t* p = bytes.Data();
    // The size test comes first, as the fields read here and below all lie within the first 54
    // bytes.
    if (bytes.Size() < kHeaderSize || p[0] != 'B' || p[1] != 'M' || FileU32(p + 14) != 40)
        ThrowImageError(kErrorFileFormat);
    const auto signedWidth = static_cast<std::int32_t>(FileU32(p + 18));
    const auto signedHeight = static_cast<std::int32_t>(FileU32(p + 22));
    const auto used = static_cast<std::int32_t>(FileU32(p + 46));
    // A negative height marks a file stored top row first, which is refused because the views read
    // bottom row first.
    if (signedWidth < 0 || signedHeight < 0 || used < 0)
        ThrowImageError(kErrorFileFormat);
    const std::uint32_t bitCount = FileU16(p + 28), compression = FileU32(p + 30);
    // Compression 3 means that bit masks follow the header; it is required for 16-bit files, and
    // the other depths must have 0.
    if (!(bitCount == 1 || bitCount == 8 || bitCount == 16 || bitCount == 24) ||
        compression != (bitCount == 16 ? 3u : 0u))
        ThrowImageError(kErrorFileFormat);
    width = std::uint32_t(signedWidth);
    height = std::uint32_t(signedHeight);
    // An 8-bit file may hold no rows at all, but its picture still has rows of 32-bit pixels of that width.
    if (std::uint64_t(width) * 4 > UINT32_MAX - 7)
        ThrowImageError(kErrorFileFormat);
    // With the width capped above and the height below 2^31, this product stays under 2^63.
    const std::uint64_t pixels = RowBytesOf(bitCount, width) * height;
    // What lies before the rows counts too, the two-entry table of a 1-bit file included.
    const std::uint64_t before = RowsAt(bitCount, CappedColours(std::uint32_t(used))) - kHeaderSize;
    // For an 8-bit picture of 3 by 2 with a colour count of 0, the rows take 2 * 4 = 8 bytes and
    // the table 1024, so the file needs at least 54 + 1024 + 8 = 1086 bytes.
    if ((pixels == 0 && bitCount != 8) || bytes.Size() < kHeaderSize + before + pixels)
        ThrowImageError(kErrorFileFormat);
    // The size test above counted the 12 mask bytes, so they can be read here.
    if (bitCount == 16 && !HasMasks(p, kMasks565) && !HasMasks(p, kMasks555))
        ThrowImageError(kErrorFileFormat);
}

std::uint32_t CBmpResource::BitCount() const
{
    // An empty resource answers 0 and so counts as not palettised, while ColourCount throws
    // without a file.
    return m_fileData ? FileU16(m_fileData->Data() + 28) : 0;
}

std::uint32_t CBmpResource::ColourCount() const
{
    return CappedColours(FileU32(RequireFile().Data() + 46));
}

std::uint32_t CBmpResource::RowBytes() const
{
    return static_cast<std::uint32_t>(RowBytesOf(BitCount(), Width()));
}

bool CBmpResource::Is555() const
{
    // The depth is tested first, because in other files the bytes after the header are not masks,
    // and an empty resource then answers false instead of throwing.
    return BitCount() == 16 && HasMasks(RequireFile().Data(), kMasks555);
}

CImageBase* CBmpResource::NewView() const
{
    const std::uint32_t bits = BitCount();
    const CBuffer& file = RequireFile();
    const std::uint64_t pixels = std::uint64_t(RowBytes()) * Height();
    // The start lies inside the file, whose size has 32 bits, so the cast keeps its value.
    const auto rows =
        CRef<CBuffer>::Adopt(FileFrom(static_cast<std::uint32_t>(RowsStart(file.Data(), file.Size(), bits, pixels))));
    switch (bits)
    {
    case 1:
        return CBitfieldImage::OverBuffer(rows.Get(), Width(), Height(), RowBytes(), 1);
    case 8:
    {
        CRef<CBgraPalette> palette(new CBgraPalette(RequireFile().Data() + 54, ColourCount(), 0));
        return CPal8Image::OverBuffer(rows.Get(), Width(), Height(), RowBytes(), 1, palette.Get());
    }
    case 16:
        return CPixelImage::OverBuffer(Is555() ? NPixel::EFormat::Bgra1555 : NPixel::EFormat::Bgr565, rows.Get(),
                                       Width(), Height(), RowBytes(), 1);
    case 24:
        return CPixelImage::OverBuffer(NPixel::EFormat::Bgr24, rows.Get(), Width(), Height(), RowBytes(), 1);
    default:
        ThrowImageError(kErrorImageFormat);
    }
}

void CBmpResource::WriteToBgra32(CBgra32Image* target)
{
    CheckSameSize(target, Width(), Height());
    const auto view = CRef<CImageBase>::Adopt(NewView());
    view->WriteToBgra32(target);
    // The 1-5-5-5 view takes the top bit for alpha, so this has to follow the view's write.
    if (Is555())
        MakeOpaque(*target);
}

CPal8Image* CBmpResource::ConvertToPal8() const
{
    const auto view = CRef<CImageBase>::Adopt(NewView());
    if (BitCount() == 1)
        return static_cast<CBitfieldImage&>(*view).ConvertToPal8();
    if (BitCount() == 8)
    {
        auto& indices = static_cast<CPal8Image&>(*view);
        const auto palette = CRef<CBgraPalette>::Adopt(indices.GetPalette());
        // The indices go into an image with rows of its own, so the result does not depend on the
        // file's bytes; the palette entries are kept and no colours are reduced.
        auto image = CRef<CPal8Image>::Adopt(CPal8Image::CreateWithPitch(
            Width(), Height(), static_cast<std::uint32_t>(AlignUp(Width(), 4)), palette.Get()));
        indices.CopyInto(image.Get());
        return image.Detach();
    }
    const auto wide = CRef<CBgra32Image>::Adopt(view->NewBgra32());
    // Alpha is set before the colours are reduced, so the stray top bit cannot affect the palette
    // chosen.
    if (Is555())
        MakeOpaque(*wide);
    return CPalOctree::Quantise(*wide);
}

void CBmpResource::Assign(CImageBase* source)
{
    if (source == this)
        return;
    CheckSameSize(source, Width(), Height());
    // The file is replaced whole, so the bit depth may change with the source; a CPal8Image
    // source, for one, leaves an 8-bit file here.
    TakeFile(WrittenFile(*source, nullptr).Get());
}
