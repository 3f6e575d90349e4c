#include "Buffer.h"

#include "ImageException.h"
#include "image/Base/FileStream.h"

#include <cstring>
#include <new>

VYR_DEFINE_POOL(CBuffer)
VYR_DEFINE_POOL(CDynamicBuffer)
VYR_DEFINE_POOL(CStaticBuffer)
VYR_DEFINE_POOL(CSubBuffer)

namespace
{
std::uint8_t* NewMemory(std::uint32_t size)
{
    // Never a null data pointer, so even an empty buffer has an address to view. Zeroed, so that the bytes
    // of a picture that carry no meaning (row ends, block padding) are stored and compressed the same every
    // time. Memory that is not there is an error of the library, which its callers catch, not one of C++.
    try
    {
        return new std::uint8_t[size != 0 ? size : 1]();
    }
    catch (const std::bad_alloc&)
    {
        NVyr::ThrowImageError(NVyr::kErrorUndefined);
    }
}

std::uint8_t* SubWindow(CBuffer* parent, std::uint32_t offset, std::uint32_t length)
{
    if (parent == nullptr)
        NVyr::ThrowImageError(NVyr::kErrorNullPointer);
    if (std::uint64_t(offset) + length > parent->Size())
        NVyr::ThrowImageError(NVyr::kErrorInvalidParams);
    return const_cast<std::uint8_t*>(parent->Data()) + offset;
}

bool ReadOnlyOf(const CBuffer* parent)
{
    return parent != nullptr && parent->ReadOnly();
}
} // namespace

int CBuffer::Release()
{
    const int left = --m_refCount;
    if (left == 0)
        delete this;
    return left;
}

CDynamicBuffer::CDynamicBuffer(std::uint32_t size) : CBuffer(NewMemory(size), size, false) {}

CDynamicBuffer::CDynamicBuffer(const void* source, std::uint32_t size) : CDynamicBuffer(size)
{
    if (size != 0)
        std::memcpy(WritableData(), source, size);
}

CDynamicBuffer::~CDynamicBuffer()
{
    delete[] WritableData();
}

CStaticBuffer::CStaticBuffer(void* memory, std::uint32_t size)
    : CBuffer(static_cast<std::uint8_t*>(memory), size, false)
{
}

CStaticBuffer::CStaticBuffer(const void* memory, std::uint32_t size)
    : CBuffer(static_cast<std::uint8_t*>(const_cast<void*>(memory)), size, true)
{
}

CSubBuffer::CSubBuffer(CBuffer* parent, std::uint32_t offset, std::uint32_t length)
    : CBuffer(SubWindow(parent, offset, length), length, ReadOnlyOf(parent)), m_parent(parent)
{
    m_parent->AddRef();
}

CSubBuffer::~CSubBuffer()
{
    m_parent->Release();
}

namespace NVyr
{
CBuffer* ReadWholeFile(const char* name)
{
    CFileStream file;
    file.Open(name, false);
    const std::uint32_t length = file.Length();
    auto* buffer = new CDynamicBuffer(length);
    try
    {
        if (length != 0)
            file.Read(buffer->WritableData(), length);
    }
    catch (...)
    {
        buffer->Release();
        throw;
    }
    return buffer;
}
} // namespace NVyr
