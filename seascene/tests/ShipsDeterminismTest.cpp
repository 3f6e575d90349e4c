// A battle shown through the facade's ships over a loaded scene of fixture ships, and for a town battle the
// fixture coast with its cannon towers, and the same battle replayed on a machine that shows nothing: what the
// real scene knows (the balls' hits, the towers' places) reaches the other machine as commands, and both leave
// the same world.
#include "ShipsFixture.h"

#include "BattleDeterminism.h"
#include "Water.h"

#include <array>
#include <cmath>
#include <functional>

namespace
{
using namespace NBattleDeterminism;

// The battle's world and both runs, cleaned before and after.
class CBattleRunsHere : public CBattleRuns
{
public:
    void TestBody() override {}
    void Start() { SetUp(); }
    void Stop() { TearDown(); }
    using CBattleRuns::Count;
    using CBattleRuns::ExpectSameWorld;
    using CBattleRuns::Run;
};

// The fixture coast's pattern with its towers in a row along z in slot 1; the town's two towers are the
// fourth and the fifth.
constexpr std::uint32_t kTownPatterns = 0x03030303;
constexpr std::uint32_t kTownTowers = 0xC;
// Where the coast puts the towers before the player's last ship, in the battle's units: as far as the towers'
// shots carry in the fixture's scene.
constexpr double kTowersAhead = 400.0;

// What the battle view does: the scene loaded before the fight; once it runs, the coast placed and the ships
// registered, as a view opened on a running battle does; then each frame every ship placed in the scene where
// the battle has it, and the world's step. The viewing player steers at the enemy and leaves each ship to its
// captain once in reach, or in a town battle at once.
class CSceneView : public IBattleView
{
public:
    CSceneView(CShips& ships, std::function<void()> frame, bool town) : m_ships(ships), m_frame(frame), m_town(town) {}
    void Show(SeaBattle&) override
    {
        m_ships.Clear();
        m_ships.LoadScene(&m_sea, nullptr, 0, nullptr, nullptr, m_town ? kTownPatterns : 0x01010101,
                          m_town ? kTownTowers : 0);
        m_ships.SetAutoRemove(0);
    }
    void BeforeStep(SeaBattle& b, int step) override
    {
        if (step == 1)
        {
            // The battle's towers in slot order take the coast's tower keys in order.
            std::uint8_t next = 0;
            for (const BattleShip* ship : b.ships)
                if (ship != nullptr && ship->GetType() == SCHIFF_KANONENTURM)
                    b.towerKeys.at(ship->slot) = next++;
            EXPECT_EQ(m_town ? 2 : 0, int(next));
            if (m_town)
                PlaceCoast(b);
            SetShipsScene(&m_ships);
            for (BattleShip* ship : b.ships)
                if (ship != nullptr)
                    ship->AddToScene();
        }
        if (step % 10 == 1)
            Command(b);
        for (const BattleShip* ship : b.ships)
        {
            if (ship == nullptr || ship->GetType() >= SCHIFF_RETTUNGSBOOT)
                continue;
            const float heading = float((256.0 - ship->heading / 256.0) * 0.02454375);
            m_ships.SetShipPose(ship->slot, {float(ship->x / 65536.0), 0.0f, float(ship->y / 65536.0 * 25.0 / 18.0)},
                                heading, float(ship->speed / 65536.0));
        }
        m_frame();
        for (int group = 0; group < 4; ++group)
        {
            int count = 0;
            m_ships.Effekt().GetLiveBalls(group, count);
            ballsSeen += count;
        }
    }
    void Hide() override { SetShipsScene(nullptr); }

