// The program's build-and-run loop run whole in the test process: the engine of this process started per pass
// through the program's engine entry, the sample archives in a working folder of the test's own, a window of the
// offscreen driver and the null sound device. A frame observer acts between frames.
// The library's messages before its drawables, which name the header without its folder.
#include "k2d/Src/Messages.h"

#include "ShellWindowFixture.h"

#include "BattleViewFacade.h"
#include "BoxSink.h"
#include "CInGameController.h"
#include "CommandTable.h"
#include "CommandType.h"
#include "ControlRecords.h"
#include "DirectX.h"
#include "ExeptInfo.h"
#include "GanAutoPtr.h"
#include "Gantrova.h"
#include "HashName.h"
#include "IBaseException.h"
#include "KonvoiZustand.h"
#include "LibraryGlobals.h"
#include "ManualClock.h"
#include "MenuNavigator.h"
#include "NetGame.h"
#include "NotificationQueue.h"
#include "NullController.h"
#include "Options.h"
#include "PartMap.h"
#include "PngWriter.h"
#include "ProgramEntry.h"
#include "ScreenController.h"
#include "ScreenWriter.h"
#include "SeaBattleView.h"
#include "SimRandom.h"
#include "StadtSchlachtAnim.h"
#include "TTipSimple.h"
#include "WerftSchiff.h"
#include "WindowManager.h"
#include "WorldManager.h"
#include "WorldManagerTiming.h"
#include "XPBar.h"
#include "engine/Interfaces/ExtensionInfo.h"

#include <SDL.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// A world manager of the test's own: a root for the 2D library (or none, which fails its start) and a count of the
// engine world's steps.
class CLoopTestWorld : public CWorldManager
{
public:
    // The root is the address of a plain int, so it is good for being non-null and nothing more;
    // treating it as a real node would read foreign memory. With hasRoot false the result is null,
    // which the last test uses to make the 2D library fail.
    CTransformationNode* WorldRoot() override
    {
        return hasRoot ? reinterpret_cast<CTransformationNode*>(&m_root) : nullptr;
    }
    // The count is the whole effect. The session test compares it frame by frame to see in which
    // frames the loop stepped the world.
    bool Step() override
    {
        ++steps;
        return false;
    }
    void BeginFrame() override { ++frames; }
    // Both timing calls write into one list, and the count of numbers tells them apart:
    // SetTiming(40, 10, 200) becomes "40 10 200" and SetFixedTiming(40, 2) becomes "40 2". The
    // list also keeps the order of the calls.
    void SetTiming(unsigned stepLength, unsigned minFrame, unsigned maxFrame) override
    {
        timings.push_back(std::to_string(stepLength) + " " + std::to_string(minFrame) + " " + std::to_string(maxFrame));
    }
    void SetFixedTiming(unsigned stepLength, unsigned frameTime) override
    {
        timings.push_back(std::to_string(stepLength) + " " + std::to_string(frameTime));
    }
    std::vector<std::string> timings;

    bool hasRoot = true;
    int steps = 0;
    int frames = 0;

private:
    int m_root = 0;
};

// What the engine entry of the test does and saw.
struct SLoopEngine
{
    // With false the entry returns right after noting "enter", so the real engine is not started
    // and onEnter is not called.
    bool starts = true;
    // Null leaves the engine's own world manager in place. Otherwise this one replaces it in the
    // entry's output; it belongs to the test and must outlive the run.
    CLoopTestWorld* world = nullptr;
    // Must be set before a run, since the entry and the exit write through it without a check.
    // Replacing the whole struct loses it, so it has to be set again afterwards.
    std::vector<std::string>* log = nullptr;
    // Called last in the entry, once per successful engine start, which makes it the mark of a new
    // pass. Observe sets it to count passes.
    std::function<void()> onEnter;
};
// The entry and exit are plain functions and can capture nothing, so they find the test's settings
// through this pointer. SetUp points it at the fixture's member and TearDown clears it.
SLoopEngine* g_loopEngine = nullptr;

// The return value and *extension are null after a good start as well as after a refused one. What
// differs is the other output pointers, which are filled in only when the engine has really been
// started.
CGantrovaExtension* EnterLoopTestEngine(std::uint32_t create3D, CErrorDataBase** errorTable, CGraphics** graphics,
                                        CRenderer2D** renderer2D, CRenderer3D** renderer3D,
                                        CResrcManager** resrcManager, CWorldManager** worldManager,
                                        CGantrovaExtension** extension, std::uint32_t tag)
{
    g_loopEngine->log->push_back("enter");
    EXPECT_EQ(create3D, 1u);
    // The program announces itself with the game's tag, while the real engine is entered below
    // with the engine's own tag. The two must not be swapped.
    EXPECT_EQ(tag, NGantrova::kGameVersionTag);
    *extension = nullptr;
    if (!g_loopEngine->starts)
        return nullptr;
    EXPECT_EQ(1, EnterGantrova(1, NGantrova::kFlagSilent, errorTable, graphics, renderer2D, renderer3D, resrcManager,
                               worldManager, nullptr, NGantrova::kEngineVersionTag));
    // Placed after EnterGantrova, which is given the same output pointer, so that the test's world
    // is the one the program ends up with.
    if (g_loopEngine->world)
        *worldManager = g_loopEngine->world;
    if (g_loopEngine->onEnter)
        g_loopEngine->onEnter();
    return nullptr;
}

// The exit is also reached after a refused start: the "no engine" case at the end expects "enter"
// and "exit" in the log like the others.
int ExitLoopTestEngine()
{
    g_loopEngine->log->push_back("exit");
    ExitGantrova();
    return 1;
}

// Writes down the films of every start of the player.
class CLoopFilmLauncher : public NWin32::ILauncher
{
public:
    explicit CLoopFilmLauncher(std::vector<std::string>& log) : m_log(log) {}
    // Nothing is started. The arguments from the second on count as films as long as they contain
    // a dot, and the last argument is added at the end, so the arguments player, "sound.cp0",
    // "/d408" give the line "films sound.cp0 /d408". The argument list must not be empty, because
    // its last element is read unchecked.
    NWin32::CProcessResult Start(const NWin32::CProcessStart& start) override
    {
        std::string films = "films";
        for (std::size_t i = 1; i < start.arguments.size() && start.arguments[i].find('.') != std::string::npos; ++i)
            films += " " + start.arguments[i];
        m_log.push_back(films + " " + start.arguments.back());
        // A finished process with exit code 0 lets the caller go on as after a film played to its
        // end.
        NWin32::CProcessResult result;
        result.started = true;
        result.finished = true;
        result.exitCode = 0;
        return result;
    }

private:
    std::vector<std::string>& m_log;
};

// The frame's clock moves only by what the frame asks to sleep.
class CLoopClock : public NWin32::CManualClock
{
public:
    // A sleep of 0 still advances the clock by 1 ms. Time stands still otherwise, so a loop that
    // waits for it with Sleep(0) would never end.
    void Sleep(DWORD milliseconds) override { Advance(milliseconds ? milliseconds : 1); }
};

// A session whose mode the test sets.
class CLoopSession : public NetGame
{
public:
    using NetGame::SetSessionMode;
};

