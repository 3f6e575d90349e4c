/*
 * Keeps the world's future events in time order and runs them as they come due. Entries live in
 * blocks of 128 and are linked by index into two chains, one of waiting entries and one of free
 * ones; an index at or past the pool size ends a chain. Adding takes an entry from the free chain
 * and sorts it in, and the caller then fills in type and parameters. Dispatch runs the head's
 * handler and then frees the entry or sorts it in again. Saving writes the whole pool, so indexes
 * held elsewhere still fit after a load.
 */
#include "EreignisListe.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "Paths.h"
#include "RecordGuard.h"
#include "World.h"

#include <cstdio>

namespace
{
const char* const EreignisListeSourceFile = "Simulation\\EreignisListe";
const char* const EreignisListeSection = "Ereignisliste";

bool IsInvalidType(std::uint16_t type)
{
    // Type 6 has no name in the enumeration. An entry whose type was never set holds 65535 and is
    // caught here as well.
    return type >= EREIGNIS_TYPE_COUNT || type == 6;
}
} // namespace

CEreignisListe& CEreignisListe::Get()
{
    static CEreignisListe s_queue;
    return s_queue;
}

bool CEreignisListe::Grow()
{
    if (m_size >= MaxEntries)
        return false;
    Block block(new CEreignis[GrowthStep]);
    // Chains the new block in itself. Growing from 128 links 128 to 129 and so on, and the last
    // entry, 255, points to 256, the new pool size, which ends the free chain.
    for (std::uint16_t i = 0; i < GrowthStep; ++i)
        block[i].next = static_cast<std::uint16_t>(m_size + i + 1);
    // The members change only after this call, so a failed allocation leaves the queue as it was.
    m_blocks.push_back(std::move(block));
    m_freeHead = m_size;
    m_size = static_cast<std::uint16_t>(m_size + GrowthStep);
    return true;
}

CEreignis* CEreignisListe::Add(GameTime due)
{
    const std::uint16_t index = AddGetIndex(due);
    return index != None ? &At(index) : nullptr;
}

std::uint16_t CEreignisListe::AddGetIndex(GameTime due)
{
    // At the limit the entry is refused and nothing changes: the callers then have nothing scheduled.
    if (m_freeHead >= m_size && !Grow())
        return None;
    const std::uint16_t index = m_freeHead;
    CEreignis& entry = At(index);
    // The free head must move on before Reset, which wipes the entry's link.
    m_freeHead = entry.next;
    entry.Reset();
    const GameTime now = World::GetGameTime();
    entry.due = due < now ? now : due;
    // The entry is queued while its type is still EREIGNIS_NONE. Until the caller sets one, Remove
    // and Reschedule ignore it.
    SortIn(index);
    return index;
}

CEreignis* CEreignisListe::GetEntry(std::uint16_t index)
{
    return index < m_size ? &At(index) : nullptr;
}

const CEreignis* CEreignisListe::GetEntry(std::uint16_t index) const
{
    return index < m_size ? &At(index) : nullptr;
}

void CEreignisListe::SortIn(std::uint16_t index)
{
    CEreignis& entry = At(index);
    // The walk holds the address of the link to change, so placing at the head needs no case of
    // its own. With dues 10, 20, 20 a new 20 goes last, because equal times are passed over.
    std::uint16_t* link = &m_head;
    while (*link < m_size && At(*link).due <= entry.due)
        link = &At(*link).next;
    entry.next = *link < m_size ? *link : None;
    *link = index;
}

bool CEreignisListe::Unlink(std::uint16_t index)
{
    std::uint16_t* link = &m_head;
    // The step count ends the search even if the chain came back on itself.
    for (std::uint32_t steps = 0; *link < m_size && steps < m_size; ++steps)
    {
        if (*link == index)
        {
            *link = At(index).next < m_size ? At(index).next : None;
            return true;
        }
        link = &At(*link).next;
    }
    return false;
}

void CEreignisListe::Free(std::uint16_t index)
{
    // The entry must already be out of the time chain, since its link is overwritten here to join
    // the free chain. The flag tells Dispatch that the entry it is running is gone.
    CEreignis& entry = At(index);
    entry.Reset();
    entry.next = m_freeHead;
    m_freeHead = index;
    if (index == m_running)
        m_runningFreed = true;
}

void CEreignisListe::Remove(std::uint16_t index)
{
    if (index >= m_size || At(index).type == EREIGNIS_NONE)
        return;
    if (Unlink(index))
        Free(index);
}

