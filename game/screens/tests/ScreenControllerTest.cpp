// The base of every game screen: its layout through the factory, showing, placing, the modal background and the
// closed signal; and the layouts the in-game controller's view screens load.

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "WindowFixture.h"

#include "DateGoldBarScreen.h"
#include "KonsoleScreen.h"
#include "ScreenController.h"
#include "ScreenWriter.h"
#include "SideMenuScreen.h"
#include "SidemenuMinimapScreen.h"
#include "TempFolder.h"
#include "ScrollObject.h"
#include "TopMenusScreen.h"
#include "TopmenuStadtInfosScreen.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
// Layouts are written as real files in a folder and loaded back by the same relative name, so the
// tests go through the writer and the loader together. The window manager, the event log and the
// frame step come from the fixture beneath.
class ScreenControllerTest : public WindowFixture
{
protected:
    // The screens closed without a frame after them are deleted by its deferred work.
    void TearDown() override
    {
        // The frame runs before the base tears down, because the deferred deletions need the
        // window manager that the base still holds.
        NextFrame();
        WindowFixture::TearDown();
    }
    // A layout of one screen drawable of that size under the name, in the test's folder.
    void WriteLayout(const std::string& file, const std::string& name, std::int32_t width, std::int32_t height)
    {
        // Only the name and the size are set. The other fields keep the record's defaults and
        // there are no children, so a test sees one top-level drawable per layout.
        SScreenDrawable top;
        top.windowName = name;
        top.width = width;
        top.height = height;
        const std::vector<std::uint8_t> bytes = WriteScreenFile(top);
        // The layout is binary. Building the string from two iterators takes its length from the
        // vector, so a zero byte inside does not cut the file short.
        m_folder.Write(file, std::string(bytes.begin(), bytes.end()));
    }
    // The drawing position of a top-level drawable once the frame has done its deferred work.
    std::ptrdiff_t ZIndex(const CDrawable* drawable) const
    {
        // A higher index is nearer the front. A drawable that is not in the list gives the list's
        // size, one past the last index, and not a negative number.
        const std::vector<CDrawable*>& order = NK2dLib::g_pWindowManager->GetZOrder();
        return std::find(order.begin(), order.end(), drawable) - order.begin();
    }

    // The test framework builds a new fixture for each test, so a layout written by one test is
    // not there for the next.
    CCurrentTempFolder m_folder{"screencontroller"};
};
} // namespace

TEST_F(ScreenControllerTest, ALoadedLayoutIsCreatedAndShownHiddenAndClosedThroughTheController)
{
    WriteLayout("Optionen.screen", "Optionen", 300, 200);
    ScreenController screen;
    EXPECT_EQ(screen.GetName(), "");
    EXPECT_EQ(screen.GetParent(), nullptr);
    CDrawable* root = screen.LoadScreen(nullptr, "Optionen.screen");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(screen.GetScreen(), root);
    EXPECT_TRUE(root->IsCreated());
    EXPECT_EQ(Wm().FindDrawable("Optionen"), root);
    EXPECT_TRUE(screen.IsVisible());
    screen.Hide();
    EXPECT_FALSE(screen.IsVisible());
    EXPECT_FALSE(root->IsVisible());
    screen.Show();
    EXPECT_TRUE(screen.IsVisible());

    screen.Close();
    // The controller forgets its screen within Close, while the drawable's destruction is checked
    // only after a frame has done the deferred work.
    EXPECT_EQ(screen.GetScreen(), nullptr);
    EXPECT_FALSE(screen.IsVisible());
    NextFrame();
    EXPECT_EQ(Wm().FindDrawable("Optionen"), nullptr) << "destroyed with the close";
    // A second Close finds no screen and must pass quietly, since an owner may close a screen that
    // is already closed.
    screen.Close();
}

