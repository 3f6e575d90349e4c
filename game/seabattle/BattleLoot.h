#pragma once

#include <array>
#include <cstdint>

// What the victor takes from a beaten player's convoy, for the results screen.
struct BattleLoot
{
    void Reset() { *this = BattleLoot{}; }

    std::uint8_t count = 0;
    std::array<std::uint8_t, 4> wares{};
    std::array<std::int32_t, 4> amounts{};
    std::int32_t extra = 0;
    std::int32_t money = 0;
};
