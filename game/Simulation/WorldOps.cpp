// The world's operations that act on several of its tables at once. Every draw comes from the world generator in
// the order written here, so that every machine of a game does the same.
#include "World.h"

#include "Captain.h"
#include "Ereignis.h"
#include "EreignisListe.h"
#include "FixedPoint32.h"
#include "GameSetup.h"
#include "Haendler.h"
#include "HarbourListHead.h"
#include "InGameController.h"
#include "Konvoi.h"
#include "NPC.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "Nation.h"
#include "NetGame.h"
#include "RoutePoints.h"
#include "Schiff.h"
#include "SeaListHead.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "UPReport.h"
#include "Unwetter.h"
#include "Value32.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace
{
// Each call moves the shared world generator on by one, so adding, dropping or reordering a call
// shifts the draws that follow it.
std::uint32_t WorldDraw()
{
    return SimRandom::GetWorld().Next();
}

// The chosen set-up's difficulty; 0 acts as 1, so that it can divide.
std::uint32_t WorldDifficultyFigure()
{
    const std::uint8_t d = GameSetupTable::Chosen().difficulty;
    return d == 0 ? 1 : d;
}

bool IsPlayerHouse(std::uint16_t trader)
{
    const CHaendler* h = World::GetHaendler(trader);
    return h != nullptr && h->kind == 0;
}

// Follows nextOfOwner until an index is not below the table size, which None16 also satisfies. The
// count doubles as a guard: a chain that loops back on itself ends the walk at size + 1 instead of
// hanging.
std::uint32_t WorldCountChain(std::uint16_t head)
{
    std::uint32_t count = 0;
    const std::uint16_t size = World::GetKonvoiTableSize();
    for (std::uint16_t k = head; k < size && count <= size; k = World::GetKonvoi(k)->nextOfOwner)
    {
        ++count;
    }
    return count;
}

// Puts the convoy in front: the old head becomes its successor before the setter makes it the new
// head. The convoy must be a valid index and must not stand on another chain through nextOfOwner,
// because that link would be overwritten.
void PushOnChain(std::uint16_t konvoi, std::uint16_t head, void (*setHead)(std::uint16_t))
{
    World::GetKonvoi(konvoi)->nextOfOwner = head;
    setHead(konvoi);
}

// Adds weapons to the convoy's store, not to the ship. Each listed stock gets the type's gun ports
// times 1 to 7, so 10 ports and a draw of 4 give 50. One draw is spent per stock in list order,
// which makes the order of the list part of the result. Stock 0 gets the crew figure without a
// draw.
void ArmShip(CKonvoi& konvoi, std::uint8_t type, std::initializer_list<std::uint32_t> stocks, std::int32_t crew)
{
    const std::int32_t ports = CSchiff::TypeValues(type).gunPorts;
    for (std::uint32_t stock : stocks)
    {
        konvoi.AddWeapons(stock, ports * static_cast<std::int32_t>(WorldDraw() % 7 + 1));
    }
    konvoi.AddWeapons(0, crew);
}

// The sum is made unsigned because two squares of up to 2^30 can reach 2^31, which does not fit a
// signed 32-bit value. Callers cast the result back to unsigned before comparing, so such a
// distance still counts as large.
std::int32_t WorldSquaredDistance(std::int16_t ax, std::int16_t ay, std::int16_t bx, std::int16_t by)
{
    const auto dx = static_cast<std::int16_t>(ax - bx);
    const auto dy = static_cast<std::int16_t>(ay - by);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(dx * dx) + static_cast<std::uint32_t>(dy * dy));
}

