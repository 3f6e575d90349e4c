/*
 * Serialises numbers, raw bytes and UTF-16 text into one growing vector. The signed writers cast
 * to the unsigned type of the same width and share its path, so I16(-2) goes out as FE FF.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Little-endian, field-by-field writer into a growing buffer.
class CByteWriter
{
public:
    void U8(std::uint8_t v) { m_data.push_back(v); }
    void U16(std::uint16_t v);
    void U32(std::uint32_t v);
    void U64(std::uint64_t v);
    void I8(std::int8_t v) { U8(static_cast<std::uint8_t>(v)); }
    void I16(std::int16_t v) { U16(static_cast<std::uint16_t>(v)); }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void I64(std::int64_t v) { U64(static_cast<std::uint64_t>(v)); }
    void F32(float v);
    void F64(double v);
    void Bytes(const void* data, std::size_t count);
    void Utf16(const std::u16string& s);
    void Zeros(std::size_t count) { m_data.insert(m_data.end(), count, 0); }

    // Overwrites a field already written, e.g. a size known only later.
    void PatchU32(std::size_t offset, std::uint32_t v);

    std::size_t Size() const { return m_data.size(); }
    const std::vector<std::uint8_t>& Data() const { return m_data; }
    // Moves the buffer out, so call it last: what Size and Data give afterwards is not to be
    // relied on.
    std::vector<std::uint8_t> Take() { return std::move(m_data); }

private:
    std::vector<std::uint8_t> m_data;
};
