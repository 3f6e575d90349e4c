/*
 * Hands out fixed-size slots from larger blocks through one free list that runs across all blocks.
 * Each slot starts with an SSlot header holding the list link, and the object lies behind it.
 * Allocate pops the head and Free pushes onto it, so the slot freed last is reused first. Memory
 * goes back to the system only in Compact and the destructor.
 */
#include "ObjectPool.h"

#include <memory>
#include <new>

namespace
{
constexpr std::size_t kAlign = alignof(std::max_align_t);

std::uint32_t SlotSizeFor(std::uint32_t objectSize)
{
    // Rounds the object up to a multiple of kAlign and adds one more kAlign for the header, so
    // neighbouring slots stay aligned. With kAlign 16, a 20-byte object takes 32 + 16 = 48 bytes.
    const std::size_t body = (std::size_t(objectSize) + kAlign - 1) / kAlign * kAlign;
    return static_cast<std::uint32_t>(body + kAlign);
}
} // namespace

CObjectPool::SBlock::~SBlock()
{
    ::operator delete(memory, std::align_val_t(kAlign));
}

bool CObjectPool::SBlock::Holds(const void* slot) const
{
    const auto* p = static_cast<const unsigned char*>(slot);
    return p >= memory && p < memory + std::size_t(count) * slotSize;
}

// A perBlock of 0 becomes 1, because Grow takes slot count - 1 as the new list head.
CObjectPool::CObjectPool(const char* name, std::uint32_t perBlock, std::uint32_t objectSize)
    : m_perBlock(perBlock != 0 ? perBlock : 1), m_objectSize(objectSize), m_name(name)
{
    static_assert(sizeof(SSlot) == kAlign);
    Grow();
}

// Frees the blocks whether or not their slots are in use and runs no object destructors, so the
// objects must be finished with by then.
CObjectPool::~CObjectPool()
{
    while (m_blocks != nullptr)
    {
        SBlock* next = m_blocks->next;
        delete m_blocks;
        m_blocks = next;
    }
}

CObjectPool::SSlot* CObjectPool::SlotAt(const SBlock& block, std::uint32_t index) const
{
    return reinterpret_cast<SSlot*>(block.memory + std::size_t(index) * block.slotSize);
}

std::uint32_t CObjectPool::Grow()
{
    auto block = std::make_unique<SBlock>();
    block->count = m_perBlock;
    block->slotSize = SlotSizeFor(m_objectSize);
    // Free list, block list and counters are touched only after this allocation, so the pool is
    // unchanged if it throws.
    block->memory = static_cast<unsigned char*>(
        ::operator new(std::size_t(block->count) * block->slotSize, std::align_val_t(kAlign)));

    // Slot 0 continues the old free list and the last slot heads it: a new block is handed out from its
    // last slot to its first, and only then come the slots that were free before.
    for (std::uint32_t i = 0; i < block->count; ++i)
        SlotAt(*block, i)->next = i == 0 ? m_freeList : SlotAt(*block, i - 1);
    m_freeList = SlotAt(*block, block->count - 1);
    block->next = m_blocks;
    m_blocks = block.release();
    m_total += m_perBlock;
    m_freeCount += m_perBlock;
    return m_freeCount;
}

void* CObjectPool::Allocate()
{
    if (m_freeList == nullptr)
        Grow();
    SSlot* slot = m_freeList;
    m_freeList = slot->next;
    --m_freeCount;
    return reinterpret_cast<unsigned char*>(slot) + sizeof(SSlot);
}

void CObjectPool::Free(void* object)
{
    if (object == nullptr)
        return;
    // Steps back over the header, so the pointer must be one that Allocate of this pool returned,
    // and it must not be free already.
    auto* slot = reinterpret_cast<SSlot*>(static_cast<unsigned char*>(object) - sizeof(SSlot));
    slot->next = m_freeList;
    m_freeList = slot;
    ++m_freeCount;
}

// Releases the blocks whose slots are all free. Each block in turn pulls its slots out of the free
// list, which is empty at the end, and the slots of surviving blocks are rebuilt into kept. The
// cost grows with blocks times free slots.
void CObjectPool::Compact()
{
    SSlot* kept = nullptr;
    SBlock** link = &m_blocks;
    while (SBlock* block = *link)
    {
        // Move this block's free slots to the front of a list that continues with the kept ones.
        SSlot* moved = kept;
        std::uint32_t count = 0;
        for (SSlot** walk = &m_freeList; *walk != nullptr;)
        {
            SSlot* slot = *walk;
            if (!block->Holds(slot))
            {
                walk = &slot->next;
                continue;
            }
            *walk = slot->next;
            slot->next = moved;
            moved = slot;
            ++count;
        }
        // Here kept still points past this block's slots, so dropping moved leaves no link into
        // the memory about to be deleted.
        if (count == block->count)
        {
            *link = block->next;
            m_total -= block->count;
            m_freeCount -= block->count;
            delete block;
            continue;
        }
        kept = moved;
        link = &block->next;
    }
    m_freeList = kept;
}
