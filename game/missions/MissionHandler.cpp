/*
 * Keeps the loaded mission programs, a growing table of instance slots and the scratch arrays, and
 * carries events to the instances. Slots and arrays are recycled through free lists threaded by
 * 16-bit index. A slot's listLink serves the free list and the active list in turn, so it must
 * leave one before it joins the other. A start takes a slot, runs the start event and then the
 * interpreter; a run, event or answer that reports Ended leads to EndInstance, which frees the
 * slot.
 */
#include "MissionHandler.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "EreignisListe.h"
#include "FileFinder.h"
#include "MissionInstance.h"
#include "NPC.h"
#include "RecordGuard.h"
#include "World.h"

#include <algorithm>

namespace
{
MissionHandler* s_current = nullptr;

constexpr const char* ProgramFolders[] = {"cms\\global\\", "cms\\tavern\\", "cms\\govern\\",
                                          "cms\\campaign\\", "cms\\annex\\", "cms\\old\\"};
constexpr std::uint16_t FreshSlots = 10;
constexpr std::uint32_t AllFlags = 0xFFFFFFFF;
} // namespace

MissionHandler::MissionHandler() = default;
MissionHandler::~MissionHandler()
{
    ReleaseArrays();
}

// Array elements are charged to a budget that MissionInstance keeps, so they are given back before
// the table is dropped. Entries already freed hold no values and give back 0.
void MissionHandler::ReleaseArrays()
{
    for (const MissionArray& entry : m_arrays)
        MissionInstance::GiveBackValues(entry.values.size());
    m_arrays.clear();
}

// Falls back to a handler built on first use while SetInstance has named none. A named handler is
// not owned, so it must live as long as it is set.
MissionHandler& MissionHandler::Get()
{
    static MissionHandler s_handler;
    return s_current != nullptr ? *s_current : s_handler;
}

void MissionHandler::SetInstance(MissionHandler* handler)
{
    s_current = handler;
}

// ---- Set-up

void MissionHandler::MakeSlots(std::uint16_t count)
{
    m_instances.clear();
    m_instances.reserve(count);
    for (std::uint16_t i = 0; i < count; ++i)
    {
        m_instances.push_back(std::make_unique<MissionInstance>());
        // With 10 slots the chain runs from 0 to 9, and slot 9 links to 10. A link equal to the
        // slot count ends the free list, and Grow relies on that.
        m_instances.back()->listLink = static_cast<std::uint16_t>(i + 1);
    }
    m_slotCount = count;
}

std::uint32_t MissionHandler::Init()
{
    Clear();
    MakeSlots(FreshSlots);
    m_freeHead = 0;
    m_activeHead = None;
    m_loaded = 1;
    return LoadMissionPrograms();
}

void MissionHandler::Clear()
{
    m_instances.clear();
    m_starting.clear();
    m_slotCount = 0;
    m_runningCount = 0;
    m_freeHead = 0;
    m_activeHead = None;
    m_globalHead = None;
    m_loaded = 0;
    m_pending.clear();
    m_runningPerProgram.clear();
    ReleaseArrays();
    m_arrayFreeHead = None;
    m_programs.clear();
}

// ---- Programs

std::uint32_t MissionHandler::LoadMissionPrograms()
{
    m_programs.clear();
    MissionProgram scratch;
    // Folder order matters: FindProgram returns the first match, so of two programs with the same
    // id and class the one from the earlier folder is used.
    for (const char* folder : ProgramFolders)
    {
        CFileFinder finder;
        const std::string pattern = std::string(folder) + "*.cms";
        for (bool more = finder.Begin(pattern.c_str()); more; more = finder.Next())
            if (ReadMissionProgram(finder.GetCurrent(), scratch))
                AddProgram(scratch);
    }
    return static_cast<std::uint32_t>(m_programs.size());
}

std::uint16_t MissionHandler::AddProgram(const MissionProgram& program)
{
    // A 16-bit index names the program, and 65535 names none.
    if (m_programs.size() >= None)
        return None;
    m_programs.push_back(program);
    return static_cast<std::uint16_t>(m_programs.size() - 1);
}

