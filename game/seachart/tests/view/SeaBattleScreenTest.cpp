// The sea-battle screen over its view: the view made and dropped, the camera's clamp, the mouse codes and the
// signals, and the zoom steps.

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Application.h"
#include "BattleViewRig.h"
#include "CInGameController.h"
#include "SeaBattle.h"
#include "SeaBattleScreen.h"
#include "Stadt.h"
#include "TimerManager.h"
#include "WindowManager.h"
#include "World.h"
#include "platform/win32/window/Win32Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

namespace
{
// Stands in for the application so that a test chooses the display size. Both sizes are plain
// fields that can be written before the screen is built; 1024 by 768 holds unless a test changes
// them.
class CScreenApplication : public NK2dLib::CApplication
{
public:
    std::int32_t GetScreenWidth() override { return width; }
    std::int32_t GetScreenHeight() override { return height; }
    std::int32_t width = 1024;
    std::int32_t height = 768;
};

// Builds the library's globals and the battle view rig around each test, and takes them down again
// in the reverse order. The screen itself is not part of the set-up: it comes from the first call
// to Screen(), so a test can still alter the display size or the drawable factory before that.
class SeaBattleScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World::Reset();
        // The real application pointer is kept so that TearDown can put it back; the replacement
        // is in place before the managers are created.
        m_savedApplication = std::exchange(NK2dLib::g_pApplication, &m_application);
        // Window ids restart at 1 for each test, so ids handed out by an earlier test have no
        // effect on this one.
        NK2dLib::CWindowManager::SetNextId(1);
        NK2dLib::g_pTimerManager = new NK2dLib::CTimerManager;
        NK2dLib::g_pWindowManager = new NK2dLib::CWindowManager;
        NK2dLib::g_pWindowManager->Init();
        NK2dLib::g_pDrawableFactory = new NK2dLib::CDrawableFactory;
        // The rig has to come after the drawable factory, because it is what makes the view's
        // class known there: with a fresh factory put in after the rig, Init throws.
        m_rig = std::make_unique<NBattleViewRig::CBattleViewRig>();
    }
    void TearDown() override
    {
        // A test may have closed the screen itself, so Close has to accept a second call. The
        // pointer is null when a test never called Screen().
        if (m_screen)
            m_screen->Close();
        m_screen.reset();
        // Runs one more window manager frame once the screen is gone; the manager, the factory and
        // the rig must all still exist at this point.
        NK2dLib::g_pWindowManager->UpdateFrame();
        m_rig.reset();
        delete NK2dLib::g_pDrawableFactory;
        NK2dLib::g_pDrawableFactory = nullptr;
        delete NK2dLib::g_pWindowManager;
        NK2dLib::g_pWindowManager = nullptr;
        delete NK2dLib::g_pTimerManager;
        NK2dLib::g_pTimerManager = nullptr;
        NK2dLib::g_pApplication = m_savedApplication;
        World::Reset();
        // The overlay selection is global and outlives the fixture, so it is switched off here to
        // keep it from leaking into the next test.
        ShipSelectionOverlays::Get().Activate(ShipSelectionOverlays::Off, 0, 0, 0, 0);
    }

    // Stores a new sea battle in the world and returns its slot, which is the number ShowBattle
    // takes. Call it only after SetUp has reset the world.
    static std::uint16_t MakeBattle(bool town)
    {
        // A town battle refers to town 0, so one town must exist. It is added only once, and later
        // town battles in the same test share it.
        if (town && World::GetTownCount() == 0)
            World::AddStadt(new CStadt());
        auto* battle = new SeaBattle();
        const std::uint16_t slot = World::StoreBattle(battle, BATTLE_KIND_SEA);
        battle->battleIndex = slot;
        // Index 0 is the town added above; 255 marks a battle on the open sea.
        battle->town = town ? 0 : 255;
        battle->stepCounter = 60;
        return slot;
    }
    // Creates and initialises the screen on first use and returns the same one afterwards, so
    // repeated calls within a test act on one screen and one view.
    CSeaBattleScreen& Screen()
    {
        if (!m_screen)
        {
            m_screen = std::make_unique<CSeaBattleScreen>(1);
            m_screen->Init(nullptr);
        }
        return *m_screen;
    }

    CScreenApplication m_application;
    NK2dLib::CApplication* m_savedApplication = nullptr;
    std::unique_ptr<NBattleViewRig::CBattleViewRig> m_rig;
    std::unique_ptr<CSeaBattleScreen> m_screen;
};

