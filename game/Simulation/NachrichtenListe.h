#pragma once

#include "Nachricht.h"
#include "SigC.h"

#include <cstdint>
#include <functional>
#include <vector>

class CByteReader;
class CByteWriter;

// The pool of every log book's and the chronicle's messages. Each list is a chain through the pool, the most
// recent message first; a trader's chain starts at its log-book head, and free records form a chain of their
// own. Every walk along a chain takes at most capacity steps, so a damaged chain cannot hold the game.
class CNachrichtenListe
{
public:
    static constexpr std::uint16_t GrowthStep = 200;
    static constexpr std::uint16_t NoRecord = 65535;
    static constexpr std::int32_t Chronicle = -2;
    static constexpr std::int32_t AllTraders = -1;

    static CNachrichtenListe& Get();

    // The record's index, or 65535 when it was refused or went to every trader (trader -1).
    std::uint16_t Add(std::int32_t trader, CNachricht& message);
    std::uint16_t AddForTrader(std::int32_t trader, const CNachricht& message);
    // A type-600 message takes in the trader's earlier ones of the same senders and key, and is kept in the
    // chain's order of amounts.
    std::uint16_t AddMerged(std::int32_t trader, CNachricht& message);
    // A type-601 message replaces the trader's earlier ones of the same key.
    std::uint16_t AddReplacing(std::int32_t trader, CNachricht& message);
    // A negative trader is the chronicle.
    void Remove(std::int32_t trader, std::uint32_t index);
    void MarkRead(std::int32_t trader, std::uint32_t index);
    bool IsRead(std::uint32_t index) const;
    // The trader's most recent message of the type that the test accepts (any, without a test); 65535 for
    // none.
    std::uint16_t FindFirst(std::int32_t trader, std::uint16_t type,
                            const std::function<bool(const CNachricht&)>& matches = {});
    std::uint8_t GetCategory(std::uint32_t index) const;
    // Brings a message to the head of its chain with today's date.
    void Touch(std::uint32_t index);
    // Clears the unread marks of the chronicle's messages that are due and drops those older than a year; the
    // number of marks cleared.
    std::uint32_t PurgeExpired();
    void NotifyPlayer(const CNachricht& message) const;
    void Reset();

    std::uint32_t GetSaveSize() const;
    void Save(CByteWriter& out) const;
    // Refuses a damaged part with CExeptInfo and keeps the pool as it was.
    void Load(CByteReader& in, std::uint32_t version);

    const CNachricht* GetRecord(std::uint16_t index) const;
    CNachricht* GetRecord(std::uint16_t index);
    std::uint16_t GetCapacity() const { return m_capacity; }
    std::uint16_t GetChronicleHead() const { return m_chronicleHead; }
    std::uint16_t GetFreeHead() const { return m_freeHead; }

    // A message of the types 9 to 12 left the local player's log book.
    SigC::Signal1<void, std::uint16_t> removed;

private:
    std::uint16_t TakeFreeRecord();
    bool CanTakeFreeRecord() const;
    bool Grow();
    // The head word of the trader's chain (the chronicle's for a negative trader); null for no such chain.
    std::uint16_t* ChainHead(std::int32_t trader);
    // Takes the record out of the chain; false when the chain does not hold it.
    bool Unlink(std::uint16_t& head, std::uint16_t index);
    void Free(std::uint16_t index);
    void DateToday(CNachricht& message, bool unread) const;
    bool IsLocalTrader(std::int32_t trader) const;

    std::uint16_t m_chronicleHead = 65535;
    std::uint16_t m_reserveWord = 0;
    std::vector<CNachricht> m_records;
    std::uint16_t m_freeHead = 0;
    std::uint16_t m_capacity = 0;
};
