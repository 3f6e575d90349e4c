// The battle scene container, the ships' data containers with their cannon smoke and deck fire, on the real
// particle plug-in entered into a world with 40 ms steps, over ship nodes the tests build.
#include "BattleFixture.h"
#include "CannonBalls.h"
#include "DeckFeuer.h"
#include "MatrixHelpers.h"
#include "PoolEmitter.h"
#include "ResrcBaseParticlePool.h"
#include "SeeschlachtEffekt.h"
#include "ShipDataContainer.h"
#include "UserEmitter.h"
#include "UserForce.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using SOffset = CShipDataContainer::SOffset;

// Adds the node "Normal" under the root and hangs each test's ships below it, so that a container
// given the path "Normal|Ship0" finds its node. Tests on a lone ship container hand it the address
// of m_params, and a later change to that field is seen by the container.
class BattleSceneTest : public BattleEffectsTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first: Node() needs the root it provides and the auto pointer
        // links it sets.
        BattleEffectsTest::SetUp();
        m_normal = Node("Normal", Root());
    }

    // "Normal|Ship<n>" at the position, dynamic as the ships interface makes it, with cannons at the offsets.
    CTransformationNode* Ship(int n, float x, float y, float z, const std::vector<SOffset>& left = {},
                              const std::vector<SOffset>& right = {})
    {
        // The string is a temporary that lives until this statement ends, which covers the call
        // that reads its characters.
        CTransformationNode* ship = Node(("Ship" + std::to_string(n)).c_str(), m_normal, x, y, z);
        // The names count from 1 because the collecting pattern wants a character after the stem.
        // The nodes are children of the ship, so the offsets are in the ship's own space, and the
        // fourth component of an offset is not used here.
        for (std::size_t i = 0; i < left.size(); ++i)
            Node(("KanoneLShape" + std::to_string(i + 1)).c_str(), ship, left[i][0], left[i][1], left[i][2]);
        for (std::size_t i = 0; i < right.size(); ++i)
            Node(("KanoneRShape" + std::to_string(i + 1)).c_str(), ship, right[i][0], right[i][1], right[i][2]);
        ship->Dynamic(true);
        // Runs a pass so that the new nodes have their world matrices before a test collects or
        // fires from them. A test that adds more nodes to the ship afterwards calls Transform()
        // again.
        Transform();
        return ship;
    }
    // Looks the node up by name on each call instead of keeping a pointer, so a test can delete
    // the node and see null here.
    ITransformationNode* BattleNode() { return GanAutoPtr<CTransformationNode>::Find("Pat3PartNode", nullptr); }
    // The puff list is one static list for all ships, so a ship's share is found by comparing the
    // owner's address.
    static int PuffsOf(const CCannonSmoke& smoke)
    {
        int n = 0;
        for (const SSmokePuff& puff : CCannonSmoke::Puffs())
            n += puff.owner == &smoke ? 1 : 0;
        return n;
    }

    CTransformationNode* m_normal = nullptr;
    CParticleParams m_params;
};

// Compares all four components, the last being 1 for a position. The size assertion returns from
// this helper alone, which keeps the loop within both lists while the calling test goes on.
void ExpectOffsets(const std::vector<SOffset>& expected, const std::vector<SOffset>& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(expected[i][c], actual[i][c], 1e-4f) << "entry " << i << " component " << c;
}

// --- the battle scene container ---

TEST_F(BattleSceneTest, BuildOnAnEmptyWorldMakesNineteenObjectsAndASecondBuildNone)
{
    CSeeschlachtEffekt effects;
    // The node; four groups' renderers and forces; one shared muzzle flash; four bursts' renderers and emitters;
    // the rings.
    EXPECT_EQ(1 + 4 * 2 + 1 + 4 * 2 + 1, effects.Build(Root()));
    // Build answers how many objects it made, not how many exist. A second call finds all nineteen
    // by name and makes none, so it can be repeated after each change.
    EXPECT_EQ(0, effects.Build(Root()));
    ITransformationNode* node = BattleNode();
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(1, node->IsDynamic());
    EXPECT_EQ(static_cast<ITransformationNode*>(Root()), node->ParentNode());
    for (const char* name :
         {"CannonBalls0", "CannonBalls1", "CannonBalls2", "CannonBalls3", "MuendungsFeuer", "SplashRenderer",
          "ExplosionRenderer1", "ExplosionRenderer2", "ExplosionRenderer3", "WasserRinge"})
        EXPECT_NE(nullptr, Renderer(name, node)) << name;
    for (const char* name : {"SplashEmitter", "ExplosionEmitter1", "ExplosionEmitter2", "ExplosionEmitter3"})
        EXPECT_NE(nullptr, GanAutoPtr<CUserEmitter>::Find(name, node)) << name;
    // The groups' names count from 0, so Balls(3) belongs to "CannonBallsGrav3". The casts to the
    // callback base give both sides one pointer type and adjust the address where the class has
    // several bases.
    EXPECT_EQ(static_cast<NGantrova::CUserForceCallback*>(&effects.Balls(3)),
              GanAutoPtr<CUserForce>::Find("CannonBallsGrav3", node)->Callback());
    // The explosions' names count from 1 while their index counts from 0: Explosion(2) drives
    // "ExplosionEmitter3".
    EXPECT_EQ(static_cast<NGantrova::CUserEmitterCallback*>(&effects.Explosion(2)),
              GanAutoPtr<CUserEmitter>::Find("ExplosionEmitter3", node)->Callback());
}

// Build is called again whenever a ship joins. The first call makes 19 + 4 = 23 objects, the one
// after the second ship makes that ship's 4, and a third finds nothing to do.
TEST_F(BattleSceneTest, AShipAddedLaterGetsOnlyItsOwnObjects)
{
    CSeeschlachtEffekt effects;
    Ship(0, 0, 0, 0, {{1, 0, 0}});
    EXPECT_EQ(0, effects.AddShip("Normal|Ship0"));
    // The ship's fire renderer and pool emitter, its smoke renderer and emitter (the lifting force uncounted).
    EXPECT_EQ(19 + 4, effects.Build(m_normal));
    Ship(1, 50, 0, 0, {{1, 0, 0}});
    EXPECT_EQ(1, effects.AddShip("Normal|Ship1"));
    EXPECT_EQ(4, effects.Build(m_normal));
    EXPECT_EQ(0, effects.Build(m_normal));
}

TEST_F(BattleSceneTest, AddShipFindsANameByExactBytes)
{
    CSeeschlachtEffekt effects;
    struct SCase
    {
        const char* name;
        int index;
        int count;
    };
    // The rows run in order on one container, so each count depends on the rows above. A repeated
    // name answers its old index and leaves the count alone, while "normal|ship0" differs in case
    // and becomes a third ship.
    const SCase cases[] = {
        {"Normal|Ship0", 0, 1}, {"Normal|Ship1", 1, 2}, {"Normal|Ship0", 0, 2},
        {"normal|ship0", 2, 3}, {"Normal|Ship1", 1, 3},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Null for a name not yet added, because Ship() answers null beyond the count. For a
        // repeated name it is the container that has to survive the second AddShip.
        const CShipDataContainer* before = effects.Ship(c.index);
        EXPECT_EQ(c.index, effects.AddShip(c.name));
        EXPECT_EQ(c.count, effects.ShipCount());
        if (before)
            EXPECT_EQ(before, effects.Ship(c.index)) << "nothing new made";
        EXPECT_EQ(c.name, effects.Ship(c.index)->Name());
    }
    EXPECT_EQ(2, effects.FindShip("normal|ship0"));
    EXPECT_EQ(-1, effects.FindShip("Normal|Ship2"));
    EXPECT_EQ(nullptr, effects.Ship(3));
    EXPECT_EQ(nullptr, effects.Ship(-1));
}

