#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Thrown when a read would pass the end of the data; nothing is read in that case.
class CByteReaderOverrun : public std::runtime_error
{
public:
    CByteReaderOverrun(std::size_t offset, std::size_t wanted, std::size_t size);

    std::size_t Offset() const { return m_offset; }
    std::size_t Wanted() const { return m_wanted; }
    std::size_t Size() const { return m_size; }

private:
    std::size_t m_offset;
    std::size_t m_wanted;
    std::size_t m_size;
};

// Little-endian, field-by-field reader over a byte range that it does not own.
class CByteReader
{
public:
    CByteReader(const void* data, std::size_t size);
    explicit CByteReader(const std::vector<std::uint8_t>& data) : CByteReader(data.data(), data.size()) {}

    std::uint8_t U8();
    std::uint16_t U16();
    std::uint32_t U32();
    std::uint64_t U64();
    std::int8_t I8() { return static_cast<std::int8_t>(U8()); }
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::int64_t I64() { return static_cast<std::int64_t>(U64()); }
    float F32();
    double F64();

    void Bytes(void* dest, std::size_t count);
    std::vector<std::uint8_t> Bytes(std::size_t count);
    // count 16-bit units, as stored.
    std::u16string Utf16(std::size_t count);
    void Skip(std::size_t count);
    void Seek(std::size_t offset);

    // Throws unless count more bytes are there; for checking a count read from the data before using it.
    void Require(std::size_t count) const;

    std::size_t Offset() const { return m_offset; }
    std::size_t Size() const { return m_size; }
    std::size_t Remaining() const { return m_size - m_offset; }
    bool AtEnd() const { return m_offset == m_size; }
    const std::uint8_t* Current() const { return m_data + m_offset; }

private:
    const std::uint8_t* Take(std::size_t count);

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_offset = 0;
};
