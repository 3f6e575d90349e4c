// The whole frame of the program (CApplication::RunFrame with the engine's present) at 1024 x 768 through the
// offscreen window, in the program's own loop (WinMain on the sample data in a working folder of its own): the
// title menu; then a new game's home town with the trading centre and the goods trade open, and the sea chart once
// 30 game days have passed and the convoy has sailed out; the view of a sea battle of six ships once the convoy,
// filled to three ships in the town, has met the nearest pirate, told to follow it: the player fights with one
// chosen ship, so whoever meets the convoy is filled to five at the preparation, or to N with --opponent_ships=N (up
// to the most a convoy holds; the run says how many ships the battle holds); and as the baseline an empty frame
// (clear and present) in the same run. The program's clock is a simulated one that moves 17 ms a frame, so that the
// 30 days pass in seconds. Each reports its mean and its 95th percentile in milliseconds, and its processor time of
// all threads; run with LP_NUM_THREADS=1 for llvmpipe on one core.
#include "ProgramBenchmark.h"
#include "PirateChase.h"

#include "Application.h"
#include "CommandRecord.h"
#include "CommandType.h"
#include "CInGameController.h"
#include "GameTime.h"
#include "Graphics.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "LibraryGlobals.h"
#include "ManualClock.h"
#include "MenuNavigator.h"
#include "NetGame.h"
#include "NotificationQueue.h"
#include "Options.h"
#include "SeaBattle.h"
#include "SeaBattleView.h"
#include "BattleShip.h"
#include "Schiff.h"
#include "World.h"
#include "d3d8.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>

namespace
{
using NProgramBenchmark::TimeFrames;

// The program's clock; a measured frame moves it by a frame at 60 frames a second before it runs.
NWin32::CManualClock g_clock(100000);
constexpr DWORD kFrameMilliseconds = 17;

void BM_EmptyFrame(benchmark::State& state)
{
    TimeFrames(
        state, [] {},
        []
        {
            const CGraphics* graphics = NK2dLib::g_pGraphics;
            graphics->BeginScene();
            graphics->Clear(D3DCLEAR_TARGET, 0, nullptr, 0xFF000000u, CFloat(1.0f), 0);
            graphics->EndScene();
            graphics->Present(nullptr, nullptr, nullptr);
        });
}

// The program's frame as it stands: the title menu, the town with its trade screens, the chart.
void BM_ProgramFrame(benchmark::State& state)
{
    TimeFrames(
        state, [] { g_clock.Advance(kFrameMilliseconds); },
        []
        {
            NK2dLib::g_pApplication->SetClearRequest(true);
            benchmark::DoNotOptimize(NK2dLib::g_pApplication->RunFrame());
        });
}

const CKonvoi* PlayerConvoy()
{
    const CHaendler* player = GetNetGame().GetPlayerTrader();
    return player ? World::GetLiveKonvoi(player->firstKonvoi) : nullptr;
}

// Ships of the convoy's first ship's type and state added where the convoy lies, until it has the count.
void FillToShips(CKonvoi& convoy, std::uint32_t count)
{
    const CSchiff* first = World::GetLiveSchiff(convoy.firstShip);
    while (first && convoy.shipCount < count)
    {
        const std::uint16_t added = World::AddSchiff(convoy.town, convoy.owner, first->type);
        CSchiff* ship = World::GetLiveSchiff(added);
        if (!ship)
            return;
        ship->maxHull = first->maxHull;
        ship->hull = first->hull;
        ship->sails = first->sails;
        ship->cannons = first->cannons;
        ship->crew = first->crew;
        ship->weaponUnits = first->weaponUnits;
        convoy.AddSchiff(added);
    }
}

// The player's convoy sails for the nearest pirate at sea; once the pirate is within reach, it is told to follow the
// convoy and meets it.
void MeetNearestPirate(NPlay::CPirateChase& chase, bool& told)
{
    const CKonvoi* player = PlayerConvoy();
    if (player && !told && chase.Step(*player))
    {
        chase.TellToFollow(*player);
        told = true;
    }
}

// The other party of each sea battle the player's convoy is in, filled to the given ships.
void FillOpponentTo(std::uint32_t ships)
{
    const CKonvoi* player = PlayerConvoy();
    for (std::uint16_t slot = 0; player && slot < World::GetBattleCount(); ++slot)
    {
        const auto* battle = dynamic_cast<const SeaBattle*>(World::GetSeaBattle(slot));
        for (std::uint8_t party = 0; battle && party < 2; ++party)
            if (battle->GetPartyConvoy(party) == player->index)
                if (CKonvoi* other = World::GetLiveKonvoi(battle->GetPartyConvoy(1 - party)))
                    FillToShips(*other, ships);
    }
}

// The ships of the viewed battle still in the fight.
int BattleShips()
{
    const auto* battle = dynamic_cast<const SeaBattle*>(World::GetSeaBattle(g_pSeaBattleView->GetBattleIndex()));
    int ships = 0;
    for (std::uint32_t slot = 0; battle && slot < SeaBattleBase::SlotCount; ++slot)
        if (const BattleShip* ship = battle->GetShip(slot);
            ship && (ship->flags & (BATTLESHIP_GONE | BATTLESHIP_SINKING)) == 0)
            ++ships;
    return ships;
}

// The benchmarks of one screen, run at once: those registered before are cleared first.
void Measure(std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>> benchmarks)
{
    benchmark::ClearRegisteredBenchmarks();
    for (const auto& [name, function] : benchmarks)
        benchmark::RegisterBenchmark(name, function)->Unit(benchmark::kMillisecond);
    // One reporter for every screen: the library's own, made anew by a second run, does not survive it.
    static benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The opponent's ships in the battle: five by default, up to the most a convoy holds, which with the player's
    // one ship is the largest battle the game sets out.
    std::uint32_t opponentShips = 5;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        const std::string prefix = "--opponent_ships=";
        char* end = nullptr;
        const long value =
            argument.rfind(prefix, 0) == 0 ? std::strtol(argument.c_str() + prefix.size(), &end, 10) : -1;
        if (value < 1 || value > static_cast<long>(CKonvoi::MaxShips) || end == nullptr || *end != '\0')
        {
            std::fprintf(stderr, "vendral_play_benchmark: \"%s\" is no option; --opponent_ships=N takes 1 to %u\n",
                         argv[i], static_cast<unsigned>(CKonvoi::MaxShips));
            return 2;
        }
        opponentShips = static_cast<std::uint32_t>(value);
    }
    const std::string battleName = opponentShips == 5 ? std::string("BM_SeaBattleFrame_1024x768")
                                                      : "BM_SeaBattleFrame_" + std::to_string(opponentShips + 1) +
                                                            "Ships_1024x768";
    NProgramBenchmark::CProgramFolder folder("vendral_play_benchmark");

