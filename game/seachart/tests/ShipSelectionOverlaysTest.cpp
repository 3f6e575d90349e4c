// The ship overlays over the game widgets' rig with the sample world's archive, whose three overlay screens they
// load: the world's ships, a battle shown by a view, and the reports the sea scene would make.
#include "k2d/Src/Messages.h"

#include "GameScreenRig.h"

#include "BattleShip.h"
#include "GantrovaExtension.h"
#include "Konvoi.h"
#include "NetGame.h"
#include "PartMap.h"
#include "Renderer2D.h"
#include "ResrcManager.h"
#include "SceneFacade.h"
#include "Schiff.h"
#include "SeaBattle.h"
#include "SeaBattleView.h"
#include "ShipLoadProgress.h"
#include "ShipSelectionOverlays.h"
#include "TextBox.h"
#include "TextFormatting.h"
#include "World.h"

#include <cmath>
#include <functional>
#include <memory>

namespace
{
using namespace NK2dLib;

// The view of a battle whose scene is not built: only its battle number is read. Shown, it covers the screen with
// one colour as the sea would.
class CNumberedView : public CSeaBattleView
{
public:
    using CSeaBattleView::CSeaBattleView;
    // The overlays find their battle through this index, so it must be the one World::StoreBattle
    // returned.
    void Number(std::uint16_t battle) { m_battleIndex = battle; }
    // The camera of the rig's 800 × 600 display at zoom 1, the display's top at this y across the tilt.
    static constexpr float kTop = 4000.0f;
    // The visible area is 800 by 600 units at zoom 1, the size of the display, so one unit is one
    // pixel. ReportAt relies on this when it turns a display row into a depth below kTop.
    void Look()
    {
        m_zoom = 1.0f;
        m_visible = {0.0f, kTop - 600.0f, 800.0f, kTop};
    }
    static constexpr D3DCOLOR kSea = 0xFF204868;
    // Run in the draw, where the scene renders its ships and reports those it removed by itself.
    std::function<void()> whileDrawn;

protected:
    void OnDraw(CDrawMessage& message) override
    {
        CRenderer2D* renderer = message.GetRenderData() ? message.GetRenderData()->GetRenderer2D() : nullptr;
        if (!renderer)
            return;
        // The callback runs before the clear and inside the window manager's walk, so what it does
        // to the overlays happens while the frame is still being drawn.
        if (whileDrawn)
            whileDrawn();
        // The clear goes straight to the device, so the 2D renderer's drawing is closed before it
        // and opened again after it. Windows drawn later in the walk expect it open.
        renderer->End();
        ::NDirectX::dxapD3DD8.Get()->Clear(0, nullptr, D3DCLEAR_TARGET, kSea, 1.0f, 0);
        renderer->Begin();
    }
};

class ShipSelectionOverlaysTest : public GameScreenRig
{
protected:
    // A failed ASSERT leaves only the function it stands in, so HasFatalFailure is asked after
    // each helper that may fail. Without it the setup would go on with a missing rig or archive.
    void SetUp() override
    {
        GameScreenRig::SetUp();
        if (HasFatalFailure())
            return;
        MountArchiveFile("ShipOverlays", VENDRAL_SAMPLE_WORLD "/smain.cpr");
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(g_pPartMap->LoadPartMap("scripts\\menu\\partmap.007"));
        // The font list is compiled beside itself, in the folder an installation has.
        std::filesystem::create_directory(m_folder.Path() / "scripts");
        World::Reset();
        SetNetGame(&m_net);
        // Trader 0 is the local one, which makes ships of owner 0 own ships and those of owner 1
        // foreign in the tests below.
        m_net.SetLocalTraderIndex(0);
        Overlays().Activate(ShipSelectionOverlays::Off, 0, 0, 0, 0);
    }
    // The order matters. The overlays are one shared object, so they are switched off and their
    // offset and zoom put back for the next test. The global view and facade pointers are cleared
    // before their objects are deleted. The frame then deletes the overlays that were given up,
    // while the net game and the world still exist.
    void TearDown() override
    {
        Overlays().Activate(ShipSelectionOverlays::Off, 0, 0, 0, 0);
        Overlays().SetViewOffset(0.0f, 0.0f);
        Overlays().SetZoom(1.0f);
        g_pSeaBattleView = nullptr;
        m_view.reset();
        g_pSceneFacade = nullptr;
        m_facade.reset();
        Frame();
        SetNetGame(nullptr);
        World::Reset();
        GameScreenRig::TearDown();
    }
    static ShipSelectionOverlays& Overlays() { return ShipSelectionOverlays::Get(); }

