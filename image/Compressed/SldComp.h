#pragma once

#include "BufferChunk.h"

#include <cstdint>

// One SLD stream behind a marker byte 1. Short-lived: made to compress or to read, never stored on its own.
class CSldComp final : public CBufferChunk
{
public:
    // Compresses the n (≥ 1) bytes at the level their size gives.
    CSldComp(const std::uint8_t* data, std::uint32_t n);
    // Reads existing marker and stream bytes where they are.
    explicit CSldComp(CBuffer* bytes);

    // The stream's uncompressed size; 0 when the marker is not 1.
    std::uint32_t DecompressedSize() const;
    // Writes the stream's bytes and returns their number; 0 when the marker is not 1. Code 9 when capacity is
    // too small, code 3 for a damaged stream; neither writes anything.
    std::uint32_t DecompressInto(std::uint8_t* destination, std::uint32_t capacity) const;
};

// A sequence of SLD streams, one per slice of the input: records of a u32 size m and m bytes of a CSldComp.
class CSldBComp final : public CBufferChunk
{
public:
    static constexpr std::uint32_t kSliceSize = 65536;

    CSldBComp(const std::uint8_t* data, std::uint32_t size, std::uint32_t sliceSize);
    CSldBComp(const CBuffer& buffer, std::uint32_t sliceSize);
    // Reads existing records where they are (the buffer gains a reference).
    explicit CSldBComp(CBuffer* records);

    // The sum of the records' sizes. Records that run past the buffer, or streams cut short, are code 3.
    std::uint32_t DecompressedSize() const;
    // A new buffer (counted) of exactly that size, filled.
    CBuffer* Decompress() const;
    // Code 9 before anything is written when capacity is below the total.
    std::uint32_t DecompressInto(std::uint8_t* destination, std::uint32_t capacity) const;
    std::uint32_t DecompressInto(CBuffer& target) const;

private:
    template <class F> void ForEachRecord(F&& visit) const;
};
