#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Builds the expected bytes of a save record by offset, as the record tables give them, independent of the
// code that writes the record.
class RecordBytes
{
public:
    explicit RecordBytes(std::size_t size, std::uint8_t fill = 0) : m_bytes(size, fill) {}

    RecordBytes& Put(std::size_t offset, std::uint64_t value, std::size_t width)
    {
        if (m_bytes.size() < offset + width)
            m_bytes.resize(offset + width, 0);
        for (std::size_t i = 0; i < width; ++i)
            m_bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return *this;
    }
    RecordBytes& U8(std::size_t offset, std::uint64_t v) { return Put(offset, v, 1); }
    RecordBytes& U16(std::size_t offset, std::uint64_t v) { return Put(offset, v, 2); }
    RecordBytes& U32(std::size_t offset, std::uint64_t v) { return Put(offset, v, 4); }
    RecordBytes& Append(const std::vector<std::uint8_t>& tail)
    {
        m_bytes.insert(m_bytes.end(), tail.begin(), tail.end());
        return *this;
    }

    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    std::size_t Size() const { return m_bytes.size(); }

private:
    std::vector<std::uint8_t> m_bytes;
};
