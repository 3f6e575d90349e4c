/*
 * Fills, projects, saves and loads a trader's statistics block. Save writes one current layout,
 * and Load reads the same field order while skipping what older versions lack. Both walk the
 * SaveGroups table for the money counters, so table and file order are one thing. Load works on a
 * scratch object and replaces this one only at the end. WeeklyProjection changes counters in place
 * and needs a day inside the week.
 */
#include "HaendlerStatistik.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "RecordGuard.h"
#include "WareBaseValue.h"

namespace
{
const char* const HaendlerStatistikSourceFile = "Simulation\\HaendlerStatistik";
const char* const HaendlerStatistikSection = "Haendler";

constexpr std::uint32_t FirstVersionWithTownCountLayout = 107;
constexpr std::uint32_t FirstVersionWithReputationHistory = 13;
constexpr std::uint32_t FirstVersionWithAllCounters = 17;
constexpr std::uint32_t FirstVersionWithTablesGH = 19;
constexpr std::uint32_t FirstVersionWithTableI = 27;
constexpr std::uint32_t FirstVersionWithGoalFlag = 8;

// These two limits are inclusive and are tested with <=, while the first-version limits above are
// tested with < or >=.
constexpr std::uint32_t LastVersionWithShortGroups = 3;
constexpr std::uint32_t LastVersionWithShortGroup25 = 17;

// Counters that saves before version 17 do not hold.
bool IsLateCounter(int number)
{
    // The ranges cover whole save groups (7 to 9, 10 to 12, 19 to 21, 22 to 24, 31 to 33), so
    // testing a group's first counter answers for the whole group.
    return (number >= 7 && number <= 12) || (number >= 19 && number <= 24) || (number >= 31 && number <= 33);
}

// The counters' save order: groups of counters that follow each other (first counter, size), every group but the
// pair 43, 44 of three.
struct CounterGroup
{
    int first;
    int size;
};
// The table order is the order in the file: 43 and 44 follow 27, and 28 comes after them. The
// groups name the 47 counters once each, and moving a group would misread existing saves.
constexpr CounterGroup SaveGroups[] = {{1, 3},  {4, 3},  {7, 3},  {10, 3}, {13, 3}, {16, 3}, {25, 3}, {43, 2},
                                       {28, 3}, {19, 3}, {22, 3}, {31, 3}, {34, 3}, {37, 3}, {40, 3}, {45, 3}};

// How many values of a group a save of that version holds.
int StoredValues(const CounterGroup& group, std::uint32_t version)
{
    // Tested before the short form, since a missing group has no values at all. At version 12 the
    // groups 7, 10, 19, 22 and 31 give 0, group 25 gives 2 and the others give their full size.
    if (version < FirstVersionWithAllCounters && IsLateCounter(group.first))
        return 0;
    // Up to version 3 the groups of three hold two values, and group 25 does so up to version 17.
    // The pair 43, 44 is never shortened.
    if (group.size == 3 &&
        (version <= LastVersionWithShortGroups || (group.first == 25 && version <= LastVersionWithShortGroup25)))
        return 2;
    return group.size;
}
} // namespace

CHaendlerStatistik::CHaendlerStatistik()
{
    // The list has no initializer in the class, so it gets a definite value here, one that differs
    // from the 65535 Reset writes.
    convoyList.fill(0xFEFE);
}

void CHaendlerStatistik::Reset(std::uint32_t slot)
{
    for (int w = 0; w < 20; ++w)
    {
        // The two limits are scaled from the ware's base value: a base of 10 gives 90 and -110.
        const std::int16_t base = WareBaseValue[w];
        wareLimits[w] = {static_cast<std::int16_t>(9 * base), static_cast<std::int16_t>(-11 * base)};
    }
    sailorPool.fill(250);
    convoyList.fill(65535);
    // The remainder keeps the value in 0 to 15, so slot 18 is stored as 2.
    slotByte = static_cast<std::uint8_t>(slot % 16);
    townsTaken = 0;
    promotionA.fill(0);
    promotionB.fill(0);
    visitPopulation.fill(65535);
    visitStrength.fill(255);
    visitLevel.fill(255);
}

