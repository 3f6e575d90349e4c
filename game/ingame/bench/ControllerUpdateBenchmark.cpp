// The in-game controller's frame update with the sea chart and the side minimap open, on a world of 64 towns
// and 500 convoys at sea: a frame in which the world clock moved (the convoy markers, the town markers and the
// selection follow the world) against one in which it stood.

#include "CInGameController.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "NetGame.h"
#include "Schiff.h"
#include "Stadt.h"
#include "World.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace
{
// Times four kinds of controller frame and keeps the building of the world out of the measured
// loops. Each benchmark constructs its own world object, which resets the static World, fills it,
// makes trader 0 the local one, creates the controller and runs one Update before timing starts.
// The loops then call Update on that controller, with the game clock either stepped before each
// call or left alone. World outlives the benchmarks, so the destructors drop the controller first
// and reset the world after it.
constexpr int kTowns = 64;
constexpr int kConvoys = 500;

struct SControllerWorld
{
    std::unique_ptr<CInGameController> controller;

    SControllerWorld()
    {
        World::Reset();
        for (int trader = 0; trader < 4; ++trader)
            World::GetHaendler(World::AddHaendler())->kind =
                trader == 0 ? HAENDLER_KIND_PLAYER : HAENDLER_KIND_NATION_HOUSE;
        // One bit per town: the 64 towns fill the 64-bit mask exactly, so a larger kTowns would
        // not fit here.
        World::GetHaendler(0)->knownTowns = ~std::uint64_t{0};
        for (int t = 0; t < kTowns; ++t)
        {
            auto* town = new CStadt;
            town->nation = static_cast<std::uint8_t>(t % 4);
            town->population = static_cast<std::uint16_t>(500 + 70 * t);
            // The last town lies at x 200 + 140 * 63 = 9020. The y values start over after 50
            // towns, so town 50 is at 300 again and none lies beyond 5200; both stay inside 16
            // bits.
            town->x = FixedPoint16::FromInt(static_cast<std::int16_t>(200 + 140 * t));
            town->y = FixedPoint16::FromInt(static_cast<std::int16_t>(300 + 100 * (t % 50)));
            World::AddStadt(town);
        }
        // The same scattering at every run.
        std::uint32_t state = 12345;
        auto next = [&state](std::uint32_t range)
        {
            // The shift drops the low bits, which repeat after short periods in a generator of
            // this kind. The range has to stay within 32768 for the cast to keep the value.
            state = state * 1664525u + 1013904223u;
            return static_cast<std::int16_t>((state >> 8) % range);
        };
        for (int c = 0; c < kConvoys; ++c)
        {
            // Matches the four traders added above, so each owns 125 of the 500 convoys.
            const auto owner = static_cast<std::uint8_t>(c % 4);
            const std::uint16_t ship = World::AddSchiff(World::None8, owner, SCHIFF_FREGATTE);
            World::GetSchiff(ship)->type = SCHIFF_FREGATTE;
            const std::uint16_t convoy =
                World::AddKonvoi(next(9000), next(7000), World::None8, owner, ship, CONVOY_PLAYER);
            World::GetKonvoi(convoy)->visible = true;
        }
        GetNetGame().SetLocalTraderIndex(0);
        controller = std::make_unique<CInGameController>();
        controller->CreateSeaChart();
        controller->OpenSideMinimap();
        controller->SetMinimapMode(2, 255);
        controller->SelectConvoy(World::GetHaendler(0)->firstKonvoi);
        // The clock moves and one frame runs here, so the first update's work is not measured.
        World::SetGameTime(1);
        controller->Update();
    }
    ~SControllerWorld()
    {
        controller.reset();
        World::Reset();
    }
};

void BM_UpdateClockMoved(benchmark::State& state)
{
    SControllerWorld world;
    std::uint32_t now = World::GetGameTime();
    for (auto _ : state)
    {
        World::SetGameTime(++now);
        world.controller->Update();
    }
}
BENCHMARK(BM_UpdateClockMoved);

void BM_UpdateClockStood(benchmark::State& state)
{
    SControllerWorld world;
    // The clock keeps the value 1 that the last Update of the constructor has already seen.
    for (auto _ : state)
        world.controller->Update();
}
BENCHMARK(BM_UpdateClockStood);

// One town with stock in every ware over its price stages and the player's convoy in it, the goods trade of the
// two open at step 100 or no dialog open.
struct STradeWorld
{
    std::unique_ptr<CInGameController> controller;

    explicit STradeWorld(bool dialog)
    {
        World::Reset();
        World::GetHaendler(World::AddHaendler())->kind = HAENDLER_KIND_PLAYER;
        auto* town = new CStadt;
        town->nation = 0;
        town->population = 3000;
        for (std::uint32_t ware = 0; ware < 19; ++ware)
        {
            // The stock runs from 5000 for ware 0 to 131000 for ware 18, so every band is met:
            // ware 0 lies below the first threshold, ware 4 with 33000 between the second and the
            // third, ware 13 with 96000 above the last.
            town->thresholds[ware] = {10000, 30000, 60000, 90000};
            town->stock.amount[ware] = static_cast<std::int32_t>(5000 + 7000 * ware);
        }
        World::AddStadt(town);
        const std::uint16_t ship = World::AddSchiff(0, 0, SCHIFF_FREGATTE);
        World::GetSchiff(ship)->type = SCHIFF_FREGATTE;
        const std::uint16_t convoy = World::AddKonvoi(0, 0, 0, 0, ship, CONVOY_PLAYER);
        CKonvoi& k = *World::GetKonvoi(convoy);
        k.RecalcCapacity();
        // Every second ware, 10 of the 19, so the dialog has wares with and without cargo in the
        // convoy.
        for (std::uint32_t ware = 0; ware < 19; ware += 2)
            k.AddCargo(ware, 150000);
        GetNetGame().SetLocalTraderIndex(0);
        controller = std::make_unique<CInGameController>();
        if (dialog)
        {
            // The step is changed in a first dialog, which is then closed; the measured one is
            // opened afterwards, with the step already chosen.
            controller->OpenSchiffHandel(0, 0xFFFF, convoy, 0, 0);
            controller->OnTradeStepChanged(100);
            controller->CloseSchiffHandel();
            controller->OpenSchiffHandel(0, 0xFFFF, convoy, 0, 0);
        }
        controller->Update();
    }
    ~STradeWorld()
    {
        // The trade dialog may still be open here, so it is closed while the controller, the town
        // and the convoy exist.
        controller->CloseAllDialogs();
        controller.reset();
        World::Reset();
    }
};

void BM_UpdateGoodsTradeOpen(benchmark::State& state)
{
    STradeWorld world(true);
    for (auto _ : state)
        world.controller->Update();
}
BENCHMARK(BM_UpdateGoodsTradeOpen);

void BM_UpdateNoDialog(benchmark::State& state)
{
    STradeWorld world(false);
    for (auto _ : state)
        world.controller->Update();
}
BENCHMARK(BM_UpdateNoDialog);
} // namespace

BENCHMARK_MAIN();
