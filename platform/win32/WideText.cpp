#include "WideText.h"

#include "LastError.h"
#include "Text.h"

#include <cstring>
#include <string>

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR wide, int wideChars)
{
    if ((codePage != CP_ACP && codePage != CP_1252) || flags != 0 || !text || bytes < -1 || bytes == 0 ||
        wideChars < 0 || (wideChars > 0 && !wide))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminator is part of what is converted, as Windows counts it.
    const std::size_t length = bytes == -1 ? std::strlen(text) + 1 : static_cast<std::size_t>(bytes);
    const std::u16string converted = NText::Cp1252ToUtf16(std::string_view(text, length));
    if (converted.size() > static_cast<std::size_t>(0x7FFFFFFF))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int needed = static_cast<int>(converted.size());
    if (wideChars == 0)
        return needed;
    if (needed > wideChars)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(wide, converted.data(), converted.size() * sizeof(WCHAR));
    return needed;
}
