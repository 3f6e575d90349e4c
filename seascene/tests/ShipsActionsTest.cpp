// The battle's actions through the ships interface, over the fixture writer's ships in a world with the particle
// plug-in entered, fixed 40 ms steps and the manual clock: shots, hits, burning spots, the sinking mast,
// explosions, the guns' values and the sailors on deck.
#include "ShipsFixture.h"

#include "KeyframeAnimator.h"
#include "MersenneTwister.h"
#include "Water.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
namespace S = NSeaSceneWriter::NFixtureShip;

// The error id of the engine exception the action throws; ~0 for none.
unsigned ThrownId(const std::function<void()>& action)
{
    // The engine throws its exceptions as pointers, so the handler catches a pointer; an exception
    // of another kind passes through to the test runner and fails the test there.
    try
    {
        action();
    }
    catch (NGantrova::IBaseException* e)
    {
        // An engine exception that carries no error code answers ~1, so a comparison with an
        // expected code can tell it apart from ~0, where nothing was thrown.
        unsigned id = ~1u;
        if (const auto* table = dynamic_cast<NGantrova::IGenericException*>(e))
            id = table->ErrorCode();
        // The code has to be read before this call, because the exception object releases itself
        // here and the pointer is dead afterwards.
        e->Delete();
        return id;
    }
    return ~0u;
}

// The test framework builds a new fixture object for each test, so queue, ball counters and sea
// start afresh. Tests load their ships first, then move them with Place, then act and read the
// records or nodes.
class ShipsActionsTest : public ShipsTest
{
protected:
    // The battle of these ship types over a sea without a grid, which seats the ships at their places.
    void LoadOnSea(std::vector<std::int32_t> types) { Load(std::move(types), 0, &m_sea); }

    // Places the ship and lets the world move it there.
    void Place(std::uint32_t key, float x, float z, float heading = 0.0f, float speed = 0.0f)
    {
        // The pose alone does not yet show in the node's final matrix: the tests read FinalTrfm
        // after both the frame and the transform pass, so the order of these three calls matters.
        Ships().SetShipPose(key, {x, 0.0f, z}, heading, speed);
        Frame();
        Transform();
    }

    // A key can have two records, the ship's own and its reflection's with mirrorCopy set. This
    // answers the first that is not a reflection, or null when the key has none, so a caller that
    // does not check must have loaded the ship.
    SShipRecord* Normal(int key)
    {
        for (SShipRecord* record : RecordsOf(key))
            if (!record->mirrorCopy)
                return record;
        return nullptr;
    }

    // Writes the objects as the ship file of the type.
    void WriteType(int type, const std::vector<NSeaSceneWriter::SSceneObject>& objects)
    {
        // The file has to be written before a ship of the type is loaded or added. The type
        // indexes kShipFiles without a check and must lie within that table.
        NSeaSceneWriter::WriteShip(Folder(), CShips::kShipFiles[type], objects);
    }

    // LoadOnSea hands out the address of this sea, so it is a member that lives through the whole
    // test instead of a local of the loading method.
    CWater m_sea;
};

TEST_F(ShipsActionsTest, TheFireCountSwitchesTheSpotsAndTheDeckFireAndTheSameCountAgainDoesNothing)
{
    LoadOnSea({0});
    SShipRecord* ship = Normal(0);
    ASSERT_NE(nullptr, ship);
    CShipDataContainer* data = Ships().Effekt().Ship(ship->containerIndex);
    ASSERT_NE(nullptr, data);
    // Looks the spot up by its path at each call; the numbers in the names begin at 1. The group
    // picks the ship itself or its reflection, which carries the same node names.
    const auto spot = [&](int i, const char* group = "Normal")
    { return NodeAt((std::string(group) + "|Ship0|transform1|FireSpawnShape" + std::to_string(i)).c_str()); };

    // Key 0 with a count of 3 lights spots 1 to 3 and hands the same count to the deck fire, while
    // the reflection's spots stay dark.
    Ships().SetFireCount(0, 3);
    for (int i = 1; i <= 3; ++i)
    {
        EXPECT_EQ(1, spot(i)->IsActive()) << i;
        EXPECT_EQ(0, spot(i, "Mirrow")->IsActive()) << "the reflection burns not " << i;
    }
    EXPECT_EQ(3, data->DeckFeuer().FireCount());
    EXPECT_EQ(3, ship->fireCount);

    // The same count again touches nothing: a spot switched off meanwhile stays off.
    spot(2)->Active(false);
    // The 7 is a marker set past the ships interface: had the repeated count of 3 been carried
    // out, it would have overwritten the 7 and lit spot 2 again.
    data->DeckFeuer().SetFireCount(7);
    Ships().SetFireCount(0, 3);
    EXPECT_EQ(0, spot(2)->IsActive());
    EXPECT_EQ(7, data->DeckFeuer().FireCount());

    // A changed count goes through the spots anew, so spot 2, switched off by hand above, comes
    // back on, and spot 3 goes out.
    Ships().SetFireCount(0, 2);
    EXPECT_EQ(1, spot(1)->IsActive());
    EXPECT_EQ(1, spot(2)->IsActive());
    EXPECT_EQ(0, spot(3)->IsActive());
    Ships().SetFireCount(0, 0);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(0, spot(i)->IsActive()) << i;
    EXPECT_EQ(0, data->DeckFeuer().FireCount());
    // No ship bears key 9, so the call must pass without an exception and leave ship 0 dark.
    Ships().SetFireCount(9, 3);
    EXPECT_EQ(0, spot(1)->IsActive()) << "another key";
}

