// The film player: its command line, the films it shows in turn full-screen over its window, the input that ends
// them, and, as the real program, a terminate signal. The films are the sample world's, played in simulated time.
#include "FilmPlayer.h"
#include "D3D8Testing.h"
#include "ManualClock.h"
#include "PngWriter.h"
#include "SampleWorld.h"
#include "TempFolder.h"
#include "Timer.h"
#include "platform/win32/Messages.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

// POSIX leaves it to the program to declare this. The program test hands it to posix_spawn, so the
// child inherits the driver variables set with setenv.
extern char** environ;

namespace fs = std::filesystem;

namespace
{
// The player's trace lines, and the boxes nobody answers.
class CTraceLines : public NWin32::IMessageSink
{
public:
    // Answers at once, so a message box cannot hold up a test. The text is kept so that a test can
    // check that no box came.
    int MessageBox(HWND, std::string_view text, std::string_view, UINT) override
    {
        boxes += std::string(text) + "\n";
        return IDOK;
    }
    void DebugOutput(std::string_view text) override
    {
        // Keeps only the player's own lines and cuts the 10 characters of the prefix and the line
        // feed at the end: "binkplay: a.bik: playing\n" becomes "a.bik: playing". A text without
        // the line feed would lose its last character.
        if (text.starts_with("binkplay: "))
            lines.emplace_back(text.substr(10, text.size() - 11));
    }
    std::vector<std::string> lines;
    std::string boxes;
};

// The sample world's films, written once for the program.
const fs::path& Films()
{
    // The lambda runs at the first call only, whichever test makes it. The process id in the
    // folder's name keeps test programs that run side by side from writing into each other's
    // films.
    static const fs::path folder = []
    {
        const fs::path made = fs::temp_directory_path() / ("vendral_films_" + std::to_string(::getpid()));
        fs::create_directories(made);
        NSampleWorld::WriteFilms(made);
        return made;
    }();
    return folder;
}

// Gives each test a fresh window layer with a simulated clock, a collecting message sink and a 320
// × 240 display. A test sets its callbacks, calls Play, which returns when the player has ended,
// and then looks at the trace lines and the recorded frames.
class FilmPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The last argument 0 leaves a value already in the environment alone, so the tests can be
        // run on another driver from outside.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        NWin32::ResetWindowLayer();
        NWin32::SetClock(&m_clock);
        NWin32::SetMessageSink(&m_trace);
        NWin32::SetScreenSize(320, 240);
    }
    // The layer holds pointers to the clock and the sink, which are members of this fixture. They
    // are taken back here because the members are destroyed right after TearDown.
    void TearDown() override
    {
        NWin32::SetScreenSize(0, 0);
        NWin32::SetMessageSink(nullptr);
        NWin32::SetClock(nullptr);
        NWin32::ResetWindowLayer();
    }

    static std::string Film(const char* name) { return (Films() / name).string(); }

    // Plays the films with the options of that command line.
    int Play(const std::vector<std::string>& arguments)
    {
        // The check is an EXPECT because an ASSERT returns without a value and so does not compile
        // in a function that returns int. A refused line is reported with its reason, and Run is
        // still called.
        CFilmPlayer::SOptions options;
        std::string error;
        EXPECT_TRUE(CFilmPlayer::ParseArguments(arguments, options, error)) << error;
        return m_player.Run(options);
    }

    // The window's picture as the player presented it, kept from the first frame on.
    void KeepPictures()
    {
        // onFrame is looked up at every frame, so a test may set it after this call. The picture
        // is kept before onFrame runs, because that is where the tests read its pixels.
        m_player.frameShown = [this](HWND window, IDirect3DDevice8* device, const std::string& film, double position)
        {
            ND3D8Test::KeepPresentedImage(device, true);
            m_frames.push_back({fs::path(film).filename().string(), position});
            if (onFrame)
                onFrame(window, device, film, position);
        };
    }

    // Does nothing unless VENDRAL_FRAME_DIR names a folder. With it, the pictures the tests check
    // can be looked at by eye.
    static void SavePicture(IDirect3DDevice8* device, const std::string& name, int width, int height)
    {
        const char* folder = std::getenv("VENDRAL_FRAME_DIR");
        if (!folder)
            return;
        std::vector<std::uint8_t> bgra;
        // A pixel is 0xAARRGGBB, so shifts of 0, 8, 16 and 24 give blue, green, red and alpha:
        // 0xFF102030 is stored as 30 20 10 FF.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int shift = 0; shift < 32; shift += 8)
                    bgra.push_back(
                        static_cast<std::uint8_t>((ND3D8Test::PresentedPixel(device, x, y) >> shift) & 0xFF));
        NPngWriter::Write(std::string(folder) + "/" + name + ".png", width, height, bgra);
    }

    // Alpha is masked out: 0xFF000000 and 0x00000000 both count as black.
    static bool IsBlack(D3DCOLOR colour) { return (colour & 0x00FFFFFF) == 0; }

    // One shown frame: the film's file name without its folder, and the position in seconds within
    // that film.
    struct SFrame
    {
        std::string film;
        double position;
    };
    // The clock and the sink are declared before the player, so they are destroyed after it.
    NWin32::CManualClock m_clock{1000};
    CTraceLines m_trace;
    CFilmPlayer m_player;
    // Grows over all runs of a test; one that plays several times and reads it must clear it in
    // between.
    std::vector<SFrame> m_frames;
    // May stay empty; the frames are then only recorded.
    std::function<void(HWND, IDirect3DDevice8*, const std::string&, double)> onFrame;
};
} // namespace

