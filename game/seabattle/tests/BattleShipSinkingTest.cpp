#include "BattleTestSupport.h"


#include <string>

namespace
{
class SinkingBattleTest : public BattleTestBase
{
protected:
    void SetUp() override
    {
        BattleTestBase::SetUp();
        ASSERT_EQ(net.HostGame(1, u"SinglePlayerGame"), 1u);
        player = AddTrader(0);
        computer = AddTrader(1);
        net.SetLocalTraderIndex(player);
    }

    CBattleNetGame net;
    std::uint8_t player = 0, computer = 0;
};
} // namespace

// A machine that does not show the battle once never let a sinking ship reach the bottom, so its side never
// emptied and the fight never ended there.
TEST_F(SinkingBattleTest, AFightWhoseLastShipSinksEndsOnAMachineThatDoesNotShowIt)
{
    const std::uint16_t own = AddConvoy(player, {SCHIFF_FREGATTE});
    const std::uint16_t enemy = AddConvoy(computer, {SCHIFF_BRIGG}, 520, 510, CONVOY_AI_TRADER);
    const std::uint16_t slot = World::CreateSeaBattle(own, enemy, 65535);
    ASSERT_NE(slot, World::None16);
    SeaBattle& b = *Battle(slot);
    b.HandleOpeningChoice(player, 1);
    b.StartFight();
    ASSERT_EQ(b.GetState(), SEABATTLE_STATE_RUNNING);
    ASSERT_FALSE(b.IsViewed());

    BattleShip* last = nullptr;
    for (BattleShip* ship : b.ships)
        if (ship != nullptr && ship->side == 1)
            last = ship;
    ASSERT_NE(last, nullptr);
    World::GetSchiff(static_cast<std::uint16_t>(last->shipIndex))->hull = 10 << 16;
    last->pendingHullDamage = 20 * 50;

    // The end of the fight may conclude the battle and delete it.
    const auto fighting = [&] { return Battle(slot) == &b && b.GetState() == SEABATTLE_STATE_RUNNING; };
    int steps = 0;
    while (fighting() && steps < 400)
    {
        b.RunStep();
        ++steps;
        if (steps == 1)
        {
            EXPECT_EQ(last->flags, BATTLESHIP_SINKING);
            EXPECT_NE(last->sinkProgress, 0) << "the sinking starts unseen as well";
        }
    }
    EXPECT_FALSE(fighting()) << "the fight ends once the wreck is down";
    EXPECT_GT(steps, 200) << "the wreck takes its time to go down";
    EXPECT_LT(steps, 300);
}
