// The layer's registry settings file, read by the registry calls.
#include "OsVersion.h"
#include "Registry.h"
#include "FuzzSupport.h"

#include <algorithm>
#include <cstring>
#include <vector>

void NFuzz::Seeds(CSeeds& seeds)
{
    // Both roots hold the same path, once in other letter case, but with different values. The
    // quoted text looks like a number and has spaces inside its quotes.
    seeds.Add("settings", std::string("; the layer's registry\n"
                                      "[HKCU\\Software\\Keltrim\\Gantrova]\n"
                                      "CpuType=dword:00000003\n"
                                      "Name=Gantrova Engine\n"
                                      "Quoted=\"  dword:1  \"\n"
                                      "[HKLM\\SOFTWARE\\Keltrim\\Gantrova]\n"
                                      "ShowDetailedExceptions=dword:1\n"
                                      "@=default\n"
                                      "[Windows Version]\n"
                                      "PlatformId=1\nMajorVersion=4\nMinorVersion=10\nCSDVersion=\" A\"\n"));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = NFuzz::WorkFolder() / "registry.ini";
    NFuzz::WriteFile(file, data, size);
    NWin32::SetRegistryFile(file);
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
    {
        HKEY key = nullptr;
        // The input may name neither key, so a root that does not open is passed over with no
        // handle to close.
        if (RegOpenKeyExA(root, "Software\\Keltrim\\Gantrova", 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        // The empty name asks for the key's default value, the "@" line in the seed.
        for (const char* name : {"CpuType", "Name", "Quoted", "ShowDetailedExceptions", "", "Missing"})
        {
            DWORD needed = 0;
            DWORD type = 0;
            // Without a buffer the call reports only the type and the size needed.
            if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &needed) != ERROR_SUCCESS)
                continue;
            NFuzz::NoteAccepted();
            // A buffer of the size asked for takes the value; a smaller one is refused and not overrun.
            std::vector<BYTE> value(needed + 8, 0xA5);
            // The size goes in as the buffer's capacity and comes back as the length written, so a
            // copy keeps needed intact for the checks below.
            DWORD fits = needed;
            NFuzz::Check(RegQueryValueExA(key, name, nullptr, &type, value.data(), &fits) == ERROR_SUCCESS,
                         "a value does not fit the size it asked for");
            NFuzz::Check(fits <= needed, "a value is longer than the size it asked for");
            // With a size of 0, needed - 1 would wrap round to the largest DWORD.
            if (needed > 0)
            {
                // The full read overwrote the pattern, so it is laid down again. For a value of 4
                // bytes the call is then offered 3, and the byte at index 3 must still be 0xA5.
                std::fill(value.begin(), value.end(), 0xA5);
                DWORD shorter = needed - 1;
                RegQueryValueExA(key, name, nullptr, &type, value.data(), &shorter);
                NFuzz::Check(value[needed - 1] == 0xA5, "a short buffer is written past its size");
            }
        }
        RegCloseKey(key);
    }
    // The version records take the settings' values, their service-pack text always terminated.
    for (DWORD recordSize : {DWORD{sizeof(OSVERSIONINFOA)}, DWORD{sizeof(OSVERSIONINFOEXA)}})
    {
        // The larger record serves both sizes, as it begins with the fields of the smaller one.
        OSVERSIONINFOEXA info;
        // The filler has no zero byte, so a terminator found later was written by the call. The
        // size is set afterwards because the fill covers it too.
        std::memset(&info, 0xA5, sizeof info);
        info.dwOSVersionInfoSize = recordSize;
        if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info)))
            NFuzz::Check(std::memchr(info.szCSDVersion, 0, sizeof info.szCSDVersion) != nullptr,
                         "the service-pack text is not terminated");
    }
    // Drops this input's file so that the setting does not outlive the run.
    NWin32::SetRegistryFile({});
    return 0;
}
