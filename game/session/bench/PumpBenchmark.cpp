#include "CommandTable.h"
#include "NetGame.h"
#include "SessionWorld.h"
#include "World.h"

#include <benchmark/benchmark.h>

namespace
{
void DoNothing(CommandRecord&) {}

CommandRecord Command(std::uint32_t type, std::uint32_t a1)
{
    CommandRecord r;
    r.Reset();
    r.type = type;
    r.a1 = a1;
    return r;
}

// Ten full packets of commands whose handler does nothing: the cost of the chain itself, the move from
// the outgoing to the incoming packet and the dispatch.
void BM_PumpFullChainOf520(benchmark::State& state)
{
    CCommandTable::Instance().Clear();
    CCommandTable::Instance().Set(3, &DoNothing);
    NetGame session;
    session.HostGame(1, u"SinglePlayerGame");
    for (auto _ : state)
    {
        state.PauseTiming();
        for (std::uint32_t i = 0; i < 520; ++i)
            session.EnqueueCommand(Command(3, i));
        state.ResumeTiming();
        session.PumpCommands();
    }
    state.SetItemsProcessed(state.iterations() * 520);
    session.CloseSession();
    CCommandTable::Instance().Clear();
}
BENCHMARK(BM_PumpFullChainOf520);

// The same with the enqueueing measured too, since pausing the timer costs more than a short pump.
void BM_EnqueueAndPump520(benchmark::State& state)
{
    CCommandTable::Instance().Clear();
    CCommandTable::Instance().Set(3, &DoNothing);
    NetGame session;
    session.HostGame(1, u"SinglePlayerGame");
    for (auto _ : state)
    {
        for (std::uint32_t i = 0; i < 520; ++i)
            session.EnqueueCommand(Command(3, i));
        session.PumpCommands();
    }
    state.SetItemsProcessed(state.iterations() * 520);
    session.CloseSession();
    CCommandTable::Instance().Clear();
}
BENCHMARK(BM_EnqueueAndPump520);

// The world's parts (events, sea lists, towns) are not all there yet; on an empty world they have
// nothing to do, so the step runs the tick loop with work that does nothing.
class CNoTickWork : public IWorldTickWork
{
public:
    void StepBattle(BattleTableEntry&, std::uint32_t) override {}
    void TraderDailyUpdate(CHaendler&, std::uint8_t) override {}
    void StatisticsDailyStep() override {}
    void NationRecalcTotals(CNation&) override {}
    void TownStep(CStadt&) override {}
    void HarbourListTick() override {}
    void SeaListMove() override {}
    void DispatchEvents(GameTime) override {}
    void UpdateVisibility() override {}
};

// One simulation step of 16 ticks on an empty world.
void BM_PumpStepOf16TicksOnAnEmptyWorld(benchmark::State& state)
{
    CNoTickWork noWork;
    World::Reset();
    World::SetTickWork(&noWork);
    NetGame session;
    session.HostGame(1, u"SinglePlayerGame");
    for (auto _ : state)
    {
        state.PauseTiming();
        CommandRecord step = Command(SysCmdSimulationStep, World::GetGameTime());
        step.a2 = step.a1 + 16;
        session.EnqueueCommand(step);
        state.ResumeTiming();
        session.PumpCommands();
    }
    state.SetItemsProcessed(state.iterations() * 16);
    session.CloseSession();
    World::SetTickWork(nullptr);
    World::Reset();
}
BENCHMARK(BM_PumpStepOf16TicksOnAnEmptyWorld);
} // namespace

BENCHMARK_MAIN();
