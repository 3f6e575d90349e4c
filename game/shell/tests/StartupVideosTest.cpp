// The films through the outside player: which films and switches reach it, and the main window afterwards.
#include "StartupVideos.h"
#include "BinaryNames.h"
#include "ShellWindowFixture.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Writes down every start, with how the main window was at that moment, and succeeds or fails as told.
class CRecordingVideoLauncher : public NWin32::ILauncher
{
public:
    // Starts no process: it keeps the request and makes up a result. A successful one counts as
    // started and finished with exit code 0, a failed one carries -1 and an error text.
    NWin32::CProcessResult Start(const NWin32::CProcessStart& start) override
    {
        starts.push_back(start);
        // Taken during the call, because the test itself sees the window only after PlayVideos has
        // dealt with it.
        windowExisted = IsWindow(g_hMainWindow) != FALSE;
        NWin32::CProcessResult result;
        result.started = starts_;
        result.finished = starts_;
        result.exitCode = starts_ ? 0 : -1;
        if (!starts_)
            result.error = "cannot start";
        // The player took the screen while it ran.
        SetFocus(nullptr);
        ShowWindow(g_hMainWindow, SW_MINIMIZE);
        return result;
    }

    std::vector<NWin32::CProcessStart> starts;
    bool windowExisted = false;
    // The switch for success or failure, not to be confused with the list `starts` above.
    bool starts_ = true;
};

// The default template's switches in their exact order. Only the last one varies, /d508 normally
// and /d408 with /lowintro.
std::vector<std::string> Switches(const char* display)
{
    return {"/b2", "/k", "/r", "/c", "/z", "/i101", "/x0", "/y0", "/w-1", "/h-1", "/u1", "/e10000000", display};
}

// The argument vector the default template must give: the player's name, the films, then the
// switches. The first word keeps its ".exe" although the file that is started is called
// "binkplay".
std::vector<std::string> PlayerArguments(std::vector<std::string> films, const char* display)
{
    std::vector<std::string> arguments{"binkplay.exe"};
    arguments.insert(arguments.end(), films.begin(), films.end());
    const std::vector<std::string> switches = Switches(display);
    arguments.insert(arguments.end(), switches.begin(), switches.end());
    return arguments;
}

class StartupVideosTest : public ShellWindowTest
{
protected:
    void SetUp() override
    {
        // The base comes first, since the window and the folder that the tests use are its
        // business. The recording launcher is in place before a test can call PlayVideos.
        ShellWindowTest::SetUp();
        NWin32::SetLauncher(&m_launcher);
        ASSERT_NE(nullptr, MakeMainWindow());
    }

    // The main window as the program needs it after the films.
    void ExpectWindowBack() const
    {
        EXPECT_TRUE(IsWindowVisible(g_hMainWindow));
        EXPECT_FALSE(IsIconic(g_hMainWindow));
        EXPECT_TRUE(NWin32::IsWindowMaximised(g_hMainWindow));
        EXPECT_EQ(g_hMainWindow, NWin32::ForegroundWindow());
        EXPECT_EQ(g_hMainWindow, GetFocus());
    }

    CRecordingVideoLauncher m_launcher;
};

