#pragma once

#include "Lagerbestand.h"
#include "SeaObject.h"

#include <array>
#include <cstdint>

class CByteReader;
class CByteWriter;

// Situation flags of a town (CStadtMarkt::situation).
enum : std::uint32_t
{
    STADT_SITUATION_COLONIAL = 0x1,
    STADT_SITUATION_EVENT_2 = 0x2,
    STADT_SITUATION_WANT = 0x4,
    STADT_SITUATION_DEMAND = 0x8,
    STADT_SITUATION_LANDING = 0x10,
    STADT_SITUATION_TREASURE_FLEET = 0x40,
    // Set by the town's day: more than four settlers to spare, or room for more than four.
    STADT_SITUATION_SURPLUS = 0x80,
    STADT_SITUATION_ROOM = 0x100,
    STADT_SITUATION_KNOWN = 0x8000,
    STADT_SITUATION_FOUNDED = 0x10000,
    STADT_SITUATION_DISCONTENT = 0x20000,
    // The businesses of the posts stand still.
    STADT_SITUATION_IDLE_BUSINESSES = 0x40000,
    STADT_SITUATION_EVENT_20 = 0x100000
};

// The first layer of a town: what it has to trade, its population and its counters.
class CStadtMarkt : public SeaObject
{
public:
    static constexpr int WareCount = CLagerbestand::WareCount;
    static constexpr int WeaponCount = CLagerbestand::WeaponCount;
    static constexpr std::uint32_t SaveSize = 559;
    static constexpr std::uint16_t MaxStrengthLevel = 10;

    CStadtMarkt();

    CLagerbestand stock;
    std::array<std::array<std::int32_t, 4>, WareCount> thresholds;
    std::array<std::int32_t, WareCount> incoming{};
    std::array<std::int32_t, WareCount> popConsumption{};
    std::array<std::int32_t, WeaponCount> weapons{};
    std::uint16_t firstKontor = 65535;
    std::uint16_t population = 0;
    std::uint16_t extraPopulation = 0;
    std::uint16_t strengthLevel = 0;
    std::uint16_t amenities = 0;
    std::uint16_t productionMask = 0;
    std::uint16_t foundingValue = 0;
    std::uint16_t businessMask = 65535;
    std::uint16_t workersWanted = 0;
    std::uint16_t playerWorkersWanted = 0;
    std::uint16_t housingPlaces = 0;
    std::uint16_t freeHousing = 0;
    std::uint8_t ownIndex = 255;
    std::uint8_t squareLayout = 0;
    std::uint8_t mapSlot = 0;
    std::uint8_t nextOfNation = 255;
    std::uint8_t nation = 255;
    std::uint8_t roleBits = 0;
    std::uint16_t housingCapacity = 0;
    std::uint32_t growthStore = 0;
    std::uint32_t strengthStore = 0;
    std::uint32_t cashReserve = 0;
    std::uint32_t cash = 0;
    std::uint32_t situation = 0;
    std::uint8_t shortageWare = 255;
    std::uint8_t ownerTrader = 255;
    std::uint16_t nameIndex = 65535;

protected:
    void SaveMarket(CByteWriter& out) const;
    void LoadMarket(CByteReader& in, std::uint32_t version);
};
