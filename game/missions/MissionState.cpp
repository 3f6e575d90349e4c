// The mission section of a save game: the handler's lists and every slot with its variables.
#include "ByteReader.h"
#include "ByteWriter.h"
#include "MissionHandler.h"
#include "MissionInstance.h"
#include "RecordGuard.h"

#include <vector>

namespace
{
constexpr const char* MissionStateSection = "Missionen";
constexpr std::uint16_t None = MissionHandler::None;
// The smallest record a slot can have, that of a free one: slot id 2, skipped fields 14, two links
// 4 bytes. A used slot adds its variable count and the variables.
constexpr std::size_t FreeBlock = 20;

// The part of a slot's record that the list checks need; the rest is skipped.
struct SavedSlot
{
    std::uint16_t slotId = None;
    std::uint16_t listLink = None;
    std::uint16_t offerLink = None;
};

[[noreturn]] void RefuseMissionState()
{
    throw CExeptInfo(MissionHandler::SourceFile, MissionStateSection);
}

// Reads the section without keeping it and checks that its lists hold together; the section's length.
std::size_t CheckSection(CByteReader& in)
{
    // The slot count comes from the file, so the bytes it implies are required before the table is
    // sized from it.
    const std::size_t begin = in.Offset();
    const std::uint16_t slots = in.U16();
    const std::uint16_t running = in.U16();
    const std::uint16_t freeHead = in.U16();
    const std::uint16_t activeHead = in.U16();
    const std::uint16_t globalHead = in.U16();
    in.Require(std::size_t{slots} * FreeBlock);
    // The free list ends at the slot count (a full table) or at 65535; every other link names a slot.
    const auto listLinkOk = [slots](std::uint16_t v) { return v == None || v <= slots; };
    const auto slotOrNone = [slots](std::uint16_t v) { return v == None || v < slots; };
    std::vector<SavedSlot> table(slots);
    for (std::uint16_t i = 0; i < slots; ++i)
    {
        SavedSlot& s = table[i];
        s.slotId = in.U16();
        in.Skip(4 + 2 + 4 + 4);
        if (s.slotId != None)
        {
            const std::uint32_t n = in.U32();
            // A used slot must carry its own index as its id, because the handler reaches
            // instances by position. The variable limit is the one that program files obey.
            if (s.slotId != i || n > MissionProgram::MaxVariables)
                RefuseMissionState();
            in.Skip(std::size_t{n} * 4);
        }
        s.listLink = in.U16();
        s.offerLink = in.U16();
        if (!listLinkOk(s.listLink) || !slotOrNone(s.offerLink))
            RefuseMissionState();
    }
    if (!listLinkOk(freeHead) || !slotOrNone(activeHead) || !slotOrNone(globalHead))
        RefuseMissionState();

    std::vector<std::uint8_t> seen(slots, 0);
    // Both permitted ends, the slot count and 65535, fail v < slots. A slot met twice means a
    // loop, and a used slot has no place among the free ones.
    for (std::uint16_t v = freeHead; v < slots; v = table[v].listLink)
    {
        if (seen[v] != 0 || table[v].slotId != None)
            RefuseMissionState();
        seen[v] = 1;
    }
    std::uint32_t active = 0;
    for (std::uint16_t v = activeHead; v != None; v = table[v].listLink)
    {
        // A list link may equal the slot count, which only the free list may end with, so the
        // range is tested again here before the table is indexed.
        if (v >= slots || seen[v] != 0 || table[v].slotId != v)
            RefuseMissionState();
        seen[v] = 1;
        ++active;
    }
    std::uint32_t used = 0;
    for (const SavedSlot& s : table)
        used += s.slotId != None ? 1 : 0;
    // The chain must hold as many slots as the header claims and as many as are in use; a used
    // slot that the active list does not reach is refused.
    if (active != running || used != active)
        RefuseMissionState();
    // Marked separately from the other two lists, since an offered instance stands in the active
    // list as well.
    std::vector<std::uint8_t> offered(slots, 0);
    for (std::uint16_t v = globalHead; v != None; v = table[v].offerLink)
    {
        if (offered[v] != 0 || table[v].slotId != v)
            RefuseMissionState();
        offered[v] = 1;
    }
    const std::uint16_t pending = in.U16();
    in.Skip(std::size_t{pending} * 2);
    return in.Offset() - begin;
}
} // namespace

std::uint32_t MissionHandler::GetSaveSize() const
{
    // Five header words and the pending count, 12 bytes in all, then the slots and 2 bytes for
    // each pending id. This has to follow what SaveState writes.
    std::uint32_t size = 10 + 2;
    for (const auto& instance : m_instances)
        size += instance->SaveSize();
    for ([[maybe_unused]] std::uint16_t id : m_pending)
        size += 2;
    return size;
}

void MissionHandler::SaveState(CByteWriter& out) const
{
    out.U16(m_slotCount);
    out.U16(m_runningCount);
    out.U16(m_freeHead);
    out.U16(m_activeHead);
    out.U16(m_globalHead);
    for (const auto& instance : m_instances)
        instance->Save(out);
    // Copied first because the count is written ahead of the ids.
    std::vector<std::uint16_t> pending(m_pending.begin(), m_pending.end());
    out.U16(static_cast<std::uint16_t>(pending.size()));
    for (std::uint16_t id : pending)
        out.U16(id);
}

void MissionHandler::LoadState(CByteReader& in, std::uint32_t /*version: one layout in every version*/)
{
    // Loading takes two passes. The first only checks and measures the section, so a refused one
    // leaves the handler's present state alone; the second replaces that state.
    const std::uint8_t* const begin = in.Current();
    std::size_t length = 0;
    ReadRecordOrThrow(SourceFile, MissionStateSection,
                      [&in, &length]
                      {
                          // A reader of its own, so that the caller's stays at the start of the
                          // section until everything is loaded.
                          CByteReader check(in.Current(), in.Remaining());
                          length = CheckSection(check);
                      });

    Init();
    m_instances.clear();
    CByteReader section(begin, length);
    const std::uint16_t slots = section.U16();
    m_runningCount = section.U16();
    m_freeHead = section.U16();
    m_activeHead = section.U16();
    m_globalHead = section.U16();
    m_instances.reserve(slots);
    for (std::uint16_t i = 0; i < slots; ++i)
    {
        m_instances.push_back(std::make_unique<MissionInstance>());
        m_instances.back()->Load(section);
    }
    m_slotCount = slots;
    // The counts per program are not part of the section and are rebuilt from the used slots.
    for (const auto& instance : m_instances)
        if (instance->slotId != None)
            ++m_runningPerProgram[instance->programId];
    const std::uint16_t pending = section.U16();
    for (std::uint16_t i = 0; i < pending; ++i)
        m_pending.push_front(section.U16());
    in.Skip(length);

    // Instances whose program is gone, or whose main code had ended, are let go now.
    for (std::uint16_t v = m_activeHead; v < m_slotCount;)
    {
        MissionInstance& instance = *m_instances[v];
        // Taken before the detach, which may change the instance's links.
        const std::uint16_t next = instance.listLink;
        if (instance.currentInstruction == MissionInstance::Ended)
            DetachFromNpc(v, static_cast<std::uint8_t>(instance.GetVariable(1)));
        v = next;
    }
}