TEST_F(StartupVideosTest, ThePlayerGetsTheFilmsThatExistAndTheDisplaySwitch)
{
    // One row of the table: the films in the folder, the arguments of PlayVideos, and the films
    // and display switch the player must get.
    struct SCase
    {
        std::vector<std::string> present;
        const char* commandLine;
        bool trailer, intro, restart;
        std::vector<std::string> films; // empty: nothing starts
        const char* display;
    };
    // In playing order. The trailer, intro and restart flags ask for these three in turn, and a
    // film that is asked for but not there is left out.
    const std::vector<std::string> all{"trailer.bik", "intro.bik", "sound.cp0"};
    // The switch is matched by case: "/lowintro" gives /d408 but "/LOWINTRO" stays at /d508. A
    // null command line counts as an empty one, and "/nointro" doesn't hold back the restart film.
    // If no film that was asked for exists, nothing starts.
    const SCase cases[] = {
        {all, "", true, true, false, {"trailer.bik", "intro.bik"}, "/d508"},
        {{"intro.bik"}, "", true, true, false, {"intro.bik"}, "/d508"},
        {{"trailer.bik"}, "", true, true, false, {"trailer.bik"}, "/d508"},
        {all, "-x /lowintro", true, true, false, {"trailer.bik", "intro.bik"}, "/d408"},
        {all, "/LOWINTRO", true, true, false, {"trailer.bik", "intro.bik"}, "/d508"},
        {all, nullptr, false, false, true, {"sound.cp0"}, "/d508"},
        {all, "/nointro /lowintro", false, false, true, {"sound.cp0"}, "/d408"},
        {all, "", false, true, false, {"intro.bik"}, "/d508"},
        {all, "", true, true, true, {"trailer.bik", "intro.bik", "sound.cp0"}, "/d508"},
        {{"trailer.bik", "intro.bik"}, "", false, false, true, {}, ""},
        {{}, "", true, true, true, {}, ""},
        {all, "", false, false, false, {}, ""},
    };
    // Written once for all rows, as the loop removes only the films.
    m_folder.Write("binkplay", "player");
    for (const SCase& c : cases)
    {
        // The rows share one folder, so the films of the row before have to go. fs::remove just
        // returns false for a file that isn't there.
        for (const std::string& film : all)
            fs::remove(m_folder.Path() / film);
        for (const std::string& film : c.present)
            m_folder.Write(film, "film");
        m_launcher.starts.clear();
        const bool played = PlayVideos(c.commandLine, c.trailer, c.intro, c.restart, g_hMainWindow);
        // Names the row in a failure message. The null command line needs its own text, because
        // appending a null pointer to a std::string is undefined.
        const std::string label = std::to_string(c.present.size()) + " present, " +
                                  (c.commandLine ? c.commandLine : "(null)") + ", " + std::to_string(c.trailer) +
                                  std::to_string(c.intro) + std::to_string(c.restart);
        if (c.films.empty())
        {
            EXPECT_FALSE(played) << label;
            EXPECT_TRUE(m_launcher.starts.empty()) << label;
            continue;
        }
        EXPECT_TRUE(played) << label;
        // All films of a row go to the player in a single start. As an assertion it also guards
        // the front() below.
        ASSERT_EQ(1u, m_launcher.starts.size()) << label;
        const NWin32::CProcessStart& start = m_launcher.starts.front();
        EXPECT_EQ((m_folder.Path() / "binkplay").string(), start.program) << label;
        // PlayVideos has to wait for the player, since the window is brought back after the films.
        EXPECT_TRUE(start.wait) << label;
        // The program is a full path, so no search along the system's path is wanted.
        EXPECT_FALSE(start.searchPath) << label;
        EXPECT_EQ(PlayerArguments(c.films, c.display), start.arguments) << label;
        EXPECT_TRUE(m_launcher.windowExisted) << label;
        ExpectWindowBack();
    }
}

TEST_F(StartupVideosTest, NothingStartsWithoutThePlayer)
{
    m_folder.Write("intro.bik", "film");
    // The template's name loses its ".exe" when the file is looked for, so this one asks for
    // "noplayer".
    m_folder.Write("game.ini", "[APP]\nVideoPlayer=noplayer.exe %films\n");
    // The system's name of the player: a file of that very name is not the Linux program; nor is a folder.
    m_folder.Write("noplayer.exe", "player");
    EXPECT_FALSE(PlayVideos("", true, true, false, g_hMainWindow));
    fs::create_directories(m_folder.Path() / "noplayer");
    EXPECT_FALSE(PlayVideos("", true, true, false, g_hMainWindow));
    // A plain name may be found beside the program, where the build puts a binkplay. A name with a
    // folder in it is not looked up there, so this start must fail although that player exists.
    m_folder.Write("game.ini", "[APP]\nVideoPlayer=tools/binkplay.exe %films\n");
    EXPECT_FALSE(PlayVideos("", true, true, false, g_hMainWindow)) << "a folder of its own is not the program's";
    // Covers the three calls above together.
    EXPECT_TRUE(m_launcher.starts.empty());
}

