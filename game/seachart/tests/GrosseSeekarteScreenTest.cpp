// The large sea chart's screen over a small world: the view that follows the local player's current convoy, the
// input on the chart in sea coordinates, the town, convoy, route and sign markers with their layers and culling,
// the removals deferred to the draw end, the faders on a chart that closes, and the layouts' templates.
#include "k2d/Src/Messages.h"

#include "GrosseSeekarteScreen.h"

#include "ChartFixture.h"
#include "ChartSession.h"
#include "FixedPoint16.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "RenderData.h"
#include "RoutePoints.h"
#include "SampleScreens.h"
#include "Schiff.h"
#include "ScreenWriter.h"
#include "SeamapClouds.h"
#include "Seekarte.h"
#include "SeekarteFader.h"
#include "SeekarteMiniSelection.h"
#include "SeekarteRoute.h"
#include "SeekarteSchiff.h"
#include "SeekarteStadt.h"
#include "Stadt.h"
#include "Static.h"
#include "TimerManager.h"
#include "ViewportItemList.h"
#include "World.h"

#include <algorithm>
#include <memory>
#include <utility>

using namespace NK2dLib;
using namespace NChartPictures;

namespace
{
using Layer = CGrosseSeekarteScreen::ELayer;
// A sign's key is its kind in the top byte combined with its number in the low 16 bits: storm 1
// has the key 0x01000001, which is 16777217 in the log line and the window names.
constexpr std::uint32_t kStorm = 0x01000000u;
constexpr std::uint32_t kPirate = 0x02000000u;

// Each test starts from a fresh world with two traders and one convoy of the local player, but
// without a screen. A test first changes the layouts or game.ini if it needs to, then calls Open,
// and after that drives the chart through Frame and Mouse instead of a running window loop.
class GrosseSeekarteScreenTest : public ChartFixture
{
protected:
    // The order matters: the base set-up comes first, the layout files must be on disk before Open
    // loads them, and the traders must exist before the session can name one of them as local and
    // a convoy can belong to it.
    void SetUp() override
    {
        ChartFixture::SetUp();
        World::Reset();
        WriteLooks();
        WriteLayouts(NSampleWorld::SeaChartScreens());
        m_player = static_cast<std::uint8_t>(World::AddHaendler());
        m_other = static_cast<std::uint8_t>(World::AddHaendler());
        m_session.SetLocalTraderIndex(m_player);
        // The towns only have to exist in the world. The markers take their place from the
        // coordinates passed to AddTownMarker, not from these, so tests put a marker of town 0 at
        // 4800, 3800.
        for (std::int16_t x : {1000, 1000, 6000})
            Town(x, 1000);
        // The player's first convoy is the one the view follows. At 5000, 4000 it gives the view
        // origin 4728, 3700 that the expected numbers in many of the tests below are built on.
        m_own = Convoy(m_player, 5000, 4000);
    }
    // The screen is closed and destroyed while the window manager and the world still exist. The
    // frame update then carries out the deletions the closing has deferred, and only afterwards do
    // the world and the base fixture go.
    void TearDown() override
    {
        if (m_screen)
            m_screen->Close();
        m_screen.reset();
        g_pWindowManager->UpdateFrame();
        World::Reset();
        ChartFixture::TearDown();
    }

    // Writes the layouts to the current folder under their own file names, replacing those already
    // there. A test that needs an altered layout calls this again before Open, since the files are
    // read when the screen is initialised.
    void WriteLayouts(const std::vector<NSampleWorld::SScreenLayout>& layouts)
    {
        for (const NSampleWorld::SScreenLayout& layout : layouts)
        {
            const std::vector<std::uint8_t> bytes = WriteScreenFile(layout.root);
            // The string is built from an iterator range, so zero bytes inside the binary layout
            // are kept; building it from a character pointer would stop at the first one.
            WriteFile(layout.file, std::string(bytes.begin(), bytes.end()));
        }
    }
    // The viewMoved handler is connected after Init, so m_moves holds only moves made from then
    // on. The closing frame update lets the window manager finish pending work before the test
    // looks at the chart.
    CGrosseSeekarteScreen& Open()
    {
        m_screen = std::make_unique<CGrosseSeekarteScreen>(1);
        m_screen->Init(nullptr);
        m_screen->viewMoved.connect([this](std::int32_t x, std::int32_t y) { m_moves.emplace_back(x, y); });
        g_pWindowManager->UpdateFrame();
        return *m_screen;
    }
    CSeekarte& Chart() const { return *m_screen->GetChart(); }
    static std::uint8_t Town(std::int16_t x, std::int16_t y)
    {
        auto* town = new CStadt;
        town->x = FixedPoint16::FromInt(x);
        town->y = FixedPoint16::FromInt(y);
        return World::AddStadt(town);
    }
    // The ship is made first because the convoy is created around its index. The result is a
    // convoy of one frigate; tests that need a larger one overwrite shipCount without adding
    // ships.
    static std::uint16_t Convoy(std::uint8_t owner, std::int16_t x, std::int16_t y)
    {
        const std::uint16_t ship = World::AddSchiff(World::None8, owner, SCHIFF_FREGATTE);
        World::GetSchiff(ship)->type = SCHIFF_FREGATTE;
        return World::AddKonvoi(x, y, World::None8, owner, ship, CONVOY_PLAYER);
    }
    static CKonvoi& K(std::uint16_t convoy) { return *World::GetKonvoi(convoy); }
    // The chart's drawn frame: the frame update at draw begin, the removals at draw end, the window manager's
    // deferred deletions.
    void Frame()
    {
        CRenderData context(&m_renderer, nullptr, nullptr, 0, 0);
        CDrawMessage begin(MSG_DRAWBEGIN, &context);
        // Both messages go straight to the screen's filter with the chart as their target, so the
        // frame logic runs without the window manager drawing anything. Begin must come before
        // end: the first places and culls the markers, the second takes out those queued for
        // removal.
        m_screen->FilterMessage(&Chart(), begin);
        CDrawMessage end(MSG_DRAWEND, &context);
        m_screen->FilterMessage(&Chart(), end);
        g_pWindowManager->UpdateFrame();
    }
    // Coordinates are relative to the chart's view, not to the sea. The result is the filter's
    // answer, where false means that the message was not consumed and goes on to others.
    bool Mouse(std::uint32_t type, std::uint32_t buttons, std::int16_t x, std::int16_t y)
    {
        CMouseMessage message(type, buttons, x, y, 0, 0, 0, 1);
        return m_screen->FilterMessage(&Chart(), message);
    }
    // Searches the layer's entries by key, which is the town number, the convoy id or a sign's
    // kind combined with its number. It gives nullptr when there is none; a pointer it returns
    // must not be used once that entry has been removed.
    const CTaggedPoint* Entry(Layer layer, std::uint32_t key) const
    {
        for (const CTaggedPoint* item : m_screen->GetLayer(layer).items)
            if (item->key == key)
                return item;
        return nullptr;
    }
    // The screen allocates the array and the caller owns it, so it is held in a unique_ptr while
    // it is copied. Without markers the pointer stays null and the count is 0, which gives an
    // empty vector.
    std::vector<std::uint16_t> Ids() const
    {
        std::uint16_t* ids = nullptr;
        const std::uint32_t count = m_screen->GetConvoyMarkerIds(ids);
        const std::unique_ptr<std::uint16_t[]> held(ids);
        return std::vector<std::uint16_t>(ids, ids + count);
    }
    // The marker's flag on the display, where a click reaches it.
    static CScreenPoint OnFlag(const CSeekarteSchiff& marker)
    {
        CScreenPoint at(0, 0);
        marker.LocalToScreen(at);
        // Two pixels in from the flag's corner lies inside the flag rather than on its edge.
        return CScreenPoint(at.x + marker.GetFlagPosition().x + 2, at.y + marker.GetFlagPosition().y + 2);
    }
    // Pending timers are counted too, so that a fade shows up as soon as it has been started,
    // before the next update of the timer manager.
    std::size_t Timers() const { return m_timers.GetActiveCount() + m_timers.GetPendingCount(); }
    // The chart's children in their order.
    std::int32_t ChildIndex(const CDrawable* drawable) const
    {
        std::int32_t index = 0;
        for (const CObject* child : *Chart().GetChildren())
        {
            if (child == drawable)
                return index;
            ++index;
        }
        return -1;
    }