std::uint16_t MissionHandler::FindProgram(std::uint16_t id, std::uint32_t programClass) const
{
    for (std::size_t i = 0; i < m_programs.size(); ++i)
        if (m_programs[i].Id() == id && m_programs[i].Class() == programClass)
            return static_cast<std::uint16_t>(i);
    return None;
}

const MissionProgram* MissionHandler::GetProgram(std::uint16_t index) const
{
    return index < m_programs.size() ? &m_programs[index] : nullptr;
}

// ---- Instances

MissionInstance* MissionHandler::GetSlot(std::uint16_t slot)
{
    return slot < m_instances.size() ? m_instances[slot].get() : nullptr;
}

// A slot counts as live only while its slotId equals its own index. StartMission writes slotId
// before it runs the start event, so calls made from inside that event already find the instance.
MissionInstance* MissionHandler::GetInstance(std::uint16_t instance)
{
    MissionInstance* slot = GetSlot(instance);
    return slot != nullptr && slot->slotId == instance ? slot : nullptr;
}

const MissionProgram* MissionHandler::GetInstanceProgram(std::uint16_t slot)
{
    const MissionInstance* instance = GetInstance(slot);
    return instance != nullptr ? GetProgram(instance->FindProgram()) : nullptr;
}

std::uint16_t MissionHandler::GetRunningCount(std::uint16_t programId) const
{
    const auto found = m_runningPerProgram.find(programId);
    return found != m_runningPerProgram.end() ? found->second : 0;
}

// Leaves m_freeHead alone, because the free list ends in the old slot count, which is now the
// first new slot: with 10 slots in use the head is 10, and slot 10 exists after growth. The guard
// keeps every slot number below None.
bool MissionHandler::Grow()
{
    if (m_slotCount > None - 1 - SlotGrowth)
        return false;
    const std::uint16_t old = m_slotCount;
    for (std::uint16_t i = 0; i < SlotGrowth; ++i)
    {
        m_instances.push_back(std::make_unique<MissionInstance>());
        m_instances.back()->listLink = static_cast<std::uint16_t>(old + i + 1);
    }
    m_slotCount = static_cast<std::uint16_t>(old + SlotGrowth);
    return true;
}

// link points at the field that names the current slot, first the head and then each listLink, so
// the first entry needs no special case. The step limit ends the walk even if the links form a
// loop.
void MissionHandler::UnlinkActive(std::uint16_t slot)
{
    std::uint16_t* link = &m_activeHead;
    for (std::uint32_t steps = 0; *link < m_slotCount && steps <= m_slotCount; ++steps)
    {
        if (*link == slot)
        {
            *link = m_instances[slot]->listLink;
            return;
        }
        link = &m_instances[*link]->listLink;
    }
}

// Walks like UnlinkActive, but along offerLink and from the head the caller passes, either the
// global one or a person's.
bool MissionHandler::UnlinkOffer(std::uint16_t& head, std::uint16_t slot,
                                 std::vector<std::unique_ptr<MissionInstance>>& table)
{
    std::uint16_t* link = &head;
    for (std::size_t steps = 0; *link < table.size() && steps <= table.size(); ++steps)
    {
        if (*link == slot)
        {
            *link = table[slot]->offerLink;
            table[slot]->offerLink = None;
            return true;
        }
        link = &table[*link]->offerLink;
    }
    return false;
}

