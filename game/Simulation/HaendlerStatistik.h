#pragma once

#include "FixedPoint16.h"

#include <array>
#include <cstdint>

class CByteReader;
class CByteWriter;

// The statistics block of a player's house: money counters, per-town memory, promotion counters, score and the
// list of the house's convoys.
class CHaendlerStatistik
{
public:
    static constexpr int MaxTowns = 64;
    static constexpr int CounterCount = 47;
    static constexpr int ConvoyListSize = 10;

    // Money counters by their number (1-based, as the bookings name them).
    enum Counter : int
    {
        KontorBooking = 6,
        TradeAExpense = 15,
        TradeAIncome = 18,
        RewardBooking = 21,
        PlunderBooking = 24,
        BuildingBooking = 26,
        SettlerBooking = 29,
        MiscBooking = 30,
        GamblingBooking = 33,
        TradeBExpense = 36,
        TradeBIncome = 39,
        ShipBooking = 44,
        Assets = 46,
        SnapshotTime = 47
    };

    CHaendlerStatistik();

    void Reset(std::uint32_t slot);
    // Days 1 to 6 of a week: the projections become a week's worth of the counters so far.
    void WeeklyProjection(std::uint32_t day);

    std::uint32_t GetSaveSize(std::uint8_t townCount) const;
    void Save(CByteWriter& out, std::uint8_t townCount) const;
    // Reads every layout from version 2 on; a record shorter than its version's layout throws CExeptInfo.
    void Load(CByteReader& in, std::uint32_t version, std::uint8_t townCount);

    std::int32_t& CounterAt(int number) { return counters[number - 1]; }
    std::int32_t CounterAt(int number) const { return counters[number - 1]; }

    std::array<std::array<FixedPoint16, 4>, MaxTowns> townValues{};
    std::array<std::array<FixedPoint16, 4>, 4> reputationHistory{};
    std::uint32_t workValue = 0;
    std::array<std::uint8_t, MaxTowns> sailorPool{};
    std::array<std::array<std::int16_t, 2>, 20> wareLimits{};
    std::array<std::int32_t, CounterCount> counters{};
    std::array<std::uint16_t, 8> fleetSnapshot{};
    std::uint16_t shipCount = 0;
    std::uint8_t convoyCount = 0;
    std::uint8_t kontorCount = 0;
    std::uint8_t smallestShipType = 0;
    std::uint8_t largestShipType = 0;
    std::uint32_t reservedE = 0;
    std::uint32_t reservedF = 0;
    std::array<std::uint32_t, MaxTowns> courtshipTime{};
    bool goalFlag = false;
    std::array<std::uint16_t, ConvoyListSize> convoyList;
    std::array<std::uint32_t, MaxTowns> townTableG{};
    std::array<std::uint32_t, MaxTowns> townTableH{};
    std::array<std::uint32_t, MaxTowns> townTableI{};
    std::uint8_t slotByte = 0;
    std::uint8_t townsTaken = 0;
    std::array<std::uint8_t, 10> promotionA{};
    std::array<std::uint8_t, 10> promotionB{};
    std::int32_t score = 0;
    std::array<std::uint16_t, MaxTowns> visitPopulation{};
    std::array<std::uint8_t, MaxTowns> visitStrength{};
    std::array<std::uint8_t, MaxTowns> visitLevel{};
};
