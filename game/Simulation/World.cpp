/*
 * Holds the simulated world's tables and moves them forward in time. Records are addressed by
 * index, and in the tables with a free list one link field serves twice: it chains the free slots,
 * and for a slot in use it is a link of a town, owner or order chain. Adding takes the free head,
 * growing the table when that head lies past the end, and links the record in; removing unlinks it
 * and pushes the slot back. So links must be read before a record is reset, and chains left before
 * the owner, town or kind that names them is overwritten. Tick raises the clock one step at a time
 * and passes the work to a replaceable IWorldTickWork.
 */
#include "World.h"

#include "Autoorder.h"
#include "BattleStartState.h"
#include "BattleTableEntry.h"
#include "Captain.h"
#include "EreignisListe.h"
#include "GameSetup.h"
#include "Haendler.h"
#include "HarbourListHead.h"
#include "Kontor.h"
#include "Konvoi.h"
#include "MissionHandler.h"
#include "NPC.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "Nation.h"
#include "NationStatistics.h"
#include "NetGame.h"
#include "PirateIsland.h"
#include "Schiff.h"
#include "SeaBattle.h"
#include "SeaListHead.h"
#include "SeaMap.h"
#include "Seamarker.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "TownLanding.h"
#include "UPReport.h"
#include "Unwetter.h"
#include "WorldState.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace
{
// The world's own tick work: each step goes to the part that owns it.
class CWorldOwnTickWork : public IWorldTickWork
{
public:
    void StepBattle(BattleTableEntry& entry, std::uint32_t battleSteps) override { entry.Step(battleSteps); }
    void TraderDailyUpdate(CHaendler& trader, std::uint8_t weekday) override { trader.DailyUpdate(weekday); }
    void StatisticsDailyStep() override { NationStatistics::Get().DailyStep(); }
    void NationRecalcTotals(CNation& nation) override { nation.RecalcTotals(); }
    void TownStep(CStadt& town) override { town.DailyUpdate(); }
    void HarbourListTick() override { g_HarbourList.TickAll(); }
    void SeaListMove() override { g_SeaList.MoveAll(); }
    void DispatchEvents(GameTime now) override { CEreignisListe::Get().Dispatch(now); }
    void UpdateVisibility() override { g_SeaList.UpdateVisibility(); }
};

// The state made on first use, reached through a plain pointer once it is made: every accessor of the world
// asks for it, and the function-local static would cost each of them a call and its guard.
WorldState* s_state = nullptr;

// The first call fetches the state and keeps its address; later calls cost one null test. The code
// here goes through this function rather than reading s_state, which is null until then.
inline WorldState& HeldState()
{
    if (s_state == nullptr) [[unlikely]]
    {
        s_state = &TheWorldState();
    }
    return *s_state;
}

// The default receiver of the tick steps. SetTickWork(nullptr) comes back to it, so s_tickWork is
// never null and Tick can use it without a test.
CWorldOwnTickWork s_ownTickWork;
IWorldTickWork* s_tickWork = &s_ownTickWork;

// For tables that own their objects through raw pointers. Each slot is nulled right after its
// object is deleted, so code that runs from a later destructor and looks at the table finds null
// there instead of a dangling pointer.
template <typename T> void DeleteAll(std::vector<T*>& table)
{
    for (T*& entry : table)
    {
        delete entry;
        entry = nullptr;
    }
    table.clear();
    table.shrink_to_fit();
}

// For tables that hold their records by value. Afterwards the size is 0, so a free head of 0
// already lies past the end and the next Add grows the table anew.
template <typename T> void FreeRecords(std::vector<T>& table)
{
    table.clear();
    table.shrink_to_fit();
}

// Removes index i from a chain that starts at head and links through next(index); a value not below size ends
// the chain. Returns whether i was found.
template <typename Next> bool UnlinkFromChain(std::uint16_t& head, std::uint16_t i, std::size_t size, Next next)
{
    // The link taken out may be the head itself, which no record points to. In both cases record i
    // keeps its old link, so the caller must set it before i joins another chain. With head 3 and
    // the chain 3, 7, 9, removing 7 finds it in the link of 3 and writes 9 there, while 7 still
    // points to 9.
    if (head == i)
    {
        head = next(i);
        return true;
    }
    std::uint16_t at = head;
    std::size_t steps = 0;
    // A sound chain holds at most size records, so a walk that takes more steps is going round in
    // a loop. It then ends and answers false, just as for an index that is not on the chain.
    while (at < size && steps++ < size)
    {
        std::uint16_t& link = next(at);
        if (link == i)
        {
            link = next(i);
            return true;
        }
        at = link;
    }
    return false;
}

// The same for the 8-bit chains of towns.
template <typename Next> bool UnlinkFromChain8(std::uint8_t& head, std::uint8_t i, std::size_t size, Next next)
{
    if (head == i)
    {
        head = next(i);
        return true;
    }
    // Here at is 8 bits wide, so a town link of 255 ends the walk as long as the table has no more
    // than 255 towns.
    std::uint8_t at = head;
    std::size_t steps = 0;
    while (at < size && steps++ < size)
    {
        std::uint8_t& link = next(at);
        if (link == i)
        {
            link = next(i);
            return true;
        }
        at = link;
    }
    return false;
}

// Whether i lies on a free chain. The walk stops after size steps so a damaged chain cannot hang it.
template <typename Next> bool OnChain(std::uint16_t head, std::uint16_t i, std::size_t size, Next next)
{
    std::size_t steps = 0;
    for (std::uint16_t at = head; at < size && steps++ < size; at = next(at))
    {
        if (at == i)
        {
            return true;
        }
    }
    return false;
}

// A table's indices are 16 bits with 65535 for none: it grows no further than they can name. 0 when it is full.
std::uint16_t NextSize(std::size_t size, std::uint16_t first, std::uint16_t step)
{
    // An empty table starts at first, a later one gains step. A size of 65500 with a step of 100
    // would give 65600, which is not below 65535, so the answer is 0 and the grow functions return
    // false.
    const std::size_t grown = size == 0 ? first : size + step;
    return grown < World::None16 ? static_cast<std::uint16_t>(grown) : std::uint16_t{0};
}

// Adds slots and chains them as the new free list. Growing from 10 to 15 links slots 10 to 14 to
// 11 to 15; 15 lies past the table and ends the chain, and it is also where the next growth
// begins. The free head is overwritten, so call this only when the free chain is used up, or the
// slots still on it are lost. Convoys are separate heap objects, so a CKonvoi pointer stays good
// when the table grows.
bool GrowKonvois()
{
    WorldState& w = HeldState();
    const std::size_t oldSize = w.konvois.size();
    const std::uint16_t newSize = NextSize(oldSize, World::KonvoiFirstSize, World::KonvoiGrowth);
    if (newSize == 0)
        return false;
    w.konvois.resize(newSize, nullptr);
    w.konvoiFree.resize(newSize, 1);
    for (std::size_t i = oldSize; i < newSize; ++i)
    {
        auto* konvoi = new CKonvoi();
        konvoi->index = static_cast<std::uint16_t>(i);
        konvoi->nextInTown = static_cast<std::uint16_t>(i + 1);
        w.konvois[i] = konvoi;
    }
    w.konvoiFreeHead = static_cast<std::uint16_t>(oldSize);
    return true;
}

// Ships lie in the vector by value, so growth can move them all. A CSchiff pointer or reference
// must not be kept across AddSchiff; keep the index instead.
bool GrowSchiffe()
{
    WorldState& w = HeldState();
    const std::size_t oldSize = w.schiffe.size();
    const std::uint16_t newSize = NextSize(oldSize, World::SchiffFirstSize, World::SchiffGrowth);
    if (newSize == 0)
        return false;
    w.schiffe.resize(newSize);
    w.schiffFree.resize(newSize, 1);
    // A new slot is marked unused as every free slot is after a detach or a load, so that a world reads back
    // as it was written.
    for (std::size_t i = oldSize; i < newSize; ++i)
    {
        w.schiffe[i].next = static_cast<std::uint16_t>(i + 1);
        w.schiffe[i].state = UNUSED;
    }
    w.schiffFreeHead = static_cast<std::uint16_t>(oldSize);
    return true;
}

// AddKontor follows nextOfTrader to find the next free slot. nextInTown is given the same value,
// as TransferKontor does when it frees a post, so free slots look alike whichever way they arose.
bool GrowKontore()
{
    WorldState& w = HeldState();
    const std::size_t oldSize = w.kontore.size();
    const std::uint16_t newSize = NextSize(oldSize, World::KontorFirstSize, World::KontorGrowth);
    if (newSize == 0)
        return false;
    w.kontore.resize(newSize);
    for (std::size_t i = oldSize; i < newSize; ++i)
    {
        w.kontore[i].nextOfTrader = static_cast<std::uint16_t>(i + 1);
        w.kontore[i].nextInTown = static_cast<std::uint16_t>(i + 1);
    }
    w.kontorFreeHead = static_cast<std::uint16_t>(oldSize);
    return true;
}

// Reset comes before index and next are set, so that whatever it writes to them does not stand.
// The records are held by value, so captain pointers do not survive a growth.
bool GrowCaptains()
{
    WorldState& w = HeldState();
    const std::size_t oldSize = w.captains.size();
    const std::uint16_t newSize = NextSize(oldSize, World::CaptainFirstSize, World::CaptainGrowth);
    if (newSize == 0)
        return false;
    w.captains.resize(newSize);
    w.captainFree.resize(newSize, 1);
    for (std::size_t i = oldSize; i < newSize; ++i)
    {
        w.captains[i].Reset();
        w.captains[i].index = static_cast<std::uint16_t>(i);
        w.captains[i].next = static_cast<std::uint16_t>(i + 1);
    }
    w.captainFreeHead = static_cast<std::uint16_t>(oldSize);
    return true;
}

// People have no table of free marks beside them, unlike convoys, ships and captains. RemoveNPC
// therefore walks the free chain to see whether a slot is already free.
bool GrowNPCs()
{
    WorldState& w = HeldState();
    const std::size_t oldSize = w.npcs.size();
    const std::uint16_t newSize = NextSize(oldSize, World::NPCFirstSize, World::NPCGrowth);
    if (newSize == 0)
        return false;
    w.npcs.resize(newSize);
    for (std::size_t i = oldSize; i < newSize; ++i)
    {
        w.npcs[i].index = static_cast<std::uint16_t>(i);
        w.npcs[i].next = static_cast<std::uint16_t>(i + 1);
    }
    w.npcFreeHead = static_cast<std::uint16_t>(oldSize);
    return true;
}

// Like the convoys, markers are heap objects, so growing moves only the pointers. AddSeamarker
// checks its own tighter slot limit before it calls this.
bool GrowSeamarkers()
{
    WorldState& w = HeldState();
    const std::size_t oldSize = w.seamarkers.size();
    const std::uint16_t newSize = NextSize(oldSize, World::SeamarkerFirstSize, World::SeamarkerGrowth);
    if (newSize == 0)
        return false;
    w.seamarkers.resize(newSize, nullptr);
    for (std::size_t i = oldSize; i < newSize; ++i)
    {
        auto* marker = new CSeamarker();
        marker->id = static_cast<std::uint16_t>(i);
        marker->nextMarker = static_cast<std::uint16_t>(i + 1);
        w.seamarkers[i] = marker;
    }
    w.seamarkerFreeHead = static_cast<std::uint16_t>(oldSize);
    return true;
}

// The new slots form a free chain through next, the same field that joins the successive orders of
// one convoy once they are in use.
bool GrowAutoorders()
{
    WorldState& w = HeldState();
    const std::size_t oldSize = w.autoorders.size();
    const std::uint16_t newSize = NextSize(oldSize, World::AutoorderFirstSize, World::AutoorderGrowth);
    if (newSize == 0)
        return false;
    w.autoorders.resize(newSize);
    for (std::size_t i = oldSize; i < newSize; ++i)
    {
        w.autoorders[i].Reset();
        w.autoorders[i].ownIndex = static_cast<std::uint16_t>(i);
        w.autoorders[i].next = static_cast<std::uint16_t>(i + 1);
    }
    w.autoorderFreeHead = static_cast<std::uint16_t>(oldSize);
    return true;
}

// A trader of kind 0 is a human player. The count is tested first, so an index that names no
// trader answers false without reading the table.
bool IsHumanTrader(std::uint16_t trader)
{
    return trader < HeldState().haendlerCount && HeldState().haendler[trader].kind == 0;
}

// Derives the calendar fields from the clock. Whole days are counted first, so the hour of the day
// has no effect, and the remainder by DaysPerYear starts at 0: three days after a year begins,
// dayOfYear is 3. Whoever sets the clock directly has to bring these fields up to date, or they
// wait for the next day change in Tick.
void RecomputeDate()
{
    WorldState& w = HeldState();
    GameTimeToDate(w.clock, w.day, w.month, w.year);
    w.dayOfYear = static_cast<std::uint16_t>((w.clock / TicksPerDay) % DaysPerYear);
}
} // namespace