    // A world ship of the owner, of type 5 (14 cannons a side, at least 10 sailors).
    static std::uint16_t Ship(std::uint8_t owner, std::uint8_t crew = 50)
    {
        // The default crew of 50 is well above the type's minimum, so a test that wants a short
        // crew has to say so. The 20 cannons are the figure the battle text test expects.
        const std::uint16_t ship = World::AddSchiff(World::None8, owner, SCHIFF_FREGATTE);
        World::GetLiveSchiff(ship)->crew = crew;
        World::GetLiveSchiff(ship)->cannons = 20;
        return ship;
    }
    // A battle shown by a view, slot s holding the ship of the list's entry s.
    SeaBattle& ShowBattle(const std::vector<std::uint16_t>& ships)
    {
        auto* battle = new SeaBattle();
        // The index exists only once the battle is stored, so it is written back into the battle
        // and handed to the ships and the view afterwards. All of them must carry the same one.
        const std::uint16_t index = World::StoreBattle(battle, BATTLE_KIND_SEA);
        battle->battleIndex = index;
        for (std::size_t s = 0; s < ships.size(); ++s)
        {
            // Without a convoy only the world ship is read.
            auto* ship = new BattleShip(static_cast<std::uint8_t>(s), ships[s], index, World::None16);
            ship->shipIndex = ships[s];
            battle->ships[s] = ship;
        }
        m_facade = std::make_unique<CGantrovaExtension>();
        g_pSceneFacade = m_facade.get();
        m_view = std::make_unique<CNumberedView>("SeaBattleView", nullptr, -1);
        // Number and camera are set before the view becomes the global one, so that nobody finds
        // it there without its battle.
        m_view->Number(index);
        m_view->Look();
        g_pSeaBattleView = m_view.get();
        return *battle;
    }
    // What the scene reports, from the area's far edge 8000 given to it, for a ship the view draws at the display
    // point: 0.7 of its depth below that edge, the view looking down at an eighth turn.
    static void ReportAt(std::uint32_t key, CScreenPoint at)
    {
        // Undoes the camera: the row's distance from the display's top is stretched by the tilt to
        // a depth, then scaled and taken from the far edge. For row 300 that is 3700 / 0.7071 =
        // 5232.6, times 0.7 = 3662.8, and 8000 - 3662.8 rounds to 4337. Rounding moves the point
        // by about half a pixel at most, which is why the drawing test allows one pixel in y.
        const float depth = (CNumberedView::kTop - static_cast<float>(at.y)) / 0.70710678f;
        Overlays().ShipScreenPosition(key, at.x, static_cast<std::int32_t>(std::lround(8000.0f - 0.7f * depth)));
    }
    // The battle of an own and a foreign ship under a view that covers the screen, as the battle screen lays it
    // out, their overlays reported at the two points.
    inline static const CScreenPoint kBattlePoints[2] = {{200, 300}, {560, 260}};
    // Returns nothing because ASSERT needs a void function. Callers have to ask HasFatalFailure
    // before they go on.
    void ShowBattleOverlaysOverTheView()
    {
        const std::uint16_t own = Ship(0, 40);
        const std::uint16_t foreign = Ship(1, 30);
        ShowBattle({own, foreign});
        m_view->SetSize(kBackBufferWidth, kBackBufferHeight);
        m_view->SetPosition(0, 0);
        m_view->Create();
        m_view->SetVisible(true);
        // The first frame is drawn without overlays, to prove that the view covers the screen
        // before anything is compared with its colour. The alpha byte is masked out of the
        // comparison.
        Frame();
        ASSERT_EQ(CNumberedView::kSea & 0xFFFFFFu, BackBuffer()[0] & 0xFFFFFFu);
        // The far edge of 8000 given here is the one ReportAt counts from, so the two must change
        // together.
        Overlays().Activate(ShipSelectionOverlays::BattleScene, 8000, 8000, 8000, 8000);
        Overlays().ShipAdded(0);
        Overlays().ShipAdded(1);
        Overlays().ShowShipSelection(own);
        for (std::uint32_t slot = 0; slot < 2; ++slot)
            ReportAt(slot, kBattlePoints[slot]);
        Frame();
    }
    static CDrawable* OverlayOf(std::uint32_t key)
    {
        // Gives null both for an unknown key and for an entry that has no overlay. Tests that must
        // tell the two apart call Find themselves.
        const ShipSelectionOverlays::OverlayEntry* entry = Overlays().Find(key);
        return entry ? entry->overlay : nullptr;
    }

