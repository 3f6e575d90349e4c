#pragma once

#include <cstdint>

// One shot kind of the battle: what it takes from the convoy, how it flies and what a hit does.
struct BattleShot
{
    // The convoy weapon stock it uses; a tower's shot comes from no stock.
    std::int8_t stock;
    std::int32_t speed;
    std::int32_t range;
    std::int32_t hullUnits;
    std::int32_t riggingUnits;
    // Sailors killed by a hit: a fixed part in 1/50 of a sailor and a share in 1/5000 of the crew.
    std::int32_t crewFixed;
    std::int32_t crewShare;

    // Kinds 0 round shot, 1 grapeshot, 2 chain shot, 3 the tower's shot; an unknown kind reads as round shot.
    static const BattleShot& Of(std::uint8_t kind);
};

constexpr std::uint8_t BATTLESHOT_ROUND = 0;
constexpr std::uint8_t BATTLESHOT_GRAPE = 1;
constexpr std::uint8_t BATTLESHOT_CHAIN = 2;
constexpr std::uint8_t BATTLESHOT_TOWER = 3;