// Empties the world's tables and chains but leaves the clock, the date and the nations as they
// are; Reset deals with the clock and the nations. announceMarkers decides whether each sea marker
// is reported as hidden before it goes.
void WorldState::Clear(bool announceMarkers)
{
    for (std::uint8_t t = 0; t < World::MaxTowns; ++t)
    {
        delete towns[t];
        towns[t] = nullptr;
    }
    townCount = 0;
    DeleteAll(battles);
    DeleteAll(konvois);
    konvoiFreeHead = 0;
    FreeRecords(konvoiFree);
    FreeRecords(schiffe);
    schiffFreeHead = 0;
    FreeRecords(schiffFree);
    FreeRecords(haendler);
    haendlerCount = 0;
    FreeRecords(kontore);
    kontorFreeHead = 0;
    FreeRecords(captains);
    captainFreeHead = 0;
    FreeRecords(captainFree);
    FreeRecords(npcs);
    npcFreeHead = 0;
    DeleteAll(pirateIslands);
    for (CSeamarker*& marker : seamarkers)
    {
        if (announceMarkers)
        {
            // Sent while the marker still exists, since its id is read from the record and a
            // listener may still want to look it up.
            SeamarkerHidden.emit(marker->id);
        }
        delete marker;
        marker = nullptr;
    }
    FreeRecords(seamarkers);
    seamarkerFreeHead = 0;
    DeleteAll(unwetter);
    FreeRecords(autoorders);
    autoorderFreeHead = 0;
    FreeRecords(distances);
    // The chains of used records must be set to None16 rather than 0. The free heads may be 0
    // because growing sets them afresh, but once a table has slots again a used chain starting at
    // 0 would name a real record.
    transportChain = kind38Chain = kind5Chain = World::None16;
    upReportCount = 0;
    reserveByte = 0;
    kind7Chain = World::None16;
    seamarkerUsedChain = World::None16;
    for (auto& report : upReports)
    {
        report.Empty();
    }
    // The successor is read before the node is deleted, because the link lies in the node.
    while (flagList != nullptr)
    {
        WorldFlagEntry* next = flagList->next;
        delete flagList;
        flagList = next;
    }
    flagCount = 0;
}

// Rebuilds the per-slot free marks from the free chains, for when the chains were set without
// them. With five convoys, a free head of 3 and the links 3 to 4 to 5, the marks become 0, 0, 0,
// 1, 1. The chains must be complete by then, because the marks are what IsKonvoiFree,
// GetLiveCaptain and DetachSchiff go by.
void MarkFreeSlots(WorldState& w)
{
    // The walk stops as the chains' own walks do, so a damaged chain marks what they would have found.
    w.konvoiFree.assign(w.konvois.size(), 0);
    std::size_t steps = 0;
    for (std::uint16_t at = w.konvoiFreeHead; at < w.konvois.size() && steps++ < w.konvois.size();
         at = w.konvois[at]->nextInTown)
        w.konvoiFree[at] = 1;
    w.schiffFree.assign(w.schiffe.size(), 0);
    steps = 0;
    for (std::uint16_t at = w.schiffFreeHead; at < w.schiffe.size() && steps++ < w.schiffe.size();
         at = w.schiffe[at].next)
        w.schiffFree[at] = 1;
    w.captainFree.assign(w.captains.size(), 0);
    steps = 0;
    for (std::uint16_t at = w.captainFreeHead; at < w.captains.size() && steps++ < w.captains.size();
         at = w.captains[at].next)
        w.captainFree[at] = 1;
}

// The state is built on the first call, so globals of other files may use the world during
// start-up whatever order they are built in.
WorldState& TheWorldState()
{
    static WorldState s_world;
    return s_world;
}

WorldHotFields World::s_hot;

const WorldHotFields& World::MakeHotFields()
{
    WorldState& w = HeldState();
    // The address of the vector itself is kept, not that of its elements, so the pointer holds
    // good when a table grows and its elements move. The towns are held by their data address
    // instead, as that table is not resized here.
    s_hot.konvois = &w.konvois;
    s_hot.konvoiFree = &w.konvoiFree;
    s_hot.towns = w.towns.data();
    s_hot.townCount = &w.townCount;
    s_hot.schiffe = &w.schiffe;
    // Last: it marks the fields as set.
    s_hot.clock = &w.clock;
    return s_hot;
}

// ---------------------------------------------------------------------------------------------------------------
// Lifecycle

void World::Reset()
{
    // Brings the world back to an empty state at tick 0 and marks it as new. The date fields are
    // not derived here; StartNewWorld or the next day change in Tick does that.
    WorldState& w = HeldState();
    w.clock = 0;
    w.newWorld = 1;
    for (CNation& nation : w.nations)
    {
        // The distance from the first element is the nation's number, so the third nation is reset
        // with 2.
        nation.Reset(static_cast<std::uint8_t>(&nation - w.nations.data()));
    }
    w.Clear(true);
}

WorldSignals& World::Signals()
{
    return HeldState().signals;
}

// ---------------------------------------------------------------------------------------------------------------
// Clock and date

void World::SetGameTime(GameTime ticks)
{
    // Sets the clock alone. Day, month, year and dayOfYear keep their values until the next day
    // change in Tick recomputes them.
    HeldState().clock = ticks;
}

std::uint16_t World::GetDayOfYear()
{
    return HeldState().dayOfYear;
}

std::uint16_t World::GetYear()
{
    return HeldState().year;
}

std::uint8_t World::GetDay()
{
    return HeldState().day;
}

std::uint8_t World::GetMonth()
{
    return HeldState().month;
}

// Writes the derived year without moving the clock, so the next day change in Tick replaces it
// with the year the clock gives.
void World::SetYear(std::uint16_t year)
{
    HeldState().year = year;
}

bool World::IsNewWorld()
{
    return HeldState().newWorld != 0;
}

// Gives the tick at which the start phase of the chosen era ends. An era of 4 or more is past the
// table and gets 30208 instead of reading beyond its four entries.
GameTime World::GetStartPhaseEnd()
{
    static constexpr GameTime FirstOfMarch[4] = {293431808, 297169408, 300907008, 304644608};
    const std::uint8_t era = GameSetupTable::Chosen().era;
    return era < 4 ? FirstOfMarch[era] : 30208;
}

// ---------------------------------------------------------------------------------------------------------------
// Tick

void World::SetTickWork(IWorldTickWork* work)
{
    // The work object is held by pointer and not owned, so it must outlive its use here. Null
    // restores the world's own steps.
    s_tickWork = work != nullptr ? work : &s_ownTickWork;
}

IWorldTickWork& World::GetTickWork()
{
    return *s_tickWork;
}

// The order of the steps is part of the simulation: every machine draws the world generator in this order.
void World::Tick(GameTime target, std::uint32_t stopMode, std::uint32_t battleSteps)
{
    WorldState& w = HeldState();
    // Read once per call, so work exchanged while a tick runs takes effect with the next call of
    // Tick.
    IWorldTickWork& work = *s_tickWork;

    // Battles advance by their own step count, once per call and before the clock moves, even when
    // target does not lie ahead. A count of 0 leaves them and BattleStartState untouched.
    if (battleSteps != 0)
    {
        bool stepped = false;
        // A step may end its own battle, so the table is read afresh at every slot.
        for (std::size_t slot = 0; slot < w.battles.size(); ++slot)
        {
            if (BattleTableEntry* entry = w.battles[slot])
            {
                work.StepBattle(*entry, battleSteps);
                stepped = true;
            }
        }
        if (!stepped)
        {
            // No battle was left to step, so the start state falls back to 0. The loop below reads
            // it under stopMode 1.
            BattleStartState = 0;
        }
    }

    // With no time to pass the visibility update is left out too; only the battles have moved.
    if (w.clock >= target)
    {
        return;
    }

    while (w.clock < target)
    {
        // The clock is raised before the work is done, so the steps see the tick they belong to. A
        // call with clock 100 and target 103 works through 101, 102 and 103.
        ++w.clock;
        if (w.clock % TicksPerDay == 0)
        {
            const std::uint8_t weekday = static_cast<std::uint8_t>(WeekdayOf(w.clock));
            for (std::uint16_t t = 0; t < w.haendlerCount; ++t)
            {
                // The traders run with the weekday of the new day while day, month and year still
                // hold those of the day before; the date is recomputed only after the last of
                // them. Moving that call changes what their update reads.
                work.TraderDailyUpdate(w.haendler[t], weekday);
            }
            RecomputeDate();
            work.StatisticsDailyStep();
            for (CNation& nation : w.nations)
            {
                work.NationRecalcTotals(nation);
            }
            // The handler may drop the entry it is told about, so the next node is taken first.
            for (WorldFlagEntry* entry = w.flagList; entry != nullptr;)
            {
                WorldFlagEntry* next = entry->next;
                if ((entry->flags & EVENT_DAILY_FLAG) != 0)
                {
                    MissionEvent event;
                    event.words[0] = MissionEvent::KindWorldEvent;
                    event.words[1] = EVENT_DAILY_FLAG;
                    MissionHandler::Get().SendEvent(entry->entity, event);
                }
                entry = next;
            }
        }
        else if (w.clock % 8 == 7)
        {
            // The towns take turns, one slot every eight ticks: tick 7 serves slot 0, tick 15 slot
            // 1, and after MaxTowns slots it starts over. Slots without a town still use up their
            // turn, so the rhythm of a town does not depend on how many there are. A tick that
            // changes the day serves no town.
            const std::uint32_t slot = (w.clock / 8) % MaxTowns;
            if (slot < w.townCount && w.towns[slot] != nullptr)
            {
                work.TownStep(*w.towns[slot]);
            }
        }
        // These three run on every tick, after the day's or the town's work. Events are dispatched
        // last, so they find the convoys where this tick has moved them.
        work.HarbourListTick();
        work.SeaListMove();
        work.DispatchEvents(w.clock);
        if (stopMode == 1 && BattleStartState != 1)
        {
            // Ends the loop after the current tick, because the clock just raised cannot be below
            // 0. With clock 100, target 108 and stopMode 1, only tick 101 runs unless
            // BattleStartState is 1. The visibility update below still takes place.
            target = 0;
        }
    }
    // Done once for the whole call rather than per tick, so the visibility answers to the final
    // positions.
    work.UpdateVisibility();
}