    // Balls in flight, summed over the frames.
    int ballsSeen = 0;

private:
    void Command(const SeaBattle& b)
    {
        for (const BattleShip* ship : b.ships)
        {
            if (ship == nullptr || ship->side != 0 || m_handedOver[ship->slot])
                continue;
            const BattleShip* nearest = nullptr;
            double best = 0.0;
            for (const BattleShip* other : b.ships)
            {
                if (other == nullptr || other->side == ship->side)
                    continue;
                const double d = std::hypot(double(other->x - ship->x), double(other->y - ship->y)) / 65536.0;
                if (nearest == nullptr || d < best)
                    nearest = other, best = d;
            }
            if (nearest == nullptr)
                continue;
            CommandRecord order;
            order.SetU16(4, b.battleIndex);
            if (m_town || best < 450.0)
            {
                order.type = CmdBattleShipSetMode;
                order.a2 = ship->slot;
                order.a3 = 1;
                m_handedOver[ship->slot] = true;
            }
            else
            {
                order.type = CmdBattleShipSteer;
                order.SetU8(6, std::uint8_t(ship->slot));
                order.SetU16(8, 0xFFFF);
                order.a3 = std::uint32_t(nearest->x >> 16);
                order.a4 = std::uint32_t(nearest->y >> 16);
            }
            IssueCommand(order);
        }
    }

    // The towers stand before the player's last ship, which they aim at; the coast turns as the town's shore
    // faces, which the towers' aim allows for.
    void PlaceCoast(const SeaBattle& b)
    {
        const BattleShip* last = nullptr;
        for (const BattleShip* ship : b.ships)
            if (ship != nullptr && ship->side == 0)
                last = ship;
        ASSERT_NE(nullptr, last);
        namespace C = NSeaSceneWriter::NFixtureCoast;
        const float towersX = C::kSlots[0].x;
        const float towersZ = C::kSlots[0].z + C::kPattern3Spacing * (3.5f - 12.0f);
        const float facing = float(GetNetGame().GetTownSeaDirection(b.town) & 7) * 0.7853975f;
        const float x = float(last->x / 65536.0) - (towersX * std::cos(facing) + towersZ * std::sin(facing));
        const float z = float((last->y / 65536.0 + kTowersAhead) * 25.0 / 18.0) -
                        (-towersX * std::sin(facing) + towersZ * std::cos(facing));
        m_ships.SetShipPose(99, {x, 0.0f, z}, facing, 0.0f);
    }

    CShips& m_ships;
    std::function<void()> m_frame;
    bool m_town;
    CWater m_sea;
    std::array<bool, SeaBattleBase::SlotCount> m_handedOver{};
};

class ShipsDeterminismTest : public ShipsTest
{
protected:
    void SetUp() override
    {
        ShipsTest::SetUp();
        // The battle's ship types all look like the fixture's first ship, and so do the towers' own ships, which
        // the battle registers as it does any ship: the towers' cannons are the coast's.
        for (const std::uint8_t type : {SCHIFF_BRIGG, SCHIFF_FLEUTE, SCHIFF_FREGATTE, SCHIFF_KANONENTURM})
            NSeaSceneWriter::WriteShip(Folder(), CShips::kShipFiles[type], NSeaSceneWriter::FixtureShip());
        m_runs.Start();
    }
    void TearDown() override
    {
        SetShipsScene(nullptr);
        m_runs.Stop();
        ShipsTest::TearDown();
    }

    CBattleRunsHere m_runs;
};

TEST_F(ShipsDeterminismTest, ABattleShownWithTheRealSceneAndItsUnviewedReplayLeaveTheSameWorld)
{
    for (const bool town : {false, true})
    {
        SCOPED_TRACE(town ? "town battle" : "battle against a convoy");
        CSceneView view(
            Ships(),
            [this]
            {
                Frame();
                Transform();
            },
            town);
        // The convoy's ships meet within the first thousand steps; the towers hit late.
        const Outcome viewed = CBattleRunsHere::Run(town, nullptr, &view, town ? MostSteps : 1000, true);
        EXPECT_GT(view.ballsSeen, 0) << "the broadsides flew in the scene";
        if (town)
        {
            EXPECT_GT(CBattleRunsHere::Count(viewed.issued, CmdBattleShipDamage), 0u) << "a ball's hit";
            EXPECT_EQ(2u, CBattleRunsHere::Count(viewed.issued, CmdBattleTowerPosition)) << "each tower's place";
        }
        const Outcome unviewed = CBattleRunsHere::Run(town, &viewed.issued, nullptr, viewed.steps, true);
        CBattleRunsHere::ExpectSameWorld(
            viewed, unviewed, {CmdBattleShipDamage, CmdBattleTowerPosition, CmdBattleShipSetMode, CmdBattleShipSteer});
    }
}
} // namespace
