// The whole frame of a running game (CApplication::RunFrame with the engine's present) at 1024 x 768 through the
// offscreen window, in the program's own loop on the sample data: a game saved by the headless game and loaded as
// the load menu loads it, its convoy grown to ten ships. Measured: the frame with the side menu (its ship list and
// goods list shown in turn), the top menus and the date and money bar updated and drawn, against the same frame
// with the three screens hidden. Each reports its mean and 95th percentile in milliseconds; run with
// LP_NUM_THREADS=1 for llvmpipe on one core.
#include "ProgramBenchmark.h"

#include "Application.h"
#include "CInGameController.h"
#include "DateGoldBarScreen.h"
#include "Haendler.h"
#include "HauptmenuScreen.h"
#include "HeadlessGame.h"
#include "HeadlessOptions.h"
#include "Konvoi.h"
#include "LibraryGlobals.h"
#include "MenuNavigator.h"
#include "NetGame.h"
#include "Schiff.h"
#include "SideMenuScreen.h"
#include "TopMenusScreen.h"
#include "World.h"

#include <cstdio>

namespace
{
constexpr std::uint32_t kConvoyShips = 10;

void ShowFrameScreens(bool shown)
{
    CInGameController* controller = CInGameController::Get();
    ScreenController* screens[] = {controller->GetSideMenu(), controller->GetDateGoldBar(), controller->GetTopMenus()};
    for (ScreenController* screen : screens)
        if (screen)
            shown ? screen->Show() : screen->Hide();
}

void RunSideMenuFrames(benchmark::State& state, bool shown)
{
    ShowFrameScreens(shown);
    CSideMenuScreen* side = CInGameController::Get()->GetSideMenu();
    std::int32_t tab = 0;
    NProgramBenchmark::TimeFrames(
        state,
        [&]
        {
            if (side)
                side->SelectTab(tab);
            tab = 1 - tab;
        },
        []
        {
            NK2dLib::g_pApplication->SetClearRequest(true);
            benchmark::DoNotOptimize(NK2dLib::g_pApplication->RunFrame());
        });
    ShowFrameScreens(true);
}

void BM_FrameWithSideMenu(benchmark::State& state)
{
    RunSideMenuFrames(state, true);
}

void BM_FrameWithoutSideMenu(benchmark::State& state)
{
    RunSideMenuFrames(state, false);
}

// The local house's convoy grown to ten ships of the types in turn.
void GrowPlayerConvoy()
{
    const std::uint32_t trader = GetNetGame().GetLocalTraderIndex();
    const CHaendler* house =
        trader < World::GetHaendlerCount() ? World::GetHaendler(static_cast<std::uint16_t>(trader)) : nullptr;
    CKonvoi* convoy = house ? World::GetLiveKonvoi(house->firstKonvoi) : nullptr;
    if (!convoy)
        return;
    std::uint32_t count = 0;
    for (std::uint32_t s = convoy->firstShip; s < World::GetSchiffTableSize();
         s = World::GetSchiff(static_cast<std::uint16_t>(s))->next)
        ++count;
    for (std::uint8_t type = 0; count < kConvoyShips; ++count, type = static_cast<std::uint8_t>((type + 1) % 12))
        convoy->AddSchiff(World::AddSchiff(World::None8, static_cast<std::uint8_t>(trader), type));
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    NProgramBenchmark::CProgramFolder folder("vendral_side_menu_benchmark");
    {
        SHeadlessOptions options;
        options.dataFolder = folder.Path().string();
        options.days = 1;
        options.saveName = "sidemenu";
        CHeadlessGame game(options);
        if (game.Run() != CHeadlessGame::Played)
        {
            std::fprintf(stderr, "vendral_side_menu_benchmark: the game to load was not saved: %s\n",
                         game.GetError().c_str());
            return 1;
        }
    }

    int frames = 0;
    int loadedAt = 0;
    bool loading = false;
    bool measured = false;
    const int status = NProgramBenchmark::CProgramFolder::Run(
        [&]
        {
            CInGameController* controller = CInGameController::Get();
            ++frames;
            MenuNavigator* navigator = controller->GetMenuNavigator();
            if (!loading && navigator && navigator->GetMainMenu())
            {
                // What the load menu's ready button does for the first save.
                loading = true;
                g_PendingGameKind = 2;
                g_PendingGameName = "sidemenu";
                navigator->SetNextMenu(10);
                navigator->GetMainMenu()->EmitClosed();
            }
            const CSideMenuScreen* side = controller->GetSideMenu();
            if (!measured && side && side->GetShipList() && NK2dLib::g_pApplication->GetScreenWidth() == 1024)
            {
                if (loadedAt == 0)
                {
                    loadedAt = frames;
                    GrowPlayerConvoy();
                }
                else if (frames > loadedAt + 10)
                {
                    measured = true;
                    benchmark::RegisterBenchmark("BM_FrameWithSideMenu_1024x768", BM_FrameWithSideMenu)
                        ->Unit(benchmark::kMillisecond);
                    benchmark::RegisterBenchmark("BM_FrameWithoutSideMenu_1024x768", BM_FrameWithoutSideMenu)
                        ->Unit(benchmark::kMillisecond);
                    benchmark::RunSpecifiedBenchmarks();
                }
            }
            if (measured || frames > 3000)
                controller->SetMenuMode(6);
        });
    benchmark::Shutdown();
    if (!measured)
        std::fprintf(stderr, "vendral_side_menu_benchmark: the loaded game's side menu never showed\n");
    return status == 0 && measured ? 0 : 1;
}