    NetGame m_net;
    std::unique_ptr<CGantrovaExtension> m_facade;
    std::unique_ptr<CNumberedView> m_view;
};

TEST_F(ShipSelectionOverlaysTest, AKeyGivesItsKindAndWhetherAnOverlayIsMade)
{
    struct SCase
    {
        std::int32_t mode;
        std::uint32_t key;
        bool taken;
        ShipSelectionOverlays::EKind kind;
        bool overlay;
    };
    // A key is refused when its low 16 bits are all set, even with a higher bit beside them, and a
    // harbour also refuses 0x40000005. A foreign ship in battle is taken but gets no overlay here,
    // as no battle is shown in this test.
    const SCase cases[] = {
        {2, 0x40000005u, false, {}, false},
        {2, 0x0000FFFFu, false, {}, false},
        {ShipSelectionOverlays::BattleScene, 0x4000FFFFu, false, {}, false},
        {2, 5, true, ShipSelectionOverlays::HarbourShip, true},
        {2, 5 | ShipSelectionOverlays::ConvoyKeyBits, true, ShipSelectionOverlays::HarbourConvoy, true},
        {ShipSelectionOverlays::BattleScene, 5, true, ShipSelectionOverlays::OwnBattleShip, true},
        {ShipSelectionOverlays::BattleScene, 0x00100005u, true, ShipSelectionOverlays::ForeignBattleShip, false},
        {ShipSelectionOverlays::Off, 5, false, {}, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.key));
        // Activating again empties the entries, so the size of 1 checked at the end counts this
        // case's key alone.
        Overlays().Activate(c.mode, 0, 0, 0, 0);
        ShipSelectionOverlays::EKind kind = ShipSelectionOverlays::HarbourShip;
        EXPECT_EQ(c.taken, ShipSelectionOverlays::KindOf(c.key, c.mode, kind));
        Overlays().ShipAdded(c.key);
        const ShipSelectionOverlays::OverlayEntry* entry = Overlays().Find(c.key);
        EXPECT_EQ(c.taken, entry != nullptr);
        if (!entry)
            continue;
        EXPECT_EQ(c.kind, entry->kind);
        EXPECT_EQ(c.overlay, entry->overlay != nullptr);
        // Reporting the same key a second time must leave the one entry in place.
        Overlays().ShipAdded(c.key);
        EXPECT_EQ(1u, Overlays().GetEntries().size()) << "a known key is not built twice";
    }
}

