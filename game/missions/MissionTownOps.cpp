// The mission programs' persons, town figures, routes and town choices, and the cut of a town's businesses.
//
// Fields the operations name by role, as the records hold them:
//
// | role                                   | field                                   |
// |----------------------------------------|-----------------------------------------|
// | town: business figure (4 per unit)     | `population`                            |
// | town: counter of released businesses   | the settler stock `stock.amount[NWare::SIEDLER]` |
// | post: business figure                  | `workers`                               |
// | post: business reduction               | `CKontor::ReduceWorkers`                |
// | trader: group field                    | `kind` (0 a player's house)             |
// | person: event of its end date          | `pendingEvent`                          |

#include "Ereignis.h"
#include "EreignisListe.h"
#include "FixedPoint32.h"
#include "Haendler.h"
#include "Kontor.h"
#include "MissionHandler.h"
#include "NPC.h"
#include "Nation.h"
#include "Namensregister.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "Ware.h"
#include "WareBaseValue.h"
#include "World.h"

#include <algorithm>
#include <vector>

namespace
{
// A person's end-date event comes this many ticks before the end, so that the person can still take leave.
constexpr std::uint32_t EndDateLead = 10;

// Null for an index past the last town; the functions below use it to turn down towns that
// programs name wrongly.
CStadt* TownAt(std::uint8_t town)
{
    return town < World::GetTownCount() ? World::GetStadt(town) : nullptr;
}

// Queues the event for 10 ticks before the end, so an end date of 1000 fires at 990. It carries
// the person at offset 0, which SetPersonEndDate later compares, and the mission slot at offset 2.
std::uint16_t QueueEndDate(std::uint16_t person, std::uint16_t slot, std::uint32_t endDate)
{
    const std::uint16_t index = CEreignisListe::Get().AddGetIndex(endDate - EndDateLead);
    if (CEreignis* entry = CEreignisListe::Get().GetEntry(index))
    {
        entry->type = EREIGNIS_NPC_ENDDATE;
        entry->SetU16(0, person);
        entry->SetU16(2, slot);
    }
    return index;
}

// Takes workers out of the posts in proportion to their own, through one accumulator; the number taken.
std::int32_t Reduce(const std::vector<CKontor*>& posts, std::uint32_t share, std::uint32_t sum)
{
    // One accumulator goes through all the posts, so the order of the posts can matter to how many
    // workers each one loses.
    FixedPoint32 accumulator;
    std::int32_t taken = 0;
    for (CKontor* post : posts)
    {
        const std::int32_t before = post->workers;
        // A group without workers makes no call at all, so ReduceWorkers does not get a sum of 0
        // from here.
        if (before > 0)
            post->ReduceWorkers(accumulator, share, sum);
        // Counts what really left the post, which need not equal the share asked for.
        taken += before - post->workers;
    }
    return taken;
}
} // namespace

// Ten times the base value; wares from 20 on lie outside the range served and give 0.
std::uint32_t MissionHandler::GetWareMissionValue(std::uint32_t ware)
{
    return ware < 20 ? static_cast<std::uint32_t>(WareBaseValue[ware]) * 10 : 0;
}

// Adds the first threshold of wares 0 to 4; an unknown town skips the loop and gives 0.
std::uint32_t MissionHandler::GetTownBasicStock(std::uint8_t town) const
{
    const CStadt* stadt = TownAt(town);
    std::uint32_t sum = 0;
    for (std::size_t w = 0; stadt != nullptr && w < 5; ++w)
        sum += static_cast<std::uint32_t>(stadt->thresholds[w][0]);
    return sum;
}

// Finds the two wares of the first five with the lowest supply level, each with its first
// threshold in thousands. An unknown town leaves all four outputs as the caller set them.
void MissionHandler::GetTownWorstSupplied(std::uint8_t town, std::int32_t& ware1, std::int32_t& figure1,
                                          std::int32_t& ware2, std::int32_t& figure2) const
{
    const CStadt* stadt = TownAt(town);
    if (stadt == nullptr)
        return;
    // A local copy, since the first pass overwrites the level of the ware it picks.
    std::int32_t level[5];
    for (std::uint32_t w = 0; w < 5; ++w)
        level[w] = stadt->GetSupplyLevel(w).Raw();
    const auto pass = [&](std::int32_t& ware, std::int32_t& figure)
    {
        // Levels above 10.0 are not considered; if no level qualifies, ware 0 is reported. With
        // levels 2, 1, 1, 3 and 4 the first pass picks ware 2 and the second ware 1.
        std::int32_t lowest = FixedPoint16::FromInt(10).Raw();
        ware = 0;
        // On equal levels the later ware wins.
        for (std::int32_t w = 0; w < 5; ++w)
        {
            if (level[w] <= lowest)
            {
                lowest = level[w];
                ware = w;
            }
        }
        figure = stadt->thresholds[static_cast<std::size_t>(ware)][0] / 1000;
        // 20.0 lies above the starting limit of 10.0, so the second pass cannot match this ware
        // again.
        level[ware] = FixedPoint16::FromInt(20).Raw();
    };
    pass(ware1, figure1);
    pass(ware2, figure2);
}

