// The top menus, the console and the side minimap of a running game on the device of the offscreen driver, over
// the sample world's layouts and the real controller: the sea chart's view shows its four symbol buttons packed at
// the top left, a line typed into the console shown by the controller answers with a chat line right above the
// console that is gone 5,000 ms later, and the minimap shows the towns at their points. A failed frame is kept as a
// PNG beside the test folder.

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "GameScreenRig.h"
#include "ScreenFrameKit.h"

#include "ControllerFixture.h"

#include "Button.h"
#include "CommandTable.h"
#include "DateGoldBarScreen.h"
#include "EditBox.h"
#include "EngineRenderers.h"
#include "Font.h"
#include "GameCommands.h"
#include "KonsoleScreen.h"
#include "Minimap.h"
#include "SideMenuScreen.h"
#include "SidemenuMinimapScreen.h"
#include "TextBox.h"
#include "TextFormatting.h"
#include "TopMenusFrameCheck.h"

namespace
{
using NSampleWorld::NLayout::SRect;

class TopMenusConsoleFrameTest : public ScreenFrameKit
{
protected:
    void SetUp() override
    {
        ScreenFrameKit::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(LoadSampleTexts());
        HostPlayerGame(m_session, true);
        if (HasFatalFailure())
            return;
        auto* town = new CStadt;
        town->x = FixedPoint16::FromInt(1000);
        town->y = FixedPoint16::FromInt(1000);
        World::AddStadt(town);
        const std::uint16_t ship = World::AddSchiff(0, 0, SCHIFF_FREGATTE);
        World::GetSchiff(ship)->maxHull = 100 << 16;
        World::GetSchiff(ship)->hull = 100 << 16;
        World::AddKonvoi(0, 0, 255, 0, ship, CONVOY_PLAYER);
        World::GetHaendler(0)->money = 1000;
        m_session->SetLocalTraderIndex(0);
        controller = std::make_unique<CInGameController>();
        MoveMouse(790, 300);
    }
    void TearDown() override
    {
        if (controller)
            controller->CloseAllDialogs();
        controller.reset();
        m_session.reset();
        CleanControllerWorld();
        CCommandTable::Instance().Clear();
        ScreenFrameKit::TearDown();
    }

    // The control's rectangle on the display.
    static SRect RectOf(const NK2dLib::CDrawable& drawable)
    {
        NK2dLib::CScreenPoint at{0, 0};
        drawable.LocalToScreen(at);
        return {at.x, at.y, drawable.GetRect().Width(), drawable.GetRect().Height()};
    }

    // The sea chart's view. On this 800 x 600 display the layouts keep their own places; the side strip's
    // screens go to the right-hand column, as the larger display modes put them.
    void EnterSeaChart()
    {
        controller->SetMode(0);
        for (ScreenController* strip : std::initializer_list<ScreenController*>{
                 controller->GetSideMinimap(), controller->GetSideMenu(), controller->GetDateGoldBar()})
            if (strip && strip->GetScreen())
                strip->MoveTo({800 - 256, strip->GetScreen()->GetPosition().y});
        // The controls join the window manager's order, as the game has run frames before anyone types.
        Frame();
    }

    std::unique_ptr<CControllerSession> m_session;
    std::unique_ptr<CInGameController> controller;
};
} // namespace

TEST_F(TopMenusConsoleFrameTest, TheSeaChartsTopMenusStandPackedAtTheTopLeft)
{
    EnterSeaChart();
    CTopMenusScreen* top = controller->GetTopMenus();
    ASSERT_NE(top, nullptr);
    ASSERT_NE(top->GetScreen(), nullptr) << "the sample layout";
    ASSERT_EQ(top->GetShownButtons(), (std::vector<int>{0, 1, 5, 6}));
    Frame();
    Frame();
    Grab();
    KeepWhole("top_menus_sea_chart");
    const std::int32_t x =
        ExpectTopMenusPacked(*top, [this](const SRect& rect, bool checked)
                             { return Count(rect, LookColour(checked ? ELook::ButtonPressed : ELook::ButtonNeutral)); });
    // Right of the bar the scroll object's clip ends.
    EXPECT_EQ(Count({x, 0, 40, 40}, LookColour(ELook::ButtonNeutral)), 0);
}