TEST_F(ShipSelectionOverlaysTest, AnOverlayStandsCentredAboveItsShipsPoint)
{
    struct SCase
    {
        const char* name;
        std::int32_t x, y;
        bool shown;
        std::int32_t px, py;
    };
    // Offset (100.7, 50.2), zoom 2 and an overlay of 40 × 20 on the rig's 800 × 600 display.
    const SCase cases[] = {
        {"inside", 500, 400, true, 180, 155},          {"left", 100 - 60, 400, false, 0, 0},
        {"partly above", 500, 50 + 30, true, 180, -5}, {"wholly above", 500, 50 - 10, false, 0, 0},
        {"right", 100 + 1700, 400, false, 0, 0},       {"below", 500, 50 + 1300, false, 0, 0},
    };
    // A foreign ship is used because its overlay jumps to the new place, so the position can be
    // compared exactly.
    const std::uint16_t ship = Ship(1);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Overlays().Activate(2, 0, 0, 0, 0);
        Overlays().SetViewOffset(100.7f, 50.2f);
        Overlays().SetZoom(2.0f);
        Overlays().ShipAdded(ship);
        CDrawable* overlay = OverlayOf(ship);
        ASSERT_NE(nullptr, overlay);
        // Set before the report, since the size goes into both the position and the test for being
        // on the display.
        overlay->SetSize(40, 20);
        EXPECT_FALSE(overlay->IsVisible()) << "hidden until placed";
        Overlays().ShipScreenPosition(ship, c.x, c.y);
        EXPECT_EQ(c.shown, overlay->IsVisible());
        if (c.shown)
        {
            EXPECT_EQ(CScreenPoint(c.px, c.py), overlay->GetPosition());
        }
    }
}

TEST_F(ShipSelectionOverlaysTest, AnOwnShipsOverlayMovesSmoothlyAndAForeignOneJumps)
{
    struct SCase
    {
        const char* name;
        bool own;
        std::int32_t dx, dy;
        std::int32_t x, y;
    };
    // The start is (300, 200). An own overlay ignores a step of 3, goes to 305 for a step of 10
    // and lands at 420 for a step of 120. A foreign one takes the whole step each time.
    const SCase cases[] = {
        {"a small step stays", true, 3, 3, 300, 200},          {"a step goes half way", true, 10, 0, 305, 200},
        {"a long way jumps", true, 120, 0, 420, 200},          {"a foreign step jumps", false, 3, 3, 303, 203},
        {"a foreign long way jumps", false, 120, 0, 420, 200},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Overlays().Activate(2, 0, 0, 0, 0);
        const std::uint16_t ship = Ship(c.own ? 0 : 1);
        Overlays().ShipAdded(ship);
        CDrawable* overlay = OverlayOf(ship);
        ASSERT_NE(nullptr, overlay);
        overlay->SetSize(40, 20);
        // The overlay's top-left corner at (300, 200).
        Overlays().ShipScreenPosition(ship, 320, 220);
        // The first report places even an own ship's overlay exactly, as there is no earlier place
        // to glide from: 320 - 20 = 300 and 220 - 20 = 200.
        ASSERT_EQ(CScreenPoint(300, 200), overlay->GetPosition());
        Overlays().ShipScreenPosition(ship, 320 + c.dx, 220 + c.dy);
        EXPECT_EQ(CScreenPoint(c.x, c.y), overlay->GetPosition());
        EXPECT_TRUE(overlay->IsVisible());
    }
}

TEST_F(ShipSelectionOverlaysTest, AHeldOverlayStaysHiddenAndAZoomOfNothingIsIgnored)
{
    Overlays().Activate(2, 0, 0, 0, 0);
    const std::uint16_t ship = Ship(1);
    Overlays().ShipAdded(ship);
    CDrawable* overlay = OverlayOf(ship);
    ASSERT_NE(nullptr, overlay);
    Overlays().ShipScreenPosition(ship, 400, 300);
    EXPECT_TRUE(overlay->IsVisible());
    // Marking with false holds the overlay back, and a new report does not bring it out. Marking
    // with true shows it at once, without waiting for another report.
    Overlays().MarkShip(ship, false);
    EXPECT_FALSE(overlay->IsVisible());
    Overlays().ShipScreenPosition(ship, 410, 300);
    EXPECT_FALSE(overlay->IsVisible());
    Overlays().MarkShip(ship, true);
    EXPECT_TRUE(overlay->IsVisible());

    const CScreenPoint before = overlay->GetPosition();
    // Zero and negative zooms are dropped, so the old zoom and position stay. The zoom divides the
    // ship's point, and a zero there would leave no position at all.
    Overlays().SetZoom(0.0f);
    Overlays().SetZoom(-1.0f);
    EXPECT_EQ(1.0f, Overlays().GetZoom());
    EXPECT_EQ(before, overlay->GetPosition());
    // No report comes between the zoom and the check, so the overlay has to be placed from the
    // last point it was told.
    Overlays().SetZoom(2.0f);
    EXPECT_NE(before, overlay->GetPosition()) << "a new zoom places every overlay again";
}

