#pragma once

#include "BaseException.h"
#include "ErrorId.h"
#include "GenericException.h"
#include "ResrcManager.h"
#include "ScratchPad.h"

#include <algorithm>
#include <cstddef>

// A block of the engine's scratch pad for records that are not pointers, given back when the block ends. As for
// scratchvector, blocks end in the reverse order of their making.
template <class T> class CScratchBlock
{
public:
    explicit CScratchBlock(unsigned count)
    {
        CResrcManager* manager = CResrcManager::EngineManager();
        m_pad = manager ? manager->ScratchPad() : nullptr;
        if (!m_pad)
        {
            auto* e = new CGenericException(NGantrova::NULL_POINTER_USAGE, "Memory\\ScratchBlock", __LINE__);
            e->InfoStream() << "No scratch pad for a scratch block\n";
            throw e;
        }
        const unsigned bytes = static_cast<unsigned>(std::max<std::size_t>(sizeof(T) * count, 1));
        m_data = static_cast<T*>(m_pad->Alloc(bytes));
        m_taken = static_cast<unsigned>(CScratchPad::Round(bytes));
    }
    ~CScratchBlock()
    {
        try
        {
            m_pad->Free(m_taken);
        }
        catch (CBaseException* e)
        {
            // Only a pad that someone else emptied below this block gets here; a destructor cannot throw.
            e->Delete();
        }
    }
    CScratchBlock(const CScratchBlock&) = delete;
    CScratchBlock& operator=(const CScratchBlock&) = delete;

    T* Data() const { return m_data; }

private:
    CScratchPad* m_pad = nullptr;
    T* m_data = nullptr;
    unsigned m_taken = 0;
};
