/*
 * Packs a name into 120 bits of codes and unpacks it again, with the state bits telling why a text
 * was refused. CodeIn and GetString use the same slot arithmetic, and CodeOf and CharacterOf must
 * stay exact inverses. A blank has code 0, so an unused slot and a trailing blank are the same
 * thing.
 */
#include "Base64.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>

namespace
{
constexpr unsigned kSlots = 20;
// Packing looks at one character more than a name may have, to tell a long name from a full one.
constexpr unsigned kTaken = kSlots + 1;
// More than kTaken, so a word cut to this length still fails as too long instead of passing as a
// shortened name.
constexpr unsigned kKeptFromStream = 23;

enum EState : std::uint32_t
{
    VALID = 0x00000000,
    EMPTY = 0x40000000,
    TOO_LONG = 0x80000000,
    WRONG_CHARACTER = 0xC0000000,
};
constexpr std::uint32_t kStateBits = 0xC0000000;

// The code of a character, or -1 when it has none.
int CodeOf(char c)
{
    if (c == ' ')
        return 0;
    if (c >= 'a' && c <= 'z')
        return 1 + (c - 'a');
    if (c >= 'A' && c <= 'Z')
        return 27 + (c - 'A');
    if (c >= '0' && c <= '9')
        return 53 + (c - '0');
    if (c == '_')
        return 63;
    return -1;
}

char CharacterOf(unsigned code)
{
    static const char characters[] = " abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
    return characters[code & 63];
}
} // namespace

CBase64::CBase64() : m_words{0, 0, 0, EMPTY} {}

CBase64::CBase64(const char* text)
{
    CodeIn(text);
}

void CBase64::CodeIn(const char* text)
{
    m_words[0] = m_words[1] = m_words[2] = m_words[3] = 0;
    if (text == nullptr || *text == '\0')
    {
        m_words[3] = EMPTY;
        return;
    }
    int codes[kTaken];
    unsigned taken = 0;
    for (; taken < kTaken && text[taken] != '\0'; ++taken)
    {
        codes[taken] = CodeOf(text[taken]);
        // A wrong character among the first 21 is reported ahead of excess length.
        if (codes[taken] < 0)
        {
            m_words[3] = WRONG_CHARACTER;
            return;
        }
    }
    if (taken == kTaken)
    {
        m_words[3] = TOO_LONG;
        return;
    }
    for (unsigned slot = 0; slot < taken; ++slot)
    {
        const unsigned bit = 6 * slot;
        const auto code = static_cast<std::uint32_t>(codes[slot]);
        // Slot 5 starts at bit 30: two bits of its code fit in word 0 and the other four go to
        // word 1. Slot 19 ends at bit 119, well below the state bits.
        m_words[bit / 32] |= code << (bit % 32);
        // Slots 5 and 10 run over into the next word.
        if (bit % 32 > 26)
            m_words[bit / 32 + 1] |= code >> (32 - bit % 32);
    }
}

bool CBase64::GetString(char* out) const
{
    if (!CheckOk())
    {
        out[0] = '\0';
        return false;
    }
    for (unsigned slot = 0; slot < kSlots; ++slot)
    {
        const unsigned bit = 6 * slot;
        std::uint32_t code = m_words[bit / 32] >> (bit % 32);
        if (bit % 32 > 26)
            code |= m_words[bit / 32 + 1] << (32 - bit % 32);
        out[slot] = CharacterOf(code);
    }
    unsigned length = kSlots;
    // Blanks inside the name stay; a name of blanks alone is valid and gives an empty text.
    while (length > 0 && out[length - 1] == ' ')
        --length;
    out[length] = '\0';
    return true;
}

bool CBase64::CheckOk() const
{
    return (m_words[3] & kStateBits) == VALID;
}

bool CBase64::CheckOk(char* message) const
{
    switch (m_words[3] & kStateBits)
    {
    case VALID:
        std::strcpy(message, "OK");
        return true;
    case EMPTY:
        std::strcpy(message, "Zero Lenght");
        break;
    case TOO_LONG:
        std::strcpy(message, "Out Of Range");
        break;
    default:
        std::strcpy(message, "Wrong Character");
        break;
    }
    return false;
}

bool CBase64::operator==(const CBase64& other) const
{
    // Refused names keep only their state, so two names refused for the same reason compare equal.
    return std::memcmp(m_words, other.m_words, sizeof m_words) == 0;
}

bool CBase64::operator<(const CBase64& other) const
{
    // Later characters weigh more within a word: "ba" packs to 66 and "ab" to 129, so "ba" comes
    // first.
    for (int i = 0; i < 4; ++i)
        if (m_words[i] != other.m_words[i])
            return m_words[i] < other.m_words[i];
    return false;
}

std::ostream& operator<<(std::ostream& out, const CBase64& name)
{
    char text[kSlots + 1];
    name.GetString(text);
    return out << text;
}

std::istream& operator>>(std::istream& in, CBase64& name)
{
    std::string word;
    if (in >> word)
    {
        word.resize(std::min<std::size_t>(word.size(), kKeptFromStream));
        name = CBase64(word.c_str());
    }
    return in;
}
