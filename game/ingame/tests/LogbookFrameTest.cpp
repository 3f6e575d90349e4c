// The log book end to end on the offscreen device and llvmpipe, with the sample world's layouts, pictures and
// texts and the controller over a running game: the news roll stacks its cards, scrolls them by a wheel notch of
// the window layer, draws nothing of them outside its window and slides them after a trash-can click that issues
// the delete command; the overview's markers stand where their towns are in their nations' colours; the
// treasure-map page steps through two maps, each drawn with its cross.

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "GameScreenRig.h"
#include "ScreenFrameKit.h"

#include "ControllerFixture.h"

#include "Button.h"
#include "HaendlerStatistik.h"
#include "LogbuchKaribikUebersichtScreen.h"
#include "LogbuchNachrichtenScreen.h"
#include "LogbuchVermoegenScreen.h"
#include "NachrichtContainer.h"
#include "NachrichtenListe.h"
#include "SidemenuMinimapScreen.h"
#include "TemplateZentraleScreen.h"
#include "TreasureMap.h"
#include "TreasureMapScreen.h"

#include <string>
#include <vector>

namespace
{
using NSampleWorld::NLayout::SRect;
namespace L = NSampleWorld::LogbookLayout;

class LogbookFrameTest : public ScreenFrameKit
{
protected:
    void SetUp() override
    {
        ScreenFrameKit::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(LoadSampleTexts());
        CNachrichtenListe::Get().Reset();
        HostPlayerGame(m_session, false);
        if (HasFatalFailure())
            return;
        m_session->SetLocalTraderIndex(0);
        m_session->SetRunning(true);
        m_session->TakeCommands();
        controller = std::make_unique<CInGameController>();
        controller->SetMode(0);
        // The view's screens are shown and brought to the front a frame before the player can open the log book,
        // as in a running game; opened in the same frame, the mini map would be lifted over the new centre.
        Frame();
        MoveMouse(790, 590);
    }
    void TearDown() override
    {
        if (controller)
            controller->CloseAllDialogs();
        controller.reset();
        m_session.reset();
        CNachrichtenListe::Get().Reset();
        CleanControllerWorld();
        ScreenFrameKit::TearDown();
    }

    std::uint16_t News(std::uint16_t type, std::uint16_t x = 0, std::uint16_t y = 0)
    {
        CNachricht message;
        message.type = type;
        message.senderKind = 0;
        message.SetU32(4, std::uint32_t{x} | std::uint32_t{y} << 16);
        return CNachrichtenListe::Get().Add(0, message);
    }
    void OpenPage(std::uint32_t page)
    {
        if (!controller->GetLogbuchCentre())
            controller->OpenLogbuchZentrale();
        ASSERT_NE(controller->GetLogbuchCentre(), nullptr);
        controller->GetLogbuchCentre()->SelectButton(page);
    }
    // A notch of the wheel towards the player (-1) or away, as the window layer delivers it.
    void Wheel(int notches)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = SDL_GetWindowID(NWin32::SdlWindowFromHwnd(m_window));
        event.wheel.y = notches;
        ASSERT_EQ(1, SDL_PushEvent(&event));
        EXPECT_TRUE(m_app->PumpMessages());
    }
    static SRect RectOf(const NK2dLib::CDrawable& drawable)
    {
        NK2dLib::CScreenPoint at{0, 0};
        drawable.LocalToScreen(at);
        return {at.x, at.y, drawable.GetRect().Width(), drawable.GetRect().Height()};
    }
    // A page to open with a control of it, and the name its frame is kept under.
    struct SPageShot
    {
        std::uint32_t page;
        const char* control;
        const char* frame;
    };
    // The page opened and drawn, its frame grabbed and kept; its control, null when absent.
    const NK2dLib::CDrawable* ShowPage(const SPageShot& shot)
    {
        OpenPage(shot.page);
        Frame();
        Grab();
        KeepWhole(shot.frame);
        return NK2dLib::g_pWindowManager->FindDrawable(shot.control);
    }
    // Whether the point lies on the view's mini map, which the log book's centre covers.
    bool OnTheMiniMap(int x, int y) const
    {
        const CSidemenuMinimapScreen* minimap = controller->GetSideMinimap();
        if (!minimap || !minimap->GetScreen() || !minimap->GetScreen()->IsVisible())
            return false;
        const SRect r = RectOf(*minimap->GetScreen());
        return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
    }
    void ClickMiddle(const NK2dLib::CDrawable& drawable)
    {
        const SRect r = RectOf(drawable);
        Click(r.x + r.width / 2, r.y + r.height / 2);
    }

