/*
 * Copies and lower-cases narrow strings and formats UTF-16 text from a small set of printf
 * conversions. FormatWString only wraps its arguments for FormatWStringV, which parses each
 * conversion into an SSpec, turns the value into narrow digits with std::to_chars and leaves sign,
 * padding and precision to PutNumber. The text grows in a local string and reaches the caller's
 * only when complete. A result over the length limit gives -1 and an empty string, while an
 * unknown conversion throws.
 */
#include "LibraryStrings.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace NK2dLib
{
// strncpy writes no terminator when the source has n characters or more, so the last place is
// always overwritten: with n = 4, "abcdef" becomes "abc". A shorter source has the rest filled
// with zeros, so the destination must really have n places.
char* StringCopyBounded(char* destination, const char* source, std::size_t n)
{
    if (!destination || n == 0)
        return destination;
    std::strncpy(destination, source ? source : "", n);
    destination[n - 1] = '\0';
    return destination;
}

char* StringToLower(char* text)
{
    if (!text)
        return nullptr;
    // Follows the C locale in force. The cast to unsigned char is needed because tolower is
    // undefined for negative values other than EOF.
    for (; *text; ++text)
        *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
    return text;
}

namespace
{
struct SSpec
{
    bool left = false;
    bool zero = false;
    bool plus = false;
    bool space = false;
    std::size_t width = 0;
    // Negative means that none was given, which differs from 0: for the value 0, "%d" prints "0"
    // and "%.0d" prints nothing.
    int precision = -1;
};

// A number or field wider than the whole result cannot fit; its digits stop counting there.
std::size_t ReadCount(const char16_t*& p)
{
    std::size_t value = 0;
    while (*p >= u'0' && *p <= u'9')
    {
        if (value <= kFormatWStringLimit + 1)
            value = value * 10 + static_cast<std::size_t>(*p - u'0');
        ++p;
    }
    return value;
}

void Pad(std::u16string& out, std::size_t count, char16_t c)
{
    out.append(count, c);
}

// Sign, then the digits (at least the precision's many), within the width.
void PutNumber(std::u16string& out, const SSpec& spec, bool negative, const char* digits, std::size_t length,
               bool integer)
{
    char16_t sign = 0;
    if (negative)
        sign = u'-';
    else if (spec.plus)
        sign = u'+';
    else if (spec.space)
        sign = u' ';
    std::size_t leadingZeros = 0;
    if (integer && spec.precision >= 0 && static_cast<std::size_t>(spec.precision) > length)
        leadingZeros = static_cast<std::size_t>(spec.precision) - length;
    // A precision of 0 prints no digit for the value 0.
    if (integer && spec.precision == 0 && length == 1 && digits[0] == '0')
        length = 0;
    // For 42, "%6.3d" has one leading zero, a body of 3 and a fill of 3, giving three spaces and
    // "042".
    const std::size_t body = (sign ? 1 : 0) + leadingZeros + length;
    const std::size_t fill = spec.width > body ? spec.width - body : 0;
    // An integer with a precision ignores the '0' flag, as in printf, and '-' overrides it too.
    // Zeros go after the sign and spaces before it, so "%+06d" of 42 gives "+00042".
    const bool zeroFill = spec.zero && !spec.left && (!integer || spec.precision < 0);
    if (!spec.left && !zeroFill)
        Pad(out, fill, u' ');
    if (sign)
        out.push_back(sign);
    if (zeroFill)
        Pad(out, fill, u'0');
    Pad(out, leadingZeros, u'0');
    for (std::size_t i = 0; i < length; ++i)
        out.push_back(static_cast<char16_t>(digits[i]));
    if (spec.left)
        Pad(out, fill, u' ');
}
} // namespace

std::int32_t FormatWString(std::u16string& out, const char16_t* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    const std::int32_t length = FormatWStringV(out, format, arguments);
    va_end(arguments);
    return length;
}

std::int32_t FormatWStringV(std::u16string& out, const char16_t* format, std::va_list arguments)
{
    // Building apart from out lets the format point into out, and leaves out unchanged when a
    // conversion throws.
    std::u16string text;
    // One conversion may carry the text past the limit; the loop then ends and the check after it
    // rejects the result.
    for (const char16_t* p = format ? format : u""; *p && text.size() <= kFormatWStringLimit;)
    {
        if (*p != u'%')
        {
            text.push_back(*p++);
            continue;
        }
        ++p;
        SSpec spec;
        // Flags may come in any order and repeat. A leading 0 is taken here, so "%05d" means zero
        // fill with width 5.
        for (;; ++p)
        {
            if (*p == u'-')
                spec.left = true;
            else if (*p == u'0')
                spec.zero = true;
            else if (*p == u'+')
                spec.plus = true;
            else if (*p == u' ')
                spec.space = true;
            else
                break;
        }
        spec.width = ReadCount(p);
        if (*p == u'.')
        {
            ++p;
            // A '.' without digits reads as precision 0.
            const std::size_t precision = ReadCount(p);
            spec.precision =
                static_cast<int>(precision > kFormatWStringLimit + 1 ? kFormatWStringLimit + 1 : precision);
        }
        int shortness = 0;
        bool wide = false;
        for (; *p == u'h' || *p == u'l'; ++p)
        {
            if (*p == u'h')
                ++shortness;
            else
                wide = true;
        }
        char digits[512];
        switch (*p)
        {
        case u'%':
            text.push_back(u'%');
            break;
        case u'd':
        case u'i':
        {
            // Arguments shorter than int arrive promoted to int, so they are read as int and
            // narrowed afterwards: "%hhd" of 300 prints 44.
            long long value = wide ? va_arg(arguments, long) : va_arg(arguments, int);
            if (shortness == 1)
                value = static_cast<short>(value);
            else if (shortness >= 2)
                value = static_cast<signed char>(value);
            // Negating in unsigned arithmetic also works for the lowest value, whose magnitude the
            // signed type cannot hold. The sign goes to PutNumber separately.
            const unsigned long long magnitude =
                value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
            const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
            PutNumber(text, spec, value < 0, digits, static_cast<std::size_t>(end - digits), true);
            break;
        }
        case u'u':
        {
            unsigned long long value = wide ? va_arg(arguments, unsigned long) : va_arg(arguments, unsigned);
            if (shortness == 1)
                value = static_cast<unsigned short>(value);
            else if (shortness >= 2)
                value = static_cast<unsigned char>(value);
            const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
            PutNumber(text, spec, false, digits, static_cast<std::size_t>(end - digits), true);
            break;
        }
        case u'f':
        {
            const double value = va_arg(arguments, double);
            const int precision = spec.precision < 0 ? 6 : spec.precision;
            // std::to_chars writes the C locale's form whatever the process's locale is.
            const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed,
                                              precision > 100 ? 100 : precision);
            if (result.ec != std::errc())
            {
                out.clear();
                return -1;
            }
            // Taken from the text, not the value, so that -0.0 keeps its sign as well.
            const bool negative = digits[0] == '-';
            const char* first = negative ? digits + 1 : digits;
            PutNumber(text, spec, negative, first, static_cast<std::size_t>(result.ptr - first), false);
            break;
        }
        default:
            // A '%' at the very end of the format also lands here, because the terminator matches
            // no case.
            throw std::invalid_argument("FormatWString: a conversion it does not know");
        }
        if (*p)
            ++p;
    }
    // A text of exactly the limit is still accepted.
    if (text.size() > kFormatWStringLimit)
    {
        out.clear();
        return -1;
    }
    out = std::move(text);
    return static_cast<std::int32_t>(out.size());
}
} // namespace NK2dLib
