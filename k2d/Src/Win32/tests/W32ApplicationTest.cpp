/*
 * Runs the Win32 application object through binding, frames, device loss, input, sound and
 * shutdown, over a simulated window layer, a recording graphics object and a clock that the tests
 * move by hand. The fixture builds the library's global objects around the application and takes
 * them down again for each test. Tests of frames and messages call Bind first, which binds the
 * window and then empties the records, so their expectations list just what the test itself
 * caused. Results are read from the recorded graphics calls, application calls, sleeps and keys.
 */
#include "ApplicationFixture.h"
#include "FrameCounter.h"
#include "NamedObjectRegistry.h"
#include "PcmWave.h"
#include "ScriptedInputMethod.h"
#include "TempFolder.h"
#include "TimerManager.h"
#include "W32IMHandler.h"
#include "W32Keyboard.h"
#include "W32Mouse.h"
#include "WindowManager.h"
#include "ZipFixture.h"

#include <memory>

using namespace NK2dLib;

namespace
{
// A window procedure is a plain function without an object, so it finds the application here. The
// pointer is null until SetUp has built the application and again before TearDown destroys it.
CTestW32Application* g_testedApp = nullptr;

LRESULT CALLBACK TestedAppProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // SetUp creates the window before the application, so a message that comes during creation has
    // to take the default path.
    if (g_testedApp)
        return g_testedApp->WindowProc(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// Counts its timer messages, which lets a test tell whether a frame ran the timers.
class CTimerTarget : public CObject
{
public:
    CTimerTarget() : CObject("timers", nullptr) {}
    void OnTimer(CTimerMessage&) override { ++fired; }
    int fired = 0;
};

// The application over a real window of the window layer and a recording graphics object, with the mouse,
// keyboard, timers, frame counter and window manager of the library.
class W32ApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The layer is reset and the clock installed before any window or library object exists,
        // so each test starts from the same state and the same time source.
        NWin32::ResetWindowLayer();
        NWin32::SetClock(&m_clock);
        WNDCLASSEXA cls{};
        cls.cbSize = sizeof cls;
        cls.lpfnWndProc = TestedAppProc;
        cls.lpszClassName = "K2dMain";
        ASSERT_NE(0, RegisterClassExA(&cls));
        // The origin (10, 20) matters to the cursor checks, which add it to client coordinates.
        // The size differs from the 800 by 600 expected after InitWindow, so a missing resize
        // would show.
        m_window = CreateWindowExA(0, "K2dMain", "K2d", WS_POPUP, 10, 20, 320, 200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_window);
        ShowWindow(m_window, SW_SHOW);
        m_graphics = std::make_unique<CRecordingGraphics>();
        g_pGraphics = m_graphics.get();
        m_app = std::make_unique<CTestW32Application>(m_window);
        g_testedApp = m_app.get();
        g_pApplication = m_app.get();
        // The window manager is initialised once the timer manager and the registry are in place,
        // and the mouse follows because it needs the window manager as its target.
        g_pTimerManager = new CTimerManager;
        g_pNamedObjectRegistry = new NamedObjectRegistry;
        g_pWindowManager = new CWindowManager;
        g_pWindowManager->Init();
        g_pFrameCounter = new CFrameCounter;
        g_pW32Mouse = new CW32Mouse;
        // The target travels as an integer holding the window manager's address. Nothing keeps
        // that object alive for the mouse, so TearDown deletes the mouse first.
        g_pW32Mouse->SetTarget(reinterpret_cast<std::uintptr_t>(g_pWindowManager));
        g_pW32Keyboard = new CW32Keyboard;
    }
    void TearDown() override
    {
        // Input objects go before the window manager, and the window manager before the registry
        // and the timers. Each global is set to null after its delete, since library code such as
        // the CDrawable destructor tests these pointers before using them.
        delete g_pW32Keyboard;
        g_pW32Keyboard = nullptr;
        delete g_pW32Mouse;
        g_pW32Mouse = nullptr;
        delete g_pFrameCounter;
        g_pFrameCounter = nullptr;
        delete g_pWindowManager;
        g_pWindowManager = nullptr;
        delete g_pNamedObjectRegistry;
        g_pNamedObjectRegistry = nullptr;
        delete g_pTimerManager;
        g_pTimerManager = nullptr;
        // Both pointers are cleared before the application is destroyed, so a late window message
        // gets the default procedure instead of a dying object.
        g_pApplication = nullptr;
        g_testedApp = nullptr;
        m_app.reset();
        g_pGraphics = nullptr;
        m_graphics.reset();
        NWin32::ResetWindowLayer();
        // The clock is a member of the fixture, so the layer must let go of it before the fixture
        // ends.
        NWin32::SetClock(nullptr);
    }

