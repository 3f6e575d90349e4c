/*
 * Hands out memory from one aligned block by moving a single used count up in Alloc and down in
 * Free. Free sees only a size, so callers must give blocks back in reverse order, with the sizes
 * they asked for.
 */
#include "ScratchPad.h"

#include "ErrorId.h"
#include "GanMemory.h"
#include "GenericException.h"

#include <new>

namespace
{
const char* const kScratchPadSource = "Memory\\ScratchPad";
}

CScratchPad::CScratchPad(unsigned kilobytes) : m_capacity(kilobytes * 1024u)
{
    m_block = static_cast<unsigned char*>(GanAlignedMalloc(m_capacity));
    if (!m_block)
        throw std::bad_alloc();
}

CScratchPad::~CScratchPad()
{
    GanAlignedFree(m_block);
}

// The pad never writes past its block: a request that does not fit is an overflow, not a wild pointer.
void* CScratchPad::Alloc(unsigned size)
{
    // Rounding in 64 bits cannot wrap for sizes near 4 GB. A request for 20 bytes takes 32; one
    // for 0 takes nothing, so the next block gets the same pointer.
    const std::uint64_t rounded = Round(size);
    if (rounded > m_capacity - m_used)
    {
        auto* error = new CGenericException(NGantrova::SCRATCHPAD_OVERFLOW, kScratchPadSource, __LINE__);
        error->InfoStream() << "Alloc: " << size << " bytes, used " << m_used << " of " << m_capacity << '\n';
        throw error;
    }
    void* top = m_block + m_used;
    m_used += static_cast<unsigned>(rounded);
    return top;
}

unsigned CScratchPad::Free(unsigned size)
{
    const std::uint64_t rounded = Round(size);
    // Checked before the subtraction, which would wrap the unsigned count.
    if (rounded > m_used)
    {
        auto* error = new CGenericException(NGantrova::SCRATCHPAD_OVERFLOW, kScratchPadSource, __LINE__);
        error->InfoStream() << "Free: " << size << " bytes, used " << m_used << '\n';
        throw error;
    }
    m_used -= static_cast<unsigned>(rounded);
    return static_cast<unsigned>(rounded);
}
