// The program entry run whole in the test process, as far as the application is built today.
#include "ShellWindowFixture.h"

#include "BoxSink.h"
#include "NetGame.h"
#include "Options.h"
#include "ProgramEntry.h"

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// Throws before any of the out pointers is written, so the run has no engine object to work with.
// The parameter list has to match what SetEngineEntry takes.
CGantrovaExtension* EnterFailingEngine(std::uint32_t, CErrorDataBase**, CGraphics**, CRenderer2D**, CRenderer3D**,
                                       CResrcManager**, CWorldManager**, CGantrovaExtension**, std::uint32_t)
{
    throw std::runtime_error("the engine did not start");
}

int ExitFailingEngine()
{
    return 0;
}

// Calls WinMain inside the test process. What a real program start would find fresh, such as
// options, version number and window globals, therefore lasts from one run to the next and has to
// be put back by hand.
class ProgramEntryTest : public ShellWindowTest
{
protected:
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        NWin32::SetMessageSink(&m_sink);
        m_versionBefore = GetNetGame().GetVersionNumber();
        m_optionsBefore = Options::Get();
        // A player's own settings, which the run takes away and must give back.
        STICKYKEYS sticky{sizeof sticky, SKF_STICKYKEYSON | SKF_AVAILABLE | SKF_HOTKEYACTIVE};
        ASSERT_TRUE(SystemParametersInfoA(SPI_SETSTICKYKEYS, sizeof sticky, &sticky, 0));
        // This setting takes its value in the pointer argument itself, so 5000 is cast and not
        // pointed to. Reading it back, in ForegroundLockTimeout, does need an address.
        ASSERT_TRUE(
            SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, reinterpret_cast<void*>(std::uintptr_t{5000}), 0));
    }
    void TearDown() override
    {
        // The engine entry is global too; left in place, the failing engine would be met by later
        // tests.
        SetEngineEntry(nullptr, nullptr);
        Options::Get() = m_optionsBefore;
        GetNetGame().SetVersionNumber(m_versionBefore);
        ShellWindowTest::TearDown();
    }

    static DWORD StickyFlags()
    {
        // The structure's size must be filled in before the call, for reading as well as for
        // setting.
        STICKYKEYS sticky{sizeof sticky, 0};
        EXPECT_TRUE(SystemParametersInfoA(SPI_GETSTICKYKEYS, sizeof sticky, &sticky, 0));
        return sticky.dwFlags;
    }
    static DWORD ForegroundLockTimeout()
    {
        DWORD value = 0;
        EXPECT_TRUE(SystemParametersInfoA(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &value, 0));
        return value;
    }
    // Takes the string by value because WinMain wants a writable buffer; the copy lives until
    // WinMain has returned.
    static int Run(std::string commandLine)
    {
        return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL);
    }

    CBoxSink m_sink;
    std::uint16_t m_versionBefore = 0;
    Options m_optionsBefore;
};
} // namespace

// An engine start that throws stops the pass: the catch table reports it, the settings come back and the program
// ends with 1.
TEST_F(ProgramEntryTest, StopsAtTheEngineStart)
{
    SetEngineEntry(&EnterFailingEngine, &ExitFailingEngine);
    std::filesystem::create_directory(m_folder.Path() / "save");
    Options saved;
    saved.musicVolume = 3;
    ASSERT_TRUE(saved.Save());
    // The file holds 3 and memory holds 7, so the value after a run tells whether the file was
    // loaded.
    Options::Get().musicVolume = 7;

    struct SCase
    {
        const char* commandLine;
        bool optionsFileStays;
        bool defaultCursor;
        const char* gameIni = nullptr;
        bool windowed = false;
    };
    // The /clearoptions row has to stay last, because it removes the options file that the rows
    // before it expect to load. The two game.ini rows show that either source is enough for the
    // default cursor: the switch wins even over DefaultCursor=0.
    const SCase cases[] = {
        {"/nointro", true, false},
        {"/nointro /defaultcursor", true, true},
        {"/nointro", true, true, "[APP]\nDefaultCursor=1\n"},
        {"/nointro /defaultcursor", true, true, "[APP]\nDefaultCursor=0\n"},
        {"/nointro /window", true, false, nullptr, true},
        {"/clearoptions /nointro", false, false},
    };
    for (const SCase& c : cases)
    {
        m_sink.boxes.clear();
        // The run before has left its values in the window globals, which a real start would find
        // unset.
        ResetMainWindowGlobals();
        // Deliberately not 1024, so the check below can only pass if the run itself sets the
        // number.
        GetNetGame().SetVersionNumber(1000);
        // A game.ini from the row before would carry its DefaultCursor over. Removing a file that
        // does not exist is no error.
        std::filesystem::remove(m_folder.Path() / "game.ini");
        if (c.gameIni)
            m_folder.Write("game.ini", c.gameIni);
        EXPECT_EQ(Run(c.commandLine), 1) << c.commandLine;
        ASSERT_EQ(m_sink.boxes.size(), 1u) << c.commandLine;
        // This is the message thrown by EnterFailingEngine, so the run got as far as the engine
        // start and stopped there.
        EXPECT_EQ(m_sink.boxes[0].text, "the engine did not start") << c.commandLine;
        EXPECT_EQ(m_sink.boxes[0].caption, "Exception") << c.commandLine;
        // The window outlives the run, which is why its style can be read here and why each row
        // destroys it at the end.
        EXPECT_NE(g_hMainWindow, nullptr) << c.commandLine;
        EXPECT_EQ(g_bDefaultCursor, c.defaultCursor) << c.commandLine;
        EXPECT_EQ(g_bWindowed, c.windowed) << c.commandLine;
        EXPECT_EQ((SDL_GetWindowFlags(NWin32::SdlWindowFromHwnd(g_hMainWindow)) & SDL_WINDOW_BORDERLESS) == 0,
                  c.windowed)
            << "a caption only in a window, " << c.commandLine;
        EXPECT_EQ(GetNetGame().GetVersionNumber(), 1024) << "the program's own file version, " << c.commandLine;
        EXPECT_FALSE(FileVersionInfo::Get().IsOpen()) << c.commandLine;
        EXPECT_TRUE(g_bStickyKeysRead) << "taken away for the run, " << c.commandLine;
        // Together with the flag above, this shows that the settings were read during the run and
        // hold the values from SetUp again after it.
        EXPECT_EQ(StickyFlags(), SKF_STICKYKEYSON | SKF_AVAILABLE | SKF_HOTKEYACTIVE) << c.commandLine;
        EXPECT_EQ(ForegroundLockTimeout(), 5000u) << c.commandLine;
        EXPECT_EQ(std::filesystem::exists(m_folder.Path() / "save" / "options.sav"), c.optionsFileStays)
            << c.commandLine;
        EXPECT_EQ(Options::Get().musicVolume, c.optionsFileStays ? 3 : 7) << "loaded or not, " << c.commandLine;
        // A row that loaded the file leaves 3 in memory; the /clearoptions row would then find 3
        // where it expects an untouched 7.
        Options::Get().musicVolume = 7;
        // Else the next case would find this run's window and end as a second instance.
        EXPECT_TRUE(DestroyWindow(g_hMainWindow)) << c.commandLine;
        ResetSystemSettingsGlobals();
    }
}