TEST_F(ShipSelectionOverlaysTest, TheSelectionArrowFollowsTheControllersShowAndHide)
{
    Overlays().Activate(2, 0, 0, 0, 0);
    const std::uint16_t ship = Ship(0);
    // The entry's key carries the convoy bits, while ShowConvoySelection below is given the bare
    // number 7. Both must lead to the same entry.
    const std::uint32_t convoy = 7 | ShipSelectionOverlays::ConvoyKeyBits;
    Overlays().ShowShipSelection(ship);
    Overlays().ShipAdded(ship);
    Overlays().ShipAdded(convoy);
    const ShipSelectionOverlays::OverlayEntry* shipEntry = Overlays().Find(ship);
    const ShipSelectionOverlays::OverlayEntry* convoyEntry = Overlays().Find(convoy);
    ASSERT_TRUE(shipEntry && shipEntry->arrow && convoyEntry && convoyEntry->arrow);
    EXPECT_TRUE(shipEntry->arrow->IsVisible()) << "told before its overlay was built";
    EXPECT_FALSE(convoyEntry->arrow->IsVisible());
    Overlays().ShowConvoySelection(7);
    EXPECT_TRUE(convoyEntry->arrow->IsVisible());
    // Ship and convoy selections are kept apart: hiding the one kind must leave the other's arrow
    // showing.
    Overlays().HideShipSelections();
    EXPECT_FALSE(shipEntry->arrow->IsVisible());
    EXPECT_TRUE(convoyEntry->arrow->IsVisible());
    Overlays().HideConvoySelections();
    EXPECT_FALSE(convoyEntry->arrow->IsVisible());
    EXPECT_TRUE(Overlays().GetShownSelections().empty());
}

