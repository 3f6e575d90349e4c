// A frame of the town (the controller in the town with the side menu, its minimap, the top menus and the date bar)
// on the device of the offscreen driver and llvmpipe over the sample world, while the pointer moves across the town
// view's buildings, against the same frame with the town view closed and the pointer on the same path.

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "ScreenFrameKit.h"

#include "ControllerFixture.h"

#include "CInGameController.h"
#include "CommandTable.h"
#include "GameCommands.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "NetGame.h"
#include "PartMap.h"
#include "SampleScreens.h"
#include "Schiff.h"
#include "Stadt.h"
#include "TownViewScreen.h"
#include "World.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr std::uint8_t kTown = 1;

// The frame kit as the benchmark's rig: the player's convoy lies in a French town of two, and the controller has
// entered it.
class CTownRig : public ScreenFrameKit
{
public:
    bool Start()
    {
        SetUp();
        if (::testing::Test::HasFatalFailure() || !LoadSampleTexts())
            return false;
        if (!LoadTownPartMaps())
            return false;
        m_session = std::make_unique<CControllerSession>();
        CleanControllerWorld();
        CCommandTable::Instance().Clear();
        RegisterGameCommands(CCommandTable::Instance());
        if (m_session->HostGame(1, u"SinglePlayerGame") != 1u)
            return false;
        CHaendler& player = *World::GetHaendler(World::AddHaendler());
        player.kind = HAENDLER_KIND_PLAYER;
        for (FixedPoint16& r : player.reputation)
            r = FixedPoint16::FromInt(50);
        AddRowOfTowns(2);
        World::GetStadt(kTown)->productionMask = 0x1009;
        AddFrigateConvoy(0, kTown, 0, 0);
        m_session->SetLocalTraderIndex(0);
        m_session->SetRunning(true);
        controller = std::make_unique<CInGameController>();
        controller->EnterTown(kTown);
        if (!controller->GetTownView())
            return false;
        // Through every building's rectangle and the street between them, left to right and back.
        for (const NSampleWorld::TownView::SBuilding& b : NSampleWorld::TownView::Buildings())
        {
            path.push_back({b.rect.x + b.rect.width / 2, b.rect.y + b.rect.height / 2});
            path.push_back({b.rect.x + b.rect.width + 4, b.rect.y + b.rect.height + 4});
        }
        Settle();
        return true;
    }
    void Stop()
    {
        controller.reset();
        m_session.reset();
        CleanControllerWorld();
        CCommandTable::Instance().Clear();
        TearDown();
    }
    void Settle()
    {
        controller->Update();
        Frame();
    }
    // The pointer to the path's next point and the controller's and the library's frame.
    void Step()
    {
        const SPoint& at = path[next++ % path.size()];
        MoveMouse(at.x, at.y);
        controller->Update();
        Frame();
    }

    void KeepTown(const char* name)
    {
        Grab();
        KeepWhole(name);
    }

    struct SPoint
    {
        int x;
        int y;
    };
    std::unique_ptr<CControllerSession> m_session;
    std::unique_ptr<CInGameController> controller;
    std::vector<SPoint> path;
    std::size_t next = 0;

private:
    void TestBody() override {}
};

void TownFrame(benchmark::State& state, bool withView)
{
    CTownRig rig;
    if (!rig.Start())
    {
        state.SkipWithError("the town could not be entered");
        rig.Stop();
        return;
    }
    if (!withView)
    {
        rig.controller->CloseTownView();
        rig.Settle();
    }
    // The first frame of the path, kept as a PNG when VENDRAL_KEEP_FRAMES is set.
    rig.Step();
    rig.KeepTown(withView ? "town_bench_view" : "town_bench_no_view");
    for (auto _ : state)
        rig.Step();
    state.counters["points"] = static_cast<double>(rig.path.size());
    rig.Stop();
}

void BM_TownFrameWithTownView(benchmark::State& state)
{
    TownFrame(state, true);
}
BENCHMARK(BM_TownFrameWithTownView)->Unit(benchmark::kMillisecond);

void BM_TownFrameWithoutTownView(benchmark::State& state)
{
    TownFrame(state, false);
}
BENCHMARK(BM_TownFrameWithoutTownView)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