TEST_F(ShipsActionsTest, AShotAtAShipLeadsItAndAimsAboveItsNode)
{
    // Without a sea the ship keeps to its node's pivot, which stands it at (150, 0, 600).
    Load({0});
    ITransformationNode* ship = NodeAt("Normal|Ship0");
    CMatrix4x3 pivot;
    pivot.m[3][0] = 150.0f;
    pivot.m[3][2] = 600.0f;
    ship->PivotTrfm(pivot);
    // Heading 0 and speed 2 put the whole lead on z; the sums below use both.
    Place(0, 150.0f, 600.0f, 0.0f, 2.0f);
    const float* node = ship->FinalTrfm().m[3];
    // The offsets expected below are worked out from this exact place, so the test stops here if
    // the ship stands elsewhere.
    ASSERT_EQ(150.0f, node[0]);
    ASSERT_EQ(0.0f, node[1]);
    ASSERT_EQ(600.0f, node[2]);

    Ships().FireAt(5, {100.0f, 2000.0f, 5.0f}, 0);
    ASSERT_EQ(1, Ships().QueuedShots());
    const CShips::SQueuedShot& shot = Ships().QueuedShot(0);
    // Start: x, the height, and the map's y from its top over 0.7, led by 25 steps of 2 along z.
    EXPECT_NEAR(100.0f, shot.start[0], 1e-3);
    EXPECT_NEAR(5.0f, shot.start[1], 1e-3);
    // The map's y counts down from 2373: 2373 - 2000 = 373, and 373 / 0.7 = 532.857. The lead of
    // 25 * 2 = 50 brings it to 582.857, which the next line checks as a plain number.
    EXPECT_NEAR(373.0f / 0.7f + 50.0f, shot.start[2], 1e-3);
    EXPECT_NEAR(582.857f, shot.start[2], 1e-3);
    // Offset: to the node, 7.5 above it, the map's y over 0.72.
    EXPECT_NEAR(50.0f, shot.offset[0], 1e-3);
    // The aim lies 7.5 above the node at height 0 and the shot starts at 5, which leaves 2.5 to
    // climb.
    EXPECT_NEAR(2.5f, shot.offset[1], 1e-3);
    // Here the same 373 is divided by 0.72, which gives 518.056, and 600 - 518.056 = 81.944. The
    // lead of 50 does not enter the offset.
    EXPECT_NEAR(81.944f, shot.offset[2], 1e-3);
    EXPECT_EQ(5u, shot.shot);

    // A turned ship leads along its heading.
    Place(0, 150.0f, 600.0f, 1.0f, 2.0f);
    // The lead of 50 is now split by the heading: 50 * sin 1 = 42.07 goes to x and 50 * cos 1 =
    // 27.02 to z. No Update ran in between, so the first shot still holds place 0 and this one
    // takes place 1.
    Ships().FireAt(5, {100.0f, 2000.0f, 5.0f}, 0);
    EXPECT_NEAR(100.0f + 50.0f * std::sin(1.0f), Ships().QueuedShot(1).start[0], 1e-3);
    EXPECT_NEAR(373.0f / 0.7f + 50.0f * std::cos(1.0f), Ships().QueuedShot(1).start[2], 1e-3);

    // No ship of the key, or one without a node: nothing is queued.
    Ships().FireAt(5, {100.0f, 2000.0f, 5.0f}, 7);
    // This gives key 8 a record but no node to aim at, so the shot at it is refused just like the
    // one at the absent key 7, and the count stays at the two shots queued before.
    Ships().AddShip(8, 20, 10, 10, 0, 0, 0);
    Ships().FireAt(5, {100.0f, 2000.0f, 5.0f}, 8);
    EXPECT_EQ(2, Ships().QueuedShots());
}

TEST_F(ShipsActionsTest, TheShotQueueHolds256AndUpdateLaunchesThemInOrder)
{
    LoadOnSea({0});
    Place(0, 150.0f, 600.0f);
    // The loop number serves as the start's x, so that a shot can be recognised later in the queue
    // and in its slot. The ship stands still, so no lead shifts the x.
    for (int i = 0; i < 257; ++i)
        Ships().FireAt(1, {float(i), 2000.0f, 5.0f}, 0);
    ASSERT_EQ(256, Ships().QueuedShots()) << "the 257th is dropped";
    // Shots 0 to 255 fill the queue, and the last place holds shot 255: the overflowing shot was
    // refused and did not push out an earlier one.
    EXPECT_EQ(255.0f, Ships().QueuedShot(255).start[0]);

    // The shots were fired with the word 1, so they belong to group 1; group 0 is checked below to
    // have received none.
    CCannonBalls& group = Ships().Effekt().Balls(1);
    EXPECT_EQ(0, group.ShotCounter());
    Ships().Update();
    EXPECT_EQ(0, Ships().QueuedShots());
    EXPECT_EQ(256, group.ShotCounter());
    EXPECT_EQ(0, Ships().Effekt().Balls(0).ShotCounter()) << "the shot word's low bits chose the group";
    // 200 slots: the last 56 shots took the first slots again.
    for (int slot = 0; slot < CCannonBalls::kSlots; ++slot)
    {
        // Shot 200 takes slot 0 again and shot 255 slot 55, so slots 0 to 55 hold 200 + slot. Slot
        // 56 was filled once and still holds shot 56.
        const int shot = slot < 56 ? 200 + slot : slot;
        // The launch puts a ball at its start without moving it, so the x given to FireAt can be
        // compared exactly.
        EXPECT_EQ(float(shot), group.Ball(slot).current[0]) << slot;
        EXPECT_EQ(0u, group.Ball(slot).flags) << slot;
    }
    Ships().Update();
    EXPECT_EQ(256, group.ShotCounter()) << "the queue was emptied";
}