    std::unique_ptr<CControllerSession> m_session;
    std::unique_ptr<CInGameController> controller;
};

TEST_F(LogbookFrameTest, TheNewsRollStacksScrollsClipsAndSlidesItsCards)
{
    std::vector<std::uint16_t> news;
    for (std::uint16_t type : {18, 1, 2, 3, 18, 1, 2})
        news.push_back(News(type));
    OpenPage(3);
    CLogbuchNachrichtenScreen* roll = controller->GetLogbuchNachrichten();
    ASSERT_NE(roll, nullptr);
    ASSERT_NE(roll->GetScreen(), nullptr) << "the sample layout";
    Frame();
    Frame();
    Grab();
    KeepWhole("logbook_news_stacked");
    ASSERT_EQ(roll->GetCards().size(), news.size());
    const NK2dLib::CScreenRect& window = roll->GetRollWindow();
    for (std::size_t i = 1; i < roll->GetCards().size(); ++i)
        EXPECT_EQ(roll->GetCards()[i].position.y, roll->GetCards()[i - 1].position.y + roll->GetCards()[i - 1].height)
            << i;
    // The third card's symbol stands on the roll's paper.
    const std::int32_t shownId = roll->GetCards()[2].id;
    const NK2dLib::CDrawable* shownSymbol = NK2dLib::g_pWindowManager->FindDrawable(
        "Nachrichten_Symbol_Tmpl_" + std::string(shownId < 10 ? " " : "") + std::to_string(shownId));
    ASSERT_NE(shownSymbol, nullptr);
    const SRect symbol = RectOf(*shownSymbol);
    const std::uint32_t paper = At(window.left + 2, symbol.y + symbol.height / 2);
    EXPECT_LT(Count(symbol, paper), symbol.width * symbol.height * 2 / 3) << "the symbol's picture";

    // A notch towards the player scrolls the roll 30 pixels down: every card shown stands 30 pixels higher.
    std::vector<std::int32_t> before;
    for (const RollEntry& card : roll->GetCards())
        before.push_back(card.card->IsVisible() ? card.card->GetPosition().y : -1);
    const SRect middle = RectOf(*roll->GetScreen());
    MoveMouse(middle.x + 300, middle.y + 300);
    Wheel(-1);
    EXPECT_EQ(roll->GetScrollOffset(), 30);
    for (std::size_t i = 0; i < roll->GetCards().size(); ++i)
        if (before[i] >= 0)
            EXPECT_EQ(roll->GetCards()[i].card->GetPosition().y, before[i] - 30) << i;
    Frame();
    Grab();
    KeepWhole("logbook_news_scrolled");
    // The first card now reaches above the window: nothing of it shows over the page there.
    const std::uint32_t panel = LookColour(ELook::Panel);
    const SRect above{window.left, window.top - 6, window.Width(), 6};
    EXPECT_EQ(Count(above, panel), above.width * above.height) << "above the window only the page";
    const SRect below{window.left, window.bottom, window.Width(), 4};
    EXPECT_EQ(Count(below, panel), below.width * below.height) << "below the window only the page";

    // The second card's trash can, under which the view's mini map lies: the card goes with a slide, and the
    // controller deletes the message.
    const RollEntry second = roll->GetCards()[1];
    const RollEntry third = roll->GetCards()[2];
    const NK2dLib::CDrawable* trash =
        NK2dLib::g_pWindowManager->FindDrawable("Nachrichten_Muell_" + std::to_string(second.id));
    ASSERT_NE(trash, nullptr);
    const SRect can = RectOf(*trash);
    EXPECT_TRUE(OnTheMiniMap(can.x + can.width / 2, can.y + can.height / 2));
    ClickMiddle(*trash);
    bool deleted = false;
    for (const CommandRecord& command : m_session->TakeCommands())
        deleted |= command.type == CmdDeleteMessage && command.a1 == (std::uint32_t{0} | std::uint32_t(second.id) << 16);
    EXPECT_TRUE(deleted) << "command 111 for the card's message";
    EXPECT_FALSE(roll->HasMessage(second.id));
    Frame(20);
    ASSERT_GE(roll->GetCards().size(), 2u);
    EXPECT_EQ(roll->GetCards()[1].id, third.id);
    EXPECT_LT(roll->GetCards()[1].position.y, third.position.y) << "on its way up";
    EXPECT_GT(roll->GetCards()[1].position.y, third.position.y - second.height) << "not there yet";
    for (int frame = 0; frame < 200 && roll->GetCards()[1].position.y > third.position.y - second.height; ++frame)
        Frame(20);
    EXPECT_EQ(roll->GetCards()[1].position.y, third.position.y - second.height);
    Grab();
    KeepWhole("logbook_news_slid");
}