    // Registers itself as the net game when the fixture is constructed and unregisters when the
    // fixture is destroyed, so it is in place during the whole of SetUp and TearDown.
    CChartSession m_session;
    std::uint8_t m_player = 0;
    std::uint8_t m_other = 0;
    std::uint16_t m_own = 0;
    // Empty until Open is called. TearDown checks for that and then closes the screen, also when
    // the test has closed it already, so closing twice must be tolerated.
    std::unique_ptr<CGrosseSeekarteScreen> m_screen;
    // The origins reported by viewMoved, in order. Nothing empties it between frames, so a test
    // clears it before the step it wants to observe.
    std::vector<std::pair<std::int32_t, std::int32_t>> m_moves;
};
} // namespace

TEST_F(GrosseSeekarteScreenTest, InitBuildsTheChartItsPartsAndTemplates)
{
    CGrosseSeekarteScreen& screen = Open();
    ASSERT_NE(screen.GetChart(), nullptr);
    EXPECT_EQ(screen.GetScreen(), screen.GetChart());
    EXPECT_EQ(Chart().GetRect().Width(), 544);
    EXPECT_EQ(Chart().GetRect().Height(), 600);
    EXPECT_TRUE(Chart().IsVisible());
    EXPECT_EQ(screen.GetMapDir(), "Images\\karte\\images\\") << "no game.ini: the default";
    ASSERT_NE(screen.GetMiniSelection(), nullptr);
    EXPECT_EQ(screen.GetMiniSelection()->GetParent(), &Chart());
    EXPECT_FALSE(screen.GetMiniSelection()->IsVisible());
    ASSERT_NE(screen.GetClouds(), nullptr);
    EXPECT_EQ(screen.GetClouds()->GetRect().Width(), 544);
    EXPECT_NE(screen.GetCrossTemplate(), nullptr);
    for (const CGrosseSeekarteScreen::SSignKind& kind : CGrosseSeekarteScreen::SignKinds())
        EXPECT_NE(screen.GetSignTemplate(kind.kind), nullptr) << kind.templateName;
    EXPECT_FALSE(screen.IsInputEnabled());
    EXPECT_TRUE(screen.IsScrollEnabled());
    EXPECT_EQ(LinesWith("missing"), 0u);

    std::vector<std::pair<std::uint32_t, std::uint16_t>> chosen;
    screen.miniSelectionChosen.connect([&](std::uint32_t button, std::uint16_t convoy)
                                       { chosen.emplace_back(button, convoy); });
    // The signal is emitted by hand in place of a click on a row. The screen has to pass on both
    // values, button 1 and convoy 77, unchanged and once.
    screen.GetMiniSelection()->rowClicked.emit(1, 77);
    EXPECT_EQ(chosen, (std::vector<std::pair<std::uint32_t, std::uint16_t>>{{1, 77}}));
}

TEST_F(GrosseSeekarteScreenTest, TheMapFolderComesFromTheGameIni)
{
    // The file has to be there before Open, because the folder is read during initialisation. The
    // chart must receive the same folder as the screen reports.
    WriteFile("game.ini", "[Seemap]\nMapDir=maps\\sea\\\n");
    EXPECT_EQ(Open().GetMapDir(), "maps\\sea\\");
    EXPECT_EQ(Chart().GetMapDir(), "maps\\sea\\");
}

TEST_F(GrosseSeekarteScreenTest, WithoutItsLayoutTheChartStaysEmptyAndEverySetterDoesNothing)
{
    // SetUp has written the layout, so it is taken away again before the screen is opened.
    std::filesystem::remove("Grosse_Seekarte_800x600.screen");
    CGrosseSeekarteScreen& screen = Open();
    EXPECT_EQ(screen.GetScreen(), nullptr);
    // The failure is logged once when the screen opens. The calls that follow work without a
    // chart: they must neither crash nor leave a marker behind.
    EXPECT_EQ(LinesWith("The sea chart's layout Grosse_Seekarte_800x600.screen cannot be loaded"), 1u);
    screen.AddTownMarker(u"A", 0, 10, 10, 0, 5, false, 0);
    screen.CreateConvoyMarker(m_own, &K(m_own), -1, 0);
    screen.AddSeaSign(kStorm, 1, 10, 10, 0, 0);
    EXPECT_EQ(screen.FindTownMarker(0), nullptr);
    EXPECT_TRUE(Ids().empty());
    EXPECT_EQ(screen.FindSeaSign(kStorm, 1), nullptr);
    screen.UpdateFrame();
    screen.Close();
}