TEST_F(ShipsActionsTest, ABroadsideCarriesTheShootersKeyAndSide)
{
    LoadOnSea({});
    // The word 0x8005 holds key 5 in its low bits and the side in bit 0x8000. Later calls name the
    // ship by 5 alone, without the side bit.
    Ships().AddShip(0x8005, 0, 50, 60, 0, ~0u, ~0u);
    Ships().AddShip(3, 0, 150, 60, 0, ~0u, ~0u);
    Place(5, 50.0f, 60.0f);
    Place(3, 150.0f, 60.0f);
    const struct
    {
        std::uint32_t key;
        std::uint32_t sideBit;
    } cases[] = {{5, 0x8000}, {3, 0}};
    // Both ships fire into group 2, so the count runs on across the cases instead of starting at
    // zero for each.
    int shots = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        CCannonBalls& group = Ships().Effekt().Balls(2);
        Ships().FireCannons(c.key, 1, 2);
        ASSERT_EQ(++shots, group.ShotCounter()) << "one ball of the reflection's key would be a second";
        // The newest ball sits in slot shots - 1, as two shots stay far below the number of slots.
        // Its kind is the key shifted up by 16, then the side bit, then the tag: ship 5 of side 1
        // gives 0x58000 and ship 3 of side 0 gives 0x30000.
        const std::uint32_t kind = group.Ball(shots - 1).kind;
        EXPECT_EQ(c.key, kind >> 16);
        EXPECT_EQ(c.sideBit, kind & 0x8000);
        EXPECT_EQ(0u, kind & 0x7FFF) << "no kind parameters: the kind is the caller's tag alone";
    }
    Ships().FireCannons(9, 1, 2);
    EXPECT_EQ(shots, Ships().Effekt().Balls(2).ShotCounter()) << "no ship of the key";
}

TEST_F(ShipsActionsTest, BallsOfTheOtherSideInAShipsZoneAreCountedAtTheirKindAndEnded)
{
    LoadOnSea({0});
    // This ship of side 1 stands on the same spot as ship 0 of side 0. The ball is therefore
    // within reach of both, and the side alone decides which of them it hits.
    Ships().AddShip(0x8003, 0, 50, 50, 0, ~0u, ~0u);
    Place(0, 50.0f, 50.0f);
    Place(3, 50.0f, 50.0f);
    // A shot aimed with FireAt is a ball of side 1 fired by nobody; from the map point (50, 2373 - 35, 13) it
    // starts at (50, 13, 50), within both ships' zones.
    Ships().FireAt(2, {50.0f, 2373.0f - 35.0f, 13.0f}, 0);
    // FireAt merely queues the shot; the ball that can hit something exists after this Update.
    Ships().Update();
    CCannonBalls& group = Ships().Effekt().Balls(2);
    ASSERT_EQ(1, group.ShotCounter());
    ASSERT_EQ(0u, group.Ball(0).flags);

    std::array<std::int32_t, 4> ships{}, towers{};
    // The ball and ship 3 are both of side 1, so it passes: no count rises, and its flags stay 0
    // so that the next ship can still be hit.
    Ships().CollideBalls(3, ships, towers);
    EXPECT_EQ((std::array<std::int32_t, 4>{}), ships) << "a ball of the ship's own side";
    EXPECT_EQ(0u, group.Ball(0).flags);

    Ships().CollideBalls(0, ships, towers);
    // The ball was fired with the word 2, so the hit is counted at index 2 of the ships' array,
    // and the towers' array stays at zero.
    EXPECT_EQ((std::array<std::int32_t, 4>{0, 0, 1, 0}), ships);
    EXPECT_EQ((std::array<std::int32_t, 4>{}), towers);
    // The free bit is masked out for the check, so other flags the hit may set do not matter.
    EXPECT_EQ(CCannonBalls::kFree, group.Ball(0).flags & CCannonBalls::kFree) << "the hit ended the ball";
    // The arrays are handed in again without a reset. The ended ball adds nothing and the earlier
    // count is kept, so index 2 stays at 1.
    Ships().CollideBalls(0, ships, towers);
    EXPECT_EQ(1, ships[2]) << "counted once";
}