TEST_F(FilmPlayerTest, TheGamesCommandLineGivesTheFilmsAndTheDisplay)
{
    // Switches the player has to accept and ignore; they are mixed into every accepted line below.
    const std::vector<std::string> switches = {"/b2", "/k",  "/r",   "/c",   "/z",  "/i101",
                                               "/x0", "/y0", "/w-1", "/h-1", "/u1", "/e10000000"};
    // The third case shows that the last display switch wins. The fifth shows what tells a film
    // from a switch when both begin with "/": a folder or a dot in the word makes it a film.
    const struct
    {
        std::vector<std::string> words;
        std::vector<std::string> films;
        bool low;
        std::string trace;
    } cases[] = {
        {{"trailer.bik", "intro.bik", "/d508"}, {"trailer.bik", "intro.bik"}, false, ""},
        {{"sound.cp0", "/d408"}, {"sound.cp0"}, true, ""},
        {{"/d408", "intro.bik", "/d508"}, {"intro.bik"}, false, ""},
        {{"intro.bik", "--trace", "films.txt", "/unknown"}, {"intro.bik"}, false, "films.txt"},
        {{"/home/player/films/intro.bik", "/x0", "/trailer.bik"},
         {"/home/player/films/intro.bik", "/trailer.bik"},
         false,
         ""},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> words = c.words;
        // Put in after the first word, the switches stand between the films of the first case and
        // never between "--trace" and its file. This needs at least one word, so the empty line is
        // among the refused ones.
        words.insert(words.begin() + 1, switches.begin(), switches.end());
        CFilmPlayer::SOptions options;
        std::string error;
        ASSERT_TRUE(CFilmPlayer::ParseArguments(words, options, error)) << error;
        EXPECT_EQ(c.films, options.films);
        EXPECT_EQ(c.low, options.lowResolution);
        EXPECT_EQ(c.trace, options.traceFile);
        EXPECT_FALSE(options.help);
    }
    // Switches alone are no film, and "--trace" as the last word has no file after it.
    const struct
    {
        std::vector<std::string> words;
        const char* error;
    } refused[] = {{{}, "no film to play"},
                   {{"/d508", "/k"}, "no film to play"},
                   {{"intro.bik", "--trace"}, "--trace needs the file the trace goes into"}};
    for (const auto& r : refused)
    {
        CFilmPlayer::SOptions options;
        std::string error;
        EXPECT_FALSE(CFilmPlayer::ParseArguments(r.words, options, error));
        EXPECT_EQ(r.error, error);
    }
    // Help is the one request that is accepted without a film.
    CFilmPlayer::SOptions options;
    std::string error;
    ASSERT_TRUE(CFilmPlayer::ParseArguments({"--help"}, options, error));
    EXPECT_TRUE(options.help);
}

