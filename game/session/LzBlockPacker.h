#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The packer of save games, start worlds and the hall of fame: a Lempel-Ziv coder over the last 510 input
// positions, writing a bit stream in little-endian 32-bit words behind a signed header word (the unpacked
// size when packed, minus the size when stored, 0 for an empty block). Input that does not pay is stored, so
// a block is never longer than its input plus 4 bytes. Each call keeps its working state on its own, so
// packers may run side by side.
class LzBlockPacker
{
public:
    // Returned by LzUnpack for a block it refuses.
    static constexpr std::uint32_t Refused = 0xFFFFFFFF;
    // No file the game writes comes near this; a header above it is refused before anything is allocated.
    static constexpr std::uint32_t MaxUnpackedSize = 64u << 20;

    // Writes the block for length bytes of source; destination must hold length + 4 bytes. The block's length.
    std::uint32_t LzPack(const void* source, void* destination, std::uint32_t length);

    // Unpacks a block of sourceLength bytes into destination (destinationSize bytes); the unpacked length, or
    // Refused when the block ends early, a code reaches before the start of the output, or the header's size
    // is more than destination holds. Nothing is read outside the block nor written outside destination.
    std::uint32_t LzUnpack(const void* source, std::uint32_t sourceLength, void* destination,
                           std::uint32_t destinationSize);

    // The unpacked size that the header word gives; false for a block shorter than its header.
    static bool GetUnpackedSize(const void* block, std::size_t blockLength, std::uint32_t& size);

    // Unpacks a whole block into out, sized by its header; false (out left alone) when the header gives more
    // than limit or the block is refused.
    bool UnpackAll(const void* block, std::size_t blockLength, std::vector<std::uint8_t>& out,
                   std::uint32_t limit = MaxUnpackedSize);
};
