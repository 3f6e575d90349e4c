#pragma once

#include "Nachricht.h"

#include <cstdint>
#include <vector>

// The pool of every log book's and the chronicle's messages. Each list is a chain through the pool, the most
// recent message first; a trader's chain starts at its log-book head. This build takes messages in; showing,
// removing and saving them come with the log book itself.
class CNachrichtenListe
{
public:
    static constexpr std::uint16_t GrowthStep = 200;
    static constexpr std::int32_t Chronicle = -2;
    static constexpr std::int32_t AllTraders = -1;

    static CNachrichtenListe& Get();

    // The record's index, or 65535 when it was refused or went to every trader (trader -1).
    std::uint16_t Add(std::int32_t trader, CNachricht& message);
    std::uint16_t AddForTrader(std::int32_t trader, const CNachricht& message);
    void Reset();

    const CNachricht* GetRecord(std::uint16_t index) const;
    std::uint16_t GetCapacity() const { return m_capacity; }
    std::uint16_t GetChronicleHead() const { return m_chronicleHead; }

private:
    std::uint16_t TakeFreeRecord();
    bool Grow();

    std::uint16_t m_chronicleHead = 65535;
    std::uint16_t m_reserveWord = 0;
    std::vector<CNachricht> m_records;
    std::uint16_t m_freeHead = 0;
    std::uint16_t m_capacity = 0;
};
