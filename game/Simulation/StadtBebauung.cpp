/*
 * Releases, measures, saves and loads the building layer of a town. The record is a fixed head,
 * then one block per pool entry up to entryCapacity, then the square. Measuring, saving and
 * loading must agree on field order and widths, so a new field has to go into all three.
 */
#include "StadtBebauung.h"

#include "ByteReader.h"
#include "ByteWriter.h"

CStadtBebauung::~CStadtBebauung()
{
    buildings.clear();
    square.Release();
}

std::uint32_t CStadtBebauung::GetBuildingsSaveSize() const
{
    // The head takes 14 bytes: one 4-byte word, three 2-byte values and four single bytes. With
    // 128 entries that gives 14 + 8 * 128 = 1038 bytes before the square.
    return 14 + BuildingEntry::SaveSize * entryCapacity + square.GetSaveSize();
}

void CStadtBebauung::SaveBuildings(CByteWriter& out) const
{
    out.U32(buildingWord);
    out.U16(firstFreeEntry);
    out.U16(firstBuilding);
    out.U16(entryCapacity);
    out.U8(fortCount);
    out.U8(eventByte);
    out.U8(houseCount);
    out.U8(houseTimer);
    for (std::uint16_t i = 0; i < entryCapacity; ++i)
    {
        // Indexes past the array are written as default entries, so the record holds exactly
        // entryCapacity of them.
        const BuildingEntry e = i < buildings.size() ? buildings[i] : BuildingEntry{};
        out.U8(e.row);
        out.U8(e.col);
        out.U8(e.owner);
        out.U8(e.type);
        out.U16(e.next);
        out.U8(e.daysLeft);
        out.U8(e.variant);
    }
    square.Save(out);
}

void CStadtBebauung::LoadBuildings(CByteReader& in)
{
    // Values wait in locals, so a read that throws leaves these members as they were.
    const std::uint32_t word = in.U32();
    const std::uint16_t freeEntry = in.U16();
    const std::uint16_t first = in.U16();
    const std::uint16_t capacity = in.U16();
    const std::uint8_t forts = in.U8();
    const std::uint8_t event = in.U8();
    const std::uint8_t houses = in.U8();
    const std::uint8_t timer = in.U8();
    // The entries must all be there before the array is replaced.
    in.Require(static_cast<std::size_t>(BuildingEntry::SaveSize) * capacity);
    std::vector<BuildingEntry> entries(capacity);
    for (BuildingEntry& e : entries)
    {
        e.row = in.U8();
        e.col = in.U8();
        e.owner = in.U8();
        e.type = in.U8();
        e.next = in.U16();
        e.daysLeft = in.U8();
        e.variant = in.U8();
    }
    square.Load(in);
    buildingWord = word;
    firstFreeEntry = freeEntry;
    firstBuilding = first;
    entryCapacity = capacity;
    fortCount = forts;
    eventByte = event;
    houseCount = houses;
    houseTimer = timer;
    buildings = std::move(entries);
}
