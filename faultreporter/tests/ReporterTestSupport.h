/*
 * Gives the reporter's tests an environment they control: the registry and win.ini become files
 * the test writes, and message boxes, debug output, program starts and dialog calls go to
 * recorders. The fixture installs the sink and the launcher before the test body, the code under
 * test calls them, and the test then compares the recorded vectors. NWin32 is handed plain
 * pointers to fixture members, so TearDown has to clear them before the fixture is destroyed, and
 * a fixture that overrides SetUp has to call this one.
 */
#pragma once

#include "Launcher.h"
#include "MapiMailer.h"
#include "MessageSink.h"
#include "Registry.h"
#include "ReporterUi.h"
#include "SaveFileChooser.h"
#include "TempFolder.h"
#include "WinIni.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

// A file that cannot be opened gives an empty string, just as an empty file does, so a test that
// cares about the difference must check existence itself.
inline std::string ReadTestFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the reporter said to the player and to the debugger.
class CReporterSink : public NWin32::IMessageSink
{
public:
    struct SBox
    {
        std::string text;
        std::string caption;
    };
    int MessageBox(HWND, std::string_view text, std::string_view caption, UINT) override
    {
        // The views are copied because the caller's text may be gone when the test looks at the
        // boxes.
        boxes.push_back({std::string(text), std::string(caption)});
        return 1;
    }
    void DebugOutput(std::string_view text) override { debug.emplace_back(text); }

    std::vector<SBox> boxes;
    std::vector<std::string> debug;
};

// Records every start; a start runs the test's action, which answers for the program.
class CReporterLauncher : public NWin32::ILauncher
{
public:
    using Action = std::function<NWin32::CProcessResult(const NWin32::CProcessStart&)>;
    NWin32::CProcessResult Start(const NWin32::CProcessStart& start) override
    {
        // Recorded before the action runs, so the action already finds its own start at the end of
        // the vector.
        starts.push_back(start);
        if (action)
            return action(start);
        // Without an action every start looks like a program that ran to its end and returned 0.
        NWin32::CProcessResult result;
        result.started = true;
        result.finished = true;
        result.exitCode = 0;
        return result;
    }

    static NWin32::CProcessResult Ended(int exitCode)
    {
        NWin32::CProcessResult result;
        result.started = true;
        result.finished = true;
        result.exitCode = exitCode;
        return result;
    }

    Action action;
    std::vector<NWin32::CProcessStart> starts;
};

// The dialogs' side as the tests see it: what was shown, and the player's answer to a send.
class CReporterUiLog : public IReporterUi
{
public:
    void ShowBusyNote(UINT noteId, HWND) override { events.push_back("show " + std::to_string(noteId)); }
    void HideBusyNote(UINT noteId) override { events.push_back("hide " + std::to_string(noteId)); }
    void BeginWaitCursor() override { events.push_back("wait"); }
    void EndWaitCursor() override { events.push_back("end wait"); }
    bool ConfirmSend(HWND) override
    {
        events.push_back("confirm");
        return confirm;
    }

    // The answer ConfirmSend gives; a test sets it to false before the send to play a player who
    // declines.
    bool confirm = true;
    // All calls go into one list, so a test can compare their order across notes, cursor and
    // confirmation; ShowBusyNote(130, ...) becomes "show 130".
    std::vector<std::string> events;
};

// A working folder of the test's own, with the registry and win.ini written by the test, the sink and the
// launcher installed; everything is put back afterwards.
class ReporterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both settings files exist but are empty, so a test sees only the entries it writes
        // itself.
        WriteRegistry("");
        WriteWinIni("");
        ForgetMailAvailability();
        NWin32::SetMessageSink(&m_sink);
        NWin32::SetLauncher(&m_launcher);
    }
    void TearDown() override
    {
        NWin32::SetLauncher(nullptr);
        NWin32::SetMessageSink(nullptr);
        // SetUp installs no chooser; this clears one that a test has set for itself.
        NWin32::SetSaveFileChooser(nullptr);
        NWin32::SetRegistryFile({});
        NWin32::SetWinIniFile({});
        ForgetMailAvailability();
    }

    void WriteRegistry(const std::string& text) { NWin32::SetRegistryFile(m_settings.Write("registry.ini", text)); }
    void WriteWinIni(const std::string& text)
    {
        NWin32::SetWinIniFile(m_settings.Write("win.ini", text));
        // An answer remembered from the previous win.ini must not outlive it, or the new text
        // would have no effect.
        ForgetMailAvailability();
    }

    // An executable file that does nothing.
    static void WriteProgram(const std::filesystem::path& path)
    {
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before its mode changes.
        std::ofstream(path) << "#!/bin/sh\nexit 0\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }

    // Gives the permission bits with the set-ID and sticky bits but without the file type, so a
    // private folder gives 0700. A folder that cannot be examined gives 0.
    static unsigned FolderMode(const std::filesystem::path& folder)
    {
        struct stat info
        {
        };
        if (::stat(folder.c_str(), &info) != 0)
            return 0;
        return info.st_mode & 07777;
    }

    // Kept apart from m_folder, so the settings files do not turn up in the working folder that
    // the tests inspect.
    CTempFolder m_settings{"reporter_settings"};
    CCurrentTempFolder m_folder{"reporter"};
    CReporterSink m_sink;
    CReporterLauncher m_launcher;
};