// The seam's controller that writes down the notifications it is asked to show.
class CNotedController : public CNullController
{
public:
    // Keeps the kind and the first value and drops the other two: kind 9 with value 77 becomes "9
    // 77".
    void DispatchNotification(std::uint8_t kind, std::uint32_t a, std::uint32_t, std::uint32_t) override
    {
        shown.push_back(std::to_string(kind) + " " + std::to_string(a));
    }
    std::vector<std::string> shown;
};

// A battle view that shows the battle the test says.
class CShownBattleView : private SBattleViewFacade, public CSeaBattleView
{
public:
    // The index is written once the view is constructed, so it replaces whatever the constructor
    // left there. The session test passes 3 for a battle and 0xFFFF for none.
    explicit CShownBattleView(std::uint16_t battle) : CSeaBattleView("SeaBattleView", nullptr, -1)
    {
        m_battleIndex = battle;
    }
};

// Each test calls Observe and then Run, which goes through WinMain in this process. Since the
// program works on process-wide state (options, session, command table, screen size, engine
// entry), SetUp saves or replaces it and TearDown puts it back, so that the tests do not depend on
// their order.
class ProgramLoopTest : public ShellWindowTest
{
protected:
    // The log pointer is set before the engine entry is installed, because the entry writes
    // through it. The sticky keys get a known value before the run, so that ExpectSettingsRestored
    // has something to compare with.
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        NWin32::SetMessageSink(&m_sink);
        NWin32::SetClock(&m_clock);
        NWin32::SetScreenSize(1024, 768);
        SetStickyKeys();
        m_engine.log = &m_log;
        g_loopEngine = &m_engine;
        SetEngineEntry(&EnterLoopTestEngine, &ExitLoopTestEngine);
        // Copies, not references: a run changes these process-wide objects in place, and TearDown
        // assigns the copies back.
        m_optionsBefore = Options::Get();
        m_versionBefore = GetNetGame().GetVersionNumber();
        m_commandsBefore = CCommandTable::Instance();
        // The archives are copied because some tests delete entries from them or cut them short,
        // which must not touch the sample world itself.
        for (const char* archive : {"smain.cpr", "sloca.cpr"})
            std::filesystem::copy_file(std::filesystem::path(VENDRAL_SAMPLE_WORLD) / archive,
                                       m_folder.Path() / archive);
    }
    // The observer and the engine entry go first, since both lead to members of this fixture that
    // are about to disappear. The base class is torn down last, mirroring SetUp.
    void TearDown() override
    {
        SetFrameObserver(nullptr);
        SetEngineEntry(nullptr, nullptr);
        g_loopEngine = nullptr;
        // The rebuild test leaves its notification in the queue on purpose, so the queue is
        // emptied here for the tests that follow.
        GetNetGame().GetNotifications().Clear();
        GetNetGame().SetVersionNumber(m_versionBefore);
        CCommandTable::Instance() = m_commandsBefore;
        Options::Get() = m_optionsBefore;
        NWin32::SetScreenSize(0, 0);
        NWin32::SetClock(nullptr);
        ShellWindowTest::TearDown();
    }

    // The main archive without one of its entries.
    void RemoveFromMainArchive(const char* entry)
    {
        // Each step is an ASSERT, which leaves this helper but not the test that called it; the
        // test then goes on with the archive unchanged and fails on its own checks too.
        int error = 0;
        zip_t* zip = zip_open((m_folder.Path() / "smain.cpr").c_str(), 0, &error);
        ASSERT_NE(zip, nullptr);
        const zip_int64_t index = zip_name_locate(zip, entry, 0);
        ASSERT_GE(index, 0) << entry;
        ASSERT_EQ(zip_delete(zip, static_cast<zip_uint64_t>(index)), 0);
        // libzip only marks the entry as deleted; closing the archive is what writes the file
        // anew. Without a successful close the entry would still be there for the program.
        ASSERT_EQ(zip_close(zip), 0);
    }

    // The command line is taken by value because WinMain wants a writable char pointer; the copy
    // lives until WinMain returns.
    int Run(std::string commandLine = "/nointro")
    {
        return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL);
    }

    // Frames are counted per pass, from 1; a pass begins at each engine start.
    void Observe(std::function<void(int pass, int frame)> observer)
    {
        // The counters start afresh so that a test can call Observe and Run several times and see
        // pass 1, frame 1 each time.
        m_pass = 0;
        m_frame = 0;
        // This takes over the engine's onEnter. A test that needs its own onEnter has to install
        // its frame observer directly, and a test that replaces m_engine has to do so before
        // calling Observe.
        m_engine.onEnter = [this]
        {
            ++m_pass;
            m_frame = 0;
        };
        SetFrameObserver(
            [this, observer]
            {
                // The frame is counted and logged before the test's observer runs, so a frame
                // whose observer throws still appears in the log. The second frame of the first
                // pass is written as "frame 1.2".
                ++m_frame;
                m_log.push_back("frame " + std::to_string(m_pass) + "." + std::to_string(m_frame));
                observer(m_pass, m_frame);
            });
    }

    // The settings every way out gives back.
    void ExpectSettingsRestored() const
    {
        // The structure's size goes into its first field, which the system call requires. The
        // flags are then compared with those that SetStickyKeys wrote before the run.
        STICKYKEYS sticky{sizeof sticky, 0};
        EXPECT_TRUE(SystemParametersInfoA(SPI_GETSTICKYKEYS, sizeof sticky, &sticky, 0));
        EXPECT_EQ(sticky.dwFlags, m_stickyFlags);
        // After the run no global may still point at an object of the torn-down pass, as the next
        // run in this process would find it.
        EXPECT_EQ(g_pInGameController, nullptr);
        EXPECT_EQ(CInGameController::Get(), nullptr);
        EXPECT_EQ(NK2dLib::g_pApplication, nullptr);
        EXPECT_EQ(NK2dLib::g_pGraphics, nullptr);
        EXPECT_EQ(NK2dLib::g_pWindowManager, nullptr);
        EXPECT_EQ(GetNetGame().GetWorldManagerTiming(), nullptr);
        EXPECT_EQ(NGantrova::GanAutoPtrLinks().worldManager, nullptr);
        EXPECT_EQ(NGantrova::GanAutoPtrLinks().errorTable, nullptr);
    }

    // Writes known flags as the player's own setting. Tests that run the program several times
    // call it before every run, so that each case is judged from the same start.
    void SetStickyKeys()
    {
        STICKYKEYS sticky{sizeof sticky, m_stickyFlags};
        ASSERT_TRUE(SystemParametersInfoA(SPI_SETSTICKYKEYS, sizeof sticky, &sticky, 0));
    }

    // The run's window goes, with the quit message its destruction posts, so that the next run starts afresh.
    static void CloseRunWindow()
    {
        // The main window outlives WinMain in the test process. While a main window exists a
        // further run ends at once with 1, as the second-instance test shows, so it has to go
        // between runs.
        EXPECT_TRUE(DestroyWindow(g_hMainWindow));
        MSG message{};
        // The queue is emptied completely. A quit message left in it would end the next run's loop
        // before it had done its work.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        {
        }
        // The globals still describe the window and settings of the finished run; they are reset
        // so that the next run sets them up again.
        ResetSystemSettingsGlobals();
        ResetMainWindowGlobals();
    }

    // The event is only queued here and takes effect when the program next handles its messages.
    // It needs the main window to exist, because the event carries that window's SDL id. The key
    // is given by scancode alone.
    void PushKey(SDL_Scancode scancode, bool down)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = SDL_GetWindowID(NWin32::SdlWindowFromHwnd(g_hMainWindow));
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a
        // negative number on an error, so the comparison with 1 catches both failures.
        ASSERT_EQ(1, SDL_PushEvent(&event));
    }

    // A left click at the display point, as the player's pointer events; handled in the next frame.
    void PushClick(int pictureX, int pictureY)
    {
        // The coordinates are given in the game's picture and turned into window coordinates here,
        // so a test can use layout positions whatever the window's scale.
        const POINT at = NWin32::WindowPointOverPicture(g_hMainWindow, pictureX, pictureY);
        const int x = at.x;
        const int y = at.y;
        const Uint32 window = SDL_GetWindowID(NWin32::SdlWindowFromHwnd(g_hMainWindow));
        // The movement comes before the buttons, so the pointer is already over the control when
        // the press arrives.
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.windowID = window;
        motion.motion.x = x;
        motion.motion.y = y;
        ASSERT_EQ(1, SDL_PushEvent(&motion));
        // Press and release are queued together at the same point, which makes a complete click
        // out of one call.
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP})
        {
            SDL_Event event{};
            event.type = type;
            event.button.windowID = window;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.clicks = 1;
            event.button.x = x;
            event.button.y = y;
            ASSERT_EQ(1, SDL_PushEvent(&event));
        }
    }

    // Collects the message boxes and the text lines of a run instead of showing them; tests with
    // several runs clear it in between.
    CBoxSink m_sink;
    CLoopClock m_clock;
    SLoopEngine m_engine;
    // One list for the engine's entry and exit, the frames and the film starts, so that a single
    // comparison checks their order among each other.
    std::vector<std::string> m_log;
    // Both counters move only through the callbacks that Observe installs; without Observe they
    // stay at 0.
    int m_pass = 0;
    int m_frame = 0;
    Options m_optionsBefore;
    std::uint16_t m_versionBefore = 0;
    CCommandTable m_commandsBefore;
    // The value is kept in one place because SetStickyKeys writes it and ExpectSettingsRestored
    // and the exception test compare against it.
    DWORD m_stickyFlags = SKF_STICKYKEYSON | SKF_AVAILABLE;
};