TEST_F(ShipSelectionOverlaysTest, ABattleShipsOverlayShowsItsCannonsAndSailorsAndRedWhenShortOfCrew)
{
    // The frigate's type needs 10 sailors.
    const std::uint16_t own = Ship(0, 40);
    // A crew of exactly 10 is already expected in the warning colour. The foreign ship has only 3
    // sailors and stays black, since the warning is for own ships.
    const std::uint16_t few = Ship(0, 10);
    const std::uint16_t foreign = Ship(1, 3);
    SeaBattle& battle = ShowBattle({own, few, foreign});
    Overlays().Activate(ShipSelectionOverlays::BattleScene, 8000, 8000, 8000, 8000);
    // In a battle the key is the slot, not the world ship's index.
    for (std::uint32_t slot = 0; slot < 3; ++slot)
        Overlays().ShipAdded(slot);
    struct SCase
    {
        std::uint32_t slot;
        std::uint32_t background;
        std::uint32_t crewColour;
    };
    const SCase cases[] = {{0, 0xA0BEBEFFu, 0xFF000000u}, {1, 0xA0BEBEFFu, 0xFFDC0000u}, {2, 0x78FFFFFFu, 0xFF000000u}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.slot);
        const ShipSelectionOverlays::OverlayEntry* entry = Overlays().Find(c.slot);
        ASSERT_NE(nullptr, entry);
        ASSERT_NE(nullptr, entry->overlay);
        // The casts give null if the layout lacks the window or has another class there, and the
        // assertion after them stops the test before such a pointer is used.
        auto* background = dynamic_cast<CTextBox*>(entry->textBackground);
        auto* cannons = dynamic_cast<CTextBox*>(entry->cannons);
        auto* sailors = dynamic_cast<CTextBox*>(entry->sailors);
        ASSERT_TRUE(background && cannons && sailors);
        EXPECT_EQ(c.background, background->GetBackgroundColor());
        EXPECT_EQ(c.crewColour, sailors->GetTextColor());
        std::u16string expected;
        FormatTextWithNumber(6666, expected, 20);
        EXPECT_EQ(expected, cannons->GetText());
        // Exact in the battle, foreign or not.
        FormatTextWithNumber(6664, expected, World::GetLiveSchiff(battle.GetShip(c.slot)->shipIndex)->crew);
        EXPECT_EQ(expected, sailors->GetText());
        for (CShipLoadProgress* bar : entry->bars)
        {
            ASSERT_NE(nullptr, bar);
            EXPECT_EQ(entry->overlay, bar->GetParent());
        }
        EXPECT_EQ("ShipLoadProgress_" + std::to_string(c.slot) + "_1", entry->bars[1]->GetWindowName());
    }
    // The texts are written again only when their value changed.
    auto* cannons = dynamic_cast<CTextBox*>(Overlays().Find(0)->cannons);
    auto* sailors = dynamic_cast<CTextBox*>(Overlays().Find(0)->sailors);
    // Laying the texts out makes their layout valid, and writing a text makes it invalid again.
    // The flag therefore shows whether Update wrote the text: not at first, and after the crew
    // drops from 40 to 39 only the sailors' text.
    cannons->LayoutJustified();
    sailors->LayoutJustified();
    Overlays().Update();
    EXPECT_TRUE(cannons->IsLayoutValid());
    EXPECT_TRUE(sailors->IsLayoutValid());
    World::GetLiveSchiff(own)->crew = 39;
    Overlays().Update();
    EXPECT_TRUE(cannons->IsLayoutValid());
    EXPECT_FALSE(sailors->IsLayoutValid());
    // The controller's battle selection names the world ship; the overlay is the slot's.
    Overlays().ShowShipSelection(few);
    // The ship "few" stands in slot 1, so the world index has to be turned into that slot before
    // the arrow is found.
    EXPECT_TRUE(Overlays().Find(1)->arrow->IsVisible());
    EXPECT_FALSE(Overlays().Find(0)->arrow->IsVisible());
}

// No harbour overlay carries a cannon or crew text, so the rule is checked on the figures themselves.
TEST(ShipSelectionOverlaysFigures, AForeignFigureIsRoundedUpToTenOutsideTheBattleOnly)
{
    struct SCase
    {
        std::int32_t value;
        bool local;
        std::int32_t mode;
        std::int32_t shown;
    };
    // Foreign figures go up to the next ten: 3 shows as 10 and 31 as 40, while 30 and 0 stay as
    // they are. This holds with the overlays off too. Own figures and those in a battle are exact.
    const SCase cases[] = {
        {3, false, 2, 10},
        {30, false, 2, 30},
        {31, false, 2, 40},
        {0, false, 2, 0},
        {31, false, 0, 40},
        {31, true, 2, 31},
        {3, true, 0, 3},
        {31, false, ShipSelectionOverlays::BattleScene, 31},
        {31, true, ShipSelectionOverlays::BattleScene, 31},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.shown, ShipSelectionOverlays::ShownFigure(c.value, c.local, c.mode))
            << c.value << " local " << c.local << " mode " << c.mode;
}

TEST_F(ShipSelectionOverlaysTest, AHarbourShipsNameIsItsTypeCentredOnTheOverlay)
{
    Overlays().Activate(2, 0, 0, 0, 0);
    const std::uint16_t ship = Ship(0);
    Overlays().ShipAdded(ship);
    const ShipSelectionOverlays::OverlayEntry* entry = Overlays().Find(ship);
    ASSERT_NE(nullptr, entry);
    auto* name = dynamic_cast<CTextBox*>(entry->name);
    ASSERT_NE(nullptr, name);
    std::u16string type;
    FormatShipTypeName(type, SCHIFF_FREGATTE);
    EXPECT_EQ(type, name->GetText());
    EXPECT_EQ(SCHIFF_FREGATTE, entry->shownType);
    // The name's position is relative to the overlay, so its middle is compared with half the
    // overlay's width. One pixel of difference is allowed because both halves are cut to whole
    // numbers.
    const std::int32_t middle = name->GetPosition().x + name->GetRect().Width() / 2;
    EXPECT_NEAR(entry->overlay->GetRect().Width() / 2, middle, 1);
}

