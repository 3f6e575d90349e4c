#pragma once

#include "Pooled.h"

#include <cstdint>

// Reference-counted byte buffers. A new buffer carries one reference, its creator's. The classes differ only
// in who owns the memory: the buffer itself, the caller, or a parent buffer that a window looks into.
class CBuffer
{
    VYR_POOLED
public:
    virtual ~CBuffer() = default;
    CBuffer(const CBuffer&) = delete;
    CBuffer& operator=(const CBuffer&) = delete;

    int AddRef() { return ++m_refCount; }
    // Destroys the buffer when the last reference goes; the class's own pool takes the memory back.
    int Release();
    int RefCount() const { return m_refCount; }

    const std::uint8_t* Data() const { return m_data; }
    // Null when the buffer is read-only.
    std::uint8_t* WritableData() const { return m_readOnly ? nullptr : m_data; }
    std::uint32_t Size() const { return m_size; }
    bool ReadOnly() const { return m_readOnly; }

protected:
    CBuffer(std::uint8_t* data, std::uint32_t size, bool readOnly) : m_data(data), m_size(size), m_readOnly(readOnly) {}

private:
    friend class CBufferStream; // a stream hands out exactly the bytes it produced

    std::uint8_t* m_data;
    std::uint32_t m_size;
    bool m_readOnly;
    int m_refCount = 1;
};

// Memory of its own, zeroed unless copied from a source.
class CDynamicBuffer final : public CBuffer
{
    VYR_POOLED
public:
    explicit CDynamicBuffer(std::uint32_t size);
    CDynamicBuffer(const void* source, std::uint32_t size);
    ~CDynamicBuffer() override;
};

// The caller's memory, never freed by the buffer. Memory given as const is read-only through the buffer,
// so nothing the library hands out can write into, say, a mapped file.
class CStaticBuffer final : public CBuffer
{
    VYR_POOLED
public:
    CStaticBuffer(void* memory, std::uint32_t size);
    CStaticBuffer(const void* memory, std::uint32_t size);
};

// A window into a parent buffer, which it keeps alive. The window must lie inside the parent (code 9
// otherwise).
class CSubBuffer final : public CBuffer
{
    VYR_POOLED
public:
    CSubBuffer(CBuffer* parent, std::uint32_t offset, std::uint32_t length);
    ~CSubBuffer() override;

    CBuffer* Parent() const { return m_parent; }

private:
    CBuffer* m_parent;
};

namespace NVyr
{
// The whole file in a new buffer (counted); code 1 when it cannot be read.
CBuffer* ReadWholeFile(const char* name);
} // namespace NVyr