void CEreignisListe::Reschedule(std::uint16_t index, GameTime due)
{
    // Unlink comes last in the test, so an index that is refused leaves the chain untouched. The
    // due time changes only while the entry is out of the chain, which keeps the order intact.
    if (index >= m_size || At(index).type == EREIGNIS_NONE || !Unlink(index))
        return;
    const GameTime now = World::GetGameTime();
    At(index).due = due < now ? now : due;
    SortIn(index);
}

void CEreignisListe::RemoveMissionEvents(std::uint16_t instance)
{
    // After a removal the link already names the following entry, so it moves on only past entries
    // that stay.
    std::uint16_t* link = &m_head;
    for (std::uint32_t steps = 0; *link < m_size && steps < m_size; ++steps)
    {
        const std::uint16_t index = *link;
        CEreignis& entry = At(index);
        if (entry.type == EREIGNIS_MISSION_EVENT && entry.GetU16(0) == instance)
        {
            *link = entry.next < m_size ? entry.next : None;
            Free(index);
        }
        else
        {
            link = &entry.next;
        }
    }
}

void CEreignisListe::RemoveCaptainLevelUp(std::uint16_t captain)
{
    const std::uint16_t index =
        Find(EREIGNIS_WORLD_CAPTAIN_LEVELUP, [captain](const CEreignis& e) { return e.GetU16(0) == captain; });
    if (index != None && Unlink(index))
        Free(index);
}

std::uint16_t CEreignisListe::Find(std::uint16_t type, const std::function<bool(const CEreignis&)>& test) const
{
    std::uint32_t steps = 0;
    for (std::uint16_t index = m_head; index < m_size && steps++ < m_size; index = At(index).next)
    {
        const CEreignis& entry = At(index);
        if (entry.type == type && test(entry))
            return index;
    }
    return None;
}

void CEreignisListe::LogInvalid(std::uint16_t index, std::uint16_t type) const
{
    std::FILE* file = NWin32::OpenFile(ErrorFile, "a");
    if (file == nullptr)
        return;
    std::fprintf(file, "Invalid event detected : ID:%u ( %u )\n", static_cast<unsigned>(index),
                 static_cast<unsigned>(type));
    std::fclose(file);
}

void CEreignisListe::Dispatch(GameTime now)
{
    // A handler may add, remove or move entries, so no position is carried over from one round to
    // the next.
    while (m_head < m_size && At(m_head).due <= now)
    {
        const std::uint16_t index = m_head;
        const std::uint16_t type = At(index).type;
        Outcome outcome = Outcome::Finish;
        if (IsInvalidType(type))
        {
            // The outcome is still Finish, so the bad entry is logged once, taken out and freed.
            LogInvalid(index, type);
        }
        else if (m_handlers[type])
        {
            m_running = index;
            m_runningFreed = false;
            // Blocks never move, so the entry stays where the handler sees it while it adds more.
            outcome = m_handlers[type](At(index), index);
            m_running = None;
            // The handler's own work has already taken its entry out (a mission that ended, for instance).
            if (m_runningFreed)
                continue;
        }
        // The handler may have placed entries in front of its own: it is found where it is.
        if (!Unlink(index))
            continue;
        if (outcome == Outcome::Finish)
        {
            Free(index);
            continue;
        }
        // An entry requeued for a time that has come would run again in this same call, for ever.
        CEreignis& entry = At(index);
        // With now at 1000, an entry left at 990 moves to 1001.
        if (entry.due <= now)
            entry.due = now + 1;
        SortIn(index);
    }
}

std::uint32_t CEreignisListe::GetSaveSize() const
{
    // Three 16-bit words make the 6 bytes of the head; an entry takes 4 + 2 + 2 + 16 = 24. Save
    // must write just this much.
    return 6 + CEreignis::SaveSize * m_size;
}

void CEreignisListe::Save(CByteWriter& out) const
{
    out.U16(m_head);
    out.U16(m_freeHead);
    out.U16(m_size);
    for (std::uint16_t i = 0; i < m_size; ++i)
    {
        const CEreignis& entry = At(i);
        out.U32(entry.due);
        out.U16(entry.next);
        out.U16(entry.type);
        for (std::uint8_t b : entry.parameters)
            out.U8(b);
    }
}

