#pragma once

#include <cstddef>

// The engine's heap, offered to every deliverable so that memory crosses library borders safely.
extern "C"
{
    void* GanMalloc(std::size_t size);
    void GanFree(void* memory);
    void* GanAlignedMalloc(unsigned size);
    void GanAlignedFree(void* memory);
}