TEST_F(ScreenControllerTest, WithoutItsLayoutEveryOperationDoesNothing)
{
    ScreenController screen;
    EXPECT_EQ(screen.LoadScreen(nullptr, "missing.screen"), nullptr);
    EXPECT_EQ(screen.GetScreen(), nullptr);
    // Show must not merely set a flag: with no drawable behind it the controller still reports
    // itself as not visible.
    screen.Show();
    EXPECT_FALSE(screen.IsVisible());
    screen.CenterOnDisplay();
    screen.MoveTo(CScreenPoint(5, 5));
    screen.MoveBy(1, 1);
    screen.SetModal(true);
    EXPECT_EQ(screen.GetModalBackground(), nullptr);
    screen.Close();
    EXPECT_EQ(screen.GetScreen(), nullptr);
}

TEST_F(ScreenControllerTest, CentringOnTheDisplayTruncatesTowardZero)
{
    // The sizes larger than the display tell truncation from rounding down. A width of 801 gives
    // (800 - 801) / 2 = 0 where rounding down gives -1, and 803 x 605 gives -3 / 2 = -1 and -5 / 2
    // = -2.
    struct SCase
    {
        std::int32_t width, height, x, y;
    };
    // The display is 800 x 600.
    const SCase cases[] = {
        {640, 480, 80, 60}, {801, 600, 0, 0}, {800, 600, 0, 0}, {803, 605, -1, -2}, {2, 1, 399, 299},
    };
    for (const SCase& c : cases)
    {
        // Each case has its own window name, such as S640x480, so a screen closed in the previous
        // round and still awaiting its frame cannot be mistaken for this one.
        const std::string name = "S" + std::to_string(c.width) + "x" + std::to_string(c.height);
        WriteLayout(name + ".screen", name, c.width, c.height);
        ScreenController screen;
        ASSERT_NE(screen.LoadScreen(nullptr, (name + ".screen").c_str()), nullptr) << name;
        screen.CenterOnDisplay();
        EXPECT_EQ(screen.GetScreen()->GetPosition(), CScreenPoint(c.x, c.y)) << name;
        screen.Close();
    }
}

// On a display of 1024 x 768 the same arithmetic: (1024 - 400) / 2 and (768 - 300) / 2.
TEST_F(ScreenControllerTest, CentringFollowsTheDisplaySize)
{
    class CLargeDisplay : public CTestApplication
    {
    public:
        std::int32_t GetScreenWidth() override { return 1024; }
        std::int32_t GetScreenHeight() override { return 768; }
    };
    WriteLayout("l.screen", "Large", 400, 300);
    ScreenController screen;
    // The load is asserted before the global application is replaced. A failed ASSERT returns from
    // the test, and after the swap that would leave the global pointing at a dead local.
    ASSERT_NE(screen.LoadScreen(nullptr, "l.screen"), nullptr);
    CLargeDisplay display;
    NK2dLib::g_pApplication = &display;
    // The move goes to the drawable as a position message through the application.
    std::vector<std::string> moves;
    struct CWatch : CObject
    {
        // The filter object has no name and no parent; it keeps a reference to the test's list,
        // which therefore has to outlive it.
        explicit CWatch(std::vector<std::string>& seen) : CObject("", nullptr), moves(seen) {}
        bool FilterMessage(CObject* target, CMessage& message) override
        {
            if (auto* position = dynamic_cast<CPositionMessage*>(&message))
                moves.push_back(static_cast<CDrawable*>(target)->GetWindowName() + " " +
                                std::to_string(position->GetX()) + " " + std::to_string(position->GetY()));
            // Returning false lets the message go on to its target. Otherwise the drawable would
            // not move and the position check below would fail.
            return false;
        }
        std::vector<std::string>& moves;
    } watch(moves);
    display.AddMessageFilter(&watch);
    screen.CenterOnDisplay();
    // The filter is taken out before the fixture's application returns, so the local display holds
    // no pointer to the watcher when both go out of scope.
    display.RemoveMessageFilter(&watch);
    NK2dLib::g_pApplication = m_application.get();
    EXPECT_EQ(screen.GetScreen()->GetPosition(), CScreenPoint(312, 234));
    // The list is compared whole, so a second position message or one for another drawable fails
    // the test as well.
    EXPECT_EQ(moves, std::vector<std::string>{"Large 312 234"});
    screen.Close();
}

