/*
 * Turns raw bytes into tagged buffer chunks and back, either as one coded stream or as a run of
 * records for input cut into slices. A single stream is kept as a marker byte followed by the
 * coder's output; a sliced chunk puts a little-endian four-byte length before each such unit.
 * Constructors given raw bytes code them, while those given a buffer take its bytes as coded
 * already. Sliced data is read in two passes: the first adds up the announced sizes, the second
 * decodes each record right behind the one before it.
 */
#include "SldComp.h"

#include "ImageException.h"
#include "SldCodec.h"

#include <algorithm>
#include <vector>

using namespace NVyr;

namespace
{
constexpr char kTagSldComp[] = "SLDCOMP ";
constexpr char kTagSldBComp[] = "SLDBCOMP";
constexpr std::uint8_t kMarker = 1;

CBuffer* Compressed(const std::uint8_t* data, std::uint32_t n)
{
    if (data == nullptr || n == 0)
        ThrowImageError(kErrorInvalidParams);
    // Zeroed, so that the bytes a stream leaves alone are the same every time.
    std::vector<std::uint8_t> output(1 + std::size_t(n) + NSld::kOutputSlack, 0);
    output[0] = kMarker;
    const std::uint32_t length = NSld::Compress(NSld::LevelFor(n), data, n, output.data() + 1);
    return new CDynamicBuffer(output.data(), 1 + length);
}

CBuffer* Sliced(const std::uint8_t* data, std::uint32_t size, std::uint32_t sliceSize)
{
    // A slice size of 0 would never advance the loop below. Empty input is allowed and gives no
    // records.
    if (size != 0 && (data == nullptr || sliceSize == 0))
        ThrowImageError(kErrorInvalidParams);
    std::vector<std::uint8_t> records;
    for (std::uint32_t done = 0; done < size;)
    {
        const std::uint32_t slice = std::min(sliceSize, size - done);
        const CSldComp stream(data + done, slice);
        // The length counts the marker too: a 20-byte slice is stored as 1 + 12 + 20 = 33 bytes,
        // so its record takes 37.
        const std::uint32_t m = stream.Data()->Size();
        for (int i = 0; i < 4; ++i)
            records.push_back(std::uint8_t(m >> (8 * i)));
        records.insert(records.end(), stream.Data()->Data(), stream.Data()->Data() + m);
        done += slice;
    }
    // Records can outgrow the input, since a slice that does not pay costs 17 extra bytes; with
    // one-byte slices each byte takes 18.
    if (records.size() > UINT32_MAX)
        ThrowImageError(kErrorOverflow);
    return new CDynamicBuffer(records.data(), static_cast<std::uint32_t>(records.size()));
}

std::uint32_t SldU32At(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
} // namespace

CSldComp::CSldComp(const std::uint8_t* data, std::uint32_t n)
    : CBufferChunk(kTagSldComp, CRef<CBuffer>::Adopt(Compressed(data, n)).Get())
{
}

CSldComp::CSldComp(CBuffer* bytes) : CBufferChunk(kTagSldComp, bytes)
{
    if (bytes == nullptr)
        ThrowImageError(kErrorNullPointer);
}

std::uint32_t CSldComp::DecompressedSize() const
{
    // Data without the marker counts as zero bytes here and in DecompressInto alike; the sliced
    // total relies on the two agreeing.
    if (m_data->Size() == 0 || m_data->Data()[0] != kMarker)
        return 0;
    return NSld::DecompressedSize(m_data->Data() + 1, m_data->Size() - 1);
}

std::uint32_t CSldComp::DecompressInto(std::uint8_t* destination, std::uint32_t capacity) const
{
    if (m_data->Size() == 0 || m_data->Data()[0] != kMarker)
        return 0;
    return NSld::Decompress(m_data->Data() + 1, m_data->Size() - 1, destination, capacity);
}

CSldBComp::CSldBComp(const std::uint8_t* data, std::uint32_t size, std::uint32_t sliceSize)
    : CBufferChunk(kTagSldBComp, CRef<CBuffer>::Adopt(Sliced(data, size, sliceSize)).Get())
{
}

CSldBComp::CSldBComp(const CBuffer& buffer, std::uint32_t sliceSize)
    : CSldBComp(buffer.Data(), buffer.Size(), sliceSize)
{
}

CSldBComp::CSldBComp(CBuffer* records) : CBufferChunk(kTagSldBComp, records)
{
    if (records == nullptr)
        ThrowImageError(kErrorNullPointer);
}

// Each record as a stream over its own bytes; a record that does not fit the buffer is damage.
template <class F> void CSldBComp::ForEachRecord(F&& visit) const
{
    const std::uint32_t size = m_data->Size();
    std::uint32_t at = 0;
    while (at < size)
    {
        if (size - at < 4)
            ThrowImageError(kErrorFileFormat);
        const std::uint32_t m = SldU32At(m_data->Data() + at);
        // Compared by subtraction because at + 4 + m could wrap around; the check above keeps size
        // - at - 4 from going below zero.
        if (m > size - at - 4)
            ThrowImageError(kErrorFileFormat);
        CRef<CBuffer> window = CRef<CBuffer>::Adopt(new CSubBuffer(m_data.Get(), at + 4, m));
        const CSldComp stream(window.Get());
        visit(stream);
        at += 4 + m;
    }
}

std::uint32_t CSldBComp::DecompressedSize() const
{
    // Only streams that give bytes count, so the total is exactly what decompressing writes.
    std::uint64_t total = 0;
    ForEachRecord([&](const CSldComp& stream) { total += stream.DecompressedSize(); });
    if (total > UINT32_MAX)
        ThrowImageError(kErrorFileFormat);
    return static_cast<std::uint32_t>(total);
}

CBuffer* CSldBComp::Decompress() const
{
    auto buffer = CRef<CBuffer>::Adopt(new CDynamicBuffer(DecompressedSize()));
    DecompressInto(*buffer);
    return buffer.Detach();
}

std::uint32_t CSldBComp::DecompressInto(std::uint8_t* destination, std::uint32_t capacity) const
{
    const std::uint32_t total = DecompressedSize();
    if (capacity < total)
        ThrowImageError(kErrorInvalidParams);
    // A null destination is accepted when there is nothing to write.
    if (total != 0 && destination == nullptr)
        ThrowImageError(kErrorNullPointer);
    std::uint32_t written = 0;
    ForEachRecord(
        [&](const CSldComp& stream)
        {
            // Slices of 40, 40 and 20 bytes land at offsets 0, 40 and 80. If a later record proves
            // damaged, the slices before it have already been written.
            const std::uint32_t n = stream.DecompressInto(destination + written, capacity - written);
            written += n;
        });
    return written;
}

std::uint32_t CSldBComp::DecompressInto(CBuffer& target) const
{
    std::uint8_t* destination = target.WritableData();
    if (destination == nullptr && target.Size() != 0)
        ThrowImageError(kErrorNullPointer);
    // The target may be larger than the total; the returned count tells how much of it was filled.
    return DecompressInto(destination, target.Size());
}
