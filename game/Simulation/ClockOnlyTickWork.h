#pragma once

#include "World.h"

// Tick work that does nothing: the clock and the date advance, nothing else happens. For the demos, the tests that
// only need the date and the benchmarks, while the parts that do the world's daily work are not all there.
class CClockOnlyTickWork : public IWorldTickWork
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
