#pragma once

// The battle view in the application's own frame on the device of the offscreen driver, over the sample world's
// sea and parts, with a town battle of the test's: the sea scene's ships and coast are the recording stand-ins.
// The sample world has no ship models, so the guns themselves are not seen.

#include "ScreenFrameKit.h"

#include "BattleViewRig.h"
#include "BattleViewWorld.h"
#include "KonvoiZustand.h"
#include "Options.h"
#include "SampleWorld.h"
#include "Stadt.h"
#include "TownBattleCanonInfoScreen.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
class SeaBattleFrameKit : public ScreenFrameKit
{
protected:
    void SetUp() override
    {
        ScreenFrameKit::SetUp();
        if (HasFatalFailure())
            return;
        MountSampleWorld();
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
