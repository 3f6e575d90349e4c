/*
 * Fills in the Windows version record from the settings file, with a built-in value for each
 * setting that is absent. The size the caller stored in the record selects the basic or the
 * extended form and must be set before the call. That form also decides which of the two failure
 * settings applies.
 */
#include "OsVersion.h"

#include "LastError.h"
#include "ProfileFile.h"
#include "ProfileText.h"
#include "Registry.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace
{
constexpr const char* kVersionSection = "Windows Version";

// The fallback stands in for a missing or empty value only. A value that ScanInt cannot read gives
// 0, so a BuildNumber it rejects reports build 0 and not 2600.
std::int32_t SettingInt(const std::optional<CProfileFile>& file, const char* key, std::int32_t fallback)
{
    if (!file)
        return fallback;
    const std::optional<std::string> value = file->Value(kVersionSection, key);
    if (!value || value->empty())
        return fallback;
    return NWin32::ScanInt(*value).value_or(0);
}
} // namespace

BOOL GetVersionExA(OSVERSIONINFOA* info)
{
    if (info == nullptr ||
        (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA) && info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXA)))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool extended = info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXA);
    const std::optional<CProfileFile> file = CProfileFile::Load(NWin32::RegistryFile().string());
    // Checked before any field is written, so a refused query leaves the record as it was.
    if (SettingInt(file, extended ? "ExtendedFails" : "BasicFails", 0) != 0)
    {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    info->dwMajorVersion = static_cast<DWORD>(SettingInt(file, "MajorVersion", 5));
    info->dwMinorVersion = static_cast<DWORD>(SettingInt(file, "MinorVersion", 1));
    info->dwBuildNumber = static_cast<DWORD>(SettingInt(file, "BuildNumber", 2600));
    info->dwPlatformId = static_cast<DWORD>(SettingInt(file, "PlatformId", static_cast<std::int32_t>(VER_PLATFORM_WIN32_NT)));
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    // At most 127 bytes are copied over the zeroes, so the text stays terminated.
    if (file)
        if (const std::optional<std::string> text = file->Value(kVersionSection, "CSDVersion"))
            std::memcpy(info->szCSDVersion, text->data(), std::min(text->size(), sizeof info->szCSDVersion - 1));
    if (extended)
    {
        // The size field vouches for the larger record; both forms begin with the same six fields.
        auto* ex = reinterpret_cast<OSVERSIONINFOEXA*>(info);
        ex->wServicePackMajor = 0;
        ex->wServicePackMinor = 0;
        ex->wSuiteMask = 0;
        ex->wProductType = static_cast<BYTE>(SettingInt(file, "ProductType", VER_NT_WORKSTATION));
        ex->wReserved = 0;
    }
    return TRUE;
}
