// The town guns' condition bars over the battle view, end to end on the device of the offscreen driver: the real
// view over the sample world's sea, its cannon-bar screen with the sample world's bar parts, drawn by the
// application's own frame.

#include "SeaBattleFrameKit.h"

namespace
{
using SeaBattleCanonBarsFrameTest = SeaBattleFrameKit;
} // namespace

TEST_F(SeaBattleCanonBarsFrameTest, EachTownGunShowsItsBarWhereTheViewPutsItAndADestroyedGunLosesIt)
{
    SeaBattle& battle = TownBattle(4);
    // The second gun at half hull: its bar half green, half red.
    World::GetSchiff(static_cast<std::uint16_t>(battle.GetShip(2)->shipIndex))->hull = 500;
    ShowBattle(battle);
    if (HasFatalFailure())
        return;
    CTownBattleCanonInfoScreen* info = View().GetCanonInfoScreen();
    ASSERT_NE(nullptr, info);
    ASSERT_EQ(4u, info->GetBars().size());
    Frame();
    Grab();
    KeepWhole("canon_bars_four_guns");
    const float zoom = View().GetZoom();
    ASSERT_GT(zoom, 0.0f);
    std::vector<NK2dLib::CScreenRect> rects;
    for (std::uint32_t slot = 1; slot <= 4; ++slot)
    {
        SCOPED_TRACE(slot);
        const BattleShip& gun = *battle.GetShip(slot);
        const CTownBattleCanonInfoScreen::CanonBarEntry* entry = info->FindBar(&gun);
        ASSERT_NE(nullptr, entry);
        ASSERT_NE(nullptr, entry->bar);
        float x = 0.0f;
        float y = 0.0f;
        View().BattleToScreen(gun, x, y);
        ASSERT_GE(x, 40.0f);
        ASSERT_LT(x, kBackBufferWidth - 40.0f);
        // The bar's screen stands at the display's origin: its place is the display's.
        const NK2dLib::CScreenPoint& at = entry->bar->GetPosition();
        EXPECT_EQ(static_cast<std::int32_t>(x - 20.0f), at.x);
        EXPECT_EQ(static_cast<std::int32_t>(y - 100.0f / zoom - 3.5f), at.y);
        EXPECT_EQ(CTownBattleCanonInfoScreen::BarWidth, entry->bar->GetRect().Width());
        const NK2dLib::CScreenRect rect{at.x, at.y, entry->bar->GetRect().Width(), entry->bar->GetRect().Height()};
        ASSERT_GE(rect.top, 0);
        rects.push_back(rect);
    }

    const int area = CTownBattleCanonInfoScreen::BarWidth * CTownBattleCanonInfoScreen::BarHeight;
    for (const std::size_t full : {0u, 2u, 3u})
    {
        EXPECT_GT(Leaning(rects[full], kGreen), area * 2 / 3) << "the full bar of gun " << full + 1;
        EXPECT_EQ(0, Leaning(rects[full], kRed)) << "gun " << full + 1;
    }
    // The half-hull gun: its left half green, its right half red.
    const NK2dLib::CScreenRect& half = rects[1];
    const int halfWidth = CTownBattleCanonInfoScreen::BarWidth / 2;
    EXPECT_GT(Leaning({half.left, half.top, halfWidth, half.Height()}, kGreen), area / 3);
    EXPECT_GT(Leaning({half.left + halfWidth, half.top, halfWidth, half.Height()}, kRed), area / 3);
    // Nothing of the bars' colours anywhere else on the display.
    int elsewhere = Leaning({0, 0, kBackBufferWidth, kBackBufferHeight}, kGreen) +
                    Leaning({0, 0, kBackBufferWidth, kBackBufferHeight}, kRed);
    for (const NK2dLib::CScreenRect& rect : rects)
        elsewhere -= Leaning(rect, kGreen) + Leaning(rect, kRed);
    EXPECT_EQ(0, elsewhere);

    // The third gun sunk: its bar is gone in the next frame, the others stay.
    const BattleShip& sunk = *battle.GetShip(3);
    World::GetSchiff(static_cast<std::uint16_t>(sunk.shipIndex))->hull = 0;
    Frame();
    Grab();
    KeepWhole("canon_bars_one_gun_sunk");
    EXPECT_EQ(nullptr, info->FindBar(&sunk));
    EXPECT_EQ(0, Leaning(rects[2], kGreen) + Leaning(rects[2], kRed)) << "the sunk gun's bar";
    for (const std::size_t kept : {0u, 1u, 3u})
        EXPECT_GT(Leaning(rects[kept], kGreen), area / 3) << "gun " << kept + 1;
    // It never comes back, even at full hull again.
    World::GetSchiff(static_cast<std::uint16_t>(sunk.shipIndex))->hull = 1000;
    Frame();
    Grab();
    EXPECT_EQ(0, Leaning(rects[2], kGreen) + Leaning(rects[2], kRed)) << "the sunk gun's bar";
}
