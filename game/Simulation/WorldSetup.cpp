// The set-up of a new world, a player's trading house, founded towns and the world events that act on several
// element types at once.
#include "World.h"

#include "Captain.h"
#include "Ereignis.h"
#include "EreignisListe.h"
#include "FixedPoint32.h"
#include "GameSetup.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "HarbourListHead.h"
#include "Konvoi.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "Nation.h"
#include "NavData.h"
#include "NetGame.h"
#include "RoutePoints.h"
#include "Schiff.h"
#include "SeaWorld.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "Verstecke.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
// The whole part of the square root of n.
std::uint32_t WholeSqrt(std::uint64_t n)
{
    // The double root can miss the whole root for large n, because a double holds just 53 bits.
    // The two loops pull it back until r * r <= n < (r + 1) * (r + 1); for n = 24 the result is 4,
    // for n = 25 it is 5.
    auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
    while (r * r > n)
        --r;
    while ((r + 1) * (r + 1) <= n)
        ++r;
    return static_cast<std::uint32_t>(r);
}

// News of a town for every house: the text names the town and its nation; the sender is the town (kind 0) or
// its nation (kind 3).
void TownNewsToAll(std::uint16_t type, std::uint8_t senderKind, std::uint8_t town)
{
    // The town is read without a check, so it must exist. Its nation is taken at the moment of the
    // call, so a change of nation has to be made before the news is sent.
    const std::uint8_t nation = World::GetStadt(town)->nation;
    CNachricht message;
    message.type = type;
    message.senderKind = senderKind;
    message.senderA = senderKind == 3 ? nation : town;
    message.parameters[0] = town;
    message.parameters[1] = nation;
    CNachrichtenListe::Get().Add(CNachrichtenListe::AllTraders, message);
}

// The step of each sea direction, north first, clockwise.
constexpr std::array<std::array<std::int8_t, 2>, 8> DirectionSteps = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};

// The towns the treasure fleet may start from, in the order they are searched: its route and town 0 once more.
constexpr std::array<std::uint8_t, 22> SpanishTowns = []
{
    // The array starts out zeroed, so a place the route does not fill stays town 0. A route longer
    // than 22 entries would not compile, as the copy runs in a constant expression.
    std::array<std::uint8_t, 22> towns{};
    std::copy(CKonvoi::TreasureRoute.begin(), CKonvoi::TreasureRoute.end(), towns.begin());
    return towns;
}();
} // namespace

// Builds the town in the order the start file is read: the table entry first, then its looks and
// flags, its nation, and last the start values handed to ResetForNewOwner. An index out of turn
// leaves the world unchanged.
void World::CreateTown(std::uint8_t index, std::uint16_t startA, std::uint16_t startB, std::uint8_t situation,
                       std::uint8_t mapSlot, std::uint8_t layout, std::uint8_t nation, std::uint32_t startC)
{
    // A start-world file may name any slot: only the next free one keeps the table and its count in step.
    if (index >= MaxTowns || index != GetTownCount())
        return;
    auto* town = new CStadt();
    if (AddStadt(town) != index)
        return;
    town->squareLayout = layout;
    // The flags are emptied first, so the town carries just what the start file gives it. The
    // parameter is a byte, so no more than the lowest eight situation bits can come in this way.
    town->ClearSituationFlags(0xFFFFFFFFu);
    town->SetSituationFlags(situation);
    town->AssignMapSlot(mapSlot);
    town->ResetBuildings();
    MoveTownToNation(index, nation);
    town->ResetForNewOwner(startA, startB, startC);
}