CNachricht MessageFrom(std::uint16_t type, std::uint8_t senderA, std::uint8_t senderB)
{
    CNachricht message;
    message.type = type;
    message.senderKind = 0;
    message.senderA = senderA;
    message.senderB = senderB;
    return message;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Computer fleets

std::uint8_t World::GetStrongestPlayerShipClass()
{
    // Stays 0 when the players own no ships, so callers that subtract from the class must clamp at
    // 0 themselves.
    std::uint8_t strongest = 0;
    const std::uint16_t ships = GetSchiffTableSize();
    for (std::uint16_t t = 0; t < GetHaendlerCount(); ++t)
    {
        if (!IsPlayerHouse(t))
            continue;
        std::uint32_t steps = 0;
        // The step counter ends the walk after as many ships as the table holds, should the owner
        // chain loop.
        for (std::uint16_t s = GetHaendler(t)->firstShip; s < ships && steps++ < ships; s = GetSchiff(s)->nextOfOwner)
        {
            std::uint8_t type = GetSchiff(s)->type;
            // These two types are ranked as classes 7 and 3 instead of by their own type numbers,
            // so that the maximum compares strength.
            if (type == SCHIFF_KRIEGSFREGATTE)
                type = 7;
            else if (type == SCHIFF_HANDELSFLEUTE)
                type = 3;
            strongest = std::max(strongest, type);
        }
    }
    return strongest;
}

// Works in stages: the limits, then the number of ships n and the base type b from the players'
// rank and strongest class, then the position, then the ships one by one, and last the captain,
// chain and report the kind calls for. The refusals by kind, nation and limit come before the
// first draw and leave the generator untouched; running out of table slots is noticed after draws
// were spent.
std::uint16_t World::CreateKonvoi(std::uint8_t kind, std::uint8_t nation, std::uint32_t position,
                                  std::uint8_t ignoreLimit, std::uint8_t scripted)
{
    if (kind != CONVOY_PIRATE && kind != CONVOY_BUCCANEER && kind != CONVOY_UNIQUE_PIRATE)
        return None16;
    if (kind == CONVOY_BUCCANEER && nation >= NationCount)
        return None16;
    const std::uint8_t h = GetHighestRank();
    const std::uint8_t s = GetStrongestPlayerShipClass();
    const std::uint8_t reports = GetUPReportCount();
    std::int32_t n = 0;
    std::int32_t b = 0;
    switch (kind)
    {
    case CONVOY_PIRATE:
        // The limit grows with the players' rank: at rank 3 it is 36, so a pirate is refused once
        // 36 convoys stand on the chain. Either ignoreLimit or scripted lifts it.
        if (WorldCountChain(GetKind38Chain()) >= 2u * h + 30u && ignoreLimit == 0 && scripted == 0)
            return None16;
        // With difficulty 3 and rank 6 this gives 0 to 2 plus 2 plus 1, so 3 to 5 ships, cut to 4
        // below.
        n = static_cast<std::int32_t>(WorldDraw() % WorldDifficultyFigure()) + h / 3 + 1;
        break;
    case CONVOY_BUCCANEER:
        // More ships mean a lower base type: rank 4 gives 2 ships, and with a strongest player
        // class of 6 the base is 4, so the ships are drawn from types 4 to 7.
        n = std::min(h / 3 + 1, 3);
        b = std::max(s - n, 0);
        break;
    default:
        if (scripted == 0)
        {
            // Rank 1 allows 4 reports, rank 2 allows 6. Apart from that, four reports that no
            // trader is credited with are enough to hold back a new unique pirate.
            if (reports >= 2 * (h + 1))
                return None16;
            int uncredited = 0;
            for (std::uint8_t i = 0; i < reports; ++i)
            {
                uncredited += GetUPReportRecord(i)->trader == None8 ? 1 : 0;
            }
            if (uncredited >= 4)
                return None16;
        }
        // With 19 reports the fleet no longer depends on the players: three ships from base type
        // 7, which the later cap turns into types 7 and 8.
        n = reports == 19 ? 3 : std::min(h / 3 + 1, 3);
        b = reports == 19 ? 7 : std::max(s - 2, 0);
        break;
    }
    n = std::min(n, 4);

    std::int16_t x = 0;
    std::int16_t y = 0;
    if (position == 0xFFFFFFFFu)
    {
        // Either x is fixed at 9720 and y drawn from 0 to 3299, or y is 0 and x drawn from 5160 to
        // 9719. Both ways cost two draws.
        if ((WorldDraw() & 1) != 0)
        {
            x = 9720;
            y = static_cast<std::int16_t>(WorldDraw() % 3300);
        }
        else
        {
            x = static_cast<std::int16_t>(WorldDraw() % 4560 + 5160);
            y = 0;
        }
    }
    else
    {
        // The position packs x into the high and y into the low 16 bits: 0x01000200 is the point
        // 256,512. The point -1,-1 cannot be asked for, since it packs to the all-ones value.
        x = static_cast<std::int16_t>(position >> 16);
        y = static_cast<std::int16_t>(position & 0xFFFF);
    }

    std::uint16_t konvoi = None16;
    for (std::int32_t i = 0; i < n; ++i)
    {
        std::int32_t t = 0;
        if (kind == CONVOY_PIRATE)
        {
            // Around a strongest player class of 4 the first ship is of type 3 to 5, the second of
            // 0 to 2 and any later one of 1 to 3. Against weak players the lower bound of 0 takes
            // effect.
            const std::int32_t offset = i == 0 ? -1 : i == 1 ? -4 : -3;
            t = std::max(s + static_cast<std::int32_t>(WorldDraw() % 3) + offset, 0);
        }
        else
        {
            t = b + static_cast<std::int32_t>(WorldDraw() & 3);
        }
        t = std::min(t, 8);
        // The extra draw is spent only when type 5 came up and the other type is available, so
        // availability must agree on all machines or their generators part here.
        if (kind == CONVOY_BUCCANEER && t == 5 && IsShipTypeAvailable(SCHIFF_KRIEGSFREGATTE))
            t = (WorldDraw() & 1) != 0 ? 5 : SCHIFF_KRIEGSFREGATTE;
        const auto type = static_cast<std::uint8_t>(t);
        // Full tables make a smaller fleet, or none.
        const std::uint16_t ship = AddSchiff(None8, None8, type);
        if (ship == None16)
            break;
        CSchiff& made = *GetSchiff(ship);
        made.cannons = CSchiff::TypeValues(type).gunPorts;
        made.crew = CSchiff::TypeValues(type).maxCrew;
        // A convoy is founded with its first ship, so that ship has to exist before AddKonvoi; the
        // others join it afterwards.
        if (i == 0)
        {
            // A scripted fleet is stored as a mission convoy, while its size and ship types still
            // follow the kind that was asked for.
            konvoi = AddKonvoi(x, y, None8, None8, ship, scripted != 0 ? static_cast<decltype(kind)>(CONVOY_MISSION) : kind);
            if (konvoi == None16)
            {
                // Without a convoy nothing would hold the ship just made, so it is detached before
                // giving up.
                DetachSchiff(ship);
                return None16;
            }
        }
        else
        {
            GetKonvoi(konvoi)->AddSchiff(ship);
        }
        ArmShip(*GetKonvoi(konvoi), type, {2u, 4u, 3u}, CSchiff::TypeValues(type).maxCrew);
    }

    if (konvoi == None16)
        return None16;
    CKonvoi& c = *GetKonvoi(konvoi);
    // A scripted fleet gets the nation only as its flag. Further down it is put on no chain and
    // gets neither a report nor an upgrade event, so whoever asked for it has to keep the returned
    // index.
    if (scripted != 0)
        c.SetFlagNation(nation);
    if (kind == CONVOY_UNIQUE_PIRATE)
    {
        c.AddCaptain(None16);
        if (scripted == 0)
        {
            PushOnChain(konvoi, GetKind5Chain(), &World::SetKind5Chain);
            // The old count is the index of the new record: with 3 reports, record 3 is filled,
            // the event carries 3, and the count then becomes 4. Raising the count earlier would
            // not change the local copy used here.
            FillUPReport(reports, konvoi);
            // 13824 ticks are 27 days of 512 ticks. The event's index is kept in the captain's
            // pendingEvent, so that it can be found from him.
            const std::uint16_t event = CEreignisListe::Get().AddGetIndex(GetGameTime() + 13824);
            if (CEreignis* entry = CEreignisListe::Get().GetEntry(event))
            {
                entry->type = EREIGNIS_WORLD_UPGRADE_UNIQUE_PIRATE;
                entry->SetU8(0, reports);
            }
            if (CCaptain* captain = GetCaptain(c.captain))
                captain->pendingEvent = event;
            SetUPReportCount(static_cast<std::uint8_t>(reports + 1));
        }
    }
    else if (kind == CONVOY_BUCCANEER)
    {
        if (scripted == 0)
            SetConvoyNation(konvoi, nation);
        c.AddCaptain(None16);
    }
    else
    {
        c.AddCaptain(None16);
        if (scripted == 0)
            PushOnChain(konvoi, GetKind38Chain(), &World::SetKind38Chain);
    }
    // Done after the loop, when the ships and their weapons are complete.
    c.RecalcCapacity();
    c.InsertSorted(&g_SeaList);
    return konvoi;
}

// Compares each nation's convoys (a) with its flagged towns (c). Fewer convoys than towns makes
// the nation a candidate for a new buccaneer, more convoys may send one away, and equal numbers do
// nothing and cost no draw. However many candidates there are, one call creates at most one
// buccaneer.
void World::BuccaneerCheck()
{
    std::vector<std::uint8_t> candidates;
    for (std::uint8_t n = 0; n < NationCount; ++n)
    {
        CNation& nation = *GetNation(n);
        const std::uint32_t a = nation.CountConvoys();
        const std::uint32_t c = nation.CountFlaggedTowns();
        if (c > a)
            candidates.push_back(n);
        // The draw is made only for a nation with surplus convoys and lets 20 of 100 results
        // through.
        if (c >= a || WorldDraw() % 100 + 1 > 20)
            continue;
        std::vector<std::uint16_t> chain;
        std::uint16_t chosen = None16;
        const std::uint16_t size = GetKonvoiTableSize();
        for (std::uint16_t k = nation.firstKonvoi; k < size && chain.size() <= size; k = GetKonvoi(k)->nextOfOwner)
        {
            const CKonvoi& konvoi = *GetKonvoi(k);
            // A buccaneer whose one and only flag is the one for the map's edge is taken first and
            // spares the draw below; any further flag on it rules it out here.
            if (konvoi.kind == CONVOY_BUCCANEER && konvoi.flags == KONVOI_FLAG_TO_MAP_EDGE)
            {
                chosen = k;
                break;
            }
            chain.push_back(k);
        }
        // Reached without a preferred convoy, when the whole chain has been collected and each
        // member has the same chance.
        if (chosen == None16 && !chain.empty())
            chosen = chain[WorldDraw() % chain.size()];
        // Only an event due three ticks later is queued, so the convoy and the nation's chain stay
        // as they are during this check.
        if (CEreignis* entry = CEreignisListe::Get().Add(GetGameTime() + 3))
        {
            entry->type = EREIGNIS_TO_EUROPE;
            entry->SetU32(0, 0);
            entry->SetU16(4, chosen);
            entry->SetU16(6, None16);
            entry->SetU8(8, None8);
            entry->SetU8(9, n);
            entry->SetU8(10, 4);
        }
    }
    if (candidates.empty())
        return;
    // A single candidate is taken without a draw; the new fleet's own draws follow either way.
    const std::uint8_t nation = candidates.size() == 1 ? candidates[0] : candidates[WorldDraw() % candidates.size()];
    CreateKonvoi(CONVOY_BUCCANEER, nation, 0xFFFFFFFFu, 0, 0);
}

void World::StartPirates()
{
    // The pirate limit is at least 30, so ten fleets fit when the chain starts empty.
    for (int i = 0; i < 10; ++i)
    {
        CreateKonvoi(CONVOY_PIRATE, None8, 0xFFFFFFFFu, 0, 0);
    }
    // Record 19 is filled by hand and has no convoy yet. Its state of 19 already counts as in use,
    // which is why FillUPReport exempts this index from its test.
    CUPReport& last = *GetUPReportRecord(19);
    last.state = 19;
    last.firstLevel = 3;
    last.secondLevel = 10;
    last.town = None8;
    last.trader = None8;
    last.reward = 500000;
    last.konvoi = None16;
    const GameTime now = GetGameTime();
    // The four events fall due now, after 28 days, after 1 day and after 2 days, at 512 ticks a
    // day. One that the queue cannot take is left out.
    for (auto [type, due] : {std::pair<std::uint16_t, GameTime>{EREIGNIS_WORLD_PIRATE_CHECK, now},
                             {EREIGNIS_WORLD_PIRATE_DELETE, now + 14336},
                             {EREIGNIS_WORLD_UNIQUE_PIRATE_CHECK, now + 512},
                             {EREIGNIS_WORLD_BUCCANEER_CHECK, now + 1024}})
    {
        if (CEreignis* entry = CEreignisListe::Get().Add(due))
            entry->type = type;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Unique-pirate reports

void World::FillUPReport(std::uint8_t report, std::uint16_t konvoi)
{
    if (report >= UPReportCount || konvoi >= GetKonvoiTableSize())
        return;
    CUPReport& record = *GetUPReportRecord(report);
    // A state of 19 or less marks a record in use, and such a record is not overwritten. Record 19
    // passes because StartPirates has set its state in advance.
    if (record.state <= 19 && report != 19)
        return;
    record.state = report;
    // Must be stored before the upgrade, which finds the convoy through the record and works out
    // levels, reward and town from it.
    record.konvoi = konvoi;
    UpgradeUniquePirate(report);
}

void World::UpgradeUniquePirate(std::uint8_t report)
{
    CUPReport* record = GetUPReport(report);
    // A record whose convoy slot has been freed keeps its old figures, and no draw is spent.
    const CKonvoi* konvoi = record != nullptr ? GetLiveKonvoi(record->konvoi) : nullptr;
    if (konvoi == nullptr)
        return;
    record->firstLevel = konvoi->shipCount;
    record->secondLevel = static_cast<std::uint8_t>((static_cast<std::uint32_t>(konvoi->weapons[5]) & 0xFFFF) / 20);
    // With 3 ships and a second level of 6 the sum is 90 plus 1 to 20, so the reward lies between
    // 45500 and 55000 in steps of 500. Record 19 spends the draw too, although its reward is fixed
    // below.
    std::uint32_t v = (WorldDraw() % 20 + 1 + 10u * (record->firstLevel + record->secondLevel)) * 500;
    // A stored reward above 92500 is dropped before the comparison; otherwise the maximum below
    // would keep it for good. A reward within the limit can only rise from one upgrade to the
    // next.
    if (record->reward > 92500)
        record->reward = 0;
    if (report == 19)
        v = 500000;
    record->reward = std::max(record->reward, v);
    record->town = NearestTownToConvoy(konvoi->index);
    record->secondValue = GetGameTime();
}

CUPReport* World::GetUPReport(std::uint8_t report)
{
    CUPReport* record = GetUPReportRecord(report);
    // The index is tested before the convoy is read, because the record is null from index 20 on.
    // Record 19 is handed out even without a convoy.
    if (report == 19 || (report < 19 && record->konvoi < GetKonvoiTableSize()))
        return record;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Convoys, ships and chains

void World::SetKonvoiState(std::uint16_t konvoi, std::uint8_t state)
{
    CKonvoi* c = GetKonvoi(konvoi);
    if (c == nullptr)
        return;
    // The state is kept in the convoy and again in each of its ships, so a change has to go
    // through both.
    c->state = state;
    for (CSchiff* ship : c->GetShips())
    {
        ship->state = state;
    }
    // These two states start their count afresh; for the others the counter runs on.
    if (state == WARTEND || state == 6)
        c->stateCounter = 0;
}

// Works on the chain through nextInTown, not the one through nextOfOwner. The link pointer starts
// at the caller's head and then moves to the field that names the next convoy, so removing the
// first needs no special case. False means the convoy was not on this chain and nothing changed.
bool World::RemoveKonvoiFromChain(std::uint16_t* head, std::uint16_t konvoi)
{
    const std::uint16_t size = GetKonvoiTableSize();
    if (head == nullptr || konvoi >= size)
        return false;
    std::uint16_t* link = head;
    // The step bound stops the search in a chain that loops.
    for (std::uint32_t steps = 0; *link < size && steps <= size; ++steps)
    {
        CKonvoi& at = *GetKonvoi(*link);
        if (*link == konvoi)
        {
            *link = at.nextInTown;
            at.nextInTown = None16;
            return true;
        }
        link = &at.nextInTown;
    }
    return false;
}

bool World::RemoveSchiffFromOwner(std::uint16_t ship)
{
    CSchiff* s = GetSchiff(ship);
    // An ownerless ship, or one whose owner index names no trader, is refused before any chain is
    // touched.
    CHaendler* owner = s != nullptr ? GetHaendler(s->owner) : nullptr;
    if (owner == nullptr)
        return false;
    const std::uint16_t size = GetSchiffTableSize();
    std::uint16_t* link = &owner->firstShip;
    for (std::uint32_t steps = 0; *link < size && steps <= size; ++steps)
    {
        if (*link == ship)
        {
            *link = s->nextOfOwner;
            // The link and the owner are cleared only after the predecessor points past the ship.
            // If the ship is not found in the chain, its owner field stays as it was.
            s->nextOfOwner = None16;
            s->owner = None8;
            return true;
        }
        link = &GetSchiff(*link)->nextOfOwner;
    }
    return false;
}

std::uint16_t World::CopyKonvoi(std::uint16_t konvoi)
{
    const CKonvoi* source = GetLiveKonvoi(konvoi);
    if (source == nullptr)
        return None16;
    // Indexes are collected first because adding ships can grow the ship table and leave pointers
    // into it dangling.
    std::vector<std::uint16_t> sourceShips;
    for (const CSchiff* ship : source->GetShips())
    {
        // The ships lie in one contiguous table, so the distance from slot 0 is the index.
        sourceShips.push_back(static_cast<std::uint16_t>(ship - GetSchiff(0)));
    }
    const std::uint16_t copy = AddKonvoi(-1, -1, None8, None8, None16, CONVOY_CLONE);
    CKonvoi& c = *GetKonvoi(copy);
    // Looked up again, since a convoy was added after the first lookup.
    source = GetKonvoi(konvoi);
    for (std::uint16_t from : sourceShips)
    {
        const std::uint16_t made = AddSchiff(None8, None8, GetSchiff(from)->type);
        c.AddSchiff(made);
        // The ship table may have grown: both records are looked up afresh.
        const CSchiff& s = *GetSchiff(from);
        CSchiff& d = *GetSchiff(made);
        d.maxHull = s.maxHull;
        d.hull = s.hull;
        d.sails = s.sails;
        d.reserved = s.reserved;
        d.cannons = s.cannons;
        d.crew = s.crew;
        d.fullCannons = s.fullCannons;
        d.fullCrew = s.fullCrew;
        d.state = s.state;
        d.missionFlags = s.missionFlags;
        d.convoy = copy;
        // In a copy, builtAt holds the index of the ship it was made from instead of a building
        // time, which ties each copy to its original.
        d.builtAt = from;
    }
    c.cargo = source->cargo;
    c.weapons = source->weapons;
    c.RecalcCapacity();
    // The copies belong to a battle, not to the sea.
    c.Unlink();
    return copy;
}

std::uint16_t World::SpawnGuardPatrol(std::uint8_t nation, std::uint16_t konvoi)
{
    CKonvoi* guarded = GetLiveKonvoi(konvoi);
    if (guarded == nullptr)
        return None16;
    // Difficulty 1 gives 2 ships; difficulty 4 gives 2 to 5, cut to 4.
    const auto n = std::min<std::uint32_t>(WorldDraw() % WorldDifficultyFigure() + 2, 4);
    std::uint16_t patrol = None16;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        // The strongest class is asked for again per ship, and the type lies at most one away from
        // it: class 4 gives 3 to 5.
        std::int32_t t = std::max(GetStrongestPlayerShipClass() + static_cast<std::int32_t>(WorldDraw() % 3) - 1, 0);
        if (t == 5 && IsShipTypeAvailable(SCHIFF_KRIEGSFREGATTE))
            t = 8;
        const auto type = static_cast<std::uint8_t>(std::min(t, 8));
        const std::uint16_t ship = AddSchiff(None8, None8, type);
        CSchiff& s = *GetSchiff(ship);
        s.state = 9;
        // Back-dates the ship by up to 15 years of 365 days and up to 255 days, at 512 ticks a
        // day. The spread comes from the slot number and the clock, so it costs no draw: ship 18
        // at tick 1000 is made 2 years and 152 days old.
        s.builtAt -= (ship % 16u) * 186880u + ((GetGameTime() + 24u * ship) % 256u) * 512u;
        s.cannons = CSchiff::TypeValues(type).gunPorts;
        s.crew = CSchiff::TypeValues(type).maxCrew;
        s.fullCannons = true;
        s.fullCrew = true;
        const std::int32_t crew = s.crew;
        if (i == 0)
        {
            std::int16_t x = 0;
            std::int16_t y = 0;
            // The convoy to be guarded is looked up by index again, and the patrol is founded at a
            // point near it and set to follow it.
            FindFreeWaterSpotNear(x, y, *GetKonvoi(konvoi));
            patrol = AddKonvoi(x, y, None8, None8, ship, CONVOY_BUCCANEER);
            CKonvoi& p = *GetKonvoi(patrol);
            p.SetFollowTarget(konvoi);
            p.morale = 0x70000;
            p.arrivalTime = 0;
        }
        else
        {
            GetKonvoi(patrol)->AddSchiff(ship);
        }
        ArmShip(*GetKonvoi(patrol), type, {2u, 3u, 4u}, crew);
    }
    CKonvoi& p = *GetKonvoi(patrol);
    const std::uint16_t captain = AddCaptain();
    p.captain = captain;
    CCaptain& c = *GetCaptain(captain);
    c.InitRandom(12 + (captain & 3u), nation, None16);
    c.SetConvoy(patrol);
    // BuccaneerCheck picks a convoy with this flag first when it sends one away, provided no other
    // flag is set on it.
    p.flags |= KONVOI_FLAG_TO_MAP_EDGE;
    SetConvoyNation(patrol, nation);
    p.InsertSorted(GetKonvoi(konvoi));
    return patrol;
}

// Looks for convoys in towns that nothing is going to set moving. Those with a queued activation
// or repair event, and those on the harbour list that are not in repair, are marked; the rest are
// handled by owner. A player's stuck repair is finished at once, a computer trader's convoy gets
// an activation event and a captain if it lacks one, and an ownerless treasure convoy gets the
// event alone.
void World::CheckActivationEvents()
{
    const std::uint16_t size = GetKonvoiTableSize();
    std::vector<bool> marked(size, false);
    // Indexes read from events may lie outside the table, and None16 does; they are ignored.
    auto mark = [&marked, size](std::uint16_t k)
    {
        if (k < size)
            marked[k] = true;
    };
    const CEreignisListe& queue = CEreignisListe::Get();
    std::uint32_t steps = 0;
    std::uint16_t e = queue.GetHead();
    while (const CEreignis* entry = queue.GetEntry(e))
    {
        if (steps++ > queue.GetPoolSize())
            break;
        // The two events keep the convoy's index at different offsets: 0 for the activation, 4 for
        // the repair.
        if (entry->type == EREIGNIS_AKTIVIERE_KONVOI)
            mark(entry->GetU16(0));
        else if (entry->type == EREIGNIS_REPARIEREKONVOI)
            mark(entry->GetU16(4));
        e = entry->next;
    }
    steps = 0;
    for (SeaObject* at = g_HarbourList.nextInList; at != nullptr && steps++ <= size; at = at->nextInList)
    {
        if (!at->IsKonvoi())
            continue;
        const auto* konvoi = static_cast<const CKonvoi*>(at);
        // A convoy in repair is not marked for being on the list; only its queued event can do
        // that, so one whose event is gone is picked up below.
        if (konvoi->state != REPAIRS)
            mark(konvoi->index);
    }
    auto activate = [](std::uint16_t k)
    {
        if (CEreignis* entry = CEreignisListe::Get().Add(GetGameTime() + 4))
        {
            entry->type = EREIGNIS_AKTIVIERE_KONVOI;
            entry->SetU16(0, k);
            entry->SetU8(2, 1);
        }
    };
    // The unmarked convoys of every town, the last town first; a town's walk ends at an empty slot.
    std::vector<std::uint16_t> unmarked;
    for (int t = GetTownCount() - 1; t >= 0; --t)
    {
        const CStadt* town = GetStadt(static_cast<std::uint8_t>(t));
        if (town == nullptr)
            continue;
        steps = 0;
        for (std::uint16_t k = town->firstKonvoi; k < size && !IsKonvoiFree(k) && steps++ <= size;
             k = GetKonvoi(k)->nextInTown)
        {
            if (!marked[k])
                unmarked.push_back(k);
        }
    }
    // A convoy with this flag gets a pirate's captain whatever its own kind is.
    auto captainKind = [](const CKonvoi& c)
    { return (c.flags & KONVOI_FLAG_OWNER_CLASS_8) != 0 ? std::uint8_t{CONVOY_PIRATE} : c.kind; };
    // The walk through the towns is finished before anything is changed, so the events and
    // captains added here cannot disturb it.
    for (std::uint16_t k : unmarked)
    {
        CKonvoi& c = *GetKonvoi(k);
        const CHaendler* owner = GetHaendler(c.owner);
        if (owner != nullptr && owner->kind == 0)
        {
            // A player's convoy in any other state is left to the player.
            if (c.state != REPAIRS)
                continue;
            for (CSchiff* ship : c.GetShips())
            {
                ship->state = WARTEND;
                ship->hull = ship->maxHull;
            }
            c.state = WARTEND;
            c.stateCounter = 0;
            c.RecalcCapacity();
        }
        else if (owner != nullptr)
        {
            if (GetLiveCaptain(c.captain) == nullptr)
            {
                const std::uint16_t captain = AddCaptain();
                c.captain = captain;
                CCaptain& made = *GetCaptain(captain);
                // The mask keeps the flag nation within the four nations, 0 to 3.
                made.InitForConvoy(captainKind(c), static_cast<std::uint8_t>(c.flagNation & 3));
                made.SetConvoy(k);
            }
            activate(k);
        }
        else if (c.kind == CONVOY_TREASURE)
        {
            activate(k);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Traders and money

void World::GiveBankruptcyAid(std::uint8_t trader)
{
    // Given once per trader: bit 0 of eventFlags, set at the end, bars a second time. The trader
    // must have no money left and assets of at most 10000.
    CHaendler* h = GetHaendler(trader);
    if (h == nullptr || (h->eventFlags & 1) != 0 || h->money >= 1 || h->assets > 10000)
        return;
    std::int32_t best = -1000;
    std::uint8_t nation = 0;
    for (std::uint8_t n = 0; n < NationCount; ++n)
    {
        // The comparison is strict, so of equally good nations the lower index wins.
        if (h->GetReputation(n) > best)
        {
            best = h->GetReputation(n);
            nation = n;
        }
    }
    std::uint8_t town = None8;
    best = -1000;
    std::uint32_t steps = 0;
    // Only towns of the nation that thinks best of the trader are looked at, along its town chain.
    // The step bound ends a chain that loops.
    std::uint8_t t = GetNation(nation)->firstTown;
    while (const CStadt* stadt = GetStadt(t))
    {
        if (steps++ > MaxTowns)
            break;
        if ((stadt->situation & STADT_SITUATION_COLONIAL) != 0 && h->KnowsTown(t) && h->GetReputationInTown(t) > best)
        {
            best = h->GetReputationInTown(t);
            town = t;
        }
        t = stadt->nextOfNation;
    }
    // The money is paid even when no colonial town the trader knows was found; the message then
    // carries 255 as its town.
    h->money += 10000;
    CNachricht message = MessageFrom(1, town, 0);
    message.parameters[0] = town;
    message.parameters[1] = town != None8 && h->GetReputationInTown(town) > 0 ? 1 : 0;
    CNachrichtenListe::Get().Add(trader, message);
    h->eventFlags |= 1;
}

bool World::CanAfford(std::uint8_t trader, std::int32_t amount)
{
    const CHaendler* h = GetHaendler(trader);
    if (h == nullptr)
        return false;
    if (h->money >= amount)
        return true;
    // Only the sound depends on the machine. The answer is the same everywhere and nothing is
    // deducted, so the simulation may ask freely.
    if (trader == GetNetGame().GetLocalTraderIndex() && g_pInGameController != nullptr)
        g_pInGameController->PlayNoMoneySound();
    return false;
}

std::uint64_t World::CollectPlayerKnownTowns(std::uint64_t& out)
{
    out = 0;
    for (std::uint16_t t = 0; t < GetHaendlerCount(); ++t)
    {
        // Joins the houses' town masks bit by bit: 0011 and 0110 give 0111.
        if (IsPlayerHouse(t))
            out |= GetHaendler(t)->knownTowns;
    }
    return out;
}

void World::PayOutLoan(const CEreignis* entry)
{
    if (entry == nullptr)
        return;
    const auto principal = static_cast<std::int32_t>(entry->GetU32(0));
    CHaendler* trader = GetHaendler(entry->GetU8(11));
    std::int32_t amount = principal;
    // The trader at byte 11 receives the amount. If there is none, the trader at byte 12 is
    // charged instead: a principal of 5000 becomes -5000. The negation is done unsigned because
    // the lowest 32-bit value has no positive counterpart.
    if (trader == nullptr)
    {
        trader = GetHaendler(entry->GetU8(12));
        amount = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(principal));
    }
    if (trader == nullptr)
        return;
    trader->money = WrappingAdd(trader->money, amount);
    // The signed amount is booked as it was paid, so the books follow the money.
    trader->BookMisc(amount);
}

// ---------------------------------------------------------------------------------------------------------------
// Towns by distance and travel time

std::uint8_t World::EstimateTravelDays(std::uint8_t a, std::uint8_t b, std::uint16_t konvoi)
{
    if (GetStadt(a) == nullptr || GetStadt(b) == nullptr)
        return None8;
    // The speed used without a convoy equals a baseSpeed of 2560, as 2560 * 39 = 0x18600.
    std::int64_t v = 0x18600;
    if (konvoi != None16)
    {
        const CKonvoi* c = GetKonvoi(konvoi);
        if (c != nullptr)
            v = static_cast<std::int64_t>(c->baseSpeed) * 39;
    }
    // A convoy that does not move never arrives.
    if (v == 0)
        return None8;
    const auto e = static_cast<std::int16_t>(GetTownDistance(a, b));
    // Shifting the distance by 32 bits leaves 16 fraction bits after the division by the speed. A
    // distance of 1000 at the default speed gives 84020 in days, about 1.28, and adding 0x8000
    // before the shift rounds that to 1.
    const std::int64_t ticks = (static_cast<std::int64_t>(e) * (std::int64_t{1} << 32)) / v;
    const std::int64_t days = ticks / 512;
    return static_cast<std::uint8_t>((days + 0x8000) >> 16);
}

std::uint8_t World::PickTownByTravelDays(std::uint8_t town, std::uint8_t fewest, std::uint8_t most, std::uint8_t mode)
{
    const CStadt* from = GetStadt(town);
    if (from == nullptr)
        return None8;
    std::vector<std::uint8_t> candidates;
    for (std::uint8_t j = 0; j < GetTownCount(); ++j)
    {
        if (j == town || GetStadt(j) == nullptr)
            continue;
        const std::uint8_t days = EstimateTravelDays(town, j, None16);
        if (days < fewest || days > most)
            continue;
        const CNation* nation = GetNation(GetStadt(j)->nation);
        const bool atWar = nation != nullptr && nation->IsAtWarWith(from->nation);
        // Mode 1 keeps towns whose nation is at war with the starting town's, mode 0 those that
        // are not, and any other mode keeps both.
        if ((mode == 1 && !atWar) || (mode == 0 && atWar))
            continue;
        candidates.push_back(j);
    }
    if (candidates.empty())
        return None8;
    if (candidates.size() == 1)
        return candidates[0];
    // A generator of its own, so that the world's draws do not depend on the choice.
    SimRandom local;
    // The seed is the game time with its lowest bit set, so it is never 0 and agrees on all
    // machines. Ticks 100 and 101 share a seed and choose alike from the same candidates.
    local.Seed(GetGameTime() | 1);
    return candidates[local.Next() % candidates.size()];
}

std::uint8_t World::NearestTownToConvoy(std::uint16_t konvoi)
{
    const CKonvoi* c = GetKonvoi(konvoi);
    // Town 0 is also the answer for a missing convoy, so the result alone does not show a failure.
    if (c == nullptr)
        return 0;
    std::uint8_t nearest = 0;
    std::uint32_t best = 0xFFFFFFFFu;
    for (std::uint8_t t = 0; t < GetTownCount(); ++t)
    {
        const CStadt* town = GetStadt(t);
        if (town == nullptr)
            continue;
        const auto d = static_cast<std::uint32_t>(WorldSquaredDistance(c->WholeX(), c->WholeY(), town->WholeX(), town->WholeY()));
        // The strict comparison leaves the lower index in place when two towns are equally far.
        if (d < best)
        {
            best = d;
            nearest = t;
        }
    }
    return nearest;
}

std::uint8_t World::FindNearestTown(std::int16_t x, std::int16_t y, std::int16_t radius)
{
    std::uint8_t nearest = 0;
    std::uint32_t best = 0xFFFFFFFFu;
    // Squared once so that the loop needs no roots: a radius of 100 takes in towns with a squared
    // distance below 10000.
    const auto limit = static_cast<std::uint32_t>(static_cast<std::int32_t>(radius) * radius);
    std::vector<std::uint8_t> near;
    for (std::uint8_t t = 0; t < GetTownCount(); ++t)
    {
        const CStadt* town = GetStadt(t);
        if (town == nullptr)
            continue;
        const auto d = static_cast<std::uint32_t>(WorldSquaredDistance(x, y, town->WholeX(), town->WholeY()));
        if (d < best)
        {
            best = d;
            nearest = t;
        }
        if (d < limit)
            near.push_back(t);
    }
    // Despite the name, any town inside the radius can come out, one draw deciding even when there
    // is just one. The nearest is returned only when none lies inside, and then without a draw.
    if (!near.empty())
        return near[WorldDraw() % near.size()];
    return nearest;
}

// ---------------------------------------------------------------------------------------------------------------
// Nations and towns

bool World::SetTownNation(std::uint8_t town, std::uint8_t nation)
{
    CStadt* stadt = GetStadt(town);
    if (stadt == nullptr || nation >= NationCount || stadt->nation == nation ||
        (stadt->situation & STADT_SITUATION_COLONIAL) != 0)
        return false;
    CNachricht message = MessageFrom(309, town, None8);
    // The old nation is read into the message before MoveTownToNation replaces it.
    message.parameters[0] = stadt->nation;
    message.parameters[1] = town;
    message.parameters[2] = nation;
    CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, message);
    MoveTownToNation(town, nation);
    // The town's own house, set up with the town's index, goes over with it; any other house at that index is
    // no concern of the town, and a founded town has no house of its own.
    const CHaendler* house = GetHaendler(town);
    if (house != nullptr && house->kind == HAENDLER_KIND_TOWN_HOUSE && house->startTown == town)
        SetHaendlerNation(town, nation, false);
    return true;
}

void World::SetNationRelation(std::uint8_t a, std::uint8_t b, std::uint8_t value)
{
    CNation* na = GetNation(a);
    CNation* nb = GetNation(b);
    if (na == nullptr || nb == nullptr)
        return;
    // Has to be asked before the relations are overwritten. War seen from either side counts.
    const bool wasWar = na->IsAtWarWith(b) || nb->IsAtWarWith(a);
    na->relations[b] = value;
    nb->relations[a] = value;
    // Letters of marque are reviewed only when a war ends: the nations were at war and the new
    // value is not 1.
    if (!wasWar || value == 1)
        return;
    for (std::uint16_t t = 0; t < GetHaendlerCount(); ++t)
    {
        GetHaendler(t)->ReviewLettersOfMarque();
    }
}

void World::ResetStormsShown()
{
    for (std::uint16_t s = 0; s < GetUnwetterCount(); ++s)
    {
        if (CUnwetter* storm = GetUnwetter(s))
            storm->shown = false;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Marriage and celebrations

namespace
{
// Whether a marriage into the town can go ahead: a town with a governor and a trader to marry.
bool CanMarry(std::uint8_t trader, std::uint8_t town)
{
    // Marry uses the town, the trader and the governor without testing them again, so it relies on
    // all three checks here.
    const CStadt* stadt = World::GetStadt(town);
    return stadt != nullptr && World::GetHaendler(trader) != nullptr && World::GetNPC(stadt->governor) != nullptr;
}

// The person type whose celebration ends in a marriage; the others end in a message.
constexpr std::uint8_t NpcTypeBride = 4;
constexpr std::uint16_t MessageProposal = 8;

} // namespace

void World::Marry(std::uint8_t trader, std::uint8_t town, std::uint8_t)
{
    if (!CanMarry(trader, town))
        return;
    // The person is added before the reference to its record is taken, as adding may grow the
    // table.
    const std::uint16_t n = AddNPC();
    CStadt& stadt = *GetStadt(town);
    CHaendler& h = *GetHaendler(trader);
    CNPC& bride = *GetNPC(n);
    const std::uint32_t r = WorldDraw();
    // The drawn byte lies between 134 and 163.
    bride.Create(NPC_TYPE_DAUGHTER, static_cast<std::uint8_t>(r % 30 + 134), h.familyName, 1, town, stadt.nation,
                 CNPC::Never, 0, NPC_LOCAT_PALACE);
    // The portrait follows from the governor's seed without a draw: a seed of 27 gives 46, and the
    // same governor gives the same portrait each time.
    bride.SetPortrait(static_cast<std::uint8_t>(39 + GetNPC(stadt.governor)->seed % 10));
    MoveNPCToTown(n, town);
    bride.SetBoundTraderIfUnset(trader);
    h.spouse = n;
    h.StampTime();
    bride.endDate = GetGameTime();
    CNachrichtenListe::Get().MarkRead(trader, CNachrichtenListe::Get().FindFirst(trader, MessageProposal));
    GetNetGame().PostMessage(12, trader, 0xFFFFFFFFu, 0xFFFFFFFFu, town);
    // Emitted last, so that a listener finds the spouse, the person and her town already in place.
    Signals().marriage.emit(town);
}

void World::FinishCelebration(std::uint16_t npc)
{
    CNPC* person = GetNPC(npc);
    if (person == nullptr)
        return;
    const CEreignis* event = CEreignisListe::Get().GetEntry(person->pendingEvent);
    CStadt* town = GetStadt(person->town);
    // The celebration counts only at the very tick its event is due and while that event is still
    // the person's pending one; a call at another time changes nothing.
    if (event == nullptr || event->type != EREIGNIS_TOWN_CELEBRATION || event->due != GetGameTime() ||
        GetHaendler(person->boundTrader) == nullptr || town == nullptr)
        return;
    const std::uint8_t trader = person->boundTrader;

    std::int64_t product = 1;
    for (std::uint8_t slot = 0; slot < person->dealCount && slot < CNPC::DealSlots; ++slot)
    {
        const std::int32_t progress = person->dealProgress[slot];
        // A deal without progress counts as 1, or a single one would wipe out the whole product.
        product *= progress == 0 ? 1 : progress;
    }
    // A town of fewer than fifty counts as fifty, or the figure would divide by nothing.
    const std::int64_t q = std::max<std::int64_t>(town->population / 50, 1);
    const auto whole = static_cast<std::int16_t>(product / (q * q * q));
    // The figure is the product over q cubed, cut to a whole number, then divided by q once more.
    // With 200 people q is 4: a product of 200 gives 3 and then 0.75, which is grade 1; a product
    // of 300 gives 4 and then 1, which is grade 3. The limits are 0.5, just under 0.8, and 1.
    const FixedPoint32 f = FixedPoint32::DivInt(FixedPoint32::FromInt(whole), q);
    std::uint8_t grade = 3;
    if (f < FixedPoint32::FromRaw(std::int64_t{0x8000} << 16))
        grade = 0;
    else if (f < FixedPoint32::FromRaw(std::int64_t{0xCCCC} << 16))
        grade = 1;
    else if (f < FixedPoint32::FromInt(1))
        grade = 2;
    // Only a town with a mood level below 5 gains: 10 points for grade 3 and 5 for grade 2, each
    // worth 256 in the stored mood.
    const std::int32_t bonus = town->moodLevel < 5 ? (grade == 3 ? 10 : grade == 2 ? 5 : 0) : 0;

    CNachricht message = MessageFrom(17, person->town, 0);
    message.parameters[0] = grade;
    CNachrichtenListe::Get().Add(trader, message);
    if (person->type == NpcTypeBride)
        Marry(trader, person->town, 0);
    else
        GetNetGame().PostMessage(23, trader, 0, 0, person->town);
    town->mood = static_cast<std::int16_t>(town->mood + bonus * 256);
    // Looked up again because Marry adds a person, which can move the table under the older
    // pointer.
    GetNPC(npc)->EndCelebration();
}

void BuildPirateRoute(CRoutePoints& route, std::uint16_t parameter, std::uint8_t nations)
{
    route.Clear();
    const std::uint32_t count = World::GetTownCount();
    if (count == 0)
        return;
    // With 60 towns a parameter of 70 starts at town 10 and goes on to 59, then from 0 to 9.
    const std::uint32_t first = parameter % count;
    auto appendExit = [&route](std::uint32_t town)
    {
        std::int16_t x = 0;
        std::int16_t y = 0;
        World::FindExitPoint(static_cast<std::uint8_t>(town), x, y);
        route.Append(x, y);
    };
    for (std::uint32_t step = 0; step < count; ++step)
    {
        const std::uint32_t town = (first + step) % count;
        const std::uint8_t nation = World::GetStadt(static_cast<std::uint8_t>(town))->nation;
        // Bit n of nations stands for nation n, so 0101 takes in nations 0 and 2. The range test
        // keeps a town of no nation from matching a higher bit.
        if (nation < World::NationCount && (nations >> nation & 1) != 0)
            appendExit(town);
    }
    // Keeps the route from staying empty when no town matched.
    if (route.Count() == 0)
        appendExit(first);
}