TEST_F(ShipSelectionOverlaysTest, SwitchedOffEverythingGoesAndLaterReportsAreIgnored)
{
    Overlays().Activate(2, 0, 0, 0, 0);
    const std::uint16_t ship = Ship(0);
    Overlays().ShipAdded(ship);
    CDrawable* overlay = OverlayOf(ship);
    ASSERT_NE(nullptr, overlay);
    // The overlay pointer taken before may still be read after this, because deletion waits for
    // the next frame.
    Overlays().Activate(ShipSelectionOverlays::Off, 0, 0, 0, 0);
    EXPECT_TRUE(Overlays().GetEntries().empty());
    // Given up, and deleted with the next frame.
    EXPECT_TRUE(overlay->IsDestroyed());
    // The ship still exists in the world, so it is the mode alone that makes these reports go
    // unheard.
    Overlays().ShipAdded(ship);
    Overlays().ShipScreenPosition(ship, 10, 10);
    EXPECT_TRUE(Overlays().GetEntries().empty());
    Frame();
}

TEST_F(ShipSelectionOverlaysTest, ARemovedShipsOverlayIsGivenUpAndLivesToTheNextFrame)
{
    Overlays().Activate(2, 0, 0, 0, 0);
    const std::uint16_t ship = Ship(0);
    Overlays().ShipAdded(ship);
    CDrawable* overlay = OverlayOf(ship);
    ASSERT_NE(nullptr, overlay);
    // As the scene reports it from inside its rendering.
    Overlays().ShipRemoved(ship);
    EXPECT_EQ(nullptr, Overlays().Find(ship));
    EXPECT_TRUE(overlay->IsDestroyed());
    EXPECT_EQ("Invalid", overlay->GetWindowName()) << "still a live object";
    // The key is unknown by now, and a second removal must pass without effect.
    Overlays().ShipRemoved(ship);
    Frame();
}

TEST_F(ShipSelectionOverlaysTest, WithoutItsScreenAShipGetsAnEntryWithoutOverlay)
{
    // A factory that knows no screen class loads no overlay screen.
    Overlays().Activate(2, 0, 0, 0, 0);
    // The factory is missing only during the second Activate, which is when the overlay screens
    // are loaded. It is put back before the ship is added, and the entry still gets no overlay, so
    // adding a ship does not load the screen later.
    CDrawableFactory* factory = std::exchange(g_pDrawableFactory, nullptr);
    Overlays().Activate(2, 0, 0, 0, 0);
    g_pDrawableFactory = factory;
    const std::uint16_t ship = Ship(0);
    Overlays().ShipAdded(ship);
    // From here on each call meets an entry whose overlay is null and has to get by without it.
    Overlays().ShipScreenPosition(ship, 100, 100);
    Overlays().Update();
    ASSERT_NE(nullptr, Overlays().Find(ship));
    EXPECT_EQ(nullptr, Overlays().Find(ship)->overlay);
    Overlays().MarkShip(ship, true);
    Overlays().ShowShipSelection(ship);
    Overlays().ShipRemoved(ship);
    EXPECT_TRUE(Overlays().GetEntries().empty());
}
} // namespace

