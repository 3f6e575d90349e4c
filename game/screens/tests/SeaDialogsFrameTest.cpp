// The ship transfer on the device of the offscreen driver over the sample world's layout: the player's pushed
// mouse events drag the left column's first ship onto the right column's drop target, a slot standing in for the
// controller moves it, and the next frame shows its entry in the right column's first row; the sea-battle start
// with both parties and the buttons of each mode.

#include "ScreenFrameKit.h"

#include "Schiff.h"
#include "SchiffListeSchiffDrag.h"
#include "SchiffsTransferScreen.h"
#include "SeeschlachtBeginnScreen.h"

#include <vector>

namespace
{
using NSampleWorld::NLayout::SRect;

class SeaDialogsFrameTest : public ScreenFrameKit
{
protected:
    void SetUp() override
    {
        ScreenFrameKit::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(LoadSampleTexts());
        MoveMouse(790, 590);
    }
    // The pixels of the grabbed frame in the rectangle, row by row.
    std::vector<std::uint32_t> Block(const SRect& r) const
    {
        std::vector<std::uint32_t> pixels;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                pixels.push_back(At(x, y));
        return pixels;
    }
    static SRect RectOf(const NK2dLib::CDrawable& drawable)
    {
        NK2dLib::CScreenPoint at{0, 0};
        drawable.LocalToScreen(at);
        return {at.x, at.y, std::abs(drawable.GetRect().Width()), std::abs(drawable.GetRect().Height())};
    }
    // The entry's ship picture: its left part, before the condition bar and the cannon balls.
    static SRect PictureOf(const SRect& entry) { return {entry.x, entry.y, 80, entry.height}; }
    void Button(Uint32 type, int x, int y)
    {
        Mouse(type, x, y);
        EXPECT_TRUE(m_app->PumpMessages());
    }
};
} // namespace

TEST_F(SeaDialogsFrameTest, APushedDragMovesTheFirstLeftShipToTheRightColumn)
{
    CSchiffsTransferScreen transfer(1);
    transfer.Init(nullptr);
    ASSERT_NE(transfer.GetScreen(), nullptr);
    transfer.SetMode(0);
    CSchiff record;
    record.type = 3;
    record.hull = 30 << 16;
    record.maxHull = 40 << 16;
    record.cannons = 10;
    transfer.AddShip(0, 7, &record);
    // Another type, so that its entry looks another.
    CSchiff other = record;
    other.type = 8;
    other.hull = 10 << 16;
    transfer.AddShip(0, 8, &other);
    // The slot standing in for the controller: the ship leaves its column for the one it was dropped on.
    std::vector<std::uint16_t> dropped;
    transfer.ConnectShipDropped(
        [&](std::uint16_t ship, bool left)
        {
            dropped.push_back(ship);
            transfer.RemoveShip(ship);
            transfer.AddShip(left ? 0 : 1, ship, &record);
        });
    Frame();
    Grab();
    const SRect leftFirst = RectOf(*transfer.Column(0).at(0).entry);
    const SRect rightFirst{246, leftFirst.y, leftFirst.width, leftFirst.height};
    ASSERT_EQ(leftFirst.x, 41);
    ASSERT_EQ(leftFirst.y, 131);
    const std::vector<std::uint32_t> entry = Block(PictureOf(leftFirst));
    const std::vector<std::uint32_t> emptyRight = Block(PictureOf(rightFirst));
    ASSERT_NE(entry, emptyRight) << "the entry shows on its own";

    const NK2dLib::CDrawable* target = transfer.FindControl("DropTarget_Rechts");
    ASSERT_NE(target, nullptr);
    const SRect to = RectOf(*target);
    const int fromX = leftFirst.x + leftFirst.width / 2;
    const int fromY = leftFirst.y + leftFirst.height / 2;
    MoveMouse(fromX, fromY);
    Button(SDL_MOUSEBUTTONDOWN, fromX, fromY);
    MoveMouse(fromX + 6, fromY);
    MoveMouse(to.x + to.width / 2, to.y + to.height - 20);
    Button(SDL_MOUSEBUTTONUP, to.x + to.width / 2, to.y + to.height - 20);
    EXPECT_EQ(dropped, std::vector<std::uint16_t>{7});
    MoveMouse(790, 590);
    Frame();
    Frame();
    Grab();
    KeepWhole("sea_transfer_after_drop");
    ASSERT_EQ(transfer.Column(1).size(), 1u);
    EXPECT_EQ(Block(PictureOf(rightFirst)), entry) << "the ship's picture in the right column's first row";
    EXPECT_NE(Block(PictureOf(leftFirst)), entry) << "and not in the left's";
    const SRect leftFirstAfter = RectOf(*transfer.Column(0).at(0).entry);
    EXPECT_EQ(leftFirstAfter.y, 131) << "ship 8 moved up";
    transfer.Close();
    Frame();
}

TEST_F(SeaDialogsFrameTest, TheStartDialogShowsBothPartiesAndTheButtonsOfItsMode)
{
    CSeeschlachtBeginnScreen start(1);
    start.Init(nullptr);
    ASSERT_NE(start.GetScreen(), nullptr);
    start.SetHeadline(u"A sea battle");
    const char16_t* const texts[2][4] = {{u"Anne Bonny", u"England", u"3 ships", u"46 cannons"},
                                         {u"Black Caesar", u"Spain", u"2 ships", u"30 cannons"}};
    for (std::int32_t side = 0; side < 2; ++side)
    {
        start.SetNameText(side, texts[side][0]);
        start.SetNationText(side, texts[side][1]);
        start.SetShipsText(side, texts[side][2]);
        start.SetCannonsText(side, texts[side][3]);
    }
    const SRect cancel{40, 330, 150, 32};
    const SRect manualSecond{120, 330, 150, 32};
    Frame();
    Grab();
    KeepWhole("sea_start_mode_0");
    const int area = cancel.width * cancel.height;
    EXPECT_GT(Count(cancel, LookColour(ELook::ButtonNeutral)), area / 2) << "cancel offered";
    // The party's name: written pixels in the left name box.
    const SRect name{40, 104, 240, 20};
    EXPECT_LT(Count(name, LookColour(ELook::Panel)), name.width * name.height);

    start.SetButtonMode(1);
    Frame();
    Grab();
    KeepWhole("sea_start_mode_1");
    EXPECT_EQ(Count({40, 330, 70, 32}, LookColour(ELook::ButtonNeutral)), 0) << "no cancel in mode 1";
    EXPECT_GT(Count(manualSecond, LookColour(ELook::ButtonNeutral)), area / 2);
    start.Close();
    Frame();
}
