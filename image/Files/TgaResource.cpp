/*
 * Loads, checks, decodes and writes Truevision TGA pictures around a file buffer that is kept
 * whole. FromFile and FromMemory go through FromBuffer, while FromImage and Assign first have
 * WrittenFile turn the other picture into a file; both roads end in TakeFile. CheckFile holds the
 * tests of header and sizes, and NewDecoded relies on them when it lays a view over the rows or
 * unpacks them. WriteToBgra32 and ConvertToPal8 both start from that decoded image.
 */
#include "TgaResource.h"

#include "Bgra32Image.h"
#include "BgraPalette.h"
#include "BufferStream.h"
#include "ImageException.h"
#include "Pal8Image.h"
#include "PalOctree.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace NVyr;

VYR_DEFINE_POOL(CTgaResource)

namespace
{
// The constructor reads up to byte 17 without a test, so at least kHeaderSize bytes must lie
// behind the pointer; CheckFile makes sure of that before it builds one.
struct SHeader
{
    std::uint32_t idLength, type, mapLength, mapEntryBits, width, height, depth, descriptor;

    explicit SHeader(const std::uint8_t* p)
        : idLength(p[0]), type(p[2]), mapLength(FileU16(p + 5)), mapEntryBits(p[7]), width(FileU16(p + 12)),
          height(FileU16(p + 14)), depth(p[16]), descriptor(p[17])
    {
    }
    std::uint32_t BytesPerPixel() const { return depth / 8; }
    // Only 8-bit files carry a colour map that is read; the rows of the others start after the ID field.
    std::uint64_t MapBytes() const { return depth == 8 ? std::uint64_t(mapLength) * (mapEntryBits / 8) : 0; }
    // An 8-bit file with a 10-byte ID field and 256 map entries of 24 bits has its rows at 18 + 10
    // + 768 = 796.
    std::uint64_t RowsAt() const { return CTgaResource::kHeaderSize + idLength + MapBytes(); }
    // Colour-mapped files are plain in type 1, the others in type 2; every other type is run-length coded.
    bool Uncompressed() const { return type == (depth == 8 ? 1u : 2u); }
};

// Reads run-length packets whose runs may cross row ends; it stops at the end of the bytes, and what it did
// not reach stays zero.
class CRunReader
{
public:
    CRunReader(const std::uint8_t* at, const std::uint8_t* end, std::uint32_t pixelBytes)
        : m_at(at), m_end(end), m_pixelBytes(pixelBytes)
    {
    }

    // May stop in the middle of a packet: m_left, m_run and m_pixel stay for the next call, which
    // goes on with it. So one reader must serve all rows of a picture, in file order.
    void Fill(std::uint8_t* row, std::uint32_t pixels)
    {
        while (pixels > 0)
        {
            if (m_left == 0 && !NextPacket())
                return;
            const std::uint32_t take = std::min(pixels, m_left);
            for (std::uint32_t i = 0; i < take; ++i, row += m_pixelBytes)
            {
                std::memcpy(row, m_run ? m_pixel : m_at, m_pixelBytes);
                if (!m_run)
                    m_at += m_pixelBytes;
            }
            m_left -= take;
            pixels -= take;
        }
    }

private:
    // Makes sure that all bytes of the next packet are there, so that Fill can copy without
    // looking at the end again.
    bool NextPacket()
    {
        if (m_at >= m_end)
            return false;
        const std::uint32_t h = *m_at++;
        m_run = h >= 128;
        // The top bit marks a run and the low seven bits hold the count less one: 130 is a run of
        // 3 pixels, 2 stands for 3 raw ones.
        m_left = m_run ? h - 127 : h + 1;
        const std::size_t needed = std::size_t(m_run ? 1 : m_left) * m_pixelBytes;
        if (std::size_t(m_end - m_at) < needed)
        {
            // A packet cut off by the end of the bytes is dropped whole, and moving m_at to the
            // end makes later calls stop at once.
            m_at = m_end;
            m_left = 0;
            return false;
        }
        if (m_run)
        {
            std::memcpy(m_pixel, m_at, m_pixelBytes);
            m_at += m_pixelBytes;
        }
        return true;
    }