void CHaendlerStatistik::WeeklyProjection(std::uint32_t day)
{
    // Day 0 would divide by zero below, and from day 7 on there is nothing left to project.
    if (day < 1 || day > 6)
        return;
    const std::int32_t d = static_cast<std::int32_t>(day);
    // Pairs are target first, source second. The sources are not changed, so a second call on the
    // same day gives the same result.
    constexpr int Projected[][2] = {{2, 3}, {5, 6}, {8, 9}, {11, 12}, {14, 15}, {17, 18}, {35, 36}, {38, 39}, {41, 42}};
    for (const auto& [to, from] : Projected)
    {
        // In 32 bits, as every machine computes it: a product that overflows wraps.
        const auto week = static_cast<std::int32_t>(static_cast<std::uint32_t>(CounterAt(from)) * 7u);
        // On day 3 a counter of 900 becomes 900 * 7 / 3 = 2100. The division is signed and drops
        // the fraction toward zero.
        CounterAt(to) = week / d;
    }
    // These targets take their source as it stands, without scaling to a week.
    constexpr int Copied[][2] = {{20, 21}, {32, 33}, {29, 30}, {23, 24}};
    for (const auto& [to, from] : Copied)
        CounterAt(to) = CounterAt(from);
}

std::uint32_t CHaendlerStatistik::GetSaveSize(std::uint8_t townCount) const
{
    // A town takes 33 bytes: 16 for its four values, 1 for the sailor pool, 4 for the courtship
    // time and 12 for tables G, H and I. The other fields make up 645, so 24 towns need 1437
    // bytes. A field added to Save must be added here too.
    return 33u * townCount + 645u;
}

void CHaendlerStatistik::Save(CByteWriter& out, std::uint8_t townCount) const
{
    // The tables have MaxTowns entries, so the loops must not follow a larger count.
    const int n = townCount < MaxTowns ? townCount : MaxTowns;
    for (int t = 0; t < n; ++t)
    {
        for (const FixedPoint16& v : townValues[t])
            out.I32(v.Raw());
    }
    for (const auto& nation : reputationHistory)
    {
        for (const FixedPoint16& v : nation)
            out.I32(v.Raw());
    }
    for (int t = 0; t < n; ++t)
        out.U8(sailorPool[t]);
    for (const auto& limit : wareLimits)
    {
        out.I16(limit[0]);
        out.I16(limit[1]);
    }
    for (const CounterGroup& group : SaveGroups)
    {
        for (int i = 0; i < group.size; ++i)
            out.I32(CounterAt(group.first + i));
    }
    for (std::uint16_t v : fleetSnapshot)
        out.U16(v);
    out.U16(shipCount);
    out.U8(convoyCount);
    out.U8(kontorCount);
    out.U8(smallestShipType);
    out.U8(largestShipType);
    out.U32(reservedE);
    out.U32(reservedF);
    for (int t = 0; t < n; ++t)
        out.U32(courtshipTime[t]);
    for (const auto* table : {&townTableG, &townTableH, &townTableI})
    {
        for (int t = 0; t < n; ++t)
            out.U32((*table)[t]);
    }
    // Load accepts any value but zero as set.
    out.U8(goalFlag ? 127 : 0);
    out.U8(slotByte);
    out.U8(townsTaken);
    out.I32(score);
    out.Bytes(promotionA.data(), promotionA.size());
    out.Bytes(promotionB.data(), promotionB.size());
    for (std::uint16_t v : visitPopulation)
        out.U16(v);
    out.Bytes(visitStrength.data(), visitStrength.size());
    out.Bytes(visitLevel.data(), visitLevel.size());
}

