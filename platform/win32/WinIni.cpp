/*
 * Answers WIN.INI reads by handing them to GetPrivateProfileStringA with the file that WinIniFile
 * picks anew at each call. The mail entry is the one exception: its default may be replaced before
 * the read.
 */
#include "WinIni.h"

#include "BinaryNames.h"
#include "Launcher.h"
#include "PrivateProfile.h"
#include "ProfileFile.h"
#include "ProfileText.h"

#include <cstdlib>
#include <mutex>
#include <string>

namespace
{
std::mutex g_winIniMutex;
std::filesystem::path g_winIniFile;

bool SetsValue(const std::string& file, LPCSTR section, LPCSTR key)
{
    const std::optional<CProfileFile> profile = CProfileFile::Load(file);
    return profile && profile->Value(section, key).has_value();
}
} // namespace

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size)
{
    const std::string file = NWin32::WinIniFile().string();
    // The null checks come first because the names are compared next. A value in the file wins
    // over the search along PATH, since just the default is changed; when xdg-email is found, "1"
    // also displaces the caller's own default.
    if (section != nullptr && key != nullptr && NWin32::ProfileNamesEqual(section, "MAIL") &&
        NWin32::ProfileNamesEqual(key, "MAPI") && !SetsValue(file, section, key) &&
        !NWin32::FindProgramOnPath("xdg-email").empty())
        defaultValue = "1";
    return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, file.c_str());
}

namespace NWin32
{
void SetWinIniFile(const std::filesystem::path& path)
{
    std::lock_guard<std::mutex> lock(g_winIniMutex);
    g_winIniFile = path;
}

std::filesystem::path WinIniFile()
{
    {
        std::lock_guard<std::mutex> lock(g_winIniMutex);
        if (!g_winIniFile.empty())
            return g_winIniFile;
    }
    // Reached when no path was set; an empty variable counts as absent.
    if (const char* fromEnvironment = std::getenv("VENDRAL_WININI"); fromEnvironment != nullptr && *fromEnvironment)
        return fromEnvironment;
    return ProgramDirectory() / "win.ini";
}
} // namespace NWin32