// The game runs in the folder of its data; its own player lies beside the program.
TEST_F(StartupVideosTest, APlayerNotInTheCurrentFolderIsTakenFromBesideTheProgram)
{
    m_folder.Write("intro.bik", "film");
    // A folder of the player's name in the current folder must not end the search; the regular
    // file beside the program is taken instead.
    fs::create_directories(m_folder.Path() / "binkplay");
    ASSERT_TRUE(fs::is_regular_file(NWin32::ProgramDirectory() / "binkplay")) << "the build puts the player there";
    ASSERT_TRUE(PlayVideos("", true, true, false, g_hMainWindow));
    ASSERT_EQ(1u, m_launcher.starts.size());
    EXPECT_EQ((NWin32::ProgramDirectory() / "binkplay").string(), m_launcher.starts[0].program);
    EXPECT_EQ(PlayerArguments({"intro.bik"}, "/d508"), m_launcher.starts[0].arguments);
}

// The player opens the films itself: it gets them as the folder spells them, and only those of the current folder.
TEST_F(StartupVideosTest, FilmsAreTakenFromTheCurrentFolderAsItSpellsThem)
{
    m_folder.Write("binkplay", "player");
    // PlayVideos asks for "intro.bik". The file is found regardless of case, and the argument
    // carries the spelling on disk.
    m_folder.Write("Intro.BIK", "film");
    CTempFolder home("videos_home");
    CEnvironmentSetting data("XDG_DATA_HOME", (home.Path() / "data").c_str());
    // The trailer is asked for but lies only in the user's data folder, so its absence from the
    // arguments shows that the films' lookup stays in the current folder.
    home.Write("data/vendral/trailer.bik", "film");
    NWin32::SetProgramFolderWritableTest([] { return false; });
    ASSERT_TRUE(PlayVideos("", true, true, false, g_hMainWindow));
    ASSERT_EQ(1u, m_launcher.starts.size());
    EXPECT_EQ(PlayerArguments({"Intro.BIK"}, "/d508"), m_launcher.starts[0].arguments);
}

TEST_F(StartupVideosTest, AStartThatFailsStillBringsTheWindowBack)
{
    m_folder.Write("binkplay", "player");
    m_folder.Write("intro.bik", "film");
    m_launcher.starts_ = false;
    // The window is down before the call as well, so bringing it back can't depend on the state it
    // had at the start.
    ShowWindow(g_hMainWindow, SW_MINIMIZE);
    SetFocus(nullptr);
    EXPECT_FALSE(PlayVideos("", true, true, false, g_hMainWindow));
    // One attempt and no second try after the failure.
    EXPECT_EQ(1u, m_launcher.starts.size());
    ExpectWindowBack();
    // The launcher's error text ends up in the debug output behind the function's name.
    EXPECT_NE(std::string::npos, m_debug.lines.find("PlayVideos: cannot start"));
}

TEST_F(StartupVideosTest, GameIniNamesThePlayerAndItsArguments)
{
    // The file is "tools/Player" and the template says "tools\player.exe": the backslash, the
    // ".exe" and the case all have to be bridged to find it.
    m_folder.Write("tools/Player", "player");
    m_folder.Write("intro.bik", "film");
    m_folder.Write("sound.cp0", "film");
    // The two blanks after the player's name must not yield an empty argument. %films becomes one
    // argument per film, here two.
    m_folder.Write("game.ini", "[APP]\nDefaultCursor=1\nVideoPlayer=tools\\player.exe  --full-screen %films "
                               "--display=x %display --end\n");
    // All three films are asked for, but no trailer was written, so the list starts with the
    // intro.
    ASSERT_TRUE(PlayVideos("/lowintro", true, true, true, g_hMainWindow));
    ASSERT_EQ(1u, m_launcher.starts.size());
    EXPECT_EQ((m_folder.Path() / "tools" / "Player").string(), m_launcher.starts[0].program);
    // The first argument stays as game.ini spells it, while the program above is the path that was
    // found.
    EXPECT_EQ((std::vector<std::string>{"tools\\player.exe", "--full-screen", "intro.bik", "sound.cp0", "--display=x",
                                        "/d408", "--end"}),
              m_launcher.starts[0].arguments);

    // A template without its words keeps only what it names; an empty one is the default.
    m_launcher.starts.clear();
    // game.ini is read again at each call, so rewriting it is enough to change the template.
    m_folder.Write("game.ini", "[APP]\nVideoPlayer=tools/player\n");
    ASSERT_TRUE(PlayVideos("", false, true, false, g_hMainWindow));
    EXPECT_EQ((std::vector<std::string>{"tools/player"}), m_launcher.starts[0].arguments);
    m_folder.Write("game.ini", "[APP]\nVideoPlayer=\n");
    // Compares the number of words only: the name, %films, twelve fixed switches and %display make
    // 15.
    EXPECT_EQ(PlayerArguments({"%films"}, "%display").size(), VideoPlayerTemplate().size());
    EXPECT_EQ("binkplay.exe", VideoPlayerTemplate().front());
}

