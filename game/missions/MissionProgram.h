#pragma once

#include <array>
#include <cstdint>

// A loaded mission program, as far as the offer code of towns and persons reads it: the fourteen header words in
// file order.
struct MissionProgram
{
    std::array<std::uint32_t, 14> header{};

    std::uint32_t GetClass() const { return header[1]; }
    bool NotifiesOnOffer() const { return (header[2] & 1) != 0; }
    std::uint16_t GetId() const { return static_cast<std::uint16_t>(header[3]); }
    // 1: offered by a mission person the town creates for it.
    std::uint32_t GetKind() const { return header[4]; }
    std::uint32_t GetDurationDays() const { return header[6]; }
    std::uint32_t GetInstanceLimit() const { return header[7]; }
};
