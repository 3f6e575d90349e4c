/*
 * Compares names byte by byte through a Windows-1252 case fold and scans integers digit by digit,
 * both without consulting the C locale.
 */
#include "ProfileText.h"

#include <climits>

namespace NWin32
{
namespace
{
unsigned char FoldCp1252(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c + 32);
    // Upper-case letters of Windows-1252: the Latin-1 block without the multiplication sign, and Š Œ Ž Ÿ.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<unsigned char>(c + 32);
    if (c == 0x8A || c == 0x8C || c == 0x8E)
        return static_cast<unsigned char>(c + 16);
    // The lower-case form of this letter lies at 0xFF, outside both offsets used above.
    if (c == 0x9F)
        return 0xFF;
    return c;
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // Larger than every base used here, so a byte that is no digit ends the scan.
    return 99;
}
} // namespace

bool ProfileNamesEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCp1252(static_cast<unsigned char>(a[i])) != FoldCp1252(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::optional<std::int32_t> ScanInt(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int base = 10;
    bool digits = false;
    if (i < text.size() && text[i] == '0')
    {
        // A lone "0" (or "0x" without a hex digit after it) still reads as 0.
        digits = true;
        ++i;
        base = 8;
        // In "0x1F" the 'x' is skipped and base 16 set; in "0xg" the base stays 8 and the scan
        // stops at 'x' with 0.
        if (i + 1 < text.size() && (text[i] == 'x' || text[i] == 'X') && DigitValue(text[i + 1]) < 16)
        {
            base = 16;
            ++i;
        }
    }
    // The negative range reaches one further than the positive one.
    const unsigned long long limit = negative ? static_cast<unsigned long long>(LONG_MAX) + 1 : LONG_MAX;
    unsigned long long magnitude = 0;
    bool clamped = false;
    for (; i < text.size() && DigitValue(text[i]) < base; ++i)
    {
        digits = true;
        const unsigned digit = static_cast<unsigned>(DigitValue(text[i]));
        // Testing before multiplying keeps the magnitude from overflowing. With a 64-bit long,
        // 922337203685477580 still accepts a 7 but clamps on an 8. Once clamped, later digits are
        // consumed without effect.
        if (clamped || magnitude > (limit - digit) / static_cast<unsigned>(base))
            clamped = true;
        else
            magnitude = magnitude * static_cast<unsigned>(base) + digit;
    }
    if (!digits)
        return std::nullopt;
    if (clamped)
        magnitude = limit;
    // Negating as unsigned is defined for every magnitude, and the low 32 bits come out right: 1
    // becomes all ones, read as -1.
    const unsigned long long bits = negative ? 0ULL - magnitude : magnitude;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}
} // namespace NWin32
