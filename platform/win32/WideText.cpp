/*
 * Converts text between 8-bit code pages and UTF-16. Both calls check their arguments, settle the
 * input's length, convert into a string of their own and leave the size rules to WriteConverted,
 * so the caller's buffer is written only when the whole result fits. Widening from Windows-1252
 * goes through NText; the other conversions go through iconv.
 */
#include "WideText.h"

#include "LastError.h"
#include "Text.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

namespace
{
// Through the C library's converter; nullopt with the last error set when it has none or refuses a character.
template <class Out, class In> std::optional<Out> ConvertWithIconv(UINT codePage, bool widening, const In& input)
{
    const std::string page = "CP" + std::to_string(codePage);
    // The byte order is named because plain "UTF-16" would make iconv put a byte order mark in
    // front of the text.
    iconv_t converter = widening ? iconv_open("UTF-16LE", page.c_str()) : iconv_open(page.c_str(), "UTF-16LE");
    if (converter == reinterpret_cast<iconv_t>(-1))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    std::string from(reinterpret_cast<const char*>(input.data()), input.size() * sizeof(typename In::value_type));
    // Four output bytes for each input byte and 16 to spare: 5 input bytes get 36.
    std::string to(from.size() * 4 + 16, '\0');
    char* in = from.data();
    std::size_t inLeft = from.size();
    char* out = to.data();
    std::size_t outLeft = to.size();
    const std::size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
    // The second call, without input, writes out what a converter with state still holds. It is
    // skipped after an error, and the converter is closed either way.
    const bool flushed = done != static_cast<std::size_t>(-1) &&
                         iconv(converter, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(converter);
    // glibc counts characters it replaced in the result; none may have been.
    if (!flushed || done != 0)
    {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return std::nullopt;
    }
    // outLeft is the unused rest: with 26 of 36 bytes left, 10 were written, which make five
    // UTF-16 units.
    to.resize(to.size() - outLeft);
    Out result(to.size() / sizeof(typename Out::value_type), typename Out::value_type());
    std::memcpy(result.data(), to.data(), result.size() * sizeof(typename Out::value_type));
    return result;
}

// With room 0 the call asks for the size, and target may be null. Otherwise it is all or nothing:
// five units into room for four write none and return 0.
template <class T> int WriteConverted(const T& converted, typename T::value_type* target, int room)
{
    // The count is returned as an int, so a larger result is refused before the cast.
    if (converted.size() > static_cast<std::size_t>(0x7FFFFFFF))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int needed = static_cast<int>(converted.size());
    if (room == 0)
        return needed;
    if (needed > room)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(target, converted.data(), converted.size() * sizeof(typename T::value_type));
    return needed;
}
} // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR wide, int wideChars)
{
    // A length of 0 is refused, because a result of 0 means failure; -1 is the one negative length
    // allowed.
    if ((flags & ~MB_PRECOMPOSED) != 0 || !text || bytes < -1 || bytes == 0 || wideChars < 0 ||
        (wideChars > 0 && !wide))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminator is part of what is converted, as Windows counts it.
    const std::size_t length = bytes == -1 ? std::strlen(text) + 1 : static_cast<std::size_t>(bytes);
    const std::string_view input(text, length);
    if (codePage == CP_ACP || codePage == CP_1252)
        return WriteConverted(NText::Cp1252ToUtf16(input), wide, wideChars);
    const std::optional<std::u16string> converted = ConvertWithIconv<std::u16string>(codePage, true, input);
    return converted ? WriteConverted(*converted, wide, wideChars) : 0;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideChars, LPSTR text, int bytes,
                        LPCSTR defaultChar, BOOL* usedDefaultChar)
{
    if ((flags & ~WC_COMPOSITECHECK) != 0 || !wide || wideChars < -1 || wideChars == 0 || bytes < 0 ||
        (bytes > 0 && !text) || defaultChar || usedDefaultChar)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::size_t length = 0;
    if (wideChars == -1)
    {
        while (wide[length] != u'\0')
            ++length;
        // The terminator is counted and converted too, so u"abc" has length 4.
        ++length;
    }
    else
        length = static_cast<std::size_t>(wideChars);
    const std::u16string_view input(wide, length);
    const std::optional<std::string> converted =
        ConvertWithIconv<std::string>(codePage == CP_ACP ? CP_1252 : codePage, false, input);
    return converted ? WriteConverted(*converted, text, bytes) : 0;
}