// A 544 x 600 view (display 800 x 600) on the 9728 x 7680 map.
TEST_F(GrosseSeekarteScreenTest, TheViewFollowsTheCurrentConvoyInsideTheMap)
{
    CGrosseSeekarteScreen& screen = Open();
    const struct
    {
        std::int16_t x, y;
        std::int32_t originX, originY;
    } cases[] = {{100, 50, 0, 0}, {9700, 7600, 9184, 7080}, {5000, 4000, 4728, 3700}, {5001, 4000, 4729, 3700}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.x);
        K(m_own).PlaceAt(c.x, c.y);
        m_moves.clear();
        Frame();
        EXPECT_EQ(screen.GetViewOrigin(), CScreenPoint(c.originX, c.originY));
        CScreenPoint offset;
        Chart().GetViewOffset(offset);
        EXPECT_EQ(offset, CScreenPoint(c.originX, c.originY));
        // Each layer keeps a view rectangle of its own for the culling. One that lagged behind the
        // chart's offset would place its markers against an old origin.
        for (std::size_t layer = 0; layer < CGrosseSeekarteScreen::LAYER_COUNT; ++layer)
        {
            EXPECT_EQ(screen.GetLayer(static_cast<Layer>(layer)).view.x, c.originX);
            EXPECT_EQ(screen.GetLayer(static_cast<Layer>(layer)).view.y, c.originY);
        }
        const std::size_t expected = c.x == 100 ? 0 : 1;
        EXPECT_EQ(m_moves.size(), expected) << "the first origin is (0, 0) already";
    }
    // An unchanged origin emits nothing and culls nothing: a marker moved by hand stays where it was put.
    screen.AddTownMarker(u"Stadt", 0, 5000, 4000, 0, 2, false, 0);
    // The origin has not changed since the last case, yet the new marker appears: adding an entry
    // marks its layer for a pass of its own, independent of any view move.
    Frame();
    CSeekarteStadt* town = screen.FindTownMarker(0);
    ASSERT_NE(town, nullptr);
    EXPECT_TRUE(town->IsVisible());
    town->SetPosition(1, 1);
    m_moves.clear();
    Frame();
    EXPECT_TRUE(m_moves.empty());
    EXPECT_EQ(town->GetPosition(), CScreenPoint(1, 1));
    // A move of one pixel is one viewMoved and a culling pass.
    K(m_own).PlaceAt(5002, 4000);
    Frame();
    EXPECT_EQ(m_moves, (std::vector<std::pair<std::int32_t, std::int32_t>>{{4730, 3700}}));
    // The marker's corner is its sea position less the picture's centre, 71 and 50, and less the
    // view origin: 5000 - 71 - 4730 = 199 and 4000 - 50 - 3700 = 250.
    EXPECT_EQ(town->GetPosition(), CScreenPoint(5000 - 71 - 4730, 4000 - 50 - 3700));
}

TEST_F(GrosseSeekarteScreenTest, WithoutAFollowedConvoyTheOriginStaysAndTheFrameGoesOn)
{
    CGrosseSeekarteScreen& screen = Open();
    Frame();
    const CScreenPoint origin = screen.GetViewOrigin();
    for (const auto& breakIt :
         std::vector<std::function<void()>>{[this] { m_session.SetLocalTraderIndex(200); },
                                            [this]
                                            {
                                                // The index broken by the first step is put right
                                                // here, so that this step fails at the convoy and
                                                // not already at the trader.
                                                m_session.SetLocalTraderIndex(m_player);
                                                World::GetHaendler(m_player)->firstKonvoi = 0xFFFF;
                                            },
                                            [this] { World::GetHaendler(m_player)->firstKonvoi = 4000; }})
    {
        breakIt();
        m_moves.clear();
        Frame();
        EXPECT_EQ(screen.GetViewOrigin(), origin);
        EXPECT_TRUE(m_moves.empty());
    }
    // The layers are still culled.
    screen.AddSeaSign(kStorm, 3, origin.x + 100, origin.y + 100, 0, 0);
    Frame();
    EXPECT_TRUE(screen.FindSeaSign(kStorm, 3)->IsVisible());
}

TEST_F(GrosseSeekarteScreenTest, PressesReleasesAndMovesReachTheControllerInSeaCoordinates)
{
    CGrosseSeekarteScreen& screen = Open();
    Frame();
    const CScreenPoint origin = screen.GetViewOrigin();
    std::vector<std::string> heard;
    screen.ConnectSeaClicked(
        [&](std::int32_t x, std::int32_t y, std::uint32_t button)
        { heard.push_back("sea " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(button)); });
    screen.ConnectMouseMoved(
        [&](std::int32_t x, std::int32_t y, std::uint32_t buttons)
        { heard.push_back("move " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(buttons)); });
    // Sea coordinates are the view's coordinates plus the origin. With the origin at 4728, 3700 a
    // press at 10, 20 is reported as 4738, 3720.
    const std::string at = std::to_string(origin.x + 10) + "," + std::to_string(origin.y + 20);
    const std::uint32_t left = CWindowManager::kLeftButton, right = CWindowManager::kRightButton;

    // The right button reports on the press and again on the release, both times as button 2. Both
    // messages are passed on unconsumed.
    EXPECT_FALSE(Mouse(MSG_BUTTONDOWN, right, 10, 20));
    EXPECT_TRUE(screen.IsRightButtonDown());
    EXPECT_FALSE(screen.IsLeftButtonDown());
    EXPECT_FALSE(Mouse(MSG_BUTTONUP, right, 10, 20));
    EXPECT_FALSE(screen.IsRightButtonDown());
    EXPECT_EQ(heard, (std::vector<std::string>{"sea " + at + " 2", "sea " + at + " 2"}));
    heard.clear();

    Mouse(MSG_BUTTONDOWN, left, 10, 20);
    EXPECT_TRUE(screen.IsLeftButtonDown());
    EXPECT_FALSE(screen.IsRightButtonDown());
    EXPECT_TRUE(heard.empty()) << "a left press alone reports nothing";
    Mouse(MSG_BUTTONUP, left, 10, 20);
    EXPECT_FALSE(screen.IsLeftButtonDown());
    // A release that names both buttons. Together with the left release before it there are
    // exactly two reports, button 1 and then button 2; a left release reported twice would show up
    // as a third.
    Mouse(MSG_BUTTONUP, left | right, 10, 20);
    EXPECT_EQ(heard, (std::vector<std::string>{"sea " + at + " 1", "sea " + at + " 2"}));
    heard.clear();

    // Moves are reported whether or not a button is held. The button mask goes through as it came,
    // 1 for left, 2 for right and 3 for both.
    for (std::uint32_t buttons : {0u, left, right, left | right})
        Mouse(MSG_MOUSEMOVE, buttons, 10, 20);
    EXPECT_EQ(heard, (std::vector<std::string>{"move " + at + " 0", "move " + at + " 1", "move " + at + " 2",
                                               "move " + at + " 3"}));
}

