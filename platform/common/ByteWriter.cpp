/*
 * Appends values to a growing byte vector, low byte first, as CByteReader reads them. Wider and
 * floating-point values are built from the narrower integer writes, while PatchU32 overwrites
 * bytes already written.
 */
#include "ByteWriter.h"

#include <bit>
#include <stdexcept>

void CByteWriter::U16(std::uint16_t v)
{
    m_data.push_back(static_cast<std::uint8_t>(v));
    m_data.push_back(static_cast<std::uint8_t>(v >> 8));
}

void CByteWriter::U32(std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m_data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void CByteWriter::U64(std::uint64_t v)
{
    // The low half goes first, which keeps all eight bytes little-endian.
    U32(static_cast<std::uint32_t>(v));
    U32(static_cast<std::uint32_t>(v >> 32));
}

void CByteWriter::F32(float v)
{
    U32(std::bit_cast<std::uint32_t>(v));
}

void CByteWriter::F64(double v)
{
    U64(std::bit_cast<std::uint64_t>(v));
}

void CByteWriter::Bytes(const void* data, std::size_t count)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    m_data.insert(m_data.end(), p, p + count);
}

void CByteWriter::Utf16(const std::u16string& s)
{
    for (char16_t c : s)
        U16(static_cast<std::uint16_t>(c));
}

void CByteWriter::PatchU32(std::size_t offset, std::uint32_t v)
{
    // Subtracting avoids the wrap of offset + 4; with 10 bytes written, 6 is the last offset that
    // fits.
    if (offset > m_data.size() || m_data.size() - offset < 4)
        throw std::out_of_range("patch past the end of the written data");
    for (int i = 0; i < 4; ++i)
        m_data[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
