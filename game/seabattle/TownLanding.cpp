/*
 * Keeps a convoy's landing as a battle entry for as long as the convoy goes on landing under the
 * same owner. Init takes the convoy out of its chain and notes the owner; from then on both ticks
 * ask EndIfOver, which compares the live convoy with that note and removes the entry once they
 * differ.
 */
#include "TownLanding.h"

#include "BattleStartState.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "Konvoi.h"
#include "Stadt.h"
#include "World.h"

void TownLanding::Init(std::uint16_t battle, std::uint16_t konvoi, std::uint8_t townIndex)
{
    battleIndex = battle;
    stepCounter = 0;
    landingFlag = 0;
    convoy = konvoi;
    town = townIndex;
    // A convoy index out of range leaves the entry filled in, but touches neither a convoy nor the
    // town.
    if (convoy >= World::GetKonvoiTableSize())
        return;
    CKonvoi* c = World::GetKonvoi(convoy);
    m_landingOwner = c->owner;
    c->Unlink();
    if (CStadt* stadt = World::GetStadt(town))
        World::RemoveKonvoiFromChain(&stadt->firstKonvoi, convoy);
    BattleStartState = 2;
}

std::size_t TownLanding::GetSaveSize()
{
    // Ten bytes beside the base record: 4 + 1 + 2 before it, 2 + 1 after. Save, Load and this sum
    // must change together.
    return SeaObject::GetSaveSize() + 10;
}

void TownLanding::Save(CByteWriter& out) const
{
    out.U32(stepCounter);
    out.U8(landingFlag != 0 ? 1 : 0);
    out.U16(battleIndex);
    SeaObject::Save(out);
    out.U16(convoy);
    out.U8(town);
}

void TownLanding::Load(CByteReader& in, std::uint32_t version)
{
    const std::uint32_t rStepCounter = in.U32();
    const std::uint8_t rFlag = in.U8();
    const std::uint16_t rBattleIndex = in.U16();
    // The sea-object record is read once on the side to learn that the whole record is there, so that a record
    // cut short after it changes nothing.
    const std::size_t seaObjectStart = in.Offset();
    {
        TownLanding probe;
        probe.SeaObject::Load(in, version);
    }
    // The two bytes of the convoy and the one of the town.
    in.Require(3);
    in.Seek(seaObjectStart);
    SeaObject::Load(in, version);
    convoy = in.U16();
    town = in.U8();
    stepCounter = rStepCounter;
    landingFlag = rFlag;
    battleIndex = rBattleIndex;
    loaded = 1;
}

void TownLanding::Step(std::uint32_t /*battleSteps*/) {}

std::uint8_t TownLanding::GetFirstPartyTrader() const
{
    return convoy < World::GetKonvoiTableSize() ? World::GetKonvoi(convoy)->owner : std::uint8_t{255};
}

bool TownLanding::HasEnded() const
{
    const CKonvoi* c = World::GetLiveKonvoi(convoy);
    return c == nullptr || c->state < LANDUNG || c->state > LANDE_AB || c->owner != m_landingOwner;
}

bool TownLanding::EndIfOver()
{
    // The table slot must still hold this very object, or another battle would be deleted.
    if (!HasEnded() || World::GetBattleEntry(battleIndex) != this)
        return false;
    World::DeleteBattle(battleIndex);
    return true;
}

void TownLanding::TickInHarbour()
{
    if (!EndIfOver())
        BattleTableEntry::TickInHarbour();
}

void TownLanding::TickAtSea()
{
    EndIfOver();
}