// The game's own player on the sample world's films, in real time on the offscreen driver: the trailer, then the
// intro, each to its end, and the game's window in front again afterwards.
TEST_F(StartupVideosTest, TheFilmPlayerPlaysTheTrailerAndTheIntroAndTheWindowComesBack)
{
    // Without a launcher set, the start goes to the real one, so an actual process runs here.
    NWin32::SetLauncher(nullptr);
    // The restart film is there too but isn't asked for, so it must not turn up in the trace.
    for (const char* film : {"trailer.bik", "intro.bik", "sound.cp0"})
        fs::copy_file(fs::path(VENDRAL_SAMPLE_WORLD) / film, m_folder.Path() / film);
    const fs::path trace = m_folder.Path() / "films.txt";
    m_folder.Write("game.ini", "[APP]\nVideoPlayer=binkplay.exe %films /b2 /k /r /c /z /i101 /x0 /y0 /w-1 /h-1 /u1 "
                               "/e10000000 %display --trace " +
                                   trace.string() + "\n");
    ShowWindow(g_hMainWindow, SW_MINIMIZE);
    SetFocus(nullptr);
    // The result is kept and the recording launcher put back before the assertion, because a
    // failed ASSERT leaves the test at once.
    const bool played = PlayVideos("", true, true, false, g_hMainWindow);
    NWin32::SetLauncher(&m_launcher);
    ASSERT_TRUE(played);
    std::ifstream in(trace);
    std::vector<std::string> lines;
    // Keeps the player's own progress lines and passes over whatever else is in the trace.
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("binkplay: "))
            lines.push_back(line);
    EXPECT_EQ((std::vector<std::string>{"binkplay: trailer.bik: playing", "binkplay: trailer.bik: played to its end",
                                        "binkplay: intro.bik: playing", "binkplay: intro.bik: played to its end"}),
              lines);
    ExpectWindowBack();
}

// The player's command line was formatted into 1,024 bytes: a long folder or film list was cut and the player got
// a damaged last argument. The argument vector has no such limit.
TEST_F(StartupVideosTest, ALongFolderAndLongArgumentsReachThePlayerUncut)
{
    fs::path deep = m_folder.Path();
    // Each round adds a separator and 40 letters until the path has at least 300 characters. Many
    // short folders are used because a single name may not be that long.
    while (deep.string().size() < 300)
        deep /= std::string(40, 'f');
    fs::create_directories(deep);
    const fs::path caller = fs::current_path();
    fs::current_path(deep);
    // Goes back to the caller's folder even when an ASSERT leaves the test early.
    struct SBack
    {
        fs::path folder;
        ~SBack() { fs::current_path(folder); }
    } back{caller};
    // 1,508 characters, longer by itself than the old limit of 1,024.
    const std::string longWord = "--title=" + std::string(1500, 'n');
    std::ofstream(deep / "game.ini") << "[APP]\nVideoPlayer=binkplay.exe %films " << longWord << " %display\n";
    // Each temporary stream closes at the end of its statement, so the files are complete before
    // PlayVideos looks for them.
    std::ofstream(deep / "binkplay") << "player";
    std::ofstream(deep / "trailer.bik") << "film";
    std::ofstream(deep / "intro.bik") << "film";
    ASSERT_TRUE(PlayVideos("/lowintro", true, true, false, g_hMainWindow));
    ASSERT_EQ(1u, m_launcher.starts.size());
    EXPECT_EQ((deep / "binkplay").string(), m_launcher.starts[0].program);
    EXPECT_GT(m_launcher.starts[0].program.size(), 300u);
    EXPECT_EQ((std::vector<std::string>{"binkplay.exe", "trailer.bik", "intro.bik", longWord, "/d408"}),
              m_launcher.starts[0].arguments);
}
} // namespace