// The centre's pages stand over the view's mini map, which lies under their top left corner: the page's own
// colour shows there, and a click there reaches the page.
TEST_F(LogbookFrameTest, EachPageCoversTheViewsMiniMapAtItsTopLeftCorner)
{
    const std::uint32_t panel = LookColour(ELook::Panel);
    // Each page's background, at the page's own top left corner.
    const SPageShot pages[] = {{0, "NR_Back", "logbook_orders_corner"},     {1, "LP_Back", "logbook_personal_corner"},
                               {2, "TM_Back", "logbook_treasure_corner"},   {3, "NR_Back", "logbook_news_corner"},
                               {4, "LE_Back", "logbook_population_corner"}, {6, "LV_Back", "logbook_wealth_corner"}};
    for (const SPageShot& page : pages)
    {
        SCOPED_TRACE(page.frame);
        const NK2dLib::CDrawable* back = ShowPage(page);
        ASSERT_NE(back, nullptr);
        const SRect r = RectOf(*back);
        ASSERT_TRUE(OnTheMiniMap(r.x, r.y));
        EXPECT_EQ(Count({r.x, r.y, 24, 24}, panel), 24 * 24) << "the page's colour at its corner";
    }

    // The orders page's read tab, its left end over the mini map: the click there chooses the tab.
    OpenPage(0);
    Frame();
    ASSERT_EQ(controller->GetAuftraegeTab(), 0);
    const NK2dLib::CDrawable* tab = NK2dLib::g_pWindowManager->FindDrawable("S0000_Nachrichten_Btn_Gelesen");
    ASSERT_NE(tab, nullptr);
    const SRect r = RectOf(*tab);
    ASSERT_TRUE(OnTheMiniMap(r.x + 4, r.y + r.height / 2));
    Click(r.x + 4, r.y + r.height / 2);
    EXPECT_EQ(controller->GetAuftraegeTab(), 1);
    EXPECT_EQ(controller->GetLogbuchAuftraege()->GetTabs().GetSelected(), 1);
}

TEST_F(LogbookFrameTest, TheOverviewsMarkersStandOnTheirTownsInTheirNationsColours)
{
    const struct
    {
        std::int16_t x, y;
        std::uint8_t nation;
        bool known;
    } towns[] = {{5000, 1200, 0, true}, {6000, 4500, 1, true}, {3000, 6500, 2, false}, {8500, 3000, 3, true}};
    for (const auto& t : towns)
    {
        auto* town = new CStadt;
        town->nation = t.nation;
        town->x = FixedPoint16::FromInt(t.x);
        town->y = FixedPoint16::FromInt(t.y);
        const std::uint8_t index = World::AddStadt(town);
        if (t.known)
            World::GetHaendler(0)->knownTowns |= std::uint64_t{1} << index;
    }
    OpenPage(5);
    CLogbuchKaribikUebersichtScreen* overview = controller->GetLogbuchKaribikKarte();
    ASSERT_NE(overview, nullptr);
    ASSERT_EQ(overview->GetMarkers().size(), std::size(towns));
    Frame();
    Grab();
    KeepWhole("logbook_overview");
    const SRect map = RectOf(*overview->FindControl("KK_Karte"));
    for (std::size_t i = 0; i < std::size(towns); ++i)
    {
        const int x = map.x + towns[i].x * L::kOverviewScaleNumerator / L::kOverviewScaleDenominator -
                      L::kMarkerSize / 2;
        const int y = map.y + towns[i].y * L::kOverviewScaleNumerator / L::kOverviewScaleDenominator -
                      L::kMarkerSize / 2;
        const std::uint32_t colour = L::kMarkerColours[towns[i].known ? towns[i].nation : 4];
        EXPECT_EQ(Count({x, y, L::kMarkerSize, L::kMarkerSize}, colour), L::kMarkerSize * L::kMarkerSize) << i;
        EXPECT_EQ(Count({x - 2, y - 2, 2, L::kMarkerSize}, colour), 0) << "nothing of it left of its place: " << i;
    }
}

