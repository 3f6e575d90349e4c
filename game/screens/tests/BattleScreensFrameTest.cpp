// The encounter's screens on the device of the offscreen driver over the sample data's layouts: the preparation
// dialog's columns and its attack button clicked through the window layer, the result screen's ship line and its
// filled and empty goods slots, and the ship choice list's hovered row and the ship released on.

#include "ScreenFrameKit.h"
#include "ScreenTestKit.h"

#include "BattleScreensWorld.h"
#include "PrepareSeabattleScreen.h"
#include "SchiffsListeScreen.h"
#include "SeabattleEndScreen.h"

#include <string>
#include <vector>

namespace
{
using namespace NSampleWorld::NLayout;
using NBattleScreensWorld::Convoy;
using NBattleScreensWorld::Ship;

class BattleScreensFrameTest : public ScreenFrameKit
{
protected:
    void SetUp() override
    {
        ScreenFrameKit::SetUp();
        if (HasFatalFailure())
            return;
        World::Reset();
        // The screens' texts as the test kit's table writes them: "n" or "n(arguments)".
        std::vector<STestText> texts = {{4469, 1}, {4471}, {4476}, {4478}, {5112}, {6664, 1}, {6666, 1}};
        for (std::uint32_t id = 6549; id <= 6558; ++id)
            texts.push_back({id});
        const std::vector<std::uint8_t> table = TestTextTable(texts);
        ASSERT_TRUE(m_app->LoadStringTableFromMemory("BattleScreens", table.data(),
                                                     static_cast<std::uint32_t>(table.size())));
        MoveMouse(790, 590);
    }
    void TearDown() override
    {
        World::Reset();
        ScreenFrameKit::TearDown();
    }
    static int Area(const SRect& r) { return r.width * r.height; }
};
} // namespace

TEST_F(BattleScreensFrameTest, ThePreparationShowsTheShipsInColumnsAndTheAttackButtonEmitsZero)
{
    std::vector<CSchiff*> ships = {&Ship(0), &Ship(4), &Ship(9)};
    for (std::size_t k = 0; k < ships.size(); ++k)
    {
        ships[k]->cannons = static_cast<std::uint8_t>(8 + 10 * k);
        ships[k]->crew = static_cast<std::uint8_t>(20 + 30 * k);
    }
    CPrepareSeabattleScreen screen(1);
    screen.Init(nullptr);
    ASSERT_NE(screen.GetScreen(), nullptr);
    std::vector<std::int32_t> choices;
    screen.ConnectChoice([&](std::int32_t choice) { choices.push_back(choice); });
    screen.SetMode(0);
    screen.SetShips(ships);
    screen.SetAttacker(u"The Spanish fleet");
    screen.SetText(u"Three ships bear down on your convoy.");
    screen.SetRatio(u"They are stronger.");
    Frame();
    Grab();
    KeepWhole("battle_prepare_three_columns");
    for (const int x : {100, 300, 500})
    {
        SCOPED_TRACE(x);
        // The picture of 120 centred on the column, the icons ending and the counts starting on its centre.
        EXPECT_GT(CountNear({x - 60, 70, 120, 60}, NSampleWorld::kPaintedHull), 120 * 60 / 8) << "the ship";
        EXPECT_GT(CountNear({x - 16, 140, 16, 16}, NSampleWorld::kPaintedIron), 16) << "the cannon";
        EXPECT_EQ(CountNear({x - 32, 140, 16, 16}, NSampleWorld::kPaintedIron), 0) << "the cannon ends at the centre";
        EXPECT_GT(CountNear({x - 16, 162, 16, 16}, NSampleWorld::kPaintedShirt), 16) << "the sailor";
        EXPECT_LT(Count({x, 140, 70, 16}, LookColour(ELook::Panel)), 70 * 16) << "the cannon count written";
        EXPECT_LT(Count({x - 90, 50, 180, 16}, LookColour(ELook::Panel)), 180 * 16) << "the type name written";
    }
    // The first ship flies no nation's flag: the pirates' black one.
    EXPECT_GT(Count({20, 10, 40, 28}, NSampleWorld::kPaintedPirateFlag), 40 * 28 / 2) << "the first ship's flag";
    EXPECT_GT(Count({540, 10, 40, 28}, NSampleWorld::kPaintedPirateFlag), 40 * 28 / 2) << "its second flag";
    const SRect attack{40, 350, 140, 32};
    EXPECT_EQ(Count(attack, LookColour(ELook::ButtonNeutral)), Area(attack));
    Click(110, 366);
    EXPECT_EQ(choices, std::vector<std::int32_t>{0});
    screen.Close();
    Frame();
}

