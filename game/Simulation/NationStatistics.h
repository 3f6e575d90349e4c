#pragma once

#include "GameTime.h"

#include <array>
#include <cstdint>
#include <memory>

class CByteReader;
class CByteWriter;

// The nations' population day by day, its monthly history for the statistics screens, and per nation the ware
// in shortest and in longest supply. One object beside the world for the whole program.
class NationStatistics
{
public:
    static constexpr int NationCount = 4;
    static constexpr int DaySlots = 32;
    static constexpr std::uint32_t FixedSaveSize = 527;
    static constexpr std::uint32_t RecordSize = 16;
    static constexpr std::uint16_t Growth = 256;
    static constexpr std::uint8_t NoWare = 255;
    // Older saves keep a larger daily block and one byte more after the day counter.
    static constexpr std::uint32_t FirstVersionWithShortDays = 5;

    using Record = std::array<std::uint32_t, NationCount>;

    static NationStatistics& Get();

    NationStatistics() = default;
    NationStatistics(const NationStatistics&) = delete;
    NationStatistics& operator=(const NationStatistics&) = delete;

    // Frees the history; start tick, capacity, count and day counter 0 (the daily values and ware bytes stay).
    void Reset();
    void StartNewGame();
    void DailyStep();

    std::uint32_t GetSaveSize() const;
    void Save(CByteWriter& out);
    // Throws CExeptInfo ("Simulation\Statistik", "Statistik") for a record that ends early, a day counter past
    // the daily slots or a record count the data cannot hold; the statistics are then as they were.
    void Load(CByteReader& in, std::uint32_t version);

    std::uint16_t GetRecordCount() const { return m_count; }
    std::uint16_t GetCapacity() const { return m_capacity; }
    const Record& GetRecord(std::uint16_t i) const { return m_records[i]; }
    std::uint32_t GetDailyPopulation(std::uint8_t nation, std::uint8_t day) const { return m_daily[nation][day]; }
    std::uint8_t GetShortageWare(std::uint8_t nation) const { return m_shortage[nation]; }
    std::uint8_t GetSurplusWare(std::uint8_t nation) const { return m_surplus[nation]; }
    std::uint8_t GetDayCounter() const { return m_dayCounter; }
    GameTime GetStartTick() const { return m_startTick; }

private:
    void Step(bool closeMonth);
    void AppendRecord();

    std::unique_ptr<Record[]> m_records;
    std::array<std::array<std::uint32_t, DaySlots>, NationCount> m_daily{};
    std::array<std::uint8_t, NationCount> m_shortage{};
    std::array<std::uint8_t, NationCount> m_surplus{};
    GameTime m_startTick = 0;
    std::uint16_t m_capacity = 0;
    std::uint16_t m_count = 0;
    std::uint8_t m_dayCounter = 0;
};
