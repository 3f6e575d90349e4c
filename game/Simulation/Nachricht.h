#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CHaendler;

// One record of the log-book pool: a dated message of a type with its sender and sixteen parameter bytes. The
// types 100 to 102 carry two texts of their own in place of the parameters.
class CNachricht
{
public:
    static constexpr std::uint8_t UnreadMark = 0x80;

    static bool IsTextType(std::uint16_t type) { return type >= 100 && type <= 102; }
    // The news of two nations' new relation (1 war), sent by the first of them.
    static CNachricht RelationNews(std::uint8_t a, std::uint8_t b, std::uint8_t relation);
    // The news of a notorious pirate's report credited to a house, sent by the house's nation.
    static CNachricht ReportCreditNews(std::uint8_t report, const CHaendler& house);

    // Empty, the texts freed; the link stays.
    void Clear();
    // Every field but the link; the texts only for a text type.
    void CopyFrom(const CNachricht& source);
    // Every field, the link included; the source is left empty.
    void MoveFrom(CNachricht& source);

    // The convoy as the sender: its registered name, or else its captain's first and family name; the sender
    // stays as it was for a convoy that is neither named nor captained.
    void SetConvoySender(std::uint16_t convoy);

    // The three texts the log book shows, from the game's text table filled from the record; each empties its
    // output first, and a type without texts leaves it empty. They read the world but never change it.
    void FormatText(std::u16string& out) const;
    void FormatHeadline(std::u16string& out) const;
    void FormatSender(std::u16string& out) const;
    // A text type's own texts, up to a zero character in the given text; other types keep what they hold.
    void SetText1(std::u16string_view text);
    void SetText2(std::u16string_view text);

    std::uint32_t GetU32(std::size_t offset) const;
    void SetU32(std::size_t offset, std::uint32_t value);
    std::uint16_t GetU16(std::size_t offset) const;
    void SetU16(std::size_t offset, std::uint16_t value);

    std::uint16_t type = 65535;
    std::uint16_t next = 65535;
    std::uint8_t senderA = 255;
    std::uint8_t senderB = 255;
    std::int16_t year = -1;
    std::uint8_t month = UnreadMark;
    std::uint8_t day = 0;
    std::uint8_t senderKind = 255;
    std::uint8_t owner = 255;
    std::array<std::uint8_t, 16> parameters{};
    std::u16string text1;
    std::u16string text2;
};
