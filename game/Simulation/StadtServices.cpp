// What a town does for the traders and convoys that use it: its shipyard, repairs, a player's arrival and
// departure, and the settler figures.
#include "Stadt.h"

#include "Captain.h"
#include "FixedPoint32.h"
#include "Haendler.h"
#include "InGameController.h"
#include "Konvoi.h"
#include "MissionEvent.h"
#include "MissionHandler.h"
#include "MissionInstance.h"
#include "MissionProgram.h"
#include "NPC.h"
#include "NachrichtenListe.h"
#include "NetGame.h"
#include "Schiff.h"
#include "SeaListHead.h"
#include "SimRandom.h"
#include "Ware.h"
#include "WatchEvents.h"
#include "World.h"

#include <algorithm>
#include <vector>

namespace
{
using NWare::SIEDLER;

// This bit goes to the watchers of the convoy itself, the two town bits below to the world-wide
// ones.
constexpr std::uint32_t EventEnterTownConvoy = 0x2;
constexpr std::uint32_t EventEnterTown = 0x200000;
constexpr std::uint32_t EventLeaveTown = 0x800000;

// A 16-bit figure that reads as negative counts as none.
std::uint16_t NotBelowZero(std::int32_t value)
{
    // The cut to 16 bits comes first, so a figure above 32767 also ends as 0: 40000 reads as
    // -25536.
    const auto v = static_cast<std::int16_t>(value);
    return static_cast<std::uint16_t>(std::max<std::int16_t>(v, 0));
}

// Every world-wide watch that holds the bit hears of the event.
void NotifyWorldWatchers(std::uint32_t bit, std::uint32_t town, std::uint32_t value)
{
    // The receivers are gathered before any event is sent, so the walk over the list does not
    // depend on what a mission does to it in response.
    std::vector<std::uint16_t> watchers;
    for (const WorldFlagEntry* entry = World::GetFlagListHead(); entry != nullptr; entry = entry->next)
    {
        if ((entry->flags & bit) != 0)
            watchers.push_back(entry->entity);
    }
    for (std::uint16_t instance : watchers)
    {
        MissionEvent event;
        event.words[0] = MissionEvent::KindWorldEvent;
        event.words[1] = bit;
        event.words[2] = town;
        event.words[3] = value;
        MissionHandler::Get().SendEvent(instance, event);
    }
}

bool IsSessionLocal()
{
    return !GetNetGame().IsNetworkSession();
}

bool IsLocalTrader(std::uint32_t trader)
{
    // Guards notices and screen changes only. Money, ships and missions must change the same way
    // whether or not the trader sits at this machine.
    return trader == GetNetGame().GetLocalTraderIndex();
}

bool HasShipOfType(std::uint16_t head, std::uint8_t type)
{
    const std::uint16_t size = World::GetSchiffTableSize();
    std::uint32_t steps = 0;
    // An index at or beyond the table size, such as 65535, ends the chain. The step count ends a
    // chain that loops back on itself.
    for (std::uint16_t s = head; s < size && steps++ <= size; s = World::GetSchiff(s)->next)
    {
        if (World::GetSchiff(s)->type == type)
            return true;
    }
    return false;
}

// The trader's convoy that lies in the town: the first of its chain there.
CKonvoi* TradersConvoyIn(const CHaendler& trader, std::uint8_t town)
{
    const std::uint16_t size = World::GetKonvoiTableSize();
    std::uint32_t steps = 0;
    for (std::uint16_t k = trader.firstKonvoi; k < size && steps++ <= size; k = World::GetKonvoi(k)->nextOfOwner)
    {
        CKonvoi* c = World::GetKonvoi(k);
        if (c->town == town)
            return c;
    }
    return nullptr;
}

std::uint32_t CountChain(std::uint16_t head, std::uint16_t size, std::uint16_t (*next)(std::uint16_t))
{
    std::uint32_t count = 0;
    // A looping chain stops at one more than the table size, so the result is always finite.
    for (std::uint16_t at = head; at < size && count <= size; at = next(at))
    {
        ++count;
    }
    return count;
}
} // namespace