TEST_F(GrosseSeekarteScreenTest, TownMarkerClicksAndItsSquareButtonReachTheController)
{
    CGrosseSeekarteScreen& screen = Open();
    screen.AddTownMarker(u"Stadt", 1, 5000, 4000, 0, 2, false, 0);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> clicks;
    screen.ConnectTownClicked([&](std::uint8_t town, std::uint32_t flags) { clicks.emplace_back(town, flags); });
    std::vector<std::uint32_t> buttons;
    screen.townButtonClicked.connect([&](std::uint8_t town) { buttons.push_back(town); });
    // The marker's own signals are emitted directly. A left click arrives with the flags 1, a
    // right click with 2, and the square button has a separate signal, so it adds nothing to the
    // clicks.
    CSeekarteStadt& town = *screen.FindTownMarker(1);
    // No key is held on the headless window layer.
    town.leftClicked.emit();
    town.rightClicked.emit();
    town.buttonClicked.emit();
    EXPECT_EQ(clicks, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 1}, {1, 2}}));
    EXPECT_EQ(buttons, std::vector<std::uint32_t>{1});
}

TEST_F(GrosseSeekarteScreenTest, TownMarkersAreClonedPlacedAndCulledByTheirPictureCentre)
{
    CGrosseSeekarteScreen& screen = Open();
    Frame();
    // The first two towns share their x.
    screen.AddTownMarker(u"A", 0, 4800, 3800, 1, 2, true, 3);
    screen.AddTownMarker(u"B", 1, 4800, 3900, 0, 2, false, 1);
    CSeekarteStadt* a = screen.FindTownMarker(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetWindowName(), "Seekarte_Stadt_00000000");
    EXPECT_EQ(a->GetParent(), &Chart());
    EXPECT_EQ(a->GetGroup(), 2);
    EXPECT_EQ(a->GetLayout(), 1);
    EXPECT_EQ(a->GetName(), u"A");
    EXPECT_EQ(a->GetNumber(), 0);
    EXPECT_EQ(a->GetNationFlag(), 3u);
    EXPECT_TRUE(a->IsEnabled());
    EXPECT_FALSE(a->IsVisible()) << "until the next culling pass";
    EXPECT_EQ(Entry(Layer::LAYER_TOWNS, 0)->position, CScreenPoint(4800 - 71, 3800 - 50));
    // Both towns have the entry x 4800 - 71 = 4729, so the index by x must keep several entries
    // under one key. Replacing the first with the second would lose a town from the culling.
    EXPECT_EQ(screen.GetLayer(Layer::LAYER_TOWNS).byX.count(4800 - 71), 2u);
    Frame();
    EXPECT_TRUE(a->IsVisible());
    EXPECT_TRUE(screen.FindTownMarker(1)->IsVisible());
    EXPECT_EQ(a->GetPosition(), CScreenPoint(4800 - 71 - 4728, 3800 - 50 - 3700));
    // The view moves away from both and back.
    K(m_own).PlaceAt(9000, 7000);
    Frame();
    EXPECT_FALSE(a->IsVisible());
    EXPECT_FALSE(screen.FindTownMarker(1)->IsVisible());
    K(m_own).PlaceAt(5000, 4000);
    Frame();
    EXPECT_TRUE(a->IsVisible());
    EXPECT_TRUE(screen.FindTownMarker(1)->IsVisible());

    // The update's order of setters, the state only when it differs, and towns without a marker.
    screen.UpdateTownMarker(0, 3, 4, 2, 1, true, 2);
    EXPECT_EQ(a->GetGroup(), 3);
    EXPECT_EQ(a->GetWare(), 4);
    EXPECT_EQ(a->GetEvent(), 2);
    EXPECT_EQ(a->GetSettlers(), 1);
    EXPECT_TRUE(a->GetMissionMarker());
    EXPECT_EQ(a->GetNationFlag(), 2u);
    screen.SetTownMarkerState(0, 4);
    EXPECT_EQ(a->GetNumber(), 4);
    // Town 9 has no marker. Updating it must change nothing and, above all, must not create one.
    screen.UpdateTownMarker(9, 3, 4, 2, 1, true, 2);
    screen.SetTownMarkerState(9, 4);
    EXPECT_EQ(screen.FindTownMarker(9), nullptr);
}

