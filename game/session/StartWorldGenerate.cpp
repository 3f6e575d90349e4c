/*
 * Builds a new game's world from the loaded town records and shares a fixed budget of production
 * units among the towns. Each town's weight is the units it holds minus its target, so a negative
 * weight means it is short. Generate creates the towns, hands the remaining budget to the lightest
 * ones, then evens out the weights by moving extra units, with PickKindToMove for a direct move
 * and ExchangeUnits for one through a third town. Only then do the towns receive their businesses
 * and stocks. The order of towns, kinds and random draws decides the result, so it has to be the
 * same on every machine.
 */
#include "StartWorld.h"

#include "CommandRecord.h"
#include "Ereignis.h"
#include "EreignisListe.h"
#include "GameSetup.h"
#include "Namensregister.h"
#include "Nation.h"
#include "NetGame.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "World.h"

namespace
{
constexpr std::uint32_t StartEventSeed = 0x745F2A3Eu;
constexpr std::uint32_t TicksPerYear = 365 * 512;
constexpr std::uint8_t NoKind = 255;

constexpr std::size_t SiteByte = 0;
constexpr std::size_t SituationByte = 1;
constexpr std::size_t NationByte = 2;
// One byte per kind, tested only for being nonzero: the native bytes are 24 to 38 of the record,
// the side bytes 43 to 57.
constexpr std::size_t NativeBytes = 24;
constexpr std::size_t SideBytes = 43;
constexpr std::uint8_t DoubleShare = 1;

// Kinds 10 to 14 are plantations: a town that grows one natively has two of its businesses.
constexpr std::uint8_t FirstPlantationKind = 10;
constexpr std::uint8_t UnitsOf(std::uint32_t kind)
{
    return kind < FirstPlantationKind ? 1 : 2;
}

// The four towns that carry names of their own instead of their site's.
std::uint8_t NameNumber(std::uint32_t town, std::uint8_t site)
{
    switch (town)
    {
    case 16:
        return 60;
    case 30:
        return 61;
    case 43:
        return 62;
    case 46:
        return 63;
    default:
        return site;
    }
}

// Rounds towards minus infinity where plain division rounds towards zero: -7 / 3 gives -2 with a
// remainder, so the result is -3. The divisor must not be 0.
std::int32_t FloorDiv(std::int32_t s, std::int32_t n)
{
    const std::int32_t q = s / n;
    return (s % n != 0 && (s < 0) != (n < 0)) ? q - 1 : q;
}
} // namespace