// The whole back buffer, top row first, with its alpha.
std::vector<D3DCOLOR> ReadBackBuffer(UINT& width, UINT& height)
{
    // Needs the program's device, so it may be called only from a frame observer, while the pass
    // is standing.
    IDirect3DDevice8* device = ::NDirectX::dxapD3DD8.Get();
    CDXAutoPtrDirect3DSurface8 back;
    EXPECT_EQ(D3D_OK, device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, back.Out()));
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    width = desc.Width;
    height = desc.Height;
    // A back buffer cannot in general be locked, so its contents are first copied to an image
    // surface of the same size and format and read from there.
    CDXAutoPtrDirect3DSurface8 copy;
    EXPECT_EQ(D3D_OK, device->CreateImageSurface(desc.Width, desc.Height, desc.Format, copy.Out()));
    EXPECT_EQ(D3D_OK, device->CopyRects(back, nullptr, 0, copy, nullptr));
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(D3D_OK, copy->LockRect(&locked, nullptr, D3DLOCK_READONLY));
    std::vector<D3DCOLOR> pixels(static_cast<std::size_t>(width) * height);
    // Copied row by row because the surface's pitch may be larger than width * 4. The 4 presumes a
    // format of 32 bits per pixel.
    for (UINT y = 0; y < height; ++y)
        std::memcpy(&pixels[y * width], static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch, width * 4);
    copy->UnlockRect();
    return pixels;
}
} // namespace

// The quit posted in the third frame is seen before a fourth one begins, so the log holds three
// frames between one "enter" and one "exit", and no second pass follows.
TEST_F(ProgramLoopTest, AQuitMessageEndsTheOnlyPassWithZero)
{
    Observe(
        [](int, int frame)
        {
            // These are checked in every frame: the library and the engine's links must name the
            // same world manager while the pass stands. ExpectSettingsRestored later checks that
            // the same pointers are null.
            EXPECT_NE(NK2dLib::g_pWorldManager, nullptr);
            EXPECT_EQ(NGantrova::GanAutoPtrLinks().worldManager, NK2dLib::g_pWorldManager);
            EXPECT_NE(NGantrova::GanAutoPtrLinks().errorTable, nullptr);
            EXPECT_NE(GetNetGame().GetWorldManagerTiming(), nullptr);
            // Without a "scripts" folder of its own the font list is compiled all the same: the folder is made.
            auto* tooltip = dynamic_cast<NK2dLib::CTTipSimple*>(NK2dLib::g_pWindowManager->GetTooltip());
            ASSERT_NE(tooltip, nullptr);
            EXPECT_NE(tooltip->GetFont(), nullptr);
            if (frame == 3)
                PostQuitMessage(0);
        });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(m_sink.lines.find("cannot be loaded"), std::string::npos) << m_sink.lines;
    EXPECT_EQ(m_log, (std::vector<std::string>{"enter", "frame 1.1", "frame 1.2", "frame 1.3", "exit"}));
    // The test expects no box. Should one appear, its caption and text go into the report, which
    // says more than a wrong count.
    for (const CBoxSink::SBox& box : m_sink.boxes)
        ADD_FAILURE() << box.caption << ": " << box.text;
    // The run itself sets this number in the session; TearDown puts the earlier one back.
    EXPECT_EQ(GetNetGame().GetVersionNumber(), 1024);
    ExpectSettingsRestored();
}

