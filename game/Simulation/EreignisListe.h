#pragma once

#include "Ereignis.h"
#include "GameTime.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CByteReader;
class CByteWriter;

// The world event queue: the simulation's scheduler. A pool of entries, each either in the time chain (ordered by
// due time, equal times in the order they were placed) or in the free chain. Indexes of entries never move; the
// pool grows by 128 entries and never shrinks.
class CEreignisListe
{
public:
    static constexpr std::uint16_t None = 65535;
    static constexpr std::uint16_t GrowthStep = 128;
    // The largest pool whose indexes and size still fit their 16 bits (65535 ends a chain).
    static constexpr std::uint16_t MaxEntries = 65408;
    static constexpr const char* ErrorFile = "PR_EventError.txt";

    enum class Outcome
    {
        Finish,  // the entry goes back to the pool
        Requeue, // the handler moved its due time; it is sorted in again
    };
    // Runs a due entry of one type; the entry may be changed in place, and the handler may add and remove entries.
    using Handler = std::function<Outcome(CEreignis& entry, std::uint16_t index)>;

    static CEreignisListe& Get();

    CEreignisListe() = default;
    CEreignisListe(const CEreignisListe&) = delete;
    CEreignisListe& operator=(const CEreignisListe&) = delete;

    // A new entry due at that time (never before now), for the caller to fill; none when the pool is full.
    CEreignis* Add(GameTime due);
    // The same, as the entry's index; None when the pool is full.
    std::uint16_t AddGetIndex(GameTime due);
    // None for an index not below the pool size.
    CEreignis* GetEntry(std::uint16_t index);
    const CEreignis* GetEntry(std::uint16_t index) const;
    // Takes the entry out of the time chain; nothing for an index not in it or an entry not yet given a type.
    void Remove(std::uint16_t index);
    // A queued entry comes due at the new time (never before now) and keeps its index.
    void Reschedule(std::uint16_t index, GameTime due);
    // Frees every mission event of the instance.
    void RemoveMissionEvents(std::uint16_t instance);
    // Frees the first level-up entry of the captain.
    void RemoveCaptainLevelUp(std::uint16_t captain);
    // The timetable a new game starts with; the world's own clock places the treasure fleet and the news.
    void AddStartEvents(GameTime now, std::uint32_t seed);
    // Runs every entry due at or before now, the head first; the head is read again after every handler.
    void Dispatch(GameTime now);
    // Whether a handler of Dispatch is running.
    bool IsDispatching() const { return m_running != None; }

    // The first entry of the time chain of that type for which the test holds; None when there is none.
    std::uint16_t Find(std::uint16_t type, const std::function<bool(const CEreignis&)>& test) const;

    std::uint32_t GetSaveSize() const;
    void Save(CByteWriter& out) const;
    // Throws CExeptInfo for a short record, a pool larger than it may be or chains that loop or share an entry;
    // the queue is then unchanged.
    void Load(CByteReader& in);
    // The empty queue of a new game or before a load. The handlers stay.
    void Clear();

    std::uint16_t GetHead() const { return m_head; }
    std::uint16_t GetFreeHead() const { return m_freeHead; }
    std::uint16_t GetPoolSize() const { return m_size; }

    // The handler of a type; a type without one finishes its due entries. nullptr takes a handler away.
    void SetHandler(std::uint16_t type, Handler handler);

private:
    CEreignis& At(std::uint16_t index) { return m_blocks[index / GrowthStep][index % GrowthStep]; }
    const CEreignis& At(std::uint16_t index) const { return m_blocks[index / GrowthStep][index % GrowthStep]; }
    bool Grow();
    // Puts an entry that is in no chain into the time chain behind every entry due no later than it.
    void SortIn(std::uint16_t index);
    // Takes the entry out of the time chain; false when it is not there.
    bool Unlink(std::uint16_t index);
    void Free(std::uint16_t index);
    void LogInvalid(std::uint16_t index, std::uint16_t type) const;

    using Block = std::unique_ptr<CEreignis[]>;
    std::vector<Block> m_blocks;
    std::uint16_t m_head = None;
    std::uint16_t m_freeHead = 0;
    std::uint16_t m_size = 0;
    std::array<Handler, EREIGNIS_TYPE_COUNT> m_handlers;
    // The entry a handler runs for, and whether the handler's own work has freed it.
    std::uint16_t m_running = None;
    bool m_runningFreed = false;
};