TEST_F(TopMenusConsoleFrameTest, AConsoleLineTypedShowsItsAnswerAboveTheConsoleFor5000Milliseconds)
{
    EnterSeaChart();
    CKonsoleScreen* console = controller->GetConsole();
    ASSERT_NE(console, nullptr);
    ASSERT_NE(console->GetEditBox(), nullptr);
    controller->ShowConsole(true);
    console->SetEditText(u"");
    Frame();
    Grab();
    KeepWhole("console_shown");
    const SRect consoleRect = RectOf(*console->GetScreen());
    EXPECT_EQ(consoleRect.y, NSampleWorld::ConsoleLayout::kY);
    EXPECT_GT(Count(consoleRect, LookColour(ELook::Field)), consoleRect.width * consoleRect.height / 2)
        << "the input line's field";

    Key(SDL_SCANCODE_3, "#");
    Key(SDL_SCANCODE_I, "i");
    Key(SDL_SCANCODE_P, "p");
    EXPECT_EQ(console->GetEditText(), u"#ip");
    Key(SDL_SCANCODE_RETURN);
    EXPECT_FALSE(console->IsVisible()) << "Enter hands the line over and hides the input";
    ASSERT_EQ(console->GetLines().size(), 1u);
    const NK2dLib::CDrawable& line = *console->GetLines().front().drawable;
    Frame();
    Grab();
    KeepWhole("console_line_shown");
    const SRect lineRect = RectOf(line);
    EXPECT_EQ(lineRect.x, 0);
    EXPECT_EQ(lineRect.y, consoleRect.y - 2 - NSampleWorld::ConsoleLayout::kLineHeight) << "2 pixels above it";
    const auto* box = dynamic_cast<const NK2dLib::CTextBox*>(
        NK2dLib::g_pWindowManager->FindDrawable(line.GetWindowName() + "S0000_Chat_Zeile_Txt"));
    ASSERT_NE(box, nullptr);
    // "0.0.0.0" in the 12-pixel font, and 5 pixels beside it.
    const std::int32_t width = box->GetRect().Width();
    EXPECT_EQ(width, box->GetFont()->GetTextWidth(NK2dLib::g_pRenderer2D, box->GetText().c_str()) + 5);
    EXPECT_GT(width, 5 + 7 * 3) << "as wide as the text";
    const SRect background{0, lineRect.y, width, NSampleWorld::ConsoleLayout::kLineHeight};
    const int panel = Count(background, (NSampleWorld::ConsoleLayout::kLineColour & 0xFFFFFFu));
    EXPECT_GT(panel, background.width * background.height / 2) << "the line's background";
    EXPECT_LT(panel, background.width * background.height) << "with the text on it";
    EXPECT_EQ(Count({width + 2, lineRect.y, 100, NSampleWorld::ConsoleLayout::kLineHeight},
                    (NSampleWorld::ConsoleLayout::kLineColour & 0xFFFFFFu)),
              0)
        << "not wider than its text";

    for (int elapsed = 16; elapsed < 4992; elapsed += 16)
        Frame(16);
    ASSERT_EQ(console->GetLines().size(), 1u) << "still there just before 5,000 ms";
    Frame(16);
    Frame(16);
    EXPECT_TRUE(console->GetLines().empty());
    Grab();
    KeepWhole("console_line_gone");
    EXPECT_EQ(Count(background, (NSampleWorld::ConsoleLayout::kLineColour & 0xFFFFFFu)), 0) << "gone from the display";
}