// A pass of the sample archives: the six part maps, the tooltip in the black 12-pixel font with the application's
// style, the window manager's tooltip switch for the options, and none of it after the teardown.
TEST_F(ProgramLoopTest, APassBuildsThePartMapsAndTheTooltip)
{
    // The compiled font is written beside its list, in the folder an installation has.
    std::filesystem::create_directory(m_folder.Path() / "scripts");
    // Filled inside the frame and compared after the run, so that one failed lookup does not hide
    // the results for the other folders.
    std::vector<std::string> seen;
    Observe(
        [&seen](int, int frame)
        {
            using namespace NK2dLib;
            if (frame != 1)
                return;
            for (const char* folder : {"menu", "seekarte", "spanien", "holland", "england", "frankreich"})
            {
                // Parts are found by the hash of their full name, with backslashes, so the
                // spelling has to match exactly. A part that is not found leaves its name and
                // "missing" in the list.
                const std::string part = std::string("imagesSD\\") + folder + "\\sample_blue.vyr";
                const CPartMap::SEntry* entry = g_pPartMap->Lookup(HashName(part.c_str()));
                seen.push_back(entry ? entry->pageFileName + " " + std::to_string(entry->index) : part + " missing");
            }
            auto* tooltip = dynamic_cast<CTTipSimple*>(g_pWindowManager->GetTooltip());
            // An ASSERT in a lambda leaves only the lambda. The quit below would then not be
            // posted in this frame.
            ASSERT_NE(tooltip, nullptr);
            EXPECT_EQ(tooltip->GetName(), "Stormhelm_Tooltip");
            EXPECT_NE(tooltip->GetFont(), nullptr) << "the black 12-pixel font";
            EXPECT_EQ(tooltip->GetTextMargin(), 2);
            EXPECT_EQ(tooltip->GetTextColor(), 0xFF000000u);
            EXPECT_EQ(tooltip->GetBackgroundColor(), 0xC8DCDCDCu);
            for (int side = 0; side < 4; ++side)
                EXPECT_EQ(tooltip->GetBorderColor(side), 0u) << side;
            EXPECT_TRUE(tooltip->GetFollowMouse());
            EXPECT_EQ(g_pWindowManager->GetTooltipDelay(), 1000u);
            EXPECT_TRUE(g_pWindowManager->AreTooltipsEnabled());
            // Switched after the pass was built, to show that a later change of the options is
            // passed on and not just read once at the start. TearDown gives the options back.
            Options::Get().SetToggle(0);
            EXPECT_FALSE(g_pWindowManager->AreTooltipsEnabled()) << "the options reach the window manager";
            PostQuitMessage(0);
        });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"scripts\\menu\\sample.page 2", "scripts\\seekarte\\sample.page 2",
                                        "scripts\\spanien\\sample.page 2", "scripts\\holland\\sample.page 2",
                                        "scripts\\england\\sample.page 2", "scripts\\frankreich\\sample.page 2"}));
    ExpectSettingsRestored();
}

// The bars and pictures of the game find every part and image they take in the sample archives.
TEST_F(ProgramLoopTest, TheSampleArchivesHoldThePicturesOfTheBarsAndPictures)
{
    // Collects the names of all that could not be built, so one run reports every missing picture
    // and not just the first.
    std::vector<std::string> refused;
    Observe(
        [&refused](int, int frame)
        {
            using namespace NK2dLib;
            if (frame != 1)
                return;
            // Errors arrive in two forms: standard exceptions by reference, and engine exceptions
            // as a pointer that the catcher must release with Delete. Both become an entry in the
            // list and the next object is tried.
            const auto take = [&refused](const char* name, auto make)
            {
                try
                {
                    make();
                }
                catch (const std::exception& e)
                {
                    refused.push_back(std::string(name) + ": " + e.what());
                }
                catch (NGantrova::IBaseException* e)
                {
                    refused.push_back(name);
                    e->Delete();
                }
            };
            // A temporary is enough: it is built and destroyed at once, and a constructor that
            // throws is noted under this name.
            take("CKonvoiZustand", [] { CKonvoiZustand("Zustand", nullptr, -1); });
            take("CXPBar", [] { CXPBar("XP", nullptr, -1); });
            take("CStadtSchlachtAnim", [] { CStadtSchlachtAnim("Soldat", nullptr, -1); });
            // Goes through the types 0 to 11, each with its number in the name. The temporary
            // string lives until the call of take returns, so the pointer from c_str stays valid
            // throughout.
            for (std::uint8_t type = 0; type < 12; ++type)
                take(("CWerftSchiff " + std::to_string(type)).c_str(),
                     [type]
                     {
                         CWerftSchiff ship("Werft", nullptr, -1);
                         ship.SetShipType(type);
                         // A ship without a picture raises no exception of its own here, so one is
                         // thrown to bring the case into the same list.
                         if (!ship.GetPicture())
                             throw std::runtime_error("no picture");
                     });
            PostQuitMessage(0);
        });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(refused, std::vector<std::string>{});
    ExpectSettingsRestored();
}

// The program opens on the title menu of the sample world; the player's clicks lead to the credits, back to the
// title menu and out of the program.
TEST_F(ProgramLoopTest, TheProgramOpensOnTheTitleMenuWhoseControlsLeadToTheCreditsBackAndOut)
{
    std::vector<std::string> shown;
    Observe(
        [&](int, int frame)
        {
            // The navigator is null once the player has left the menus, which is the "none" at the
            // end of the expected list.
            const MenuNavigator* navigator = CInGameController::Get()->GetMenuNavigator();
            std::string menu = "none";
            // The credits are asked for first, so they win if the navigator holds both menus at
            // once.
            if (navigator && navigator->GetCredits())
                menu = "credits";
            else if (navigator && navigator->GetMainMenu())
                menu = "title";
            shown.push_back(menu);
            // The title's fourth control, the credits' back control and the title's last control, at their centres.
            if (frame == 2)
                PushClick(400, 342);
            if (frame == 4)
                PushClick(400, 536);
            if (frame == 6)
                PushClick(400, 462);
            // Reached only if a click missed its control. It ends a run that would otherwise go on
            // for ever, and by then the list has twelve entries instead of the expected seven.
            if (frame == 12)
                PostQuitMessage(1);
        });
    EXPECT_EQ(Run(), 0);
    // The quit finishes the navigator; the loop ends before the frame after it is drawn.
    EXPECT_EQ(shown, (std::vector<std::string>{"title", "title", "credits", "credits", "title", "title", "none"}));
    // Moving between the menus must not rebuild the program, so there is one pass for the whole
    // walk.
    EXPECT_EQ(m_pass, 1);
    ExpectSettingsRestored();
}

// Menu mode 6, set in the second frame, ends the program with status 0 and without a quit message;
// a third frame is not observed. Other tests here use it as their way out.
TEST_F(ProgramLoopTest, MenuModeSixEndsTheLoopBeforeTheFrameIsDrawn)
{
    Observe(
        [](int, int frame)
        {
            if (frame == 2)
                CInGameController::Get()->SetMenuMode(6);
        });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(m_log, (std::vector<std::string>{"enter", "frame 1.1", "frame 1.2", "exit"}));
    ExpectSettingsRestored();
}