TEST_F(ShipsActionsTest, APointInsideAShipsZoneAnswersOne)
{
    LoadOnSea({0});
    Place(0, 50.0f, 50.0f);
    // The zone's centre lies halfway up to the flag pole, 27.5 above the node, its radius squared 27.5^2 / 2.
    const float pole = S::kTransform1.y + S::kFlagPole.y;
    // With the pole 27.5 up, the centre is at 13.75 and the radius squared is 378.125. The point
    // at height 2 and z 55 is 11.75 below and 5 across, 138.06 + 25 = 163.06, which is inside; 20
    // across gives 400, which is just outside. Key 4 has no ship, and the last point is far away.
    const struct
    {
        float x, y, z;
        std::uint32_t key;
        std::int32_t answer;
    } cases[] = {
        {50, pole / 2, 50, 0, 1}, {50, 2, 55, 0, 1},   {50 + 20, pole / 2, 50, 0, 0},
        {50, pole / 2, 50, 4, 0}, {200, 0, 200, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.answer, Ships().TestPoint(c.x, c.y, c.z, 1.0f, c.key)) << c.x << " " << c.y << " " << c.z;
}

TEST_F(ShipsActionsTest, ASinkingShipStartsItsMastFallingAtTheWorldTime)
{
    LoadOnSea({0});
    // These frames move the world time off zero. Otherwise a start time left at zero would pass
    // for the world time; the check against 0 further down makes sure of it.
    for (int i = 0; i < 3; ++i)
        Frame();
    CKeyframeAnimator* fall = Find<CKeyframeAnimator>("Normal|Ship0|transform1|Mast|Mast");
    CKeyframeAnimator* reflected = Find<CKeyframeAnimator>("Mirrow|Ship0|transform1|Mast|Mast");
    ASSERT_NE(nullptr, fall);
    ASSERT_NE(nullptr, reflected);
    EXPECT_EQ(0, fall->IsActive());
    Ships().SinkShip(0);
    // The reflection has a mast animator of its own, and both must start at the same time for the
    // reflected mast to fall along with the real one.
    for (CKeyframeAnimator* animator : {fall, reflected})
    {
        EXPECT_EQ(1, animator->IsActive());
        EXPECT_EQ(World().WorldTime(), animator->StartTime());
    }
    EXPECT_NE(0u, World().WorldTime());
    // Sinking sets the sails' rebuild counter to 250 on the record of the ship and on that of its
    // reflection.
    for (SShipRecord* record : RecordsOf(0))
        EXPECT_EQ(250, record->sails.rebuildCounter);

    // A ship file without the falling mast cannot sink.
    std::vector<NSeaSceneWriter::SSceneObject> objects = NSeaSceneWriter::FixtureShip();
    auto& parts = objects[0].children;
    // The falling mast is taken to be the fixture's first child, so a change in the order of the
    // fixture's parts would remove another one. The next check makes sure that NichRumpf is still
    // there.
    parts.erase(parts.begin());
    ASSERT_NE(nullptr, objects[0].Find("NichRumpf"));
    WriteType(2, objects);
    Ships().AddShip(4, 2, 80, 80, 0, ~0u, ~0u);
    EXPECT_EQ(unsigned(NGantrova::OBJECT_NOT_FOUND), ThrownId([&] { Ships().SinkShip(4); }));
    // An absent key is no error: unlike the ship without a mast, this call must return without
    // throwing.
    Ships().SinkShip(9);
}

TEST_F(ShipsActionsTest, TheGunsValuesAreCappedAndAnIndexBeyondTheGunsChangesNothing)
{
    LoadOnSea({0});
    const std::vector<SShipRecord*> ship = RecordsOf(0);
    // The flag is raised by hand, so that its being cleared shows that SetCannonValue asked for
    // the guns to be built again.
    for (SShipRecord* record : ship)
        record->cannons.geometryBuilt = true;
    // The cap is 4.8 and works upwards alone: 6 is stored as 4.8, 4.8 and 1.5 stay as they are,
    // and -1 is kept. Guns 1 and 65 are the lowest and highest numbers that are accepted.
    const struct
    {
        std::int32_t cannon;
        float given;
        float stored;
    } cases[] = {{2, 6.0f, 4.8f}, {3, 1.5f, 1.5f}, {65, 4.8f, 4.8f}, {1, -1.0f, -1.0f}};
    for (const auto& c : cases)
    {
        Ships().SetCannonValue(0, c.cannon, c.given);
        for (SShipRecord* record : ship)
        {
            EXPECT_EQ(c.stored, record->cannons.cannons[c.cannon].state) << c.cannon;
            EXPECT_FALSE(record->cannons.geometryBuilt);
            // The flag is raised again so that the next case has to clear it itself.
            record->cannons.geometryBuilt = true;
        }
    }
    // Gun numbers begin at 1, so 0 is refused although the array has an element 0, and 66 is the
    // first number past the end. A refused number neither stores a value nor clears the flag, and
    // CannonRecord answers null for it.
    for (const std::int32_t outside : {0, 66, -1, 1000, -100000})
    {
        Ships().SetCannonValue(0, outside, 2.0f);
        for (SShipRecord* record : ship)
            EXPECT_TRUE(record->cannons.geometryBuilt) << outside;
        EXPECT_EQ(nullptr, Ships().CannonRecord(0, outside)) << outside;
    }
    EXPECT_EQ(0.0f, ship[0]->cannons.cannons[0].state);
}

TEST_F(ShipsActionsTest, TheGunRecordComesFromTheRecordAnsweredBeforeWhileItsKeyMatches)
{
    LoadOnSea({0});
    // The list holds the reflection's record first and the ship's own second, and the addresses
    // compared below rely on that order.
    std::vector<SShipRecord*> records = Records();
    ASSERT_EQ(2u, records.size());
    // This first call searches the list and remembers the reflection's record, the memory that the
    // change of key below has to make invalid.
    const CCanon* first = Ships().CannonRecord(0, 1);
    ASSERT_EQ(&records[0]->cannons.cannons[1], first) << "the first record of the key, the reflection";
    EXPECT_EQ(1, first->number);
    EXPECT_EQ(1, first->IsRight());
    EXPECT_FLOAT_EQ(S::kRightCannons[0].z, first->Position()[2]);

    // The ship's own record is remembered while the reflection bears another key; once both bear it again, the
    // remembered one still answers, though the reflection comes first in the list.
    records[0]->key = 9;
    EXPECT_EQ(&records[1]->cannons.cannons[1], Ships().CannonRecord(0, 1));
    records[0]->key = 0;
    EXPECT_EQ(&records[1]->cannons.cannons[4], Ships().CannonRecord(0, 4));
    EXPECT_EQ(nullptr, Ships().CannonRecord(9, 4));
    EXPECT_EQ(&records[1]->cannons.cannons[2], Ships().CannonRecord(0, 2)) << "an absent key forgets nothing";

    EXPECT_EQ(nullptr, Ships().CannonRecord(3, 1)) << "no ship of the key";
    Ships().AddShip(3, 0, 10, 10, 0, ~0u, ~0u);
    EXPECT_EQ(&RecordsOf(3)[0]->cannons.cannons[1], Ships().CannonRecord(3, 1));
    // A removed ship is forgotten: its records are gone.
    Ships().RemoveShip(3);
    EXPECT_EQ(nullptr, Ships().CannonRecord(3, 1));
}

// The spots the explosions can name on the fixture's first ship.
bool FixtureShipHas(const std::string& name)
{
    // The list mirrors the names in the fixture ship and has to follow it: a spot added there and
    // not here would make ExpectedSpot draw on where the explosions stop.
    for (const char* spot : {"SQ1_Shape1", "SQ1_Shape2", "SQ1_Shape3", "SQ1_Shape4", "SD1_Shape1", "SD1_Shape2",
                             "SD1_Shape3", "FireSpawnShape1", "FireSpawnShape2", "FireSpawnShape3"})
        if (name == spot)
            return true;
    return false;
}

std::string Named(const char* pattern, unsigned a, unsigned b)
{
    // The longest name built here, such as FireSpawnShape9 with 15 characters, fits well. A
    // pattern with one placeholder leaves the second number unused, which snprintf allows.
    char text[32];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// The spot a generator of that seed names, drawing as the explosions do: a square sail's corner, else a
// triangle sail's; or a fire spot.
std::string ExpectedSpot(std::uint32_t seed, bool sail)
{
    // The same seed yields the same sequence, so the prediction holds as long as the draws below
    // come in the same number and order as those of the explosions.
    MersenneTwister draw(seed);
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        if (!sail)
        {
            // The remainder runs from 0 to 9 and the fixture has spots 1 to 3, so the other seven
            // values lead to another draw.
            const std::string name = Named("FireSpawnShape%u", draw.Next() % 10, 0);
            if (FixtureShipHas(name))
                return name;
            continue;
        }
        // One number gives both sail and corner: 6 names SQ1_Shape2, while 4 names SQ1_Shape0,
        // which does not exist. On this fixture 5, 6 and 7 are the values that hit.
        const unsigned w = draw.Next() % 52;
        if (const std::string name = Named("SQ%u_Shape%u", w / 4, w % 4); FixtureShipHas(name))
            return name;
        // The second draw happens only when the first named nothing; drawing it regardless would
        // shift the sequence. Here 4 and 7 name SD1_Shape1 and 5 names SD1_Shape2, while 6 names
        // SD1_Shape0, which the ship lacks.
        const unsigned v = draw.Next() % 52;
        if (const std::string name = Named("SD%u_Shape%u", v / 4, v % 3); FixtureShipHas(name))
            return name;
    }
    // An empty name means that 64 attempts found no spot. The callers assert against it, so an
    // unlucky seed is not mistaken for a wrong explosion.
    return "";
}

TEST_F(ShipsActionsTest, ExplosionsWithinOneMillisecondDrawFromGeneratorsOfTheirOwn)
{
    LoadOnSea({0});
    Place(0, 50.0f, 60.0f);
    ITransformationNode* ship = NodeAt("Normal|Ship0");
    // The seed is the tick count and twice the operation's call number; the clock stands still.
    m_clock.Set(1000);
    // This is a copy of the process's generator, compared with a second copy at the end to show
    // that its state did not move.
    const MersenneTwister world = MersenneTwister::Instance();
    std::vector<std::string> sails;
    for (unsigned call = 0; call < 4; ++call)
    {
        // The four calls have the seeds 1000, 1002, 1004 and 1006. The generator is new for each
        // call, so each prediction starts from its own seed.
        const std::string spot = ExpectedSpot(1000 + 2 * call, true);
        ASSERT_FALSE(spot.empty()) << call;
        sails.push_back(spot);
        Ships().ExplodeAtSail(0, 2);
        const CWaterSplash::SSplashEntry& entry = Ships().Effekt().Explosion(2).Entry(int(call));
        ASSERT_EQ(1, entry.pending) << call;
        // The search starts at the ship itself, because the reflection has spots of the same
        // names.
        const float* at = NodeAt(spot.c_str(), ship)->FinalTrfm().m[3];
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(at[c], entry.position[c]) << call << " " << spot;
    }
    // With the tick count alone as the seed, the two calls would have drawn the same corner.
    EXPECT_NE(sails[0], sails[1]) << "two calls of one millisecond";
    EXPECT_EQ(0, Ships().Effekt().Explosion(0).Entry(0).pending) << "kind 2 is the third explosion";

    // The fire spots are switched off, so their places within the ship are carried to where it is.
    for (unsigned call = 0; call < 2; ++call)
    {
        // The fire spots' calls are counted apart from the sails', so the seeds begin at 1000
        // again after the four sail explosions.
        const std::string spot = ExpectedSpot(1000 + 2 * call, false);
        ASSERT_FALSE(spot.empty()) << call;
        Ships().ExplodeAtFireSpot(0, 4);
        const CWaterSplash::SSplashEntry& entry = Ships().Effekt().Explosion(1).Entry(int(call));
        ASSERT_EQ(1, entry.pending) << call;
        // The last character of the name is the spot's number, counted from 1: FireSpawnShape3
        // gives index 2. This holds while the numbers have one digit.
        const NSeaSceneWriter::SPoint within = S::kFireSpawns[std::size_t(spot.back() - '1')];
        // The ship has heading 0, so its translation and the spot's offsets simply add up, with
        // the height of transform1 on y.
        const float* node = ship->FinalTrfm().m[3];
        EXPECT_FLOAT_EQ(node[0] + within.x, entry.position[0]) << spot;
        EXPECT_FLOAT_EQ(node[1] + S::kTransform1.y + within.y, entry.position[1]) << spot;
        EXPECT_FLOAT_EQ(node[2] + within.z, entry.position[2]) << spot;
    }
    const MersenneTwister after = MersenneTwister::Instance();
    EXPECT_EQ(0, std::memcmp(&world, &after, sizeof world)) << "the process's generator is not drawn from";
}

TEST_F(ShipsActionsTest, AShipWithoutSpotsStopsDrawingAndNothingExplodes)
{
    // Type 12 has none of the spots, so each draw misses. The calls must still return instead of
    // drawing for ever, and key 5 has no ship at all.
    LoadOnSea({12});
    m_clock.Set(77);
    Ships().ExplodeAtSail(0, 0);
    Ships().ExplodeAtFireSpot(0, 1);
    Ships().ExplodeAtSail(5, 0);
    for (int variant = 0; variant < 3; ++variant)
        for (int i = 0; i < CWaterSplash::kQueue; ++i)
            EXPECT_EQ(0, Ships().Effekt().Explosion(variant).Entry(i).pending) << variant << " " << i;
}

TEST_F(ShipsActionsTest, TheBallOptionReachesEveryGroupAndTheLastAnswers)
{
    LoadOnSea({});
    // The value 7 after 0 shows that the byte is stored and answered as given, and not reduced to
    // 0 or 1.
    for (const std::uint8_t flag : {std::uint8_t(0), std::uint8_t(7)})
    {
        EXPECT_EQ(flag, Ships().SetBallOption(flag));
        for (int group = 0; group < 4; ++group)
            EXPECT_EQ(flag, Ships().Effekt().Balls(group).OptionFlag()) << group;
    }
}

TEST_F(ShipsActionsTest, ASailsStateIsTheSailRenderersAndItsRebuildCountsDownToOne)
{
    LoadOnSea({0});
    const std::vector<SShipRecord*> ship = RecordsOf(0);
    Ships().SetShipParamA(0, 3, 1.0f);
    Ships().SetShipParamB(0, 2, 0.25f);
    for (SShipRecord* record : ship)
    {
        EXPECT_EQ(1.0f, record->sails.sailStates[3]);
        EXPECT_EQ(0.25f, record->sails.flagStates[2]);
        EXPECT_EQ(3, record->sails.rebuildCounter);
    }
    // The counter goes from 3 to 2 and then to 1; the third Update finds 1 and leaves it there.
    Ships().Update();
    Ships().Update();
    Ships().Update();
    for (SShipRecord* record : ship)
        EXPECT_EQ(1, record->sails.rebuildCounter);

    // An index beyond a block names nothing.
    const struct
    {
        void (CShips::*set)(std::uint32_t, std::int32_t, float);
        std::int32_t index;
    } outside[] = {{&CShips::SetShipParamA, 16}, {&CShips::SetShipParamA, -1}, {&CShips::SetShipParamB, 16},
                   {&CShips::SetShipParamB, -5}, {&CShips::SetShipParamC, 8},  {&CShips::SetShipParamC, -1}};
    for (const auto& o : outside)
    {
        (Ships().*o.set)(0, o.index, 9.0f);
        // An accepted index would have set the counter to 3 or 250, so the 1 left by the updates
        // proves that nothing was written.
        for (SShipRecord* record : ship)
            EXPECT_EQ(1, record->sails.rebuildCounter) << o.index;
    }
    // Index 7 is the last of block C. An accepted value there asks for 250 rebuilds, against the 3
    // of blocks A and B.
    Ships().SetShipParamC(0, 7, 9.0f);
    EXPECT_EQ(9.0f, ship[0]->paramC[7]);
    EXPECT_EQ(250, ship[0]->sails.rebuildCounter);
}

// ---------------------------------------------------------------------------------------------------------------
// The sailors

class ShipsSailorsTest : public ShipsActionsTest
{
protected:
    // The first fixture ship with these walk points instead of its own, as type 2.
    void WalkPoints(const std::vector<NSeaSceneWriter::SPoint>& points,
                    const std::vector<std::pair<std::string, NSeaSceneWriter::SPoint>>& more = {})
    {
        std::vector<NSeaSceneWriter::SSceneObject> objects = NSeaSceneWriter::FixtureShip();
        // The fixture's own four points go first, since the new ones take the same names.
        for (int i = 1; i <= 4; ++i)
            objects[0].Remove("MatrosenLok0" + std::to_string(i));
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            NSeaSceneWriter::SSceneObject point;
            // The leading zero is fixed in the name, so the names keep their two digits for up to
            // nine points.
            point.name = "MatrosenLok0" + std::to_string(i + 1);
            point.translation = points[i];
            objects[0].children.push_back(point);
        }
        for (const auto& [name, at] : more)
        {
            NSeaSceneWriter::SSceneObject point;
            point.name = name;
            point.translation = at;
            objects[0].children.push_back(point);
        }
        // The ship gets these points when it is loaded, so WalkPoints must come before LoadOnSea,
        // and the test must load type 2.
        WriteType(2, objects);
    }
    int ShownSailors(const char* ship)
    {
        int shown = 0;
        // The search goes past the 15 sailors a ship can have, so one too many would be counted. A
        // missing node is skipped, and a ship without sailors therefore answers 0.
        for (int i = 0; i < 20; ++i)
            if (ITransformationNode* sailor = NodeAt((std::string(ship) + "|Matrose" + std::to_string(i)).c_str()))
                shown += sailor->IsActive();
        return shown;
    }
};