// Makes a person at the market and queues the end-date event, which CreateTavernPerson leaves out.
// The event's index is kept with the person so that SetPersonEndDate can move it.
std::int32_t MissionHandler::CreateMissionPerson(std::uint16_t slot, std::uint8_t trader, std::int32_t town,
                                                 std::int32_t nation, std::uint32_t endDate)
{
    if (slot >= GetInstanceCount())
        return -1;
    const std::int32_t index = CreateTavernPerson(slot, trader, town, nation, endDate, NPC_LOCAT_MARKET);
    if (index >= 0)
        World::GetNPC(static_cast<std::uint16_t>(index))->pendingEvent =
            QueueEndDate(static_cast<std::uint16_t>(index), slot, endDate);
    return index;
}

std::int32_t MissionHandler::CreateTavernPerson(std::uint16_t slot, std::uint8_t trader, std::int32_t town,
                                                std::int32_t nation, std::uint32_t endDate, std::uint8_t location)
{
    // Everything is checked before a person slot is taken, so a refusal here has nothing to undo.
    // The town is tested at full width because the cast below would fold 256 to 0.
    if (town < 0 || town > 255 || TownAt(static_cast<std::uint8_t>(town)) == nullptr || nation < 0 ||
        nation >= World::NationCount || !MayCreate())
        return -1;
    const auto townByte = static_cast<std::uint8_t>(town);
    const std::uint16_t index = World::AddNPC();
    CNPC* person = World::GetNPC(index);
    if (person == nullptr || !person->Create(NPC_TYPE_MISSION, 255, 255, 0, townByte, static_cast<std::uint8_t>(nation),
                                             endDate, 0, location))
    {
        // A person that could not be made is no person: its slot goes back.
        if (person != nullptr)
            World::RemoveNPC(index);
        return -1;
    }
    // Ties the person to the mission slot; the trader is set only if the person has none bound
    // yet.
    person->missionHead = slot;
    person->SetBoundTraderIfUnset(trader);
    World::MoveNPCToTown(index, townByte);
    return index;
}

void MissionHandler::SetPersonEndDate(std::uint16_t slot, std::uint16_t person, std::uint32_t endDate)
{
    CNPC* p = person < World::GetNPCTableSize() ? World::GetNPC(person) : nullptr;
    if (p == nullptr || p->type == 255)
        return;
    p->endDate = endDate;
    CEreignisListe& queue = CEreignisListe::Get();
    const CEreignis* pending = queue.GetEntry(p->pendingEvent);
    // The remembered index may by now belong to another event, so type and person must both match
    // before it is moved. Otherwise a new event is queued and its index kept.
    if (pending != nullptr && pending->type == EREIGNIS_NPC_ENDDATE && pending->GetU16(0) == person)
        queue.Reschedule(p->pendingEvent, endDate - EndDateLead);
    else
        p->pendingEvent = QueueEndDate(person, slot, endDate);
}

std::uint16_t MissionHandler::PickMissionPersonName(std::uint8_t nation, std::uint32_t seed)
{
    std::uint8_t first = 255;
    std::uint8_t family = 255;
    CNamensregister::Get().PickPersonName(first, family, seed, nation);
    // First name in the high byte, family name in the low one: 12 and 5 give 3077, which the text
    // letter N takes apart again.
    return static_cast<std::uint16_t>(first << 8 | family);
}

// Fills the list with the start and random towns whose travel time from the start lies within the
// given days. Returns 0 for an unknown start, 1 when the start alone is enough, 255 when no town
// fits, otherwise the number of towns.
std::uint8_t MissionHandler::BuildTownRoute(std::vector<std::int32_t>& list, std::uint8_t start, std::uint8_t length,
                                            std::int32_t fewestDays, std::int32_t mostDays, bool repeats)
{
    list.clear();
    if (TownAt(start) == nullptr)
        return 0;
    list.push_back(start);
    const std::uint8_t towns = World::GetTownCount();
    // Capped at the number of towns even when repeats are allowed.
    length = std::min(length, towns);
    if (length < 2)
        return 1;
    SimRandom random = TimeSeededRandom();
    while (list.size() < length)
    {
        std::vector<std::uint8_t> candidates;
        for (std::uint8_t t = 0; t < towns; ++t)
        {
            // The start is not drawn again; with repeats the other towns may come up more than
            // once.
            if (t == start || (!repeats && std::find(list.begin(), list.end(), t) != list.end()))
                continue;
            // Measured from the start each time, not from the stop before.
            const std::int32_t days = World::EstimateTravelDays(start, t, World::None16);
            if (days >= fewestDays && days <= mostDays)
                candidates.push_back(t);
        }
        // The towns found so far stay in the list, so the caller has to look at the 255.
        if (candidates.empty())
            return 255;
        list.push_back(candidates[random.Next() % candidates.size()]);
    }
    return static_cast<std::uint8_t>(list.size());
}