void CHaendlerStatistik::Load(CByteReader& in, std::uint32_t version, std::uint8_t townCount)
{
    // The count is checked before reading because it bounds loops over arrays of MaxTowns entries.
    CheckSavedCount(townCount, MaxTowns, HaendlerStatistikSourceFile, HaendlerStatistikSection);
    // Fields that an old version lacks keep this fresh object's defaults, and a throw halfway
    // leaves the present statistics untouched.
    CHaendlerStatistik read;
    ReadRecordOrThrow(HaendlerStatistikSourceFile, HaendlerStatistikSection,
                      [&]
                      {
                          // Older saves kept every per-town table for all 64 towns.
                          const int n = version < FirstVersionWithTownCountLayout ? MaxTowns : townCount;
                          for (int t = 0; t < n; ++t)
                          {
                              for (FixedPoint16& v : read.townValues[t])
                                  v = FixedPoint16::FromRaw(in.I32());
                          }
                          if (version >= FirstVersionWithReputationHistory)
                          {
                              for (auto& nation : read.reputationHistory)
                              {
                                  for (FixedPoint16& v : nation)
                                      v = FixedPoint16::FromRaw(in.I32());
                              }
                          }
                          // Towns beyond townCount keep 250, the value Reset gives them too.
                          read.sailorPool.fill(250);
                          for (int t = 0; t < townCount; ++t)
                              read.sailorPool[t] = in.U8();
                          for (auto& limit : read.wareLimits)
                          {
                              limit[0] = in.I16();
                              limit[1] = in.I16();
                          }
                          // Each group is read whole, and the reader moves on by what the save holds of it.
                          // Where an old writer stored fewer values, a group's last counter takes the next
                          // stored value; stored files rely on that reading, so it stays.
                          for (const CounterGroup& group : SaveGroups)
                          {
                              const int stored = StoredValues(group, version);
                              if (stored == 0)
                                  continue;
                              // With two stored values at offset 100, next is 108: the loop reads
                              // at 100, 104 and 108, and the seek goes back from 112 to 108. For
                              // group 25 the third value is thus read again as counter 43.
                              const std::size_t next = in.Offset() + 4u * static_cast<std::size_t>(stored);
                              for (int i = 0; i < group.size; ++i)
                                  read.CounterAt(group.first + i) = in.I32();
                              in.Seek(next);
                          }
                          for (std::uint16_t& v : read.fleetSnapshot)
                              v = in.U16();
                          read.shipCount = in.U16();
                          read.convoyCount = in.U8();
                          read.kontorCount = in.U8();
                          read.smallestShipType = in.U8();
                          read.largestShipType = in.U8();
                          read.reservedE = in.U32();
                          read.reservedF = in.U32();
                          for (int t = 0; t < n; ++t)
                              read.courtshipTime[t] = in.U32();
                          if (version >= FirstVersionWithTablesGH)
                          {
                              for (auto* table : {&read.townTableG, &read.townTableH})
                              {
                                  for (int t = 0; t < n; ++t)
                                      (*table)[t] = in.U32();
                              }
                          }
                          if (version >= FirstVersionWithTableI)
                          {
                              for (int t = 0; t < n; ++t)
                                  read.townTableI[t] = in.U32();
                          }
                          if (version >= FirstVersionWithGoalFlag)
                              read.goalFlag = in.U8() != 0;
                          read.slotByte = in.U8();
                          read.townsTaken = in.U8();
                          read.score = in.I32();
                          in.Bytes(read.promotionA.data(), read.promotionA.size());
                          in.Bytes(read.promotionB.data(), read.promotionB.size());
                          for (std::uint16_t& v : read.visitPopulation)
                              v = in.U16();
                          in.Bytes(read.visitStrength.data(), read.visitStrength.size());
                          in.Bytes(read.visitLevel.data(), read.visitLevel.size());
                      });
    // The convoy list is rebuilt from the chains, never saved.
    read.convoyList = convoyList;
    // The record holds no workValue, so it starts from zero after a load.
    read.workValue = 0;
    *this = read;
}