// The 320 × 180 films over a 320 × 240 display: full width, rows 30 to 209, black bars above and below.
TEST_F(FilmPlayerTest, TheFilmsPlayInTurnFullScreenLetterboxedToTheirEnds)
{
    KeepPictures();
    // Set once a picture has been examined. The check after Play fails if no frame ever showed
    // one, so the pixel checks cannot be skipped unnoticed.
    bool looked = false;
    onFrame = [&](HWND window, IDirect3DDevice8* device, const std::string& film, double position)
    {
        if (looked || position < 1.0)
            return;
        // The pictures are decoded ahead on a thread of their own, in real time.
        if (IsBlack(ND3D8Test::PresentedPixel(device, 160, 120)))
        {
            // The simulated clock can run ahead of the decoder. Each black frame gives the decoder
            // 5 ms of real time, and the next frame is looked at instead.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return;
        }
        looked = true;
        EXPECT_EQ(GetFocus(), window) << "the player's window has the keyboard";
        SavePicture(device, "film_" + fs::path(film).stem().string(), 320, 240);
        // Rows 31 and 207 lie just inside the film's rows 30 to 209, rows 28 and 212 just outside,
        // so a picture stretched to the full height or moved by a few rows fails.
        for (const auto& [x, y] : {std::pair{0, 31}, std::pair{319, 60}, std::pair{160, 100}, std::pair{3, 207}})
            EXPECT_FALSE(IsBlack(ND3D8Test::PresentedPixel(device, x, y))) << "the film at " << x << ", " << y;
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{160, 28}, std::pair{319, 212}, std::pair{160, 239}})
            EXPECT_TRUE(IsBlack(ND3D8Test::PresentedPixel(device, x, y))) << "a bar at " << x << ", " << y;
    };
    EXPECT_EQ(0, Play({Film("trailer.bik"), Film("intro.bik"), "/d508"}));
    EXPECT_TRUE(looked);
    EXPECT_EQ((std::vector<std::string>{Film("trailer.bik") + ": playing", Film("trailer.bik") + ": played to its end",
                                        Film("intro.bik") + ": playing", Film("intro.bik") + ": played to its end"}),
              m_trace.lines);
    ASSERT_FALSE(m_frames.empty());
    // Every trailer frame before every intro frame, each film up to its length.
    std::size_t firstIntro = 0;
    // Counts the trailer's frames from the start; firstIntro is then the index of the first frame
    // of another film.
    while (firstIntro < m_frames.size() && m_frames[firstIntro].film == "trailer.bik")
        ++firstIntro;
    // Without this, a run that never reached the intro would pass the loop below with nothing to
    // compare.
    ASSERT_LT(firstIntro, m_frames.size());
    for (std::size_t i = firstIntro; i < m_frames.size(); ++i)
        EXPECT_EQ("intro.bik", m_frames[i].film) << i;
    // Up to the last frame before each film's end; the sound's last block makes a film a few hundredths longer.
    EXPECT_NEAR(3.0, m_frames[firstIntro - 1].position, 0.1);
    // Positions start again with each film: the intro ends near 2 seconds, not near 5.
    EXPECT_NEAR(2.0, m_frames.back().position, 0.1);
    EXPECT_FALSE(IsWindow(FindWindowA("VendralFilmPlayer", nullptr))) << "the window is gone";
    EXPECT_TRUE(m_trace.boxes.empty());
}

