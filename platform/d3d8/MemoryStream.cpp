/*
 * Offers a growing block of memory as a COM stream. Read, Write and Seek share one position, so a
 * caller that has written must seek back before reading the same bytes. The stream starts with one
 * reference, owned by whoever called CreateStreamOnHGlobal, and deletes itself when the last is
 * released.
 */
#include "D3D8Log.h"
#include "objidl.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

const IID IID_ISequentialStream = {0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace
{
class CMemoryStream final : public IStream
{
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // The output is already null here, so a refused interface leaves no stale pointer.
        if (!(riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream))
            return E_NOINTERFACE;
        *object = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        // The count is copied first because no member may be read after the delete.
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT Read(void* data, ULONG size, ULONG* read) override
    {
        if (!data && size > 0)
            return STG_E_INVALIDPOINTER;
        // Seek may leave the position past the end, where the subtraction would wrap, so nothing
        // counts as available there. A short or empty read still succeeds; the count tells the
        // caller.
        const std::size_t available = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
        const std::size_t count = std::min<std::size_t>(size, available);
        if (count > 0)
            std::memcpy(data, m_bytes.data() + m_position, count);
        m_position += count;
        if (read)
            *read = static_cast<ULONG>(count);
        return S_OK;
    }

    HRESULT Write(const void* data, ULONG size, ULONG* written) override
    {
        if (!data && size > 0)
            return STG_E_INVALIDPOINTER;
        if (written)
            *written = 0;
        if (m_position + size > kLargest)
            return STG_E_MEDIUMFULL;
        // Writing past the end fills the gap with zeros: with 4 bytes held and the position at 10,
        // writing 2 makes 12 bytes, of which 4 to 9 are zero.
        if (m_bytes.size() < m_position + size)
            m_bytes.resize(m_position + size);
        if (size > 0)
            std::memcpy(m_bytes.data() + m_position, data, size);
        m_position += size;
        if (written)
            *written = size;
        return S_OK;
    }

    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override
    {
        std::int64_t base = 0;
        if (origin == STREAM_SEEK_CUR)
            base = static_cast<std::int64_t>(m_position);
        else if (origin == STREAM_SEEK_END)
            base = static_cast<std::int64_t>(m_bytes.size());
        else if (origin != STREAM_SEEK_SET)
            return STG_E_INVALIDFUNCTION;
        // The position changes only after the range check, so a refused seek leaves it alone.
        const std::int64_t target = base + move.QuadPart;
        if (target < 0 || static_cast<std::uint64_t>(target) > kLargest)
            return STG_E_INVALIDFUNCTION;
        m_position = static_cast<std::size_t>(target);
        if (position)
            position->QuadPart = m_position;
        return S_OK;
    }

private:
    // Private, so that the stream cannot live on the stack or be deleted around its reference
    // count.
    ~CMemoryStream() = default;

    // As a block of Windows' global memory, a stream stays below 4 GB.
    static constexpr std::size_t kLargest = 0xFFFFFFFFu;

    std::atomic<ULONG> m_references{1};
    std::vector<BYTE> m_bytes;
    std::size_t m_position = 0;
};
} // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL global, BOOL, IStream** stream)
{
    if (!stream)
        return E_POINTER;
    *stream = nullptr;
    if (global)
        return ND3D8Log::Fail(E_INVALIDARG, "CreateStreamOnHGlobal", "only a new memory block is offered");
    *stream = new CMemoryStream;
    return S_OK;
}
