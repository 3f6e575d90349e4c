/*
 * Answers the session's questions about the running game by passing them to World and the mission
 * handler. Callers use 32-bit indices while many tables take 16-bit ones, so the range is tested
 * before a value is narrowed. Questions of ownership end in a trader's index, and TraderOrNone
 * turns an owner byte without a trader into NoOwner.
 */
#include "SessionWorld.h"

#include "Autoorder.h"
#include "BattleShip.h"
#include "Captain.h"
#include "Haendler.h"
#include "Kontor.h"
#include "Konvoi.h"
#include "MissionHandler.h"
#include "MissionInstance.h"
#include "NPC.h"
#include "Schiff.h"
#include "SeaBattle.h"
#include "World.h"

#include <stdexcept>

std::uint32_t CSessionWorld::GetClock()
{
    return World::GetGameTime();
}

void CSessionWorld::Tick(std::uint32_t targetTick, std::uint32_t timeMode, std::uint32_t battleSteps)
{
    World::Tick(targetTick, timeMode, battleSteps);
}

std::uint32_t CSessionWorld::GetTraderCount()
{
    return World::GetHaendlerCount();
}

CHaendler* CSessionWorld::GetHaendler(std::uint32_t trader)
{
    // The test uses the full 32-bit value; after the cast alone, 65536 would pass for trader 0.
    return trader < World::GetHaendlerCount() ? World::GetHaendler(static_cast<std::uint16_t>(trader)) : nullptr;
}

std::uint16_t CSessionWorld::GetFirstConvoy(std::uint32_t trader)
{
    const CHaendler* record = GetHaendler(trader);
    return record ? record->firstKonvoi : NoConvoy;
}

std::uint32_t CSessionWorld::GetTownCount()
{
    return World::GetTownCount();
}

std::uint32_t CSessionWorld::GetConvoyCount()
{
    // This is the table's size, free slots included, so a number below it need not be a convoy.
    // GetConvoyTown returns false for the free ones.
    return World::GetKonvoiTableSize();
}

bool CSessionWorld::GetConvoyTown(std::uint32_t convoy, std::uint8_t& town)
{
    // Set before the checks, so the caller gets 255 whenever the result is false.
    town = 255;
    if (convoy >= World::GetKonvoiTableSize() || World::IsKonvoiFree(static_cast<std::uint16_t>(convoy)))
        return false;
    const CKonvoi* record = World::GetKonvoi(static_cast<std::uint16_t>(convoy));
    if (!record)
        return false;
    town = record->town;
    return true;
}

std::uint16_t CSessionWorld::FindBattleFor(std::uint8_t trader)
{
    return World::FindBattleFor(trader);
}

int CSessionWorld::GetSeaBattleState(std::uint16_t index)
{
    // A town landing is no sea battle and has no battle state.
    const auto* battle = static_cast<const SeaBattle*>(World::GetSeaBattle(index));
    return battle != nullptr ? battle->GetState() : -1;
}

bool CSessionWorld::HoldsSeaBattle()
{
    // A used slot can hold a battle of another kind, for which GetSeaBattle gives null, so a
    // battle count above 0 is not enough.
    for (std::uint16_t slot = 0; slot < World::GetBattleCount(); ++slot)
    {
        if (World::GetSeaBattle(slot) != nullptr)
            return true;
    }
    return false;
}

namespace
{
std::uint32_t TraderOrNone(std::uint8_t owner)
{
    // With 40 traders, owner 12 stays 12, while 40 or 255 becomes NoOwner.
    return owner < World::GetHaendlerCount() ? owner : ISessionWorld::NoOwner;
}

// The convoy whose automatic route holds the stop.
const CKonvoi* ConvoyOfStop(std::uint32_t stop)
{
    const std::uint16_t stops = World::GetAutoorderTableSize();
    if (stop >= stops)
        return nullptr;
    // The search goes from the convoys to their stops: each live convoy's chain is followed until
    // the stop turns up. A stop that is in no live convoy's chain gives null.
    for (std::uint16_t k = 0; k < World::GetKonvoiTableSize(); ++k)
    {
        const CKonvoi* c = World::GetLiveKonvoi(k);
        if (c == nullptr)
            continue;
        std::uint32_t steps = 0;
        // An index outside the table ends the chain. The step count ends a chain that runs in a
        // circle, since no route can have more different stops than the table holds.
        for (std::uint16_t at = c->autoorder; at < stops && steps++ < stops; at = World::GetAutoorder(at)->next)
        {
            if (at == stop)
                return c;
        }
    }
    return nullptr;
}

} // namespace