TEST_F(ScreenControllerTest, MovingGoesToAPointOrByAnOffset)
{
    WriteLayout("m.screen", "Moved", 100, 100);
    ScreenController screen;
    ASSERT_NE(screen.LoadScreen(nullptr, "m.screen"), nullptr);
    screen.MoveTo(CScreenPoint(30, 40));
    EXPECT_EQ(screen.GetScreen()->GetPosition(), CScreenPoint(30, 40));
    screen.MoveBy(-5, 7);
    EXPECT_EQ(screen.GetScreen()->GetPosition(), CScreenPoint(25, 47));
    // From where it stands each time.
    screen.MoveTo(CScreenPoint(10, 10));
    // Two equal offsets from (10, 10) pass through (5, 17) and end at (0, 24). Offsets taken from
    // the point of the last MoveTo would end at (5, 17).
    screen.MoveBy(-5, 7);
    screen.MoveBy(-5, 7);
    EXPECT_EQ(screen.GetScreen()->GetPosition(), CScreenPoint(0, 24));
    screen.Close();
}

// A press beside the screen meets the background, never the drawable behind it; without the background it does.
TEST_F(ScreenControllerTest, APressOnTheModalBackgroundReachesNothingBehindIt)
{
    // This drawable fills the display, so a press beside the screen, which covers x 250 to 549 and
    // y 200 to 399, lands on it unless something lies between.
    Make("Behind", 0, 0, 800, 600);
    WriteLayout("o.screen", "Optionen", 300, 200);
    ScreenController screen;
    ASSERT_NE(screen.LoadScreen(nullptr, "o.screen"), nullptr);
    screen.MoveTo(CScreenPoint(250, 200));
    const auto press = [this](int x, int y)
    {
        // The frame comes first so that a background just added or removed has taken its place in
        // the drawing order before the press is delivered.
        NextFrame();
        Wm().OnMouseMove(CScreenPoint(x, y));
        Wm().OnLeftButtonDown();
        Wm().OnLeftButtonUp();
        const bool reached = std::find(log.begin(), log.end(), "Behind:4/1/1") != log.end();
        // Clearing the log makes the next press answer for itself and not for an entry left by an
        // earlier one.
        log.clear();
        return reached;
    };
    EXPECT_TRUE(press(20, 20)) << "the drawable behind takes a press without the background";
    screen.SetModal(true);
    EXPECT_FALSE(press(20, 20));
    // The last pixel of the 800 x 600 display shows that the background reaches the far corner.
    EXPECT_FALSE(press(799, 599));
    screen.SetModal(false);
    EXPECT_TRUE(press(20, 20));
    screen.Close();
}

TEST_F(ScreenControllerTest, TheModalBackgroundCoversTheDisplayBehindTheScreenAndGoesWithIt)
{
    WriteLayout("o.screen", "Optionen", 300, 200);
    ScreenController screen;
    ASSERT_NE(screen.LoadScreen(nullptr, "o.screen"), nullptr);
    NextFrame();
    // Switching the modal state off when it was never on must neither create a background nor
    // fail.
    screen.SetModal(false);
    EXPECT_EQ(screen.GetModalBackground(), nullptr);

    screen.SetModal(true);
    CDrawable* background = screen.GetModalBackground();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->GetWindowName(), "OptionenMODAL_BG");
    EXPECT_EQ(background->GetClassName(), "CDrawable");
    EXPECT_EQ(background->GetParent(), nullptr);
    EXPECT_TRUE(background->IsCreated());
    EXPECT_EQ(background->GetPosition(), CScreenPoint(0, 0));
    EXPECT_EQ(background->GetRect(), CScreenRect(0, 0, 800, 600));
    NextFrame();
    EXPECT_EQ(ZIndex(background) + 1, ZIndex(screen.GetScreen())) << "directly behind the screen";

    // Asking twice must keep the same drawable, since a second one under the same name would be
    // left behind when the first is removed.
    screen.SetModal(true);
    EXPECT_EQ(screen.GetModalBackground(), background) << "one background";
    NextFrame();
    EXPECT_EQ(ZIndex(background) + 1, ZIndex(screen.GetScreen()));

    screen.SetModal(false);
    EXPECT_EQ(screen.GetModalBackground(), nullptr);
    NextFrame();
    EXPECT_EQ(Wm().FindDrawable("OptionenMODAL_BG"), nullptr);

    // The background is made anew after its removal, this time to show that Close takes it away
    // without a SetModal(false) before it.
    screen.SetModal(true);
    ASSERT_NE(screen.GetModalBackground(), nullptr);
    screen.Close();
    EXPECT_EQ(screen.GetModalBackground(), nullptr);
    NextFrame();
    EXPECT_EQ(Wm().FindDrawable("OptionenMODAL_BG"), nullptr) << "closed together with the screen";
}