TEST_F(GrosseSeekarteScreenTest, ConvoyMarkersTakeTheConvoysLooksAndTheIconRule)
{
    CGrosseSeekarteScreen& screen = Open();
    const std::uint16_t grouped = Convoy(m_player, 5100, 4000);
    const std::uint16_t foreign = Convoy(m_other, 5200, 4100);
    K(grouped).shipCount = 3;
    K(foreign).shipCount = 5;
    // The view follows the player's own convoy, which now follows the second one. This is the
    // group relation that the icon rule asks for through IsInGroup.
    K(m_own).followTarget = grouped;
    screen.CreateConvoyMarker(m_own, &K(m_own), -1, 1);
    screen.CreateConvoyMarker(grouped, &K(grouped), 7, 2);
    screen.CreateConvoyMarker(foreign, &K(foreign), -1, -1);
    EXPECT_EQ(Ids(), (std::vector<std::uint16_t>{m_own, grouped, foreign}));
    CSeekarteSchiff& own = *screen.FindConvoyMarker(m_own);
    CSeekarteSchiff& theirs = *screen.FindConvoyMarker(foreign);
    EXPECT_EQ(own.GetWindowName(),
              "Seekarte_Schiff_" + std::string(8 - std::to_string(m_own).size(), '0') + std::to_string(m_own));
    EXPECT_TRUE(own.IsSelected());
    EXPECT_FALSE(theirs.IsSelected());
    EXPECT_EQ(own.GetFlag(), 1);
    EXPECT_EQ(screen.FindConvoyMarker(grouped)->GetMarkerValue(), 7);
    // The icon: none for the current convoy, the ship count for one of its group, none for others.
    EXPECT_EQ(own.GetShipIcon(), 0);
    // The expected value asks the convoy itself about the group, so the test checks that the
    // marker agrees with IsInGroup, not what makes up a group.
    EXPECT_EQ(screen.FindConvoyMarker(grouped)->GetShipIcon(), K(m_own).IsInGroup(grouped) ? 3 : 0);
    EXPECT_EQ(theirs.GetShipIcon(), K(m_own).IsInGroup(foreign) ? 5 : 0);
    // The entry stands at the convoy less the marker's anchor.
    CScreenPoint anchor;
    theirs.GetShipCentre(anchor);
    // The stored position is the marker's top left corner. Subtracting the ship's centre puts the
    // ship, not the corner of the picture, on the convoy's place at sea.
    EXPECT_EQ(Entry(Layer::LAYER_CONVOYS, foreign)->position, CScreenPoint(5200 - anchor.x, 4100 - anchor.y));
    screen.HighlightConvoyMarker(foreign, 4);
    EXPECT_TRUE(theirs.IsArrowShown());
    EXPECT_EQ(theirs.GetMarkerValue(), 4);
    screen.UnhighlightConvoyMarker(foreign);
    EXPECT_FALSE(theirs.IsArrowShown());
    // Id 999 has no marker, so both calls must be without effect.
    screen.HighlightConvoyMarker(999, 4);
    screen.UpdateConvoyMarker(999, &K(foreign), -1, -1);
}

TEST_F(GrosseSeekarteScreenTest, ClicksOnOverlappingMarkersReportEveryConvoyUnderTheMouseInXOrder)
{
    CGrosseSeekarteScreen& screen = Open();
    // The marker created first stands further right, at 5102 against 5100. Creation order and x
    // order therefore differ, and the expected list, second before first, can only come from the x
    // order.
    const std::uint16_t first = Convoy(m_other, 5102, 4000);
    const std::uint16_t second = Convoy(m_other, 5100, 4000);
    screen.CreateConvoyMarker(first, &K(first), -1, 0);
    screen.CreateConvoyMarker(second, &K(second), -1, 0);
    Frame();
    CSeekarteSchiff& a = *screen.FindConvoyMarker(first);
    CSeekarteSchiff& b = *screen.FindConvoyMarker(second);
    ASSERT_TRUE(a.IsVisible());
    std::vector<std::pair<std::vector<std::uint16_t>, std::uint32_t>> clicks;
    screen.ConnectConvoysClicked([&](const std::vector<std::uint16_t>& convoys, std::uint32_t flags)
                                 { clicks.emplace_back(convoys, flags); });
    // Both flags lie under a point 2 pixels into the first one's.
    const CScreenPoint point = OnFlag(a);
    // The handler looks up convoys at the mouse position, not at the marker that emitted. That is
    // why both signals report both convoys, and why the position must be set before emitting.
    g_pWindowManager->GetMousePosition() = point;
    a.leftClicked.emit();
    b.rightClicked.emit();
    const std::vector<std::uint16_t> both = {second, first};
    EXPECT_EQ(clicks, (std::vector<std::pair<std::vector<std::uint16_t>, std::uint32_t>>{{both, 1}, {both, 2}}));

    std::vector<std::uint16_t> found;
    screen.FindConvoysAt(point.x, point.y, found, 1);
    EXPECT_EQ(found, both);
    // The same vector is passed again without being cleared. It still holds two ids afterwards, so
    // the search must replace the old content and not append to it.
    screen.FindConvoysAt(point.x, point.y, found, 4);
    EXPECT_EQ(found, both);
    // A half-transparent marker is not hit.
    b.SetAlpha(0x80);
    screen.FindConvoysAt(point.x, point.y, found, 4);
    EXPECT_EQ(found, std::vector<std::uint16_t>{first});
    // Nothing under the mouse: no signal.
    clicks.clear();
    g_pWindowManager->GetMousePosition() = CScreenPoint(500, 590);
    a.leftClicked.emit();
    EXPECT_TRUE(clicks.empty());
}

TEST_F(GrosseSeekarteScreenTest, ARemovalWaitsForTheDrawEndAndAFadeForItsEnd)
{
    CGrosseSeekarteScreen& screen = Open();
    EXPECT_TRUE(Ids().empty());
    // Starts as a non-null value that is never dereferenced, so that the later check proves the
    // screen has written nullptr and has not just left the argument alone.
    std::uint16_t* none = reinterpret_cast<std::uint16_t*>(1);
    EXPECT_EQ(screen.GetConvoyMarkerIds(none), 0u);
    EXPECT_EQ(none, nullptr) << "nothing allocated";

    const std::uint16_t gone = Convoy(m_other, 5100, 4000);
    const std::uint16_t fading = Convoy(m_other, 5200, 4000);
    screen.CreateConvoyMarker(gone, &K(gone), -1, 0);
    screen.CreateConvoyMarker(fading, &K(fading), -1, 0);
    // Kept to read the colour during the fade and to recognise the marker. After the last frame of
    // the loop the marker is deleted, so the pointer must not be dereferenced from there on.
    CSeekarteSchiff* marker = screen.FindConvoyMarker(fading);
    screen.RemoveConvoyMarker(gone, false);
    EXPECT_NE(screen.FindConvoyMarker(gone), nullptr) << "until the draw end";
    // A queued removal leaves the drawable registered under its name as well, so code running
    // before the draw end still finds a complete marker.
    EXPECT_NE(g_pWindowManager->FindDrawable(screen.FindConvoyMarker(gone)->GetWindowName()), nullptr);
    Frame();
    EXPECT_EQ(screen.FindConvoyMarker(gone), nullptr);
    EXPECT_EQ(Entry(Layer::LAYER_CONVOYS, gone), nullptr);

    const std::size_t before = Timers();
    screen.RemoveConvoyMarker(fading, true);
    // A second request while the fade runs must not start another one. Two timers would take the
    // alpha down twice as fast and both ask for the removal.
    screen.RemoveConvoyMarker(fading, true);
    EXPECT_EQ(Timers(), before + 1) << "one fade";
    std::vector<std::uint32_t> alphas;
    for (int tick = 0; tick < 11; ++tick)
    {
        // A step of 40 ms takes 25 off the alpha: 255 becomes 230 and, after ten steps, 5. The
        // eleventh step cannot take off another 25, so it leaves 5 and ends the fade; the frame
        // after it removes the marker.
        m_timers.Update(40);
        // The colour has to be read before Frame, since in the last round Frame deletes the
        // marker.
        alphas.push_back(marker->GetColour() >> 24);
        Frame();
        if (tick < 10)
        {
            EXPECT_EQ(screen.FindConvoyMarker(fading), marker) << tick;
        }
    }
    EXPECT_EQ(alphas, (std::vector<std::uint32_t>{230, 205, 180, 155, 130, 105, 80, 55, 30, 5, 5}));
    EXPECT_EQ(screen.FindConvoyMarker(fading), nullptr) << "gone at the draw end after the fade";
    EXPECT_EQ(Timers(), before);
    EXPECT_TRUE(Ids().empty());
}