void CEreignisListe::Load(CByteReader& in)
{
    // Reads into locals and takes them over only after the chains are checked, so a throw leaves
    // the queue as it was.
    std::uint16_t head = None;
    std::uint16_t freeHead = 0;
    std::uint16_t size = 0;
    std::vector<Block> blocks;
    ReadRecordOrThrow(EreignisListeSourceFile, EreignisListeSection,
                      [&]
                      {
                          head = in.U16();
                          freeHead = in.U16();
                          size = in.U16();
                          // The pool only ever grows by whole steps up to its limit.
                          if (size > MaxEntries || size % GrowthStep != 0)
                              throw CExeptInfo(EreignisListeSourceFile, EreignisListeSection);
                          in.Require(static_cast<std::size_t>(CEreignis::SaveSize) * size);
                          for (std::uint16_t i = 0; i < size; ++i)
                          {
                              if (i % GrowthStep == 0)
                                  blocks.emplace_back(new CEreignis[GrowthStep]);
                              // The current block is the last one: entry 130 is place 2 of the
                              // second block.
                              CEreignis& entry = blocks.back()[i % GrowthStep];
                              entry.due = in.U32();
                              entry.next = in.U16();
                              entry.type = in.U16();
                              for (std::uint8_t& b : entry.parameters)
                                  b = in.U8();
                          }
                      });
    // A chain that comes back on itself, or two chains that meet, would make every walk endless.
    std::vector<bool> seen(size, false);
    // Both chains mark the same list, so an entry reached twice is found whether one chain loops
    // or the two share it.
    for (std::uint16_t start : {head, freeHead})
    {
        for (std::uint16_t index = start; index < size; index = blocks[index / GrowthStep][index % GrowthStep].next)
        {
            if (seen[index])
                throw CExeptInfo(EreignisListeSourceFile, EreignisListeSection);
            seen[index] = true;
        }
    }
    m_blocks = std::move(blocks);
    m_head = head;
    m_freeHead = freeHead;
    m_size = size;
}

void CEreignisListe::Clear()
{
    m_blocks.clear();
    m_head = None;
    // A free head equal to the pool size means no free entry, so the first Add grows the pool.
    m_freeHead = 0;
    m_size = 0;
    m_running = None;
    m_runningFreed = false;
}

void CEreignisListe::AddStartEvents(GameTime now, std::uint32_t seed)
{
    auto add = [this](GameTime due, std::uint16_t type) -> CEreignis*
    {
        CEreignis* entry = Add(due);
        if (entry != nullptr)
            entry->type = type;
        return entry;
    };
    // Takes 16 bits of the seed from the given shift and scales them to 0 to 7167 ticks, on top of
    // 512. Bits of 32768 give 3584, so the event comes at now + 4096.
    auto spread = [&](unsigned shift) { return now + 512 + ((seed >> shift) & 0xFFFFu) * 7168u / 65536u; };
    if (CEreignis* e = add(now + 50, EREIGNIS_SYSTEM_CONTROL))
        e->parameters.fill(0);
    if (CEreignis* e = add(now + 512, EREIGNIS_SETTLERSHOME))
    {
        e->SetU32(0, 0);
        e->SetU32(4, 0);
        e->SetU16(8, 0);
        e->SetU8(10, 255);
    }
    if (CEreignis* e = add(now + 512 + (seed & 127u), EREIGNIS_NEUERSTURM))
    {
        // The seed's low byte is taken as signed: 200 is stored as -56, which NewStorm reads back
        // as a signed number.
        e->SetU32(0, static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(seed & 0xFF))));
        e->SetU16(4, 0);
        e->SetU16(6, 0);
    }
    const std::uint8_t kinds[] = {0, 1, 3, 4};
    for (unsigned k = 0; k < 4; ++k)
    {
        if (CEreignis* e = add(spread(k), EREIGNIS_CONTROLEREIGNIS))
        {
            e->SetU8(0, kinds[k]);
            // 255 names no town, so the first event may strike any of them.
            e->SetU8(1, 255);
        }
    }
    if (CEreignis* e = add(spread(4), EREIGNIS_CREATEPEACE))
    {
        // Nation 4 does not exist. CreatePeace therefore changes no relation on its first run and
        // only picks a pair for the next.
        e->SetU8(0, 4);
        e->SetU8(1, 4);
        e->SetU8(2, 1);
    }
    const GameTime clock = World::GetGameTime();
    add(clock + 25600, EREIGNIS_WORLD_CREATE_TREASURE_FLEET);
    add(clock + 20480, EREIGNIS_WORLD_NEWS);
}

void CEreignisListe::SetHandler(std::uint16_t type, Handler handler)
{
    if (type < EREIGNIS_TYPE_COUNT)
        m_handlers[type] = std::move(handler);
}
