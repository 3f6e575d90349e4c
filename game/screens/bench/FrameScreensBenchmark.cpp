// A frame of the game's always-present screens on the offscreen device (llvmpipe), over the sample world's
// layouts: the top menus with the sea chart's four buttons and the date and money bar, each updated and then
// drawn, and the side menu with a convoy of ten ships showing its ship list and its goods list in turn, against the
// same frame with the screens hidden.

#include "ScreenFrameKit.h"

#include "BattleScreensWorld.h"
#include "DateGoldBarScreen.h"
#include "Haendler.h"
#include "NetGame.h"
#include "ScrollObject.h"
#include "SideMenuScreen.h"
#include "SidemenuSchiffslisteScreen.h"
#include "TopMenusScreen.h"
#include "World.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace
{
// The screens' frame kit outside a test: set up and torn down by the benchmark.
class CFrameScreensBench : public ScreenFrameKit
{
public:
    bool Start()
    {
        SetUp();
        if (::testing::Test::HasFatalFailure() || !LoadSampleTexts())
            return false;
        m_topMenus = std::make_unique<CTopMenusScreen>(1);
        m_topMenus->Init(nullptr);
        if (!m_topMenus->GetScreen())
            return false;
        m_topMenus->SetScrollState(false);
        for (int button : {0, 1, 5, 6})
            m_topMenus->ShowButton(button, true);
        m_topMenus->SetChecked(5, true);
        m_topMenus->BringToFront();
        m_dateBar = std::make_unique<CDateGoldBarScreen>(1);
        m_dateBar->Init(nullptr);
        // The local house's convoy of ten ships of the first ten types.
        World::Reset();
        m_savedTrader = GetNetGame().GetLocalTraderIndex();
        World::GetHaendler(World::AddHaendler())->kind = HAENDLER_KIND_PLAYER;
        GetNetGame().SetLocalTraderIndex(0);
        const std::uint16_t convoy = NBattleScreensWorld::Convoy({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 40, 12);
        m_sideMenu = std::make_unique<CSideMenuScreen>(1);
        m_sideMenu->Init(nullptr);
        if (!m_sideMenu->GetScreen())
            return false;
        m_sideMenu->SetConvoy(World::GetKonvoi(convoy));
        m_sideMenu->Rebuild(0);
        m_sideMenu->SelectTab(0);
        m_sideMenu->Update();
        if (!m_sideMenu->GetConvoyPanel() || !m_sideMenu->GetShipList() ||
            m_sideMenu->GetShipList()->GetCount() != 10)
            return false;
        Frame();
        return true;
    }
    void Stop()
    {
        for (ScreenController* screen : Screens())
            if (screen)
                screen->Close();
        m_topMenus.reset();
        m_dateBar.reset();
        m_sideMenu.reset();
        Frame();
        if (m_savedTrader)
            GetNetGame().SetLocalTraderIndex(*m_savedTrader);
        World::Reset();
        TearDown();
    }
    void TestBody() override {}

    // The per-frame work the controller does for the screens: the updates, and the bar's texts of the day.
    void Update(int turn)
    {
        m_topMenus->Update();
        m_dateBar->SetDate(u"1 May 16" + std::u16string(1, static_cast<char16_t>(u'0' + turn % 10)));
        m_dateBar->SetMoney(std::u16string(1, static_cast<char16_t>(u'1' + turn % 9)) + u",250");
        m_dateBar->Update();
        // The ship list and the goods list in turn, each filled again by the update.
        m_sideMenu->SelectTab(turn % 2);
        m_sideMenu->Update();
    }
    void Show(bool shown)
    {
        for (ScreenController* screen : Screens())
            shown ? screen->Show() : screen->Hide();
        if (m_topMenus->GetScroller())
            m_topMenus->GetScroller()->SetVisible(shown);
    }
    void NextFrame() { Frame(); }

private:
    std::array<ScreenController*, 3> Screens() const { return {m_topMenus.get(), m_dateBar.get(), m_sideMenu.get()}; }

    std::unique_ptr<CTopMenusScreen> m_topMenus;
    std::unique_ptr<CDateGoldBarScreen> m_dateBar;
    std::unique_ptr<CSideMenuScreen> m_sideMenu;
    std::optional<std::uint32_t> m_savedTrader;
};

void BM_FrameScreensUpdatedAndDrawn(benchmark::State& state)
{
    CFrameScreensBench bench;
    if (!bench.Start())
    {
        state.SkipWithError("the frame kit did not start");
        bench.Stop();
        return;
    }
    int turn = 0;
    for (auto _ : state)
    {
        bench.Update(++turn);
        bench.NextFrame();
    }
    bench.Stop();
}
BENCHMARK(BM_FrameScreensUpdatedAndDrawn)->Unit(benchmark::kMillisecond);

void BM_FrameScreensHidden(benchmark::State& state)
{
    CFrameScreensBench bench;
    if (!bench.Start())
    {
        state.SkipWithError("the frame kit did not start");
        bench.Stop();
        return;
    }
    bench.Show(false);
    for (auto _ : state)
        bench.NextFrame();
    bench.Stop();
}
BENCHMARK(BM_FrameScreensHidden)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // Headless unless the caller chose a video driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
