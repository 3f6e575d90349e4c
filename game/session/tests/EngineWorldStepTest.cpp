// The engine world's step of every frame, and the battle view that takes it over.

#include "EngineWorldStep.h"
#include "SessionFakes.h"
#include "WorldManagerTiming.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Notes each call by name and in order, so a test sees which calls came and that the step runs
// before the frame begins.
class CStepRecordingWorldManager : public IWorldManagerTiming
{
public:
    std::vector<std::string> calls;
    void SetFixedTiming(std::uint32_t, std::uint32_t) override { calls.push_back("fixed"); }
    void SetTiming(std::uint32_t, std::uint32_t, std::uint32_t) override { calls.push_back("timing"); }
    void Step() override { calls.push_back("step"); }
    void BeginFrame() override { calls.push_back("begin"); }
};

// What the installed query reports: whether a view is shown, and its battle.
bool s_viewShown = false;
// 0xFFFF means no battle, while 0 is an index like 17: the cases below expect the world to step at
// 0xFFFF and to be left alone at 0.
std::uint16_t s_viewBattle = 0xFFFF;
bool QueryView(std::uint16_t& battleIndex)
{
    if (s_viewShown)
        battleIndex = s_viewBattle;
    return s_viewShown;
}

// A query that reports a view but leaves the index as it was handed over.
bool QueryViewWithoutIndex(std::uint16_t&)
{
    // The index stays what StepEngineWorld handed in, so the last case passes only if that value
    // already means no battle.
    return true;
}

TEST(EngineWorldStepTest, TheWorldStepsAndBeginsItsFrameUnlessAShownBattleViewDrivesIt)
{
    struct SCase
    {
        const char* name;
        BattleViewQuery query;
        bool viewShown;
        std::uint16_t battle;
        bool steps;
    };
    const SCase cases[] = {
        {"no query installed", nullptr, false, 0, true},
        {"no view", &QueryView, false, 3, true},
        {"a view without a battle", &QueryView, true, 0xFFFF, true},
        {"a view showing battle 0", &QueryView, true, 0, false},
        {"a view showing battle 17", &QueryView, true, 17, false},
        {"a view that names no battle", &QueryViewWithoutIndex, true, 0, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTestNetGame session;
        CStepRecordingWorldManager manager;
        session.SetWorldManagerTiming(&manager);
        s_viewShown = c.viewShown;
        s_viewBattle = c.battle;
        SetBattleViewQuery(c.query);
        // Two frames show that each gets its own step and begin, in that order.
        StepEngineWorld();
        StepEngineWorld();
        // The installed query would carry over into the next case, and the session points to a
        // manager that is destroyed before it, so both are taken out here.
        SetBattleViewQuery(nullptr);
        session.SetWorldManagerTiming(nullptr);
        const std::vector<std::string> expected =
            c.steps ? std::vector<std::string>{"step", "begin", "step", "begin"} : std::vector<std::string>{};
        EXPECT_EQ(expected, manager.calls);
    }
}

TEST(EngineWorldStepTest, WithoutAnEngineWorldManagerNothingIsStepped)
{
    CTestNetGame session;
    // With no view shown, a battle view cannot be what holds the step back; only the missing
    // manager can.
    SetBattleViewQuery(&QueryView);
    s_viewShown = false;
    EXPECT_NO_THROW(StepEngineWorld());
    SetBattleViewQuery(nullptr);
    EXPECT_EQ(nullptr, session.GetWorldManagerTiming());
}
} // namespace
