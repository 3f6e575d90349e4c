#pragma once

#include "Haendler.h"
#include "Konvoi.h"
#include "Schiff.h"
#include "Stadt.h"
#include "World.h"

#include <initializer_list>

// A small world made in memory for the trade tests: towns, traders and convoys lying in a town with ships.
namespace TradeWorld
{
inline CStadt& AddTown(std::uint8_t nation = 0)
{
    auto* town = new CStadt;
    town->nation = nation;
    World::AddStadt(town);
    return *town;
}

// A player's house whose reputation (level 3) adds nothing to the town's prices.
inline CHaendler& AddPlayer(std::int32_t money)
{
    CHaendler& h = *World::GetHaendler(World::AddHaendler());
    h.kind = HAENDLER_KIND_PLAYER;
    h.money = money;
    h.homeNation = 0;
    for (auto& r : h.reputation)
        r = FixedPoint16::FromInt(45);
    return h;
}

inline CHaendler& AddComputerHouse(std::int32_t money)
{
    CHaendler& h = *World::GetHaendler(World::AddHaendler());
    h.kind = HAENDLER_KIND_NATION_HOUSE;
    h.money = money;
    h.homeNation = 0;
    return h;
}

inline std::uint16_t AddShip(std::uint8_t town, std::uint8_t owner, std::uint8_t type)
{
    const std::uint16_t s = World::AddSchiff(town, owner, type);
    CSchiff& ship = *World::GetSchiff(s);
    ship.type = type;
    ship.maxHull = (100 << 16);
    ship.hull = (100 << 16);
    ship.sails = (100 << 16);
    return s;
}

// A convoy waiting in the town (255: at sea) with ships of the given types, the first type at the head.
inline CKonvoi& AddConvoy(std::uint8_t town, std::uint8_t owner, std::initializer_list<std::uint8_t> types,
                          std::uint8_t kind = CONVOY_PLAYER)
{
    const std::uint16_t k = World::AddKonvoi(100, 100, town, owner, 0xFFFF, kind);
    CKonvoi& c = *World::GetKonvoi(k);
    std::vector<std::uint8_t> order(types);
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        c.AddSchiff(AddShip(town, owner, *it));
    c.RecalcCapacity();
    return c;
}
} // namespace TradeWorld