TEST_F(FilmPlayerTest, EscapeAClickOrTheWindowsCloseEndsEveryFilm)
{
    // Each way to end the player: an SDL event addressed to the player's window, and the words its
    // trace line must end with.
    const struct
    {
        const char* what;
        std::function<void(SDL_Event&, Uint32)> fill;
        const char* end;
    } cases[] = {
        {"Escape",
         [](SDL_Event& e, Uint32 window)
         {
             e.type = SDL_KEYDOWN;
             e.key.windowID = window;
             e.key.state = SDL_PRESSED;
             e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
             e.key.keysym.sym = SDLK_ESCAPE;
         },
         "ended by Escape"},
        {"a click",
         [](SDL_Event& e, Uint32 window)
         {
             e.type = SDL_MOUSEBUTTONDOWN;
             e.button.windowID = window;
             e.button.button = SDL_BUTTON_LEFT;
             e.button.state = SDL_PRESSED;
             e.button.clicks = 1;
             e.button.x = 100;
             e.button.y = 100;
         },
         "ended by a click"},
        {"the window's close",
         [](SDL_Event& e, Uint32 window)
         {
             e.type = SDL_WINDOWEVENT;
             e.window.windowID = window;
             e.window.event = SDL_WINDOWEVENT_CLOSE;
         },
         "ended by the window's close"},
    };
    for (const auto& c : cases)
    {
        // The three cases share one fixture, so the lines and frames of the case before are
        // dropped first.
        m_trace.lines.clear();
        m_frames.clear();
        KeepPictures();
        onFrame = [&](HWND window, IDirect3DDevice8*, const std::string&, double position)
        {
            // The event is sent once the film is well under way. Should no frame fall into these
            // 20 ms, nothing ends the films and the count of trace lines below is 4 instead of 2.
            if (position < 0.5 || position > 0.52)
                return;
            SDL_Event event{};
            // SDL events name their window by its SDL id, so the handle is first turned back into
            // the SDL window.
            c.fill(event, SDL_GetWindowID(NWin32::SdlWindowFromHwnd(window)));
            SDL_PushEvent(&event);
        };
        EXPECT_EQ(0, Play({Film("trailer.bik"), Film("intro.bik")})) << c.what;
        // One line for the trailer's start and one for its end; a third would mean that the next
        // film was tried.
        ASSERT_EQ(2u, m_trace.lines.size()) << c.what;
        EXPECT_EQ(Film("trailer.bik") + ": " + c.end, m_trace.lines[1]) << c.what;
        EXPECT_LT(m_frames.back().position, 0.6) << c.what;
        EXPECT_EQ("trailer.bik", m_frames.back().film) << c.what << ": the intro never starts";
    }
}

// At the lower resolution a film is never enlarged: 320 × 180 in the middle of a 640 × 480 display, and no
// more than the 160 × 120 display at its aspect there.
TEST_F(FilmPlayerTest, AtTheLowerResolutionAFilmKeepsAtMostItsOwnSize)
{
    // The film's place is worked out by hand. On 640 × 480 it keeps its size: (640 - 320) / 2 =
    // 160 and (480 - 180) / 2 = 150. On 160 × 120 it is halved to 160 × 90, with (120 - 90) / 2 =
    // 15 rows above it.
    const struct
    {
        int width, height;
        RECT film;
    } cases[] = {{640, 480, RECT{160, 150, 480, 330}}, {160, 120, RECT{0, 15, 160, 105}}};
    for (const auto& c : cases)
    {
        // Replaces the 320 × 240 of SetUp, and has to come before Play because the player opens
        // its window there.
        NWin32::SetScreenSize(c.width, c.height);
        KeepPictures();
        bool looked = false;
        onFrame = [&](HWND, IDirect3DDevice8* device, const std::string&, double position)
        {
            const int midX = (c.film.left + c.film.right) / 2;
            const int midY = (c.film.top + c.film.bottom) / 2;
            if (looked || position < 0.5)
                return;
            if (IsBlack(ND3D8Test::PresentedPixel(device, midX, midY)))
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return;
            }
            looked = true;
            SavePicture(device, "film_low_" + std::to_string(c.width), c.width, c.height);
            const RECT& f = c.film;
            // A RECT's right and bottom lie one past the film. So left + 1 and right - 2 are the
            // second columns from its edges inside, left - 2 and right + 1 the second ones
            // outside.
            for (const auto& [x, y] : {std::pair{f.left + 1, f.top + 1}, std::pair{f.right - 2, f.bottom - 2}})
                EXPECT_FALSE(IsBlack(ND3D8Test::PresentedPixel(device, x, y))) << c.width << ": " << x << ", " << y;
            for (const auto& [x, y] : {std::pair{f.left - 2, midY}, std::pair{f.right + 1, midY},
                                       std::pair{midX, f.top - 2}, std::pair{midX, f.bottom + 1}})
            {
                // Where the film fills the width there is no outside at its sides: on the 160 ×
                // 120 display x is -2 and 161, and only the points above and below, rows 13 and
                // 106, are checked.
                if (x >= 0 && y >= 0 && x < c.width && y < c.height)
                {
                    EXPECT_TRUE(IsBlack(ND3D8Test::PresentedPixel(device, x, y)))
                        << c.width << ": outside at " << x << ", " << y;
                }
            }
        };
        EXPECT_EQ(0, Play({Film("intro.bik"), "/d408"}));
        EXPECT_TRUE(looked) << c.width;
    }
}