    const std::uint8_t* m_at;
    const std::uint8_t* m_end;
    std::uint32_t m_pixelBytes;
    std::uint32_t m_left = 0;
    bool m_run = false;
    std::uint8_t m_pixel[4] = {};
};

NPixel::EFormat FormatOf(std::uint32_t depth)
{
    return depth == 16 ? NPixel::EFormat::Bgra1555 : depth == 24 ? NPixel::EFormat::Bgr24 : NPixel::EFormat::Bgra32;
}

// Makes a zeroed file with its header filled in; the caller writes the rows. The size fields have
// 16 bits, hence the limit of 65535. Descriptor bit 5 stays clear, so the rows must be written
// bottom row first.
CRef<CBuffer> NewFile(std::uint32_t width, std::uint32_t height, std::uint32_t depth)
{
    if (width > 0xFFFF || height > 0xFFFF)
        ThrowImageError(kErrorInvalidParams);
    const bool mapped = depth == 8;
    const std::uint64_t rowsAt = CTgaResource::kHeaderSize + (mapped ? 768 : 0);
    auto file = CRef<CBuffer>::Adopt(NewZeroedBuffer(rowsAt + std::uint64_t(width) * height * (depth / 8)));
    std::uint8_t* p = file->WritableData();
    p[1] = mapped ? 1 : 0;
    p[2] = mapped ? 1 : 2;
    PutFileU16(p + 5, mapped ? 256 : 0);
    p[7] = mapped ? 24 : 0;
    PutFileU16(p + 12, width);
    PutFileU16(p + 14, height);
    p[16] = std::uint8_t(depth);
    p[17] = depth == 24 ? 0 : 8;
    return file;
}

CRef<CBuffer> WrittenFile(CImageBase& source)
{
    const char* tag = source.Tag();
    if (SameTag(tag, kTagTgaResource))
    {
        CBuffer* file = static_cast<CTgaResource&>(source).FileData();
        if (file == nullptr)
            ThrowImageError(kErrorNullPointer);
        // The other resource's file is shared, not copied, whatever its type and row order are.
        return CRef<CBuffer>(file);
    }
    const std::uint32_t w = source.Width(), h = source.Height();
    if (SameTag(tag, kTagPal8))
    {
        auto& indices = static_cast<CPal8Image&>(source);
        CRef<CBuffer> file = NewFile(w, h, 8);
        std::uint8_t* p = file->WritableData();
        indices.Palette().CopyToBgr(p + 18, 256);
        // Bottom-up order puts the picture's last row first, as the header from NewFile says. The
        // file's rows have no padding, so its step is w and not the source's pitch; 786 is the
        // header plus the map.
        const SRowWalk rows = indices.RowsFor(1);
        for (std::uint32_t y = 0; y < h; ++y)
            std::memcpy(p + 786 + std::size_t(y) * w, rows.Row(y), w);
        return file;
    }
    const bool trueColour24 = SameTag(tag, kTagBgr24);
    const std::uint32_t depth = trueColour24 ? 24 : 32;
    CRef<CBuffer> file = NewFile(w, h, depth);
    // A bottom-up image is laid over the file's own memory behind the header, so the usual pixel
    // conversions write straight into the file. These depths have no colour map, hence the offset
    // 18.
    auto rows = CRef<CBuffer>::Adopt(new CSubBuffer(file.Get(), 18, file->Size() - 18));
    auto view =
        CRef<CPixelImage>::Adopt(CPixelImage::OverBuffer(FormatOf(depth), rows.Get(), w, h, w * (depth / 8), 1));
    if (trueColour24)
        view->Assign(&source);
    else
        source.WriteToBgra32(static_cast<CBgra32Image*>(view.Get()));
    return file;
}
} // namespace

