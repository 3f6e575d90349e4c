/*
 * Converts text between UTF-8, UTF-16 and Windows-1252 by passing single code points through small
 * decoders and encoders. The public functions loop over their input, and NextUtf8 or NextUtf16
 * advances the index by what it consumed. Bad sequences these decoders detect become U+FFFD, which
 * Windows-1252 cannot hold, so it ends as '?' there.
 */
#include "Text.h"

#include <cstdint>

namespace NText
{
namespace
{
// Windows-1252 0x80..0x9F; 0 marks the five bytes the code page leaves undefined (kept as C1 controls).
const char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char16_t Cp1252Char(unsigned char c)
{
    if (c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80])
        return kCp1252High[c - 0x80];
    return c;
}

// Returns the byte for a code point, or -1 when the code page has none; the callers turn -1 into
// '?'.
int Cp1252Byte(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100))
        return static_cast<int>(cp);
    // The zero entries cannot match here, because code point 0 has already returned above.
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == cp)
            return 0x80 + i;
    // Keeps the undefined bytes reversible: U+0081 goes back to 0x81, while U+0080 gives -1
    // because byte 0x80 means the euro sign.
    if (cp >= 0x80 && cp < 0xA0 && kCp1252High[cp - 0x80] == 0)
        return static_cast<int>(cp);
    return -1;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80)
        out.push_back(static_cast<char>(cp));
    else if (cp < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else if (cp < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one code point; malformed input gives U+FFFD and consumes one byte.
char32_t NextUtf8(std::string_view s, std::size_t& i)
{
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80)
    {
        ++i;
        return c;
    }
    int len = (c >= 0xF0 && c < 0xF8) ? 4 : (c >= 0xE0) ? 3 : (c >= 0xC2 && c < 0xE0) ? 2 : 0;
    // Checks the whole sequence against the end first, so the loop below can index without further
    // tests.
    if (len == 0 || i + len > s.size())
    {
        ++i;
        return 0xFFFD;
    }
    // The shift leaves the lead byte's payload bits: 0x1F for length 2, 0x0F for 3, 0x07 for 4. E2
    // 82 AC builds up as 0x2, 0x82, 0x20AC.
    char32_t cp = c & (0x7F >> len);
    for (int k = 1; k < len; ++k)
    {
        if ((b(i + k) & 0xC0) != 0x80)
        {
            // Steps over the lead byte alone, so the byte that broke the sequence is decoded
            // afresh: C3 41 gives U+FFFD, then 'A'.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Smallest value that needs each length, indexed by length. It refuses overlong forms such as
    // E0 80 80, which decodes to 0.
    static const char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
    {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

char32_t NextUtf16(std::u16string_view s, std::size_t& i)
{
    char16_t c = s[i++];
    // The index already points at the second unit. D83C DF0A gives 0x10000 + 0xF000 + 0x30A =
    // 0x1F30A.
    if (c >= 0xD800 && c < 0xDC00 && i < s.size() && s[i] >= 0xDC00 && s[i] < 0xE000)
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (s[i++] - 0xDC00);
    if (c >= 0xD800 && c < 0xE000)
        return 0xFFFD;
    return c;
}
} // namespace

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    // Enough for any input: one byte yields at most one unit, and four bytes yield a pair.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();)
    {
        char32_t cp = NextUtf8(utf8, i);
        if (cp >= 0x10000)
        {
            // Leaves 20 bits, split ten and ten: 0x1F30A becomes 0xF30A, then D83C and DF0A.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(cp));
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size();)
        AppendUtf8(out, NextUtf16(utf16, i));
    return out;
}

std::u16string Cp1252ToUtf16(std::string_view cp1252)
{
    std::u16string out;
    out.reserve(cp1252.size());
    for (char c : cp1252)
        out.push_back(Cp1252Char(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf16ToCp1252(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size();)
    {
        int b = Cp1252Byte(NextUtf16(utf16, i));
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

std::string Cp1252ToUtf8(std::string_view cp1252)
{
    std::string out;
    out.reserve(cp1252.size());
    for (char c : cp1252)
        AppendUtf8(out, Cp1252Char(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToCp1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();)
    {
        int b = Cp1252Byte(NextUtf8(utf8, i));
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

namespace
{
template <class TChar> std::size_t LengthUpTo(const TChar* s, std::size_t max)
{
    std::size_t n = 0;
    // The bound is tested before the read, so a field filled to its end needs no terminator.
    while (n < max && s[n])
        ++n;
    return n;
}
} // namespace

std::size_t BoundedLength(const char16_t* s, std::size_t max)
{
    return LengthUpTo(s, max);
}

std::size_t BoundedLength(const char* s, std::size_t max)
{
    return LengthUpTo(s, max);
}
} // namespace NText