TEST_F(BattleSceneTest, FireCannonsWithKeyFiveFiresIntoGroupOne)
{
    CSeeschlachtEffekt effects;
    Ship(0, 0, 0, 0, {{1, 2, 3}});
    effects.AddShip("Normal|Ship0");
    effects.Build(m_normal);
    // The remainder of the key by the four groups picks the group: 5 leaves 1. One shot then shows
    // in three places, a ball in that group's renderer, a flash in the shared renderer and a puff
    // owned by the ship.
    effects.FireCannons(0, CShipDataContainer::kLeft, 5);
    for (int group = 0; group < 4; ++group)
        EXPECT_EQ(group == 1 ? 1 : 0, effects.Balls(group).ShotCounter()) << group;
    EXPECT_EQ(1u, Renderer("CannonBalls1", BattleNode())->LiveCount());
    EXPECT_EQ(1u, Renderer("MuendungsFeuer", BattleNode())->LiveCount());
    EXPECT_EQ(1, PuffsOf(effects.Ship(0)->CannonSmoke()));
}

TEST_F(BattleSceneTest, ExplodeTakesTheVariantOfTheKindInTurn)
{
    // Three variants serve any kind in turn, as kind % 3 + 1: kind 3 comes back to variant 1 and
    // kind 4 to variant 2.
    const struct
    {
        int kind;
        int variant;
    } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 1}, {4, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // A new container for each row, so that an explosion pending from the row before cannot be
        // counted.
        CSeeschlachtEffekt effects;
        const float at[4] = {3, 0, 4, 1};
        effects.Explode(at, c.kind);
        for (int v = 1; v <= 3; ++v)
            EXPECT_EQ(v == c.variant ? 1 : 0, effects.Explosion(v - 1).Entry(0).pending) << v;
        EXPECT_EQ(0, effects.Splash().Entry(0).pending);
    }
}

TEST_F(BattleSceneTest, SetDetailAnswersTheLastShipOrZeroWithout)
{
    CSeeschlachtEffekt effects;
    // The answer is taken from the ships, so with none there is no count to give and it is 0.
    EXPECT_EQ(0, effects.SetDetail(1));
    effects.AddShip("Normal|Ship0");
    effects.AddShip("Normal|Ship1");
    // Level 2 gives 10 particles and level 1 gives 250, set on both the smoke and the deck fire of
    // each ship. This holds before the renderers exist; once the smoke is created its count is
    // 1000, as a later test shows.
    EXPECT_EQ(10, effects.SetDetail(2));
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(10, effects.Ship(i)->CannonSmoke().ParticleCount());
        EXPECT_EQ(10, effects.Ship(i)->DeckFeuer().ParticleCount());
    }
    EXPECT_EQ(250, effects.SetDetail(1));
    EXPECT_EQ(250, effects.SetDetail(7)) << "an unknown level keeps the count";
}

TEST_F(BattleSceneTest, WithoutTheBattleNodeItsOperationsDoNothing)
{
    CSeeschlachtEffekt effects;
    CTransformationNode* ship = Ship(0, 0, 0, 0, {{1, 2, 3}});
    effects.AddShip("Normal|Ship0");
    effects.Build(m_normal);
    // Deleting the node takes the renderers below it. The ship hangs under "Normal" instead, so
    // its own smoke renderer stays and can still be inspected.
    World().DeleteObject(BattleNode());
    ASSERT_EQ(nullptr, BattleNode());

    effects.FireCannons(0, CShipDataContainer::kLeft, 0);
    EXPECT_EQ(0, effects.Balls(0).ShotCounter());
    EXPECT_TRUE(CCannonSmoke::Puffs().empty());
    // Without the node the two setters drop their values instead of storing them for later, so
    // both angles still read 0.
    effects.SetBarrelTilt(0, 0.5f);
    effects.SetBarrelTurn(0, 0.25f);
    EXPECT_EQ(0.0f, effects.Ship(0)->CannonSmoke().BarrelTilt());
    EXPECT_EQ(0.0f, effects.Ship(0)->CannonSmoke().BarrelTurn());
    CBillBoardParticleRenderer* smoke = Renderer(CCannonSmoke::kRenderer, ship);
    // 9 is a marker that the parameters would not give. It stays while the node is away and turns
    // into 1.5 once AttachShipEffects acts again.
    smoke->LifeTime(9.0f);
    effects.AttachShipEffects();
    EXPECT_EQ(9.0f, smoke->LifeTime()) << "the smoke settings wait for the node";

    // An aimed shot needs the group's renderer, which went with the node.
    const float start[3] = {0, 0, 0};
    const float offset[3] = {10, 0, 0};
    unsigned id = 0;
    // FireCannons returns quietly without the node, but FireAtTarget throws. The exception arrives
    // as a pointer that the catcher must Delete(), so its code is copied out first. If nothing
    // were thrown, id would stay 0 and the check below would fail.
    try
    {
        effects.FireAtTarget(0, start, offset);
    }
    catch (NGantrova::IGenericException* e)
    {
        id = e->ErrorCode();
        e->Delete();
    }
    EXPECT_EQ(unsigned(NGantrova::OBJECT_NOT_FOUND), id);
    // The throw comes before the shot is counted, so a failed call leaves the group as it was.
    EXPECT_EQ(0, effects.Balls(0).ShotCounter());

    // With the node back, the same calls act.
    effects.Build(m_normal);
    effects.SetBarrelTilt(0, 0.5f);
    EXPECT_EQ(0.5f, effects.Ship(0)->CannonSmoke().BarrelTilt());
    effects.AttachShipEffects();
    EXPECT_FLOAT_EQ(1.5f, smoke->LifeTime());
}

TEST_F(BattleSceneTest, ClearTakesTheNodeAndForgetsEveryShip)
{
    CSeeschlachtEffekt effects;
    Ship(0, 0, 0, 0, {{1, 2, 3}});
    effects.AddShip("Normal|Ship0");
    // This ship has no node in the world. It can still be added, Build passes over it, and Clear
    // has to forget it like the other.
    effects.AddShip("Normal|Ship1");
    effects.Build(m_normal);
    effects.Clear();
    EXPECT_EQ(nullptr, BattleNode());
    EXPECT_EQ(nullptr, Renderer("CannonBalls0"));
    EXPECT_EQ(nullptr, effects.Ship(0));
    for (const char* name : {"Normal|Ship0", "Normal|Ship1", ""})
        EXPECT_EQ(-1, effects.FindShip(name)) << name;
    EXPECT_EQ(0, effects.SetDetail(0));
    // Nineteen are the container's own objects. No ship takes part in this build, although the
    // node of Ship0 is still in the world.
    EXPECT_EQ(19, effects.Build(Root())) << "built again under a new node";
}