// The first pass hands the controller the start's modes; a display-mode change rebuilds in the new mode with the
// same controller, its interface state as view mode and its menu mode, and the frame is black at the new size but
// for the pause screen that the rebuild shows again.
TEST_F(ProgramLoopTest, ADisplayModeChangeRebuildsInTheNewModeWithTheSameController)
{
    // Kept only to compare addresses in the second pass; the controller survives the teardown
    // between the passes.
    const CInGameController* first = nullptr;
    std::vector<D3DCOLOR> pixels;
    NK2dLib::CScreenRect pause;
    UINT width = 0;
    UINT height = 0;
    Observe(
        [&](int pass, int frame)
        {
            CInGameController* controller = CInGameController::Get();
            ASSERT_NE(controller, nullptr);
            if (pass == 1 && frame == 1)
            {
                first = controller;
                // The layout mode stands for the display size: in these tests mode 2 is 800 pixels
                // wide, mode 0 is 1024 by 768 and mode 1 is 1280 wide.
                EXPECT_EQ(controller->GetLayoutMode(), 2);
                EXPECT_EQ(controller->GetMode(), 5u);
                ASSERT_NE(controller->GetMenuNavigator(), nullptr) << "view mode 5 opens the front-end menus";
                EXPECT_EQ(controller->GetMenuNavigator()->GetShownMenu(), 1);
                EXPECT_EQ(controller->GetMenuMode(), 0) << "the navigator took the menu mode";
                EXPECT_EQ(NK2dLib::g_pApplication->GetScreenWidth(), 800);
                // The four values differ so that their paths can be told apart after the rebuild:
                // interface state 3 must come back as the view mode, menu mode 4 as itself, and
                // the view mode 0 set last must not survive.
                controller->SetLayoutModeRaw(0);
                controller->SetInterfaceState(3);
                controller->SetMenuMode(4);
                controller->SetMode(0);
            }
            if (pass == 2 && frame == 1)
            {
                EXPECT_EQ(controller, first);
                EXPECT_EQ(controller->GetLayoutMode(), 0);
                EXPECT_EQ(controller->GetMode(), 3u) << "the interface state became the view mode";
                EXPECT_EQ(controller->GetMenuMode(), 4);
                // Read here because the device is gone after the run; the pixels are judged once
                // Run has returned.
                pixels = ReadBackBuffer(width, height);
                if (const ScreenController* shown = controller->GetPauseScreen(); shown && shown->GetScreen())
                {
                    // The screen's own origin is converted to display coordinates, and with the
                    // screen's size this gives the area left out of the black check.
                    NK2dLib::CScreenPoint at(0, 0);
                    shown->GetScreen()->LocalToScreen(at);
                    pause = NK2dLib::CScreenRect(at.x, at.y, shown->GetScreen()->GetRect().Width(),
                                                 shown->GetScreen()->GetRect().Height());
                }
                controller->SetMenuMode(6);
            }
        });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(m_log,
              (std::vector<std::string>{"enter", "frame 1.1", "frame 1.2", "exit", "enter", "frame 2.1", "exit"}))
        << "the frame that notes the change runs to its end";
    ASSERT_EQ(width, 1024u);
    ASSERT_EQ(height, 768u);
    // An empty area would mean that the pause screen was not found, and its pixels would then be
    // blamed on the frame below.
    EXPECT_GT(pause.Width(), 0) << "the pause screen shown again";
    std::size_t notBlack = 0;
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x)
        {
            // Left and top belong to the area, right and bottom do not. The casts keep the
            // comparison signed; unsigned, a negative edge would turn into a huge number.
            const bool inPause =
                static_cast<std::int32_t>(x) >= pause.left && static_cast<std::int32_t>(x) < pause.right &&
                static_cast<std::int32_t>(y) >= pause.top && static_cast<std::int32_t>(y) < pause.bottom;
            notBlack += !inPause && pixels[y * width + x] != 0xFF000000u ? 1 : 0;
        }
    EXPECT_EQ(notBlack, 0u) << "every pixel but the pause screen's opaque black";
    // Kept beside the test folder after a failure or when asked for, to be looked at.
    if (HasFailure() || std::getenv("VENDRAL_KEEP_FRAMES"))
    {
        // Shifting by 0, 8, 16 and 24 takes the lowest byte first, so a pixel 0xFFC8A040 is stored
        // as 40 A0 C8 FF: blue, green, red, alpha.
        std::vector<std::uint8_t> bgra;
        for (D3DCOLOR pixel : pixels)
            for (int shift : {0, 8, 16, 24})
                bgra.push_back(static_cast<std::uint8_t>(pixel >> shift));
        NPngWriter::Write((m_folder.Path().parent_path() / "program_loop_1024x768.png").string(), 1024, 768, bgra);
    }
    ExpectSettingsRestored();
}

// The pause screen as the game shows it over its frame: its layout centred on the display of 800 x 600, its
// controls drawn where the layout puts them, the rest of the frame untouched.
TEST_F(ProgramLoopTest, ThePauseScreenIsDrawnCentredOverTheFrame)
{
    // Two opaque colours that differ from each other, from the border and from the black frame, so
    // one pixel tells which control was drawn there.
    constexpr std::uint32_t kPanel = 0xFF203048u;
    constexpr std::uint32_t kText = 0xFFC8A040u;
    STextBoxRecord panel;
    panel.backgroundColour = kPanel;
    panel.borderWidths = {2, 2, 2, 2};
    panel.borderColours = {0xFFE0E0E0u, 0xFFE0E0E0u, 0xFFE0E0E0u, 0xFFE0E0E0u};
    STextBoxRecord text;
    text.backgroundColour = kText;
    SScreenDrawable screen;
    screen.isScreen = true;
    screen.className = "CScreen";
    screen.classId = 0;
    screen.windowName = "Pause";
    screen.width = 300;
    screen.height = 120;
    // The panel is added first and the text after it; the checks below expect the text on top
    // where the two overlap.
    screen.children.push_back(TextBoxDrawable("PA_Panel", 300, 120, panel, ScreenFormatNewest));
    SScreenDrawable line = TextBoxDrawable("PA_Text", 200, 30, text, ScreenFormatNewest);
    // Relative to the screen, not the display: with the screen at (250, 240) the text begins at
    // (300, 285).
    line.x = 50;
    line.y = 45;
    line.tooltipId = 5042;
    screen.children.push_back(line);
    const std::vector<std::uint8_t> layout = WriteScreenFile(screen);
    // Written into the working folder before the run, under a name that carries the display size,
    // so that the program finds it when it opens the pause screen.
    m_folder.Write("PAUSE_SCREEN_800x600.screen", std::string(layout.begin(), layout.end()));

    std::vector<D3DCOLOR> pixels;
    UINT width = 0;
    UINT height = 0;
    Observe(
        [&](int, int frame)
        {
            CInGameController* controller = CInGameController::Get();
            if (frame == 1)
            {
                // Without the title menu that the program opens on, in the 800 x 600 mode it opens in.
                Options::Get().viewSwitch = 2;
                // The menu goes before the pause screen is opened, otherwise its picture would be
                // mixed into the pixels under test.
                controller->CloseMenuNavigator();
                controller->ShowPauseScreen();
            }
            // Two frames after the screen was opened, so that the back buffer holds a frame drawn
            // with it.
            if (frame == 3)
            {
                pixels = ReadBackBuffer(width, height);
                controller->SetMenuMode(6);
            }
        });
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(width, 800u);
    ASSERT_EQ(height, 600u);
    // There is no bounds check here; the two ASSERTs on the size make sure that the points below
    // lie within the picture.
    const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; };
    // The screen at ((800 - 300) / 2, (600 - 120) / 2) = (250, 240), the text at (300, 285) to (500, 315).
    EXPECT_EQ(at(400, 300), kText);
    // The first and the last pixel of the text: it is 200 by 30, so from (300, 285) it ends at
    // (499, 314), and (500, 315) is already outside.
    EXPECT_EQ(at(300, 285), kText);
    EXPECT_EQ(at(499, 314), kText);
    EXPECT_EQ(at(260, 250), kPanel);
    // One pixel left of the text's edge, so a text that is drawn too wide or shifted is noticed.
    EXPECT_EQ(at(299, 300), kPanel);
    EXPECT_EQ(at(540, 350), kPanel);
    EXPECT_EQ(at(250, 240), 0xFFE0E0E0u) << "the panel's border";
    // The opposite corner of the panel: 250 + 300 - 1 = 549 and 240 + 120 - 1 = 359.
    EXPECT_EQ(at(549, 359), 0xFFE0E0E0u);
    // One pixel outside each of the four sides, then two corners of the display; all must still be
    // the frame's black.
    for (const auto& [x, y] : {std::pair{249, 300}, {550, 300}, {400, 239}, {400, 360}, {0, 0}, {799, 599}})
        EXPECT_EQ(at(x, y), 0xFF000000u) << x << " " << y;
    if (HasFailure() || std::getenv("VENDRAL_KEEP_FRAMES"))
    {
        std::vector<std::uint8_t> bgra;
        for (D3DCOLOR pixel : pixels)
            for (int shift : {0, 8, 16, 24})
                bgra.push_back(static_cast<std::uint8_t>(pixel >> shift));
        NPngWriter::Write((m_folder.Path().parent_path() / "pause_screen_800x600.png").string(), 800, 600, bgra);
    }
    ExpectSettingsRestored();
}

