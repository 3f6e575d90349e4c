#pragma once

#include "ErrorId.h"
#include "GenericException.h"
#include "ResrcManager.h"
#include "ScratchPad.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

// A vector of pointers for the lists of one frame or one call, kept in the engine's scratch pad: no heap
// allocation happens for it. A growth takes a larger block above the old one, which the pad cannot hand back
// out of order, so every block stays taken until the vector ends. Vectors are therefore scoped and end in the
// reverse order of their making; an outer vector must not grow while a vector made after it still lives.
template <class T> class scratchvector
{
    static_assert(std::is_pointer_v<T>, "a scratch vector holds pointers");

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    scratchvector() = default;
    explicit scratchvector(unsigned count) { reserve(count); }
    ~scratchvector()
    {
        if (m_taken == 0)
            return;
        try
        {
            m_pad->Free(m_taken);
        }
        catch (CBaseException* e)
        {
            // Only a pad that someone else emptied below this vector gets here; a destructor cannot throw.
            e->Delete();
        }
    }
    scratchvector(const scratchvector&) = delete;
    scratchvector& operator=(const scratchvector&) = delete;

    // Room for count pointers without a further growth.
    void reserve(unsigned count)
    {
        if (count > m_capacity)
            Grow(count);
    }
    void push_back(T value)
    {
        if (m_size == m_capacity)
            Grow(m_capacity ? m_capacity * 2 : 1);
        m_data[m_size++] = value;
    }
    // Removes one element; the later ones move one place forward.
    iterator erase(iterator at)
    {
        std::memmove(at, at + 1, (end() - at - 1) * sizeof(T));
        --m_size;
        return at;
    }
    void pop_back() { --m_size; }
    void clear() { m_size = 0; }

    unsigned size() const { return m_size; }
    unsigned capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    T& operator[](unsigned i) { return m_data[i]; }
    const T& operator[](unsigned i) const { return m_data[i]; }
    T& back() { return m_data[m_size - 1]; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    iterator begin() { return m_data; }
    iterator end() { return m_data + m_size; }
    const_iterator begin() const { return m_data; }
    const_iterator end() const { return m_data + m_size; }

private:
    // The old block stays taken below the new one; a refused growth leaves the vector as it was.
    void Grow(unsigned count)
    {
        if (!m_pad)
            m_pad = EnginePad();
        const std::uint64_t bytes = std::uint64_t(count) * sizeof(T);
        if (bytes > 0xFFFFFFF0u)
        {
            auto* e = new CGenericException(NGantrova::SCRATCHPAD_OVERFLOW, "Memory\\ScratchVector", __LINE__);
            e->InfoStream() << "Reserve: " << count << " elements\n";
            throw e;
        }
        T* block = static_cast<T*>(m_pad->Alloc(static_cast<unsigned>(bytes)));
        m_taken += static_cast<unsigned>(CScratchPad::Round(static_cast<unsigned>(bytes)));
        if (m_size)
            std::memcpy(block, m_data, m_size * sizeof(T));
        m_data = block;
        m_capacity = count;
    }

    static CScratchPad* EnginePad()
    {
        CResrcManager* manager = CResrcManager::EngineManager();
        CScratchPad* pad = manager ? manager->ScratchPad() : nullptr;
        if (!pad)
        {
            auto* e = new CGenericException(NGantrova::NULL_POINTER_USAGE, "Memory\\ScratchVector", __LINE__);
            e->InfoStream() << "No scratch pad for a scratch vector\n";
            throw e;
        }
        return pad;
    }

    T* m_data = nullptr;
    unsigned m_size = 0;
    unsigned m_capacity = 0;
    CScratchPad* m_pad = nullptr;
    // The bytes of every block taken so far, as the pad counts them.
    unsigned m_taken = 0;
};