TEST_F(SeaBattleScreenTest, InitPutsTheViewOverTheDisplayAndCloseDropsIt)
{
    EXPECT_EQ(nullptr, g_pSeaBattleView);
    CSeaBattleScreen& screen = Screen();
    CSeaBattleView* view = screen.GetView();
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(view, g_pSeaBattleView);
    EXPECT_EQ(view, screen.GetScreen());
    EXPECT_EQ("SeaBattleView", view->GetWindowName());
    EXPECT_EQ(NK2dLib::CScreenRect(0, 0, 1024, 768), view->GetRect());
    EXPECT_TRUE(view->IsCreated());
    EXPECT_TRUE(view->IsEnabled());
    EXPECT_EQ(0xFFFF, CSeaBattleScreen::GetBattleNumber());
    const std::uint16_t battle = MakeBattle(false);
    screen.ShowBattle(battle);
    EXPECT_EQ(battle, CSeaBattleScreen::GetBattleNumber());
    EXPECT_TRUE(view->IsVisible());
    // Showing a battle also makes the rig's ships the current ships scene; the last check below
    // shows that Close clears it again.
    EXPECT_EQ(&m_rig->facade.ships, GetShipsScene());
    screen.Close();
    EXPECT_EQ(nullptr, g_pSeaBattleView);
    EXPECT_EQ(nullptr, screen.GetScreen());
    EXPECT_EQ(nullptr, GetShipsScene());
}

TEST_F(SeaBattleScreenTest, WithoutTheViewsClassInitRaises)
{
    // A new, empty factory no longer knows the view's class. TearDown deletes this replacement
    // through the same global pointer.
    delete NK2dLib::g_pDrawableFactory;
    NK2dLib::g_pDrawableFactory = new NK2dLib::CDrawableFactory;
    // A local screen is used instead of Screen(), so m_screen stays null and TearDown does not try
    // to close a screen whose Init failed.
    CSeaBattleScreen screen(1);
    EXPECT_THROW(screen.Init(nullptr), std::runtime_error);
    EXPECT_EQ(nullptr, g_pSeaBattleView);
}

TEST_F(SeaBattleScreenTest, TheCameraIsClampedToTheBattleArea)
{
    struct SCase
    {
        bool town;
        std::int32_t x, y;
        std::int32_t cx, cy;
    };
    // 800 × 600 at zoom 1.5: half a display is 600 × 450 battle units.
    const SCase cases[] = {
        {false, 100, 100, 600, 450}, {false, 7900, 7900, 7400, 7550}, {false, 4000, 3000, 4000, 3000},
        {true, 100, 100, 600, 450},  {true, 3900, 3900, 3400, 3550},  {true, 600, 450, 600, 450},
    };
    // The size must be set before the first Screen() call, since the view takes its rectangle from
    // the display during Init.
    m_application.width = 800;
    m_application.height = 600;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + (c.town ? " town" : " open sea"));
        Screen().ShowBattle(MakeBattle(c.town));
        // The expected limits hold only at zoom 1.5, so a different starting zoom ends the test
        // here instead of showing up as wrong positions.
        ASSERT_FLOAT_EQ(1.5f, Screen().GetView()->GetZoom());
        Screen().SetCameraPosition(c.x, c.y);
        EXPECT_EQ(NK2dLib::CScreenPoint(c.cx, c.cy), Screen().GetCameraPosition());
    }
}

TEST_F(SeaBattleScreenTest, ShowingABattleRequestsTheCentreRightOfTheMiddle)
{
    Screen().ShowBattle(MakeBattle(false));
    // The middle of the 8000-unit sea is 4000, and the centre lies 256 units to the right of it.
    // The town case below has the same offset from 2000.
    EXPECT_EQ(NK2dLib::CScreenPoint(4256, 4000), Screen().GetCameraPosition());
    Screen().ShowBattle(MakeBattle(true));
    EXPECT_EQ(NK2dLib::CScreenPoint(2256, 2000), Screen().GetCameraPosition());
}

TEST_F(SeaBattleScreenTest, MouseMessagesReachTheViewAsCodesAndTheRightButtonIsSignalled)
{
    CSeaBattleScreen& screen = Screen();
    screen.ShowBattle(MakeBattle(false));
    int pressed = 0;
    int released = 0;
    screen.rightButtonPressed.connect([&] { ++pressed; });
    screen.rightButtonReleased.connect([&] { ++released; });
    struct SCase
    {
        std::uint32_t type;
        std::uint32_t buttons;
        int pressed, released;
    };
    // The expected counts are running totals across the rows, not counts per message. Button 1
    // leaves both at 0; button 2 raises pressed on the way down and released on the way up.
    const SCase cases[] = {
        {NK2dLib::MSG_MOUSEMOVE, 0, 0, 0},  {NK2dLib::MSG_BUTTONDOWN, 1, 0, 0}, {NK2dLib::MSG_BUTTONUP, 1, 0, 0},
        {NK2dLib::MSG_BUTTONDOWN, 2, 1, 0}, {NK2dLib::MSG_BUTTONUP, 2, 1, 1},
    };
    std::int16_t x = 10;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.type);
        NK2dLib::CMouseMessage message(c.type, c.buttons, x, 20, 0, 0, 0, 0);
        // The filter returns false even for the messages it acts on, so they are still passed on
        // to the view.
        EXPECT_FALSE(screen.FilterMessage(screen.GetView(), message));
        EXPECT_EQ(NK2dLib::CScreenPoint(x, 20), screen.GetView()->GetMousePosition());
        EXPECT_EQ(c.pressed, pressed);
        EXPECT_EQ(c.released, released);
        // Each message gets a new x, so a position left over from the previous message would fail
        // the check.
        ++x;
    }
}