    // The window and device bound as start-up binds them, the records emptied.
    void Bind()
    {
        // InitWindow leaves an Initialize record of its own, so the records are emptied after it.
        // Resetting the frame counter here makes the first frame count from this moment.
        ASSERT_TRUE(m_app->InitWindow(m_window));
        g_pFrameCounter->Reset();
        m_graphics->calls.clear();
        m_app->calls.clear();
        m_clock.sleeps.clear();
    }

    CRecordingClock m_clock;
    HWND m_window = nullptr;
    std::unique_ptr<CRecordingGraphics> m_graphics;
    std::unique_ptr<CTestW32Application> m_app;
};

TEST_F(W32ApplicationTest, WindowedInitialisationCentresTheCursorAndSizesTheClientArea)
{
    ASSERT_TRUE(m_app->InitWindow(m_window));
    EXPECT_EQ(m_window, m_graphics->initializedWindow);
    // Binding makes one graphics call, the initialisation, and draws nothing.
    ASSERT_EQ(1u, m_graphics->calls.size());
    EXPECT_EQ("Initialize 1 128 0 0", m_graphics->calls[0]);
    EXPECT_EQ(800u, m_graphics->initializedWith.BackBufferWidth);
    EXPECT_EQ(D3DSWAPEFFECT_COPY, m_graphics->initializedWith.SwapEffect);
    EXPECT_EQ(m_window, m_graphics->initializedWith.hDeviceWindow);
    EXPECT_TRUE(m_app->IsDeviceUsable());
    // The layer's window has no frame, so the client area is exactly the back buffer.
    EXPECT_EQ(0, m_app->GetFrameExtraWidth());
    RECT client{};
    GetClientRect(m_window, &client);
    EXPECT_EQ(800, client.right);
    EXPECT_EQ(600, client.bottom);
    POINT cursor{};
    GetCursorPos(&cursor);
    // The middle of an 800 by 600 client area is (400, 300). With the window at (10, 20) that is
    // (410, 320) on the screen, while the mouse object keeps the client position.
    EXPECT_EQ(10 + 400, cursor.x);
    EXPECT_EQ(20 + 300, cursor.y);
    EXPECT_EQ(400, g_pW32Mouse->GetPosition().x);
    EXPECT_EQ(300, g_pW32Mouse->GetPosition().y);
    EXPECT_EQ(CScreenRect(0, 0, 800, 600), m_app->GetScreenRect());
    // A null window is refused even when an earlier call has succeeded.
    EXPECT_FALSE(m_app->InitWindow(nullptr));
}

TEST_F(W32ApplicationTest, FullScreenInitialisationGivesTheWindowTheLargeRegion)
{
    m_app->windowed = false;
    ASSERT_TRUE(m_app->InitWindow(m_window));
    bool present = false;
    // The region reaches from -1000 to 10000 on both axes, far past the screen on each side.
    const RECT region = NWin32::WindowRegion(m_window, &present);
    EXPECT_TRUE(present);
    EXPECT_EQ(-1000, region.left);
    EXPECT_EQ(-1000, region.top);
    EXPECT_EQ(10000, region.right);
    EXPECT_EQ(10000, region.bottom);
    POINT cursor{};
    GetCursorPos(&cursor);
    // In full screen the window's origin is not added: the cursor is at (400, 300), not at (410,
    // 320) as in the windowed case.
    EXPECT_EQ(400, cursor.x);
    EXPECT_EQ(300, cursor.y);
}

