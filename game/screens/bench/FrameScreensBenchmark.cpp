// A frame of the game's always-present screens on the offscreen device (llvmpipe), over the sample world's
// layouts: the top menus with the sea chart's four buttons and the date and money bar, each updated and then
// drawn, against the same frame with the screens hidden. The side menu joins the frame where marked.

#include "ScreenFrameKit.h"

#include "DateGoldBarScreen.h"
#include "ScrollObject.h"
#include "TopMenusScreen.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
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
        // The side menu with a ten-ship convoy, its ship and goods lists filled in turn, is made here.
        Frame();
        return true;
    }
    void Stop()
    {
        for (ScreenController* screen : {static_cast<ScreenController*>(m_topMenus.get()),
                                         static_cast<ScreenController*>(m_dateBar.get())})
            if (screen)
                screen->Close();
        m_topMenus.reset();
        m_dateBar.reset();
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
        // The side menu's update and its list refill go here.
    }
    void Show(bool shown)
    {
        for (ScreenController* screen : {static_cast<ScreenController*>(m_topMenus.get()),
                                         static_cast<ScreenController*>(m_dateBar.get())})
            shown ? screen->Show() : screen->Hide();
        if (m_topMenus->GetScroller())
            m_topMenus->GetScroller()->SetVisible(shown);
    }
    void NextFrame() { Frame(); }

private:
    std::unique_ptr<CTopMenusScreen> m_topMenus;
    std::unique_ptr<CDateGoldBarScreen> m_dateBar;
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
