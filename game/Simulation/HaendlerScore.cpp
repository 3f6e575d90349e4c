// The trader's statistics work: the daily snapshot, promotion, the governor's advice, courtship, loot shares and
// the final score.
#include "Application.h"
#include "GameSetup.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "Kontor.h"
#include "Konvoi.h"
#include "LibraryGlobals.h"
#include "MissionHandler.h"
#include "MissionInstance.h"
#include "NPC.h"
#include "NetGame.h"
#include "PromotionThresholds.h"
#include "ScenarioFile.h"
#include "Schiff.h"
#include "Stadt.h"
#include "TextIds.h"
#include "Value32.h"
#include "World.h"

#include <array>

namespace
{
// The snapshot's worth figure and size order of each ship type.
constexpr std::array<std::uint32_t, 14> SnapshotShipFigure = {25,  25,  40,  40,  60, 90, 100,
                                                              100, 120, 140, 100, 60, 1,  1};
// Type numbers do not follow size, so sizes are compared through this table: type 10 has order 5
// and falls between type 4 (order 4) and type 5 (order 6).
constexpr std::array<std::uint8_t, 14> ShipSizeOrder = {0, 1, 2, 3, 4, 6, 8, 9, 10, 11, 5, 7, 0, 5};

// Thirty game days, counted in ticks like the game time it is compared with.
constexpr GameTime CourtshipPause = 30 * TicksPerDay;

// A type outside the table gets order 0, the lowest, instead of reading past its end.
std::uint8_t SizeOrder(std::uint8_t type)
{
    return type < ShipSizeOrder.size() ? ShipSizeOrder[type] : 0;
}

// The first level up to the rank whose counter falls short of its threshold; levels 0 to 9 only.
template <class Counter, class Threshold> int FirstShortLevel(std::uint8_t rank, Counter counter, Threshold threshold)
{
    // The current rank's own level is tested too: a house of rank 2 has levels 0, 1 and 2 checked
    // in that order.
    for (int level = 0; level <= rank && level < 10; ++level)
    {
        if (counter(level) < threshold(level))
            return level;
    }
    // Without a short level the callers add no point.
    return -1;
}

// Difficulty 0 to 5 of the chosen set-up, as the crew share and the score count it.
std::int32_t DifficultyFigure()
{
    return GameSetupTable::Chosen().difficulty;
}
} // namespace

// Walks the house's linked lists of posts, ships and convoys and overwrites the previous picture;
// nothing accumulates from one call to the next. The counters in the loops end the walk if a list
// is longer than its table, which can only mean that it loops.
void CHaendler::TakeSnapshot()
{
    if (!statistics)
        return;
    CHaendlerStatistik& s = *statistics;
    s.CounterAt(CHaendlerStatistik::SnapshotTime) = static_cast<std::int32_t>(World::GetGameTime());
    // Slots 0 and 4 to 7 are summed from the posts, 1 to 3 from the ships. The sums stay in 32
    // bits until the end because the snapshot fields hold only 16.
    std::array<std::uint32_t, 8> sums{};
    std::uint32_t posts = 0;
    const std::uint16_t postTable = World::GetKontorTableSize();
    for (std::uint16_t k = firstKontor; k < postTable && posts < postTable;
         k = World::GetKontorByIndex(k)->nextOfTrader)
    {
        const CKontor& post = *World::GetKontorByIndex(k);
        ++posts;
        // The division is made per post, so remainders are lost: two posts of 700 give 1 + 1 = 2,
        // not 3.
        sums[0] += post.storageCapacity / 400u;
        sums[4] += post.businessBuildings;
        sums[5] += post.houseCount;
        sums[6] += post.workers;
        sums[7] += post.residents;
    }
    std::uint32_t ships = 0;
    // The starting values are the extremes of the size order: type 9 has the highest order, 11,
    // and type 0 the lowest, 0. Any smaller or larger ship therefore replaces them.
    std::uint8_t smallest = 9, largest = 0;
    const std::uint16_t shipTable = World::GetSchiffTableSize();
    for (std::uint16_t k = firstShip; const CSchiff* ship = World::GetSchiff(k); k = ship->nextOfOwner)
    {
        if (ships++ > shipTable)
            break;
        sums[1] += ship->weaponUnits;
        sums[2] += ship->crew;
        if (ship->type < SnapshotShipFigure.size())
            sums[3] += SnapshotShipFigure[ship->type] * 2000u;
        if (SizeOrder(ship->type) < SizeOrder(smallest))
            smallest = ship->type;
        if (SizeOrder(ship->type) > SizeOrder(largest))
            largest = ship->type;
    }
    // Must come before the narrowing below. One ship of type 0 adds 25 * 2000 = 50000, which
    // becomes 50 here.
    sums[3] /= 1000u;
    for (std::size_t i = 0; i < sums.size(); ++i)
        s.fleetSnapshot[i] = static_cast<std::uint16_t>(sums[i]);
    s.shipCount = static_cast<std::uint16_t>(ships);
    s.kontorCount = static_cast<std::uint8_t>(posts);
    // 255 marks a house without ships; otherwise the starting values would pass for real types.
    s.smallestShipType = ships == 0 ? 255 : smallest;
    s.largestShipType = ships == 0 ? 255 : largest;
    std::uint32_t convoys = 0;
    for (std::uint16_t k = firstKonvoi; const CKonvoi* konvoi = World::GetKonvoi(k); k = konvoi->nextOfOwner)
    {
        if (++convoys > World::GetKonvoiTableSize())
            break;
    }
    s.convoyCount = static_cast<std::uint8_t>(convoys);
}