TEST_F(W32ApplicationTest, WithTheStopFlagTheFrameDoesNothing)
{
    Bind();
    CTimerTarget target;
    g_pTimerManager->AddTimer(&target, 10, true, false, 0);
    m_app->SetStopped(true);
    // The timer's 10 ms have passed five times over, so a count of 0 shows that the stop flag is
    // looked at before the timers run.
    m_clock.Advance(50);
    EXPECT_FALSE(m_app->RunFrame());
    EXPECT_EQ(0u, g_pFrameCounter->GetFrameCount());
    EXPECT_EQ(0, target.fired);
    EXPECT_TRUE(m_graphics->calls.empty());
}

TEST_F(W32ApplicationTest, AMinimisedWindowRunsTimersDrawsNothingAndStillPresents)
{
    Bind();
    CTimerTarget target;
    g_pTimerManager->AddTimer(&target, 10, true, false, 0);
    // A minimised window skips the scene, but the frame is still counted, its timers still run and
    // Present is still called.
    ShowWindow(m_window, SW_MINIMIZE);
    m_clock.Advance(20);
    EXPECT_TRUE(m_app->RunFrame());
    EXPECT_EQ(1u, g_pFrameCounter->GetFrameCount());
    EXPECT_GE(target.fired, 1);
    EXPECT_EQ(std::vector<std::string>{"Present"}, m_graphics->calls);
    EXPECT_TRUE(m_clock.sleeps.empty()) << "no scene ended, so no 1 ms sleep";
    // A hidden window refuses a frame just as a minimised one does.
    ShowWindow(m_window, SW_HIDE);
    EXPECT_FALSE(m_app->BeginFrame());
}

TEST_F(W32ApplicationTest, BeginFrameClearsOnlyOnRequestAndEndFrameSleepsOneMillisecond)
{
    Bind();
    // The first BeginFrame uses up the clear request, so the second one opens its scene without a
    // Clear.
    m_app->SetClearRequest(true);
    EXPECT_TRUE(m_app->BeginFrame());
    EXPECT_FALSE(m_app->IsClearRequested());
    EXPECT_TRUE(m_app->BeginFrame());
    EXPECT_TRUE(m_app->EndFrame());
    const std::vector<std::string> expected = {"BeginScene", "Clear 1 4278190080 1.000000 0", "BeginScene", "EndScene"};
    EXPECT_EQ(expected, m_graphics->calls);
    EXPECT_EQ(std::vector<DWORD>{1}, m_clock.sleeps);
}

// A text measured outside a frame opens the scene for itself but is no frame: no pause, however many are measured;
// measured inside a frame it changes nothing of the frame, which pauses once at its end.
TEST_F(W32ApplicationTest, AMeasuringSectionOutsideAFrameEndsItsSceneWithoutTheFramesPause)
{
    Bind();
    for (int i = 0; i < 300; ++i)
    {
        m_app->BeginMeasuringSection();
        EXPECT_EQ(m_app->GetFrameDepth(), 1);
        m_app->EndMeasuringSection();
    }
    // 300 sections with one BeginScene and one EndScene each make 600 calls.
    EXPECT_EQ(m_graphics->calls.size(), 600u) << "a scene for each";
    EXPECT_TRUE(m_clock.sleeps.empty());
    EXPECT_FALSE(m_app->IsMeasuringSection());

    m_graphics->calls.clear();
    // Here the drawing section has already opened the scene, so the measuring pair inside adds no
    // calls and the single pause comes from EndDrawingSection.
    m_app->BeginDrawingSection();
    m_app->BeginMeasuringSection();
    EXPECT_FALSE(m_app->IsMeasuringSection()) << "inside a frame it is the frame's";
    m_app->EndMeasuringSection();
    m_app->EndDrawingSection();
    EXPECT_EQ(m_graphics->calls, (std::vector<std::string>{"BeginScene", "EndScene"}));
    EXPECT_EQ(m_clock.sleeps, std::vector<DWORD>{1});
}

