/*
 * Keeps one nation's record: its relations, the heads of its chains of towns, traders and convoys,
 * its daily totals and its trade counters. The queries own no lists; they follow those chains
 * through World's tables, and the random picks walk them twice, first to count and then to find.
 * RecalcTotals rebuilds the totals from the towns and closes the month and the year, while
 * AddTradeFigures fills the counters in between. Save and Load must keep the same field order.
 */
#include "Nation.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "FixedPoint32.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "RecordGuard.h"
#include "Schiff.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "World.h"

namespace
{
const char* const NationSourceFile = "Simulation\\Nation";
const char* const NationSection = "Nations";
} // namespace

void CNation::Reset(std::uint8_t index)
{
    *this = CNation{};
    // Has to follow the assignment, which puts every field back to its default, this one included.
    ownIndex = index;
}

// ---- Persistence

void CNation::Save(CByteWriter& out) const
{
    out.U8(firstTown);
    out.Bytes(relations.data(), relations.size());
    out.U16(firstHaendler);
    out.U16(firstKonvoi);
    out.U8(ownIndex);
    // The raw fixed-point value is stored, so the factor comes back from Load without rounding.
    out.I32(fleetFactor.Raw());
    out.U32(population);
    out.U32(flaggedPopulation);
    for (const auto* totals : {&production, &consumption, &stock})
    {
        for (std::uint32_t v : *totals)
            out.U32(v);
    }
    for (const Counters* counters : {&monthCounters, &previousMonth, &yearCounters, &previousYear})
    {
        for (std::uint16_t v : *counters)
            out.U16(v);
    }
    // These two stand at the end because Load reads each of them only from saves recent enough to
    // hold it.
    out.U32(transportInterval);
    out.U32(transportExclusions);
}

void CNation::Load(CByteReader& in, std::uint32_t version)
{
    // Reading goes into a separate record that replaces this one only after the range check, so a
    // refused save leaves the nation unchanged.
    CNation read;
    ReadRecordOrThrow(NationSourceFile, NationSection,
                      [&]
                      {
                          read.firstTown = in.U8();
                          in.Bytes(read.relations.data(), read.relations.size());
                          read.firstHaendler = in.U16();
                          read.firstKonvoi = in.U16();
                          read.ownIndex = in.U8();
                          read.fleetFactor = FixedPoint16::FromRaw(in.I32());
                          read.population = in.U32();
                          read.flaggedPopulation = in.U32();
                          for (auto* totals : {&read.production, &read.consumption, &read.stock})
                          {
                              for (std::uint32_t& v : *totals)
                                  v = in.U32();
                          }
                          for (Counters* counters :
                               {&read.monthCounters, &read.previousMonth, &read.yearCounters, &read.previousYear})
                          {
                              for (std::uint16_t& v : *counters)
                                  v = in.U16();
                          }
                          // Older saves get the longest interval and no exclusions; the longest
                          // interval also passes the range check below.
                          read.transportInterval =
                              version >= VersionTransportInterval ? in.U32() : MaxTransportInterval;
                          read.transportExclusions = version >= VersionTransportExclusions ? in.U32() : 0;
                      });
    // The game keeps the interval between one tick and three days; anything else is a damaged record.
    if (read.transportInterval < 1 || read.transportInterval > MaxTransportInterval)
        throw CExeptInfo(NationSourceFile, NationSection);
    *this = read;
}

// ---- Queries

namespace
{
// The towns of a nation's chain; a damaged chain is cut where it comes round again.
template <class Step> void ForEachTown(const CNation& nation, Step step)
{
    const std::uint8_t count = World::GetTownCount();
    // Limits the walk to as many steps as the world has towns; an index at or above the count ends
    // it sooner. The link is read after step has run, so a step must not change nextOfNation.
    std::uint32_t steps = 0;
    for (std::uint8_t t = nation.firstTown; t < count && steps++ < count; t = World::GetStadt(t)->nextOfNation)
        step(*World::GetStadt(t));
}

template <class Step> void ForEachTrader(const CNation& nation, Step step)
{
    const std::uint16_t count = World::GetHaendlerCount();
    std::uint32_t steps = 0;
    for (std::uint16_t h = nation.firstHaendler; h < count && steps++ < count; h = World::GetHaendler(h)->nextOfNation)
        step(*World::GetHaendler(h));
}

bool IsFlagged(const CStadt& town)
{
    return (town.situation & STADT_SITUATION_COLONIAL) != 0;
}

// Takes the next number of the world's random sequence. One draw more or fewer shifts what all
// later users of that sequence get.
std::uint32_t NationDraw()
{
    return SimRandom::GetWorld().Next();
}
} // namespace