std::int32_t MissionHandler::FindRandomTown(std::uint8_t nation, std::int32_t bound1, std::int32_t /*bound2*/,
                                            std::int32_t /*bound3*/, std::uint32_t /*mask*/)
{
    std::vector<std::uint8_t> walk;
    // A nation outside the table means all towns; a valid one is walked through its linked list of
    // towns.
    if (nation >= World::NationCount)
    {
        for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
            walk.push_back(t);
    }
    else if (const CNation* n = World::GetNation(nation))
    {
        for (std::uint8_t t = n->firstTown; const CStadt* town = TownAt(t); t = town->nextOfNation)
        {
            // Ends the walk if the nation's links form a ring.
            if (walk.size() > World::GetTownCount())
                break;
            walk.push_back(t);
        }
    }
    std::vector<std::uint8_t> qualifying;
    for (std::uint8_t t : walk)
    {
        const std::int32_t figure = World::GetStadt(t)->population;
        // The sign picks the comparison: 3000 asks for a figure of at least 3000, -3000 for at
        // most 3000. Negating in 64 bits keeps the lowest 32-bit value from overflowing.
        if (bound1 < 0 ? figure <= -static_cast<std::int64_t>(bound1) : figure >= bound1)
            qualifying.push_back(t);
    }
    if (qualifying.empty())
        return -1;
    SimRandom random = TimeSeededRandom();
    return qualifying[random.Next() % qualifying.size()];
}

// Takes workers from one trader's post, or from all posts of the town when the trader index is out
// of range, then books the loss on the town. Returns the number taken.
std::int32_t MissionHandler::ReduceTownBusinesses(std::uint8_t town, std::uint32_t percentage, std::uint16_t amount,
                                                  std::uint8_t trader)
{
    CStadt* stadt = TownAt(town);
    if (stadt == nullptr)
        return 0;
    // 255 and above select the fixed amount, so this is tested before the cap below; 101 to 254
    // count as 100 percent.
    const bool byAmount = percentage >= 255;
    percentage = std::min<std::uint32_t>(percentage, 100);
    std::int32_t taken = 0;
    if (trader < World::GetHaendlerCount())
    {
        CKontor* post = World::GetKontor(trader, town, false);
        if (post == nullptr || post->workers == 0)
            return 0;
        // Rounded down: 30 percent of 55 workers is 16.
        const std::uint32_t share = byAmount ? amount : percentage * post->workers / 100;
        taken = Reduce({post}, share, post->workers);
    }
    else
    {
        std::vector<CKontor*> groupP;
        std::vector<CKontor*> groupC;
        std::uint32_t sumP = 0;
        std::uint32_t sumC = 0;
        for (CKontor* post : stadt->GetKontore())
        {
            const CHaendler* owner = post->owner < World::GetHaendlerCount() ? World::GetHaendler(post->owner) : nullptr;
            // Posts of kind 0 owners and posts without a valid owner share the other group.
            const bool p = owner != nullptr && owner->kind != 0;
            (p ? groupP : groupC).push_back(post);
            (p ? sumP : sumC) += post->workers;
        }
        if (sumP + sumC == 0)
            return 0;
        const std::uint32_t total = byAmount ? amount : (sumP + sumC) * percentage / 100;
        // Three tenths fall on groupC and the rest on groupP, which also gets the rounding: a
        // total of 5 splits into 1 and 4. If one group has no posts, the other bears everything.
        std::uint32_t shareC = total * 3 / 10;
        if (groupP.empty())
            shareC = total;
        else if (groupC.empty())
            shareC = 0;
        taken = Reduce(groupC, shareC, sumC) + Reduce(groupP, total - shareC, sumP);
    }
    // Booked from the workers really taken: 12 of them lower the figure by 48, not below 0, and
    // add 12000 to the settler stock.
    stadt->population = static_cast<std::uint16_t>(std::max(0, stadt->population - 4 * taken));
    stadt->stock.amount[NWare::SIEDLER] += 1000 * taken;
    return taken;
}