TEST_F(W32ApplicationTest, APresentThatThrowsResetsAtOnceAndTheNextFrameDrawsAgain)
{
    Bind();
    // The next Present throws and the one after would succeed. PresentFrame reports false for the
    // failed frame, although the reset inside the same call has already made the device usable
    // again.
    m_graphics->failingPresents = 1;
    EXPECT_FALSE(m_app->PresentFrame());
    EXPECT_EQ(1, m_graphics->deletes);
    EXPECT_TRUE(m_app->IsDeviceUsable());
    const std::vector<std::string> graphics = {"Present", "Reset"};
    EXPECT_EQ(graphics, m_graphics->calls);
    // The order matters to code that holds device resources: the loss is announced before the
    // reset, and OnDeviceReset comes when the device works again.
    const std::vector<std::string> app = {"GetDisplaySettings", "OnDeviceLost", "OnDeviceReset"};
    EXPECT_EQ(app, m_app->calls);
    EXPECT_TRUE(m_app->BeginFrame());
    // The 100 ms wait belongs to frames that begin with the device already lost, so a loss
    // repaired at once costs no sleep.
    EXPECT_TRUE(m_clock.sleeps.empty());
}

TEST_F(W32ApplicationTest, ALostDeviceWaitsAHundredMillisecondsPerFrameAndRetriesOnlyWithTheFocus)
{
    Bind();
    m_graphics->failingPresents = 1;
    // The first failure is used up inside the PresentFrame that loses the device and the second by
    // the first retry with the focus, so the second retry succeeds. That makes three attempts,
    // which the count of deletes confirms.
    m_graphics->failingResets = 2;
    EXPECT_FALSE(m_app->PresentFrame());
    EXPECT_FALSE(m_app->IsDeviceUsable());
    EXPECT_FALSE(m_app->BeginFrame());

    // Without the focus: only the wait.
    ShowWindow(m_window, SW_HIDE);
    // Hiding the window and showing it without activation leaves it visible but without the focus.
    ShowWindow(m_window, SW_SHOWNOACTIVATE);
    m_graphics->calls.clear();
    // A frame spent waiting or retrying returns true, even if the device stays lost. False came
    // from the call in which Present itself failed.
    EXPECT_TRUE(m_app->PresentFrame());
    EXPECT_TRUE(m_graphics->calls.empty());
    EXPECT_EQ(std::vector<DWORD>{100}, m_clock.sleeps);

    // With the focus: a reset that fails keeps it lost, the next one brings it back.
    ShowWindow(m_window, SW_SHOW);
    EXPECT_TRUE(m_app->PresentFrame());
    EXPECT_FALSE(m_app->IsDeviceUsable());
    EXPECT_TRUE(m_app->PresentFrame());
    EXPECT_TRUE(m_app->IsDeviceUsable());
    // One wait for each call that began with a lost device: the one without the focus and both
    // retries, the successful one included.
    EXPECT_EQ((std::vector<DWORD>{100, 100, 100}), m_clock.sleeps);
    EXPECT_EQ(3, m_graphics->deletes);
    EXPECT_TRUE(m_app->BeginFrame());
}

TEST_F(W32ApplicationTest, FrameTimesAreCappedAtOneSecondButTheTotalIsNot)
{
    Bind();
    ShowWindow(m_window, SW_MINIMIZE); // frames without drawing
    m_clock.Advance(5000);
    m_app->RunFrame();
    EXPECT_EQ(1000u, g_pFrameCounter->GetFrameTime());
    EXPECT_EQ(5000u, g_pFrameCounter->GetTotalTime());
    // 255 entries of 10 ms and one of 1,000 ms.
    EXPECT_EQ((255u * 10u + 1000u) / 256u, g_pFrameCounter->GetAverageFrameTime());
}

TEST_F(W32ApplicationTest, TheFirstFrameIsMeasuredFromTheReset)
{
    m_clock.Advance(70000); // the program ran a while before the library started
    // Bind resets the counter at 70000, so the next frame measures 16 ms. Counted from zero it
    // would have run into the cap of 1000.
    Bind();
    ShowWindow(m_window, SW_MINIMIZE);
    m_clock.Advance(16);
    m_app->RunFrame();
    EXPECT_EQ(16u, g_pFrameCounter->GetFrameTime());
    EXPECT_EQ(16u, g_pFrameCounter->GetTotalTime());
    // One entry of the 256 is now 16 and the rest are still 10: 2566 / 256 gives 10.
    EXPECT_EQ(10u, g_pFrameCounter->GetAverageFrameTime());
}