TEST_F(ScreenControllerTest, TheClosedSignalCallsItsSlotsInOrderAndDeletesNothing)
{
    WriteLayout("c.screen", "Closing", 10, 10);
    auto screen = std::make_unique<ScreenController>();
    ASSERT_NE(screen->LoadScreen(nullptr, "c.screen"), nullptr);
    std::string calls;
    screen->ConnectClosed([&calls] { calls += "a"; });
    screen->ConnectClosed([&calls] { calls += "b"; });
    screen->EmitClosed();
    EXPECT_EQ(calls, "ab");
    // Emitting only notifies: the screen is still loaded, and closing or deleting it is left to
    // whoever connected.
    EXPECT_NE(screen->GetScreen(), nullptr);
    // The destructor destroys what is left.
    screen.reset();
    NextFrame();
    EXPECT_EQ(Wm().FindDrawable("Closing"), nullptr);
}

// Each view screen loads the layout its screen names when the archives or the folder hold it, and has no
// screen otherwise.
TEST_F(ScreenControllerTest, TheViewScreensLoadTheirLayouts)
{
    // The top menus' bar rides in a scroll object of the game's classes.
    NK2dLib::g_pDrawableFactory->RegisterDrawableClass("CScrollObject", 138, &LoadDrawableInstance<CScrollObject>,
                                                       &CreateDrawableInstance<CScrollObject>);
    struct SCase
    {
        const char* file;
        // A factory and not an instance, as each case needs two fresh screens: one before its
        // layout exists and one after.
        std::function<ScreenController*()> make;
    };
    const SCase cases[] = {
        {"TOPMENUS_800x600.screen", [] { return new CTopMenusScreen(1); }},
        {"DateGoldBar_800x600.screen", [] { return new CDateGoldBarScreen(1); }},
        {"scripts/KONSOLE_800x600.screen", [] { return new CKonsoleScreen(1); }},
        {"Topmenu_StadtInfos_800x600.screen", [] { return new CTopmenuStadtInfosScreen(1); }},
        {"side_Menu_800x600.screen", [] { return new CSideMenuScreen(1); }},
        {"scripts/Sidemenu_Minimap_800x600.screen", [] { return new CSidemenuMinimapScreen(1); }},
    };
    // This pass has to come before the files are written, because they stay in the folder until
    // the test ends.
    for (const SCase& c : cases)
    {
        std::unique_ptr<ScreenController> without(c.make());
        without->Init(nullptr);
        EXPECT_EQ(without->GetScreen(), nullptr) << c.file;
        without->Close();
    }
    int index = 0;
    for (const SCase& c : cases)
    {
        // The names run from Layout0 to Layout5, so the root's name proves that the screen loaded
        // its own file and not that of another case.
        const std::string name = "Layout" + std::to_string(index++);
        WriteLayout(c.file, name, 50, 50);
        std::unique_ptr<ScreenController> screen(c.make());
        screen->Init(nullptr);
        ASSERT_NE(screen->GetScreen(), nullptr) << c.file;
        EXPECT_EQ(screen->GetScreen()->GetWindowName(), name) << c.file;
        screen->Close();
        EXPECT_EQ(screen->GetScreen(), nullptr) << c.file;
    }
}
