/*
 * Computes the checksum byte by byte through a table built at compile time, so no set-up call is
 * needed.
 */
#include "Crc32.h"

#include <array>

namespace
{
constexpr std::array<std::uint32_t, 256> MakeTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n)
    {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> Table = MakeTable();
} // namespace

std::uint32_t Crc32(const void* data, std::size_t size, std::uint32_t previous)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Takes back the final xor of the piece before; a previous value of 0 gives the usual start
    // 0xFFFFFFFF, and an empty piece returns the previous value unchanged.
    std::uint32_t c = previous ^ 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        c = Table[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}
