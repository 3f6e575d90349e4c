// The town view of the sample world on the device of the offscreen driver: each nation's town with its buildings,
// its picture down to the wide display's last row and out to the largest display's side menu, the highlight of the
// building under the pointer, which takes the mouse only inside its outline, and the town gate and the town
// entrance over the sample's looks.

#include "ScreenFrameKit.h"

#include "Haendler.h"
#include "NetGame.h"
#include "Stadt.h"
#include "StadtMarkt.h"
#include "StadteingangScreen.h"
#include "StadttorScreen.h"
#include "TownBuilding.h"
#include "TownViewScreen.h"
#include "World.h"

#include <algorithm>
#include <memory>
#include <string>

namespace
{
using namespace NSampleWorld;

class TownViewFrameTest : public ScreenFrameKit
{
protected:
    void SetUp() override
    {
        ScreenFrameKit::SetUp();
        if (HasFatalFailure())
            return;
        // The sample's own wording: the buildings take their tooltips from it.
        ASSERT_TRUE(LoadSampleTexts());
        ASSERT_TRUE(LoadTownPartMaps());
        World::Reset();
        m_savedTrader = GetNetGame().GetLocalTraderIndex();
        const std::uint16_t trader = World::AddHaendler();
        GetNetGame().SetLocalTraderIndex(trader);
        for (FixedPoint16& r : World::GetHaendler(trader)->reputation)
            r = FixedPoint16::FromInt(50);
        for (std::uint8_t nation = 0; nation < 4; ++nation)
        {
            auto* town = new CStadt;
            town->nation = nation;
            town->situation = STADT_SITUATION_COLONIAL;
            World::AddStadt(town);
        }
        MoveMouse(790, 590);
    }
    void TearDown() override
    {
        if (m_view)
            m_view->Close();
        m_view.reset();
        World::Reset();
        GetNetGame().SetLocalTraderIndex(m_savedTrader);
        ScreenFrameKit::TearDown();
    }

    CTownViewScreen& Open(std::uint8_t town)
    {
        if (m_view)
            m_view->Close();
        m_view = std::make_unique<CTownViewScreen>(town, 0);
        m_view->Init(nullptr);
        return *m_view;
    }
    // The middle of the wall below a house's roof, where neither door nor window stands.
    static std::pair<int, int> WallPoint(const TownView::SBuilding& building)
    {
        return {building.rect.x + building.rect.width / 8, building.rect.y + building.rect.height * 9 / 10};
    }

    struct SDisplay
    {
        int height;
        // Where the side menu's column starts.
        int column;
        // How many rows the view stands higher than the display's top.
        int rise;
    };
    // The frame shows the display's lowest rows and, of those left of the side menu's column, the rightmost: none of
    // them is left black, the last row and the column just left of the side menu's included.
    void ExpectFilledFoot(CTownViewScreen& view, const SDisplay& display, const std::string& frame)
    {
        const int shown = std::min(display.column, kBackBufferWidth);
        view.MoveTo({shown - display.column, kBackBufferHeight - display.height - display.rise});
        Frame();
        Grab();
        KeepWhole(frame);
        for (int y = 0; y < kBackBufferHeight; y += 25)
            EXPECT_EQ(Count({0, y, shown, 1}, 0xFF000000u), 0)
                << "display row " << y + display.height - kBackBufferHeight;
        EXPECT_EQ(Count({0, kBackBufferHeight - 1, shown, 1}, 0xFF000000u), 0) << "the display's last row";
        EXPECT_EQ(Count({shown - 1, 0, 1, kBackBufferHeight}, 0xFF000000u), 0) << "the column left of the side menu";
    }

    std::unique_ptr<CTownViewScreen> m_view;
    std::uint32_t m_savedTrader = 0;
};
} // namespace