// A second start says so in one line and ends with 1, having changed nothing.
TEST_F(ProgramEntryTest, SecondInstanceChangesNothing)
{
    // This window plays the first instance, which the run below has to find.
    ASSERT_NE(MakeMainWindow(), nullptr);
    GetNetGame().SetVersionNumber(1000);
    // The capture must begin before the run, and fetching the text ends it.
    testing::internal::CaptureStderr();
    const int status = Run("/nointro /clearoptions");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Vendral: the game is already running; only one can play at a time\n");
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(m_sink.boxes.empty());
    // Both flags still being false shows that the run stopped before it even read the system
    // settings.
    EXPECT_FALSE(g_bStickyKeysRead);
    EXPECT_FALSE(g_bForegroundLockTimeoutRead);
    EXPECT_EQ(StickyFlags(), SKF_STICKYKEYSON | SKF_AVAILABLE | SKF_HOTKEYACTIVE);
    EXPECT_EQ(ForegroundLockTimeout(), 5000u);
    // A full run would have put 1024 here.
    EXPECT_EQ(GetNetGame().GetVersionNumber(), 1000);
}

namespace
{
// Writes down the films and the display switch of every start of the player.
class CFilmLauncher : public NWin32::ILauncher
{
public:
    // Starts no process. It reports one that started, finished and returned 0, so the caller goes
    // on as if the films had been played.
    NWin32::CProcessResult Start(const NWin32::CProcessStart& start) override
    {
        starts.push_back(start.arguments);
        NWin32::CProcessResult result;
        result.started = true;
        result.finished = true;
        result.exitCode = 0;
        return result;
    }
    std::vector<std::vector<std::string>> starts;
};
} // namespace

TEST_F(ProgramEntryTest, FilmsFollowTheCommandLine)
{
    // Dummy contents are enough, since the replaced launcher never runs the player.
    m_folder.Write("binkplay", "player");
    m_folder.Write("trailer.bik", "film");
    m_folder.Write("intro.bik", "film");
    CFilmLauncher launcher;
    NWin32::SetLauncher(&launcher);

    struct SCase
    {
        const char* commandLine;
        bool films;
        const char* display;
    };
    // /lowintro only changes the display switch, from /d508 to /d408, while /nointro wins over it
    // and leaves no start at all.
    const SCase cases[] = {
        {"", true, "/d508"},
        {"/lowintro", true, "/d408"},
        {"/nointro /lowintro", false, ""},
    };
    for (const SCase& c : cases)
    {
        launcher.starts.clear();
        ResetMainWindowGlobals();
        // This test sets no engine entry, and the run ends with 1 all the same; what counts here
        // is what was started before that.
        EXPECT_EQ(Run(c.commandLine), 1) << c.commandLine;
        if (c.films)
        {
            // Both films go to the player in a single start, the trailer first.
            ASSERT_EQ(launcher.starts.size(), 1u) << c.commandLine;
            const std::vector<std::string>& arguments = launcher.starts[0];
            // Guards the reads of arguments[1] and arguments[2] below.
            ASSERT_GE(arguments.size(), 3u) << c.commandLine;
            EXPECT_EQ(arguments[1], "trailer.bik") << c.commandLine;
            EXPECT_EQ(arguments[2], "intro.bik") << c.commandLine;
            EXPECT_EQ(arguments.back(), c.display) << c.commandLine;
        }
        else
        {
            EXPECT_TRUE(launcher.starts.empty()) << c.commandLine;
        }
        // With the window still there the next row would end as a second instance, also with 1, so
        // the result alone would not give it away.
        EXPECT_TRUE(DestroyWindow(g_hMainWindow)) << c.commandLine;
        ResetSystemSettingsGlobals();
    }
}
