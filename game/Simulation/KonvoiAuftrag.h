#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class CByteReader;
class CByteWriter;

// A convoy's order: its kind (0 none) and four arguments.
class CKonvoiAuftrag
{
public:
    static constexpr std::uint32_t SaveSize = 17;

    CKonvoiAuftrag() { Reset(); }

    void Reset();
    // Copies kind and arguments; nothing when it is the same order.
    void Assign(const CKonvoiAuftrag& other);

    // The argument bytes, little-endian over the four words.
    std::uint8_t GetU8(std::size_t at) const;
    std::uint16_t GetU16(std::size_t at) const;
    std::uint32_t GetU32(std::size_t at) const;
    void SetU8(std::size_t at, std::uint8_t value);
    void SetU16(std::size_t at, std::uint16_t value);
    void SetU32(std::size_t at, std::uint32_t value);

    static std::uint32_t GetSaveSize() { return SaveSize; }
    void Save(CByteWriter& out) const;
    void Load(CByteReader& in);

    friend bool operator==(const CKonvoiAuftrag&, const CKonvoiAuftrag&) = default;

    std::uint8_t kind = 0;
    std::array<std::uint32_t, 4> arguments{};
};
