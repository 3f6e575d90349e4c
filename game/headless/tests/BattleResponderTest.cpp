#include "BattleResponder.h"
#include "HeadlessFixture.h"

#include "BattleShip.h"
#include "CommandTable.h"
#include "GameCommands.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "ManualClock.h"
#include "Schiff.h"
#include "SeaBattle.h"

#include <set>

namespace
{
class BattleResponderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetProcessGame();
        NWin32::SetClock(&m_clock);
        CCommandTable::Instance().Clear();
        RegisterGameCommands(CCommandTable::Instance());
        ASSERT_EQ(HostGame(1, u"SinglePlayerGame"), 1u);
        SimRandom::GetWorld().Seed(1234);
    }
    void TearDown() override
    {
        ResetProcessGame();
        CCommandTable::Instance().Clear();
        NWin32::SetClock(nullptr);
    }

    static std::uint8_t AddTrader(std::uint16_t kind)
    {
        const std::uint16_t t = World::AddHaendler();
        World::GetHaendler(t)->kind = kind;
        return static_cast<std::uint8_t>(t);
    }

    // A convoy at sea of that owner with ships of the given types.
    static std::uint16_t AddConvoy(std::uint8_t owner, std::vector<std::uint8_t> types, std::int16_t x, std::int16_t y,
                                   std::uint8_t kind)
    {
        const std::uint16_t first = World::AddSchiff(World::None8, owner, types.at(0));
        const std::uint16_t c = World::AddKonvoi(x, y, World::None8, owner, first, kind);
        for (std::size_t i = 1; i < types.size(); ++i)
            World::GetKonvoi(c)->AddSchiff(World::AddSchiff(World::None8, owner, types[i]));
        World::GetKonvoi(c)->RecalcCapacity();
        return c;
    }

    NWin32::CManualClock m_clock{1000};
};
} // namespace

// The player's convoy meets a merchant at sea; nobody sits at a screen, and the battle still runs to its end.
TEST_F(BattleResponderTest, ABattleOfThePlayersHouseIsFoughtToItsEndByTheComputer)
{
    const std::uint8_t player = AddTrader(HAENDLER_KIND_PLAYER);
    const std::uint8_t computer = AddTrader(HAENDLER_KIND_KEEPS_HOME_REPUTATION);
    NetGame& session = GetNetGame();
    session.SetLocalTraderIndex(player);
    const std::uint16_t own = AddConvoy(player, {SCHIFF_FREGATTE, SCHIFF_BRIGG}, 500, 500, CONVOY_PLAYER);
    const std::uint16_t enemy = AddConvoy(computer, {SCHIFF_FLEUTE}, 520, 510, CONVOY_AI_TRADER);
    const std::uint16_t slot = World::CreateSeaBattle(own, enemy, 65535);
    ASSERT_NE(slot, World::None16);
    ASSERT_EQ(World::FindBattleFor(player), slot);

    CBattleResponder responder;
    std::set<std::uint8_t> states;
    bool shipsOnTheirOwn = false;
    for (int frame = 0; frame < 20000 && World::FindBattleFor(player) == slot; ++frame)
    {
        auto* battle = dynamic_cast<SeaBattle*>(World::GetSeaBattle(slot));
        ASSERT_NE(battle, nullptr);
        states.insert(battle->GetState());
        responder.Answer(player);
        session.PumpCommands();
        if (battle->GetState() == SEABATTLE_STATE_RUNNING)
        {
            bool all = true;
            for (std::uint32_t s = 0; s < SeaBattleBase::SlotCount && battle->GetShip(s); ++s)
                if (battle->GetShip(s)->owner == player && battle->GetShip(s)->autonomous == 0)
                    all = false;
            shipsOnTheirOwn = shipsOnTheirOwn || all;
        }
        // The battle steps come with the clock in the battle's time mode; here they are taken straight.
        if (World::GetSeaBattle(slot) == battle)
            battle->Step(10);
    }
    EXPECT_NE(World::FindBattleFor(player), slot) << "the battle did not end";
    EXPECT_EQ(responder.GetBattlesSeen(), 1u);
    // It was fought, not declined: the ship was chosen and the fight ran with the player's ships on their own.
    EXPECT_TRUE(states.count(SEABATTLE_STATE_SELECT));
    EXPECT_TRUE(states.count(SEABATTLE_STATE_RUNNING));
    EXPECT_TRUE(shipsOnTheirOwn);
}

TEST_F(BattleResponderTest, WithoutABattleNothingIsAnswered)
{
    const std::uint8_t player = AddTrader(HAENDLER_KIND_PLAYER);
    GetNetGame().GetOutgoing().Clear();
    CBattleResponder responder;
    responder.Answer(player);
    responder.Answer(NetGame::NoLocalTrader);
    EXPECT_EQ(GetNetGame().GetOutgoing().Count(), 0u);
    EXPECT_EQ(responder.GetBattlesSeen(), 0u);
}
