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
#include "Stadt.h"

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
    EXPECT_EQ(responder.GetBattlesFought(), 1u);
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
    EXPECT_EQ(responder.GetBattlesFought(), 0u);
}

// At a town's entrance the house goes into the harbour: nothing is fought, and the convoy lies in the town.
TEST_F(BattleResponderTest, ATownEntranceIsAnsweredByEnteringTheTown)
{
    const std::uint8_t player = AddTrader(HAENDLER_KIND_PLAYER);
    GetNetGame().SetLocalTraderIndex(player);
    auto* stadt = new CStadt();
    stadt->PlaceAt(500, 500);
    const std::uint8_t town = World::AddStadt(stadt);
    const std::uint16_t own = AddConvoy(player, {SCHIFF_BRIGG}, 505, 500, CONVOY_PLAYER);
    const std::uint16_t slot = World::CreateSeaBattle(own, 0xFFFF, town);
    ASSERT_NE(slot, World::None16);

    CBattleResponder responder;
    for (int pump = 0; pump < 10 && World::FindBattleFor(player) != World::None16; ++pump)
    {
        responder.Answer(player);
        GetNetGame().PumpCommands();
    }
    EXPECT_EQ(World::FindBattleFor(player), World::None16);
    const CKonvoi* convoy = World::GetKonvoi(own);
    EXPECT_EQ(convoy->town, town);
    EXPECT_EQ(convoy->state, WARTEND);
    EXPECT_EQ(responder.GetBattlesFought(), 0u) << "an entrance is no battle";
}

// A battle that takes the slot of the last one, in the state the last was answered in, is answered too: seen
// after the last was gone, or in its place at once with other parties.
TEST_F(BattleResponderTest, ANewBattleInTheSlotAndStateOfTheLastIsAnswered)
{
    for (const bool seenGone : {true, false})
    {
        ResetProcessGame();
        ASSERT_EQ(HostGame(1, u"SinglePlayerGame"), 1u);
        const std::uint8_t player = AddTrader(HAENDLER_KIND_PLAYER);
        const std::uint8_t computer = AddTrader(HAENDLER_KIND_KEEPS_HOME_REPUTATION);
        GetNetGame().SetLocalTraderIndex(player);
        const std::uint16_t own = AddConvoy(player, {SCHIFF_FREGATTE}, 500, 500, CONVOY_PLAYER);
        const std::uint16_t first = AddConvoy(computer, {SCHIFF_FLEUTE}, 520, 510, CONVOY_AI_TRADER);
        const std::uint16_t second = AddConvoy(computer, {SCHIFF_FLEUTE}, 480, 490, CONVOY_AI_TRADER);

        CBattleResponder responder;
        const std::uint16_t slot = World::CreateSeaBattle(own, first, 65535);
        ASSERT_NE(slot, World::None16);
        responder.Answer(player);
        // The first answer never arrives: only an answer to the second battle can move it.
        GetNetGame().GetOutgoing().Clear();
        World::DeleteBattle(slot);
        if (seenGone)
            responder.Answer(player);
        ASSERT_EQ(World::CreateSeaBattle(own, second, 65535), slot) << "the slot is taken again";
        auto* battle = dynamic_cast<SeaBattle*>(World::GetSeaBattle(slot));
        ASSERT_NE(battle, nullptr);
        ASSERT_EQ(battle->GetState(), SEABATTLE_STATE_WAITING);
        responder.Answer(player);
        GetNetGame().PumpCommands();
        EXPECT_EQ(battle->GetState(), SEABATTLE_STATE_SELECT) << (seenGone ? "seen gone" : "in its place");
    }
}