void StartWorld::Generate(std::uint32_t seed, Allocation* tables)
{
    // A generator of its own: one number is drawn per town in index order, and the session's
    // generator is not advanced by it.
    SimRandom local;
    local.Seed(seed); // Seed itself makes the word odd

    const GameSetup& setup = GameSetupTable::Chosen();
    m_startTick = GameSetupTable::StartTick(setup.era);
    World::StartNewWorld(m_startTick);

    CEreignisListe::Get().AddStartEvents(m_startTick, StartEventSeed);

    Allocation a;
    const std::uint32_t n = m_townCount;
    // Without towns the division by shares below would fail. The world and its start events exist
    // by now, but no end event is added and no CmdGameLoaded is issued.
    if (n == 0)
    {
        if (tables != nullptr)
            *tables = a;
        return;
    }
    std::uint32_t f = 0;
    for (std::uint32_t i = 0; i < n; ++i)
        f += (m_towns[i][SituationByte] & DoubleShare) != 0;
    // A town with a double share counts twice, so 40 towns of which 4 are double make 44 shares.
    const std::uint32_t shares = n + f;

    // The budgets below add up to 10 * 23 + 5 * 45 = 455 units. q2 is 455 / shares rounded up and
    // q1 is twice 455 / shares rounded up; with 44 shares that is 11 and 21. A change to the
    // budgets has to be carried into 454 and 909.
    a.q1 = static_cast<std::uint8_t>((shares + 909) / shares);
    a.q2 = static_cast<std::uint8_t>((shares + 454) / shares);
    for (std::uint32_t j = 0; j < Kinds; ++j)
        a.budget[j] = j < FirstPlantationKind ? 23 : 45;

    for (std::uint32_t i = 0; i < n; ++i)
    {
        const TownRecord& record = m_towns[i];
        std::int32_t& weight = a.weight[i];
        // Starts at minus the town's target; each unit it holds then raises the weight towards 0.
        weight = (record[SituationByte] & DoubleShare) != 0 ? -std::int32_t(a.q1) : -std::int32_t(a.q2);
        for (std::uint32_t j = 0; j < Kinds; ++j)
        {
            if (record[NativeBytes + j] != 0)
            {
                const std::uint8_t units = UnitsOf(j);
                a.primaryMask[i] = static_cast<std::uint16_t>(a.primaryMask[i] | 1u << j);
                a.native[i][j] = units;
                weight += units;
                // A start world may give a kind more native units than its budget: the budget runs out, the
                // towns keep what they grow.
                a.budget[j] = static_cast<std::uint8_t>(a.budget[j] > units ? a.budget[j] - units : 0);
            }
            else if (record[SideBytes + j] != 0)
            {
                // A side kind adds to the weight but takes nothing from the budget. A kind with
                // both bytes set is treated as native here.
                a.sideMask[i] = static_cast<std::uint16_t>(a.sideMask[i] | 1u << j);
                weight += 1;
            }
        }
        CNamensregister::Get().RecountUses();
        World::CreateTown(static_cast<std::uint8_t>(i), a.primaryMask[i], a.sideMask[i], record[SituationByte],
                          record[SiteByte], NameNumber(i, record[SiteByte]), record[NationByte], local.Next());
    }

    // Lowering the weight makes the town look short, so the distribution gives it more. With q1 =
    // 21, town 16 drops by 10 and town 28 by 9. The checks on n skip a town the start world does
    // not have.
    if (n > 16)
        a.weight[16] -= a.q1 / 2;
    if (n > 28)
        a.weight[28] += 1 - a.q1 / 2;
    a.enteringWeight = a.weight;

    for (std::uint32_t j = 0; j < Kinds; ++j)
    {
        while (a.budget[j] > 0)
        {
            std::uint32_t lightest = n;
            // Only towns that grow the kind natively compete. The strict comparison gives a tie to
            // the lowest index, which keeps the choice the same everywhere.
            for (std::uint32_t i = 0; i < n; ++i)
                if (m_towns[i][NativeBytes + j] != 0 && (lightest == n || a.weight[i] < a.weight[lightest]))
                    lightest = i;
            // No town grows this kind, so its budget lapses; without this exit the loop would
            // index past the towns in use.
            if (lightest == n)
            {
                a.budget[j] = 0;
                break;
            }
            ++a.extra[lightest][j];
            ++a.weight[lightest];
            --a.budget[j];
        }
    }

    std::int32_t sum = 0;
    for (std::uint32_t i = 0; i < n; ++i)
        sum += a.weight[i];
    // Rounding down leaves the weights with a sum of 0 to n - 1. For a sum of -7 over 3 towns the
    // average is -3, and the new sum is -7 + 9 = 2.
    const std::int32_t average = FloorDiv(sum, static_cast<std::int32_t>(n));
    for (std::uint32_t i = 0; i < n; ++i)
        a.weight[i] -= average;

    // A unit moves from a town (giver) to another (receiver), directly or through a third town.
    auto give = [&](std::uint32_t giver, std::uint32_t receiver, bool throughThird)
    {
        if (throughThird)
        {
            // A third town gains one unit and loses one, so only the giver's and the receiver's
            // weights change. When no move is possible, both weights stay as they are.
            if (!ExchangeUnits(a.extra, a.native, giver, receiver))
                return;
        }
        else
        {
            const std::uint8_t c = PickKindToMove(a.extra[giver], a.extra[receiver], a.native[receiver]);
            if (c >= Kinds)
                return;
            --a.extra[giver][c];
            ++a.extra[receiver][c];
        }
        --a.weight[giver];
        ++a.weight[receiver];
    };

    // Towns above 1 give to towns below 1, direct moves first. Each receiver is tried once per
    // round for a single unit, so a town can still end above 1 if no suitable kind is found.
    for (std::uint32_t i = 0; i < n; ++i)
    {
        if (a.weight[i] <= 1)
            continue;
        for (const bool throughThird : {false, true})
            for (std::uint32_t k = 0; k < n && a.weight[i] > 1; ++k)
                if (a.weight[k] < 1)
                    give(i, k, throughThird);
    }
    // Towns still below 0 now take from any town above 0. The limits keep a giver from falling
    // below 0 and a receiver from rising above it.
    for (std::uint32_t i = 0; i < n; ++i)
    {
        if (a.weight[i] >= 0)
            continue;
        for (const bool throughThird : {false, true})
            for (std::uint32_t k = 0; k < n && a.weight[i] < 0; ++k)
                if (a.weight[k] > 0)
                    give(k, i, throughThird);
    }

    for (std::uint32_t i = 0; i < n; ++i)
        for (std::uint32_t j = 0; j < Kinds; ++j)
        {
            // Extra units go only to kinds a town grows natively, so a kind with just a side byte
            // has a sum of 0 here and gets the one unit its weight already counted.
            a.units[i][j] = static_cast<std::uint8_t>(a.native[i][j] + a.extra[i][j]);
            if (m_towns[i][SideBytes + j] != 0)
                a.units[i][j] = 1;
        }

    // Each stage covers all towns before the next begins. The nations' totals are recalculated
    // after the hand-over and again after the stocks are set, so the stage that follows starts
    // from current totals.
    for (std::uint32_t i = 0; i < n; ++i)
        if (CStadt* town = World::GetStadt(static_cast<std::uint8_t>(i)))
            town->HandOver(a.units[i]);

    for (std::uint8_t nation = 0; nation < World::NationCount; ++nation)
        World::GetNation(nation)->RecalcTotals();
    for (std::uint32_t i = 0; i < n; ++i)
        if (CStadt* town = World::GetStadt(static_cast<std::uint8_t>(i)))
            town->InitStock();
    for (std::uint8_t nation = 0; nation < World::NationCount; ++nation)
        World::GetNation(nation)->RecalcTotals();
    for (std::uint32_t i = 0; i < n; ++i)
        if (CStadt* town = World::GetStadt(static_cast<std::uint8_t>(i)))
            town->UpdateThresholds();

    // A year is 365 * 512 = 186880 ticks, so a ten-year game ends 1868800 ticks after its start.
    // If Add returns null, no end event is set.
    if (CEreignis* end = CEreignisListe::Get().Add(m_startTick + setup.years * TicksPerYear))
        end->type = EREIGNIS_SPIELENDE;

    const std::uint32_t client = GetNetGame().GetOwnNumber();
    if (client < 8)
    {
        CommandRecord ready;
        ready.Reset();
        ready.type = CmdGameLoaded;
        ready.a1 = client;
        ready.a2 = 255;
        IssueCommand(ready);
    }

    if (tables != nullptr)
        *tables = a;
}

