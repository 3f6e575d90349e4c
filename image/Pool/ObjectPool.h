#pragma once

#include <cstddef>
#include <cstdint>

// A named pool of fixed-size slots for one class, so that making and dropping its objects costs no heap
// call in the common case. Blocks are only added, and only Compact gives wholly free ones back.
// Not synchronised: callers on several threads serialise through the library lock.
class CObjectPool
{
public:
    // Grows once, so a new pool owns one block.
    CObjectPool(const char* name, std::uint32_t perBlock, std::uint32_t objectSize);
    // Deletes every block, whether or not objects are still in use.
    virtual ~CObjectPool();
    CObjectPool(const CObjectPool&) = delete;
    CObjectPool& operator=(const CObjectPool&) = delete;

    // Adds one block; returns the new number of free slots. The pool is unchanged when the allocation fails.
    std::uint32_t Grow();
    // An uncleared slot of ObjectSize() bytes, aligned for any object.
    void* Allocate();
    void Free(void* object);
    // Gives every block whose slots are all free back to the heap.
    void Compact();

    const char* Name() const { return m_name; }
    std::uint32_t PerBlock() const { return m_perBlock; }
    std::uint32_t ObjectSize() const { return m_objectSize; }
    std::uint32_t Total() const { return m_total; }
    std::uint32_t FreeCount() const { return m_freeCount; }

private:
    // The link in front of each object: pointer-sized, padded so the object behind it is aligned for anything.
    struct SSlot
    {
        alignas(std::max_align_t) SSlot* next;
    };

    struct SBlock
    {
        virtual ~SBlock();
        SBlock* next = nullptr;
        std::uint32_t count = 0;
        std::uint32_t slotSize = 0;
        unsigned char* memory = nullptr;

        bool Holds(const void* slot) const;
    };

    SSlot* SlotAt(const SBlock& block, std::uint32_t index) const;

    SBlock* m_blocks = nullptr;
    std::uint32_t m_perBlock;
    std::uint32_t m_objectSize;
    SSlot* m_freeList = nullptr;
    std::uint32_t m_total = 0;
    std::uint32_t m_freeCount = 0;
    const char* m_name;
};