TEST_F(GrosseSeekarteScreenTest, RouteMarkersFollowTheirCourseAndGoAtTheDrawEnd)
{
    CGrosseSeekarteScreen& screen = Open();
    CRoutePoints route;
    route.Append(5000, 4000);
    route.Append(5200, 4100);
    screen.AddRouteMarker(m_own, &route);
    ASSERT_EQ(screen.GetRouteMarkerCount(), 1);
    EXPECT_EQ(screen.GetRouteMarkerId(0), m_own);
    // Indexes on either side of the range give the id 0xFFFF, which stands for no convoy.
    EXPECT_EQ(screen.GetRouteMarkerId(-1), 0xFFFF);
    EXPECT_EQ(screen.GetRouteMarkerId(1), 0xFFFF);
    // A reference into the layer, valid only while the route has its entry; like the marker below,
    // it must not be used after the queued removal has been carried out.
    const CTaggedPoint& entry = *Entry(Layer::LAYER_ROUTES, m_own);
    auto* marker = dynamic_cast<CSeekarteRoute*>(entry.drawable);
    ASSERT_NE(marker, nullptr);
    // The course's origin, one unit above the line, and its rectangle.
    EXPECT_EQ(entry.position, CScreenPoint(5000, 3999));
    // The width is the span of the course, 5200 - 5000 = 200. The longer route further down ends
    // at 5400 and gives 400, which shows whether a rebuild has taken place.
    EXPECT_EQ(marker->GetRect().Width(), 200);
    EXPECT_EQ(marker->GetMoved(CourseCurve::kCentre).size(), 2u);
    Frame();
    EXPECT_TRUE(marker->IsVisible());
    EXPECT_EQ(marker->GetPosition(), CScreenPoint(5000 - 4728, 3999 - 3700));

    // A second add changes nothing, an update rebuilds.
    CRoutePoints longer = route;
    longer.Append(5400, 4100);
    screen.AddRouteMarker(m_own, &longer);
    EXPECT_EQ(screen.GetRouteMarkerCount(), 1);
    EXPECT_EQ(marker->GetRect().Width(), 200);
    screen.UpdateRouteMarker(m_own, &longer);
    EXPECT_EQ(marker->GetRect().Width(), 400);

    screen.QueueRouteRemoval(m_own);
    // There is no route under this id. Queuing it must not disturb the real removal in the same
    // frame.
    screen.QueueRouteRemoval(4321);
    EXPECT_EQ(screen.GetRouteMarkerCount(), 1);
    Frame();
    EXPECT_EQ(screen.GetRouteMarkerCount(), 0);

    // A route without points loses its entry.
    screen.AddRouteMarker(m_own, &route);
    // Unlike a queued removal this takes effect at once: the count is 0 without a frame in
    // between.
    screen.UpdateRouteMarker(m_own, nullptr);
    EXPECT_EQ(screen.GetRouteMarkerCount(), 0);
}

