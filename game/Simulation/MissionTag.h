#pragma once

#include <cstdint>

// A mark that a mission program puts on a convoy; identified by its key and key byte.
struct MissionTag
{
    static constexpr std::uint32_t SaveSize = 9;

    std::uint8_t kind = 255;
    std::uint32_t value = 0;
    std::uint8_t byte = 0;
    std::uint16_t key = 0xFFFF;
    std::uint8_t keyByte = 255;

    friend bool operator==(const MissionTag&, const MissionTag&) = default;
};