// Looks only at the A counters, so a point can go to a level above one where B is still short.
void CHaendler::AddPromotionPointA()
{
    if (!statistics)
        return;
    auto& counters = statistics->promotionA;
    const int level = FirstShortLevel(
        GetRank(), [&](int l) { return counters[l]; }, [](int l) { return GetPromotionThresholdA(l); });
    if (level >= 0)
        ++counters[level];
}

void CHaendler::AddPromotionPointB()
{
    if (!statistics)
        return;
    auto& counters = statistics->promotionB;
    const int level = FirstShortLevel(
        GetRank(), [&](int l) { return counters[l]; }, [](int l) { return GetPromotionThresholdB(l); });
    if (level >= 0)
        ++counters[level];
}

// Both counters are read level by level, and the first short one ends the search. If A lacks 2 at
// level 1, the A query gives 2 and the B query 0, even if B is short there as well.
std::uint32_t CHaendler::GetPromotionShortfall(bool counterA) const
{
    if (!statistics)
        return 0;
    const std::uint8_t rank = GetRank();
    for (int level = 0; level <= rank && level < 10; ++level)
    {
        const std::uint8_t a = statistics->promotionA[level], thresholdA = GetPromotionThresholdA(level);
        if (a < thresholdA)
            return counterA ? thresholdA - a : 0;
        const std::uint8_t b = statistics->promotionB[level], thresholdB = GetPromotionThresholdB(level);
        if (b < thresholdB)
            return counterA ? 0 : thresholdB - b;
    }
    return 0;
}

bool CHaendler::CanCourtDaughter(std::uint32_t town) const
{
    // The town is checked before the cast, since narrowing to a byte would turn 256 into town 0.
    const CStadt* stadt = IsTown(town) ? World::GetStadt(static_cast<std::uint8_t>(town)) : nullptr;
    if (!IsPlayerHouse() || !statistics || !stadt || World::GetNPC(stadt->governor) == nullptr || HasWife())
        return false;
    std::uint32_t steps = 0;
    for (std::uint16_t n = stadt->firstNPC; const CNPC* person = World::GetNPC(n); n = person->next)
    {
        // One daughter already in the town's list of persons rules out another.
        if (person->type == NPC_TYPE_DAUGHTER)
            return false;
        if (++steps > World::GetNPCTableSize())
            break;
    }
    // Only whole rank points count, and the sum is made in 64 bits so that a high score cannot
    // overflow it.
    const std::int64_t standing = (static_cast<std::int64_t>(rankPoints.Raw() >> 16) + statistics->score) / 150;
    // A higher town index lowers the bar: town 10 needs a standing of 391, that is 58650 points
    // and score together.
    if (standing + static_cast<std::int64_t>(town) <= 400)
        return false;
    // Each town has its own pause, and exactly 30 days is still too early.
    if (World::GetGameTime() - statistics->courtshipTime[town] <= CourtshipPause)
        return false;
    return GetReputationLevelInTown(town) >= 2;
}

