#pragma once

#include "StadtMarkt.h"
#include "Stadtplatz.h"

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
    CStadtBebauung() = default;
    ~CStadtBebauung() override;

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