TEST_F(GrosseSeekarteScreenTest, EachSignKindIsClonedFromItsTemplateUnderItsName)
{
    // The whale's template is missing from this layout.
    std::vector<NSampleWorld::SScreenLayout> layouts = NSampleWorld::SeaChartScreens();
    std::erase_if(layouts[1].root.children,
                  [](const SScreenDrawable& child) { return child.windowName == "S0000_Seekarte_Wal_Tmpl"; });
    // Replaces the files written by SetUp and therefore has to happen before Open, where the
    // templates are looked up.
    WriteLayouts(layouts);
    CGrosseSeekarteScreen& screen = Open();
    EXPECT_EQ(LinesWith("control S0000_Seekarte_Wal_Tmpl missing"), 1u);
    // Made before the signs so that it can serve as the reference in the drawing order: kinds with
    // z 1 must end up after it among the chart's children, those with -1 before it.
    screen.CreateConvoyMarker(m_own, &K(m_own), -1, 0);
    const CDrawable* convoy = screen.FindConvoyMarker(m_own);
    const struct
    {
        std::uint32_t kind;
        const char* name;
        // 1 in front of the convoy marker, -1 behind it, 0 where it was made.
        int z;
        bool animated;
    } cases[] = {
        {0x01000000u, "Seekarte_Sturm_16777221", 1, false},
        {0x02000000u, "Seekarte_Pirat_33554437", -1, false},
        {0x04000000u, "Vulkan_67108869", -1, false},
        {0x05000000u, "Indianer_83886085", -1, false},
        {0x06000000u, "Sumpf_100663301", -1, false},
        {0x07000000u, "Wasserfall_117440517", -1, false},
        {0x08000000u, "SK_Flaute_134217733", 1, false},
        {0x09000000u, "SK_Kiste_150994949", -1, false},
        {0x0A000000u, "SK_Schiffbruch_167772165", -1, false},
        {0x0C000000u, "SK_Seeschlacht_201326597", -1, false},
        {0x0D000000u, "SK_Welle_218103813", -1, true},
        {0x0E000000u, "S0000_Seekarte_Schatzkiste_234881029", -1, true},
        {0x0F000000u, "S0000_Seekarte_Flasche_251658245", -1, true},
    };
    for (const auto& c : cases)
        screen.AddSeaSign(c.kind, 0x10005, 100, 200, 10, 20);
    screen.RestackSeaSigns();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* sign = dynamic_cast<CStatic*>(screen.FindSeaSign(c.kind, 5));
        ASSERT_NE(sign, nullptr);
        EXPECT_EQ(sign->GetWindowName(), c.name);
        EXPECT_EQ(g_pWindowManager->FindDrawable(c.name), sign);
        EXPECT_EQ(sign->GetClassName(), "CStatic");
        EXPECT_EQ(sign->GetParent(), &Chart());
        EXPECT_FALSE(sign->IsVisible());
        EXPECT_EQ(Entry(Layer::LAYER_SIGNS, c.kind | 5)->position, CScreenPoint(90, 180));
        EXPECT_EQ(ChildIndex(sign) > ChildIndex(convoy), c.z > 0);
        // The animated kinds have automatic playing switched off and yet are playing, so the
        // screen must have started them explicitly when it made the sign.
        EXPECT_EQ(!sign->GetAutoPlay(), c.animated);
        EXPECT_EQ(sign->GetAnimation().IsPlaying(), c.animated);
        CScreenRect rect;
        screen.GetSeaSignTemplateRect(c.kind, rect);
        EXPECT_EQ(rect.Width(), sign->GetRect().Width());
    }
    // A kind without a template and an unknown kind make nothing.
    for (std::uint32_t kind : {0x0B000000u, 0x03000000u})
    {
        screen.AddSeaSign(kind, 5, 100, 200, 0, 0);
        EXPECT_EQ(screen.FindSeaSign(kind, 5), nullptr);
        EXPECT_EQ(Entry(Layer::LAYER_SIGNS, kind | 5), nullptr);
        // Filled with recognisable values to show that the rectangle is left untouched when the
        // kind has no template.
        CScreenRect rect(1, 2, 3, 4);
        screen.GetSeaSignTemplateRect(kind, rect);
        EXPECT_EQ(rect, CScreenRect(1, 2, 3, 4));
    }
    // One entry for each kind in the table. The two failed adds must not have left an entry
    // without a drawable behind.
    EXPECT_EQ(screen.GetLayer(Layer::LAYER_SIGNS).items.size(), std::size(cases));

    // Closing leaves no sign entry and no sign drawable.
    screen.Close();
    // Closing only queues the drawables for deletion; they can still be found by name until the
    // window manager's next frame.
    g_pWindowManager->UpdateFrame();
    EXPECT_TRUE(screen.GetLayer(Layer::LAYER_SIGNS).items.empty());
    for (const auto& c : cases)
        EXPECT_EQ(g_pWindowManager->FindDrawable(c.name), nullptr) << c.name;
}

TEST_F(GrosseSeekarteScreenTest, SignsReportEnteringAndLeavingTheViewAndTouchingCountsAsInside)
{
    CGrosseSeekarteScreen& screen = Open();
    Frame();
    std::vector<std::string> reports;
    screen.seaSignVisibilityChanged.connect(
        [&](std::uint32_t kind, std::uint32_t key, std::uint32_t shown) {
            reports.push_back(std::to_string(kind >> 24) + " " + std::to_string(key & 0xFFFF) + " " +
                              std::to_string(shown));
        });
    // The storm template is 128 x 118; its right edge touches the view's left edge at 4728.
    screen.AddSeaSign(kStorm, 1, 4728 - 128, 3800, 0, 0);
    screen.AddSeaSign(kPirate, 2, 4000, 3800, 0, 0);
    Frame();
    EXPECT_EQ(reports, std::vector<std::string>{"1 1 1"});
    EXPECT_TRUE(screen.FindSeaSign(kStorm, 1)->IsVisible());
    EXPECT_FALSE(screen.FindSeaSign(kPirate, 2)->IsVisible());
    reports.clear();
    // One pixel further left, the right edge is at 4727 and the sign is out of view. Moving it to
    // the same place again runs another pass but must not repeat the report.
    screen.MoveSeaSign(kStorm, 1, 4728 - 129, 3800, 0, 0);
    Frame();
    screen.MoveSeaSign(kStorm, 1, 4728 - 129, 3800, 0, 0);
    Frame();
    EXPECT_EQ(reports, std::vector<std::string>{"1 1 0"}) << "once";
    EXPECT_FALSE(screen.FindSeaSign(kStorm, 1)->IsVisible());
    // The same place again only marks the layer: a sign moved by hand is placed back by the pass.
    screen.MoveSeaSign(kPirate, 2, 4800, 3800, 0, 0);
    Frame();
    CDrawable* pirate = screen.FindSeaSign(kPirate, 2);
    pirate->SetPosition(0, 0);
    screen.MoveSeaSign(kPirate, 2, 4800, 3800, 0, 0);
    EXPECT_EQ(Entry(Layer::LAYER_SIGNS, kPirate | 2)->position, CScreenPoint(4800, 3800));
    Frame();
    EXPECT_EQ(pirate->GetPosition(), CScreenPoint(4800 - 4728, 100));

    // The end of a sign's animation reaches the controller with its kind and number.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> finished;
    screen.seaSignAnimationFinished.connect([&](std::uint32_t kind, std::uint32_t number)
                                            { finished.emplace_back(kind, number); });
    // Called directly in place of letting an animation run out. The screen must split the sign's
    // key back into its kind and its number 2.
    dynamic_cast<CStatic*>(pirate)->GetAnimation().OnFinished();
    EXPECT_EQ(finished, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{kPirate, 2}}));
    // Its colour, its animation restarted, and the view read back.
    screen.SetSeaSignColour(kPirate, 2, 0x80FFFFFFu);
    EXPECT_EQ(dynamic_cast<CStatic*>(pirate)->GetColour(), 0x80FFFFFFu);
    screen.PlaySeaSignAnimation(kPirate, 2);
    EXPECT_TRUE(dynamic_cast<CStatic*>(pirate)->GetAnimation().IsPlaying());
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    screen.GetVisibleArea(x, y, width, height);
    EXPECT_EQ(std::vector<std::int32_t>({x, y, width, height}), std::vector<std::int32_t>({4728, 3700, 544, 600}));
    // Removing all of a kind leaves the others.
    screen.AddSeaSign(kPirate, 3, 4800, 3800, 0, 0);
    // Takes effect at once, without waiting for a draw end as the convoy markers do.
    screen.RemoveSeaSignsOfKind(kPirate);
    EXPECT_EQ(screen.FindSeaSign(kPirate, 2), nullptr);
    EXPECT_EQ(screen.FindSeaSign(kPirate, 3), nullptr);
    EXPECT_NE(screen.FindSeaSign(kStorm, 1), nullptr);
}