// A restart tears the pass down and builds it again in the same display mode. Unlike a
// display-mode change it keeps the view mode, here 1, and the menu mode of the second pass is 12.
TEST_F(ProgramLoopTest, ARestartPlaysTheRestartFilmAndGivesBackTheViewAndMenuModes)
{
    // The player and the film need only exist as files; their contents do not matter, because the
    // launcher set below notes the start and runs nothing.
    m_folder.Write("binkplay", "player");
    m_folder.Write("sound.cp0", "film");
    CLoopFilmLauncher launcher(m_log);
    NWin32::SetLauncher(&launcher);
    Observe(
        [](int pass, int frame)
        {
            CInGameController* controller = CInGameController::Get();
            if (pass == 1 && frame == 1)
            {
                controller->SetMode(1);
                controller->RestartInterface(true);
            }
            if (pass == 2 && frame == 1)
            {
                EXPECT_EQ(controller->GetMode(), 1u) << "the view mode as it was";
                EXPECT_EQ(controller->GetMenuMode(), 12);
                EXPECT_FALSE(controller->IsLayoutChangePending());
                EXPECT_EQ(controller->GetLayoutMode(), 2);
                PostQuitMessage(0);
            }
        });
    EXPECT_EQ(Run("/nointro /lowintro"), 0);
    // The film falls between "exit" and the next "enter", so it is played while no engine is
    // running. This run has /lowintro and expects /d408; the next test starts without it and
    // expects /d508.
    EXPECT_EQ(m_log, (std::vector<std::string>{"enter", "frame 1.1", "frame 1.2", "exit", "films sound.cp0 /d408",
                                               "enter", "frame 2.1", "exit"}));
}

// Both requests in one frame: one teardown, the restart film, and the display-mode branch's modes.
TEST_F(ProgramLoopTest, ALayoutChangeAndARestartInOneFrameRebuildOnce)
{
    m_folder.Write("binkplay", "player");
    m_folder.Write("sound.cp0", "film");
    CLoopFilmLauncher launcher(m_log);
    NWin32::SetLauncher(&launcher);
    Observe(
        [](int pass, int frame)
        {
            CInGameController* controller = CInGameController::Get();
            if (pass == 1 && frame == 1)
            {
                // View mode 0 and interface state 6 differ so that the second pass shows which
                // branch set its modes. Menu mode 7 coming back, and not the 12 of a plain
                // restart, says the same.
                controller->SetMode(0);
                controller->SetMenuMode(7);
                controller->SetInterfaceState(6);
                controller->SetLayoutModeRaw(1);
                controller->SetLayoutChangePending(true);
            }
            if (pass == 2 && frame == 1)
            {
                EXPECT_EQ(controller->GetLayoutMode(), 1);
                EXPECT_EQ(controller->GetMode(), 6u) << "the interface state, not the view mode";
                EXPECT_EQ(controller->GetMenuMode(), 7);
                EXPECT_FALSE(controller->IsLayoutChangePending());
                EXPECT_EQ(NK2dLib::g_pApplication->GetScreenWidth(), 1280);
                PostQuitMessage(0);
            }
        });
    EXPECT_EQ(Run(), 0);
    // One "exit" and one further "enter" although two things were asked for; a second rebuild
    // would lengthen the list.
    EXPECT_EQ(m_log, (std::vector<std::string>{"enter", "frame 1.1", "frame 1.2", "exit", "films sound.cp0 /d508",
                                               "enter", "frame 2.1", "exit"}));
}

// Every frame in which Ctrl and C are held flips the line; a rebuild switches it off.
TEST_F(ProgramLoopTest, CtrlAndCFlipTheFpsLineEveryFrameAndARebuildSwitchesItOff)
{
    std::vector<int> lines;
    // The length of the sink's text at the last count. The sink is not cleared during this run, so
    // what lies beyond it was written since the previous frame was observed.
    std::size_t seen = 0;
    const auto linesOfFrame = [&]
    {
        int count = 0;
        // Counts the marker in the new text only and then moves the mark to the end, so each call
        // gives the lines of one frame.
        for (std::size_t at = m_sink.lines.find(" 2d-Logik:", seen); at != std::string::npos;
             at = m_sink.lines.find(" 2d-Logik:", at + 1))
            ++count;
        seen = m_sink.lines.size();
        return count;
    };
    bool held = false;
    // Presses both keys at the first engine start, when the window already exists, so that they
    // are down from the first frame. The flag keeps the second pass from pressing them again,
    // which would switch the line on after the rebuild.
    m_engine.onEnter = [this, &held]
    {
        if (held)
            return;
        held = true;
        PushKey(SDL_SCANCODE_LCTRL, true);
        PushKey(SDL_SCANCODE_C, true);
    };
    // Installed directly, since Observe would replace the onEnter set above. The size of the list
    // serves as the frame number and runs on over the rebuild.
    SetFrameObserver(
        [&]
        {
            lines.push_back(linesOfFrame());
            // Released after the third frame's flip: on, off, on. The fourth frame finds no key
            // held and leaves the line switched on.
            if (lines.size() == 3)
            {
                PushKey(SDL_SCANCODE_C, false);
                PushKey(SDL_SCANCODE_LCTRL, false);
            }
            // Asked for in frame 4 and noted in frame 5, so the sixth count is the first frame of
            // the second pass.
            if (lines.size() == 4)
                CInGameController::Get()->SetLayoutModeRaw(0);
            if (lines.size() == 6)
                PostQuitMessage(0);
        });
    EXPECT_EQ(Run(), 0);
    // Frames 4 and 5 (which notes the change) still show the line that frame 3 switched on; the second pass begins
    // without it.
    EXPECT_EQ(lines, (std::vector<int>{1, 0, 1, 1, 1, 0}));
    EXPECT_NE(m_sink.lines.find("FPS: "), std::string::npos);
    EXPECT_NE(m_sink.lines.find(", AVG FPS: "), std::string::npos);
    EXPECT_NE(m_sink.lines.find(" Drawtime: "), std::string::npos);
    EXPECT_NE(m_sink.lines.find(" Simutime: "), std::string::npos);
    EXPECT_NE(m_sink.lines.find(" 2d-Logik:"), std::string::npos);
}

