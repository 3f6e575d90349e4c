#include "StartupInfo.h"

#include <fstream>
#include <string>

namespace
{
// The first entry of the kernel's copy of the argument vector: the path as the starter gave it, before
// the program could change its own argv.
std::string& StartupTitle()
{
    static std::string title = []
    {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string first;
        std::getline(in, first, '\0');
        return first;
    }();
    return title;
}
} // namespace

void GetStartupInfoA(LPSTARTUPINFOA startupInfo)
{
    if (startupInfo == nullptr)
        return;
    startupInfo->cb = sizeof(STARTUPINFOA);
    startupInfo->lpTitle = StartupTitle().data();
}
