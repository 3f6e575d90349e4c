/*
 * Reduces the answer of GetVersionExA to two small numbers held by one process-wide object. The
 * larger structure is tried first and the smaller one after it; the registry is asked only on an
 * NT system where the larger one failed. Both numbers stay -1 until a detection succeeds, so
 * DetectWindowsVersion has to run before the getters are of use.
 */
#include "WindowsVersion.h"

#include "OsVersion.h"
#include "ProfileText.h"
#include "Registry.h"

#include <cstring>

namespace
{
// Only NT versions without the extended query keep their product type in the registry.
std::int32_t EditionFromProductType()
{
    // A missing key, an unreadable value and an unknown product type all end as 0, no edition.
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS)
        return 0;
    char productType[64] = {};
    DWORD size = sizeof productType;
    const LONG read =
        RegQueryValueExA(key, "ProductType", nullptr, nullptr, reinterpret_cast<LPBYTE>(productType), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS)
        return 0;
    // Registry text need not end in a zero; a value that fills all 64 bytes would otherwise be
    // read past the buffer.
    productType[sizeof productType - 1] = '\0';
    if (NWin32::ProfileNamesEqual(productType, "WINNT"))
        return 4;
    if (NWin32::ProfileNamesEqual(productType, "LANMANNT"))
        return 5;
    if (NWin32::ProfileNamesEqual(productType, "SERVERNT"))
        return 6;
    return 0;
}
} // namespace

WindowsVersion& WindowsVersion::Get()
{
    static WindowsVersion version;
    return version;
}

void WindowsVersion::Reset()
{
    m_versionClass = -1;
    m_edition = -1;
}

void WindowsVersion::Detect()
{
    OSVERSIONINFOEXA info{};
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
    bool extended = true;
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info)))
    {
        extended = false;
        // The smaller structure is the beginning of the larger, so the same memory serves once the
        // size names the smaller one.
        std::memset(&info, 0, sizeof info);
        info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info)))
            return;
    }
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && info.dwMajorVersion == 4)
    {
        // The release letter follows a leading blank. With no text at all this is zero and the
        // edition becomes 0.
        const char servicePack = info.szCSDVersion[1];
        switch (info.dwMinorVersion)
        {
        case 0:
            m_versionClass = 0;
            m_edition = servicePack == 'C' || servicePack == 'B' ? 1 : 0;
            break;
        case 10:
            m_versionClass = 1;
            m_edition = servicePack == 'A' ? 2 : 0;
            break;
        case 90:
            m_versionClass = 2;
            m_edition = 0;
            break;
        default:
            break;
        }
    }
    else if (info.dwPlatformId == VER_PLATFORM_WIN32_NT)
    {
        m_edition = 0;
        // Version 3.51 gives 3 and 4.0 gives 4. The lines below pick out 5.0 and 5.1, so 5.2 or
        // 10.0 keeps the 4.
        m_versionClass = info.dwMajorVersion <= 4 && info.dwMinorVersion == 51 ? 3 : 4;
        if (info.dwMajorVersion == 5 && info.dwMinorVersion == 0)
            m_versionClass = 5;
        else if (info.dwMajorVersion == 5 && info.dwMinorVersion == 1)
            m_versionClass = 6;
        if (!extended)
            m_edition = EditionFromProductType();
    }
}

void DetectWindowsVersion()
{
    WindowsVersion::Get().Detect();
}