std::uint8_t StartWorld::PickKindToMove(const Units& giverExtra, const Units& receiverExtra,
                                        const Units& receiverNative) const
{
    // Picks the kind the giver has most in excess of the receiver, among those the receiver grows
    // natively. With giver extras of 5 and 3 against receiver extras of 4 and 0 the scores are 1
    // and 3, so the second kind moves. A tie keeps the lower kind, and NoKind comes back when
    // nothing fits.
    std::uint8_t best = NoKind;
    std::int32_t bestScore = -1000000;
    for (std::uint8_t j = 0; j < Kinds; ++j)
    {
        if (giverExtra[j] == 0 || receiverNative[j] == 0)
            continue;
        const std::int32_t score = std::int32_t(giverExtra[j]) - std::int32_t(receiverExtra[j]);
        if (score > bestScore)
        {
            bestScore = score;
            best = j;
        }
    }
    return best;
}

bool StartWorld::ExchangeUnits(TownUnits& extra, const TownUnits& native, std::uint32_t giver,
                               std::uint32_t receiver) const
{
    auto firstKind = [](const Units& from, const Units& grows) -> std::uint32_t
    {
        for (std::uint32_t j = 0; j < Kinds; ++j)
            if (from[j] != 0 && grows[j] != 0)
                return j;
        return Kinds;
    };
    if (giver >= MaxTowns || receiver >= MaxTowns)
        return false;
    // The first town that can pass a unit on is used. If the giver has an extra of kind 2 and the
    // receiver grows only kind 7, a town that grows 2 and has an extra 7 takes the one and hands
    // over the other.
    for (std::uint32_t m = 0; m < m_townCount; ++m)
    {
        const std::uint32_t a = firstKind(extra[giver], native[m]);
        // Both kinds are chosen before any count changes, so the third town needs an extra unit of
        // its own to hand on.
        const std::uint32_t b = firstKind(extra[m], native[receiver]);
        if (a >= Kinds || b >= Kinds)
            continue;
        --extra[giver][a];
        ++extra[m][a];
        --extra[m][b];
        ++extra[receiver][b];
        return true;
    }
    return false;
}