    // The front end opens in 800 x 600; the title menu is measured after the rebuild in 1024 x 768, then a new game
    // is started as the player's Continue does, and its town and chart are measured as they come.
    enum class EStep
    {
        Title,
        Start,
        Town,
        Days,
        Chart,
        Pirate,
        Battle,
        Done
    };
    EStep step = EStep::Title;
    int frames = 0;
    int waited = 0;
    std::uint32_t daysEnd = 0;
    NWin32::SetClock(&g_clock);
    NPlay::CPirateChase chase;
    bool told = false;
    const int status = NProgramBenchmark::CProgramFolder::Run(
        [&]
        {
            CInGameController* controller = CInGameController::Get();
            ++frames;
            // While the days pass, a second of the clock a frame: the most ticks the game takes in a frame.
            g_clock.Advance(step == EStep::Days ? 1000 : kFrameMilliseconds);
            if (frames == 2)
            {
                // The rebuild opens the front end again on the title menu.
                controller->SetInterfaceState(5);
                controller->SetMenuMode(1);
                controller->SetLayoutModeRaw(0);
            }
            MenuNavigator* navigator = controller->GetMenuNavigator();
            switch (step)
            {
            case EStep::Title:
                if (frames > 4 && NK2dLib::g_pApplication->GetScreenWidth() == 1024 && navigator &&
                    navigator->GetMainMenu())
                {
                    Measure({{"BM_EmptyFrame_1024x768", BM_EmptyFrame}, {"BM_TitleMenuFrame_1024x768", BM_ProgramFrame}});
                    HostGame(1, u"SinglePlayerGame");
                    g_PendingGameKind = 1;
                    navigator->ShowMenu(10);
                    step = EStep::Start;
                }
                break;
            case EStep::Start:
                // The menus ran in the game's display mode already, so no rebuild takes the view to the town.
                if (!navigator && PlayerConvoy() && controller->GetMode() == 5)
                    controller->SetMode(7);
                if (!navigator && PlayerConvoy() && controller->GetMode() == 1 && ++waited > 30)
                {
                    CKonvoi* convoy = World::GetLiveKonvoi(GetNetGame().GetPlayerTrader()->firstKonvoi);
                    FillToShips(*convoy, 3);
                    controller->OpenHandelZentrale(GetNetGame().GetPlayerTrader()->firstKonvoi, convoy->town,
                                                   GetNetGame().GetLocalTraderIndex());
                    controller->OpenGoodsTradePage();
                    waited = 0;
                    step = EStep::Town;
                }
                break;
            case EStep::Town:
                if (++waited > 5)
                {
                    Measure({{"BM_TownTradeFrame_1024x768", BM_ProgramFrame}});
                    controller->CloseHandelZentrale();
                    daysEnd = World::GetGameTime() + 30 * TicksPerDay;
                    step = EStep::Days;
                }
                break;
            case EStep::Days:
                // The convoy waits in its town; what the days bring is answered as Escape answers it.
                if (!GetNetGame().GetNotifications().IsEmpty())
                    GetNetGame().GetNotifications().OnEscape();
                else if (!GetNetGame().IsRunning())
                {
                    // The town's screens run paused; the clock is set running as the headless game sets it.
                    CommandRecord running;
                    running.Reset();
                    running.type = SysCmdSetRunning;
                    running.a1 = 1;
                    IssueCommand(running);
                }
                else if (World::GetGameTime() >= daysEnd)
                {
                    // Out of the town, as Backspace sends the convoy.
                    controller->IssueTownTraderOrder();
                    waited = 0;
                    step = EStep::Chart;
                }
                break;
            case EStep::Chart:
                // What the convoy's sailing out brings (a desertion) is answered as Escape answers it.
                if (!GetNetGame().GetNotifications().IsEmpty())
                    GetNetGame().GetNotifications().OnEscape();
                else if (controller->GetMode() == 0 && PlayerConvoy()->town == 255 && ++waited > 30)
                {
                    Measure({{"BM_SeaChartFrame_1024x768", BM_ProgramFrame}});
                    controller->SetFastForward(true);
                    waited = 0;
                    step = EStep::Pirate;
                }
                break;
            case EStep::Pirate:
                // The preparation dialog is a notification too: only the others are answered as Escape does.
                if (!controller->GetPrepareSeabattle() && GetNetGame().GetNotifications().IsShowing())
                    GetNetGame().GetNotifications().OnEscape();
                if (controller->GetPrepareSeabattle())
                {
                    // The player fights with one chosen ship: whoever meets the convoy (a pirate, or another
                    // hostile convoy on the way) brings five, or the ships asked for, before the fight sets its
                    // ships out.
                    FillOpponentTo(opponentShips);
                    controller->SetFastForward(false);
                    controller->OnPrepareSeabattleChoice(0);
                    waited = 0;
                    step = EStep::Battle;
                }
                else if (++waited % 25 == 0)
                    MeetNearestPirate(chase, told);
                break;
            case EStep::Battle:
                // With three ships the player chooses the one to fight with: the first.
                if (!g_pSeaBattleView && controller->GetShipList())
                    controller->OnShipChosen(PlayerConvoy()->firstShip);
                if (g_pSeaBattleView && g_pSeaBattleView->GetBattleIndex() != 0xFFFF && ++waited > 60)
                {
                    if (!GetNetGame().IsRunning())
                        controller->SetPaused(false, false);
                    if (waited > 120)
                    {
                        std::fprintf(stderr, "vendral_play_benchmark: the sea battle holds %d ships\n",
                                     BattleShips());
                        Measure({{battleName.c_str(), BM_ProgramFrame}});
                        step = EStep::Done;
                    }
                }
                break;
            case EStep::Done:
                break;
            }
            if (step == EStep::Done || frames > 20000)
                controller->SetMenuMode(6);
        });
    NWin32::SetClock(nullptr);
    benchmark::Shutdown();
    if (step != EStep::Done)
        std::fprintf(stderr, "vendral_play_benchmark: the run stopped before the %s was measured\n",
                     step == EStep::Title                          ? "title menu"
                     : step == EStep::Start || step == EStep::Town ? "town"
                     : step == EStep::Days || step == EStep::Chart ? "sea chart after 30 days"
                                                                   : "sea battle");
    return status == 0 && step == EStep::Done ? 0 : 1;
}
