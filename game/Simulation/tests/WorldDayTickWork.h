/*
 * Passes the steps of a tick on to the world's real objects: battles, traders, nations and towns
 * run their own updates, while harbour, sea and events go through the shared lists. Steps not
 * overridden here keep the behaviour of CClockOnlyTickWork.
 */
#pragma once

#include "BattleTableEntry.h"
#include "ClockOnlyTickWork.h"
#include "EreignisListe.h"
#include "Haendler.h"
#include "HarbourListHead.h"
#include "Nation.h"
#include "SeaListHead.h"
#include "Stadt.h"

// The world's own work at every step but the nations' statistics day, whose work comes later.
class CWorldDayTickWork : public CClockOnlyTickWork
{
public:
    void StepBattle(BattleTableEntry& entry, std::uint32_t battleSteps) override { entry.Step(battleSteps); }
    void TraderDailyUpdate(CHaendler& trader, std::uint8_t weekday) override { trader.DailyUpdate(weekday); }
    void NationRecalcTotals(CNation& nation) override { nation.RecalcTotals(); }
    void TownStep(CStadt& town) override { town.DailyUpdate(); }
    void HarbourListTick() override { g_HarbourList.TickAll(); }
    void SeaListMove() override { g_SeaList.MoveAll(); }
    void DispatchEvents(GameTime now) override { CEreignisListe::Get().Dispatch(now); }
    void UpdateVisibility() override { g_SeaList.UpdateVisibility(); }
};
