/*
 * Reads and writes one counted byte buffer through a single position that both directions share.
 * Writes all pass through WriteBytes, which grows the buffer when needed, while reads first pass
 * Require, which measures against the stream's length because the buffer may have spare room
 * behind it. View and ReadBlock hand out windows into the same memory instead of copies. Detach
 * gives the buffer away; after that reads fail until a write creates a new one.
 */
#include "BufferStream.h"

#include "Buffer.h"
#include "ImageException.h"
#include "image/Base/FileStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

// The length starts at the capacity, so the zeroed bytes count as content from the start: capacity
// 16 and one WriteU32 leave a length of 16.
CBufferStream::CBufferStream(std::uint32_t capacity, std::uint32_t growBy)
    : m_buffer(CRef<CBuffer>::Adopt(new CDynamicBuffer(capacity))), m_length(capacity), m_growBy(growBy)
{
}

CBufferStream::CBufferStream(CBuffer* buffer) : m_buffer(buffer), m_length(buffer != nullptr ? buffer->Size() : 0)
{
    if (buffer == nullptr)
        NVyr::ThrowImageError(NVyr::kErrorNullPointer);
}

void CBufferStream::EnsureRoom(std::uint32_t end)
{
    if (m_buffer && m_buffer->Size() >= end)
        return;
    // The spare room is added on top of what is needed: end 100 with m_growBy 50 gives 150 bytes.
    // With 0 each growing write copies the whole buffer.
    const std::uint64_t size = std::uint64_t(end) + m_growBy;
    if (size > UINT32_MAX)
        NVyr::ThrowImageError(NVyr::kErrorOverflow);
    auto grown = CRef<CBuffer>::Adopt(new CDynamicBuffer(static_cast<std::uint32_t>(size)));
    if (m_buffer && m_buffer->Size() != 0)
        std::memcpy(grown->WritableData(), m_buffer->Data(), m_buffer->Size());
    // Windows handed out earlier hold a reference to the old buffer, so they stay valid but don't
    // see later writes.
    m_buffer = std::move(grown);
}

void CBufferStream::WriteBytes(const void* source, std::uint32_t n)
{
    const std::uint64_t end = std::uint64_t(m_position) + n;
    if (end > UINT32_MAX)
        NVyr::ThrowImageError(NVyr::kErrorOverflow);
    EnsureRoom(static_cast<std::uint32_t>(end));
    // Null for a read-only buffer that was large enough. One that had to grow has just been
    // replaced by a writable copy.
    std::uint8_t* target = m_buffer->WritableData();
    if (target == nullptr)
        NVyr::ThrowImageError(NVyr::kErrorNullPointer);
    if (n != 0)
        std::memcpy(target + m_position, source, n);
    m_position = static_cast<std::uint32_t>(end);
    m_length = std::max(m_length, m_position);
}

void CBufferStream::WriteU32(std::uint32_t value)
{
    const std::uint8_t bytes[4] = {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                                   std::uint8_t(value >> 24)};
    WriteBytes(bytes, 4);
}

void CBufferStream::Pad(std::uint32_t a)
{
    static const std::uint8_t zeros[8] = {};
    // Position 4 with a = 32 writes 8, 8, 8 and 4 zeros. An alignment of 0 writes nothing.
    while (a != 0 && m_position % a != 0)
        WriteBytes(zeros, std::min<std::uint32_t>(8, a - m_position % a));
}

// A null buffer is written as a count of 0. The padding follows even then, and ReadBlock must be
// given the same alignment.
void CBufferStream::WriteBlock(const CBuffer* buffer, std::uint32_t a)
{
    const std::uint32_t n = buffer != nullptr ? buffer->Size() : 0;
    WriteU32(n);
    Pad(a);
    if (n != 0)
        WriteBytes(buffer->Data(), n);
}

void CBufferStream::Require(std::uint64_t n) const
{
    // Another stream on the same buffer can shorten it in Detach, so the length is checked against
    // the buffer too.
    if (!m_buffer || std::uint64_t(m_position) + n > m_length || m_length > m_buffer->Size())
        NVyr::ThrowImageError(NVyr::kErrorFileFormat);
}

std::uint32_t CBufferStream::ReadU32()
{
    Require(4);
    const std::uint8_t* p = m_buffer->Data() + m_position;
    m_position += 4;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void CBufferStream::ReadBytes(void* destination, std::uint32_t n)
{
    Require(n);
    if (n != 0)
        std::memcpy(destination, m_buffer->Data() + m_position, n);
    m_position += n;
}

void CBufferStream::Skip(std::uint32_t a)
{
    const std::uint64_t target = NVyr::AlignUp(m_position, a);
    Require(target - m_position);
    m_position = static_cast<std::uint32_t>(target);
}

// The caller gets the window's one reference and has to release it.
CBuffer* CBufferStream::View(std::uint32_t n)
{
    Require(n);
    auto* view = new CSubBuffer(m_buffer.Get(), m_position, n);
    m_position += n;
    return view;
}

CBuffer* CBufferStream::ReadBlock(std::uint32_t a)
{
    const std::uint32_t start = m_position;
    try
    {
        const std::uint32_t n = ReadU32();
        Skip(a);
        return View(n);
    }
    catch (...)
    {
        // A block that fails midway leaves the position at its count, as if nothing had been read.
        m_position = start;
        throw;
    }
}

CBuffer* CBufferStream::Detach()
{
    if (!m_buffer)
        NVyr::ThrowImageError(NVyr::kErrorNullPointer);
    // Cuts off the spare room: 10 bytes written into a buffer grown to 110 leave a size of 10.
    m_buffer->m_size = std::min(m_buffer->m_size, m_length);
    m_position = 0;
    m_length = 0;
    return m_buffer.Detach();
}

std::uint32_t CBufferStream::AppendFile(const char* name)
{
    constexpr std::uint32_t kPiece = 16384;
    CFileStream file;
    file.Open(name, false);
    std::uint32_t left = file.Length();
    const std::uint32_t total = left;
    std::vector<std::uint8_t> work(kPiece);
    while (left != 0)
    {
        const std::uint32_t piece = std::min(left, kPiece);
        file.Read(work.data(), piece);
        // A read that fails later leaves the pieces already appended in the stream.
        WriteBytes(work.data(), piece);
        left -= piece;
    }
    return total;
}

void CBufferStream::SetPosition(std::uint32_t position)
{
    // The end itself is a valid position; anything beyond it is refused.
    if (position > m_length)
        NVyr::ThrowImageError(NVyr::kErrorFileFormat);
    m_position = position;
}
