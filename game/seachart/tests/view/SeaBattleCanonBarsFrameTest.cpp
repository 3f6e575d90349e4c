// The town guns' condition bars over the battle view, end to end on the device of the offscreen driver: the real
// view over the sample world's sea, its cannon-bar screen with the sample world's bar parts, drawn by the
// application's own frame; the sea scene's ships and coast are the recording stand-ins.

#include "ScreenFrameKit.h"

#include "BattleViewRig.h"
#include "BattleViewWorld.h"
#include "KonvoiZustand.h"
#include "Options.h"
#include "SampleWorld.h"
#include "Stadt.h"
#include "TownBattleCanonInfoScreen.h"
#include "platform/win32/Rand.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
class SeaBattleCanonBarsFrameTest : public ScreenFrameKit
{
protected:
    void SetUp() override
    {
        ScreenFrameKit::SetUp();
        if (HasFatalFailure())
            return;
        // The sample world has no ship models and so no sail map; any texture stands in for it.
        MountSampleWorld({{"ships/segelmap.vyr", NSampleWorld::BattleSeaFiles().at("Images/Water/waterbump.vyr")}});
        World::Reset();
        m_options = Options::Get();
        Options::Get().detailLevel = 1;
        SetNetGame(&m_net);
        m_net.SetLocalTraderIndex(0);
        m_facade.sea = &m_sea;
        m_savedFacade = std::exchange(g_pSceneFacade, &m_facade);
        m_renderer3D = std::make_unique<NBattleViewRig::CRecRenderer3D>(m_log);
        m_savedRenderer3D = std::exchange(NK2dLib::g_pRenderer3D, m_renderer3D.get());
        m_log.quiet = true;
    }
    void TearDown() override
    {
        if (m_view)
            m_view->Destroy();
        m_view = nullptr;
        NK2dLib::g_pRenderer3D = m_savedRenderer3D;
        m_renderer3D.reset();
        g_pSceneFacade = m_savedFacade;
        SetNetGame(nullptr);
        Options::Get() = m_options;
        World::Reset();
        ShipSelectionOverlays::Get().Activate(ShipSelectionOverlays::Off, 0, 0, 0, 0);
        ScreenFrameKit::TearDown();
    }

    // A town battle: the player's ship in side 0 and `guns` town guns in side 1 round it, all at full hull.
    SeaBattle& TownBattle(int guns)
    {
        auto* town = new CStadt();
        town->SetStrengthLevel(3);
        World::AddStadt(town);
        SeaBattle& battle = NBattleViewRig::MakeSeaBattle(guns + 1, 0);
        battle.windStrength = 5;
        battle.firstParty = 0;
        for (int s = 0; s <= guns; ++s)
        {
            BattleShip& ship = *battle.GetShip(static_cast<std::uint32_t>(s));
            ship.side = s == 0 ? 0 : 1;
            CSchiff& record = *World::GetSchiff(static_cast<std::uint16_t>(ship.shipIndex));
            record.maxHull = 1000;
            record.hull = 1000;
            if (s > 0)
                ship.SetPosition(1000 + 120 * ((s - 1) % 4) - 180, 1000 + 140 * ((s - 1) / 4) - 100, 0);
        }
        return battle;
    }
    void ShowBattle(SeaBattle& battle)
    {
        m_view = NK2dLib::g_pDrawableFactory->CreateDrawable("CSeaBattleView", "SeaBattleView", nullptr);
        ASSERT_NE(nullptr, m_view);
        m_view->Create();
        m_view->SetPosition(0, 0);
        m_view->SetSize(kBackBufferWidth, kBackBufferHeight);
        m_view->SetVisible(true);
        ASSERT_TRUE(View().SetBattle(battle.battleIndex));
    }
    CSeaBattleView& View() { return *static_cast<CSeaBattleView*>(m_view); }
    // Pixels of the grabbed frame's rectangle whose colour leans to the channel (16: red, 8: green) by a margin
    // the sea's blues and the clouds' whites never reach.
    int Leaning(const NK2dLib::CScreenRect& r, int shift) const
    {
        int leaning = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
            {
                const std::uint32_t p = At(x, y);
                const int channel = static_cast<int>((p >> shift) & 255);
                int others = 0;
                for (int other : {0, 8, 16})
                    if (other != shift)
                        others = std::max(others, static_cast<int>((p >> other) & 255));
                leaning += channel > others + 80 ? 1 : 0;
            }
        return leaning;
    }
    static constexpr int kRed = 16;
    static constexpr int kGreen = 8;

    NBattleViewRig::Log m_log;
    NBattleViewRig::CRecFacade m_facade{m_log};
    NBattleViewRig::CViewNetGame m_net;
    CWater m_sea;
    Options m_options;
    std::unique_ptr<NBattleViewRig::CRecRenderer3D> m_renderer3D;
    CRenderer3D* m_savedRenderer3D = nullptr;
    CGantrovaExtension* m_savedFacade = nullptr;
    NK2dLib::CDrawable* m_view = nullptr;
};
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
