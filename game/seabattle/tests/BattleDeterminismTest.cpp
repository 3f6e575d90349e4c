// A battle shown on one machine and the same battle on a machine that does not show it, fed the one command
// stream, must leave the same world, here with a scene that scripts its hits and tower places.
#include "BattleDeterminism.h"

#include <map>

namespace
{
using namespace NBattleDeterminism;

// Every 40 steps the defenders are hit, and the towers stand in a row before the player's first ship.
class CScriptedView : public IBattleView
{
public:
    void Show(SeaBattle&) override { m_scene = std::make_unique<CRecordingShipsScene>(); }
    void BeforeStep(SeaBattle& b, int step) override
    {
        if (m_lead == nullptr)
            for (const BattleShip* ship : b.ships)
                if (m_lead == nullptr && ship != nullptr && ship->side == 0)
                    m_lead = ship;
        for (const BattleShip* ship : b.ships)
        {
            if (ship == nullptr || ship->side != 1)
                continue;
            const bool tower = ship->GetType() >= SCHIFF_RETTUNGSBOOT;
            const std::uint32_t key = tower ? b.towerKeys.at(ship->slot) + 100u : ship->slot;
            if (tower && m_lead != nullptr)
                m_scene->positions[key] = {static_cast<float>((m_lead->x >> 16) + 150 * ship->slot), 12.0f,
                                           static_cast<float>(((m_lead->y >> 16) + 500) / 0.72), 1.0f};
            if (step % 40 == 0)
                m_scene->hitsA[key] = {2, 1, step % 80 == 0 ? 1 : 0, 0};
        }
    }
    void Hide() override { m_scene.reset(); }

private:
    std::unique_ptr<CRecordingShipsScene> m_scene;
    const BattleShip* m_lead = nullptr;
};

class BattleDeterminismTest : public CBattleRuns
{
};
} // namespace

TEST_F(BattleDeterminismTest, AViewedBattleAndItsUnviewedReplayLeaveTheSameWorld)
{
    for (const bool town : {false, true})
    {
        SCOPED_TRACE(town ? "town battle" : "battle against a convoy");
        CScriptedView view;
        const Outcome viewed = Run(town, nullptr, &view);
        ASSERT_GT(Count(viewed.issued, CmdBattleShipDamage), 0u) << "the scene's hits reach the stream";
        if (town)
        {
            EXPECT_GT(Count(viewed.issued, CmdBattleTowerPosition), 0u) << "and so do the towers' places";
        }
        const Outcome unviewed = Run(town, &viewed.issued, nullptr);
        EXPECT_TRUE(viewed.ended) << "the fight ends within " << MostSteps << " steps";
        EXPECT_TRUE(unviewed.ended) << "and ends unseen as well";
        ExpectSameWorld(viewed, unviewed);
    }
}