// Returns None when the table cannot grow, the start fails or ends itself, or offer type 1 or 2
// finds no giver. The slot is returned even if the first run has already ended the mission, so
// look it up with GetInstance before use.
std::uint16_t MissionHandler::StartMission(std::uint16_t giver, std::uint8_t trader, std::uint16_t programId,
                                           const MissionEvent* block)
{
    if (m_freeHead >= m_slotCount && !Grow())
        return None;
    const std::uint16_t s = m_freeHead;
    // The slot leaves the free list before the start event runs: a child started from it takes another.
    m_freeHead = m_instances[s]->listLink;
    m_instances[s]->listLink = None;
    World::ClearEntityFlags(AllFlags, s);
    m_instances[s]->slotId = s;
    // Nested starts may grow the table, so the instance is looked up again after each of them.
    m_starting[s] = false;
    bool started = false;
    try
    {
        started = m_instances[s]->Start(static_cast<std::int16_t>(giver), static_cast<std::int8_t>(trader),
                                        programId, block, false);
    }
    catch (...)
    {
        // The mark has to go on this path too: while it stands, EndInstance only records the end
        // and does not release the slot.
        m_starting.erase(s);
        throw;
    }
    const bool endedInStart = m_starting[s];
    m_starting.erase(s);
    // An instance ended by its own start event is not running: it is on no list and counts for nothing yet.
    if (!started || endedInStart)
    {
        ReleaseFailedStart(s);
        return None;
    }
    MissionInstance& instance = *m_instances[s];
    instance.listLink = m_activeHead;
    m_activeHead = s;
    instance.offerLink = None;
    // Types 1 and 2 join the giver's own offer list, 4 and 5 the global one, other types none. New
    // entries go in front: with head 3 and new slot 7, slot 7 links to 3 and the head becomes 7.
    switch (instance.GetOfferType())
    {
    case 1:
    case 2:
        if (CNPC* person = World::GetNPC(giver))
        {
            instance.offerLink = person->missionHead;
            person->missionHead = s;
        }
        else
        {
            UnlinkActive(s);
            ReleaseFailedStart(s);
            return None;
        }
        break;
    case 4:
    case 5:
        instance.offerLink = m_globalHead;
        m_globalHead = s;
        break;
    default: break;
    }
    // Counted before RunInstance, because EndInstance counts down again when the program ends in
    // its first run.
    ++m_runningCount;
    ++m_runningPerProgram[programId];
    RunInstance(s);
    return s;
}

void MissionHandler::ReleaseFailedStart(std::uint16_t slot)
{
    // What the start event set up for the slot goes with it, as when an instance ends, so that the next
    // instance there hears nothing meant for this one.
    CEreignisListe::Get().RemoveMissionEvents(slot);
    World::ClearEntityFlags(AllFlags, slot);
    MissionInstance& instance = *m_instances[slot];
    instance.Reset();
    instance.listLink = m_freeHead;
    m_freeHead = slot;
}

std::uint32_t MissionHandler::RunInstance(std::uint16_t slot)
{
    MissionInstance* instance = GetInstance(slot);
    if (instance == nullptr)
        return 0;
    const std::uint32_t result = instance->MissionScriptInterpreter();
    if (result == MissionInstance::Ended)
        EndInstance(slot);
    return result;
}

// Returns 0 when the slot has no live instance. Ended is passed to EndInstance before the return,
// so a caller must look the slot up again afterwards instead of keeping a pointer.
std::uint32_t MissionHandler::SendEvent(std::uint16_t slot, const MissionEvent& event)
{
    MissionInstance* instance = GetInstance(slot);
    if (instance == nullptr)
        return 0;
    const std::uint32_t result = instance->HandleEvent(event);
    if (result == MissionInstance::Ended)
        EndInstance(slot);
    return result;
}

bool MissionHandler::AnswerOffer(std::uint16_t slot, std::uint8_t trader, std::uint32_t answer, std::uint32_t extra)
{
    MissionInstance* instance = GetInstance(slot);
    if (instance == nullptr || instance->GetState() != MSTATE_OFFERING)
        return false;
    const std::uint16_t result = instance->AnswerOffer(trader, static_cast<std::int32_t>(answer), extra);
    // Acceptance is judged by the state having left MSTATE_OFFERING, not by the result. The state
    // and programId are read before EndInstance, because that resets the instance holding them.
    const bool accepted = instance->GetState() != MSTATE_OFFERING;
    if (accepted)
        if (const MissionProgram* program = instance->GetProgram())
            ScheduleActivation(instance->programId, program->ReofferDelay());
    if (result == MissionInstance::Ended)
        EndInstance(slot);
    return accepted;
}