TEST_F(TownViewFrameTest, EachNationsTownShowsItsBuildings)
{
    for (std::uint8_t nation = 0; nation < 4; ++nation)
    {
        const TownView::SNation& look = TownView::Nations()[nation];
        CTownViewScreen& view = Open(nation);
        ASSERT_NE(view.GetScreen(), nullptr) << int(nation);
        Frame();
        Grab();
        KeepWhole(std::string("town_view_") + look.folder);
        for (const char* element : {"Handel", "Werft", "Kneipe", "Gouverneur", "Schatzkiste"})
        {
            const auto [x, y] = WallPoint(TownView::FindBuilding(element));
            EXPECT_EQ(At(x, y), look.wall & 0xFFFFFFu) << look.folder << " " << element;
        }
        // Neither wife nor mission trader lives in the town.
        const TownView::SBuilding& wife = TownView::FindBuilding("Gemahlin");
        EXPECT_NE(At(wife.rect.x + wife.rect.width / 2, wife.rect.y + wife.rect.height * 9 / 10), look.wall & 0xFFFFFFu)
            << look.folder;
        // Every highlight but the mission trader's is read as its building's mask.
        for (const TownView::SBuilding& building : TownView::Buildings())
        {
            auto* drawn = dynamic_cast<CTownBuilding*>(view.FindElement((std::string("TV_%s_") + building.element).c_str(), nation));
            ASSERT_NE(drawn, nullptr) << building.element;
            EXPECT_EQ(drawn->HasMask(), building.highlight != 9) << look.folder << " " << building.element;
        }
    }
}

// The 1024 x 768 display shows the view 126 rows up: its picture reaches the display's last row left of the side
// strip, where no black band is left under the harbour.
TEST_F(TownViewFrameTest, TheTownFillsTheWideDisplayDownToItsLastRow)
{
    CTownViewScreen& view = Open(1);
    ASSERT_NE(view.GetScreen(), nullptr);
    ExpectFilledFoot(view, {768, 768, 126}, "town_view_wide_foot");
}

// The 1280 x 1024 display shows the view where it stands, and its side menu's column starts at 1024: the picture
// reaches that column and the display's last row.
TEST_F(TownViewFrameTest, TheTownFillsTheLargestDisplayUpToTheSideMenusColumn)
{
    CTownViewScreen& view = Open(3);
    ASSERT_NE(view.GetScreen(), nullptr);
    ExpectFilledFoot(view, {1024, 1024, 0}, "town_view_largest_corner");
}

TEST_F(TownViewFrameTest, TheBuildingUnderThePointerLightsUpInsideItsOutline)
{
    const TownView::SNation& france = TownView::Nations()[1];
    CTownViewScreen& view = Open(1);
    auto* market = dynamic_cast<CTownBuilding*>(view.FindElement("TV_%s_Handel", 1));
    ASSERT_NE(market, nullptr);
    ASSERT_TRUE(market->HasMask());
    const TownView::SBuilding& building = TownView::FindBuilding("Handel");
    EXPECT_EQ(market->GetMaskSize(), NK2dLib::CScreenPoint(building.rect.width, building.rect.height));
    const auto [x, y] = WallPoint(building);
    Frame();
    Grab();
    const std::uint32_t plain = At(x, y);
    EXPECT_EQ(plain, france.wall & 0xFFFFFFu);

    // The roof's upper corner lies inside the rectangle but outside the outline: the picture behind stays.
    MoveMouse(building.rect.x + 2, building.rect.y + 2);
    Frame();
    Grab();
    EXPECT_EQ(At(x, y), plain) << "the corner above the roof takes no mouse";

    MoveMouse(x, y);
    Frame();
    Grab();
    KeepWhole("town_view_market_highlighted");
    EXPECT_EQ(At(x, y), TownView::Lighter(france.wall) & 0xFFFFFFu);
    EXPECT_EQ(At(building.rect.x + building.rect.width / 2, building.rect.y + building.rect.height - 1),
              TownView::kOutline & 0xFFFFFFu)
        << "the golden outline along the foot";
    EXPECT_EQ(market->GetTooltipId(), 6728u);

    // Closed to a player of low standing: no highlight.
    for (FixedPoint16& r : World::GetHaendler(static_cast<std::uint16_t>(GetNetGame().GetLocalTraderIndex()))->reputation)
        r = FixedPoint16::FromInt(30);
    Open(1);
    MoveMouse(790, 590);
    MoveMouse(x, y);
    Frame();
    Grab();
    KeepWhole("town_view_market_closed");
    EXPECT_EQ(At(x, y), france.wall & 0xFFFFFFu);
}