TEST_F(FilmPlayerTest, AFilmThatDoesNotPlayIsSkipped)
{
    CTempFolder folder("film_player");
    // A file that exists but holds no film; the missing one after it covers a path that cannot be
    // opened at all.
    const fs::path notes = folder.Write("notes.txt", "not a film");
    KeepPictures();
    EXPECT_EQ(0, Play({notes.string(), (folder.Path() / "missing.bik").string(), Film("intro.bik")}));
    // A skipped film leaves a single line and no "playing" before it, so two skipped films and one
    // played make 1 + 1 + 2.
    ASSERT_EQ(4u, m_trace.lines.size());
    EXPECT_EQ(notes.string() + ": cannot be played", m_trace.lines[0]);
    EXPECT_EQ((folder.Path() / "missing.bik").string() + ": cannot be played", m_trace.lines[1]);
    EXPECT_EQ(Film("intro.bik") + ": played to its end", m_trace.lines[3]);
}

// The program itself, in real time: a terminate signal while the trailer plays ends the player with 0, and the
// intro never starts.
TEST(FilmPlayerProgramTest, ATerminateSignalEndsThePlayerAtOnceAndWell)
{
    CTempFolder folder("film_player_program");
    // The trace file is the test's only view into the other process: it tells when the film has
    // started and how it ended.
    const std::string trace = (folder.Path() / "trace.txt").string();
    const std::string trailer = (Films() / "trailer.bik").string();
    const std::string intro = (Films() / "intro.bik").string();
    std::vector<std::string> words = {FILM_PLAYER, trailer, intro, "/d508", "--trace", trace};
    // The array points into the strings of words, which therefore must not change before the
    // spawn. The null pointer at its end is how the child's argument list is terminated.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // This test has no fixture, so it sets the drivers itself, before the spawn passes the
    // environment on.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    pid_t pid = 0;
    ASSERT_EQ(0, posix_spawn(&pid, FILM_PLAYER, nullptr, nullptr, argv.data(), environ));
    // Reads the whole file anew at each call; a file the player has not created yet reads as an
    // empty string.
    const auto read = [&]
    {
        std::ifstream in(trace);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The signal has to wait for this line: it is written during Run, after main has installed its
    // handlers. A SIGTERM before that would simply kill the process.
    while (read().find("trailer.bik: playing") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(std::string::npos, read().find("trailer.bik: playing"));
    ASSERT_EQ(0, kill(pid, SIGTERM));
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    // False if the signal itself killed the process, so this tells a handled signal from an
    // unhandled one.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    // Read again after the process has ended, when nothing more can be added to the trace.
    const std::string lines = read();
    EXPECT_NE(std::string::npos, lines.find("binkplay: " + trailer + ": ended by a terminate signal\n")) << lines;
    EXPECT_EQ(std::string::npos, lines.find("intro.bik")) << lines;
}