// The queue belongs to the session and not to the pass, so an entry outlives the teardown, and the
// new pass has to ask its controller to show it again.
TEST_F(ProgramLoopTest, ANotificationQueuedAtTheTeardownIsShownAgainAfterTheRebuild)
{
    CNotedController noted;
    InGameController* program = nullptr;
    Observe(
        [&](int pass, int frame)
        {
            if (pass == 1 && frame == 1)
            {
                GetNetGame().GetNotifications().Push(9, 77, 0, 0);
                // From here on the seam's dispatches are written down.
                program = g_pInGameController;
                g_pInGameController = &noted;
                // Get still returns the program's controller, because only the other global was
                // exchanged, so the rebuild can be asked for as usual.
                CInGameController::Get()->SetLayoutModeRaw(1);
            }
            if (pass == 2 && frame == 1)
            {
                // Put back before the second pass is torn down; the noting controller is a local
                // of this test and must not stay behind in the global pointer.
                g_pInGameController = program;
                PostQuitMessage(0);
            }
        });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(noted.shown, (std::vector<std::string>{"9 77"}));
    EXPECT_EQ(GetNetGame().GetNotifications().Size(), 1u) << "shown again, not taken from the queue";
}

// The engine world steps once a frame while a session exists, and not while a battle view shows a battle.
TEST_F(ProgramLoopTest, TheEngineWorldStepsOnceAFrameInASessionAndNotUnderABattleView)
{
    // The world, the session and the two views are locals used through global pointers, so they
    // must outlive the run, and the pointers are cleared before the test ends.
    CLoopTestWorld world;
    m_engine.world = &world;
    CLoopSession session;
    SetNetGame(&session);
    CShownBattleView battle(3);
    CShownBattleView noBattle(0xFFFF);
    std::vector<std::string> steps;
    Observe(
        [&](int, int frame)
        {
            // Noted before this frame's changes, so a change made in frame n shows in the entry of
            // frame n + 1: the session begun in frame 1 gives "1 1" in frame 2, the battle keeps
            // "1 1" in frame 3, and the view without a battle lets it rise to "2 2" in frame 4.
            steps.push_back(std::to_string(world.steps) + " " + std::to_string(world.frames));
            if (frame == 1)
            {
                session.SetSessionMode(NetGame::SessionLocal);
                // The session's timing calls reach the engine's world manager of the pass.
                ASSERT_NE(session.GetWorldManagerTiming(), nullptr);
                session.GetWorldManagerTiming()->SetFixedTiming(40, 2);
                session.GetWorldManagerTiming()->SetTiming(40, 10, 200);
            }
            if (frame == 2)
                g_pSeaBattleView = &battle;
            if (frame == 3)
                g_pSeaBattleView = &noBattle;
            if (frame == 4)
            {
                // From here on there is neither a view nor a session, and the counts stay at "2 2"
                // for the last two frames.
                g_pSeaBattleView = nullptr;
                session.SetSessionMode(NetGame::SessionNone);
            }
            if (frame == 6)
                PostQuitMessage(0);
        });
    EXPECT_EQ(Run(), 0);
    // Cleared again in case the run ended before frame 4 did so; the views are about to go out of
    // scope.
    g_pSeaBattleView = nullptr;
    SetNetGame(nullptr);
    EXPECT_EQ(steps, (std::vector<std::string>{"0 0", "1 1", "1 1", "2 2", "2 2", "2 2"}));
    EXPECT_EQ(world.timings, (std::vector<std::string>{"40 2", "40 10 200"}));
}

// The program runs the game's commands that its session carries: a new game's commands came through the pump
// and changed nothing, so the game start waited for ever.
TEST_F(ProgramLoopTest, TheSessionOfTheProgramRunsTheGamesCommands)
{
    // The table starts empty, so the seed command can only work if the program itself enters the
    // game's commands. TearDown puts the earlier table back.
    CCommandTable::Instance().Clear();
    // The world's generator is shared by the whole process, and the command below reseeds it, so
    // its state is saved and put back after the run.
    const SimRandom generatorBefore = SimRandom::GetWorld();
    CLoopSession session;
    SetNetGame(&session);
    std::uint32_t drawn = 0;
    Observe(
        [&](int, int frame)
        {
            if (frame == 1)
            {
                session.SetSessionMode(NetGame::SessionLocal);
                CommandRecord seed;
                seed.Reset();
                seed.type = CmdSeedRandom;
                seed.a1 = 4711;
                session.EnqueueCommand(seed);
            }
            // Two frames are enough for the queued command to be carried out. The number is drawn
            // here, inside the run, as the first one after the seeding; any other draw in between
            // would make the comparison fail.
            if (frame == 3)
            {
                drawn = SimRandom::GetWorld().Next();
                session.SetSessionMode(NetGame::SessionNone);
                PostQuitMessage(0);
            }
        });
    EXPECT_EQ(Run(), 0);
    SetNetGame(nullptr);
    SimRandom::GetWorld() = generatorBefore;
    // A generator of its own with the same seed gives the number to expect, so the test needs no
    // fixed value.
    SimRandom expected;
    expected.Seed(4711);
    EXPECT_EQ(drawn, expected.Next());
}

TEST_F(ProgramLoopTest, ASecondInstanceEndsAtOnceAndChangesNoSetting)
{
    SetStickyKeys();
    // This window plays the part of the instance that is already running.
    ASSERT_NE(MakeMainWindow(), nullptr);
    Observe(
        [](int, int)
        {
            ADD_FAILURE() << "no frame runs";
            PostQuitMessage(0);
        });
    // Everything written to stderr is held back until GetCapturedStderr, which also ends the
    // capture, so the two calls must stay paired.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Vendral: the game is already running; only one can play at a time\n");
    // Not even "enter" is there, so the run ended before it reached the engine.
    EXPECT_TRUE(m_log.empty());
    // The sticky keys were not so much as read, which leaves nothing to give back.
    EXPECT_FALSE(g_bStickyKeysRead);
    EXPECT_TRUE(m_sink.boxes.empty());
}

namespace
{
// An engine exception that notes whether the settings were back when its report was asked for, and its info.
class CNotingEngineException : public NGantrova::IBaseException
{
public:
    // An empty type of the test's own, so that EXPECT_THROW cannot mistake another exception for
    // the report.
    struct SReported
    {
    };
    void AddCaller(const char*, unsigned) override {}
    // The method may not return, so it throws to get control back to the test. The setting is read
    // before that, at the very moment of the report.
    [[noreturn]] void ReportError() const override
    {
        STICKYKEYS sticky{sizeof sticky, 0};
        SystemParametersInfoA(SPI_GETSTICKYKEYS, sizeof sticky, &sticky, 0);
        *stickyAtReport = sticky.dwFlags;
        throw SReported{};
    }
    // Does nothing because the object is a local of the test; it must not be freed by whoever
    // catches it.
    void Delete() override {}
    void AddInfo(const char* text) override { info += text; }
    const char* StrError() const override { return "test"; }
    const char* StrErrorDescription() const override { return "test exception"; }
    const char* StrThrower() const override { return "test"; }
    void HtmlLink(const char*) override {}
    const char* HtmlLink() const override { return ""; }

