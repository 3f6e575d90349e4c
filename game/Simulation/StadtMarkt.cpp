/*
 * Holds a town's market values and moves them to and from a saved game. SaveMarket writes them one
 * after another without names or lengths, so LoadMarket has to read them in the same order and
 * width, and a change in one needs its match in the other. LoadMarket also accepts older layouts,
 * told apart by version, and fills in what they lack.
 */
#include "StadtMarkt.h"

#include "ByteReader.h"
#include "ByteWriter.h"

#include <algorithm>

CStadtMarkt::CStadtMarkt()
{
    // Rising steps of 1 to 4 units, in thousandths, that hold until thresholds are calculated or
    // loaded.
    for (auto& t : thresholds)
        t = {1000, 2000, 3000, 4000};
}

void CStadtMarkt::SaveMarket(CByteWriter& out) const
{
    out.U32(situation);
    out.U16(firstKontor);
    out.U16(population);
    out.U16(extraPopulation);
    out.U32(growthStore);
    out.U32(strengthStore);
    out.U32(cashReserve);
    out.U32(cash);
    out.U16(strengthLevel);
    out.U16(amenities);
    out.U16(productionMask);
    out.U16(foundingValue);
    out.U16(businessMask);
    out.U16(workersWanted);
    out.U16(playerWorkersWanted);
    out.U16(housingPlaces);
    out.U16(housingCapacity);
    out.U16(freeHousing);
    for (const auto& t : thresholds)
    {
        for (std::int32_t v : t)
            out.I32(v);
    }
    for (std::int32_t v : incoming)
        out.I32(v);
    for (std::int32_t v : popConsumption)
        out.I32(v);
    for (std::int32_t v : weapons)
        out.I32(v);
    out.U8(shortageWare);
    out.U8(mapSlot);
    out.U8(squareLayout);
    out.U8(nation);
    out.U8(nextOfNation);
    out.U8(roleBits);
    out.U8(ownerTrader);
    out.U16(nameIndex);
}

void CStadtMarkt::LoadMarket(CByteReader& in, std::uint32_t version)
{
    // Saves before version 100 keep only 16 bits here.
    situation = version < 100 ? in.U16() : in.U32();
    firstKontor = in.U16();
    population = in.U16();
    extraPopulation = in.U16();
    growthStore = in.U32();
    strengthStore = in.U32();
    cashReserve = in.U32();
    cash = version >= 23 ? in.U32() : 0;
    // A larger saved level is cut, as Grow raises the level only below this maximum.
    strengthLevel = std::min<std::uint16_t>(in.U16(), MaxStrengthLevel);
    amenities = in.U16();
    productionMask = in.U16();
    foundingValue = in.U16();
    businessMask = in.U16();
    workersWanted = in.U16();
    playerWorkersWanted = in.U16();
    housingPlaces = in.U16();
    // Older saves lack the capacity; the places stand in for it, so they must be read first.
    housingCapacity = version >= 10 ? in.U16() : housingPlaces;
    freeHousing = in.U16();
    for (auto& t : thresholds)
    {
        for (std::int32_t& v : t)
            v = in.I32();
    }
    for (std::int32_t& v : incoming)
        v = in.I32();
    for (std::int32_t& v : popConsumption)
        v = in.I32();
    for (std::int32_t& v : weapons)
        v = in.I32();
    shortageWare = in.U8();
    mapSlot = in.U8();
    squareLayout = in.U8();
    nation = in.U8();
    nextOfNation = in.U8();
    roleBits = in.U8();
    if (version >= 100)
        ownerTrader = in.U8();
    else
    {
        // Versions 3 to 99 hold one byte here that is not used; skipping it keeps later reads in
        // step.
        if (version >= 3)
            in.Skip(1);
        ownerTrader = 255;
    }
    nameIndex = version >= 104 ? in.U16() : 65535;
}
