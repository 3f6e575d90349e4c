#include "ShipsFixture.h"

#include "BattleTestSupport.h"
#include "Options.h"

#include <cmath>

// The battle of the game's core drives the sea scene's ships through the scene it is given: its ships register
// with the facade's ships as they do with any scene, and without one the battle runs on untouched.
namespace
{
// The battle's world: traders, convoys and ships, cleaned before and after.
class CBattleWorld : public BattleTestBase
{
public:
    void TestBody() override {}
    void Start() { SetUp(); }
    void Stop() { TearDown(); }
    using BattleTestBase::AddConvoy;
    using BattleTestBase::AddTrader;
    using BattleTestBase::Battle;
};

class ShipsSeamTest : public ShipsTest
{
protected:
    void SetUp() override
    {
        ShipsTest::SetUp();
        m_battleWorld.Start();
        ASSERT_EQ(m_net.HostGame(1, u"SinglePlayerGame"), 1u);
        m_savedDetail = Options::Get().detailLevel;
    }
    void TearDown() override
    {
        SetShipsScene(nullptr);
        Options::Get().detailLevel = m_savedDetail;
        m_battleWorld.Stop();
        ShipsTest::TearDown();
    }

    CBattleWorld m_battleWorld;
    CBattleCommandNetGame m_net;
    std::uint8_t m_savedDetail = 0;
};

TEST_F(ShipsSeamTest, ABattlesShipsRegisterWithTheScenesShipsAndTheBattleRunsOnWithoutThem)
{
    const std::uint8_t player = CBattleWorld::AddTrader(0);
    const std::uint8_t computer = CBattleWorld::AddTrader(1);
    m_net.SetLocalTraderIndex(player);
    const std::uint16_t mine = CBattleWorld::AddConvoy(player, {SCHIFF_PINASSE});
    const std::uint16_t theirs = CBattleWorld::AddConvoy(computer, {SCHIFF_SCHALUPPE}, 520, 510, CONVOY_AI_TRADER);
    const std::uint16_t slot = ::World::CreateSeaBattle(mine, theirs, 65535);
    ASSERT_NE(slot, ::World::None16);
    SeaBattle& battle = *CBattleWorld::Battle(slot);
    battle.HandleOpeningChoice(player, 1);
    CBattleController controller;
    controller.battle = slot;
    // Sailors are the next part of the scene; the registration asks for them only at the highest detail.
    Options::Get().detailLevel = 1;
    battle.StartFight();
    ASSERT_TRUE(battle.IsViewed());

    Load();
    Ships().SetListener(&m_listener);
    SetShipsScene(&Ships());
    std::vector<const BattleShip*> registered;
    for (BattleShip* ship : battle.ships)
        if (ship != nullptr)
        {
            ship->AddToScene();
            registered.push_back(ship);
        }
    ASSERT_EQ(2u, registered.size());

    for (const BattleShip* ship : registered)
    {
        SCOPED_TRACE("slot " + std::to_string(ship->slot));
        const CSchiff* schiff = ::World::GetLiveSchiff(ship->shipIndex & 0xFFFF);
        const CKonvoi* konvoi = ::World::GetLiveKonvoi(schiff->convoy);
        const std::vector<SShipRecord*> records = RecordsOf(ship->slot);
        ASSERT_EQ(2u, records.size());
        EXPECT_NE(nullptr, NodeAt(("Normal|Ship" + std::to_string(ship->slot)).c_str()));
        EXPECT_NE(nullptr, NodeAt(("Mirrow|Ship" + std::to_string(ship->slot)).c_str()));
        // The scene's heading turns the other way from the battle's byte angle, from a quarter turn on.
        double heading = (256.0 - ship->heading / 256.0) * 0.02454375;
        while (heading > 3.14159)
            heading -= 6.28318;
        const double speed = ship->speed / 65536.0;
        for (const SShipRecord* record : records)
        {
            EXPECT_EQ(int(schiff->type), record->type);
            EXPECT_EQ(ship->side, record->side);
            EXPECT_EQ(int(konvoi->GetOwnerFlag()), record->player);
            EXPECT_EQ(int(konvoi->GetNation()), record->flagCell);
            EXPECT_FLOAT_EQ(float(ship->x / 65536.0), record->targetX);
            EXPECT_FLOAT_EQ(float(ship->y / 65536.0 * 25.0 / 18.0), record->targetZ);
            EXPECT_EQ(0.0f, record->targetY);
            EXPECT_NEAR(heading, record->heading, 1e-5);
            EXPECT_FLOAT_EQ(float(speed), record->speed);
            EXPECT_FLOAT_EQ(float(std::min(1.0, ship->speed / 131072.0)), record->wakeStrength);
            EXPECT_EQ(0, record->damageLevel) << "full rigging";
            const float sail = ship->sail > 200 ? 2.0f : float(ship->sail) / 100.0f;
            for (int i = 0; i <= 12; ++i)
                EXPECT_FLOAT_EQ(sail, record->sails.sailStates[i]) << i;
        }
    }
    // Each registration first took away what the slot held, then told the listener of the ship.
    EXPECT_EQ((std::vector<std::pair<std::string, std::uint32_t>>{{"ShipRemoved", registered[0]->slot},
                                                                  {"ShipAdded", registered[0]->slot},
                                                                  {"ShipRemoved", registered[1]->slot},
                                                                  {"ShipAdded", registered[1]->slot}}),
              m_listener.heard);

    // A step of the viewed battle updates the scene; without the scene nothing reaches the ships any more.
    battle.RunStep();
    EXPECT_EQ(1, Ships().StepCounter());
    SetShipsScene(nullptr);
    const std::size_t heard = m_listener.heard.size();
    for (int step = 0; step < 20 && battle.GetState() == SEABATTLE_STATE_RUNNING; ++step)
        battle.RunStep();
    EXPECT_EQ(1, Ships().StepCounter());
    EXPECT_EQ(heard, m_listener.heard.size());
    EXPECT_EQ(4u, Records().size());
    EXPECT_EQ(SEABATTLE_STATE_RUNNING, battle.GetState());
}
} // namespace