// Stocks the shipyards of the colonial towns at once, then gives the towns a random order and
// schedules one ship event per town, a day (512 ticks) apart. With three towns the events fall due
// now, at +512 and at +1024, and each carries its town in byte 0 and the count 3 in byte 1.
void World::ScheduleColonialShipEvents()
{
    std::vector<std::uint8_t> unplaced;
    for (std::uint8_t t = 0; t < GetTownCount(); ++t)
    {
        CStadt* town = GetStadt(t);
        if (town == nullptr || (town->situation & STADT_SITUATION_COLONIAL) == 0)
            continue;
        for (int i = 0; i < 5; ++i)
        {
            town->StockShipyard();
        }
        unplaced.push_back(t);
    }
    const std::size_t count = unplaced.size();
    // Without this return, count - 1 would wrap round to a huge position and order[0] would read
    // an empty list.
    if (count == 0)
        return;
    std::vector<std::uint8_t> order(count);
    // A draw without repeats, filled from the back: each pick is removed from the list, so no town
    // comes twice. Three towns take two draws, modulo 3 and modulo 2, and the one left over goes
    // to position 0. The numbers come from the world's random generator, so another count of draws
    // here shifts what later users of it get.
    for (std::size_t position = count - 1; position >= 1; --position)
    {
        const std::size_t pick = SimRandom::GetWorld().Next() % unplaced.size();
        order[position] = unplaced[pick];
        unplaced.erase(unplaced.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    order[0] = unplaced[0];
    for (std::size_t k = 0; k < count; ++k)
    {
        // An entry that cannot be added is passed over; the towns after it keep their own due
        // times.
        if (CEreignis* entry = CEreignisListe::Get().Add(GetGameTime() + static_cast<GameTime>(512 * k)))
        {
            entry->type = EREIGNIS_NATION_AI_SHIP_CREATE;
            entry->SetU8(0, order[k]);
            entry->SetU8(1, static_cast<std::uint8_t>(count));
        }
    }
}

// Returns 1 when the house stands and 0 when it was refused, in which case nothing has been
// changed. The slot picks the row of StartSettings for ship type and money, hence its limit of 3.
std::uint8_t World::AddPlayerHaendler(std::uint8_t nation, std::uint8_t town, std::uint8_t settingValue,
                                      std::uint8_t settingFlag, std::uint8_t slot, std::uint16_t random)
{
    CStadt* stadt = GetStadt(town);
    // A house is named by an owner byte everywhere, and 255 is none: a house beyond it would own another's things.
    if (slot >= 3 || stadt == nullptr || GetHaendlerCount() >= None8)
        return 0;
    // The casts of this index to a byte below rest on the count check above.
    const std::uint16_t index = AddHaendler();
    CHaendler* trader = GetHaendler(index);
    if (trader->GetStatistics() == nullptr)
    {
        trader->CreateStatistics();
        trader->GetStatistics()->Reset(slot);
    }
    trader->BuyKontorRight(town, 0);
    std::uint8_t row = 0;
    std::uint8_t col = 0;
    // When the square has no free place the house starts without this building; the rest of the
    // set-up goes on.
    if (stadt->square.FindPlace(row, col, false, false))
        stadt->ConstructBuilding(static_cast<std::uint8_t>(index), row, col, 0, 21);
    trader->MarkTownKnown(town);
    stadt->SetSituationFlags(STADT_SITUATION_KNOWN);

    const std::uint8_t type = StartSettings[slot].shipType;
    const std::uint16_t ship = AddSchiff(town, static_cast<std::uint8_t>(index), type);
    // The ship gets the full guns and crew of its type before the convoy is formed around it.
    GetSchiff(ship)->cannons = CSchiff::TypeValues(type).gunPorts;
    GetSchiff(ship)->crew = CSchiff::TypeValues(type).maxCrew;
    const std::uint16_t konvoi =
        AddKonvoi(stadt->WholeX(), stadt->WholeY(), town, static_cast<std::uint8_t>(index), ship, CONVOY_PLAYER);
    CKonvoi& c = *GetKonvoi(konvoi);
    // The convoy starts lying in the town, so it belongs in the harbour list from the beginning.
    c.InsertSorted(&g_HarbourList);
    c.AddCaptain(None16);
    // A new house sails out as a refitted single ship does: full crew, content, grain and rum aboard.
    c.ReequipSingleShip(false);
    c.UpdateShipStats();

    // Traders are held by value in a vector, so the pointer is fetched anew after the calls above
    // instead of being kept across them.
    trader = GetHaendler(index);
    trader->money = static_cast<std::int32_t>(StartSettings[slot].money);
    trader->homeNation = nation;
    trader->Init(nation, town, random);
    // The style is brought into 0 to 2, so a setting of 5 gives 2. For the flag exactly 1 counts
    // as set; other values give 0.
    trader->SetStyle(settingValue % 3u, settingFlag == 1 ? 1u : 0u);
    // From here on the world counts as begun. CreateTreasureFleet reads this mark before it
    // measures the distance to the player's first convoy.
    SetNewWorld(false);
    return 1;
}

// Adds a town at the hideout and returns its index, or 0 when the founder is unknown or the table
// is full. The new town produces six wares, those which the existing towns supply worst compared
// with their need. The figures are gathered before the town is added, so it does not count itself.
std::uint8_t World::FoundTown(std::uint8_t trader, std::uint8_t hideout)
{
    CHaendler* founder = GetHaendler(trader);
    const std::uint8_t i = GetTownCount();
    if (founder == nullptr || i >= MaxTowns)
        return 0;
    // Production and need of the towns there are, before the new one joins them.
    std::array<std::int64_t, 15> produced{};
    std::array<std::int64_t, 15> needed{};
    for (std::uint8_t t = 0; t < i; ++t)
    {
        const CStadt* other = GetStadt(t);
        for (std::size_t w = 0; w < produced.size(); ++w)
        {
            produced[w] += other->stock.dailyOutput[w];
            // Need is both what the town's businesses use up and what its people consume.
            needed[w] += static_cast<std::int64_t>(other->stock.dailyUse[w]) + other->popConsumption[w];
        }
    }
    std::array<std::int64_t, 15> ratio{};
    constexpr std::int64_t AboveEvery = INT64_MAX;
    for (std::size_t w = 0; w < ratio.size(); ++w)
    {
        // Supply in thousandths of the need: 500 produced against 1000 needed gives 5000 / 10 =
        // 500, which is half. A need below 100 would make the divisor 0, so such a ware is ranked
        // behind the measured ones instead.
        ratio[w] = needed[w] >= 100 ? produced[w] * 10 / (needed[w] / 100) : AboveEvery;
    }
    // A picked ware counts as larger than every ratio, so that the second pass picks another one.
    std::uint16_t mask = 0;
    // Three groups of five wares (0-4, 5-9, 10-14) and two passes set six bits, two in each group.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (std::size_t group = 0; group < 3; ++group)
        {
            std::size_t smallest = ratio.size();
            for (std::size_t w = group * 5; w < group * 5 + 5; ++w)
            {
                // The first ware not yet picked is taken whatever its ratio, so a group in which
                // the ratios are all AboveEvery still yields one. The strict comparison lets the
                // lower number win a tie.
                if ((mask & (1u << w)) == 0 && (smallest == ratio.size() || ratio[w] < ratio[smallest]))
                    smallest = w;
            }
            mask = static_cast<std::uint16_t>(mask | (1u << smallest));
        }
    }

    auto* town = new CStadt();
    if (AddStadt(town) != i)
        return 0;
    // The town must be in the table and have its map slot before the route table and the distance
    // matrix are extended for it.
    town->AssignMapSlot(static_cast<std::uint8_t>(hideout + CStadt::HideoutSlotBase));
    NSeaWorld::Nav().ResizeTownRoutes();
    ExtendTownDistances();
    for (auto& stages : town->thresholds)
    {
        stages = {1000, 2000, 3000, 4000};
    }
    town->squareLayout = static_cast<std::uint8_t>(g_Verstecke.GetDirection(hideout) + 64);
    // Unlike CreateTown, this does not go through MoveTownToNation: the nation is written straight
    // into its field further down, and the link is left empty.
    town->nextOfNation = None8;
    town->ClearSituationFlags(0xFFFFFFFFu);
    town->SetSituationFlags(0x114000);
    town->ResetBuildings();
    town->sailors = 20;
    // Mood is held in 256ths of a point, so this is 35 points; current mood and target start
    // equal.
    town->mood = 35 * 256;
    town->moodTarget = 35 * 256;
    town->foundingValue = 0;
    town->productionMask = mask;

    founder = GetHaendler(trader);
    founder->BuyKontorRight(i, 0);
    // The town takes the nation of the founder's start town. Without such a town it goes to the
    // nation where the founder's reputation is highest; on a tie the lower number stays.
    if (const CStadt* start = GetStadt(founder->startTown))
    {
        town->nation = start->nation;
    }
    else
    {
        std::uint8_t best = 0;
        for (std::uint8_t n = 1; n < NationCount; ++n)
        {
            if (founder->GetReputation(n) > founder->GetReputation(best))
                best = n;
        }
        town->nation = best;
    }
    // A founder whose kind is not 0 leaves the town without an owner, though it still becomes that
    // founder's home town.
    town->SetOwnerTrader(founder->kind == 0 ? trader : None8);
    founder->SetHomeTown(i);
    return i;
}

namespace
{
// The event that puts the town's situation back. A crisis sets its own mood, which the reset's cap must not
// undo: a crisis of a content town leaves it at 20.
std::uint16_t ScheduleReset(CStadt& stadt, std::uint8_t town, std::uint8_t days, bool capMood)
{
    // The flag is set at once and the event carries the same flag as the mask to clear, with the
    // town in byte 4. StartTownCrisis adds its own flag to that mask through the returned index.
    stadt.SetSituationFlags(STADT_SITUATION_DISCONTENT);
    const std::uint16_t index = CEreignisListe::Get().AddGetIndex(World::GetGameTime() + days * 512u);
    if (CEreignis* entry = CEreignisListe::Get().GetEntry(index))
    {
        entry->type = EREIGNIS_RESETSTADTSITUATION;
        entry->SetU32(0, STADT_SITUATION_DISCONTENT);
        entry->SetU8(4, town);
    }
    // The division drops the fraction, so a mood of 15 and a half is left alone while 16 is cut to
    // 15.
    if (capMood && stadt.mood / 256 > 15)
        stadt.mood = 15 * 256;
    return index;
}
} // namespace

// The plain form, with the cap on the mood. A town that does not exist gives None16 and no event.
std::uint16_t World::ScheduleTownReset(std::uint8_t town, std::uint8_t days)
{
    CStadt* stadt = GetStadt(town);
    return stadt != nullptr ? ScheduleReset(*stadt, town, days, true) : None16;
}

std::uint16_t World::StartTownCrisis(std::uint8_t town, std::uint8_t days)
{
    CStadt* stadt = GetStadt(town);
    if (stadt == nullptr)
        return None16;
    stadt->SetSituationFlags(STADT_SITUATION_EVENT_2);
    const int whole = stadt->mood / 256;
    // A mood of 20 or more drops to exactly 20 and level 2. From 11 to 19 it loses ten points, so
    // 15 becomes 5, and the level falls by one but not below 0. At 10 or less it stays, so the
    // crisis itself cannot push the mood below zero.
    if (whole >= 20)
    {
        stadt->mood = 20 * 256;
        stadt->levelHold = 1;
        stadt->moodLevel = 2;
    }
    else if (whole >= 11)
    {
        stadt->mood = static_cast<std::int16_t>(stadt->mood - 10 * 256);
        if (stadt->moodLevel > 0)
            --stadt->moodLevel;
    }
    const std::uint16_t index = ScheduleReset(*stadt, town, days, false);
    // One event takes back both flags, so the crisis and the discontent end together.
    if (CEreignis* entry = CEreignisListe::Get().GetEntry(index))
        entry->SetU32(0, entry->GetU32(0) | STADT_SITUATION_EVENT_2);
    TownNewsToAll(300, 3, town);
    return index;
}

// Gives the days in 65536ths. A length of 1000 at speed 10 is 1000 * 2^32 / 99840 / 512 = 84020,
// about 1.28 days. An unknown convoy counts as speed 1, and where no route is found the length,
// and so the result, is 0.
std::uint32_t World::EstimateSailingDays(std::int16_t fromX, std::int16_t fromY, std::int16_t toX, std::int16_t toY,
                                         std::uint16_t konvoi)
{
    CRoutePoints waypoints(2);
    waypoints.Append(fromX, fromY);
    waypoints.Append(toX, toY);
    CRoutePoints* route = nullptr;
    // The return value tells whether the route belongs to the caller; one that does not must not
    // be deleted.
    const bool owned = NSeaWorld::Nav().FindRoute(waypoints, route);
    std::uint64_t length = 0;
    for (std::int32_t p = 1; route != nullptr && p < route->Count(); ++p)
    {
        const std::int64_t dx = static_cast<std::int16_t>((*route)[p].x - (*route)[p - 1].x);
        const std::int64_t dy = static_cast<std::int16_t>((*route)[p].y - (*route)[p - 1].y);
        length += WholeSqrt(static_cast<std::uint64_t>(dx * dx + dy * dy));
    }
    if (owned)
        delete route;
    // Cut to 16 bits as the distance matrix does, so a length of 70000 counts as 4464. The shift
    // by 32 below then fits in 64 bits.
    length &= 0xFFFF;
    std::uint64_t speed = 1;
    if (const CKonvoi* c = GetKonvoi(konvoi))
        speed = c->GetDisplaySpeed();
    // A convoy that shows no speed is taken as the slowest, as an unknown one is.
    if (speed == 0)
        speed = 1;
    return static_cast<std::uint32_t>((length << 32) / (39 * 256 * speed) / 512);
}

// Walks from the town in its sea direction to the first water point. An unknown town yields the
// fixed point set here first.
void World::FindExitPoint(std::uint8_t town, std::int16_t& x, std::int16_t& y)
{
    x = 9726;
    y = 2;
    const CStadt* stadt = GetStadt(town);
    if (stadt == nullptr)
        return;
    x = stadt->WholeX();
    y = stadt->WholeY();
    const std::uint8_t direction = GetNetGame().GetTownSeaDirection(town);
    // A founded town has no sea direction: its own position is the exit.
    if (direction >= DirectionSteps.size())
        return;
    const CNavData& nav = NSeaWorld::Nav();
    // The town's own point is tested before the first step. If 400 steps meet no water, the last
    // point reached is returned.
    for (int step = 0; step < 400 && !nav.IsWaterXY(x, y, 1); ++step)
    {
        x = static_cast<std::int16_t>(x + DirectionSteps[direction][0]);
        y = static_cast<std::int16_t>(y + DirectionSteps[direction][1]);
    }
}

// Lets a treasure fleet start when none is under way. One random bit picks the direction of the
// search and a second draw its starting place; the fleet leaves from the first town found that
// belongs to nation 3.
void World::CreateTreasureFleet()
{
    if (GetKonvoi(GetKind7Chain()) != nullptr)
        return;
    SimRandom& random = SimRandom::GetWorld();
    const std::uint32_t r = random.Next();
    std::uint8_t candidate = None8;
    // Returns whether to search on. A town of another nation is passed over; a missing town ends
    // the search with no candidate, and then no fleet is made.
    auto consider = [&candidate](std::size_t position)
    {
        const CStadt* town = GetStadt(SpanishTowns[position]);
        if (town == nullptr)
            return false;
        if (town->nation == 3)
        {
            candidate = SpanishTowns[position];
            return false;
        }
        return true;
    };
    if ((r & 1) == 0)
    {
        // Forward the search starts at position 0 to 4 and ends at 20; backward it starts at 21 to
        // 17 and ends at 0.
        for (std::size_t p = random.Next() % 5; p <= 20; ++p)
        {
            if (!consider(p))
                break;
        }
    }
    else
    {
        for (int p = 21 - static_cast<int>(random.Next() % 5); p >= 0; --p)
        {
            if (!consider(static_cast<std::size_t>(p)))
                break;
        }
    }
    if (candidate == None8)
        return;

    NetGame& session = GetNetGame();
    const CHaendler* local = GetHaendler(static_cast<std::uint16_t>(session.GetLocalTraderIndex()));
    // Outside a network session, and once the world has begun, the fleet does not start within
    // three days' sail of the local house's first convoy. Without such a convoy the test is
    // skipped.
    if (!session.IsNetworkSession() && !IsNewWorld() && local != nullptr)
    {
        if (const CKonvoi* first = GetKonvoi(local->firstKonvoi))
        {
            std::uint16_t ax = 0;
            std::uint16_t ay = 0;
            session.GetTownApproach(candidate, ax, ay);
            const std::uint32_t days = EstimateSailingDays(first->WholeX(), first->WholeY(),
                                                           static_cast<std::int16_t>(ax), static_cast<std::int16_t>(ay),
                                                           first->index);
            // Three days in the 65536ths that EstimateSailingDays returns. Its 0 for a missing
            // route counts as near, so no fleet starts then either.
            if (days < 3 * 65536u)
                return;
        }
    }

    GetNation(3)->CreateFleet(true, candidate);
    // The new fleet is looked for at the head of the town's convoy chain. The kind is checked
    // because another convoy may stand there if no fleet was made.
    CKonvoi* fleet = GetKonvoi(GetStadt(candidate)->firstKonvoi);
    if (fleet == nullptr || fleet->kind != CONVOY_TREASURE)
        return;
    // Put in front of the kind 7 chain, whose head the test at the top of this function reads.
    fleet->nextOfOwner = GetKind7Chain();
    SetKind7Chain(fleet->index);
    fleet->kindArgument = 0;
    fleet->arrivalTime = 0;
    fleet->SetFlagNation(3);
    fleet->HarbourStay();
    TownNewsToAll(302, 0, candidate);
}

void World::AddFinalScores()
{
    for (std::uint16_t t = 0; t < GetHaendlerCount(); ++t)
    {
        if (GetHaendler(t)->kind == 0)
            GetHaendler(t)->AddFinalScore();
    }
}
