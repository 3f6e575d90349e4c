// An entry of the per-user window list, which any process of the user can write, read by FindWindowA.
#include "FuzzSupport.h"
#include "Win32Window.h"
#include "WindowDirectory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

void NFuzz::Seeds(CSeeds& seeds)
{
    seeds.Add("game", std::string("1 7 7\nSarnothSarnoth"));
    seeds.Add("other case", std::string("4194304 7 7\nSARNOTHsarnoth"));
}

namespace
{
bool EndsWithGamesNames(const std::uint8_t* data, std::size_t size)
{
    static const char kNames[] = "sarnothsarnoth";
    const std::size_t length = sizeof kNames - 1;
    if (size < length)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (std::tolower(data[size - length + i]) != kNames[i])
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::optional<std::string> oldRuntime;
    if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
        oldRuntime = old;
    ::setenv("XDG_RUNTIME_DIR", NFuzz::WorkFolder().c_str(), 1);
    const std::filesystem::path entry = NWin32::WindowDirectoryFolder() + "/1-0";
    std::filesystem::create_directories(entry.parent_path());
    NFuzz::WriteFile(entry, data, size);
    // Held as a living window's owner holds it, so the entry is read rather than cleared away.
    const int held = ::open(entry.c_str(), O_RDONLY | O_CLOEXEC);
    NFuzz::Check(held >= 0 && ::flock(held, LOCK_EX | LOCK_NB) == 0, "the entry cannot be held");
    HWND found = FindWindowA("Sarnoth", "Sarnoth");
    NFuzz::Check(found == nullptr || found == NWin32::ForeignWindowHandle(),
                 "an entry of another process gave a handle of this one");
    if (found)
    {
        NFuzz::Check(EndsWithGamesNames(data, size), "an entry matched without the game's class and title");
        NFuzz::NoteAccepted();
    }
    NFuzz::Check(std::filesystem::exists(entry), "a held entry was removed");
    ::close(held);
    // Nobody holds it now: the next search clears it away.
    NFuzz::Check(FindWindowA("Sarnoth", "Sarnoth") == nullptr, "an entry nobody holds was found");
    NFuzz::Check(!std::filesystem::exists(entry), "an entry nobody holds was left");
    if (oldRuntime)
        ::setenv("XDG_RUNTIME_DIR", oldRuntime->c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    return 0;
}