// ---------------------------------------------------------------------------------------------------------------
// Nations

CNation* World::GetNation(std::uint8_t nation)
{
    return nation < NationCount ? &HeldState().nations[nation] : nullptr;
}

void World::SetAlliance(std::uint8_t a, std::uint8_t b, bool on)
{
    if (a >= NationCount || b >= NationCount)
    {
        return;
    }
    // Changes the alliance bit alone and keeps the other bits of the relation. The casts are
    // needed because the bit operators work in int. It is applied in both directions, since
    // IsAllied demands the bit on both sides.
    auto apply = [on](std::uint8_t& relation)
    {
        relation = on ? static_cast<std::uint8_t>(relation | CNation::AllianceBit)
                      : static_cast<std::uint8_t>(relation & ~CNation::AllianceBit);
    };
    apply(HeldState().nations[a].relations[b]);
    apply(HeldState().nations[b].relations[a]);
}

bool World::IsAllied(std::uint8_t a, std::uint8_t b)
{
    if (a >= NationCount || b >= NationCount)
    {
        return false;
    }
    return (HeldState().nations[a].relations[b] & CNation::AllianceBit) != 0 &&
           (HeldState().nations[b].relations[a] & CNation::AllianceBit) != 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Towns

std::uint8_t World::GetTownCount()
{
    return HeldState().townCount;
}

// Takes ownership of the town in either case: when the table is full the object is deleted and
// None8 returned, so the caller must not touch its pointer after that answer. The pointer must not
// be null. Towns are appended, so the index is the count before the call.
std::uint8_t World::AddStadt(CStadt* town)
{
    WorldState& w = HeldState();
    if (w.townCount >= MaxTowns)
    {
        delete town;
        return None8;
    }
    const std::uint8_t index = w.townCount++;
    w.towns[index] = town;
    town->ownIndex = index;
    return index;
}

// Searches from the highest index down, so of two towns at one point the later one is found, where
// FindTownAt gives the earlier. The counter is signed and wider than the index so that it can pass
// below 0; with no towns it starts at -1 and the loop does not run.
std::uint8_t World::FindLastTownAt(std::int16_t x, std::int16_t y)
{
    const WorldState& w = HeldState();
    for (std::int32_t t = w.townCount - 1; t >= 0; --t)
    {
        const CStadt* town = w.towns[static_cast<std::size_t>(t)];
        const SeaPoint p = town != nullptr ? town->WholePosition() : SeaPoint{};
        if (p.x == x && p.y == y)
            return static_cast<std::uint8_t>(t);
    }
    return None8;
}

std::uint8_t World::FindTownAt(std::int16_t x, std::int16_t y)
{
    for (std::uint8_t t = 0; t < HeldState().townCount; ++t)
    {
        const CStadt* town = HeldState().towns[t];
        if (town != nullptr && town->WholeX() == x && town->WholeY() == y)
        {
            return t;
        }
    }
    return None8;
}

// Takes a town from the chain of its old nation to the head of the new one's. A nation of
// NationCount or more leaves the town on no nation's chain.
void World::MoveTownToNation(std::uint8_t town, std::uint8_t nation)
{
    WorldState& w = HeldState();
    CStadt* stadt = GetStadt(town);
    if (stadt == nullptr)
    {
        return;
    }
    // The town must leave the old chain before nation is overwritten, since that field tells which
    // chain it is on. A town without a nation so far is on none.
    if (stadt->nation < NationCount)
    {
        UnlinkFromChain8(w.nations[stadt->nation].firstTown, town, w.townCount,
                         [&w](std::uint8_t t) -> std::uint8_t& { return w.towns[t]->nextOfNation; });
    }
    stadt->nation = nation;
    // Bit 15 follows the flags as they are, which re-announces nothing.
    if ((stadt->situation & STADT_SITUATION_KNOWN) != 0)
    {
        stadt->SetSituationFlags(STADT_SITUATION_KNOWN);
    }
    else
    {
        stadt->ClearSituationFlags(STADT_SITUATION_KNOWN);
    }
    if (nation < NationCount)
    {
        stadt->nextOfNation = w.nations[nation].firstTown;
        w.nations[nation].firstTown = town;
    }
}

// Counts the towns whose situation carries STADT_SITUATION_COLONIAL. The 8-bit result cannot
// overflow, because the town count is 8 bits wide as well.
std::uint8_t World::CountTownsWithFlag0()
{
    std::uint8_t count = 0;
    for (std::uint8_t t = 0; t < HeldState().townCount; ++t)
    {
        if (HeldState().towns[t] != nullptr && (HeldState().towns[t]->situation & STADT_SITUATION_COLONIAL) != 0)
        {
            ++count;
        }
    }
    return count;
}

// Works the treasure fleet mark out afresh from the convoys now chained to the town, so it has to
// run after that chain has changed. One treasure convoy without KONVOI_FLAG_OWNER_CLASS_8 is
// enough to set it; with none it is cleared.
void World::UpdateKind7Mark(std::uint8_t town)
{
    WorldState& w = HeldState();
    CStadt* stadt = GetStadt(town);
    if (stadt == nullptr)
    {
        return;
    }
    bool fleet = false;
    std::size_t steps = 0;
    for (std::uint16_t k = stadt->firstKonvoi; k < w.konvois.size() && steps++ < w.konvois.size();
         k = w.konvois[k]->nextInTown)
    {
        const CKonvoi& c = *w.konvois[k];
        fleet = fleet || (c.kind == CONVOY_TREASURE && (c.flags & KONVOI_FLAG_OWNER_CLASS_8) == 0);
    }
    if (fleet)
    {
        stadt->SetSituationFlags(STADT_SITUATION_TREASURE_FLEET);
    }
    else
    {
        stadt->ClearSituationFlags(STADT_SITUATION_TREASURE_FLEET);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Battles

std::uint16_t World::GetBattleCount()
{
    return static_cast<std::uint16_t>(HeldState().battles.size());
}

// Gives the lowest empty slot and grows the table if there is none. The slot is not reserved:
// until the caller stores a battle there, a second call returns the same one.
std::uint16_t World::FindFreeBattleSlot()
{
    std::vector<BattleTableEntry*>& battles = HeldState().battles;
    if (battles.empty())
    {
        battles.assign(BattleFirstSize, nullptr);
        return 0;
    }
    for (std::size_t slot = 0;; ++slot)
    {
        // This is why the loop needs no end condition: at the end of the table it appends empty
        // slots, and the test below then succeeds on the first of them.
        if (slot == battles.size())
        {
            battles.resize(battles.size() + BattleGrowth, nullptr);
        }
        if (battles[slot] == nullptr)
        {
            return static_cast<std::uint16_t>(slot);
        }
    }
}

// From here on the table owns the battle and DeleteBattle frees it. The kind is written on
// storing, and GetBattle, GetSeaBattle and FindBattleFor choose by it.
std::uint16_t World::StoreBattle(BattleTableEntry* entry, std::uint8_t battleKind)
{
    const std::uint16_t slot = FindFreeBattleSlot();
    HeldState().battles[slot] = entry;
    entry->battleKind = battleKind;
    return slot;
}

BattleTableEntry* World::GetBattleEntry(std::uint16_t slot)
{
    return slot < HeldState().battles.size() ? HeldState().battles[slot] : nullptr;
}

// Gives the entry only for kinds 1 and 2; an empty slot, an index past the table or another kind
// yields null. GetBattleEntry gives an entry of whatever kind.
BattleTableEntry* World::GetBattle(std::uint16_t slot)
{
    BattleTableEntry* entry = GetBattleEntry(slot);
    return entry != nullptr && (entry->battleKind == 1 || entry->battleKind == 2) ? entry : nullptr;
}

BattleTableEntry* World::GetSeaBattle(std::uint16_t slot)
{
    BattleTableEntry* entry = GetBattleEntry(slot);
    return entry != nullptr && entry->battleKind == BATTLE_KIND_SEA ? entry : nullptr;
}

// Frees the battle and then shortens the table from its end, so the other battles keep their
// slots. Pointers to other entries stay good, but slots past the new end are gone. The trimming
// also runs when the slot was already empty.
void World::DeleteBattle(std::uint16_t slot)
{
    std::vector<BattleTableEntry*>& battles = HeldState().battles;
    if (slot < battles.size() && battles[slot] != nullptr)
    {
        delete battles[slot];
        battles[slot] = nullptr;
    }
    // Keep up to the last used slot, and the first seven empty slots met on the way.
    std::size_t length = 0;
    // With 16 slots and only slot 2 in use, the seven empties are slots 0, 1 and 3 to 7, which
    // gives a length of 8. If slot 12 is used as well, it pulls the length up to 13 whatever the
    // number of empties.
    std::size_t emptiesMet = 0;
    bool anyUsed = false;
    for (std::size_t position = 1; position <= battles.size(); ++position)
    {
        if (battles[position - 1] != nullptr)
        {
            anyUsed = true;
            length = position;
        }
        else if (++emptiesMet <= 7)
        {
            length = position;
        }
    }
    if (!anyUsed)
    {
        battles.clear();
        battles.shrink_to_fit();
        return;
    }
    battles.resize(length);
}

// The battle is stored first because Init needs its slot. If Init refuses or throws, DeleteBattle
// both frees the object and empties the slot, and the sea list has not seen it yet; a refusal
// returns None16.
std::uint16_t World::CreateSeaBattle(std::uint16_t attacker, std::uint16_t defender, std::uint16_t town)
{
    SeaBattle* battle = new SeaBattle();
    const std::uint16_t slot = StoreBattle(battle, BATTLE_KIND_SEA);
    bool ready = false;
    try
    {
        ready = battle->Init(slot, attacker, defender, town);
    }
    catch (...)
    {
        DeleteBattle(slot);
        throw;
    }
    if (!ready)
    {
        DeleteBattle(slot);
        return None16;
    }
    battle->InsertSorted(&g_SeaList);
    return slot;
}

std::uint16_t World::CreateTownLanding(std::uint16_t konvoi, std::uint8_t town)
{
    // The smart pointer holds the landing until the table has it, so it is freed if growing the
    // table throws. After release the table is the owner.
    auto landing = std::make_unique<TownLanding>();
    const std::uint16_t slot = StoreBattle(landing.get(), BATTLE_KIND_TOWN_LANDING);
    TownLanding* placed = landing.release();
    placed->Init(slot, konvoi, town);
    // Only a town that exists gives the landing a place and an entry in that town's list; the slot
    // is returned either way.
    if (CStadt* stadt = GetStadt(town))
    {
        placed->PlaceAt(stadt->WholeX(), stadt->WholeY());
        placed->InsertSorted(stadt);
    }
    return slot;
}

// Finds the lowest battle slot in which the trader takes part, or None16. Which parties count
// depends on the kind of battle.
std::uint16_t World::FindBattleFor(std::uint8_t trader)
{
    const std::vector<BattleTableEntry*>& battles = HeldState().battles;
    for (std::size_t slot = 0; slot < battles.size(); ++slot)
    {
        const BattleTableEntry* e = battles[slot];
        if (e == nullptr)
        {
            continue;
        }
        bool takesPart = false;
        switch (e->battleKind)
        {
        case BATTLE_KIND_SEA:
            // In a sea battle a party counts only while its choice is below 2. A trader who is the
            // second party with choice 2 is passed over, and the search goes on to later slots.
            takesPart = (e->GetFirstPartyTrader() == trader && e->GetPartyChoice(0) < 2) ||
                        (e->GetSecondPartyTrader() == trader && e->GetPartyChoice(1) < 2);
            break;
        case 2:
        case 3:
            takesPart = e->GetFirstPartyTrader() == trader || e->GetSecondPartyTrader() == trader;
            break;
        case BATTLE_KIND_TOWN_LANDING:
            takesPart = e->GetFirstPartyTrader() == trader;
            break;
        default:
            break;
        }
        if (takesPart)
        {
            return static_cast<std::uint16_t>(slot);
        }
    }
    return None16;
}

// ---------------------------------------------------------------------------------------------------------------
// Convoys

std::uint16_t World::GetKonvoiTableSize()
{
    return static_cast<std::uint16_t>(HeldState().konvois.size());
}

std::uint16_t World::GetKonvoiFreeHead()
{
    return HeldState().konvoiFreeHead;
}

// Reads the mark instead of walking the free chain, so the cost does not grow with the table. It
// is right only as long as each change of the free chain changes konvoiFree too, as AddKonvoi,
// DeleteKonvoi and GrowKonvois do.
bool World::IsKonvoiFree(std::uint16_t konvoi)
{
    // An index past the table is on no chain.
    const WorldState& w = HeldState();
    return konvoi < w.konvoiFree.size() && w.konvoiFree[konvoi] != 0;
}

std::uint16_t World::GetTransportChain()
{
    return HeldState().transportChain;
}

std::uint16_t World::GetKind38Chain()
{
    return HeldState().kind38Chain;
}

std::uint16_t World::GetKind5Chain()
{
    return HeldState().kind5Chain;
}

std::uint16_t World::GetKind7Chain()
{
    return HeldState().kind7Chain;
}

namespace
{
// The chain beside the town chain that holds a convoy of its owner and that kind: its owner's, or for an ownerless
// convoy the chain of its kind; none for the kinds without one.
std::uint16_t* OwnChainOf(WorldState& w, const CKonvoi& c, std::uint8_t kind)
{
    // An owner takes precedence over the kind, so an owned convoy stays on its trader's chain
    // whatever its kind becomes. The pointer leads into the trader table and must not be kept
    // while that table may grow. The answer depends on owner, kind and flagNation, so ask before
    // changing them.
    if (c.owner < w.haendlerCount)
        return &w.haendler[c.owner].firstKonvoi;
    switch (kind)
    {
    case CONVOY_TRANSPORT:
        return &w.transportChain;
    case CONVOY_TREASURE:
        return &w.kind7Chain;
    case CONVOY_BUCCANEER:
        return c.flagNation < World::NationCount ? &w.nations[c.flagNation].firstKonvoi : nullptr;
    // A kind-8 fleet stays on the chain whatever flag it flies: deleting it leaves no dead slot on the chain.
    case CONVOY_PIRATE:
    case CONVOY_PLAYER_PIRATE:
        return &w.kind38Chain;
    case CONVOY_UNIQUE_PIRATE:
        return &w.kind5Chain;
    default:
        return nullptr;
    }
}
// A notorious pirate that leaves the sea without anyone credited with it goes on a house's account after all:
// else its report stays open and, with four such, no new one would ever sail.
void CreditLostPirate(const CKonvoi& c)
{
    // The report is found through the convoy's captain, so this must run before the captain is
    // released. A captain without a report, or a report that already has a trader, ends it here.
    const CCaptain* captain = World::GetLiveCaptain(c.captain);
    const std::uint8_t report = captain != nullptr ? captain->familyName : World::None8;
    CUPReport* record = report < 20 ? World::GetUPReportRecord(report) : nullptr;
    if (record == nullptr || record->trader != World::None8 || World::GetTownCount() == 0)
        return;
    // The number is drawn after the checks, so a pirate already credited takes none from the world
    // generator. Every machine has to draw in the same order, so moving this line would change the
    // numbers that follow.
    const auto credited = static_cast<std::uint16_t>(SimRandom::GetWorld().Next() % World::GetTownCount());
    const CHaendler* trader = World::GetHaendler(credited);
    if (trader == nullptr)
        return;
    record->trader = static_cast<std::uint8_t>(credited);
    CNachricht message = CNachricht::ReportCreditNews(report, *trader);
    CNachrichtenListe::Get().Add(CNachrichtenListe::AllTraders, message);
}

// A new ownerless convoy of kind 6 or 8 heads its chain at once; the makers of the other kinds link theirs.
void PushOnOwnChain(WorldState& w, CKonvoi& c, std::uint8_t kind)
{
    // Owner and, for a buccaneer, flagNation must be set already, since they choose the chain. The
    // convoy must not be on another owner chain, because nextOfOwner is overwritten.
    if (std::uint16_t* head = OwnChainOf(w, c, kind))
    {
        c.nextOfOwner = *head;
        *head = c.index;
    }
}
} // namespace

// Changes the kind and moves the convoy to the chain that goes with it. A free slot or a kind of
// None8 changes nothing.
void World::SetKonvoiKind(std::uint16_t konvoi, std::uint8_t kind)
{
    WorldState& w = HeldState();
    CKonvoi* c = GetLiveKonvoi(konvoi);
    if (c == nullptr || kind == None8)
        return;
    auto next = [&w](std::uint16_t i) -> std::uint16_t& { return w.konvois[i]->nextOfOwner; };
    // Both chains are looked up while the record still has its old kind. They can be the same, as
    // for an owned convoy or a change between CONVOY_PIRATE and CONVOY_PLAYER_PIRATE, which share
    // one chain; then the links stay as they are.
    std::uint16_t* from = OwnChainOf(w, *c, c->kind);
    std::uint16_t* to = OwnChainOf(w, *c, kind);
    if (from != to)
    {
        if (from != nullptr)
            UnlinkFromChain(*from, konvoi, w.konvois.size(), next);
        // Set even when the new kind has no chain, so that the convoy does not keep pointing into
        // the one it has left.
        c->nextOfOwner = None16;
        if (to != nullptr)
        {
            c->nextOfOwner = *to;
            *to = konvoi;
        }
    }
    c->kind = kind;
}

// Makes a convoy in the harbour of town, or at x and y on the sea if there is no such town; x and
// y do not place it when the town exists. It takes a free slot, links it to town and owner,
// empties what the last voyage left, adds the first ship and enters the convoy in the harbour or
// sea list. Returns None16 when no slot can be had, with nothing changed.
std::uint16_t World::AddKonvoi(std::int16_t x, std::int16_t y, std::uint8_t town, std::uint8_t owner,
                               std::uint16_t firstShip, std::uint8_t kind)
{
    WorldState& w = HeldState();
    CStadt* stadt = GetStadt(town);
    const bool shipValid = firstShip < w.schiffe.size();

    if (w.konvoiFreeHead >= w.konvois.size() && !GrowKonvois())
    {
        return None16;
    }
    const std::uint16_t i = w.konvoiFreeHead;
    CKonvoi& c = *w.konvois[i];
    // nextInTown is the free link up to here and the town link from here on, so the free head must
    // take its value before the field is overwritten.
    w.konvoiFreeHead = c.nextInTown;
    w.konvoiFree[i] = 0;
    c.nextInTown = None16;
    c.firstCaptive = None16;
    c.town = town;
    if (stadt != nullptr)
    {
        c.nextInTown = stadt->firstKonvoi;
        stadt->firstKonvoi = i;
        c.PlaceAt(stadt->WholeX(), stadt->WholeY());
        c.state = WARTEND;
        c.lastTown = town;
    }
    else
    {
        c.PlaceAt(x, y);
        c.state = AUF_SEE;
    }
    c.homePoint = {SeaMapWidth, 0};
    c.destinationTown = None8;

    if (owner < w.haendlerCount)
    {
        CHaendler& trader = w.haendler[owner];
        c.nextOfOwner = trader.firstKonvoi;
        trader.firstKonvoi = i;
        c.owner = owner;
        // A convoy of a human player flies 5 whatever the home nation of its trader; the others
        // take that nation. SetHaendlerNation rewrites the flag of the convoys a trader has by
        // then.
        c.flagNation = trader.kind == 0 ? 5 : trader.homeNation;
    }
    else
    {
        c.owner = None8;
        switch (kind)
        {
        case CONVOY_TRANSPORT:
            PushOnOwnChain(w, c, kind);
            break;
        case CONVOY_PIRATE:
        case CONVOY_UNIQUE_PIRATE:
            c.flagNation = 4;
            c.hostility = 0xF0;
            if (kind == CONVOY_UNIQUE_PIRATE)
            {
                // The argument is made of the first ship, the slot and the place, so it is the
                // same on every machine that holds the same world. Ship 10 in slot 4 at x 100 and
                // y 50 gives 290 + 68 + 150 = 508.
                const SeaPoint home =
                    RandomPointOnTownRoute(static_cast<std::uint32_t>(firstShip) * 29 +
                                           static_cast<std::uint32_t>(i) * 17 + static_cast<std::uint32_t>(x + y));
                c.homePoint = {home.x, home.y};
            }
            break;
        case CONVOY_PLAYER_PIRATE:
            c.flagNation = 4;
            if (shipValid)
            {
                // The field holds the owner of the first ship only for a while: 250 replaces it
                // below, once the ship has joined. Anything that needs this value has to read it
                // before that.
                c.destinationTown = w.schiffe[firstShip].owner;
            }
            PushOnOwnChain(w, c, kind);
            break;
        default:
            c.flagNation = None8;
            break;
        }
        if (kind == CONVOY_TREASURE || kind == CONVOY_MISSION)
        {
            c.flags |= KONVOI_FLAG_MISSION_MADE;
        }
    }

    // The slot may still lead to orders of the convoy that used it last. DeleteAutoorder moves
    // c.autoorder on to the next order each time, so the loop frees the whole chain and stops when
    // the link names no slot.
    while (IsAutoorderIndex(c.autoorder))
    {
        const std::uint16_t order = c.autoorder;
        DeleteAutoorder(order);
        if (c.autoorder == order)
        {
            // A link to an order that is not the slot's own: the new convoy must not inherit it.
            c.autoorder = None16;
        }
    }
    // The fields of one voyage start afresh.
    c.followTarget = None16;
    c.pendingEvent = None16;
    c.name = None16;
    c.autoRoute = false;
    c.routeLoops = false;
    c.enteredTown = false;
    c.stateCounter = 0;
    c.spareCrew = 0;
    c.spareCannons = 0;
    c.treasure = 0;
    c.autoRouteSum1 = 0;
    c.autoRouteSum2 = 0;
    c.nextActionTime = 0;
    c.lastStormHit = 0;
    c.captain = None16;
    c.morale = 0x40000;
    c.autoRouteStart = 0xFFFFFFFFu;
    c.cargoValue = 0;
    c.cargo.fill(0);
    c.weapons.fill(0);
    // A player pirate fleet sails armed: its shot and one hand weapon per sailor of its first ship. It is
    // equipped after the voyage's stocks are emptied, or it would put to sea with nothing.
    if (owner >= w.haendlerCount && kind == CONVOY_PLAYER_PIRATE)
    {
        c.weapons[2] = 500;
        if (shipValid)
        {
            c.weapons[0] = w.schiffe[firstShip].crew;
        }
    }
    c.kind = kind;
    // A convoy of kind CONVOY_CLONE starts without a ship, and its firstShip argument is not
    // attached.
    if (kind != CONVOY_CLONE)
    {
        c.AddSchiff(firstShip);
    }
    c.destinationTown = 250;
    if (stadt != nullptr)
    {
        // A convoy made in a town lies in its harbour; the local player's interface hears of it.
        c.InsertSorted(&g_HarbourList);
        c.OnCreatedInTown();
    }
    else
    {
        c.InsertSorted(&g_SeaList);
    }
    return i;
}

// Takes a convoy apart in a fixed order: ships, orders, town or island chain, owner chain,
// scheduled event, captain and captives, and last the free chain. Most steps read fields that a
// later one clears, so they cannot be swapped freely.
void World::DeleteKonvoi(std::uint16_t konvoi)
{
    WorldState& w = HeldState();
    if (konvoi >= w.konvois.size())
    {
        return;
    }
    CKonvoi& c = *w.konvois[konvoi];
    // A free slot is only cleared again; linking it once more would put it on the free chain
    // twice. Clear also runs at the end, after the slot has joined that chain, so CKonvoi::Clear
    // must leave nextInTown alone.
    if (IsKonvoiFree(konvoi))
    {
        c.Clear();
        return;
    }
    const std::uint8_t formerOwner = c.owner;

    c.Unlink();

    // DetachSchiff takes the ship off the head of this chain, so firstShip moves on by itself with
    // each round.
    while (c.firstShip < w.schiffe.size())
    {
        const std::uint16_t ship = c.firstShip;
        DetachSchiff(ship);
        if (c.firstShip == ship)
        {
            // The ship did not name this convoy; drop the rest of the chain rather than loop for ever.
            c.firstShip = None16;
        }
    }
    while (IsAutoorderIndex(c.autoorder))
    {
        const std::uint16_t order = c.autoorder;
        DeleteAutoorder(order);
        if (c.autoorder == order)
        {
            c.autoorder = None16;
        }
    }

    auto nextInTown = [&w](std::uint16_t i) -> std::uint16_t& { return w.konvois[i]->nextInTown; };
    // At a pirate island nextInTown links the island's visitors or its repairs instead of a town's
    // convoys. The state tells which of the two, so it has to be read before it is set to
    // KONVOI_STATE_CLEARED below.
    if (c.state == INSEL || c.state == INSELREP)
    {
        for (CPirateIsland* island : w.pirateIslands)
        {
            if (island != nullptr && UnlinkFromChain(c.state == INSEL ? island->visitorChain : island->repairChain,
                                                     konvoi, w.konvois.size(), nextInTown))
            {
                break;
            }
        }
    }
    else if (CStadt* town = GetStadt(c.town))
    {
        UnlinkFromChain(town->firstKonvoi, konvoi, w.konvois.size(), nextInTown);
        c.town = None8;
    }

    // Looked up here because owner, flagNation and kind, which decide the chain, are all
    // overwritten before the convoy is unlinked from it.
    std::uint16_t* ownerChain = OwnChainOf(w, c, c.kind);
    if (formerOwner < w.haendlerCount)
    {
        c.owner = None8;
    }
    else if (c.kind == CONVOY_UNIQUE_PIRATE)
    {
        CreditLostPirate(c);
    }
    c.flagNation = None8;
    if (ownerChain != nullptr)
    {
        UnlinkFromChain(*ownerChain, konvoi, w.konvois.size(),
                        [&w](std::uint16_t i) -> std::uint16_t& { return w.konvois[i]->nextOfOwner; });
    }
    c.nextOfOwner = None16;
    // The convoy's scheduled work goes with it, while the entry it holds is still its own.
    if (c.kind == CONVOY_TRANSPORT || c.kind == CONVOY_MISSION || c.kind == CONVOY_BUCCANEER)
    {
        CEreignisListe& queue = CEreignisListe::Get();
        const CEreignis* pending = queue.GetEntry(c.pendingEvent);
        // Event entries are addressed by index as well, so the entry is removed only if it names
        // this convoy; otherwise the event of another one would be lost.
        if (pending != nullptr && pending->GetConvoy() == konvoi)
        {
            queue.Remove(c.pendingEvent);
        }
    }
    c.pendingEvent = None16;
    c.state = KONVOI_STATE_CLEARED;
    c.kind = 255;
    // A split-off convoy's captain still commands the convoy it came from.
    if ((c.flags & KONVOI_FLAG_SPLIT_OFF) == 0)
    {
        ReleaseCaptain(c.captain);
    }
    // The release unlinks each captive; a chain that does not move on is cut rather than walked for ever.
    for (std::size_t steps = 0; c.firstCaptive < w.captains.size() && steps <= w.captains.size(); ++steps)
    {
        const std::uint16_t captive = c.firstCaptive;
        ReleaseCaptain(captive);
        if (c.firstCaptive == captive)
        {
            c.firstCaptive = None16;
        }
    }
    c.firstCaptive = None16;
    c.captain = None16;
    c.StopMoving();

    // The slot goes to the front of the free chain, so the next AddKonvoi reuses it first. Indices
    // kept elsewhere can therefore soon name a different convoy.
    c.nextInTown = w.konvoiFreeHead;
    w.konvoiFreeHead = konvoi;
    w.konvoiFree[konvoi] = 1;
    if (formerOwner < w.haendlerCount)
    {
        // Done after the convoy has left the owner's chain, so that a list built from that chain
        // no longer contains it.
        w.haendler[formerOwner].RebuildConvoyList();
    }
    c.Clear();
    // Sent last and with the index alone: a listener finds the slot already free and cleared.
    w.signals.konvoiDeleted.emit(konvoi);
}

// Changes the flag of a buccaneer convoy and moves it to the chain of the new nation. Other kinds
// are ignored, because their chain does not hang on the flag.
void World::SetConvoyNation(std::uint16_t konvoi, std::uint8_t nation)
{
    WorldState& w = HeldState();
    CKonvoi* c = GetKonvoi(konvoi);
    if (c == nullptr || c->kind != CONVOY_BUCCANEER || nation >= NationCount)
    {
        return;
    }
    auto next = [&w](std::uint16_t i) -> std::uint16_t& { return w.konvois[i]->nextOfOwner; };
    // Leaving the old chain has to come before flagNation changes, since the flag names it. With
    // the same nation again the convoy just moves to the front.
    if (c->flagNation < NationCount)
    {
        UnlinkFromChain(w.nations[c->flagNation].firstKonvoi, konvoi, w.konvois.size(), next);
    }
    c->nextOfOwner = w.nations[nation].firstKonvoi;
    w.nations[nation].firstKonvoi = konvoi;
    c->flagNation = nation;
}

// ---------------------------------------------------------------------------------------------------------------
// Ships

std::uint16_t World::GetSchiffTableSize()
{
    return static_cast<std::uint16_t>(HeldState().schiffe.size());
}

std::uint16_t World::GetSchiffFreeHead()
{
    return HeldState().schiffFreeHead;
}

CSchiff* World::GetLiveSchiff(std::uint32_t ship)
{
    // The parameter is 32 bits wide, so a large value is refused here instead of being cut down to
    // a valid index. A ship counts as live by its type, which DetachSchiff sets to SCHIFF_NONE.
    if (ship >= HeldState().schiffe.size())
        return nullptr;
    CSchiff& s = HeldState().schiffe[ship];
    return s.type != SCHIFF_NONE ? &s : nullptr;
}

// Takes a free slot and links the ship to its town and its owner, where these exist. No convoy is
// involved yet; AddKonvoi attaches a ship afterwards.
std::uint16_t World::AddSchiff(std::uint8_t town, std::uint8_t owner, std::uint8_t type)
{
    WorldState& w = HeldState();
    if (w.schiffFreeHead >= w.schiffe.size() && !GrowSchiffe())
    {
        return None16;
    }
    const std::uint16_t i = w.schiffFreeHead;
    CSchiff& ship = w.schiffe[i];
    // The free link has to be saved before the record is replaced below, which wipes it.
    w.schiffFreeHead = ship.next;
    w.schiffFree[i] = 0;
    // A new ship starts from a fresh record, whatever the slot held before (a detached ship leaves state 16).
    ship = CSchiff{};

    ship.town = town;
    if (CStadt* stadt = GetStadt(town))
    {
        ship.next = stadt->firstShip;
        stadt->firstShip = i;
    }
    else
    {
        ship.next = None16;
    }
    ship.owner = owner;
    if (owner < w.haendlerCount)
    {
        ship.nextOfOwner = w.haendler[owner].firstShip;
        w.haendler[owner].firstShip = i;
    }
    else
    {
        ship.nextOfOwner = None16;
    }
    ship.type = type;
    // The hull is the type's factor times 655360, so a factor of 50 gives 32768000. The product is
    // 32 bits wide, which leaves room for factors up to 3276. Sails start at the same value as the
    // hull.
    const std::int32_t hull = static_cast<std::int32_t>(CSchiff::TypeValues(type).hullFactor) * 655360;
    ship.maxHull = hull;
    ship.hull = hull;
    ship.sails = hull;
    ship.builtAt = w.clock;
    return i;
}

// Takes a ship off its convoy or town chain and its owner's chain and frees the slot. The record
// stays in the table with type SCHIFF_NONE, so GetLiveSchiff answers null for it.
void World::DetachSchiff(std::uint16_t ship)
{
    WorldState& w = HeldState();
    if (ship >= w.schiffe.size())
    {
        return;
    }
    auto next = [&w](std::uint16_t i) -> std::uint16_t& { return w.schiffe[i].next; };
    // A second detach would put the slot on the free chain twice and hand it out to two owners.
    if (w.schiffFree[ship] != 0)
    {
        return;
    }
    CSchiff& s = w.schiffe[ship];
    // Town and convoy chains share the link next, so a ship can be on only one of them. The convoy
    // is asked first, and the town chain is searched only for a ship without a convoy.
    if (CKonvoi* konvoi = GetKonvoi(s.convoy))
    {
        UnlinkFromChain(konvoi->firstShip, ship, w.schiffe.size(), next);
    }
    else if (CStadt* town = GetStadt(s.town))
    {
        UnlinkFromChain(town->firstShip, ship, w.schiffe.size(), next);
    }
    if (s.owner < w.haendlerCount)
    {
        UnlinkFromChain(w.haendler[s.owner].firstShip, ship, w.schiffe.size(),
                        [&w](std::uint16_t i) -> std::uint16_t& { return w.schiffe[i].nextOfOwner; });
    }
    s.type = SCHIFF_NONE;
    s.owner = None8;
    s.town = None8;
    s.convoy = 255;
    s.state = 16;
    s.nextOfOwner = None16;
    // From here on next is the free link, so the chains above must have been left already.
    s.next = w.schiffFreeHead;
    w.schiffFreeHead = ship;
    w.schiffFree[ship] = 1;
}

// ---------------------------------------------------------------------------------------------------------------
// Traders and trading posts

std::uint16_t World::GetHaendlerCount()
{
    return HeldState().haendlerCount;
}

std::uint16_t World::GetHaendlerCapacity()
{
    return static_cast<std::uint16_t>(HeldState().haendler.size());
}

CHaendler* World::GetHaendler(std::uint16_t trader)
{
    // The limit is the number of traders, not the table size: the slots above it are spare
    // capacity and stand for no trader.
    return trader < HeldState().haendlerCount ? &HeldState().haendler[trader] : nullptr;
}

// Traders are appended and not freed one by one, so the count is the next index and there is no
// free chain. Growing the table moves the records, and a CHaendler pointer taken before is then no
// longer good.
std::uint16_t World::AddHaendler()
{
    WorldState& w = HeldState();
    if (w.haendlerCount >= w.haendler.size())
    {
        const std::uint16_t newSize = NextSize(w.haendler.size(), HaendlerFirstSize, HaendlerGrowth);
        if (newSize == 0)
        {
            return None16;
        }
        w.haendler.resize(newSize);
        for (std::size_t i = 0; i < newSize; ++i)
        {
            w.haendler[i].ownIndex = static_cast<std::uint16_t>(i);
        }
    }
    const std::uint16_t i = w.haendlerCount;
    CHaendler& trader = w.haendler[i];
    trader.ownIndex = i;
    trader.homeNation = None8;
    trader.routePoints.Clear();
    trader.lastLink = None16;
    ++w.haendlerCount;
    return i;
}

// Gives a trader a nation and puts it at the head of that nation's chain, and its convoys take the
// new flag. keep skips leaving the old chain, so it fits only a trader that is on none; otherwise
// the trader would stand in two chains through one link.
void World::SetHaendlerNation(std::uint16_t trader, std::uint8_t nation, bool keep)
{
    WorldState& w = HeldState();
    if (trader >= w.haendlerCount || nation >= NationCount)
    {
        return;
    }
    auto next = [&w](std::uint16_t i) -> std::uint16_t& { return w.haendler[i].nextOfNation; };
    if (!keep)
    {
        // All nations are searched instead of trusting homeNation, which is None8 for a new
        // trader.
        for (CNation& n : w.nations)
        {
            UnlinkFromChain(n.firstHaendler, trader, w.haendlerCount, next);
        }
    }
    CHaendler& h = w.haendler[trader];
    h.homeNation = nation;
    h.nextOfNation = w.nations[nation].firstHaendler;
    w.nations[nation].firstHaendler = trader;
    std::size_t steps = 0;
    for (std::uint16_t k = h.firstKonvoi; k < w.konvois.size() && steps++ < w.konvois.size();
         k = w.konvois[k]->nextOfOwner)
    {
        CKonvoi& c = *w.konvois[k];
        c.flagNation = nation;
        if (c.kind == CONVOY_PLAYER)
        {
            // The kind may be written directly, without SetKonvoiKind, because an owned convoy
            // stays on its trader's chain whatever its kind.
            c.kind = CONVOY_AI_TRADER;
        }
    }
}

std::uint16_t World::GetKontorTableSize()
{
    return static_cast<std::uint16_t>(HeldState().kontore.size());
}

CKontor* World::GetKontorByIndex(std::uint16_t post)
{
    return post < HeldState().kontore.size() ? &HeldState().kontore[post] : nullptr;
}

// Makes a trading post and links it to its trader and its town. It does not look for a post the
// trader already has there; GetKontor does that before it calls this.
std::uint16_t World::AddKontor(std::uint16_t trader, std::uint8_t town)
{
    WorldState& w = HeldState();
    CStadt* stadt = GetStadt(town);
    if (trader >= w.haendlerCount || stadt == nullptr)
    {
        return None16;
    }
    if (w.kontorFreeHead >= w.kontore.size() && !GrowKontore())
    {
        return None16;
    }
    const std::uint16_t i = w.kontorFreeHead;
    CKontor& post = w.kontore[i];
    // The free link is nextOfTrader, which becomes the trader's link four lines on, so it is saved
    // first.
    w.kontorFreeHead = post.nextOfTrader;
    post.ownIndex = i;
    post.owner = static_cast<std::uint8_t>(trader);
    post.town = town;
    post.nextOfTrader = w.haendler[trader].firstKontor;
    w.haendler[trader].firstKontor = i;
    post.nextInTown = stadt->firstKontor;
    stadt->firstKontor = i;
    if (IsHumanTrader(trader))
    {
        MovePlayerKontorLast(town);
    }
    return i;
}

// Searches the posts of the town for one of this trader and, if create is set, makes one when
// there is none. The pointer is good only until the post table grows; null means no such trader or
// town, no post, or no room for a new one.
CKontor* World::GetKontor(std::uint16_t trader, std::uint8_t town, bool create)
{
    WorldState& w = HeldState();
    CStadt* stadt = GetStadt(town);
    if (trader >= w.haendlerCount || stadt == nullptr)
    {
        return nullptr;
    }
    std::size_t steps = 0;
    for (std::uint16_t k = stadt->firstKontor; k < w.kontore.size() && steps++ < w.kontore.size();
         k = w.kontore[k].nextInTown)
    {
        if (w.kontore[k].owner == trader)
        {
            return &w.kontore[k];
        }
    }
    return create ? GetKontorByIndex(AddKontor(trader, town)) : nullptr;
}

// Moves the first human player's post on the town's chain to its end. In the chain 4, 7, 2 with 7
// the player's, the link of 4 is set to 2 and the link of 2 to 7, giving 4, 2, 7.
void World::MovePlayerKontorLast(std::uint8_t town)
{
    WorldState& w = HeldState();
    CStadt* stadt = GetStadt(town);
    if (stadt == nullptr)
    {
        return;
    }
    const std::size_t size = w.kontore.size();
    // Points at the link rather than at a post, so the head of the chain and the links inside it
    // are changed in the same way.
    std::uint16_t* link = &stadt->firstKontor;
    std::size_t steps = 0;
    while (*link < size && steps++ < size && !IsHumanTrader(w.kontore[*link].owner))
    {
        link = &w.kontore[*link].nextInTown;
    }
    if (*link >= size)
    {
        return;
    }
    const std::uint16_t moved = *link;
    *link = w.kontore[moved].nextInTown;
    // The step count runs on from the first walk, so the bound of 2 * size covers both walks and
    // still ends on a looped chain.
    while (*link < size && steps++ < 2 * size)
    {
        link = &w.kontore[*link].nextInTown;
    }
    *link = moved;
    w.kontore[moved].nextInTown = None16;
}

// Hands a post to another trader: the old one leaves both its chains, its contents go into the new
// owner's post in that town, made if need be, and the old slot is freed.
void World::TransferKontor(std::uint16_t from, std::uint8_t town, std::uint16_t to)
{
    WorldState& w = HeldState();
    CStadt* stadt = GetStadt(town);
    CKontor* old = GetKontor(from, town, false);
    if (to >= w.haendlerCount || old == nullptr)
    {
        return;
    }
    // The index is taken from the address now, because it still names the record after the table
    // has grown and the pointer does not.
    const auto oldIndex = static_cast<std::uint16_t>(old - w.kontore.data());
    UnlinkFromChain(w.haendler[from].firstKontor, oldIndex, w.kontore.size(),
                    [&w](std::uint16_t i) -> std::uint16_t& { return w.kontore[i].nextOfTrader; });
    UnlinkFromChain(stadt->firstKontor, oldIndex, w.kontore.size(),
                    [&w](std::uint16_t i) -> std::uint16_t& { return w.kontore[i].nextInTown; });
    // The new owner's post may grow the table, which moves the records.
    CKontor* target = GetKontor(to, town, true);
    old = &w.kontore[oldIndex];
    if (target != nullptr)
    {
        target->Absorb(*old);
    }
    // Whatever businesses the old record still holds are deleted before the record is overwritten,
    // when the link to them is lost.
    if (old->businesses)
    {
        old->businesses->DeleteChain();
    }
    // The freed record keeps nothing of the old post, so that a post made in it later starts empty.
    *old = CKontor();
    old->nextOfTrader = w.kontorFreeHead;
    old->nextInTown = w.kontorFreeHead;
    w.kontorFreeHead = oldIndex;
}

std::uint8_t World::GetHighestRank()
{
    // When bit 0 of the session mode is set, only the local trader's rank counts; otherwise the
    // highest among the human traders does. With no such trader the answer is 0.
    NetGame& session = GetNetGame();
    if ((session.GetSessionMode() & 1) != 0)
    {
        const std::uint32_t local = session.GetLocalTraderIndex();
        return local < HeldState().haendlerCount ? HeldState().haendler[local].GetRank() : 0;
    }
    std::uint8_t highest = 0;
    for (std::uint16_t t = 0; t < HeldState().haendlerCount; ++t)
    {
        if (IsHumanTrader(t))
        {
            highest = std::max(highest, HeldState().haendler[t].GetRank());
        }
    }
    return highest;
}

// ---------------------------------------------------------------------------------------------------------------
// Captains and people

std::uint16_t World::GetCaptainTableSize()
{
    return static_cast<std::uint16_t>(HeldState().captains.size());
}

CCaptain* World::GetCaptain(std::uint16_t captain)
{
    return captain < HeldState().captains.size() ? &HeldState().captains[captain] : nullptr;
}

CCaptain* World::GetLiveCaptain(std::uint32_t captain)
{
    WorldState& w = HeldState();
    if (captain >= w.captains.size())
        return nullptr;
    // The free mark decides here, where GetCaptain would also hand out a released slot.
    return w.captainFree[captain] != 0 ? nullptr : &w.captains[captain];
}

std::uint16_t World::AddCaptain()
{
    WorldState& w = HeldState();
    if (w.captainFreeHead >= w.captains.size() && !GrowCaptains())
    {
        return None16;
    }
    const std::uint16_t i = w.captainFreeHead;
    // The free link must be read before Reset, which may clear it. The captain is then on no chain
    // yet; the caller has to link it to a town or a convoy.
    w.captainFreeHead = w.captains[i].next;
    w.captainFree[i] = 0;
    w.captains[i].Reset();
    return i;
}

// Takes a captain from wherever it stands, drops its event and frees the slot. A slot that is
// already free is left alone, so a second release cannot put it on the free chain twice.
void World::ReleaseCaptain(std::uint16_t captain)
{
    WorldState& w = HeldState();
    auto next = [&w](std::uint16_t i) -> std::uint16_t& { return w.captains[i].next; };
    if (captain >= w.captains.size() || w.captainFree[captain] != 0)
    {
        return;
    }
    CCaptain& c = w.captains[captain];
    if (CKonvoi* konvoi = GetKonvoi(c.GetConvoy()))
    {
        // Aboard a convoy, a captain with a valid nation is one of its captives and is chained to
        // them; one without is its commander and is held directly by index. Reset clears this, so
        // it must be settled first.
        if (c.nation < NationCount)
        {
            UnlinkFromChain(konvoi->firstCaptive, captain, w.captains.size(), next);
        }
        else
        {
            konvoi->captain = None16;
        }
    }
    else if (CStadt* town = GetStadt(c.GetTown()))
    {
        UnlinkFromChain(town->firstCaptain, captain, w.captains.size(), next);
    }
    CEreignisListe& queue = CEreignisListe::Get();
    // The entry is removed only if it has one of these two types, since the index could by now
    // name an event of another sort.
    if (const CEreignis* pending = queue.GetEntry(c.pendingEvent);
        pending != nullptr &&
        (pending->type == EREIGNIS_WORLD_CAPTAIN_LEVELUP || pending->type == EREIGNIS_WORLD_UPGRADE_UNIQUE_PIRATE))
    {
        queue.Remove(c.pendingEvent);
    }
    c.Reset();
    c.next = w.captainFreeHead;
    w.captainFreeHead = captain;
    w.captainFree[captain] = 1;
    queue.RemoveCaptainLevelUp(captain);
}

std::uint16_t World::GetNPCTableSize()
{
    return static_cast<std::uint16_t>(HeldState().npcs.size());
}

CNPC* World::GetNPC(std::uint16_t npc)
{
    return npc < HeldState().npcs.size() ? &HeldState().npcs[npc] : nullptr;
}

std::uint16_t World::AddNPC()
{
    WorldState& w = HeldState();
    if (w.npcFreeHead >= w.npcs.size() && !GrowNPCs())
    {
        return None16;
    }
    const std::uint16_t i = w.npcFreeHead;
    // Here the free link is read after Reset, so CNPC::Reset must leave next as it is. AddCaptain
    // and AddAutoorder read theirs first and do not rely on that.
    w.npcs[i].Reset();
    w.npcFreeHead = w.npcs[i].next;
    w.npcs[i].next = None16;
    w.npcs[i].index = i;
    return i;
}

std::uint16_t World::GetNPCFreeHead()
{
    return HeldState().npcFreeHead;
}

// Frees a person's slot; one already on the free chain is left alone, or it would be linked twice.
// Missions, town chain and pending event are dealt with while the record still names them, then it
// is reset.
void World::RemoveNPC(std::uint16_t npc)
{
    WorldState& w = HeldState();
    if (npc >= w.npcs.size() ||
        OnChain(w.npcFreeHead, npc, w.npcs.size(), [&](std::uint16_t i) { return w.npcs[i].next; }))
    {
        return;
    }
    CNPC& person = w.npcs[npc];
    person.DetachAllMissions();
    if (CStadt* stadt = GetStadt(person.town))
    {
        UnlinkFromChain(stadt->firstNPC, npc, w.npcs.size(),
                        [&](std::uint16_t i) -> std::uint16_t& { return w.npcs[i].next; });
    }
    if (person.pendingEvent != None16)
    {
        CEreignisListe::Get().Remove(person.pendingEvent);
    }
    person.Reset();
    person.next = w.npcFreeHead;
    w.npcFreeHead = npc;
}

// Puts the person at the head of the target town's chain. If it is already in that town, it is
// unlinked and comes back at the front. An unknown town changes nothing.
void World::MoveNPCToTown(std::uint16_t npc, std::uint8_t town)
{
    WorldState& w = HeldState();
    CStadt* target = GetStadt(town);
    if (npc >= w.npcs.size() || target == nullptr)
    {
        return;
    }
    CNPC& person = w.npcs[npc];
    auto next = [&w](std::uint16_t i) -> std::uint16_t& { return w.npcs[i].next; };
    // Whatever its type, a person that stands in its town's chain leaves it, or it would stand in two chains.
    if (CStadt* old = GetStadt(person.town))
    {
        UnlinkFromChain(old->firstNPC, npc, w.npcs.size(), next);
    }
    person.next = target->firstNPC;
    target->firstNPC = npc;
    person.town = town;
}

// ---------------------------------------------------------------------------------------------------------------
// Pirate islands and storms

std::uint8_t World::GetPirateIslandCount()
{
    return static_cast<std::uint8_t>(HeldState().pirateIslands.size());
}

CPirateIsland* World::GetPirateIsland(std::uint8_t island)
{
    return island < HeldState().pirateIslands.size() ? HeldState().pirateIslands[island] : nullptr;
}

std::uint8_t World::AddPirateIsland(const std::uint32_t* arguments)
{
    std::vector<CPirateIsland*>& islands = HeldState().pirateIslands;
    auto free = std::find(islands.begin(), islands.end(), nullptr);
    // The slot is worked out before the table grows, since resizing makes the iterator invalid.
    // When nothing was free it equals the old size, which is the first slot added.
    std::size_t slot = static_cast<std::size_t>(free - islands.begin());
    if (free == islands.end())
    {
        // The table holds 8-bit indexes; 255 stays "none".
        if (islands.size() + PirateIslandGrowth > None8)
        {
            return None8;
        }
        islands.resize(islands.size() + PirateIslandGrowth, nullptr);
    }
    // Held by the smart pointer until Init is through, so an exception there frees the island and
    // leaves the slot empty.
    auto island = std::make_unique<CPirateIsland>();
    island->Init(arguments, static_cast<std::uint8_t>(slot));
    islands[slot] = island.release();
    return static_cast<std::uint8_t>(slot);
}

std::uint16_t World::GetUnwetterCount()
{
    return static_cast<std::uint16_t>(HeldState().unwetter.size());
}

CUnwetter* World::GetUnwetter(std::uint16_t storm)
{
    return storm < HeldState().unwetter.size() ? HeldState().unwetter[storm] : nullptr;
}

// Uses the lowest empty slot or appends new ones, and the storm enters the table only once Init is
// done. The table owns it until DeleteUnwetter or a clearing of the world.
std::uint16_t World::AddUnwetter(const std::uint32_t* arguments)
{
    std::vector<CUnwetter*>& storms = HeldState().unwetter;
    if (storms.empty())
    {
        storms.assign(UnwetterFirstSize, nullptr);
    }
    auto free = std::find(storms.begin(), storms.end(), nullptr);
    std::size_t slot = static_cast<std::size_t>(free - storms.begin());
    if (free == storms.end())
    {
        storms.resize(storms.size() + UnwetterGrowth, nullptr);
    }
    auto storm = std::make_unique<CUnwetter>();
    storm->Init(static_cast<std::uint16_t>(slot), arguments);
    storms[slot] = storm.release();
    return static_cast<std::uint16_t>(slot);
}

void World::DeleteUnwetter(std::uint16_t storm)
{
    std::vector<CUnwetter*>& storms = HeldState().unwetter;
    // The slot is emptied but stays in the table, so the other storms keep their indices and the
    // next storm can take it. Deleting an already empty slot does no harm.
    if (storm < storms.size())
    {
        delete storms[storm];
        storms[storm] = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Sea markers

std::uint16_t World::GetSeamarkerTableSize()
{
    return static_cast<std::uint16_t>(HeldState().seamarkers.size());
}

std::uint16_t World::GetSeamarkerUsedChain()
{
    return HeldState().seamarkerUsedChain;
}

CSeamarker* World::GetSeamarker(std::uint16_t marker)
{
    return marker < HeldState().seamarkers.size() ? HeldState().seamarkers[marker] : nullptr;
}

// Moves a slot from the free chain to the chain of used markers; both run through nextMarker, so
// the free head takes the link before it is overwritten.
std::uint16_t World::AddSeamarker()
{
    WorldState& w = HeldState();
    if (w.seamarkerFreeHead >= w.seamarkers.size())
    {
        // The marker code addresses its slots with a byte; 255 slots are the most it can have.
        if (w.seamarkers.size() + SeamarkerGrowth > SeamarkerMaxSlots)
        {
            return None16;
        }
        GrowSeamarkers();
    }
    const std::uint16_t i = w.seamarkerFreeHead;
    CSeamarker& marker = *w.seamarkers[i];
    w.seamarkerFreeHead = marker.nextMarker;
    marker.nextMarker = w.seamarkerUsedChain;
    w.seamarkerUsedChain = i;
    return i;
}

std::uint16_t World::GetSeamarkerFreeHead()
{
    return HeldState().seamarkerFreeHead;
}

void World::RemoveSeamarker(std::uint16_t id)
{
    WorldState& w = HeldState();
    const std::size_t size = w.seamarkers.size();
    auto next = [&](std::uint16_t i) -> std::uint16_t& { return w.seamarkers[i]->nextMarker; };
    // Markers have no free marks, so the free chain itself is walked. Without this a marker
    // removed twice would be announced and linked twice.
    if (id >= size || OnChain(w.seamarkerFreeHead, id, size, next))
    {
        return;
    }
    CSeamarker& marker = *w.seamarkers[id];
    marker.Unlink();
    UnlinkFromChain(w.seamarkerUsedChain, id, size, next);
    // Listeners hear of it before Reset, while the marker still holds its values; Clear does the
    // same before it deletes one.
    SeamarkerHidden.emit(id);
    marker.Reset();
    marker.nextMarker = w.seamarkerFreeHead;
    w.seamarkerFreeHead = id;
}

// ---------------------------------------------------------------------------------------------------------------
// Automatic orders

std::uint16_t World::GetAutoorderTableSize()
{
    return static_cast<std::uint16_t>(HeldState().autoorders.size());
}

bool World::IsAutoorderIndex(std::uint16_t order)
{
    // Says only that the slot exists, not that an order is in use there. The loops that empty a
    // convoy's orders take it as their end condition.
    return order < HeldState().autoorders.size();
}

CAutoorder* World::GetAutoorder(std::uint16_t order)
{
    return order < HeldState().autoorders.size() ? &HeldState().autoorders[order] : nullptr;
}

std::uint16_t World::AddAutoorder()
{
    WorldState& w = HeldState();
    if (w.autoorderFreeHead >= w.autoorders.size() && !GrowAutoorders())
    {
        return None16;
    }
    const std::uint16_t i = w.autoorderFreeHead;
    CAutoorder& order = w.autoorders[i];
    // The free link is saved before Reset, and next is then set to None16 so that the order ends
    // its chain until the caller links it.
    w.autoorderFreeHead = order.next;
    order.Reset();
    order.next = None16;
    order.ownIndex = i;
    return i;
}

// Removes one order from its convoy's chain and frees the slot. The record does not know what
// points to it, so the other orders are searched first and then the convoys.
void World::DeleteAutoorder(std::uint16_t order)
{
    WorldState& w = HeldState();
    const std::size_t size = w.autoorders.size();
    if (order >= size || OnChain(w.autoorderFreeHead, order, size,
                                 [&w](std::uint16_t i) -> std::uint16_t& { return w.autoorders[i].next; }))
    {
        return;
    }
    CAutoorder& record = w.autoorders[order];
    bool unlinked = false;
    for (CAutoorder& other : w.autoorders)
    {
        if (&other != &record && other.next == order)
        {
            other.next = record.next;
            unlinked = true;
            break;
        }
    }
    // No order leads to this one, so it can only be the first of a convoy. With a convoy leading
    // to 4 and 4 to 9, deleting 4 makes 9 the first; deleting 9 then leaves no valid index, and
    // the values of the automatic route are reset.
    if (!unlinked)
    {
        for (CKonvoi* konvoi : w.konvois)
        {
            if (konvoi->autoorder == order)
            {
                konvoi->autoorder = record.next;
                if (konvoi->autoorder >= size)
                {
                    konvoi->autoRouteSum1 = 0;
                    konvoi->autoRouteSum2 = 0;
                    konvoi->autoRouteStart = 0xFFFFFFFFu;
                }
                break;
            }
        }
    }
    record.Reset();
    record.next = w.autoorderFreeHead;
    w.autoorderFreeHead = order;
}

// ---------------------------------------------------------------------------------------------------------------
// Distances

void World::SetTownDistances(const std::uint16_t* matrix)
{
    WorldState& w = HeldState();
    // The matrix must hold townCount * townCount values, row by row, and townCount is read here,
    // so the towns have to be added before this is called. With three towns nine values are
    // copied, and the distance from town 1 to town 2 lies at 1 * 3 + 2 = 5.
    const std::size_t n = static_cast<std::size_t>(w.townCount) * w.townCount;
    w.distances.assign(matrix, matrix + n);
}

std::uint16_t World::GetTownDistance(std::uint8_t a, std::uint8_t b)
{
    WorldState& w = HeldState();
    // A distance of 0 also means that a town does not exist or that no matrix has been set, so
    // callers cannot tell these from a true 0.
    if (a >= w.townCount || b >= w.townCount || w.distances.empty())
    {
        return 0;
    }
    // Towns founded after the matrix was set have no row yet.
    const std::size_t at = static_cast<std::size_t>(a) * w.townCount + b;
    return at < w.distances.size() ? w.distances[at] : 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Unique-pirate reports

CUPReport* World::GetUPReportRecord(std::uint8_t report)
{
    return report < UPReportCount ? &HeldState().upReports[report] : nullptr;
}

std::uint8_t World::GetUPReportCount()
{
    return HeldState().upReportCount;
}

// ---------------------------------------------------------------------------------------------------------------
// World flags

void World::SetEntityFlags(std::uint32_t bits, std::uint16_t entity)
{
    // Each entity has at most one entry: bits for a known one are merged into it, and only a new
    // one gets a node at the head. An entity that is no mission instance is refused, since Tick
    // sends its daily event to it.
    WorldState& w = HeldState();
    if (bits == 0 || entity >= MissionHandler::Get().GetInstanceCount())
    {
        return;
    }
    for (WorldFlagEntry* entry = w.flagList; entry != nullptr; entry = entry->next)
    {
        if (entry->entity == entity)
        {
            entry->flags |= bits;
            return;
        }
    }
    // The save counts the list in a byte: one entry more would leave a game that can no longer be saved.
    if (w.flagCount >= MaxFlagEntries)
    {
        return;
    }
    w.flagList = new WorldFlagEntry{bits, entity, w.flagList};
    ++w.flagCount;
}

// Takes the bits from the entity's entry and drops the entry when none are left. Flags 6 less 2
// leaves 4 and the entry stays; less 4 as well leaves 0 and it is deleted. Walking by the address
// of the link lets the head go the same way as any other node.
void World::ClearEntityFlags(std::uint32_t bits, std::uint16_t entity)
{
    WorldState& w = HeldState();
    for (WorldFlagEntry** link = &w.flagList; *link != nullptr; link = &(*link)->next)
    {
        WorldFlagEntry* entry = *link;
        if (entry->entity != entity)
        {
            continue;
        }
        entry->flags &= ~bits;
        if (entry->flags == 0)
        {
            *link = entry->next;
            delete entry;
            --w.flagCount;
        }
        return;
    }
}

const WorldFlagEntry* World::GetFlagListHead()
{
    return HeldState().flagList;
}

std::uint8_t World::GetFlagCount()
{
    return HeldState().flagCount;
}

// ---------------------------------------------------------------------------------------------------------------
// Queries

bool World::IsShipTypeAvailable(std::uint8_t type)
{
    // The three types appear from 1590, 1610 and 1630 on; every other type is open from the start.
    // The year is the derived field, so it changes with the date and not with the clock alone.
    const std::uint16_t year = HeldState().year;
    switch (type)
    {
    case SCHIFF_KRIEGSFREGATTE:
        return year > 1589;
    case SCHIFF_LINIENSCHIFF:
        return year > 1609;
    case SCHIFF_HANDELSFLEUTE:
        return year > 1629;
    default:
        return true;
    }
}

// Three types stand under another type when displayed, the rest under their own. The ship itself
// keeps its type, so the result should not be written back to it.
std::uint8_t World::MapShipTypeForDisplay(std::uint8_t type)
{
    switch (type)
    {
    case SCHIFF_KRIEGSFREGATTE:
        return SCHIFF_KARACKE;
    case SCHIFF_HANDELSFLEUTE:
        return SCHIFF_BARKE;
    case SCHIFF_RETTUNGSBOOT:
        return SCHIFF_PINASSE;
    default:
        return type;
    }
}

void World::SetKind38Chain(std::uint16_t head)
{
    // Replaces the head alone; the convoys' nextOfOwner links must already form the chain it
    // starts. The same goes for the two setters below.
    HeldState().kind38Chain = head;
}

void World::SetKind5Chain(std::uint16_t head)
{
    HeldState().kind5Chain = head;
}

void World::SetKind7Chain(std::uint16_t head)
{
    HeldState().kind7Chain = head;
}

void World::SetUPReportCount(std::uint8_t count)
{
    // Held to UPReportCount, so a loop that runs up to the count stays inside the table of
    // reports.
    HeldState().upReportCount = std::min<std::uint8_t>(count, UPReportCount);
}

void World::SetNewWorld(bool on)
{
    HeldState().newWorld = on ? 1 : 0;
}

// Sets the clock and the date together and removes the towns. Convoys, ships, traders and the
// other tables are not touched, nor is the mark read by IsNewWorld; Reset is what empties the
// rest.
void World::StartNewWorld(GameTime start)
{
    WorldState& w = HeldState();
    w.clock = start;
    RecomputeDate();
    for (CStadt*& town : w.towns)
    {
        delete town;
        town = nullptr;
    }
    w.townCount = 0;
}

// Replaces the high byte and keeps the low one: 0x1234 with 0x56 becomes 0x5634.
void PackIndexWord(std::uint16_t& out, std::uint8_t high)
{
    out = static_cast<std::uint16_t>((out & 0xFF) + high * 256);
}

// Returns the due time of a queued EREIGNIS_SPIELENDE event, not merely whether there is one, and
// 0 when none is queued. The condition accepts every event, so the type alone decides.
GameTime HasQueuedEventType31()
{
    const CEreignisListe& queue = CEreignisListe::Get();
    const std::uint16_t end = queue.Find(EREIGNIS_SPIELENDE, [](const CEreignis&) { return true; });
    return end != CEreignisListe::None ? queue.GetEntry(end)->due : 0;
}

namespace
{
// The automatic-route switch: on from the start; the game never turns it off.
bool s_autoRouteFlag = true;
} // namespace

bool GetAutoRouteFlag()
{
    return s_autoRouteFlag;
}

void SetAutoRouteFlag(bool on)
{
    s_autoRouteFlag = on;
}
