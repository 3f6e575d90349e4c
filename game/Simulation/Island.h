#pragma once

#include "SeaObject.h"

#include <cstdint>

class CByteReader;
class CByteWriter;

// An island on the sea chart: the convoys visiting it and the pirate island's two bytes. Old saves kept a
// section of plain islands, which the world's load reads through it.
class CIsland : public SeaObject
{
public:
    static constexpr std::uint32_t IslandRecordSize = 4;
    // Records before this version carry padding around the island's fields.
    static constexpr std::uint32_t FirstVersionWithoutPadding = 103;
    static constexpr std::uint32_t FirstVersionWithSeaObject = 18;

    CIsland() = default;
    ~CIsland() override = default;

    std::uint32_t GetSaveSize();
    void Save(CByteWriter& out) const;
    void Load(CByteReader& in, std::uint32_t version);

    void TickInHarbour() override {}
    std::int32_t GetSpeed() override { return 0; }
    void HitByStorm(std::uint16_t, std::uint32_t) override {}
    bool IsKonvoi() const override { return false; }
    void TickAtSea() override {}
    void OnRouteEnd() override {}

    // Head of the chain of convoys lying at the island (state INSEL), through their town links.
    std::uint16_t visitorChain = 65535;
    std::uint8_t slotByte = 255;
    std::uint8_t commandByte = 255;
};
