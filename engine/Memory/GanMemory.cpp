/*
 * Serves plain and 16-byte aligned heap blocks from the C runtime's malloc, with C linkage; each
 * kind must go back through its own free function.
 */
#include "GanMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C"
{
    void* GanMalloc(std::size_t size)
    {
        return std::malloc(size);
    }

    void GanFree(void* memory)
    {
        std::free(memory);
    }

    // The heap address is kept just before the aligned block, so a free needs nothing else.
    void* GanAlignedMalloc(unsigned size)
    {
        constexpr std::size_t kSlot = sizeof(void*);
        auto* heap = static_cast<unsigned char*>(std::malloc(std::size_t(size) + kSlot + 15));
        if (!heap)
            return nullptr;
        // Adding the slot before rounding up leaves room for the pointer below the result: with an
        // 8-byte slot, heap 0x1008 gives 0x1010 and the pointer fills 0x1008 to 0x100F.
        const auto address = (reinterpret_cast<std::uintptr_t>(heap) + kSlot + 15) & ~std::uintptr_t(15);
        auto* aligned = reinterpret_cast<unsigned char*>(address);
        std::memcpy(aligned - kSlot, &heap, kSlot);
        return aligned;
    }

    void GanAlignedFree(void* memory)
    {
        // Null has no slot below it to read.
        if (!memory)
            return;
        void* heap;
        std::memcpy(&heap, static_cast<unsigned char*>(memory) - sizeof(void*), sizeof(void*));
        std::free(heap);
    }
}