// The final layout moves the goods up when no ship is shown and both frames down, shorter, when only one of the two
// is: wherever it leaves them, the ship stands in the upper frame and the goods slots in the lower one, each slot's
// field or tint with the frame's look around it.
TEST_F(BattleScreensFrameTest, TheResultShowsTheShipInTheUpperFrameAndTheGoodsSlotsInTheLowerOne)
{
    struct Case
    {
        const char* name;
        std::int32_t result;
        std::vector<std::pair<std::int32_t, std::int32_t>> goods;
        bool ship;
    };
    const Case cases[] = {{"battle_end_won_two_wares", 0, {{0, 12}, {5, 300}}, true},
                          {"battle_end_taken_two_wares", 2, {{0, 12}, {5, 300}}, false},
                          {"battle_end_sunk_no_wares", 0, {}, true}};
    // A drawable's rectangle on the display.
    const auto placed = [](const NK2dLib::CDrawable* drawable)
    {
        NK2dLib::CScreenPoint corner(0, 0);
        drawable->LocalToScreen(corner);
        const NK2dLib::CScreenRect& rect = drawable->GetRect();
        return SRect{corner.x, corner.y, rect.right - rect.left, std::abs(rect.bottom - rect.top)};
    };
    const auto inside = [](const SRect& inner, const SRect& outer, int margin)
    {
        return inner.x >= outer.x + margin && inner.y >= outer.y + margin &&
               inner.x + inner.width <= outer.x + outer.width - margin &&
               inner.y + inner.height <= outer.y + outer.height - margin;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CSeabattleEndScreen screen(1);
        screen.Init(nullptr);
        ASSERT_NE(screen.GetScreen(), nullptr);
        screen.SetResult(c.result);
        screen.SetShip(4, 30, 12);
        screen.SetGoods(c.goods, c.goods.empty() ? 0 : 3);
        screen.FinalLayout();
        Frame();
        Grab();
        KeepWhole(c.name);
        const SRect upper = placed(screen.FindControl("BE_Frame1"));
        const SRect lower = placed(screen.FindControl("BE_Frame2"));
        const SRect ship = placed(screen.FindControl("BE_SchiffsTyp_05"));
        EXPECT_EQ(screen.FindControl("BE_SchiffsTyp_05")->IsVisible(), c.ship);
        if (c.ship)
        {
            EXPECT_TRUE(inside(ship, upper, 0)) << "the ship in the upper frame";
            EXPECT_GT(CountNear(ship, NSampleWorld::kPaintedHull), Area(ship) / 8) << "the ship's picture";
        }
        for (int slot = 0; slot < 4; ++slot)
        {
            SCOPED_TRACE(slot);
            const NK2dLib::CDrawable* frame = screen.FindControl(("BE_GoodFrame_" + std::to_string(slot)).c_str());
            ASSERT_NE(frame, nullptr);
            const SRect r = placed(frame);
            EXPECT_TRUE(inside(r, lower, 2)) << "the slot in the lower frame";
            // The slot's top rows: the field look for a ware, the dark tint for none; the frame's look above them.
            const bool filled = static_cast<std::size_t>(slot) < c.goods.size();
            EXPECT_EQ(Count({r.x, r.y, r.width, 5}, LookColour(ELook::Field)), filled ? r.width * 5 : 0);
            EXPECT_EQ(Count({r.x, r.y - 2, r.width, 2}, LookColour(ELook::Frame)), r.width * 2) << "above the slot";
            if (filled)
                EXPECT_EQ(Count({r.x + 35, r.y + 15, 20, 20}, LookColour(ELook::Field)), 0) << "the ware's icon";
        }
        const SRect message = placed(screen.FindControl("BE_Message"));
        EXPECT_LT(Count(message, LookColour(ELook::Frame)), Area(message)) << "the message written";
        std::vector<std::string> closed;
        screen.ConnectClosed([&] { closed.push_back("closed"); });
        const SRect ok = placed(screen.FindControl("BE_Ok"));
        Click(ok.x + ok.width / 2, ok.y + ok.height / 2);
        EXPECT_EQ(closed.size(), 1u);
        screen.Close();
        Frame();
    }
}

TEST_F(BattleScreensFrameTest, TheShipListShowsTheHoveredRowAndReportsTheShipReleasedOn)
{
    const std::uint16_t convoy = Convoy({1, 2, 3}, 40, 10);
    CSchiffsListeScreen list(1);
    list.Init(nullptr);
    ASSERT_NE(list.GetScreen(), nullptr);
    list.SetKonvoi(convoy, World::GetKonvoi(convoy));
    std::vector<std::int32_t> chosen;
    list.ConnectShipChosen([&](std::int32_t ship) { chosen.push_back(ship); });
    const std::vector<std::uint16_t> ships = list.GetShips();
    ASSERT_EQ(ships.size(), 3u);
    // The rows join the window layer's drawing order with the frame, and the pointer meets them after it.
    Frame();
    MoveMouse(300, 40 + 50 + 25);
    EXPECT_EQ(list.GetHoveredRow(), 1);
    Frame();
    Grab();
    KeepWhole("battle_ship_list_row_1_hovered");
    // The rows' left margins, which no other part covers: row 1 hovered, rows 0 and 2 normal.
    EXPECT_EQ(Count({10, 92, 5, 40}, LookColour(ELook::Panel)), 5 * 40);
    EXPECT_EQ(Count({10, 42, 5, 40}, LookColour(ELook::Field)), 5 * 40);
    EXPECT_EQ(Count({10, 142, 5, 40}, LookColour(ELook::Field)), 5 * 40);
    EXPECT_GT(CountNear({16, 94, 80, 42}, NSampleWorld::kPaintedHull), 80 * 42 / 8) << "the type picture";
    EXPECT_EQ(list.GetBackground()->GetWindowName(), "S0000_Background_06");
    Click(300, 40 + 100 + 25);
    EXPECT_EQ(chosen, std::vector<std::int32_t>{ships[2]});
    list.Close();
    Frame();
}