TEST_F(BattleSceneTest, ForwardingReachesTheGroupsAndTheShips)
{
    CSeeschlachtEffekt effects;
    Ship(0, 0, 0, 0, {{1, 2, 3}, {4, 5, 6}}, {{7, 8, 9}});
    effects.AddShip("Normal|Ship0");
    effects.Build(m_normal);

    // 6 % 4 = 2, so the parameters go to group 2 under their full key 6 and group 1 stays without
    // any.
    effects.SetKindParams(6, 3.0f, 2.0f);
    ASSERT_NE(nullptr, effects.Balls(2).Kinds());
    EXPECT_EQ(6, effects.Balls(2).Kinds()->key);
    EXPECT_EQ(nullptr, effects.Balls(1).Kinds());
    EXPECT_EQ(0, effects.SetOptionFlag(0));
    for (int group = 0; group < 4; ++group)
        EXPECT_EQ(0, effects.Balls(group).OptionFlag());

    // Cuts the left side from two cannons to one. The right side has one from the start and must
    // not change.
    effects.SetCannonCount(0, CShipDataContainer::kLeft, 1);
    effects.SetCannonCount(5, CShipDataContainer::kLeft, 0); // no such ship
    EXPECT_EQ(1u, effects.Ship(0)->Cannons(CShipDataContainer::kLeft).entries.size());
    EXPECT_EQ(1u, effects.Ship(0)->Cannons(0).entries.size());

    const float start[3] = {1, 2, 3};
    const float offset[3] = {30, 0, 40};
    // The high bit does not move the shot to another group: 0x10003 leaves 3 when divided by 4.
    effects.FireAtTarget(3 | 0x10000u, start, offset);
    EXPECT_EQ(1, effects.Balls(3).ShotCounter());
    int count = 0;
    // The group hands out its own samples and writes their number to count. The pointer is
    // read-only, hence the cast below that marks a ball.
    const CCannonBalls::SBallSample* samples = effects.GetLiveBalls(3, count);
    ASSERT_EQ(1, count);
    EXPECT_EQ(2.0f, samples[0].current[1]);
    // A kind of -1 marks the ball as finished. RemoveMarkedBalls then takes it out, and the next
    // GetLiveBalls reports none.
    const_cast<CCannonBalls::SBallSample*>(samples)[0].kind = -1;
    effects.RemoveMarkedBalls(3, 0, 0);
    effects.GetLiveBalls(3, count);
    EXPECT_EQ(0, count);
}

// --- the ship data container ---

TEST_F(BattleSceneTest, CannonsAreCollectedDepthFirstByTheirPatternsFromNodesOnly)
{
    // The ship stands away from the origin so that offsets in world space would show up as wrong.
    // The second left cannon hangs below the first, so its offset adds up along the chain: 10 + 1,
    // 0 + 2 and 0 + 3 give (11, 2, 3).
    CTransformationNode* ship = Node("Ship0", m_normal, 100, 0, 200);
    CTransformationNode* first = Node("KanoneLShape1", ship, 1, 2, 3);
    Node("KanoneLShape2", first, 10, 0, 0);
    CTransformationNode* deck = Node("Deck", ship, 0, 5, 0);
    // Matches although its name is in lower case. Its offset includes the deck's: (0, 5, 0) + (-4,
    // 0, 0) = (-4, 5, 0).
    Node("kanonelshape7", deck, -4, 0, 0);
    // A matching name on an object that is no node.
    GanAutoPtr<CUserEmitter>("KanoneLShape9", NGantrova::SCreateUserEmitter{ship, nullptr, nullptr});
    Node("KanoneRShape1", ship, -1, 2, -3);
    Node("KanoneRShape2", deck, 0, 1, 0);
    Node("KanoneLShape", ship, 8, 8, 8); // the pattern wants at least one character after the stem
    Transform();

    CShipDataContainer data("Normal|Ship0", &m_params);
    // The second pass must give the same lists, so collecting replaces the entries instead of
    // adding to them.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        EXPECT_TRUE(data.CollectCannons());
        ExpectOffsets({{1, 2, 3, 1}, {11, 2, 3, 1}, {-4, 5, 0, 1}}, data.Cannons(CShipDataContainer::kLeft).entries);
        // The deck's right cannon comes before the ship's own, which was attached after the deck.
        ExpectOffsets({{0, 6, 0, 1}, {-1, 2, -3, 1}}, data.Cannons(2).entries);
    }
}

TEST_F(BattleSceneTest, FireSpawnsFillTheFirePoolRecordByRecord)
{
    CTransformationNode* ship = Node("Ship0", m_normal, 100, 0, 200);
    Node("FireSpawnShape1", ship, 1, 2, 3);
    Node("FireSpawnShape2", ship, -5, 3, 0);
    Node("FireSpawnShape3", ship, 0, 4, 7);
    CTransformationNode* bare = Node("Ship1", m_normal, 0, 0, 0);
    Node("KanoneLShape1", bare, 1, 0, 0);
    Transform();

    CShipDataContainer data("Normal|Ship0", &m_params);
    ASSERT_TRUE(data.CollectFireSpawns());
    const std::vector<SOffset> expected = {{1, 2, 3, 1}, {-5, 3, 0, 1}, {0, 4, 7, 1}};
    ExpectOffsets(expected, data.FireSpawns());
    // The container hands its pool out as a const base pointer. The casts reach the concrete type
    // for its count and records, and the test reads without changing anything.
    auto* pool = const_cast<CResrcBaseParticlePool*>(static_cast<const CResrcBaseParticlePool*>(data.FirePool()));
    ASSERT_NE(nullptr, pool);
    // The pool's name is built from the ship's path, which gives each ship a pool of its own among
    // the open resources.
    EXPECT_STREQ("Normal|Ship0_firepool", pool->ResrcName());
    EXPECT_EQ(3u, pool->ParticleCount());
    // A record is one position of four floats, x, y, z and 1, which makes 16 bytes.
    EXPECT_EQ(16u, pool->Stride());
    EXPECT_EQ(0u, pool->Layout());
    for (unsigned i = 0; i < 3; ++i)
    {
        float record[4];
        // Copied out as bytes, so that reading the floats does not depend on the type or alignment
        // of the pool's memory.
        std::memcpy(record, pool->Record(i), sizeof record);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(expected[i][c], record[c], 1e-4f) << i << " " << c;
    }
    ASSERT_TRUE(data.CollectFireSpawns()) << "collected again";
    EXPECT_EQ(3u, data.FireSpawns().size());
    EXPECT_EQ(1u, data.FirePool()->RefCount()) << "one reference, the old one given back";

    // A ship whose node exists but has no fire spots is no failure: the call answers true and
    // gives a pool of zero records. A null pool is left for a ship without its node.
    CShipDataContainer none("Normal|Ship1", &m_params);
    ASSERT_TRUE(none.CollectFireSpawns());
    EXPECT_TRUE(none.FireSpawns().empty());
    ASSERT_NE(nullptr, none.FirePool());
    EXPECT_EQ(0u, const_cast<CResrcBaseParticlePool*>(static_cast<const CResrcBaseParticlePool*>(none.FirePool()))
                      ->ParticleCount());
}