TEST_F(ShipsSailorsTest, TheSailorsAskedForAreShownUpToFifteen)
{
    LoadOnSea({0});
    EXPECT_EQ(0, ShownSailors("Normal|Ship0")) << "the set-up places them all hidden";
    ASSERT_NE(nullptr, NodeAt("Normal|Ship0|transform1|Matrosen|Matrose14"));
    EXPECT_EQ(nullptr, NodeAt("Mirrow|Ship0|Matrose0")) << "the reflection has no crew";
    // The order of the cases matters: 0 after 15 shows that sailors are hidden again, and 4 and 15
    // after it that they come back. More than 15 is capped, and a negative number counts as none.
    const struct
    {
        std::int32_t asked;
        int shown;
    } cases[] = {{20, 15}, {0, 0}, {4, 4}, {15, 15}, {-3, 0}};
    for (const auto& c : cases)
    {
        Ships().SetupSailors(0, c.asked, 0);
        EXPECT_EQ(c.shown, ShownSailors("Normal|Ship0")) << c.asked;
    }
    // The walking sailor stays on its area's line as the steps go by.
    Ships().SetupSailors(0, 1, 0);
    const SShipRecord* ship = Normal(0);
    // The box is taken from the sailor's own boxIndex, so the check holds whichever area he was
    // given.
    const SShipRecord::SSailorBox& box = ship->sailorBoxes[ship->sailors[0].boxIndex];
    for (int step = 0; step < 5; ++step)
        Frame();
    EXPECT_GE(ship->sailors[0].x, box.xLow);
    EXPECT_LE(ship->sailors[0].x, box.xHigh);
    Ships().SetupSailors(7, 5, 0);
}