namespace
{
TEST_F(ShipSelectionOverlaysTest, TheBattleOverlaysAreDrawnOverTheViewAboveTheirShipsPoints)
{
    ShowBattleOverlaysOverTheView();
    if (HasFatalFailure())
        return;
    const auto& points = kBattlePoints;
    const std::vector<D3DCOLOR> frame = BackBuffer();
    KeepFrame("battle_overlays", frame, kBackBufferWidth, kBackBufferWidth, kBackBufferHeight);
    // The corner pixel lies outside both overlays, so its full value, alpha included, serves as
    // the untouched sea for the comparisons below.
    const D3DCOLOR clear = frame[0];
    ASSERT_EQ(CNumberedView::kSea & 0xFFFFFFu, clear & 0xFFFFFFu);
    for (std::uint32_t slot = 0; slot < 2; ++slot)
    {
        SCOPED_TRACE(slot);
        const CDrawable* overlay = Overlays().Find(slot)->overlay;
        ASSERT_TRUE(overlay->IsVisible());
        // Centred above the point: the 80 × 50 overlay's foot stands on it, to the pixel the report's rounding
        // allows.
        EXPECT_EQ(points[slot].x - 40, overlay->GetPosition().x);
        EXPECT_NEAR(points[slot].y - 50, overlay->GetPosition().y, 1);
        // Counts the pixels that differ from the sea in the upper 30 of the overlay's 50 rows.
        // More than half of the 80 * 30 = 2400 must differ, which leaves room for the layout's
        // details.
        int drawn = 0;
        for (int y = points[slot].y - 50; y < points[slot].y - 20; ++y)
            for (int x = points[slot].x - 40; x < points[slot].x + 40; ++x)
                drawn += frame[static_cast<std::size_t>(y * kBackBufferWidth + x)] != clear ? 1 : 0;
        EXPECT_GT(drawn, 80 * 30 / 2) << "the field of cannons and sailors";
        // Nothing of it below the point.
        EXPECT_EQ(clear, frame[static_cast<std::size_t>((points[slot].y + 5) * kBackBufferWidth + points[slot].x)]);
    }
    // The selected ship's arrow below its field, the other's hidden.
    const auto arrowPixel = [&](std::uint32_t slot)
    { return frame[static_cast<std::size_t>((points[slot].y - 8) * kBackBufferWidth + points[slot].x)]; };
    // Eight rows above the point lies inside the overlay's foot but below its field, where only
    // the arrow draws. Slot 0 holds the own ship that the helper selected.
    EXPECT_NE(clear, arrowPixel(0));
    EXPECT_EQ(clear, arrowPixel(1));
}

TEST_F(ShipSelectionOverlaysTest, AShipRemovedWhileTheViewIsDrawnLeavesItsOverlayToTheNextFrame)
{
    ShowBattleOverlaysOverTheView();
    if (HasFatalFailure())
        return;
    const auto& points = kBattlePoints;
    const auto fieldPixel = [](const std::vector<D3DCOLOR>& frame, CScreenPoint point)
    { return frame[static_cast<std::size_t>((point.y - 35) * kBackBufferWidth + point.x)] & 0xFFFFFFu; };
    // The pixel 35 rows above the point lies 15 rows below the overlay's top, within the field. It
    // must be drawn now, or its absence after the removal would prove nothing.
    ASSERT_NE(CNumberedView::kSea & 0xFFFFFFu, fieldPixel(BackBuffer(), points[0]));

    // The removed ship's overlay comes after the view in the window manager's walk of this frame.
    int removals = 0;
    m_view->whileDrawn = [&]
    {
        // The view is drawn again in later frames, but the ship is to be removed only once.
        if (removals++ == 0)
            Overlays().ShipRemoved(0);
    };
    Frame();
    // Exactly one call shows that the view was drawn once in that frame and that the removal
    // really came from inside the draw.
    EXPECT_EQ(1, removals);
    EXPECT_EQ(nullptr, Overlays().Find(0));
    // The given-up overlay may live until this frame, so the picture is read only after it.
    Frame();
    const std::vector<D3DCOLOR> frame = BackBuffer();
    KeepFrame("battle_overlay_removed", frame, kBackBufferWidth, kBackBufferWidth, kBackBufferHeight);
    EXPECT_EQ(CNumberedView::kSea & 0xFFFFFFu, fieldPixel(frame, points[0])) << "gone with its ship";
    EXPECT_NE(CNumberedView::kSea & 0xFFFFFFu, fieldPixel(frame, points[1])) << "the other stays";
    // The callback refers to locals of this test, while the view lives on until TearDown, so it is
    // taken away before they go.
    m_view->whileDrawn = nullptr;
}
} // namespace
