#pragma once

// The encounter screens' tests' small world: ships of a type at a share of their full hull outside any convoy, and
// convoys of ships of the types given, linked by hand so that a convoy may hold more ships than one of the game.

#include "Konvoi.h"
#include "Schiff.h"
#include "World.h"

#include <cstdint>
#include <vector>

namespace NBattleScreensWorld
{
inline CSchiff& Ship(std::uint8_t type, std::int32_t hullPercent = 100)
{
    CSchiff& ship = *World::GetSchiff(World::AddSchiff(World::None8, World::None8, type < 14 ? type : 0));
    ship.type = type;
    ship.maxHull = 200 << 16;
    ship.hull = ship.maxHull / 100 * hullPercent;
    return ship;
}

inline std::uint16_t IndexOf(const CSchiff& ship)
{
    for (std::uint16_t s = 0; s < World::GetSchiffTableSize(); ++s)
        if (World::GetSchiff(s) == &ship)
            return s;
    return World::None16;
}

// The ships in the chain in the order of the types, with the convoy's crew and cannons.
inline std::uint16_t Convoy(const std::vector<std::uint8_t>& types, std::uint16_t crew = 0, std::int32_t cannons = 0)
{
    std::vector<std::uint16_t> ships;
    for (const std::uint8_t type : types)
        ships.push_back(IndexOf(Ship(type)));
    const std::uint16_t convoy = World::AddKonvoi(500, 500, World::None8, 0, ships.front(), CONVOY_PLAYER);
    CKonvoi& record = *World::GetKonvoi(convoy);
    for (std::size_t k = 0; k < ships.size(); ++k)
    {
        CSchiff& ship = *World::GetSchiff(ships[k]);
        ship.convoy = convoy;
        ship.next = k + 1 < ships.size() ? ships[k + 1] : World::None16;
    }
    record.firstShip = ships.front();
    record.AddWeapons(CKonvoi::CannonKind, cannons - record.GetWeaponCount(CKonvoi::CannonKind));
    record.crew = crew;
    return convoy;
}
} // namespace NBattleScreensWorld