TEST_F(BattleSceneTest, TheFirePoolGoesBackWithItsContainer)
{
    // The inner scope ends the container's life before the look-up. Its reference was the last
    // one, so the pool is no longer found by name.
    Ship(0, 0, 0, 0);
    {
        CShipDataContainer data("Normal|Ship0", &m_params);
        ASSERT_TRUE(data.CollectFireSpawns());
        EXPECT_EQ(1u, data.FirePool()->RefCount());
    }
    EXPECT_EQ(nullptr, Manager().FindOpen("Normal|Ship0_firepool", 201));
}

TEST_F(BattleSceneTest, SetCannonCountCutsTheSideAndANegativeCountKeepsIt)
{
    Ship(0, 0, 0, 0, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {{4, 0, 0}, {5, 0, 0}});
    struct SCase
    {
        const char* what;
        int side;
        int count;
        std::size_t left;
        std::size_t right;
    };
    // SetCannonCount only shortens a list, from its end. A count at or above the size, or a
    // negative one, changes nothing, and side 1 is the left while any other value means the right.
    const SCase cases[] = {
        {"a larger count keeps the list", 1, 5, 3, 2},
        {"as many as it holds", 1, 3, 3, 2},
        {"after a reload: show all", 1, -1, 3, 2},
        {"the right side", 0, 1, 3, 1},
        {"any other side is the right side", 2, 0, 3, 0},
        {"two left", 1, 2, 2, 2},
        {"none left", 1, 0, 0, 2},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each row collects anew from the same nodes, so every row starts from three left and two
        // right cannons whatever the row before has cut.
        CShipDataContainer data("Normal|Ship0", &m_params);
        ASSERT_TRUE(data.CollectCannons());
        data.SetCannonCount(c.side, c.count);
        EXPECT_EQ(c.left, data.Cannons(1).entries.size());
        EXPECT_EQ(c.right, data.Cannons(0).entries.size());
        if (c.left)
            EXPECT_EQ(1.0f, data.Cannons(1).entries[0][0]) << "the first entries stay";
    }
}

TEST_F(BattleSceneTest, AContainerWithoutItsNodeAnswersFalseAndZeroAndKeepsItsLists)
{
    CTransformationNode* ship = Ship(0, 0, 0, 0, {{1, 0, 0}, {2, 0, 0}});
    Node("FireSpawnShape1", ship, 0, 3, 0);
    Transform();
    CShipDataContainer data("Normal|Ship0", &m_params);
    ASSERT_TRUE(data.CollectCannons());
    ASSERT_TRUE(data.CollectFireSpawns());
    // The lists are filled before the node goes, so the checks can tell values that were kept from
    // values that never existed.
    World().DeleteObject(ship);

    EXPECT_FALSE(data.CollectCannons());
    EXPECT_EQ(0, data.Build());
    EXPECT_FALSE(data.CollectFireSpawns());
    // After the failed collection there is no pool, while the list of spots keeps its one entry.
    // Code that uses both must test the pool on its own.
    EXPECT_EQ(nullptr, data.FirePool());
    EXPECT_EQ(2u, data.Cannons(1).entries.size());
    EXPECT_EQ(1u, data.FireSpawns().size());
    data.SetBarrelTilt(0.3f);
    EXPECT_EQ(0.0f, data.CannonSmoke().BarrelTilt());
    data.SetCannonCount(1, 1);
    EXPECT_EQ(1u, data.Cannons(1).entries.size()) << "the count needs no node";
}

// --- the cannon smoke ---

TEST_F(BattleSceneTest, TheSmokeIsMadeOnceWithAThousandParticlesWhateverTheDetail)
{
    CTransformationNode* ship = Ship(0, 0, 0, 0, {{1, 0, 0}});
    CShipDataContainer data("Normal|Ship0", &m_params);
    // The count of 10 set here does not last: Create sets it to 1000 and makes the pool that
    // large.
    data.CannonSmoke().SetDetail(2);
    EXPECT_EQ(10, data.CannonSmoke().ParticleCount());
    // Two for the renderer and the emitter. The lifting force is made as well but not counted, so
    // the answer is not the number of all new objects.
    EXPECT_EQ(2, data.CannonSmoke().Create(ship, data));
    EXPECT_EQ(1000, data.CannonSmoke().ParticleCount());
    EXPECT_EQ(1u, data.Cannons(1).entries.size()) << "the emitter's creation collected the cannons";
    EXPECT_EQ(0, data.CannonSmoke().Create(ship, data));

    CBillBoardParticleRenderer* smoke = Renderer(CCannonSmoke::kRenderer, ship);
    ASSERT_NE(nullptr, smoke);
    EXPECT_EQ(1000u, smoke->Pool()->ParticleCount());
    EXPECT_STREQ("CannonSmoke.bsd", smoke->EffectContainer(0)->Effect());
    EXPECT_NE(nullptr, smoke->EffectContainer(0)->Texture(1));
    EXPECT_EQ(int(CBaseParticleAnimator::ZSORT_BACK_TO_FRONT), smoke->ZSort());
    EXPECT_EQ(-100, smoke->Priority());
    CUserEmitter* emitter = GanAutoPtr<CUserEmitter>::Find(CCannonSmoke::kEmitter, ship);
    ASSERT_NE(nullptr, emitter);
    EXPECT_EQ(static_cast<NGantrova::CUserEmitterCallback*>(&data.CannonSmoke()), emitter->Callback());
    EXPECT_EQ(static_cast<CBaseParticleAnimator*>(smoke), emitter->Animator());
    CUserForce* lift = GanAutoPtr<CUserForce>::Find(CCannonSmoke::kForce, ship);
    ASSERT_NE(nullptr, lift);
    EXPECT_NE(nullptr, lift->Callback());

    // The container holds a pointer to m_params, so this change reaches it. The renderer keeps its
    // old life time until ApplyParams copies the value over.
    m_params.smokeLifeTime = 3.0f;
    data.CannonSmoke().ApplyParams(ship, data);
    EXPECT_FLOAT_EQ(3.0f, smoke->LifeTime());
    EXPECT_FLOAT_EQ(2.0f, smoke->Damping());
    EXPECT_FLOAT_EQ(2.0f, smoke->Scale().x);
    EXPECT_FLOAT_EQ(24.0f, smoke->Scale().y);
}