TEST_F(SeaBattleScreenTest, TheWheelStepsTheZoomAndReportsIt)
{
    CSeaBattleScreen& screen = Screen();
    screen.ShowBattle(MakeBattle(false));
    std::vector<float> zooms;
    screen.zoomChanged.connect([&](float zoom, std::int32_t, std::int32_t) { zooms.push_back(zoom); });
    screen.ZoomStep(0);
    EXPECT_TRUE(zooms.empty());
    // A negative wheel amount zooms out: the target goes from level 3 to level 4, and the zoom
    // moves one step from 1.5 to 1.6. A zero amount, as above, reports nothing.
    screen.ZoomStep(-120);
    EXPECT_EQ(4, screen.GetView()->GetTargetZoomLevel());
    ASSERT_EQ(1u, zooms.size());
    EXPECT_NEAR(1.6f, zooms[0], 1e-5f);
    // Zooming in turns the target back while the step out runs; the zoom stays where the step left it.
    screen.ZoomStep(120);
    EXPECT_EQ(3, screen.GetView()->GetTargetZoomLevel());
    ASSERT_EQ(2u, zooms.size());
    EXPECT_NEAR(1.6f, zooms[1], 1e-5f);
}

TEST_F(SeaBattleScreenTest, TheViewsSignalsComeBackWithTheLastSlotsResult)
{
    CSeaBattleScreen& screen = Screen();
    CSeaBattleView& view = *screen.GetView();
    // With no slot connected to the screen's signals, the view's signals give 0.
    EXPECT_EQ(0, view.pointSignal.emit(NK2dLib::CScreenPoint(1, 2), 3));
    EXPECT_EQ(0, view.rectSignal.emit(NK2dLib::CScreenRect(0, 0, 1, 1), 3));
    NK2dLib::CScreenPoint seen;
    std::uint32_t code = 0;
    screen.battlePointSignal.connect(
        [&](NK2dLib::CScreenPoint point, std::uint32_t c)
        {
            seen = point;
            code = c;
            return 5;
        });
    // Both slots run, as the captured point and code show, but the result is that of the slot
    // connected last: 7, not 5.
    screen.battlePointSignal.connect([](NK2dLib::CScreenPoint, std::uint32_t) { return 7; });
    screen.battleRectSignal.connect([](NK2dLib::CScreenRect, std::uint32_t) { return 9; });
    EXPECT_EQ(7, view.pointSignal.emit(NK2dLib::CScreenPoint(1, 2), 3));
    EXPECT_EQ(NK2dLib::CScreenPoint(1, 2), seen);
    EXPECT_EQ(3u, code);
    EXPECT_EQ(9, view.rectSignal.emit(NK2dLib::CScreenRect(0, 0, 1, 1), 3));
}

TEST_F(SeaBattleScreenTest, EveryDrawnFrameReportsTheCamera)
{
    CSeaBattleScreen& screen = Screen();
    screen.ShowBattle(MakeBattle(false));
    std::vector<std::pair<std::int16_t, std::int16_t>> moved;
    screen.cameraMoved.connect([&](std::int16_t x, std::int16_t y) { moved.emplace_back(x, y); });
    NK2dLib::CDrawMessage begin(NK2dLib::MSG_DRAWBEGIN, nullptr);
    screen.FilterMessage(screen.GetView(), begin);
    // The camera has not moved between the two messages, yet the second one is reported as well.
    screen.FilterMessage(screen.GetView(), begin);
    NK2dLib::CScreenPoint centre;
    screen.GetView()->GetCameraCentre(centre);
    ASSERT_EQ(2u, moved.size());
    EXPECT_EQ(std::make_pair(static_cast<std::int16_t>(centre.x), static_cast<std::int16_t>(centre.y)), moved[1]);
}