    std::string info;
    // Must point to a variable before the exception is thrown, as ReportError writes through it
    // unchecked. Being a pointer, it lets the const method store its finding.
    DWORD* stickyAtReport = nullptr;
};
} // namespace

// Each exception a frame throws: its box, the settings back and the status 1.
TEST_F(ProgramLoopTest, AnExceptionOfAFrameIsShownAndEndsTheProgramWithOne)
{
    struct SCase
    {
        std::function<void()> raise;
        const char* text;
        const char* caption;
    };
    // An exception with a source name is worded "Exception in Konvoi.cpp : bad convoy"; the two
    // standard ones are shown with their plain what() text.
    const SCase cases[] = {
        {[] { throw CExeptInfo("Konvoi.cpp", "bad convoy"); }, "Exception in Konvoi.cpp : bad convoy", "Exception"},
        {[] { throw std::bad_alloc(); }, "std::bad_alloc", "Exception"},
        {[] { throw std::runtime_error("session lost"); }, "session lost", "Exception"},
    };
    // All cases share one fixture, so the boxes, the log and the sticky keys are reset before each
    // run and the window is closed after it.
    for (const SCase& c : cases)
    {
        m_sink.boxes.clear();
        m_log.clear();
        SetStickyKeys();
        Observe(
            [&c](int, int frame)
            {
                // Thrown in the second frame, so the loop is already running; the log must still
                // end with "exit", which shows that the engine was closed on this way out.
                if (frame == 2)
                    c.raise();
            });
        EXPECT_EQ(Run(), 1) << c.text;
        ASSERT_EQ(m_sink.boxes.size(), 1u) << c.text;
        EXPECT_EQ(m_sink.boxes[0].text, c.text);
        EXPECT_EQ(m_sink.boxes[0].caption, c.caption);
        EXPECT_EQ(m_log, (std::vector<std::string>{"enter", "frame 1.1", "frame 1.2", "exit"})) << c.text;
        ExpectSettingsRestored();
        CloseRunWindow();
    }
}

// The report comes last, after the teardown. The order matters because ReportError does not
// return, and nothing that follows it would be run.
TEST_F(ProgramLoopTest, AnEngineExceptionIsReportedWithTheProgramsVersionAfterTheSettingsAreBack)
{
    SetStickyKeys();
    DWORD stickyAtReport = 0;
    CNotingEngineException exception;
    exception.stickyAtReport = &stickyAtReport;
    Observe(
        [&exception](int, int frame)
        {
            // Thrown as a pointer to the interface, the form in which engine exceptions travel.
            // The object lives in the test's frame, outside Run, so it is still valid when it is
            // reported.
            if (frame == 1)
                throw static_cast<NGantrova::IBaseException*>(&exception);
        });
    // Run has no status to return here: the exception from ReportError passes through WinMain to
    // the test.
    EXPECT_THROW(Run(), CNotingEngineException::SReported);
    EXPECT_EQ(stickyAtReport, m_stickyFlags) << "restored before the report";
    // The program file's creation date, which the test cannot know beforehand.
    EXPECT_TRUE(std::regex_match(
        exception.info, std::regex("\nVendral Version 1, 0, 2, 4 vom [0-3][0-9]\\.[01][0-9]\\.20[0-9][0-9]\n")))
        << exception.info;
    EXPECT_TRUE(m_sink.boxes.empty());
    ExpectSettingsRestored();
}

// A part map or an archive that cannot be loaded, an engine that does not start and a 2D library that fails: the
// pass is torn down as far as it was built, a box names what failed, and the program ends with 1 instead of
// another pass.
TEST_F(ProgramLoopTest, AFailedBuildEndsTheProgramWithOne)
{
    // Used by the last case only. It is declared outside the loop because the engine settings keep
    // a pointer to it during the run.
    CLoopTestWorld rootless;
    rootless.hasRoot = false;
    struct SCase
    {
        const char* name;
        std::function<void()> prepare;
        const char* box;
        const char* line;
    };
    // Each prepare spoils one thing after the archives and the engine settings have been renewed,
    // so every case fails for its own reason alone.
    const SCase cases[] = {
        {"missing part map", [this] { RemoveFromMainArchive("scripts/england/partmap.007"); },
         "The part map scripts\\england\\partmap.007 is missing or damaged and cannot be loaded. Please reinstall "
         "the game.",
         nullptr},
        {"empty main archive", [this] { std::filesystem::resize_file(m_folder.Path() / "smain.cpr", 0); },
         "The archive smain.cpr is missing or damaged and cannot be read. Please reinstall the game.", nullptr},
        {"cut localisation archive",
         [this]
         {
             // A zip file keeps its directory at the end, so cutting it in half removes the
             // directory while the file still exists and is not empty.
             const std::filesystem::path archive = m_folder.Path() / "sloca.cpr";
             std::filesystem::resize_file(archive, std::filesystem::file_size(archive) / 2);
         },
         "The archive sloca.cpr is missing or damaged and cannot be read. Please reinstall the game.", nullptr},
        {"no engine", [this] { m_engine.starts = false; }, "The 3D engine could not be started.", nullptr},
        {"no 2D library", [this, &rootless] { m_engine.world = &rootless; }, "The 2D interface could not be started.",
         nullptr},
    };
    for (const SCase& c : cases)
    {
        m_sink.boxes.clear();
        m_sink.lines.clear();
        m_log.clear();
        // Replaced as a whole so that a refused start or the rootless world of an earlier case
        // does not carry over. The log pointer is lost with it and is set again at once.
        m_engine = SLoopEngine{};
        m_engine.log = &m_log;
        // Overwrites the copies from SetUp and those the previous case has damaged.
        for (const char* archive : {"smain.cpr", "sloca.cpr"})
            std::filesystem::copy_file(std::filesystem::path(VENDRAL_SAMPLE_WORLD) / archive,
                                       m_folder.Path() / archive, std::filesystem::copy_options::overwrite_existing);
        SetStickyKeys();
        c.prepare();
        // After the engine settings were replaced, because Observe stores its callback in them.
        // The observer fails the test if a frame runs and posts a quit so that the run still ends.
        Observe(
            [](int, int)
            {
                ADD_FAILURE() << "no frame runs";
                PostQuitMessage(0);
            });
        EXPECT_EQ(Run(), 1) << c.name;
        // The same for all cases, including the damaged archives: the engine is entered once and
        // closed once, and no second pass is tried.
        EXPECT_EQ(m_log, (std::vector<std::string>{"enter", "exit"})) << c.name;
        // A case without a box text demands that no box appears at all.
        if (c.box)
        {
            ASSERT_EQ(m_sink.boxes.size(), 1u) << c.name;
            EXPECT_EQ(m_sink.boxes[0].text, c.box) << c.name;
        }
        else
        {
            EXPECT_TRUE(m_sink.boxes.empty()) << c.name;
        }
        if (c.line)
        {
            EXPECT_NE(m_sink.lines.find(c.line), std::string::npos) << c.name;
        }
        ExpectSettingsRestored();
        // The window exists even after a failed build and would keep the next case from starting.
        CloseRunWindow();
    }
}