TEST_F(ShipsSailorsTest, SailorsBeyondTheAreasGoWhereTheMostDeckIsUnwalked)
{
    // Area A runs 3 along x; area B, given from its far end, 3 along x and 4 along z, rising with z.
    WalkPoints({{-1.5f, 2.0f, -8.0f}, {1.5f, 2.0f, -8.0f}, {1.0f, 3.0f, 8.0f}, {-2.0f, 2.0f, 4.0f}});
    LoadOnSea({2});
    const SShipRecord* ship = Normal(0);
    ASSERT_EQ(2, ship->sailorBoxCount);
    // Points 1 and 2 span A, points 3 and 4 span B. B was given from its far end, and the record
    // sorts it: x from -2 to 1, z from 4 to 8, with each height staying with its z, 2 at z 4 and 3
    // at z 8.
    const SShipRecord::SSailorBox a = ship->sailorBoxes[0];
    const SShipRecord::SSailorBox b = ship->sailorBoxes[1];
    EXPECT_FLOAT_EQ(-1.5f, a.xLow);
    EXPECT_FLOAT_EQ(1.5f, a.xHigh);
    EXPECT_FLOAT_EQ(-8.0f, a.zLow);
    EXPECT_FLOAT_EQ(-8.0f, a.zHigh);
    EXPECT_FLOAT_EQ(-2.0f, b.xLow);
    EXPECT_FLOAT_EQ(1.0f, b.xHigh);
    EXPECT_FLOAT_EQ(4.0f, b.zLow);
    EXPECT_FLOAT_EQ(2.0f, b.heightLow);
    EXPECT_FLOAT_EQ(8.0f, b.zHigh);
    EXPECT_FLOAT_EQ(3.0f, b.heightHigh);

    // The first two sailors take one area each. After that the row fits the area's length on the
    // ground, 3 for A and 5 for B, divided by the sailors it has: 3/1 against 5/1 gives B, then
    // 3/1 against 5/2 gives A. At 3/3 against 5/5 the tie goes to A. In the end A has 6 and B has
    // 9.
    const char* expected = "ABBABBABABBABBA";
    for (int i = 0; i < 15; ++i)
    {
        const CShipMatroseAnimatorFunktion& sailor = ship->sailors[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i] - 'A', sailor.boxIndex);
        const SShipRecord::SSailorBox& box = sailor.boxIndex == 0 ? a : b;
        // The angle spreads the sailors over the area, with cosine and sine mapped from -1..1 to
        // 0..1 of its width and depth. Sailor 0 in A has cos 1.0223 = 0.521, so he stands at 0.761
        // of the width of 3, at x = 0.78; A has no depth, so z stays at -8.
        const double angle = 1.0223 * (i + 1);
        EXPECT_NEAR(box.xLow + (std::cos(angle) + 1) / 2 * (box.xHigh - box.xLow), sailor.x, 1e-4);
        EXPECT_NEAR(box.zLow + (std::sin(angle) + 1) / 2 * (box.zHigh - box.zLow), sailor.z, 1e-4);
        // The step points along the same angle, and its length changes with the sine of ten times
        // that angle, up to 0.08 either way.
        EXPECT_NEAR(std::cos(angle) * std::sin(10 * angle) * 0.08, sailor.xStep, 1e-5);
        EXPECT_NEAR(std::sin(angle) * std::sin(10 * angle) * 0.08, sailor.zStep, 1e-5);
    }
}