// The keys reach the screen as the player presses them: through SDL into the window layer's key table, which the
// frame reads asynchronously.
class SeaBattleScreenKeyTest : public SeaBattleScreenTest
{
protected:
    void SetUp() override
    {
        // The base set-up must run first, as the window and the controller are created on top of
        // its managers.
        SeaBattleScreenTest::SetUp();
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "VendralBattleKeys";
        ASSERT_NE(0, RegisterClassExA(&windowClass));
        m_window = CreateWindowExA(0, "VendralBattleKeys", "Vendral", WS_POPUP, 0, 0, 320, 200, nullptr, nullptr,
                                   nullptr, nullptr);
        ASSERT_NE(nullptr, m_window);
        m_controller = std::make_unique<CInGameController>();
    }
    void TearDown() override
    {
        // The controller goes while the managers still exist, and the window layer is reset only
        // after the screen has been closed.
        m_controller.reset();
        SeaBattleScreenTest::TearDown();
        // Drops the window, the key table and what the keys posted.
        NWin32::ResetWindowLayer();
    }
    // Queues a key event addressed to the test window. The key counts as held until the matching
    // release is sent, so one call can cover several frames.
    void Key(SDL_Scancode scancode, bool down)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = SDL_GetWindowID(NWin32::SdlWindowFromHwnd(m_window));
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        // SDL_PushEvent returns 1 when the event is queued, 0 when a filter drops it and a
        // negative value on failure. A failed assertion leaves only this helper, not the calling
        // test.
        ASSERT_EQ(1, SDL_PushEvent(&event));
    }
    // Stands for one drawn frame: the draw-begin message is where the screen reads the keys, steps
    // the zoom and reports the camera.
    void Frame()
    {
        NK2dLib::CDrawMessage begin(NK2dLib::MSG_DRAWBEGIN, nullptr);
        Screen().FilterMessage(Screen().GetView(), begin);
    }

    HWND m_window = nullptr;
    std::unique_ptr<CInGameController> m_controller;
};

TEST_F(SeaBattleScreenKeyTest, PageKeysStepTheZoomOnlyWhileNoDialogIsOpenAndPageDownWins)
{
    CSeaBattleScreen& screen = Screen();
    screen.ShowBattle(MakeBattle(false));
    CSeaBattleView& view = *screen.GetView();
    std::vector<float> zooms;
    int moved = 0;
    screen.zoomChanged.connect([&](float zoom, std::int32_t, std::int32_t) { zooms.push_back(zoom); });
    screen.cameraMoved.connect([&](std::int16_t, std::int16_t) { ++moved; });

    // Held Page Up: one step in a frame, from 1.5 a fifth of the way to 1.0.
    Key(SDL_SCANCODE_PAGEUP, true);
    Frame();
    EXPECT_EQ(2, view.GetTargetZoomLevel());
    ASSERT_EQ(1u, zooms.size());
    EXPECT_NEAR(1.4f, zooms[0], 1e-5f);
    Key(SDL_SCANCODE_PAGEUP, false);
    Frame();
    // Runs the rest of the zoom animation directly on the view, so the next part starts from
    // exactly 1.0 with no key held.
    while (view.AnimateZoom())
    {
    }
    ASSERT_EQ(1.0f, view.GetZoom());

    // A dialog open: neither key nor the running animation steps the zoom, but the camera is reported.
    zooms.clear();
    moved = 0;
    // Sets the target to level 3 while the zoom is still 1.0, which leaves an animation pending
    // for the dialog to hold back.
    view.ZoomOut();
    m_controller->RegisterDialog("Dialog");
    Key(SDL_SCANCODE_PAGEUP, true);
    Key(SDL_SCANCODE_PAGEDOWN, true);
    for (int frame = 0; frame < 3; ++frame)
        Frame();
    EXPECT_TRUE(zooms.empty());
    EXPECT_EQ(3, moved);
    EXPECT_EQ(1.0f, view.GetZoom());
    EXPECT_EQ(3, view.GetTargetZoomLevel());

    // Both held once the dialog is gone: out, never in.
    m_controller->UnregisterDialog("Dialog");
    Frame();
    ASSERT_EQ(1u, zooms.size());
    // The pending animation resumes with one step towards 1.5, from 1.0 to 1.1.
    EXPECT_NEAR(1.1f, zooms[0], 1e-5f);
    // Starts at 1 for the frame just run. The limit of 12 ends the loop if the target never gets
    // to level 4; the check after it then fails.
    int frames = 1;
    for (; frames < 12 && view.GetTargetZoomLevel() < 4; ++frames)
        Frame();
    EXPECT_EQ(4, view.GetTargetZoomLevel());
    // One step out in every frame.
    EXPECT_EQ(static_cast<std::size_t>(frames), zooms.size());
    for (std::size_t i = 1; i < zooms.size(); ++i)
        EXPECT_GT(zooms[i], zooms[i - 1]) << i;
    // Three frames passed under the dialog and the rest after it, with one camera report for each.
    EXPECT_EQ(3 + frames, moved);
    Key(SDL_SCANCODE_PAGEUP, false);
    Key(SDL_SCANCODE_PAGEDOWN, false);
}
} // namespace