TEST_F(TownViewFrameTest, TheTavernsAnimationsAreDrawnAlways)
{
    CTownViewScreen& view = Open(2);
    ASSERT_NE(view.GetScreen(), nullptr);
    Frame();
    Grab();
    KeepWhole("town_view_holland");
    const TownView::SBuilding& tavern = TownView::FindBuilding("Kneipe");
    // Holland's two tavern animations at (93, 67) and (63, 71): discs of their own hue in their middle.
    for (const auto& [dx, dy] : {std::pair{93, 67}, std::pair{63, 71}})
    {
        const std::uint32_t at = At(tavern.rect.x + dx + 8, tavern.rect.y + dy + 8);
        EXPECT_NE(at, TownView::Nations()[2].wall & 0xFFFFFFu) << dx;
        EXPECT_NE(at, TownView::Nations()[2].roof & 0xFFFFFFu) << dx;
    }
}

TEST_F(TownViewFrameTest, TheGateAndTheEntranceShowWhatTheyAreGiven)
{
    CStadttorScreen gate(1);
    gate.Init(nullptr);
    ASSERT_NE(gate.GetScreen(), nullptr);
    gate.CenterOnDisplay();
    gate.SetTitle(u"Port Royal, an English town");
    gate.SetGeneralInfo(u"A large town of 2400 people.");
    gate.SetStandingTitle(u"Your standing with England");
    gate.SetStandingText(u"friendly");
    gate.SetEffectiveProduction({0, 3, 7, 12});
    for (std::uint32_t ware = 0; ware < 19; ++ware)
        gate.SetConsumptionText(ware, u"1.5");
    gate.ShowNation(0);
    Frame();
    Grab();
    KeepWhole("town_gate");
    // Each copy shows its ware's own icon on its point.
    const NK2dLib::CScreenPoint origin = gate.GetScreen()->GetPosition();
    std::uint32_t previous = 0;
    for (std::size_t k = 0; k < gate.GetProductionCopies().size(); ++k)
    {
        const NK2dLib::CScreenPoint at = gate.GetPlacementPoint(k);
        const std::uint32_t middle = At(origin.x + at.x + 10, origin.y + at.y + 10);
        EXPECT_NE(middle, LookColour(ELook::Panel)) << k;
        EXPECT_NE(middle, previous) << k;
        previous = middle;
    }
    gate.Close();

    CStadteingangScreen entrance(1);
    entrance.Init(nullptr);
    ASSERT_NE(entrance.GetScreen(), nullptr);
    entrance.CenterOnDisplay();
    entrance.SetTownName(u"Tortuga");
    entrance.SetNation(1);
    entrance.SetDescription(u"Your convoy has reached the town.", u"Your ships 3 : the town's guns 1");
    entrance.SetTownDescription(u"A small French harbour with a tavern and a shipyard.");
    entrance.AddButton(u"Enter the town");
    entrance.AddButton(u"Sail on");
    Frame();
    Grab();
    KeepWhole("town_entrance");
    const NK2dLib::CScreenPoint place = entrance.GetScreen()->GetPosition();
    EXPECT_EQ(Count({place.x + 100, place.y + 346, 150, 30}, LookColour(ELook::ButtonNeutral)) > 150 * 30 / 2, true);
    entrance.Close();
    Frame();
}