// Returns the place that holds the captain's index, be it the town's head or the next field of the
// captain before. The caller can unlink him by writing there without treating the first one
// differently. Null means he is not in this tavern.
std::uint16_t* CStadt::TavernLink(std::uint16_t captain)
{
    const std::uint16_t size = World::GetCaptainTableSize();
    std::uint16_t* link = &firstCaptain;
    // A chain that loops ends after as many steps as the table has captains.
    for (std::uint32_t steps = 0; *link < size && steps < size; ++steps)
    {
        if (*link == captain)
            return link;
        link = &World::GetCaptain(*link)->next;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Shipyard

std::uint32_t CStadt::GetShipSalePrice(std::uint16_t ship, std::uint16_t trader) const
{
    const CSchiff* s = World::GetSchiff(ship);
    const CHaendler* h = World::GetHaendler(trader);
    if (s == nullptr || h == nullptr || s->type >= SCHIFF_TYPE_COUNT)
        return 0xFFFFFFFFu;
    const std::int64_t factor = CSchiff::TypeValues(s->type).hullFactor;
    // Three parts in thirtieths add up to the share of the type's value: the town's index modulo
    // 7, the hull measured against the type's factor, and the trader's reputation here. Parts of
    // 3, 20 and 4 make 27/30, so a ship worth 10000 brings about 9000.
    const FixedPoint32 f = FixedPoint32::Quotient(ownIndex % 7, 30) +
                           FixedPoint32::Quotient(s->hull, 30 * factor * 65536) +
                           FixedPoint32::Quotient(h->GetReputationLevelInTown(ownIndex), 30);
    const auto worth = static_cast<std::int32_t>(CHaendler::ShipValueThousands[s->type] * 1000u);
    auto price = static_cast<std::uint32_t>(FixedPoint32::MulInt(f, worth).High());
    // A yard that already has this type on offer pays 60 percent: 9000 becomes 5400.
    if (HasShipOfType(firstShipyardShip, s->type))
        price = price * 6 / 10;
    return price;
}

bool CStadt::StockShipyard()
{
    // m in 16.16: a thousand inhabitants and half a rank each make one type more.
    const std::uint32_t rank = World::GetHighestRank();
    // With 3500 inhabitants and rank 4, m is 3 + 2 = 5.0. Thousands are cut to whole numbers
    // before scaling, while odd ranks keep their half.
    std::uint32_t m = (population / 1000u) * 65536u + rank * 32768u;
    m = std::clamp<std::uint32_t>(m, 2u * 65536u, (nation == 3 ? 8u : 7u) * 65536u);
    const std::uint32_t r = SimRandom::GetWorld().Next();
    // Adding a half before the shift rounds to the nearest type. For m = 5.0 the types 0 to 5 can
    // come up, the first and last with half the chance of the others.
    const auto type = static_cast<std::uint8_t>((r % m + 32768u) >> 16);
    auto add = [this](std::uint8_t t)
    {
        // The ship is created without town or owner, then given this town and put at the head of
        // the yard's chain. Its next link is set before the head changes, or the rest of the chain
        // would be lost.
        const std::uint16_t ship = World::AddSchiff(255, 255, t);
        CSchiff& s = *World::GetSchiff(ship);
        s.town = ownIndex;
        s.next = firstShipyardShip;
        firstShipyardShip = ship;
    };
    bool added = false;
    if (!HasShipOfType(firstShipyardShip, type))
    {
        add(type);
        added = true;
    }
    if (type == SCHIFF_FLEUTE && !HasShipOfType(firstShipyardShip, SCHIFF_HANDELSFLEUTE))
        add(SCHIFF_HANDELSFLEUTE);
    // Speaks for the rolled type alone; a Handelsfleute that came along with it does not count.
    return added;
}

// ---------------------------------------------------------------------------------------------------------------
// Repairs

std::int32_t CStadt::RepairPrice(std::int64_t missingHull, std::uint8_t level)
{
    // The hull is 16.16, so 65536 lifts it to 32.32. Every missing point costs 100 gold, less a
    // sixth for each level: five points at level 3 cost 250, and level 6 pays nothing.
    const FixedPoint32 missing = FixedPoint32::FromRaw(missingHull * 65536);
    const FixedPoint32 share = FixedPoint32::FromInt(1) - FixedPoint32::Quotient(level, 6);
    return FixedPoint32::Mul(FixedPoint32::MulInt(missing, 100), share).High();
}

// False has two meanings that the cost tells apart: 0 for a convoy that is missing or not waiting,
// and the full price for an owner who cannot pay it. The second value is always 0.
bool CStadt::GetRepairCost(std::int32_t& cost, std::int32_t& second, std::uint16_t konvoi, bool) const
{
    cost = 0;
    second = 0;
    const CKonvoi* c = World::GetKonvoi(konvoi);
    if (c == nullptr || c->state != WARTEND)
        return false;
    std::int64_t missing = 0;
    for (const CSchiff* ship : c->GetShips())
    {
        missing += static_cast<std::int64_t>(ship->maxHull) - ship->hull;
    }
    const CHaendler* owner = World::GetHaendler(c->owner);
    // A convoy without an owner is repaired for nothing.
    if (owner == nullptr)
        return true;
    cost = RepairPrice(missing, owner->GetReputationLevelInTown(ownIndex));
    return cost <= owner->money;
}

bool CStadt::RepairConvoy(std::uint16_t konvoi)
{
    CKonvoi* c = World::GetKonvoi(konvoi);
    if (c == nullptr)
        return false;
    std::int32_t cost = 0;
    std::int32_t second = 0;
    if (!GetRepairCost(cost, second, konvoi, false))
    {
        // The dialog shows the price the house could not pay, the convoy after it; a convoy that is not waiting
        // in the harbour has no price and is not told it cannot afford one.
        if (cost > 0 && c->owner < World::GetHaendlerCount() && IsLocalTrader(c->owner))
            GetNetGame().PostNotification(48, static_cast<std::uint32_t>(cost), konvoi, 0);
        return false;
    }
    // No charge at zero cost, but the repair below still starts, also for a convoy with an intact
    // hull.
    if (cost > 0)
    {
        if (CHaendler* owner = World::GetHaendler(c->owner))
            owner->PayRepair(cost);
    }
    c->StartRepair(0);
    return true;
}

std::uint32_t CStadt::CountIdleConvoys(std::uint16_t trader) const
{
    if (World::GetHaendler(trader) == nullptr)
        return 0;
    std::uint32_t count = 0;
    const std::uint16_t size = World::GetKonvoiTableSize();
    std::uint32_t steps = 0;
    for (std::uint16_t k = firstKonvoi; k < size && steps++ <= size; k = World::GetKonvoi(k)->nextInTown)
    {
        const CKonvoi& c = *World::GetKonvoi(k);
        // Convoys under repair or on an automatic route are not at the trader's disposal and are
        // left out.
        if (c.owner == trader && c.state != REPAIRS && !c.autoRoute)
            ++count;
    }
    return count;
}

// ---------------------------------------------------------------------------------------------------------------
// Arrival and departure

void CStadt::OfferMissionPerson(std::uint8_t trader)
{
    MissionHandler& missions = MissionHandler::Get();
    // A stand-in person asks the programs whether they would start here; it goes back in every case.
    const std::uint16_t scratch = World::AddNPC();
    std::vector<std::uint16_t> candidates;
    if (World::GetNPC(scratch)->Create(NPC_TYPE_MISSION, 255, 255, 0, ownIndex, nation, CNPC::Never, 0,
                                       NPC_LOCAT_TAVERN))
    {
        for (std::uint16_t p = 0; p < missions.GetProgramTableSize(); ++p)
        {
            const MissionProgram& program = *missions.GetProgram(p);
            const auto id = static_cast<std::uint16_t>(program.Id());
            // A program qualifies when its offer type is 1, no activation of it is pending, it
            // could start with this person and trader, and fewer instances run than its limit
            // allows.
            if (program.header[MissionProgram::WordOfferType] == 1 && !missions.IsActivationPending(id) &&
                missions.CanStart(program, scratch, trader) &&
                missions.GetRunningCount(id) < program.header[MissionProgram::WordInstanceLimit])
                candidates.push_back(id);
        }
    }
    World::RemoveNPC(scratch);
    if (candidates.empty())
        return;
    // The random number is drawn only when there is a candidate, which also keeps the modulus
    // above zero. A town without candidates leaves the world's random sequence untouched.
    const std::uint16_t id = candidates[SimRandom::GetWorld().Next() % candidates.size()];
    const MissionProgram* program = missions.GetProgram(missions.FindProgram(id, MissionInstance::StartClass));
    const std::uint32_t days = program != nullptr ? program->OfferLifetime() : 0;
    const std::uint16_t n = World::AddNPC();
    CNPC& person = *World::GetNPC(n);
    person.Create(NPC_TYPE_MISSION, 255, 255, 0, ownIndex, nation,
                  static_cast<std::uint32_t>(World::GetGameTime() + days * TicksPerDay), 0, NPC_LOCAT_TAVERN);
    // The mission needs the person to exist, but he joins the town only after it has started. A
    // failed start therefore just removes him again and the tavern never shows him.
    const std::uint16_t instance = missions.StartMission(n, trader, id);
    if (instance == MissionHandler::None)
    {
        World::RemoveNPC(n);
        return;
    }
    World::MoveNPCToTown(n, ownIndex);
    const MissionProgram* started = missions.GetInstanceProgram(instance);
    if (started != nullptr && (started->Flags() & MissionProgram::FlagOfferNotice) != 0 && IsLocalTrader(trader))
    {
        const CNPC& shown = *World::GetNPC(n);
        // Both name numbers travel in one parameter, the first name times 256 plus the family
        // name.
        GetNetGame().PostNotification(5, trader, std::uint32_t{shown.firstName} * 256 + shown.familyName, 0);
    }
}

void CStadt::EnterTown(std::uint16_t trader)
{
    CHaendler* h = World::GetHaendler(trader);
    if (h == nullptr || h->kind != 0)
        return;
    if (IsSessionLocal())
    {
        // The clock stands while a player lies in a town, so the rest the harbour gives by the hour is had at once:
        // else a crew's morale could only fall, and a year's trade would end in desertion at every departure.
        if (CKonvoi* resting = TradersConvoyIn(*h, ownIndex))
            resting->RestInHarbour();
        GetNetGame().Pause();
        // Saved after the rest and the pause, but before the shipwreck, visit and mission steps
        // below.
        GetNetGame().AutoSave();
    }
    CNachrichtenListe::Get().PurgeExpired();

    CKonvoi* c = TradersConvoyIn(*h, ownIndex);
    if (c != nullptr && (c->flags & KONVOI_FLAG_SHIPWRECKED) != 0 && c->kind == CONVOY_PLAYER)
    {
        // Clearing the flag makes the rescue happen once. The old ship is detached before the new
        // one joins, so ReequipSingleShip finds a convoy of one.
        c->flags &= ~KONVOI_FLAG_SHIPWRECKED;
        World::DetachSchiff(c->firstShip);
        // The money is set, not added: whatever the trader had before is replaced.
        h->money = 10000;
        const std::uint8_t rank = h->GetRank();
        // Ranks 0 to 3 get a Brigg, 4 to 6 a Barke and 7 upwards a Fregatte.
        const std::uint8_t type = rank < 4 ? SCHIFF_BRIGG : rank < 7 ? SCHIFF_BARKE : SCHIFF_FREGATTE;
        const std::uint16_t ship = World::AddSchiff(c->town, static_cast<std::uint8_t>(trader), type);
        c->AddSchiff(ship);
        c->ReequipSingleShip(false);
        if (IsLocalTrader(trader))
            GetNetGame().PostNotification(32, trader, c->index, 0);
    }
    // The index is kept because it stays valid when the table moves, which the pointer does not.
    const std::uint16_t convoy = c != nullptr ? c->index : 65535;
    if (c != nullptr)
        c->ReleaseCaptives();

    h = World::GetHaendler(trader);
    if (!h->HasVisited(ownIndex))
    {
        h->MarkVisited(ownIndex);
        const std::uint32_t staying = CheckNPCs();
        const std::uint32_t captains = CountChain(firstCaptain, World::GetCaptainTableSize(),
                                                  [](std::uint16_t k) { return World::GetCaptain(k)->next; });
        if (World::GetHaendler(ownerTrader) != nullptr || captains + staying >= 4)
            return;
        // The limit changes between 1 and 3 with town and time: town 4 at time 10 gives 14 % 3 + 1
        // = 3, so a new person is offered while fewer than three are staying.
        if (staying < (ownIndex + World::GetGameTime()) % 3 + 1)
            OfferMissionPerson(static_cast<std::uint8_t>(trader));
        h = World::GetHaendler(trader);
        if (CNPC* person = World::GetNPC(governor))
        {
            const std::uint8_t days = h->GetDaysSinceVisit(ownIndex);
            // PrepareGovernorOffers stands first so that it runs on each pass, whatever the other
            // conditions say. The reminder of an open mission follows only when it returns false
            // and the last visit lies 20 to 254 days back.
            if (!person->PrepareGovernorOffers(static_cast<std::uint8_t>(trader)) && days >= 20 && days != 255 &&
                person->HasOpenMission(static_cast<std::uint8_t>(trader)) && IsLocalTrader(trader))
                GetNetGame().PostNotification(4, trader, governor, 0);
        }
        h->EnterTown(ownIndex);
    }

    // A mission that started may have grown the convoy table.
    if ((c = World::GetKonvoi(convoy)) != nullptr)
        NotifyWatchers(*c, EventEnterTownConvoy, ownIndex, c->index);
    NotifyWorldWatchers(EventEnterTown, ownIndex, trader);
}

void CStadt::LeaveTown(std::uint16_t trader)
{
    const CHaendler* h = World::GetHaendler(trader);
    if (h == nullptr || h->kind != 0)
        return;
    CKonvoi* c = TradersConvoyIn(*h, ownIndex);
    // Leaves before anything has changed: a convoy that is not ready stays in the town's chain and
    // the clock is not resumed.
    if (c == nullptr || !c->CheckReadyToSail())
        return;
    c->DesertInPort();
    // The convoy leaves the town's chain before it is placed on the sea list, and its old link is
    // cleared so that it no longer points at a neighbour in the harbour.
    World::RemoveKonvoiFromChain(&firstKonvoi, c->index);
    c->nextInTown = 65535;

    std::int16_t px = 0;
    std::int16_t py = 0;
    World::FindExitPoint(ownIndex, px, py);
    c->RecalcCapacity();
    c->PlaceAtPosition(&g_SeaList);
    c->RecalcCapacity();
    c->MoveTo(px, py);
    // Eight directions become headings in steps of four, 0 to 28: direction 3 gives 12.
    c->heading = static_cast<std::uint8_t>((GetNetGame().GetTownSeaDirection(ownIndex) & 7) * 4);
    c->SetEncounterDelay();

    // Counterpart of the pause in EnterTown, under the same condition.
    if (IsSessionLocal())
        GetNetGame().Resume();
    if (IsLocalTrader(trader) && g_pInGameController != nullptr && g_pInGameController->GetViewFlag() != 0)
        g_pInGameController->SetMode(0);
    NotifyWorldWatchers(EventLeaveTown, ownIndex, trader);
}

// ---------------------------------------------------------------------------------------------------------------
// Settler figures, in whole settlers

std::uint16_t CStadt::GetSettlerDemand() const
{
    if (moodLevel < 4)
        return 0;
    // A quarter of the squared mood plus the workers wanted, less the settlers present. Mood 6
    // gives 9, with 3 wanted and 5000 in stock that is 9 - 5 + 3 = 7.
    return NotBelowZero(moodLevel * moodLevel / 4 - stock.amount[SIEDLER] / 1000 + workersWanted);
}

std::uint16_t CStadt::GetSettlersForSale() const
{
    // The demand figure with its sign turned, so the two are not both above zero. It has no lower
    // bound on the mood: mood 6, 3 wanted and 20000 in stock leave 20 - 9 - 3 = 8.
    return NotBelowZero(stock.amount[SIEDLER] / 1000 - moodLevel * moodLevel / 4 - workersWanted);
}

std::uint16_t CStadt::GetSettlerRoom() const
{
    if (World::GetHaendler(ownerTrader) == nullptr)
        return population;
    // A tenth of inhabitants and wanted workers together, but at least 200, less the settlers
    // already waiting. With 3000 inhabitants, 100 wanted and 50000 in stock that is 310 - 50 =
    // 260.
    const std::int32_t room = std::max<std::int32_t>(200, (workersWanted + population) / 10);
    return NotBelowZero(room - stock.amount[SIEDLER] / 1000);
}
