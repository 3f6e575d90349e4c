/*
 * Serves chunk readers from one byte vector that writers append to, so bytes written to the stream
 * can be read back from it or inspected whole.
 */
#pragma once

#include "ChunkStream.h"
#include "VersionedFileException.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

// A chunk stream over bytes in memory, of any format version; a short read throws as a file's does.
class CMemoryChunkStream : public NK2dLib::CChunkStream
{
public:
    explicit CMemoryChunkStream(std::vector<std::uint8_t> bytes = {}, std::uint32_t version = 13)
        : m_bytes(std::move(bytes))
    {
        SetVersion(version);
    }
    bool Open(const char*, int) override { return true; }
    void Close() override {}
    void Read(void* buffer, std::uint32_t count) override
    {
        // The position moves only after this check and so never passes the size, which keeps the
        // subtraction from wrapping. With 10 bytes and position 8, a count of 3 throws and leaves
        // the position at 8.
        if (m_bytes.size() - m_position < count)
            throw CExceptionEof();
        std::memcpy(buffer, m_bytes.data() + m_position, count);
        m_position += count;
    }
    void Write(const void* buffer, std::uint32_t count) override
    {
        if (failWrites)
            throw CExceptionEof();
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        m_bytes.insert(m_bytes.end(), bytes, bytes + count);
    }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    std::size_t Remaining() const { return m_bytes.size() - m_position; }
    bool failWrites = false;

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_position = 0;
};