// The lift is 0.25 + 0.0005 times the squared length of the velocity over all four components: 10
// gives 0.25 + 0.05 = 0.3, and (0, 3, 0, 4) gives 9 + 16 = 25 and so 0.2625. It is added to y once
// per call and is not scaled by the step of 0.04.
TEST(CMyGravity, LiftsTheSmokeByAQuarterAndItsSpeedSquared)
{
    const struct
    {
        CVector velocity;
        float lift;
    } cases[] = {
        {CVector(10, 0, 0, 0), 0.3f},
        {CVector(0, 0, 0, 0), 0.25f},
        {CVector(0, 3, 0, 4), 0.25f + 0.0005f * 25},
        {CVector(-20, 0, 0, 0), 0.45f},
    };
    std::vector<SParticle> particles(std::size(cases));
    for (std::size_t i = 0; i < particles.size(); ++i)
        particles[i].velocity = cases[i].velocity;
    // The span points into the vector, so Apply changes the particles in place and the vector must
    // not grow while the span is in use.
    SParticleSpan span{particles.data(), std::uint32_t(particles.size()), {0, 1, 0.04f}};
    CMyGravity gravity;
    gravity.Apply(span, nullptr);
    for (std::size_t i = 0; i < particles.size(); ++i)
    {
        EXPECT_NEAR(cases[i].velocity.y + cases[i].lift, particles[i].velocity.y, 1e-5f) << i;
        EXPECT_EQ(cases[i].velocity.x, particles[i].velocity.x) << i;
        EXPECT_EQ(cases[i].velocity.z, particles[i].velocity.z) << i;
    }
}

struct SFireCase
{
    const char* what;
    int side;
    float yaw; // the ship's turn about y
};

TEST_F(BattleSceneTest, AShotStartsAtTheNextCannonAndFliesAlongTheTurnedBarrel)
{
    const float tilt = 0.1f, turn = 0.2f;
    const SFireCase cases[] = {
        {"right side", 0, 0},
        {"left side", 1, 0},
        {"left side of a turned ship", 1, 1.5707964f},
    };
    for (const SFireCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The container's destructor drops its puffs at the end of each row, which is why the puff
        // count below is three in every row.
        CSeeschlachtEffekt effects;
        CTransformationNode* ship = Ship(0, 100, 0, 200, {{5, 2, 0}, {-5, 2, 0}}, {{6, 3, 1}, {-6, 3, 1}});
        effects.AddShip("Normal|Ship0");
        effects.Build(m_normal);
        const float cy = std::cos(c.yaw), sy = std::sin(c.yaw);
        if (c.yaw != 0)
        {
            // Turned after the cannons were collected, as a ship sails after its scene is built.
            CMatrix4x3 turned;
            // In row vector form x becomes x cy + z sy and z becomes -x sy + z cy. A quarter turn
            // takes the left cannon (5, 2, 0) to (0, 2, -5), so with the ship at (100, 0, 200) its
            // shot starts at (100, 2, 195).
            turned.m[0][0] = cy, turned.m[0][2] = -sy, turned.m[2][0] = sy, turned.m[2][2] = cy;
            // PivotTrfm replaces the whole pivot, so the ship's position has to be written again
            // or it would jump to the origin.
            turned.m[3][0] = 100, turned.m[3][2] = 200;
            ship->PivotTrfm(turned);
            Transform();
        }
        effects.SetBarrelTilt(0, tilt);
        effects.SetBarrelTurn(0, turn);
        const std::vector<SOffset> cannons = c.side == 1 ? std::vector<SOffset>{{5, 2, 0, 1}, {-5, 2, 0, 1}}
                                                         : std::vector<SOffset>{{6, 3, 1, 1}, {-6, 3, 1, 1}};
        // The barrel along (0, 1, 0) rolled a quarter turn outwards less the tilt, then turned about y: from the
        // rotation matrices for row vectors.
        const float sign = c.side != 0 ? 1.0f : -1.0f;
        // For the left side about (0.975, -0.100, -0.198): a positive tilt points the barrel down.
        // The right side mirrors x and z and keeps y.
        const float local[3] = {sign * std::cos(tilt) * std::cos(turn), -std::sin(tilt),
                                -sign * std::cos(tilt) * std::sin(turn)};
        // The unit direction is turned with the ship and scaled to the speed of 60. The ship's
        // position does not enter, since a direction is not translated.
        const float expected[3] = {60 * (local[0] * cy + local[2] * sy), 60 * local[1],
                                   60 * (-local[0] * sy + local[2] * cy)};
        // Three shots from two cannons, so the third comes from the first cannon again and the
        // next index reads 1, 0, 1.
        for (int shot = 0; shot < 3; ++shot)
        {
            SCOPED_TRACE(shot);
            const SOffset& o = cannons[shot % 2];
            effects.FireCannons(0, c.side, 0);
            const CCannonBalls::SCannonBall& ball = effects.Balls(0).Ball(shot);
            EXPECT_NEAR(100 + o[0] * cy + o[2] * sy, ball.current[0], 1e-3f);
            EXPECT_NEAR(o[1], ball.current[1], 1e-4f);
            EXPECT_NEAR(200 - o[0] * sy + o[2] * cy, ball.current[2], 1e-3f);
            EXPECT_NEAR(1.0f, ball.current[3], 1e-6f);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(expected[i], ball.velocity[i], 1e-3f) << i;
            EXPECT_EQ(0.0f, ball.velocity[3]);
            EXPECT_EQ((shot + 1) % 2, int(effects.Ship(0)->Cannons(c.side).next));
        }
        const std::vector<SSmokePuff>& puffs = CCannonSmoke::Puffs();
        ASSERT_EQ(3u, puffs.size());
        EXPECT_EQ(10u, puffs[2].remaining);
        EXPECT_EQ(&CCannonSmoke::SideMatrix(c.side), puffs[2].side);
        EXPECT_EQ(&effects.Ship(0)->CannonSmoke(), puffs[2].owner);
        // Compared exactly, because the puff takes the very start position of the ball and does
        // not compute its own.
        EXPECT_EQ(effects.Balls(0).Ball(0).current[0], puffs[0].position[0]);
        const std::vector<SParticle> flashes = Particles(Renderer("MuendungsFeuer", BattleNode()));
        ASSERT_EQ(3u, flashes.size());
        EXPECT_NEAR(expected[1] / 60, flashes[0].velocity.y, 1e-4f) << "the flash along the shot, of length 1";
        // Takes the ship away so that the next row can build another node of the same name without
        // the look-up finding this one.
        World().DeleteObject(ship);
    }
}