TEST_F(GrosseSeekarteScreenTest, ATooltipQueryOverASignWithTextAnswersForTheChart)
{
    CGrosseSeekarteScreen& screen = Open();
    Frame();
    screen.AddSeaSign(kStorm, 1, 4800, 3800, 0, 0);
    screen.AddSeaSign(kPirate, 2, 5000, 3800, 0, 0);
    screen.SetSeaSignTooltip(kStorm, 1, u"Gewitter");
    Frame();
    const auto query = [&](std::int32_t x, std::int32_t y, std::u16string& text)
    {
        g_pWindowManager->GetMousePosition() = CScreenPoint(x, y);
        CTooltipMessage message;
        const bool answered = m_screen->FilterMessage(&Chart(), message);
        text = message.text;
        // An answered query must clear lookUp, so that no further text is looked up for the
        // tooltip. An unanswered one must leave it at 1.
        EXPECT_EQ(message.lookUp, answered ? 0 : 1);
        return answered;
    };
    std::u16string text;
    // The storm's corner is at 72, 100 in the view and its size is 128 x 118, so 200, 218 is the
    // last point that still belongs to it. The pirate starts at x 272, well clear of that point.
    EXPECT_TRUE(query(4800 - 4728 + 128, 3800 - 3700 + 118, text)) << "its far corner counts";
    EXPECT_EQ(text, u"Gewitter");
    EXPECT_FALSE(query(5000 - 4728 + 5, 105, text)) << "a sign without a text";
    EXPECT_FALSE(query(5, 5, text)) << "no sign";
}

TEST_F(GrosseSeekarteScreenTest, ASecondAddDoesNothingButTheUpdateItWouldRun)
{
    CGrosseSeekarteScreen& screen = Open();
    screen.AddTownMarker(u"A", 0, 4800, 3800, 0, 2, false, 0);
    // Place, group and name all differ from the first call, so any part of it that got through
    // would show. A repeated town is only logged; it is not treated as an update.
    screen.AddTownMarker(u"B", 0, 100, 100, 0, 3, false, 0);
    EXPECT_EQ(screen.GetLayer(Layer::LAYER_TOWNS).items.size(), 1u);
    EXPECT_EQ(screen.FindTownMarker(0)->GetName(), u"A");
    EXPECT_EQ(LinesWith("has a marker of town 0 already"), 1u);

    screen.CreateConvoyMarker(m_own, &K(m_own), -1, 0);
    K(m_own).PlaceAt(5100, 4000);
    // For convoys a repeated create runs the update instead: flag, marker value and place are
    // taken over, and the entry moves to the convoy's new position without a second one being
    // added.
    screen.CreateConvoyMarker(m_own, &K(m_own), 6, 2);
    EXPECT_EQ(screen.GetLayer(Layer::LAYER_CONVOYS).items.size(), 1u);
    EXPECT_EQ(screen.FindConvoyMarker(m_own)->GetFlag(), 2) << "updated";
    EXPECT_EQ(screen.FindConvoyMarker(m_own)->GetMarkerValue(), 6);
    CScreenPoint anchor;
    screen.FindConvoyMarker(m_own)->GetShipCentre(anchor);
    EXPECT_EQ(Entry(Layer::LAYER_CONVOYS, m_own)->position.x, 5100 - anchor.x);

    screen.AddSeaSign(kStorm, 1, 100, 100, 0, 0);
    // A repeated sign keeps its first place. Moving one is the task of MoveSeaSign.
    screen.AddSeaSign(kStorm, 1, 300, 300, 0, 0);
    EXPECT_EQ(screen.GetLayer(Layer::LAYER_SIGNS).items.size(), 1u);
    EXPECT_EQ(Entry(Layer::LAYER_SIGNS, kStorm | 1)->position, CScreenPoint(100, 100));
    EXPECT_EQ(LinesWith("has the sign 16777217 already"), 1u);
}

TEST_F(GrosseSeekarteScreenTest, AChartClosedDuringAFadeLeavesNoTimer)
{
    CGrosseSeekarteScreen& screen = Open();
    const std::size_t before = Timers();
    const std::uint16_t other = Convoy(m_other, 5100, 4000);
    screen.CreateConvoyMarker(other, &K(other), -1, 0);
    screen.RemoveConvoyMarker(other, true);
    // Two of the fade's eleven steps are run, so the chart is closed with the timer still active
    // and the marker half way through its fade.
    m_timers.Update(40);
    m_timers.Update(40);
    EXPECT_EQ(Timers(), before + 1);
    screen.Close();
    // A killed timer leaves the manager at its next update; the destroyed marker is deleted at the next frame.
    // The timers run on without touching it.
    m_timers.Update(0);
    EXPECT_EQ(Timers(), before);
    g_pWindowManager->UpdateFrame();
    // Longer than the nine steps of 40 ms the fade had left. A timer that had survived the closing
    // would fire here and reach into the deleted marker.
    m_timers.Update(400);
    EXPECT_EQ(Ids().size(), 0u);
}

TEST_F(GrosseSeekarteScreenTest, TheSampleLayoutsHoldEveryNameTheChartLooksUp)
{
    // Opening the screen is the whole test: Init looks up the controls and logs a name it cannot
    // find or a control of the wrong class, so the log must hold neither kind of line.
    Open();
    EXPECT_EQ(LinesWith("missing"), 0u);
    EXPECT_EQ(LinesWith("is not a"), 0u);
}
