/*
 * Keeps for each nation the population of each day of the running month, a history of monthly
 * averages, and the wares that last the shortest and the longest. StartNewGame fills the first
 * day; after that DailyStep has to run once a day, because Step writes one day slot per call and
 * AppendRecord divides by the number of slots written. Save and Load carry this state, history
 * included.
 */
#include "NationStatistics.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "ExeptInfo.h"
#include "FixedPoint32.h"
#include "Kontor.h"
#include "RecordGuard.h"
#include "Stadt.h"
#include "World.h"

#include <algorithm>

namespace
{
constexpr const char* NationStatisticsSourceFile = "Simulation\\Statistik";
constexpr const char* NationStatisticsSection = "Statistik";
constexpr int CountedWares = 19;
// The old daily block held 2048 values, of which the first 128 are today's slots.
constexpr std::size_t OldDailyBlock = 8192;

bool CountsDouble(int ware)
{
    return ware >= 10 && ware <= 13;
}
} // namespace

NationStatistics& NationStatistics::Get()
{
    static NationStatistics s_statistics;
    return s_statistics;
}

void NationStatistics::Reset()
{
    m_records.reset();
    m_startTick = 0;
    m_capacity = 0;
    m_count = 0;
    m_dayCounter = 0;
}

void NationStatistics::StartNewGame()
{
    // The set-up's own day must not close a month, whatever the start date.
    m_dayCounter = 0;
    // Writes slot 0 and leaves the counter at 1; the other slots then get the same value. Records
    // of an earlier game stay until Reset clears them.
    Step(false);
    m_startTick = World::GetGameTime();
    for (auto& days : m_daily)
        std::fill(days.begin() + 1, days.end(), days[0]);
}

void NationStatistics::DailyStep()
{
    // The first day of the new month is written before the old month is closed, so it still counts
    // in the old average and the next day starts at slot 0.
    Step(World::GetDay() == 1);
}

void NationStatistics::Step(bool closeMonth)
{
    // A day counter is at most 31 after a load; a world whose months stopped turning keeps writing its last slot
    // rather than past the month.
    const std::uint8_t d = std::min<std::uint8_t>(m_dayCounter, DaySlots - 1);
    std::array<std::array<std::int64_t, CLagerbestand::WareCount>, NationCount> need{};
    std::array<std::array<std::int64_t, CLagerbestand::WareCount>, NationCount> stock{};
    for (auto& days : m_daily)
        days[d] = 0;
    for (int t = World::GetTownCount() - 1; t >= 0; --t)
    {
        const CStadt* town = World::GetStadt(static_cast<std::uint8_t>(t));
        if (town == nullptr)
            continue;
        const int n = town->nation & 3;
        m_daily[n][d] += town->population;
        for (int w = 0; w < CLagerbestand::WareCount; ++w)
        {
            // The use of people, town and posts is set against the town's store alone; what lies
            // in the posts is not counted as stock.
            const std::int64_t use = std::int64_t{town->stock.dailyUse[w]} + town->popConsumption[w];
            need[n][w] += CountsDouble(w) ? 2 * use : use;
            stock[n][w] += town->stock.amount[w];
        }
        const std::uint16_t posts = World::GetKontorTableSize();
        std::size_t steps = 0;
        for (std::uint16_t k = town->firstKontor; k < posts && steps++ < posts;
             k = World::GetKontorByIndex(k)->nextInTown)
        {
            const CKontor& post = *World::GetKontorByIndex(k);
            for (int w = 0; w < CLagerbestand::WareCount; ++w)
                need[n][w] += post.stock.dailyUse[w];
        }
    }
    for (int n = 0; n < NationCount; ++n)
    {
        // 12000 in store at a need of 4000 last 3 days, a shortage; 100000 last 25, a surplus.
        // From 5 to 20 days a ware is neither, and NoWare stays if none qualifies. The first of
        // equals is kept.
        m_shortage[n] = m_surplus[n] = NoWare;
        FixedPoint32 most = FixedPoint32::FromInt(20);
        FixedPoint32 fewest = FixedPoint32::FromInt(5);
        for (int w = 0; w < CountedWares; ++w)
        {
            // A ware nobody uses must be skipped, or the quotient would divide by zero.
            if (need[n][w] == 0)
                continue;
            const FixedPoint32 days = FixedPoint32::Quotient(stock[n][w], need[n][w]);
            if (days > most)
            {
                most = days;
                m_surplus[n] = static_cast<std::uint8_t>(w);
            }
            if (days < fewest)
            {
                fewest = days;
                m_shortage[n] = static_cast<std::uint8_t>(w);
            }
        }
    }
    m_dayCounter = static_cast<std::uint8_t>(d + 1);
    if (closeMonth)
        AppendRecord();
}