bool CNation::IsAtWarWith(std::uint8_t nation) const
{
    // The top bit is masked off, so 0x81 counts as 1, war. A nation outside the table counts as an
    // enemy here, while GetRelation reports 255 for it.
    return nation >= relations.size() || (relations[nation] & 0x7F) == 1;
}

std::uint8_t CNation::GetRelation(std::uint8_t nation) const
{
    return nation < relations.size() ? static_cast<std::uint8_t>(relations[nation] & 0x7F) : 255;
}

std::uint32_t CNation::CountTowns() const
{
    std::uint32_t n = 0;
    ForEachTown(*this, [&](const CStadt&) { ++n; });
    return n;
}

std::uint32_t CNation::CountFlaggedTowns() const
{
    std::uint32_t n = 0;
    ForEachTown(*this, [&](const CStadt& town) { n += IsFlagged(town) ? 1 : 0; });
    return n;
}

std::uint32_t CNation::CountTraders() const
{
    std::uint32_t n = 0;
    ForEachTrader(*this, [&](const CHaendler&) { ++n; });
    return n;
}

std::uint32_t CNation::CountTraderShips() const
{
    std::uint32_t n = 0;
    const std::uint16_t size = World::GetSchiffTableSize();
    ForEachTrader(*this,
                  [&](const CHaendler& trader)
                  {
                      // Counted afresh for each trader, so one trader's long chain does not
                      // shorten the next one's.
                      std::uint32_t steps = 0;
                      for (std::uint16_t s = trader.firstShip; s < size && steps++ < size;
                           s = World::GetSchiff(s)->nextOfOwner)
                          ++n;
                  });
    return n;
}

std::uint32_t CNation::CountConvoys() const
{
    std::uint32_t n = 0;
    const std::uint16_t size = World::GetKonvoiTableSize();
    // The count doubles as the step limit, so a chain that runs in a circle ends at the table
    // size.
    for (std::uint16_t k = firstKonvoi; k < size && n < size; k = World::GetKonvoi(k)->nextOfOwner)
        ++n;
    return n;
}

std::uint8_t CNation::PickRandomTown() const
{
    const std::uint32_t count = CountTowns();
    if (count == 0)
        return NoTown;
    // The remainder is a position in the chain: with 5 towns a draw of 13 gives 3, the fourth
    // town. The second walk takes the same steps as the count did, so it reaches that position.
    const std::uint32_t k = NationDraw() % count;
    std::uint32_t i = 0;
    std::uint8_t found = firstTown;
    ForEachTown(*this,
                [&](const CStadt& town)
                {
                    if (i++ == k)
                        found = town.ownIndex;
                });
    return found;
}

std::uint8_t CNation::PickRandomFlaggedTown() const
{
    const std::uint32_t count = CountFlaggedTowns();
    if (count == 0)
        return NoTown;
    const std::uint32_t k = NationDraw() % count;
    std::uint32_t i = 0;
    std::uint8_t found = NoTown;
    ForEachTown(*this,
                [&](const CStadt& town)
                {
                    // The flag is tested first, so i advances only on flagged towns and k counts
                    // among those alone.
                    if (IsFlagged(town) && i++ == k)
                        found = town.ownIndex;
                });
    return found;
}