bool MissionHandler::EndInstance(std::uint16_t slot)
{
    MissionInstance* instance = GetInstance(slot);
    if (instance == nullptr)
        return false;
    if (const auto starting = m_starting.find(slot); starting != m_starting.end())
    {
        // Its start is still running on it: the start releases it when it returns.
        starting->second = true;
        return true;
    }
    CEreignisListe::Get().RemoveMissionEvents(slot);
    if (auto found = m_runningPerProgram.find(instance->programId); found != m_runningPerProgram.end())
        found->second = found->second > 0 ? static_cast<std::uint16_t>(found->second - 1) : 0;
    // Must come before listLink is reused below. With the free list head already written there,
    // the active list would run on into free slots and lose its remaining entries.
    UnlinkActive(slot);
    instance->Reset();
    instance->listLink = m_freeHead;
    m_freeHead = slot;
    if (m_runningCount > 0)
        --m_runningCount;
    return true;
}

// Tries the real Start on a local instance that is never put in the table, so this method itself
// takes no slot and changes no list or count.
bool MissionHandler::CanStart(const MissionProgram& program, std::uint16_t giver, std::uint8_t trader)
{
    if (program.Class() != MissionInstance::StartClass)
        return false;
    MissionInstance trial;
    return trial.Start(static_cast<std::int16_t>(giver), static_cast<std::int8_t>(trader),
                       static_cast<std::uint16_t>(program.Id()), nullptr, false);
}

// Takes the offer off its list first; types 4 and 5 are on the global list because StartMission
// put them there. A mission still on offer, or one whose program has ended, is ended at once,
// while a running one lives on and receives EVENT_NPC_DESTROY.
void MissionHandler::DetachFromNpc(std::uint16_t slot, std::uint16_t person)
{
    MissionInstance* instance = GetInstance(slot);
    if (instance == nullptr)
        return;
    if (CNPC* npc = World::GetNPC(person))
    {
        const std::uint8_t offer = instance->GetOfferType();
        if ((offer == 4 || offer == 5) && npc->type == NPC_TYPE_GOVERNOR)
            UnlinkOffer(m_globalHead, slot, m_instances);
        else if (npc->type == NPC_TYPE_MISSION && npc->missionHead == slot)
            npc->missionHead = None;
        else if (npc->type == NPC_TYPE_GOVERNOR)
            UnlinkOffer(npc->missionHead, slot, m_instances);
    }
    if (instance->GetState() == MSTATE_OFFERING || instance->currentInstruction == MissionInstance::Ended)
    {
        EndInstance(slot);
        return;
    }
    MissionEvent event;
    event.words[0] = MissionEvent::KindWorldEvent;
    event.words[1] = EVENT_NPC_DESTROY;
    event.words[2] = person;
    SendEvent(slot, event);
}

// ---- Scratch arrays

std::uint16_t MissionHandler::AllocArray(std::uint32_t count)
{
    // The table is addressed by 16 bits with 65535 for none, and a program asks for the count it likes.
    if (count > MaxArrayElements || !MissionInstance::TakeValues(count))
        return None;
    // The free list is empty here. New entries are chained in index order and the last takes over
    // the old head. The table stops at 65535 entries, so the highest index is 65534 and None stays
    // unused.
    if (m_arrayFreeHead >= m_arrays.size())
    {
        const std::size_t old = m_arrays.size();
        if (old >= None)
        {
            MissionInstance::GiveBackValues(count);
            return None;
        }
        const std::size_t grown = std::min<std::size_t>(old + ArrayGrowth, None);
        m_arrays.resize(grown);
        for (std::size_t i = old; i < grown; ++i)
            m_arrays[i].freeLink = i + 1 < grown ? static_cast<std::uint16_t>(i + 1) : m_arrayFreeHead;
        m_arrayFreeHead = static_cast<std::uint16_t>(old);
    }
    const std::uint16_t index = m_arrayFreeHead;
    MissionArray& entry = m_arrays[index];
    m_arrayFreeHead = entry.freeLink;
    entry.ownIndex = index;
    entry.count = count;
    entry.values.assign(count, 0);
    entry.freeLink = None;
    return index;
}

// An entry's ownIndex matches only while it is in use, so freed arrays fail the test. The failure
// value is also what a stored -1 reads as, so callers cannot tell the two apart.
std::uint32_t MissionHandler::GetArrayValue(std::uint16_t array, std::uint32_t element) const
{
    if (array >= m_arrays.size() || m_arrays[array].ownIndex != array || element >= m_arrays[array].count)
        return 0xFFFFFFFF;
    return static_cast<std::uint32_t>(m_arrays[array].values[element]);
}

