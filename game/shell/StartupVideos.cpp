/*
 * Turns a configured command template into one run of an outside player and blocks until that run
 * ends. The template is read and split first, its first word is resolved to a file, and the wanted
 * films are cut down to those present. A player and at least one film must be found before the
 * argument vector is built and the process started. Nothing is kept between calls, so a changed
 * setting takes effect at the next call.
 */
#include "StartupVideos.h"

#include "BinaryNames.h"
#include "Launcher.h"
#include "Paths.h"
#include "PrivateProfile.h"
#include "platform/win32/Messages.h"

#include <cstring>
#include <filesystem>

namespace
{
// A run of spaces and tabs counts as one separator, and there is no quoting: a player path that
// holds a blank falls apart into several words. Empty or blank text gives an empty list.
std::vector<std::string> SplitAtBlanks(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < text.size())
    {
        const std::size_t start = text.find_first_not_of(" \t", at);
        if (start == std::string::npos)
            break;
        const std::size_t end = text.find_first_of(" \t", start);
        words.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        at = end == std::string::npos ? text.size() : end;
    }
    return words;
}

// The whole value, however long: the buffer grows until the value fits.
std::string ReadPlayerSetting()
{
    std::vector<char> buffer(1024);
    while (true)
    {
        const DWORD length = GetPrivateProfileStringA("APP", "VideoPlayer", kDefaultVideoPlayer, buffer.data(),
                                                      static_cast<DWORD>(buffer.size()), "game.ini");
        // A value cut short is reported as the buffer size less one. In 1024 bytes a length of
        // 1023 may therefore be a cut value and is read again with 2048, while 1022 surely fits.
        if (length + 1 < buffer.size())
            return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

// The player file: in the current folder, else beside the program (where Windows would start a program named
// without a folder from first), unless the name holds a folder.
std::filesystem::path PlayerPath(const std::string& name)
{
    const std::string linuxName = NWin32::LinuxProgramName(name);
    if (linuxName.empty())
        return {};
    std::vector<std::filesystem::path> candidates{NWin32::ResolvePath(linuxName)};
    if (linuxName.find('/') == std::string::npos)
        candidates.push_back(NWin32::ProgramDirectory() / linuxName);
    for (const std::filesystem::path& path : candidates)
    {
        // The overloads with an error code do not throw, so a path that cannot be examined counts
        // as absent.
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec))
            return std::filesystem::absolute(path, ec);
    }
    return {};
}
} // namespace

std::vector<std::string> VideoPlayerTemplate()
{
    std::vector<std::string> words = SplitAtBlanks(ReadPlayerSetting());
    // A setting of blanks alone yields no words. Falling back here keeps the list non-empty, which
    // PlayVideos needs before it calls front().
    if (words.empty())
        words = SplitAtBlanks(kDefaultVideoPlayer);
    return words;
}

bool PlayVideos(const char* commandLine, bool trailer, bool intro, bool restartFilm, HWND mainWindow)
{
    const std::vector<std::string> words = VideoPlayerTemplate();
    const std::filesystem::path player = PlayerPath(words.front());
    if (player.empty())
        return false;

    std::vector<std::string> films;
    // The order of this table is the order in which the films reach the player.
    const struct
    {
        bool wanted;
        const char* name;
    } choices[] = {{trailer, "trailer.bik"}, {intro, "intro.bik"}, {restartFilm, "sound.cp0"}};
    // Only the current folder counts, and the player gets each name as the folder spells it: it opens the file
    // itself, without the game's case-blind lookup or per-user folders.
    for (const auto& choice : choices)
    {
        if (!choice.wanted)
            continue;
        const std::filesystem::path film = NWin32::ResolvePath(choice.name);
        std::error_code ec;
        if (std::filesystem::is_regular_file(film, ec))
            films.push_back(film.string());
    }
    if (films.empty())
        return false;

    const char* display = commandLine && std::strstr(commandLine, "/lowintro") ? "/d408" : "/d508";
    NWin32::CProcessStart start;
    start.program = player.string();
    start.wait = true;
    start.searchPath = false;
    // Placeholders are replaced as whole words only. With two films, "p.exe %films /b2" becomes
    // four arguments: the player, both films, then "/b2".
    for (const std::string& word : words)
    {
        if (word == "%films")
            start.arguments.insert(start.arguments.end(), films.begin(), films.end());
        else if (word == "%display")
            start.arguments.push_back(display);
        else
            start.arguments.push_back(word);
    }
    const NWin32::CProcessResult result = NWin32::StartProcess(start);
    if (!result.started)
        OutputDebugStringA(("PlayVideos: " + result.error + "\n").c_str());

    // The early returns above come before this, so the window is left alone unless a start was
    // attempted.
    ShowWindow(mainWindow, SW_SHOWMAXIMIZED);
    SetForegroundWindow(mainWindow);
    SetFocus(mainWindow);
    return result.started;
}
