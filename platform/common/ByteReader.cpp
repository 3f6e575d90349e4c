/*
 * Decodes little-endian fields from a byte range that the caller keeps alive, moving an offset
 * forward. Field reads go through Take, which checks with Require before it advances, so a field
 * that does not fit throws and leaves the offset where it was.
 */
#include "ByteReader.h"

#include <bit>
#include <cstring>

CByteReaderOverrun::CByteReaderOverrun(std::size_t offset, std::size_t wanted, std::size_t size)
    : std::runtime_error("read of " + std::to_string(wanted) + " bytes at offset " + std::to_string(offset) +
                         " passes the end of " + std::to_string(size) + " bytes"),
      m_offset(offset), m_wanted(wanted), m_size(size)
{
}

// Null data count as empty whatever the size says, so the first read throws instead of following
// the pointer.
CByteReader::CByteReader(const void* data, std::size_t size)
    : m_data(static_cast<const std::uint8_t*>(data)), m_size(data ? size : 0)
{
}

void CByteReader::Require(std::size_t count) const
{
    // Written as a subtraction because m_offset + count could wrap. The difference cannot, since
    // m_offset never passes m_size.
    if (count > m_size - m_offset)
        throw CByteReaderOverrun(m_offset, count, m_size);
}

const std::uint8_t* CByteReader::Take(std::size_t count)
{
    Require(count);
    const std::uint8_t* p = m_data + m_offset;
    m_offset += count;
    return p;
}

std::uint8_t CByteReader::U8()
{
    return *Take(1);
}

std::uint16_t CByteReader::U16()
{
    const std::uint8_t* p = Take(2);
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t CByteReader::U32()
{
    const std::uint8_t* p = Take(4);
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

std::uint64_t CByteReader::U64()
{
    // Both halves are taken at once, so a field cut short by the end reads nothing of itself.
    const std::uint8_t* p = Take(8);
    std::uint64_t value = 0;
    // Runs from the last byte down, so p[0] ends up lowest.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

float CByteReader::F32()
{
    return std::bit_cast<float>(U32());
}

double CByteReader::F64()
{
    return std::bit_cast<double>(U64());
}

void CByteReader::Bytes(void* dest, std::size_t count)
{
    const std::uint8_t* p = Take(count);
    // memcpy must not get a null pointer even for zero bytes.
    if (count)
        std::memcpy(dest, p, count);
}

std::vector<std::uint8_t> CByteReader::Bytes(std::size_t count)
{
    const std::uint8_t* p = Take(count);
    return std::vector<std::uint8_t>(p, p + count);
}

std::u16string CByteReader::Utf16(std::size_t count)
{
    // Checked before reserve, so a huge count allocates nothing; 5 bytes left allow 2 units.
    if (count > Remaining() / 2)
        throw CByteReaderOverrun(m_offset, count * 2, m_size);
    std::u16string s;
    s.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        s.push_back(static_cast<char16_t>(U16()));
    return s;
}

void CByteReader::Skip(std::size_t count)
{
    Take(count);
}

void CByteReader::Seek(std::size_t offset)
{
    // An offset equal to the size is allowed and means the end.
    if (offset > m_size)
        throw CByteReaderOverrun(0, offset, m_size);
    m_offset = offset;
}
