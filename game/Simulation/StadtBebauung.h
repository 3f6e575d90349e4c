#pragma once

#include "StadtMarkt.h"
#include "Stadtplatz.h"

#include <array>
#include <cstdint>
#include <vector>

// One building of a town or of a trading post; entries chain through next.
struct BuildingEntry
{
    static constexpr std::uint32_t SaveSize = 8;

    std::uint8_t row = 255;
    std::uint8_t col = 255;
    std::uint8_t owner = 255;
    std::uint8_t type = 255;
    std::uint16_t next = 65535;
    std::uint8_t daysLeft = 255;
    std::uint8_t variant = 255;

    friend bool operator==(const BuildingEntry&, const BuildingEntry&) = default;
};

// The second layer of a town: its square and the building entries of the town and of its trading posts.
class CStadtBebauung : public CStadtMarkt
{
public:
    static constexpr std::uint16_t EntryGrowth = 128;
    static constexpr std::uint16_t NoEntry = 65535;
    static constexpr std::uint8_t LastBuildingType = 23;
    static constexpr std::uint8_t SpecialType = 22;
    static constexpr std::uint8_t FortType = 23;
    static constexpr std::uint8_t TownHouseType = 24;
    static constexpr std::uint8_t StandType = 27;
    // The building materials, in the order of the building table: bricks, wood, iron, hemp.
    static constexpr int MaterialCount = 4;
    static constexpr std::array<std::uint8_t, MaterialCount> MaterialWares = {7, 8, 16, 9};

    // What a type of building takes: days to build, materials in thousandths and the base cost in gold.
    struct BuildingType
    {
        std::uint8_t days;
        std::array<std::int32_t, MaterialCount> materials;
        std::int32_t baseCost;
    };
    // Types without a row of the table take nothing.
    static const BuildingType& GetBuildingType(std::uint8_t type);

    CStadtBebauung() = default;
    ~CStadtBebauung() override;

    // Walks a list of building entries; the walk stops after as many steps as there are entries, so a damaged
    // list cannot hold it. The step may change the entry; the walk goes on from its link afterwards.
    template <class Step> void ForEachBuilding(std::uint16_t head, Step step)
    {
        std::size_t steps = 0;
        for (std::size_t i = head; i < buildings.size() && steps++ < buildings.size(); i = buildings[i].next)
            step(buildings[i]);
    }
    template <class Step> void ForEachBuilding(std::uint16_t head, Step step) const
    {
        std::size_t steps = 0;
        for (std::size_t i = head; i < buildings.size() && steps++ < buildings.size(); i = buildings[i].next)
            step(buildings[i]);
    }

    CStadtplatz square;
    std::vector<BuildingEntry> buildings;
    std::uint32_t buildingWord = 0;
    std::uint16_t firstFreeEntry = 0;
    std::uint16_t firstBuilding = 65535;
    std::uint16_t entryCapacity = 0;
    std::uint8_t fortCount = 0;
    std::uint8_t eventByte = 0;
    std::uint8_t houseCount = 0;
    std::uint8_t houseTimer = 0;

protected:
    std::uint32_t GetBuildingsSaveSize() const;
    void SaveBuildings(CByteWriter& out) const;
    void LoadBuildings(CByteReader& in);
};
