#pragma once

#include <array>
#include <cstdint>

// One record of the log-book pool: a dated message of a type with its sender and sixteen parameter bytes.
class CNachricht
{
public:
    static constexpr std::uint8_t UnreadMark = 0x80;

    void Clear();

    std::uint16_t type = 65535;
    std::uint16_t next = 65535;
    std::uint8_t senderA = 255;
    std::uint8_t senderB = 255;
    std::int16_t year = -1;
    std::uint8_t month = UnreadMark;
    std::uint8_t day = 0;
    std::uint8_t senderKind = 255;
    std::uint8_t owner = 255;
    std::array<std::uint8_t, 16> parameters{};
};