// The order of the tests is the priority: a reached goal, the first day, missions, then promotion.
// The text starts as "ERROR" and stays so if no application exists to supply strings.
void CHaendler::GetAdviceText(std::u16string& out) const
{
    constexpr std::uint32_t GoalReached = NTextIds::AdviceGoalReached, FirstDay = NTextIds::AdviceStart,
                            MissionOver = NTextIds::AdviceMissionEnded, Promoted = NTextIds::AdviceNoShortfall,
                            PromotionAhead = NTextIds::AdviceShortfall;
    constexpr std::uint32_t AdviceMode = 6;
    out = u"ERROR";
    auto text = [&out](std::uint32_t id)
    {
        if (NK2dLib::g_pApplication != nullptr)
            out = NK2dLib::g_pApplication->GetString(id);
    };
    if (statistics && statistics->goalFlag)
        return text(GoalReached);
    if (World::GetGameTime() - World::GetStartPhaseEnd() < TicksPerDay)
        return text(FirstDay);
    MissionHandler& handler = MissionHandler::Get();
    std::uint32_t steps = 0;
    for (std::uint16_t i = handler.GetGlobalListHead(); MissionInstance* instance = handler.GetInstance(i);
         i = instance->GetOfferLink())
    {
        // The first mission in the list that is running, achieved or failed decides the advice;
        // those in other states are passed over.
        if (instance->GetState() == MSTATE_RUNNING)
        {
            instance->GetDialogText(AdviceMode, 65535, static_cast<std::uint8_t>(ownIndex), out);
            return;
        }
        if (instance->GetState() == MSTATE_ACHIEVED || instance->GetState() == MSTATE_FAILED)
            return text(MissionOver);
        // A list that loops ends the walk rather than the program.
        if (++steps > handler.GetInstanceCount())
            break;
    }
    // Both queries are needed, because each returns 0 when the other counter is the one that falls
    // short first.
    text(GetPromotionShortfallA() == 0 && GetPromotionShortfallB() == 0 ? Promoted : PromotionAhead);
}

void CHaendler::CalcLootShares(std::uint16_t ship, std::int32_t& loot, std::int32_t& ownShare,
                               std::int32_t& sharePerSailor, std::int32_t& outScore) const
{
    // Cleared first, so every early return leaves defined zeros.
    loot = ownShare = sharePerSailor = outScore = 0;
    if (!IsPlayerHouse() || !statistics)
        return;
    // Set before the loot tests: a player house without a convoy or loot still gets its score.
    outScore = statistics->score;
    const CKonvoi* first = World::GetKonvoi(firstKonvoi);
    // A crew of 0 must stop here, as the crew is the divisor below.
    if (first == nullptr || first->crew == 0)
        return;
    // By default the mightiest ship is kept, a later one winning ties.
    if (ship == 65535)
    {
        std::int32_t bestClass = -1;
        for (const CSchiff* s : first->GetShips())
        {
            const std::int32_t shipClass = World::MapShipTypeForDisplay(s->type);
            if (shipClass >= bestClass)
            {
                bestClass = shipClass;
                // The distance from the table's first ship is the ship's index.
                ship = static_cast<std::uint16_t>(s - World::GetSchiff(0));
            }
        }
    }
    const CSchiff* kept = World::GetLiveSchiff(ship);
    const std::uint32_t startValue = kept != nullptr ? CKonvoi::GetStartValue(kept->type, false) : 0;
    // In 64 bits, as the division of the booty itself counts it.
    const std::int64_t wide = static_cast<std::int64_t>(first->CalcAttackStrength(ship)) + money -
                              static_cast<std::int64_t>(startValue) - 10000;
    if (wide < 1)
        return;
    // This part stays with the house, despite its name: 15 percent at difficulty 0, up to 40 at
    // difficulty 5.
    const std::int64_t crewShare = (DifficultyFigure() + 3) * wide * 5 / 100;
    const std::int64_t perSailor = (wide - crewShare) / first->crew;
    loot = static_cast<std::int32_t>(wide);
    sharePerSailor = static_cast<std::int32_t>(perSailor);
    // The house also takes the rounding remainder, so the shares add up to the loot. With loot
    // 10000, difficulty 2 and 40 sailors, 2500 is set aside, each sailor gets 7500 / 40 = 187 and
    // the house 10000 - 7480 = 2520.
    ownShare = static_cast<std::int32_t>(wide - first->crew * perSailor);
}

// Adds to the stored score, so a second call would count the worth twice.
void CHaendler::AddFinalScore()
{
    if (!IsPlayerHouse() || !statistics)
        return;
    const CKonvoi* first = World::GetKonvoi(firstKonvoi);
    // A house without a convoy is judged by its money alone.
    const std::int64_t strength = first != nullptr ? first->CalcAttackStrength(65535) : 0;
    const std::int64_t worth = strength + money;
    // At difficulty 2 a worth of 100000 adds 25000; a negative worth lowers the score.
    statistics->score =
        WrappingAdd(statistics->score, static_cast<std::int32_t>((DifficultyFigure() + 3) * worth * 5 / 100));
    // A network game's end does not count for this machine's progress.
    if (!GetNetGame().IsNetworkSession())
        WriteScenarioFile(static_cast<std::uint8_t>(GameSetupTable::Chosen().era + 1),
                          static_cast<std::uint8_t>(DifficultyFigure() + 1));
}