TEST_F(W32ApplicationTest, TheAverageIsNeverZero)
{
    Bind();
    ShowWindow(m_window, SW_MINIMIZE);
    // 300 frames are more than the 256 entries, so each starting value of 10 has been replaced by
    // 0. The average would be 0 and is raised to 1.
    for (int i = 0; i < 300; ++i)
        m_app->RunFrame(); // no time passes
    EXPECT_EQ(0u, g_pFrameCounter->GetFrameTime());
    EXPECT_EQ(1u, g_pFrameCounter->GetAverageFrameTime());
}

// Which mouse messages reach the window manager, windowed and in full screen with the cursor hidden.
TEST_F(W32ApplicationTest, FullScreenWithAHiddenCursorDropsMovesAndWheelsButNotButtons)
{
    struct SCase
    {
        bool windowed;
        std::int32_t cursorCount;
        bool movesArrive;
    };
    // A cursor count of 0 blocks moves in full screen only; the first case has the same count in a
    // window and lets them through.
    const SCase cases[] = {{true, 0, true}, {false, 1, true}, {false, 0, false}};
    for (const SCase& c : cases)
    {
        m_app->windowed = c.windowed;
        ASSERT_TRUE(m_app->InitWindow(m_window));
        // The method takes a change, not a new value, so the current count is subtracted: going
        // from 1 to 0 passes -1.
        m_app->AdjustSystemCursorCount(c.cursorCount - m_app->GetSystemCursorCount());
        // This position stays in place if the move that follows is dropped.
        g_pWindowManager->OnMouseMove(CScreenPoint(1, 1));
        // The negative x checks that coordinates are read as signed: -5 is packed as 0xFFFB and
        // must not come back as 65531.
        m_app->WindowProc(m_window, WM_MOUSEMOVE, 0, MAKELPARAM(-5, 40));
        const CScreenPoint at = g_pWindowManager->GetMousePosition();
        EXPECT_EQ(c.movesArrive ? CScreenPoint(-5, 40) : CScreenPoint(1, 1), at) << c.windowed << c.cursorCount;
        // Buttons have to arrive in all three cases. The state is masked, so other bits cannot
        // disturb the comparison.
        m_app->WindowProc(m_window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        EXPECT_EQ(CWindowManager::kLeftButton, g_pWindowManager->GetButtonState() & CWindowManager::kLeftButton);
        m_app->WindowProc(m_window, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        EXPECT_EQ(0u, g_pWindowManager->GetButtonState() & CWindowManager::kLeftButton);
    }
}

TEST_F(W32ApplicationTest, AKeyDownReachesTheWindowManagerWithRepeatAndKeyData)
{
    Bind();
    // Repeat count 1, scan code 30: what the window layer posts for the A key.
    m_app->WindowProc(m_window, WM_KEYDOWN, 0x41, static_cast<LPARAM>(1 | (30 << 16)));
    // A system key release is recorded with the same message number, 8, as an ordinary one would
    // be.
    m_app->WindowProc(m_window, WM_SYSKEYUP, 0x41, static_cast<LPARAM>(1u | (30u << 16) | (1u << 29) | (3u << 30)));
    ASSERT_EQ(2u, m_app->keys.size());
    EXPECT_EQ("7 65 1 30", m_app->keys[0]);
    // The key data is the high word of lParam as a signed 16-bit number. Bits 29 to 31 become
    // 0xE000, which with scan code 30 makes 0xE01E, or -8162.
    EXPECT_EQ("8 65 1 " + std::to_string(static_cast<std::int16_t>(30 | 0x2000 | 0xC000)), m_app->keys[1]);
}

TEST_F(W32ApplicationTest, TheMessagePumpDispatchesUntilQuit)
{
    Bind();
    PostMessageA(m_window, WM_KEYDOWN, 0x41, 1);
    EXPECT_TRUE(m_app->PumpMessages());
    EXPECT_EQ(1u, m_app->keys.size());
    // Only the quit message turns the result of the pump to false; the call before it handled a
    // key and returned true.
    PostQuitMessage(0);
    EXPECT_FALSE(m_app->PumpMessages());
}

TEST_F(W32ApplicationTest, TheInputMethodHandlerClaimsItsMessagesFirst)
{
    NWin32::CScriptedInputMethod scripted;
    NWin32::SetInputMethod(&scripted);
    g_pIMHandler = new CW32IMHandler(m_window);
    Bind();
    // WM_CHAR is claimed and dropped; a key still goes the usual way.
    EXPECT_EQ(0, m_app->WindowProc(m_window, WM_CHAR, 'a', 1));
    m_app->WindowProc(m_window, WM_KEYDOWN, 0x41, 1);
    EXPECT_EQ(1u, m_app->keys.size());
    // The handler is deleted while the scripted input method is still installed, and that one is
    // removed before this scope destroys it.
    delete g_pIMHandler;
    g_pIMHandler = nullptr;
    NWin32::SetInputMethod(nullptr);
}

TEST_F(W32ApplicationTest, TheSystemCursorFollowsTheDisplayCount)
{
    m_app->HideSystemCursor();
    // ShowCursor returns the count after its change. From 0, hiding gives -1 and this call -2; the
    // next call goes back to -1, ShowSystemCursor to 0, and the last call to 1.
    EXPECT_EQ(-2, ShowCursor(FALSE));
    ShowCursor(TRUE);
    m_app->ShowSystemCursor();
    EXPECT_EQ(1, ShowCursor(TRUE));
}

TEST_F(W32ApplicationTest, SoundStartsWithADigitalDriverAndStopsWithout)
{
    m_app->StartSound();
    EXPECT_NE(nullptr, m_app->GetSoundDriver());
    // StopSound also clears the driver handle, so a null handle tells that sound is not running.
    m_app->StopSound();
    EXPECT_EQ(nullptr, m_app->GetSoundDriver());
}

TEST_F(W32ApplicationTest, StreamsReadTheArchivesTheApplicationHoldsWhenTheyOpen)
{
    // Half a second of silence, 8 kHz mono.
    const std::vector<std::uint8_t> wave = PcmWaveFile(std::vector<std::int16_t>(4000), 1, 8000);
    CCurrentTempFolder folder("w32streams");
    m_app->StartSound();
    ArcContainer* archive = MountZip("streams.cpr", {{"music/quiet.wav", std::string(wave.begin(), wave.end())}});
    m_app->SetArchive(archive);
    // The name uses a backslash although the archive entry has a forward slash, so the lookup has
    // to treat the two alike.
    HSTREAM stream = AIL_open_stream(m_app->GetSoundDriver(), "music\\quiet.wav", 0);
    ASSERT_NE(nullptr, stream) << "the archive was mounted after the sound started";
    S32 total = 0;
    AIL_stream_ms_position(stream, &total, nullptr);
    EXPECT_EQ(500, total);
    // The stream is closed before the sound stops, and the application gives up the archive before
    // it is released.
    AIL_close_stream(stream);
    m_app->StopSound();
    m_app->SetArchive(nullptr);
    arc_ReleaseContainer(archive);
}

TEST_F(W32ApplicationTest, StartupStartsSoundHidesTheCursorAsksForGlobalAndBindsTheWindow)
{
    // Bind is not called here, because Startup binds the window itself.
    EXPECT_TRUE(m_app->Startup());
    EXPECT_EQ(0, m_app->GetSystemCursorCount());
    EXPECT_TRUE(m_app->IsDeviceUsable());
    EXPECT_NE(nullptr, m_app->GetSoundDriver());
    ASSERT_FALSE(m_app->calls.empty());
    EXPECT_EQ("LoadStringTable Global", m_app->calls[0]);
    m_app->Shutdown();
    // Shutdown undoes the change that Startup made to the cursor count, from 0 back to 1, and
    // unloads the string table as its last recorded call.
    EXPECT_EQ(1, m_app->GetSystemCursorCount());
    EXPECT_EQ(nullptr, m_app->GetSoundDriver());
    EXPECT_EQ("UnloadStringTable Global", m_app->calls.back());
}
} // namespace