TEST_F(BattleSceneTest, ACannonListCutBelowItsNextIndexFiresItsFirstCannonAgain)
{
    CSeeschlachtEffekt effects;
    Ship(0, 0, 0, 0, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    effects.AddShip("Normal|Ship0");
    effects.Build(m_normal);
    effects.FireCannons(0, 1, 0);
    effects.FireCannons(0, 1, 0);
    // After two shots the next index is 2, which a list cut to one cannon no longer holds. The
    // shot falls back to entry 0, and the index then wraps to (0 + 1) % 1 = 0.
    effects.SetCannonCount(0, 1, 1);
    effects.FireCannons(0, 1, 0);
    EXPECT_EQ(1.0f, effects.Balls(0).Ball(2).current[0]);
    EXPECT_EQ(0u, effects.Ship(0)->Cannons(1).next);
}

// The number let go in a step is worked out from the whole time since the shot, not from the time
// since the last step, and is limited by what the puff has left. That makes a puff empty faster
// and faster.
TEST_F(BattleSceneTest, APuffLetsItsParticlesGoTheFasterTheLongerSinceTheShot)
{
    CSeeschlachtEffekt effects;
    CTransformationNode* ship = Ship(0, 0, 0, 0, {{1, 0, 0}});
    effects.AddShip("Normal|Ship0");
    effects.Build(m_normal);
    CBillBoardParticleRenderer* smoke = Renderer(CCannonSmoke::kRenderer, ship);
    // One frame passes before the shot, so that the step after it finds 40 ms gone since the shot.
    Frame();
    effects.FireCannons(0, 1, 0);
    ASSERT_EQ(1u, CCannonSmoke::Puffs().size());
    // 40 ms is 2621 in 16.16 seconds: 0.03999 s × 100 a second gives 4, twice that 8, of which 6 are left.
    Frame();
    EXPECT_EQ(4u, smoke->LiveCount());
    EXPECT_EQ(6u, CCannonSmoke::Puffs()[0].remaining);
    Frame();
    EXPECT_EQ(10u, smoke->LiveCount());
    EXPECT_TRUE(CCannonSmoke::Puffs().empty());
    // The puff left the list with its last particle, so a further step adds nothing to the ten.
    Frame();
    EXPECT_EQ(10u, smoke->LiveCount());
}

TEST_F(BattleSceneTest, AfterARemovalTheLastPuffWaitsForTheNextStep)
{
    CSeeschlachtEffekt effects;
    // With one particle each, a puff is used up in the first step that visits it, so every visit
    // removes an entry.
    effects.Params().puffParticles = 1;
    CTransformationNode* ship = Ship(0, 0, 0, 0, {{1, 0, 0}});
    effects.AddShip("Normal|Ship0");
    effects.Build(m_normal);
    for (int i = 0; i < 3; ++i)
        effects.FireCannons(0, 1, 0);
    // The walk ends when it has visited as many puffs as are left: the first two go, the list then holds one.
    Frame();
    // Traced: after the first removal one puff is visited and two are left, so the walk goes on;
    // after the second, two are visited and one is left, so it ends.
    EXPECT_EQ(2u, Renderer(CCannonSmoke::kRenderer, ship)->LiveCount());
    EXPECT_EQ(1u, CCannonSmoke::Puffs().size());
    Frame();
    EXPECT_EQ(3u, Renderer(CCannonSmoke::kRenderer, ship)->LiveCount());
    EXPECT_TRUE(CCannonSmoke::Puffs().empty());
}

TEST_F(BattleSceneTest, PuffVelocityTurnsTheBarrelAndDrawsOneWord)
{
    D3DXMATRIX side, world;
    MatrixIdentity(&side);
    MatrixIdentity(&world);
    // Side: a quarter turn about z, (0, 1, 0) to (-1, 0, 0); world: a quarter turn about y, (-1, 0, 0) to
    // (0, 0, 1), and a translation a direction does not take.
    side.m[0][0] = 0, side.m[0][1] = 1, side.m[1][0] = -1, side.m[1][1] = 0;
    world.m[0][0] = 0, world.m[0][2] = -1, world.m[2][0] = 1, world.m[2][2] = 0;
    world.m[3][0] = 50, world.m[3][1] = 60, world.m[3][2] = 70;
    // A copy of the generator is moved on by one word in advance. Both give the same next word
    // only if PuffVelocity drew exactly one; another number of draws would shift every random
    // value that follows in a battle.
    MersenneTwister expected = MersenneTwister::Instance();
    expected.Next();
    // Filled with nines so that a component the call fails to write shows, the fourth above all,
    // which must become 0.
    float v[4] = {9, 9, 9, 9};
    CCannonSmoke::PuffVelocity(v, side, world, 12.0f);
    EXPECT_NEAR(0.0f, v[0], 1e-5f);
    EXPECT_NEAR(0.0f, v[1], 1e-5f);
    EXPECT_NEAR(12.0f, v[2], 1e-5f);
    EXPECT_EQ(0.0f, v[3]);
    EXPECT_EQ(expected.Next(), MersenneTwister::Instance().Next()) << "exactly one word drawn";
}

// The list of pending puffs holds 64. A shot that finds it full is refused as a whole, so a ball
// never flies without its smoke and the cannon's turn is not used up.
TEST_F(BattleSceneTest, TheSixtyFifthPendingPuffGivesNoSmokeNoBallNoFlash)
{
    CSeeschlachtEffekt effects;
    Ship(0, 0, 0, 0, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    effects.AddShip("Normal|Ship0");
    effects.Build(m_normal);
    CShipDataContainer& data = *effects.Ship(0);
    // 63 shots into a group under a node without renderers, so that the flash renderer is not filled.
    CTransformationNode* elsewhere = Node("Elsewhere", Root());
    CCannonBalls& balls = effects.Balls(0);
    for (int i = 0; i < 63; ++i)
        data.Fire(balls, elsewhere, 1, 0);
    ASSERT_EQ(63u, CCannonSmoke::Puffs().size());
    // The 64th shot goes through the battle node and still fits. It leaves one ball and one flash
    // in the renderers, against which the refused shot is measured.
    effects.FireCannons(0, 1, 0);
    EXPECT_EQ(64u, CCannonSmoke::Puffs().size());
    EXPECT_EQ(64, balls.ShotCounter());
    EXPECT_EQ(1u, Renderer("MuendungsFeuer", BattleNode())->LiveCount());
    const std::uint32_t next = data.Cannons(1).next;

    effects.FireCannons(0, 1, 0);
    EXPECT_EQ(64u, CCannonSmoke::Puffs().size()) << "no smoke";
    EXPECT_EQ(64, balls.ShotCounter()) << "no ball";
    EXPECT_EQ(1u, Renderer("CannonBalls0", BattleNode())->LiveCount());
    EXPECT_EQ(1u, Renderer("MuendungsFeuer", BattleNode())->LiveCount()) << "no flash";
    EXPECT_EQ(next, data.Cannons(1).next);
}

// A ship removed or sunk right after a broadside takes its smoke emitter with its node, while its container
// stays until the battle is cleared: its puffs must not fill the list that every ship fires through.
TEST_F(BattleSceneTest, PuffsOfAShipWhoseNodeWentDoNotStopTheOthersFiring)
{
    CSeeschlachtEffekt effects;
    CTransformationNode* sunk = Ship(0, 0, 0, 0, {{1, 0, 0}});
    Ship(1, 50, 0, 0, {{1, 0, 0}});
    effects.AddShip("Normal|Ship0");
    effects.AddShip("Normal|Ship1");
    effects.Build(m_normal);
    // No frame runs between these shots, so all ten puffs are still pending when the node goes.
    for (int i = 0; i < 10; ++i)
        effects.FireCannons(0, 1, 0);
    ASSERT_EQ(10, PuffsOf(effects.Ship(0)->CannonSmoke()));
    World().DeleteObject(sunk);
    effects.AttachShipEffects();
    Frame();
    EXPECT_EQ(0, PuffsOf(effects.Ship(0)->CannonSmoke()));
    // 64 shots are as many as the list holds. If the ten puffs of the sunk ship were still in it,
    // only 54 of these would be fired.
    for (int i = 0; i < 64; ++i)
        effects.FireCannons(1, 1, 0);
    EXPECT_EQ(10 + 64, effects.Balls(0).ShotCounter()) << "64 balls of the second ship";
    EXPECT_EQ(64, PuffsOf(effects.Ship(1)->CannonSmoke()));
}

TEST_F(BattleSceneTest, AContainerDeletedWithPendingPuffsLeavesNoneBehind)
{
    {
        // Covers both ways out in one scope: Clear empties the list while the container lives on
        // and takes a new ship, and the destructor empties it at the closing brace.
        CSeeschlachtEffekt effects;
        Ship(0, 0, 0, 0, {{1, 0, 0}});
        effects.AddShip("Normal|Ship0");
        effects.Build(m_normal);
        for (int i = 0; i < 5; ++i)
            effects.FireCannons(0, 1, 0);
        ASSERT_EQ(5u, CCannonSmoke::Puffs().size());
        effects.Clear();
        EXPECT_TRUE(CCannonSmoke::Puffs().empty()) << "cleared";

        Ship(1, 0, 0, 0, {{1, 0, 0}});
        effects.AddShip("Normal|Ship1");
        effects.Build(m_normal);
        for (int i = 0; i < 3; ++i)
            effects.FireCannons(0, 1, 0);
        ASSERT_EQ(3u, CCannonSmoke::Puffs().size());
    }
    EXPECT_TRUE(CCannonSmoke::Puffs().empty()) << "destroyed";
}

// --- the deck fire ---

TEST_F(BattleSceneTest, DeckFeuerNextIndexWalksTheBurningSpots)
{
    // The walk runs over the smaller of fires and spots and begins one past entry 0: five fires on
    // three spots give 1, 2, 0, 1. With one fire it stays on 0, and with none the answer is -1.
    const struct
    {
        int fires;
        unsigned count;
        std::vector<int> indices;
    } cases[] = {
        {3, 5, {1, 2, 0, 1, 2}},
        {0, 5, {-1, -1}},
        {5, 3, {1, 2, 0, 1}},
        {1, 4, {0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fires);
        CDeckFeuer fire(&m_params);
        fire.SetFireCount(c.fires);
        std::vector<int> got;
        for (std::size_t i = 0; i < c.indices.size(); ++i)
            got.push_back(fire.NextIndex(nullptr, c.count));
        EXPECT_EQ(c.indices, got);
    }
}

TEST_F(BattleSceneTest, TheDeckFireBurnsAsManySpotsAsThereAreFires)
{
    CSeeschlachtEffekt effects;
    CTransformationNode* ship = Ship(0, 0, 0, 0);
    Node("FireSpawnShape1", ship, 1, 2, 0);
    Node("FireSpawnShape2", ship, 2, 2, 0);
    Node("FireSpawnShape3", ship, 3, 2, 0);
    // Ship() ran its pass before the three spots were attached, so another is needed before Build
    // collects them.
    Transform();
    effects.AddShip("Normal|Ship0");
    effects.Build(m_normal);
    CShipDataContainer& data = *effects.Ship(0);
    CBillBoardParticleRenderer* renderer = Renderer(CDeckFeuer::kRenderer, ship);
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(1000u, renderer->Pool()->ParticleCount());
    EXPECT_STREQ("CannonSmoke.bsd", renderer->EffectContainer(0)->Effect());
    EXPECT_FLOAT_EQ(5.0f, renderer->LifeTime());
    EXPECT_FLOAT_EQ(0.0f, renderer->Damping());
    EXPECT_FLOAT_EQ(25.0f, renderer->Scale().y);
    CPoolEmitter* emitter = GanAutoPtr<CPoolEmitter>::Find(CDeckFeuer::kEmitter, ship);
    ASSERT_NE(nullptr, emitter);
    // With this flag the emitter asks its callback for the spot of each new particle, which is how
    // the deck fire confines the flames to the burning ones.
    EXPECT_EQ(unsigned(CPoolEmitter::PROC_CALLBACK), emitter->ProcFlags());
    EXPECT_EQ(static_cast<NGantrova::CSpawnCallback*>(&data.DeckFeuer()), emitter->SpawnCallback());
    EXPECT_EQ(data.FirePool(), emitter->Pool());
    EXPECT_EQ(0, emitter->IsActive()) << "no fire yet";

    // The fires are limited by the ship's three spots, so 5 burn as 3, and a negative number
    // counts as none.
    const struct
    {
        int fires;
        int burning;
    } cases[] = {{2, 2}, {5, 3}, {0, 0}, {-1, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fires);
        data.DeckFeuer().SetFireCount(c.fires);
        // SetFireCount changes only the deck fire's own number. AttachShipEffects carries it to
        // the emitter, so the emitter's state is checked after this call.
        effects.AttachShipEffects();
        EXPECT_EQ(c.burning != 0 ? 1 : 0, emitter->IsActive());
        // Four particles a second for each burning spot: two spots give 8 and three give 12.
        EXPECT_FLOAT_EQ(4.0f * float(c.burning), emitter->BirthRate());
        float low = 0, high = 0;
        emitter->Speed(&low, &high);
        EXPECT_EQ(5.0f, low);
        EXPECT_EQ(20.0f, high);
        emitter->Angles(&low, &high);
        EXPECT_EQ(0.0f, low);
        EXPECT_FLOAT_EQ(0.2f, high);
    }

    // Burning, the flames rise from the spots.
    data.DeckFeuer().SetFireCount(3);
    effects.AttachShipEffects();
    // Ten frames are 0.4 s, enough at 12 a second for about four particles and well within their
    // life of 5 s, so none has died yet.
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_GT(renderer->LiveCount(), 0u);
    for (const SParticle& p : Particles(renderer))
        EXPECT_GE(p.position.y, 2.0f - 1e-3f);
}

TEST_F(BattleSceneTest, AShipWithoutFireSpotsGetsAnEmptyPoolAndNoFire)
{
    CSeeschlachtEffekt effects;
    CTransformationNode* ship = Ship(0, 0, 0, 0);
    effects.AddShip("Normal|Ship0");
    effects.Build(m_normal);
    const CShipDataContainer& data = *effects.Ship(0);
    EXPECT_TRUE(data.FireSpawns().empty());
    ASSERT_NE(nullptr, data.FirePool());
    EXPECT_EQ(0u, const_cast<CResrcBaseParticlePool*>(static_cast<const CResrcBaseParticlePool*>(data.FirePool()))
                      ->ParticleCount());
    // Two fires on zero spots leave nothing to burn, so the emitter stays off and the empty pool
    // is not drawn from.
    effects.Ship(0)->DeckFeuer().SetFireCount(2);
    effects.AttachShipEffects();
    EXPECT_EQ(0, GanAutoPtr<CPoolEmitter>::Find(CDeckFeuer::kEmitter, ship)->IsActive());
}
} // namespace

namespace
{
// --- a battle frame, to look at ---

// Looking down on the sea at 0.6 rad, 160 x 120 units over the 320 x 240 frame: the sea's point (0, 0, 0) is
// 40 pixels below the middle.
constexpr float kPitch = 0.6f;
struct SPixel
{
    int x, y;
};
// Follows the view and projection set in the test, with two pixels to a unit both ways, and has to
// change with them. Pixel rows grow downwards, so height is subtracted: (-62, 40) gives x = 160 -
// 124 = 36 and y = 160 - 66.03, cut to 93.
SPixel OnScreen(float x, float y, float z = 0)
{
    const float up = y * std::cos(kPitch) + z * std::sin(kPitch);
    return {int(160 + 2 * x), int(160 - 2 * up)};
}

TEST_F(BattleSceneTest, ABattleFrameShowsEveryEffectWhereItHappens)
{
    CSeeschlachtEffekt effects;
    CTransformationNode* ship = Ship(0, -50, 0, 0, {{2, 6, 0}, {2, 6, 3}});
    Node("FireSpawnShape1", ship, -8, 10, 0);
    Node("FireSpawnShape2", ship, 4, 10, 0);
    Transform();
    effects.AddShip("Normal|Ship0");
    effects.Build(m_normal);
    ITransformationNode* battle = BattleNode();
    effects.Ship(0)->DeckFeuer().SetFireCount(2);
    effects.SetBarrelTilt(0, -0.35f); // the barrels raised a little
    const float splash[4] = {20, 0, 0, 1};
    const float explosion[4] = {55, 0, 0, 1};
    const float ring[4] = {0, 0, -30, 1};
    for (int frame = 0; frame < 40; ++frame)
    {
        effects.AttachShipEffects();
        // Shots go off at frames 0, 8, 16, 24 and 32 for balls along the whole path. The extra one
        // at frame 38 leaves a flash young enough to be alive in the picture.
        if (frame % 8 == 0 || frame == 38)
            effects.FireCannons(0, CShipDataContainer::kLeft, 0);
        // Splash and explosion are repeated at frames 24, 27, 30, 33, 36 and 39, so particles of
        // several ages are there at the end.
        if (frame >= 24 && frame % 3 == 0)
        {
            effects.Splash().Splash(splash);
            effects.Explode(explosion, 0);
        }
        // A single ring, which has ten frames or 0.4 s to spread before the picture is taken.
        if (frame == 30)
            effects.Rings().Emit(battle, ring);
        Frame();
    }

    m_graphics->Viewport({0, 0, 320, 240, 0.0f, 1.0f});
    CMatrix4x4 view;
    // Turns the scene about x by the pitch, so a point's height on screen is y cos + z sin, the
    // same sum as in OnScreen.
    view.m[1][1] = std::cos(kPitch), view.m[1][2] = -std::sin(kPitch);
    view.m[2][1] = std::sin(kPitch), view.m[2][2] = std::cos(kPitch);
    view.m[3][1] = -20;
    view.m[3][2] = 200;
    m_renderer->SetViewMatrix(view);
    CMatrix4x4 projection;
    // A parallel projection: 160 units across and 120 up fill the clip range of 2, so size does
    // not depend on distance and OnScreen needs no division.
    projection.m[0][0] = 2.0f / 160;
    projection.m[1][1] = 2.0f / 120;
    projection.m[2][2] = 1.0f / 400;
    m_renderer->SetProjectionMatrix(projection);
    // Each channel of this background lies between 48 and 112. The tests below ask for a channel
    // above 180 or for all three under 40, so bare background is not counted.
    Clear(0x305070);
    const SParticleTiming now{0, 1, 0.04f};
    const scratchvector<CBaseLight*> noLights;
    struct SDrawn
    {
        const char* name;
        ITransformationNode* under;
    };
    const SDrawn drawn[] = {
        {CCannonSmoke::kRenderer, ship}, {CDeckFeuer::kRenderer, ship},  {"WasserRinge", battle},
        {"SplashRenderer", battle},      {"ExplosionRenderer1", battle}, {"CannonBalls0", battle},
        {"MuendungsFeuer", battle},
    };
    // Drawn in the listed order, with the flash last so that smoke and balls do not cover it. The
    // live count is checked first, which tells an effect that never started from one that was not
    // drawn.
    for (const SDrawn& d : drawn)
    {
        CBillBoardParticleRenderer* renderer = Renderer(d.name, d.under);
        ASSERT_NE(nullptr, renderer) << d.name;
        EXPECT_GT(renderer->LiveCount(), 0u) << d.name;
        EXPECT_GT(renderer->RenderParticles(noLights, now), 0u) << d.name;
    }
    const std::vector<std::uint8_t> frame = NObjectsFiles::Frame();
    // Counts the pixels of a rectangle, both corners included, that pass the test. The first
    // corner must be the upper left, so callers give the greater height first. The limits keep the
    // index inside the 320 x 240 frame.
    const auto count = [&frame](SPixel from, SPixel to, auto&& test)
    {
        int n = 0;
        for (int y = std::max(0, from.y); y <= std::min(239, to.y); ++y)
            for (int x = std::max(0, from.x); x <= std::min(319, to.x); ++x)
            {
                // Four bytes to a pixel with blue first, so red is read from p[2].
                const std::uint8_t* p = &frame[(y * 320 + x) * 4];
                n += test(int(p[2]), int(p[1]), int(p[0])) ? 1 : 0;
            }
        return n;
    };
    // The fire burns on deck in orange, the rings spread in cyan at the splash, the explosion's orange stands
    // over its spot, the last shot's yellow flash is at the cannon, and the dark balls fly downrange.
    const int fire =
        count(OnScreen(-62, 40), OnScreen(-40, 8), [](int r, int g, int b) { return r > 180 && g < 140 && b < 90; });
    // Looks in front of the sea's origin, where z is negative: from z = -10 to -40 the rows run
    // from 171 to 205.
    const int rings = count(OnScreen(-20, 0, -10), OnScreen(20, 0, -40),
                            [](int r, int g, int b) { return r < 120 && g > 180 && b > 180; });
    const int blast =
        count(OnScreen(40, 30), OnScreen(70, -10), [](int r, int g, int b) { return r > 180 && g < 140 && b < 90; });
    const int flash =
        count(OnScreen(-50, 12), OnScreen(-38, 0), [](int r, int g, int b) { return r > 180 && g > 160 && b < 100; });
    const int balls =
        count(OnScreen(-40, 60), OnScreen(80, 0), [](int r, int g, int b) { return r < 40 && g < 40 && b < 40; });
    // One matching pixel is enough. The particles scatter at random, so the checks ask where an
    // effect shows and not how large it is.
    EXPECT_GT(fire, 0);
    EXPECT_GT(rings, 0);
    EXPECT_GT(blast, 0);
    EXPECT_GT(flash, 0);
    EXPECT_GT(balls, 0);
    // Keeps the picture when a check has failed, so that it can be looked at, or whenever the
    // variable is set, whatever its value.
    if (HasFailure() || std::getenv("VENDRAL_KEEP_FRAMES"))
        NObjectsFiles::KeepFrame("battle-effects.png", frame);
}
} // namespace
