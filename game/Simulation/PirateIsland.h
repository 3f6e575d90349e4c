#pragma once

#include "Island.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CStadtplatz;

// A pirate island at a hideout, in the world's pirate-island table: pirate convoys dock there, are repaired a
// little every 64 ticks and sail again fully armed and manned.
class CPirateIsland : public CIsland
{
public:
    static constexpr std::uint32_t RecordSize = 18;
    // Older records lack the hideout byte.
    static constexpr std::uint32_t FirstVersionWithHideout = 103;

    CPirateIsland();
    ~CPirateIsland() override;

    // Sets the island up from the pirate-island command's four argument words.
    void Init(const std::uint32_t* arguments, std::uint8_t slot);
    void Dock(std::uint16_t konvoi);
    void Launch(std::uint16_t konvoi);

    std::uint32_t GetSaveSize();
    void Save(CByteWriter& out) const;
    // Throws CExeptInfo "Vendralinseln" for a short record, an entry list or square that runs past the data or
    // a square marker other than 0 and 127; the island is then as it was.
    void Load(CByteReader& in, std::uint32_t version);

    void TickAtSea() override;

    // The pirate island's own part; the island's visitors, slot and command byte are the base's.
    std::unique_ptr<CStadtplatz> square;
    std::vector<std::array<std::uint8_t, 8>> entries;
    std::uint16_t entryCount2 = 0;
    std::uint32_t islandWordA = 0;
    std::uint32_t islandWordB = 0;
    std::uint8_t islandByteA = 0;
    std::uint8_t islandByteB = 0;
    std::uint8_t hideoutIndex = 255;
    std::uint16_t repairChain = 65535;
};
