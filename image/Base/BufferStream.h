#pragma once

#include "CountedRef.h"

#include <cstdint>

class CBuffer;

// Writes and reads chunk data through one growing buffer. Reading never copies pixel data out: objects
// read from a stream keep views into its buffer. Integers are 32-bit little-endian at the current
// position, without alignment. A read that would pass the stream's length raises code 3 and reads nothing.
class CBufferStream
{
public:
    static constexpr std::uint32_t kDefaultGrowBy = 1024;

    // For writing: a new buffer of capacity bytes.
    CBufferStream(std::uint32_t capacity, std::uint32_t growBy);
    // For reading the whole of an existing buffer.
    explicit CBufferStream(CBuffer* buffer);
    CBufferStream(const CBufferStream&) = delete;
    CBufferStream& operator=(const CBufferStream&) = delete;

    // Replaces a buffer smaller than end by one of end + growBy bytes holding the old contents.
    void EnsureRoom(std::uint32_t end);
    void WriteBytes(const void* source, std::uint32_t n);
    void WriteU32(std::uint32_t value);
    // Zero bytes up to the next multiple of a (nothing when a is 0).
    void Pad(std::uint32_t a);
    // The byte block: its count, padding to a multiple of a, its bytes. A null buffer is an empty block.
    void WriteBlock(const CBuffer* buffer, std::uint32_t a);

    std::uint32_t ReadU32();
    void ReadBytes(void* destination, std::uint32_t n);
    // Moves on to the next multiple of a without reading; padding cut off by the end is a short stream.
    void Skip(std::uint32_t a);
    // A counted window of the next n bytes of the buffer.
    CBuffer* View(std::uint32_t n);
    // Reads a byte block written by WriteBlock; the result (counted) views the stream's memory.
    CBuffer* ReadBlock(std::uint32_t a);

    // Hands the buffer, cut to the bytes produced, to the caller (counted); the stream is empty afterwards.
    CBuffer* Detach();
    // Appends a file's contents in pieces of 16384 bytes; returns the number of bytes appended.
    std::uint32_t AppendFile(const char* name);

    CBuffer* Buffer() const { return m_buffer.Get(); }
    std::uint32_t Position() const { return m_position; }
    std::uint32_t Length() const { return m_length; }
    std::uint32_t GrowBy() const { return m_growBy; }
    void SetPosition(std::uint32_t position);

private:
    void Require(std::uint64_t n) const;

    CRef<CBuffer> m_buffer;
    std::uint32_t m_position = 0;
    std::uint32_t m_length = 0;
    std::uint32_t m_growBy = kDefaultGrowBy;
};

namespace NVyr
{
// The next multiple of a (a power of two) from p.
inline std::uint64_t AlignUp(std::uint64_t p, std::uint32_t a)
{
    return a == 0 ? p : (p + a - 1) / a * a;
}
} // namespace NVyr
