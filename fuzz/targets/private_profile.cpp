// An ini file read through the Win32 layer's private-profile calls.
#include "FuzzSupport.h"
#include "PrivateProfile.h"

#include <cstring>

void NFuzz::Seeds(CSeeds& seeds)
{
    seeds.Add("settings", std::string("[Grafik]\r\n"
                                      "Breite=1024\r\n"
                                      "Farbtiefe = 0x20\r\n"
                                      "Name=  Vendral  \r\n"
                                      "[sound]\n"
                                      "Volume=017\n"));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A name in the current folder: every call resolves the name afresh, one folder at a time.
    static const std::string file = []
    {
        std::filesystem::current_path(NFuzz::WorkFolder());
        return std::string("profile.ini");
    }();
    NFuzz::WriteFile(NFuzz::WorkFolder() / file, data, size);
    bool found = false;
    for (const char* section : {"Grafik", "sound", "", "Name"})
    {
        for (const char* key : {"Breite", "Farbtiefe", "Name", "Volume", ""})
        {
            char out[12];
            const DWORD n = GetPrivateProfileStringA(section, key, "-", out, sizeof out, file.c_str());
            // A value may hold a zero byte of the file; the terminator follows what was copied.
            NFuzz::Check(n < sizeof out && out[n] == '\0', "a value is not cut to its buffer");
            found = found || std::strcmp(out, "-") != 0;
            GetPrivateProfileIntA(section, key, -3, file.c_str());
        }
    }
    if (found)
        NFuzz::NoteAccepted();
    return 0;
}
