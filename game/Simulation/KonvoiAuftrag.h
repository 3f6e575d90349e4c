#pragma once

#include <array>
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

    void Save(CByteWriter& out) const;
    void Load(CByteReader& in);

    friend bool operator==(const CKonvoiAuftrag&, const CKonvoiAuftrag&) = default;

    std::uint8_t kind = 0;
    std::array<std::uint32_t, 4> arguments{};
};