CTgaResource::CTgaResource() : CFileResource(0, 0, kTagTgaResource) {}

CTgaResource* CTgaResource::FromFile(const char* name)
{
    auto bytes = CRef<CBuffer>::Adopt(ReadWholeFile(name));
    return FromBuffer(bytes.Get());
}

CTgaResource* CTgaResource::FromMemory(const void* data, std::uint32_t size)
{
    if (data == nullptr)
        ThrowImageError(kErrorNullPointer);
    auto bytes = CRef<CBuffer>::Adopt(new CStaticBuffer(data, size));
    return FromBuffer(bytes.Get());
}

CTgaResource* CTgaResource::FromBuffer(CBuffer* bytes)
{
    CRef<CTgaResource> resource(new CTgaResource());
    resource->TakeFile(bytes);
    return resource.Detach();
}

CTgaResource* CTgaResource::FromImage(CImageBase* source)
{
    if (source == nullptr)
        ThrowImageError(kErrorNullPointer);
    CRef<CTgaResource> resource(new CTgaResource());
    resource->TakeFile(WrittenFile(*source).Get());
    return resource.Detach();
}

CImageBase* CTgaResource::CreateEmpty()
{
    return CRef<CTgaResource>(new CTgaResource()).Detach();
}

CImageBase* CTgaResource::CreateFromSource(CImageBase* source, CImageBase*)
{
    return FromImage(source);
}

// Sets width and height only after all tests have passed. The sums are in 64 bits because two
// 16-bit sides times 4 bytes a pixel can pass 32 bits.
void CTgaResource::CheckFile(const CBuffer& bytes, std::uint32_t& width, std::uint32_t& height) const
{
    if (bytes.Size() < kHeaderSize)
        ThrowImageError(kErrorFileFormat);
    const SHeader header(bytes.Data());
    const bool typeKnown = header.type == 1 || header.type == 2 || header.type == 9 || header.type == 10;
    const bool depthKnown = header.depth == 8 || header.depth == 16 || header.depth == 24 || header.depth == 32;
    if (!typeKnown || !depthKnown || (header.depth == 8 && header.mapEntryBits != 16 && header.mapEntryBits != 24))
        ThrowImageError(kErrorFileFormat);
    // The header, the ID field and the colour map must be there, and the pixels of a file that is read in place.
    std::uint64_t needed = header.RowsAt();
    const std::uint64_t pixels = std::uint64_t(header.width) * header.height;
    // For a 24-bit picture of 100 × 50, plain rows need 15000 bytes beyond RowsAt, run-length ones
    // at least 40 packets of 4 bytes, which is 160.
    if (header.Uncompressed())
        needed += pixels * header.BytesPerPixel();
    else
    {
        // A run packet covers at most 128 pixels: a file too short to cover its picture even with runs only
        // would have a few bytes stand for gigabytes of pixels. A file cut shorter than that still loads.
        needed += (pixels + 127) / 128 * (1 + header.BytesPerPixel());
    }
    if (bytes.Size() < needed)
        ThrowImageError(kErrorFileFormat);
    width = header.width;
    height = header.height;
}

// Answers 0 without a file instead of throwing, so IsPaletted and AlphaKind can be asked of an
// empty resource.
std::uint32_t CTgaResource::BitCount() const
{
    return m_fileData ? m_fileData->Data()[16] : 0;
}

std::uint32_t CTgaResource::ColourMapLength() const
{
    return SHeader(RequireFile().Data()).mapLength;
}

bool CTgaResource::BottomRowFirst() const
{
    return !(SHeader(RequireFile().Data()).descriptor & 0x20);
}

