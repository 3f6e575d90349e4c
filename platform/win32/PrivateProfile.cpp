/*
 * Serves the string and the integer read through one lookup that turns a missing file, section or
 * key into the same empty result, leaving the default to the caller.
 */
#include "PrivateProfile.h"

#include "ProfileFile.h"
#include "ProfileText.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace
{
std::optional<std::string> LookUp(LPCSTR section, LPCSTR key, LPCSTR fileName)
{
    if (fileName == nullptr)
        return std::nullopt;
    const std::optional<CProfileFile> file = CProfileFile::Load(fileName);
    if (!file)
        return std::nullopt;
    return file->Value(section, key);
}
} // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName)
{
    if (section == nullptr || key == nullptr)
        throw std::invalid_argument("GetPrivateProfileStringA: listing sections or keys is not supported");
    if (buffer == nullptr || size == 0)
        return 0;
    std::string text;
    if (std::optional<std::string> value = LookUp(section, key, fileName))
        text = std::move(*value);
    else
    {
        text = defaultValue != nullptr ? defaultValue : "";
        // Only spaces go; a trailing tab in the default stays.
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
    }
    // One byte is kept for the terminator: "Hello" with size 4 copies "Hel" and returns 3.
    const std::size_t length = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<DWORD>(length);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName)
{
    // A null name gives the default here, where the string read throws.
    if (section == nullptr || key == nullptr)
        return static_cast<UINT>(defaultValue);
    const std::optional<std::string> value = LookUp(section, key, fileName);
    if (!value || value->empty())
        return static_cast<UINT>(defaultValue);
    // Negative values wrap in the unsigned result: "-1" returns 0xFFFFFFFF, which a cast to INT
    // turns back into -1.
    return static_cast<UINT>(NWin32::ScanInt(*value).value_or(0));
}