void NationStatistics::AppendRecord()
{
    if (m_count >= m_capacity)
    {
        // The count is saved in 16 bits, so the capacity stops at 65535.
        const auto capacity = static_cast<std::uint16_t>(std::min<std::uint32_t>(m_capacity + Growth, 65535));
        if (capacity <= m_count)
            return; // the history is full; the month is not kept
        auto grown = std::make_unique<Record[]>(capacity);
        std::copy(m_records.get(), m_records.get() + m_count, grown.get());
        m_records = std::move(grown);
        m_capacity = capacity;
    }
    Record& record = m_records[m_count];
    for (int n = 0; n < NationCount; ++n)
    {
        // The sum has 64 bits, and Step has raised the counter to at least 1, so the division is
        // defined. It cuts: 1000, 1001 and 1004 give 1001.
        std::uint64_t sum = 0;
        for (int day = 0; day < m_dayCounter; ++day)
            sum += m_daily[n][day];
        record[n] = static_cast<std::uint32_t>(sum / m_dayCounter);
    }
    ++m_count;
    m_dayCounter = 0;
}

std::uint32_t NationStatistics::GetSaveSize() const
{
    return FixedSaveSize + (m_records ? RecordSize * m_count : 0);
}

void NationStatistics::Save(CByteWriter& out)
{
    // Without an array no records are written, so the count must be 0 to agree with GetSaveSize.
    if (!m_records)
        m_capacity = m_count = 0;
    for (const auto& days : m_daily)
        for (std::uint32_t value : days)
            out.U32(value);
    for (int n = 0; n < NationCount; ++n)
    {
        out.U8(m_shortage[n]);
        out.U8(m_surplus[n]);
    }
    out.U8(m_dayCounter);
    out.U32(m_startTick);
    out.U16(m_count);
    for (std::uint16_t i = 0; i < m_count; ++i)
        for (std::uint32_t value : m_records[i])
            out.U32(value);
}

void NationStatistics::Load(CByteReader& in, std::uint32_t version)
{
    // Everything is read into locals and taken over at the very end, so a throw on the way leaves
    // the statistics as they were.
    decltype(m_daily) daily{};
    decltype(m_shortage) shortage{};
    decltype(m_surplus) surplus{};
    std::uint8_t dayCounter = 0;
    GameTime startTick = 0;
    std::uint16_t count = 0;
    std::unique_ptr<Record[]> records;
    ReadRecordOrThrow(NationStatisticsSourceFile, NationStatisticsSection,
                      [&]
                      {
                          const std::size_t dailyStart = in.Offset();
                          for (auto& days : daily)
                              for (std::uint32_t& value : days)
                                  value = in.U32();
                          // The 128 values read take 512 bytes, so 7680 bytes of the old block are
                          // skipped.
                          if (version < FirstVersionWithShortDays)
                              in.Skip(OldDailyBlock - (in.Offset() - dailyStart));
                          for (int n = 0; n < NationCount; ++n)
                          {
                              shortage[n] = in.U8();
                              surplus[n] = in.U8();
                          }
                          dayCounter = in.U8();
                          if (version < FirstVersionWithShortDays)
                              in.Skip(1);
                          startTick = in.U32();
                          count = in.U16();
                      });
    // The counter is the next slot to be written, so it must lie inside the day slots.
    if (dayCounter >= DaySlots)
        throw CExeptInfo(NationStatisticsSourceFile, NationStatisticsSection);
    // Checked before the array is made, so a count too large for the remaining data allocates
    // nothing and the reads below find their values.
    ReadRecordOrThrow(NationStatisticsSourceFile, NationStatisticsSection,
                      [&] { in.Require(std::size_t{RecordSize} * count); });
    const auto capacity = static_cast<std::uint16_t>(std::min<std::uint32_t>(std::uint32_t{count} + Growth, 65535));
    records = std::make_unique<Record[]>(capacity);
    for (std::uint16_t i = 0; i < count; ++i)
        for (std::uint32_t& value : records[i])
            value = in.U32();
    m_records = std::move(records);
    m_daily = daily;
    m_shortage = shortage;
    m_surplus = surplus;
    m_dayCounter = dayCounter;
    m_startTick = startTick;
    m_count = count;
    m_capacity = capacity;
}