std::uint8_t CNation::FindShipyardShip(std::uint8_t type) const
{
    if (type >= SCHIFF_TYPE_COUNT)
        return NoTown;
    std::array<std::uint8_t, World::MaxTowns> offering{};
    std::uint32_t count = 0;
    const std::uint16_t size = World::GetSchiffTableSize();
    ForEachTown(*this,
                [&](const CStadt& town)
                {
                    std::uint32_t steps = 0;
                    for (std::uint16_t s = town.firstShipyardShip; s < size && steps++ < size;
                         s = World::GetSchiff(s)->next)
                    {
                        if (World::GetSchiff(s)->type == type)
                        {
                            // The break gives a town one entry however many matching ships its
                            // yard holds, so each town is equally likely and count never exceeds
                            // the steps of the walk.
                            offering[count++] = town.ownIndex;
                            break;
                        }
                    }
                });
    if (count == 0)
        return NoTown;
    // A single offer is returned without a draw, unlike in PickRandomTown, which draws even for
    // one town.
    return count == 1 ? offering[0] : offering[NationDraw() % count];
}

// ---- The day

void CNation::RecalcTotals()
{
    population = 0;
    flaggedPopulation = 0;
    consumption.fill(0);
    production.fill(0);
    stock.fill(0);
    ForEachTown(*this,
                [&](const CStadt& town)
                {
                    population += town.population;
                    if (IsFlagged(town))
                        flaggedPopulation += town.population;
                    for (int w = 0; w < WareCount; ++w)
                    {
                        // Use is what the people consume plus what the town's stock record lists
                        // as its daily use.
                        consumption[w] += static_cast<std::uint32_t>(town.popConsumption[w]) +
                                          static_cast<std::uint32_t>(town.stock.dailyUse[w]);
                        production[w] += static_cast<std::uint32_t>(town.stock.dailyOutput[w]);
                        stock[w] += static_cast<std::uint32_t>(town.stock.amount[w]);
                    }
                });
    // Meant for one call a day: a second call on day 1 would copy the freshly cleared counters
    // over last month's figures. Days of the month count from 1, days of the year from 0.
    if (World::GetDay() == 1)
    {
        previousMonth = monthCounters;
        monthCounters.fill(0);
    }
    if (World::GetDayOfYear() == 0)
    {
        previousYear = yearCounters;
        yearCounters.fill(0);
    }
}

void CNation::AddTradeFigures(const std::array<std::int32_t, CounterCount>& amounts)
{
    for (int k = 0; k < CounterCount; ++k)
    {
        // Only whole thousands count and the rest is dropped at each call: 1999 adds 1, 999
        // nothing. A negative amount subtracts through 16-bit wrapping: -2500 becomes 65534, which
        // takes a counter from 10 to 8.
        const auto units = static_cast<std::uint16_t>(amounts[k] / 1000);
        monthCounters[k] = static_cast<std::uint16_t>(monthCounters[k] + units);
        yearCounters[k] = static_cast<std::uint16_t>(yearCounters[k] + units);
    }
}

std::uint32_t CNation::TransportIntervalFor(std::uint32_t use)
{
    // Less than one unit a day has no divisor: the fleets come as seldom as they may.
    if (use < 1000)
        return MaxTransportInterval;
    // Both divisions drop their remainders, so the result moves in steps of 512: a use of 450000
    // gives 1800 / 450 = 4, or 2048 ticks before the cap. From 1801000 on the quotient is 0.
    const std::uint32_t ticks = (1800u / (use / 1000)) * 512u;
    // A nation that eats more than a fleet can bring would otherwise send the next one at once.
    if (ticks == 0)
        return 1;
    return std::min(ticks, MaxTransportInterval);
}

std::uint32_t CNation::ControlDelay(std::uint32_t factor, std::uint32_t people)
{
    constexpr std::uint32_t Longest = 20;
    std::uint32_t days = Longest;
    if (people > 0)
    {
        const FixedPoint32 root = FixedPoint32::Sqrt(FixedPoint32::FromRaw(static_cast<std::int64_t>(people) << 32));
        // Both sides carry 32 fraction bits, which cancel and leave factor divided by the square
        // root of people. With 10000 people a factor of 1550 gives 15 days, 50 is raised to 1 and
        // 3000 is cut to 20. No people means the longest delay, which also avoids dividing by
        // zero.
        const std::int64_t quotient = (static_cast<std::int64_t>(factor) << 32) / root.Raw();
        days = static_cast<std::uint32_t>(std::clamp<std::int64_t>(quotient, 1, Longest));
    }
    return days * TicksPerDay;
}

void CNation::BookTransportCargo(std::uint16_t /*konvoi*/) {}