std::uint32_t CSessionWorld::GetOwner(EOwned kind, std::uint32_t index)
{
    // Entries that are missing or no longer live give NoOwner, and so does a kind without a case,
    // through the last return.
    switch (kind)
    {
    case EOwned::Convoy:
    {
        const CKonvoi* c = World::GetLiveKonvoi(index);
        return c != nullptr ? TraderOrNone(c->owner) : NoOwner;
    }
    case EOwned::Ship:
    {
        const CSchiff* s = World::GetLiveSchiff(index);
        return s != nullptr ? TraderOrNone(s->owner) : NoOwner;
    }
    case EOwned::Captain:
    {
        const CCaptain* c = World::GetLiveCaptain(index);
        if (c == nullptr)
            return NoOwner;
        // The captain's own owner byte is never set for most captains; his place says whose he is.
        if (const CKonvoi* convoy = World::GetLiveKonvoi(c->GetConvoy()))
            return TraderOrNone(convoy->owner);
        // Reached only without a live convoy. A town other than 255 then means he can be hired
        // there, which callers can tell apart from NoOwner. His own owner byte counts only when he
        // has neither convoy nor town.
        if (c->GetTown() != 255)
            return ForHire;
        return TraderOrNone(c->owner);
    }
    case EOwned::Kontor:
    {
        const CKontor* k =
            index < World::GetKontorTableSize() ? World::GetKontorByIndex(static_cast<std::uint16_t>(index)) : nullptr;
        return k != nullptr ? TraderOrNone(k->owner) : NoOwner;
    }
    case EOwned::AutoStop:
    {
        const CKonvoi* c = ConvoyOfStop(index);
        return c != nullptr ? TraderOrNone(c->owner) : NoOwner;
    }
    case EOwned::Mission:
    {
        // The handler takes 16-bit numbers, so larger ones are refused here before the cast could
        // turn them into another mission's number.
        const MissionInstance* m =
            index <= 0xFFFF ? MissionHandler::Get().GetInstance(static_cast<std::uint16_t>(index)) : nullptr;
        return m != nullptr ? TraderOrNone(m->GetTrader()) : NoOwner;
    }
    case EOwned::Person:
    {
        const CNPC* person = index <= 0xFFFF ? World::GetNPC(static_cast<std::uint16_t>(index)) : nullptr;
        return person != nullptr ? TraderOrNone(person->currentTrader) : NoOwner;
    }
    }
    return NoOwner;
}

std::uint32_t CSessionWorld::GetTraderClient(std::uint32_t trader)
{
    const CHaendler* h = GetHaendler(trader);
    // Only a player's house has a client; any other trader, or an index outside the table, gives
    // NoClient.
    return h != nullptr && h->IsPlayerHouse() ? h->clientNumber : NoClient;
}

std::uint32_t CSessionWorld::GetBattleShipOwner(std::uint32_t battle, std::uint32_t slot)
{
    if (battle > 0xFFFF || slot >= SeaBattleBase::SlotCount)
        return NoOwner;
    // The cast gives null both for an empty entry and for a battle that has no ship slots of this
    // kind, so one test covers both.
    const auto* entry = dynamic_cast<const SeaBattleBase*>(World::GetBattle(static_cast<std::uint16_t>(battle)));
    const BattleShip* ship = entry != nullptr ? entry->GetShip(slot) : nullptr;
    return ship != nullptr ? TraderOrNone(ship->owner) : NoOwner;
}

std::uint32_t CSessionWorld::GetBattlePartyTrader(std::uint32_t battle, std::uint32_t side)
{
    // The side also indexes the parties below, so only 0 and 1 may pass.
    if (battle > 0xFFFF || side > 1)
        return NoOwner;
    // A side is the index of its party, as the battle ships carry it.
    const BattleTableEntry* entry = World::GetBattle(static_cast<std::uint16_t>(battle));
    // A sea battle names a convoy for each party, so the owner comes from there and no ships need
    // to be searched. If that convoy is no longer live, the answer is NoOwner.
    if (const auto* sea = dynamic_cast<const SeaBattle*>(entry))
    {
        const CKonvoi* party = World::GetLiveKonvoi(sea->parties[side]);
        return party != nullptr ? TraderOrNone(party->owner) : NoOwner;
    }
    if (const auto* arena = dynamic_cast<const SeaBattleBase*>(entry))
    {
        // Other battles with ship slots are searched for the side's first ship that belongs to a
        // trader. For side 1, a ship of side 0 is passed over, as is one of side 1 with an owner
        // outside the trader table; the next one of side 1 with owner 7 gives 7.
        for (std::uint32_t slot = 0; slot < SeaBattleBase::SlotCount; ++slot)
        {
            const BattleShip* ship = arena->GetShip(slot);
            if (ship != nullptr && ship->side == side && TraderOrNone(ship->owner) != NoOwner)
                return ship->owner;
        }
    }
    return NoOwner;
}