TEST_F(LogbookFrameTest, TheTreasureMapPageStepsThroughTwoMaps)
{
    const std::uint16_t first = News(11, 2000, 3000);
    const std::uint16_t second = News(12, 7000, 1500);
    OpenPage(2);
    CTreasureMapScreen* maps = controller->GetLogbuchKarten();
    ASSERT_NE(maps, nullptr);
    ASSERT_NE(maps->GetScreen(), nullptr);
    ASSERT_NE(maps->GetMapElement(), nullptr);
    // The chain holds the most recent first.
    EXPECT_EQ(maps->GetMapElement()->GetMessage(), second);
    Frame();
    Grab();
    KeepWhole("logbook_treasure_first");
    const std::vector<std::uint32_t> firstFrame(m_frame.begin(), m_frame.end());
    ASSERT_NE(maps->GetNextButton(), nullptr);
    ASSERT_TRUE(maps->GetNextButton()->IsVisible());
    ClickMiddle(*maps->GetNextButton());
    EXPECT_EQ(maps->GetMapElement()->GetMessage(), first);
    Frame();
    Grab();
    KeepWhole("logbook_treasure_second");
    // Both maps are drawn with their red cross.
    const SRect area = RectOf(*maps->GetMapElement());
    const auto crossPixels = [&](const std::vector<std::uint32_t>& frame)
    {
        int red = 0;
        for (int y = area.y; y < area.y + area.height; ++y)
            for (int x = area.x; x < area.x + area.width; ++x)
            {
                const std::uint32_t pixel = frame[static_cast<std::size_t>(y * kBackBufferWidth + x)];
                red += ((pixel >> 16) & 0xFF) > 150 && ((pixel >> 8) & 0xFF) < 90 ? 1 : 0;
            }
        return red;
    };
    EXPECT_GT(crossPixels(firstFrame), 20) << "the first map's cross";
    EXPECT_GT(crossPixels(m_frame), 20) << "the second map's cross";
    ClickMiddle(*maps->GetNextButton());
    EXPECT_EQ(maps->GetMapElement()->GetMessage(), second) << "from the last back to the first";
}

// The pages that fill themselves from the world write their fields in the log book's ink, and the wealth page
// shows the picture of the player's fortune.
TEST_F(LogbookFrameTest, ThePersonalPopulationAndWealthPagesWriteTheirFields)
{
    CHaendler& player = *World::GetHaendler(0);
    player.CreateStatistics();
    ASSERT_NE(player.GetStatistics(), nullptr);
    player.GetStatistics()->score = 100000;
    const SPageShot pages[] = {{1, "LP_Verhaeltnis_01", "logbook_personal"},
                               {4, "S0000_LB_Einwohnerzahl_Nation_01_Name", "logbook_population"},
                               {6, "LV_Privatvermoegen", "logbook_wealth"}};
    for (const SPageShot& page : pages)
    {
        SCOPED_TRACE(page.frame);
        const NK2dLib::CDrawable* field = ShowPage(page);
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(field->IsVisible());
        const SRect r = RectOf(*field);
        int ink = 0;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
            {
                const std::uint32_t pixel = At(x, y);
                ink += ((pixel >> 16) & 0xFF) < 0x60 && ((pixel >> 8) & 0xFF) < 0x60 && (pixel & 0xFF) < 0x60 ? 1 : 0;
            }
        EXPECT_GT(ink, 10) << "written in ink";
    }
    // A fortune of 100,000 is the fifth level: the sample picture's pile of coins in gold.
    const NK2dLib::CDrawable* picture = NK2dLib::g_pWindowManager->FindDrawable("LV_Image");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(controller->GetLogbuchTreasureInfo()->GetLevel(), 4);
    EXPECT_GT(CountNear(RectOf(*picture), 0xE0B020u, 8), 100) << "gold coins";
}
} // namespace