TEST_F(ShipsSailorsTest, LayoutsOneAndTwoWalkAcrossAtOneEndAndLayoutThreeAlongTheYards)
{
    WalkPoints({{-1.5f, 2.0f, -8.0f}, {1.5f, 2.0f, -8.0f}, {1.0f, 3.0f, 8.0f}, {-2.0f, 2.0f, 4.0f}},
               {{"SQ2_Shape1", {0.0f, 15.0f, -5.0f}}, {"SQ2_Shape2", {1.0f, 15.0f, 5.0f}}});
    LoadOnSea({2});
    const SShipRecord* ship = Normal(0);
    // Layout 1 narrows A to its high x and B to its low x, and layout 2 takes the opposite ends.
    // Low and high x are then equal.
    const struct
    {
        std::int32_t layout;
        float aX, bX;
    } cases[] = {{1, 1.5f, -2.0f}, {2, -1.5f, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.layout);
        // Each call builds the areas anew from the walk points: layout 2 finds A's end at -1.5
        // although layout 1 had just narrowed A to 1.5.
        Ships().SetupSailors(0, 15, c.layout);
        ASSERT_EQ(2, ship->sailorBoxCount);
        EXPECT_FLOAT_EQ(c.aX, ship->sailorBoxes[0].xLow);
        EXPECT_FLOAT_EQ(c.aX, ship->sailorBoxes[0].xHigh);
        EXPECT_FLOAT_EQ(c.bX, ship->sailorBoxes[1].xLow);
        EXPECT_FLOAT_EQ(c.bX, ship->sailorBoxes[1].xHigh);
        EXPECT_FLOAT_EQ(4.0f, ship->sailorBoxes[1].zLow) << "z is kept";
    }
    // Of the yards, the first square sail's runs along x; the second sail's runs along z and is left out.
    Ships().SetupSailors(0, 15, 3);
    ASSERT_EQ(1, ship->sailorBoxCount);
    const SShipRecord::SSailorBox& yard = ship->sailorBoxes[0];
    EXPECT_FLOAT_EQ(S::kSquareSail1[0].x, yard.xLow);
    EXPECT_FLOAT_EQ(S::kSquareSail1[1].x, yard.xHigh);
    EXPECT_FLOAT_EQ(S::kSquareSail1[0].y, yard.heightLow);
    // With one area left, the fifteen sailors share it, and none may keep an index from the
    // earlier layouts with two areas.
    for (const CShipMatroseAnimatorFunktion& sailor : ship->sailors)
        EXPECT_EQ(0, sailor.boxIndex);
    EXPECT_EQ(15, ShownSailors("Normal|Ship0"));

    // A yard with its first corner and without its second cannot be walked.
    std::vector<NSeaSceneWriter::SSceneObject> broken = NSeaSceneWriter::FixtureShip();
    NSeaSceneWriter::SSceneObject corner;
    corner.name = "SQ3_Shape1";
    broken[0].children.push_back(corner);
    // The broken ship is written as type 3, which leaves the file of type 2 as it is.
    WriteType(3, broken);
    Ships().AddShip(6, 3, 100, 100, 0, ~0u, ~0u);
    EXPECT_EQ(unsigned(NGantrova::OBJECT_NOT_FOUND), ThrownId([&] { Ships().SetupSailors(6, 5, 3); }));
}

TEST_F(ShipsSailorsTest, AShipWithoutWalkPointsHasNoSailors)
{
    // An empty list still removes the fixture's own walk points, which leaves the ship with no
    // area at all.
    WalkPoints({});
    LoadOnSea({2, 12});
    EXPECT_EQ(0, Normal(0)->sailorBoxCount);
    EXPECT_EQ(nullptr, NodeAt("Normal|Ship0|transform1|Matrosen|Matrose0"));
    // Asking for sailors on ships that have none must pass quietly and create no nodes, for the
    // ship without walk points as for type 12.
    Ships().SetupSailors(0, 10, 0);
    Ships().SetupSailors(1, 10, 0);
    EXPECT_EQ(0, ShownSailors("Normal|Ship0"));
    EXPECT_EQ(nullptr, NodeAt("Normal|Ship1|Matrose0")) << "crates have no deck";
}
} // namespace
