/*
 * Steps the engine's world manager once per call, Step before BeginFrame, and holds both back
 * while the installed query reports a battle.
 */
#include "EngineWorldStep.h"

#include "NetGame.h"
#include "WorldManagerTiming.h"

namespace
{
BattleViewQuery s_battleViewQuery = nullptr;

bool IsBattleShown()
{
    // Starts as none, so a query that returns true without naming a battle does not stop the
    // world.
    std::uint16_t battleIndex = 0xFFFF;
    return s_battleViewQuery && s_battleViewQuery(battleIndex) && battleIndex != 0xFFFF;
}
} // namespace

void SetBattleViewQuery(BattleViewQuery query)
{
    s_battleViewQuery = query;
}

void StepEngineWorld()
{
    IWorldManagerTiming* timing = GetNetGame().GetWorldManagerTiming();
    if (!timing || IsBattleShown())
        return;
    timing->Step();
    timing->BeginFrame();
}