// Does not test the header again: the offsets hold because CheckFile has passed the same bytes.
CImageBase* CTgaResource::NewDecoded() const
{
    const CBuffer& file = RequireFile();
    const SHeader header(file.Data());
    const int bottomUp = BottomRowFirst() ? 1 : 0;
    const std::uint32_t w = Width(), h = Height(), bpp = header.BytesPerPixel();
    CRef<CBgraPalette> palette;
    if (header.depth == 8)
    {
        const std::uint8_t* map = file.Data() + kHeaderSize + header.idLength;
        if (header.mapEntryBits == 24)
            palette = CRef<CBgraPalette>(new CBgraPalette(map, header.mapLength));
        else
        {
            std::vector<std::uint8_t> entries(std::size_t(header.mapLength) * 4);
            for (std::uint32_t i = 0; i < header.mapLength; ++i)
            {
                // Five bits a channel, blue lowest, move to the top of a byte, so 31 becomes 248.
                // The sixteenth bit is not read and the entries are opaque.
                const std::uint32_t e = FileU16(map + 2 * i);
                entries[i * 4 + 0] = std::uint8_t((e & 0x1F) << 3);
                entries[i * 4 + 1] = std::uint8_t(((e >> 5) & 0x1F) << 3);
                entries[i * 4 + 2] = std::uint8_t(((e >> 10) & 0x1F) << 3);
                entries[i * 4 + 3] = 255;
            }
            palette = CRef<CBgraPalette>(new CBgraPalette(entries.data(), header.mapLength, 1));
        }
    }
    const auto rowsAt = static_cast<std::uint32_t>(header.RowsAt());
    CRef<CBuffer> pixels;
    std::uint32_t pitch;
    if (header.Uncompressed())
    {
        // Rows in the file are packed, so the pitch must not be rounded up here.
        pixels = CRef<CBuffer>::Adopt(FileFrom(rowsAt));
        pitch = w * bpp;
    }
    else
    {
        // The decoded rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes and a pitch of
        // 16. The memory must start as zeros because the reader leaves what it cannot reach
        // untouched.
        pitch = static_cast<std::uint32_t>(AlignUp(std::uint64_t(w) * bpp, 4));
        pixels = CRef<CBuffer>::Adopt(NewZeroedBuffer(std::uint64_t(pitch) * h));
        CRunReader reader(file.Data() + rowsAt, file.Data() + file.Size(), bpp);
        for (std::uint32_t y = 0; y < h; ++y)
            reader.Fill(pixels->WritableData() + std::size_t(y) * pitch, w);
    }
    if (header.depth == 8)
        return CPal8Image::OverBuffer(pixels.Get(), w, h, pitch, bottomUp, palette.Get());
    return CPixelImage::OverBuffer(FormatOf(header.depth), pixels.Get(), w, h, pitch, bottomUp);
}

void CTgaResource::WriteToBgra32(CBgra32Image* target)
{
    CheckSameSize(target, Width(), Height());
    const auto decoded = CRef<CImageBase>::Adopt(NewDecoded());
    decoded->WriteToBgra32(target);
}

CPal8Image* CTgaResource::ConvertToPal8() const
{
    const auto decoded = CRef<CImageBase>::Adopt(NewDecoded());
    if (BitCount() != 8)
    {
        const auto wide = CRef<CBgra32Image>::Adopt(decoded->NewBgra32());
        return CPalOctree::Quantise(*wide);
    }
    // NewDecoded gives a CPal8Image at depth 8, so the cast holds. The indices go into a new
    // top-down image that does not depend on the file's buffer; a width of 5 gives a pitch of 8.
    auto& indices = static_cast<CPal8Image&>(*decoded);
    const auto palette = CRef<CBgraPalette>::Adopt(indices.GetPalette());
    auto image = CRef<CPal8Image>::Adopt(
        CPal8Image::CreateWithPitch(Width(), Height(), static_cast<std::uint32_t>(AlignUp(Width(), 4)), palette.Get()));
    indices.CopyInto(image.Get());
    return image.Detach();
}

// The file is replaced and not written into, so type and depth may change with the source while
// the size stays.
void CTgaResource::Assign(CImageBase* source)
{
    if (source == this)
        return;
    CheckSameSize(source, Width(), Height());
    TakeFile(WrittenFile(*source).Get());
}