void MissionHandler::SetArrayValue(std::uint16_t array, std::uint32_t element, std::uint32_t value)
{
    if (array >= m_arrays.size() || m_arrays[array].ownIndex != array || element >= m_arrays[array].count)
        return;
    m_arrays[array].values[element] = static_cast<std::int32_t>(value);
}

// A second free of the same index does nothing, because ownIndex is None by then. Linking an entry
// twice would let two later allocations share it.
void MissionHandler::FreeArray(std::uint16_t array)
{
    if (array >= m_arrays.size() || m_arrays[array].ownIndex != array)
        return;
    MissionArray& entry = m_arrays[array];
    MissionInstance::GiveBackValues(entry.values.size());
    std::vector<std::int32_t>().swap(entry.values);
    entry.count = 0;
    entry.ownIndex = None;
    entry.freeLink = m_arrayFreeHead;
    m_arrayFreeHead = array;
}

// ---- Scheduled events and activations

void MissionHandler::RemoveScheduledEvent(std::uint16_t slot, std::uint16_t queueIndex)
{
    CEreignisListe& queue = CEreignisListe::Get();
    const CEreignis* entry = queue.GetEntry(queueIndex);
    // The type and slot are checked so that an outdated index, or one of another mission's entry,
    // leaves the queue alone.
    if (entry != nullptr && entry->type == EREIGNIS_MISSION_EVENT && entry->GetU16(0) == slot)
        queue.Remove(queueIndex);
}

void MissionHandler::ScheduleActivation(std::uint16_t programId, std::uint32_t days)
{
    // An id whose event the queue cannot take is not pending either, or it would never be offered again; so
    // the pending ids are never more than the queue's entries, and their saved 16-bit count cannot wrap.
    if (IsActivationPending(programId))
        return;
    // Summed in 64 bits so that a long delay cannot wrap round to an early time, then capped so
    // that no activation is due at CEreignis::FreeTime itself.
    const std::uint64_t due = std::uint64_t{World::GetGameTime()} + std::uint64_t{days} * TicksPerDay;
    const auto time = static_cast<GameTime>(std::min<std::uint64_t>(due, CEreignis::FreeTime - 1));
    CEreignis* entry = CEreignisListe::Get().Add(time);
    if (entry == nullptr)
        return;
    entry->type = EREIGNIS_MISSION_ACTIVATE;
    entry->SetU16(0, programId);
    m_pending.push_front(programId);
}

bool MissionHandler::IsActivationPending(std::uint16_t programId) const
{
    return std::find(m_pending.begin(), m_pending.end(), programId) != m_pending.end();
}

// Drops the pending mark and leaves the queue entry alone. The list is singly linked, so before
// trails one step behind for erase_after. One match is enough, since ScheduleActivation adds no id
// twice.
void MissionHandler::CancelActivation(std::uint16_t programId)
{
    for (auto before = m_pending.before_begin(), it = m_pending.begin(); it != m_pending.end(); before = it++)
        if (*it == programId)
        {
            m_pending.erase_after(before);
            return;
        }
}

// The fields are read before sending, because EndInstance removes the mission's queue entries; for
// the same reason nothing is written to the entry after Ended. True means the entry is due again
// after its interval. A run count of 3 gives three deliveries: it drops to 2, then to 1, and the
// third returns false. Counts 0 and 1 both give one.
bool MissionHandler::DeliverScheduledEvent(CEreignis& entry, std::uint16_t queueIndex)
{
    MissionEvent event;
    event.words[0] = MissionEvent::KindWorldEvent;
    event.words[1] = EVENT_SCHEDULED_EVENT;
    event.words[2] = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(queueIndex)));
    const std::uint16_t slot = entry.GetU16(0);
    const std::uint8_t runs = entry.GetU8(2);
    const std::uint32_t interval = entry.GetU32(4);
    if (SendEvent(slot, event) == MissionInstance::Ended || runs < 2)
        return false;
    entry.SetU8(2, static_cast<std::uint8_t>(runs - 1));
    entry.due += interval;
    return true;
}