TEST_F(TopMenusConsoleFrameTest, TheMinimapShowsEachTownAtItsPointInItsState)
{
    // Town 0 of the fixture is known; town 1 known with a convoy of the player in it; town 2 known with the
    // player's trading post; town 3 unknown.
    const std::int16_t points[][2] = {{1000, 1000}, {4864, 3840}, {8000, 6000}, {2000, 6500}};
    for (int t = 1; t < 4; ++t)
    {
        auto* town = new CStadt;
        town->x = FixedPoint16::FromInt(points[t][0]);
        town->y = FixedPoint16::FromInt(points[t][1]);
        World::AddStadt(town);
    }
    // Slots of the map that are not the towns' numbers: the icons go by the town's number, which names them.
    for (std::uint8_t t = 0; t < 4; ++t)
        World::GetStadt(t)->mapSlot = static_cast<std::uint8_t>(20 + t);
    World::GetHaendler(0)->knownTowns = 0b0111;
    const std::uint16_t ship = World::AddSchiff(1, 0, SCHIFF_FREGATTE);
    World::AddKonvoi(points[1][0], points[1][1], 1, 0, ship, CONVOY_PLAYER);
    World::AddKontor(0, 2);
    const std::uint16_t states[] = {1, 2, 3, 0};

    EnterSeaChart();
    CSidemenuMinimapScreen* minimap = controller->GetSideMinimap();
    ASSERT_NE(minimap, nullptr);
    ASSERT_EQ(minimap->GetMapMode(), 2);
    CMinimap* map = minimap->GetSeaMap();
    ASSERT_NE(map, nullptr) << "the sample layout";
    minimap->ShowVideo(false);
    const std::int32_t width = map->GetImageRect().Width();
    const std::int32_t height = map->GetImageRect().Height();
    const NK2dLib::CScreenRect& symbol = map->GetTownRect();
    ASSERT_GT(width, 0);
    ASSERT_GT(symbol.Width(), 0);
    const auto expectTowns = [&](const char* when)
    {
        ASSERT_EQ(map->GetTowns().size(), std::size(points)) << when;
        for (std::uint32_t t = 0; t < std::size(points); ++t)
        {
            const CMinimap::SEntry& entry = map->GetTowns().at(t);
            EXPECT_EQ(entry.x, width * points[t][0] / 9728 - symbol.Width() / 2) << when << " town " << t;
            EXPECT_EQ(entry.y, height * points[t][1] / 7680 - symbol.Height() / 2) << when << " town " << t;
            EXPECT_EQ(entry.Kind(), states[t]) << when << " town " << t;
            std::u16string name;
            GetNameText(name, t);
            EXPECT_FALSE(name.empty());
            ASSERT_NE(entry.drawable, nullptr) << "the tooltip's box";
            ASSERT_NE(entry.drawable->GetTooltipText(), nullptr);
            EXPECT_EQ(*entry.drawable->GetTooltipText(), name) << when << " town " << t;
        }
    };
    expectTowns("the sea chart entered");
    controller->Update();
    expectTowns("a frame later");

    Frame();
    Frame();
    Grab();
    KeepWhole("minimap_towns");
    const SRect mapRect = RectOf(*map);
    // The sample's symbols: squares in a dark rim, red inside for a town with the player's post.
    constexpr std::uint32_t rim = 0x302010u;
    constexpr std::uint32_t red = 0xC03020u;
    for (std::uint32_t t = 0; t < std::size(points); ++t)
    {
        const CMinimap::SEntry& entry = map->GetTowns().at(t);
        const SRect at{mapRect.x + entry.x, mapRect.y + entry.y, symbol.Width(), symbol.Height()};
        const int rimPixels = 2 * (at.width + at.height) - 4;
        EXPECT_EQ(Count(at, rim), states[t] == 0 ? 0 : rimPixels) << "an unknown town shows nothing: town " << t;
        EXPECT_EQ(Count(at, red) > 0, states[t] == 3) << "town " << t;
        // The convoy the controller selected lies in town 1.
        EXPECT_EQ((entry.State() & CMinimap::kBlink) != 0, t == 1) << "town " << t;
    }
    EXPECT_EQ(Count({mapRect.x, mapRect.y, symbol.Width(), symbol.Height()}, rim), 0) << "nothing in the corner";

    // A town founded while the chart is shown gets its icon at its point in the next frame.
    auto* founded = new CStadt;
    founded->x = FixedPoint16::FromInt(6000);
    founded->y = FixedPoint16::FromInt(2000);
    const std::uint8_t index = World::AddStadt(founded);
    World::GetHaendler(0)->knownTowns |= std::uint64_t{1} << index;
    controller->Update();
    ASSERT_EQ(map->GetTowns().count(index), 1u);
    EXPECT_EQ(map->GetTowns().at(index).x, width * 6000 / 9728 - symbol.Width() / 2);
    EXPECT_EQ(map->GetTowns().at(index).y, height * 2000 / 7680 - symbol.Height() / 2);
    EXPECT_EQ(map->GetTowns().at(index).Kind(), 1);
}
