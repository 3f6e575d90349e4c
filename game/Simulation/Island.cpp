/*
 * Stores an island as its sea-object part and four bytes of its own, and steps over the padding
 * that older records carry around those bytes.
 */
#include "Island.h"

#include "ByteReader.h"
#include "ByteWriter.h"

std::uint32_t CIsland::GetSaveSize()
{
    return static_cast<std::uint32_t>(SeaObject::GetSaveSize()) + IslandRecordSize;
}

void CIsland::Save(CByteWriter& out) const
{
    SeaObject::Save(out);
    out.U8(slotByte);
    out.U8(commandByte);
    out.U16(visitorChain);
}

void CIsland::Load(CByteReader& in, std::uint32_t version)
{
    // Records before version 18 hold no sea-object part.
    if (version >= FirstVersionWithSeaObject)
        SeaObject::Load(in, version);
    const bool padded = version < FirstVersionWithoutPadding;
    if (padded)
        in.Skip(1);
    slotByte = in.U8();
    commandByte = in.U8();
    if (padded)
        in.Skip(3);
    visitorChain = in.U16();
    if (padded)
        in.Skip(208);
}
