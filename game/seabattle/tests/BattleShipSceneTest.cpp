/*
 * Checks what BattleShip::AddToScene tells the graphics scene about a ship. A recording scene
 * registers itself as the global ships scene and logs the calls AddToScene makes to it. The
 * fixture builds a sea battle whose ships are backed by real convoy records, so a test sets fields
 * on the battle ship or its record, creates the scene, calls AddToScene and then reads the log.
 * The scene has to exist before AddToScene runs, and its destructor unregisters it, so each
 * recording covers one scope. Sounds are recorded separately where the loss of the rigging is
 * tested.
 */
#include "BattleTestSupport.h"

#include "Options.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace
{
// A ships scene that keeps every call made to it, in order, with its key and values.
class CRegistrationScene : public IShipsScene
{
public:
    // One logged call. Integers and floats alike are kept as doubles, which hold every 32-bit
    // integer and every float exactly, so tests may compare them with plain equality. The key is
    // the ship's, except that Update logs 0 and SetShotParams logs its shot kind there.
    struct Call
    {
        std::string name;
        std::uint32_t key;
        std::vector<double> values;
    };

    // Construction makes this the global scene and destruction sets the global to null instead of
    // restoring an earlier one. Two of these must therefore not overlap: the first to go would
    // unregister the other.
    CRegistrationScene() { SetShipsScene(this); }
    ~CRegistrationScene() override { SetShipsScene(nullptr); }

    void Update() override { Record("Update", 0, {}); }
    // Not logged. The returned object is a member, so the pointer is good only while this scene
    // lives.
    CSplash* Splash() override { return &splash; }
    void RemoveShip(std::uint32_t key) override { Record("RemoveShip", key, {}); }
    void AddShip(std::uint32_t key, std::int32_t type, std::int32_t x, std::int32_t y, std::int32_t flag,
                 std::uint32_t low, std::uint32_t high) override
    {
        Record("AddShip", key, {double(type), double(x), double(y), double(flag), double(low), double(high)});
    }
    void SetShipPose(std::uint32_t key, const std::array<float, 3>& place, float angle, float speed) override
    {
        Record("SetShipPose", key, {place[0], place[1], place[2], angle, speed});
    }
    void SetShipAnimValueC(std::uint32_t key, std::int32_t nation) override
    {
        Record("SetShipAnimValueC", key, {double(nation)});
    }
    void SetupSailors(std::uint32_t key, std::int32_t sailors, std::int32_t v) override
    {
        Record("SetupSailors", key, {double(sailors), double(v)});
    }
    void SetShipParamA(std::uint32_t key, std::int32_t i, float v) override
    {
        Record("SetShipParamA", key, {double(i), v});
    }
    void SetShipAnimValueD(std::uint32_t key, float v) override { Record("SetShipAnimValueD", key, {v}); }
    void SetHullTexture(std::uint32_t key, std::int32_t v) override { Record("SetHullTexture", key, {double(v)}); }
    void SetFireCount(std::uint32_t key, std::int32_t v) override { Record("SetFireCount", key, {double(v)}); }
    void SetSailLevel(std::uint32_t key, std::int32_t v) override { Record("SetSailLevel", key, {double(v)}); }
    void SinkShip(std::uint32_t key) override { Record("SinkShip", key, {}); }
    void SetCannonCount(std::uint32_t key, std::int32_t b, std::int32_t count) override
    {
        Record("SetCannonCount", key, {double(b), double(count)});
    }
    void SetShipParamB(std::uint32_t key, std::int32_t i, float v) override
    {
        Record("SetShipParamB", key, {double(i), v});
    }
    void SetShotParams(std::int32_t kind, float a, float b) override
    {
        // These settings belong to a shot kind and not to a ship, so the kind takes the place of
        // the key. Checks on ship keys have to leave this call out.
        Record("SetShotParams", static_cast<std::uint32_t>(kind), {a, b});
    }

    // The calls of that name, in order.
    std::vector<Call> Named(const std::string& name) const
    {
        // The matches are copied, so the result stays valid when further calls are logged.
        std::vector<Call> found;
        for (const Call& c : calls)
            if (c.name == name)
                found.push_back(c);
        return found;
    }

    std::vector<Call> calls;
    CSplash splash;

private:
    void Record(const char* name, std::uint32_t key, std::vector<double> values)
    {
        calls.push_back({name, key, std::move(values)});
    }
};

class BattleShipSceneTest : public BattleTestBase
{
protected:
    void SetUp() override
    {
        BattleTestBase::SetUp();
        player = AddTrader(0);
        computer = AddTrader(1);
        index = World::StoreBattle(new SeaBattle(), BATTLE_KIND_SEA);
        battle = Battle(index);
        battle->battleIndex = index;
        // The options are global and outlive a test. Level 2 is the one at which sailors are sent;
        // TearDown sets it again because a test may lower it.
        Options::Get().detailLevel = 2;
    }
    void TearDown() override
    {
        Options::Get().detailLevel = 2;
        BattleTestBase::TearDown();
    }

    // A battle ship in the slot for the only ship of a new convoy.
    BattleShip& Ship(std::uint8_t slot, std::uint8_t type, std::uint8_t owner)
    {
        // Each call founds a new convoy with a single ship, so element 0 is the record the battle
        // ship will refer to. The slot is overwritten without freeing what it held: a test that
        // fills the same slot again must delete the old ship first.
        const std::uint16_t konvoi = AddConvoy(owner, {type});
        CSchiff* record = World::GetKonvoi(konvoi)->GetShips()[0];
        battle->ships[slot] = new BattleShip(slot, ShipIndex(record), index, konvoi);
        return *battle->ships[slot];
    }
    // Gives the world's own record, not a copy, so a hull value written here is what the battle
    // ship reads.
    static CSchiff& Record(const BattleShip& ship) { return *World::GetSchiff(ship.shipIndex); }

    std::uint8_t player = 0, computer = 0;
    std::uint16_t index = 0;
    SeaBattle* battle = nullptr;
};
} // namespace

TEST_F(BattleShipSceneTest, TheSceneKeyCarriesTheSideSwappedInATownBattle)
{
    const std::uint8_t town = AddTownAt(300, 300);
    // The key is the slot, plus 32768 for one of the sides. With a town it is side 0 that gets the
    // addition (3 + 32768 = 32771), without one it is side 1. Town 255 stands for no town.
    const struct
    {
        bool townBattle;
        std::uint8_t side;
        std::uint32_t key;
    } cases[] = {{true, 0, 3 + 32768}, {true, 1, 3}, {false, 0, 3}, {false, 1, 3 + 32768}};
    for (const auto& c : cases)
    {
        battle->town = c.townBattle ? town : 255;
        BattleShip& ship = Ship(3, SCHIFF_BRIGG, computer);
        ship.side = c.side;
        // Created after the ship, so the log holds nothing from its construction.
        CRegistrationScene scene;
        ship.AddToScene();
        const auto added = scene.Named("AddShip");
        // A fatal check, so that added[0] below is never read from an empty list.
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(added[0].key, c.key) << c.townBattle << " side " << int(c.side);
        // Every other call knows the ship by its slot alone.
        for (const auto& call : scene.calls)
        {
            if (call.name != "AddShip" && call.name != "SetShotParams")
            {
                EXPECT_EQ(call.key, 3u) << call.name;
            }
        }
        // Frees the slot for the next case and clears the pointer, so the battle is not left with
        // a deleted ship.
        delete battle->ships[3];
        battle->ships[3] = nullptr;
    }
}

TEST_F(BattleShipSceneTest, TheCallsComeInTheirOrderWithThePlaceGunsSailsAndShotSettings)
{
    BattleShip& ship = Ship(2, SCHIFF_BRIGG, computer);
    ship.side = 0;
    ship.x = (100 << 16) + 0x8000; // 100.5
    ship.y = 100 << 16;
    // A quarter turn in the upper byte: 64 of 256 steps.
    ship.heading = 64 << 8;
    ship.speed = 0x18000; // 1.5
    ship.sail = 100;
    ship.wreckTimer = 128;
    // A brig has 8 positions a broadside; the starboard mask goes above them, shifted as a signed value.
    ship.gunMask = {0x0F, 0x80000001u};
    CRegistrationScene scene;
    ship.AddToScene();

    // Runs of the same call are folded into one entry, so the 13 SetShipParamA calls count once. A
    // call that came back later, after another one, would still show up as a second entry and fail
    // the comparison.
    std::vector<std::string> order;
    for (const auto& call : scene.calls)
        if (order.empty() || order.back() != call.name)
            order.push_back(call.name);
    const std::vector<std::string> expected = {
        "RemoveShip",     "AddShip",           "SetShipPose",    "SetShipAnimValueC", "SetupSailors",
        "SetShipParamA",  "SetShipAnimValueD", "SetHullTexture", "SetFireCount",      "SetSailLevel",
        "SetCannonCount", "SetShipParamB",     "SetShotParams"};
    EXPECT_EQ(order, expected);

    // Copied by value on purpose: Named returns a temporary, and a reference to its element would
    // dangle after this statement.
    const auto added = scene.Named("AddShip")[0];
    EXPECT_EQ(added.values[0], SCHIFF_BRIGG);
    EXPECT_EQ(added.values[1], 100);
    EXPECT_EQ(added.values[2], 138); // y stretched by 25/18
    EXPECT_EQ(added.values[3], World::GetKonvoi(Record(ship).convoy)->GetOwnerFlag());
    // The scene receives the complement of the combined 64-bit mask. Sign-extended and shifted by
    // 8, 0x80000001 becomes 0xFFFFFF80'00000100; with the larboard 0x0F the low half is 0x10F and
    // the high half 0xFFFFFF80. An unsigned shift would give 0x80 as the high half.
    EXPECT_EQ(added.values[4], double(~std::uint32_t{0x10F}));
    EXPECT_EQ(added.values[5], double(~std::uint32_t{0xFFFFFF80}));

    const auto placed = scene.Named("SetShipPose")[0];
    EXPECT_FLOAT_EQ(placed.values[0], 100.5f);
    EXPECT_EQ(placed.values[1], 0.0);
    // The pose keeps the fraction, 100 · 25 / 18 = 138.889, where AddShip got the whole number
    // 138. The middle coordinate is the height, which stays 0.
    EXPECT_FLOAT_EQ(placed.values[2], 138.88889f);
    // The factor is close to 2π / 256, so it turns byte-angle steps into radians. Heading 64
    // arrives as 192 steps, about 4.71 or three quarters of a turn.
    EXPECT_FLOAT_EQ(placed.values[3], 192.0f * 0.02454375f);
    EXPECT_FLOAT_EQ(placed.values[4], 1.5f);

    EXPECT_EQ(scene.Named("SetupSailors")[0].values, (std::vector<double>{6, 0}));
    const auto sails = scene.Named("SetShipParamA");
    ASSERT_EQ(sails.size(), 13u);
    for (std::uint32_t i = 0; i < 13; ++i)
    {
        EXPECT_EQ(sails[i].values[0], i);
        EXPECT_FLOAT_EQ(sails[i].values[1], 1.0f);
    }
    EXPECT_FLOAT_EQ(scene.Named("SetShipAnimValueD")[0].values[0], 0.75f);
    const auto cannons = scene.Named("SetCannonCount");
    ASSERT_EQ(cannons.size(), 2u);
    EXPECT_EQ(cannons[0].values, (std::vector<double>{0, -1}));
    EXPECT_EQ(cannons[1].values, (std::vector<double>{1, -1}));
    const auto wreck = scene.Named("SetShipParamB");
    ASSERT_EQ(wreck.size(), 3u);
    // A wreck timer of 128 is half of 256 and gives 0.5, sent alike for the indices 0 to 2.
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(wreck[i].values, (std::vector<double>{double(i), 0.5}));
    const auto shots = scene.Named("SetShotParams");
    ASSERT_EQ(shots.size(), 4u);
    const float second[4] = {7.0f, 6.3333335f, 5.6666665f, 7.5f};
    for (std::uint32_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ(shots[k].key, k);
        EXPECT_EQ(shots[k].values, (std::vector<double>{24.0, second[k]}));
    }
}

TEST_F(BattleShipSceneTest, SailorsAppearOnlyAtTheHighDetailLevel)
{
    // Level 1 must suppress the sailors alone; the ship itself is still added.
    BattleShip& ship = Ship(0, SCHIFF_PINASSE, computer);
    ship.side = 0;
    Options::Get().detailLevel = 1;
    CRegistrationScene scene;
    ship.AddToScene();
    EXPECT_TRUE(scene.Named("SetupSailors").empty());
    EXPECT_EQ(scene.Named("AddShip").size(), 1u);
}

TEST_F(BattleShipSceneTest, TheSailValueIsTheSailAsAShareAndTwoAtFullSail)
{
    // The value is sail / 100 held at 2, so 199 gives 1.99 while 201 and 255 give no more than 200
    // does.
    const struct
    {
        std::uint8_t sail;
        float value;
    } cases[] = {{0, 0.0f}, {50, 0.5f}, {199, 1.99f}, {200, 2.0f}, {201, 2.0f}, {255, 2.0f}};
    BattleShip& ship = Ship(0, SCHIFF_PINASSE, computer);
    ship.side = 0;
    for (const auto& c : cases)
    {
        ship.sail = c.sail;
        CRegistrationScene scene;
        ship.AddToScene();
        // Index 12 is the last of the 13 SetShipParamA calls. The comparison is exact: the float
        // sent must equal the float in the table, not merely come near it.
        EXPECT_EQ(scene.Named("SetShipParamA")[12].values[1], double(c.value)) << int(c.sail);
    }
}

TEST_F(BattleShipSceneTest, HullAndRiggingGiveTheirLooks)
{
    // The rows sit on both sides of the steps. The hull look fits (100 − percent) / 20 in whole
    // numbers, held at 4: 81 gives 0, 80 gives 1, and 0 would give 5 but stays 4. The rigging look
    // fits (100 − percent) / 25, so 1 percent is still 3 and only 0 reaches 4. Fires have uneven
    // steps, starting at 75 percent and closer together towards the end.
    const struct
    {
        std::int32_t hullPercent;
        std::int32_t riggingPercent;
        std::int32_t hullLook, fires, riggingLook;
    } cases[] = {
        {100, 100, 0, 0, 0}, {81, 76, 0, 0, 0}, {80, 75, 1, 0, 1}, {76, 51, 1, 0, 1}, {75, 50, 1, 1, 2},
        {61, 26, 1, 1, 2},   {60, 25, 2, 1, 3}, {55, 1, 2, 2, 3},  {40, 0, 3, 3, 4},  {30, 0, 3, 4, 4},
        {25, 0, 3, 5, 4},    {21, 0, 3, 5, 4},  {20, 0, 4, 6, 4},  {15, 0, 4, 7, 4},  {10, 0, 4, 8, 4},
        {6, 0, 4, 8, 4},     {5, 0, 4, 9, 4},   {0, 0, 4, 9, 4},
    };
    for (const auto& c : cases)
    {
        // A new ship for each row, since sailsGoneShown stays set on a ship once its rigging is
        // lost.
        BattleShip& ship = Ship(0, SCHIFF_FLEUTE, computer);
        ship.side = 0;
        CSchiff& record = Record(ship);
        // A large hull, so that a hundred times it does not fit 32 bits.
        record.maxHull = 1000 << 16;
        // 10 << 16 is exactly one hundredth of the maximum, so the percentage comes out without
        // rounding and the rows on a threshold really test it.
        record.hull = c.hullPercent * (10 << 16);
        // Full rigging is 100 times the type's factor, which makes this an exact percentage too.
        ship.sailPoints = c.riggingPercent * BattleShipType::Of(SCHIFF_FLEUTE).riggingFactor;
        CRegistrationScene scene;
        ship.AddToScene();
        EXPECT_EQ(scene.Named("SetHullTexture")[0].values[0], c.hullLook) << c.hullPercent;
        EXPECT_EQ(scene.Named("SetFireCount")[0].values[0], c.fires) << c.hullPercent;
        EXPECT_EQ(scene.Named("SetSailLevel")[0].values[0], c.riggingLook) << c.riggingPercent;
        delete battle->ships[0];
        battle->ships[0] = nullptr;
    }
}

TEST_F(BattleShipSceneTest, LostRiggingIsShownOnceWithItsSound)
{
    BattleShip& ship = Ship(4, SCHIFF_PINASSE, computer);
    ship.side = 1;
    ship.x = 2000 << 16;
    ship.y = 4000 << 16;
    ship.sailPoints = 0;
    // Lives outside the inner block so that it hears both AddToScene calls; the count of 1 at the
    // end proves that the second one was silent.
    CRecordingSounds sounds;
    {
        CRegistrationScene scene;
        ship.AddToScene();
        EXPECT_EQ(scene.Named("SinkShip").size(), 1u);
        EXPECT_EQ(scene.Named("SinkShip")[0].key, 4u);
        EXPECT_EQ(ship.sailsGoneShown, 1);
        ASSERT_EQ(sounds.played.size(), 1u);
        EXPECT_EQ(sounds.played[0].sound, 39u);
        // Volume and pan are taken at the ship's whole map coordinates, that is x and y without
        // their 16 fraction bits.
        EXPECT_EQ(sounds.played[0].volume, std::uint32_t(battle->GetVolume(2000, 4000)));
        EXPECT_EQ(sounds.played[0].pan, std::uint32_t(battle->GetPan(2000)));
    }
    // The first scene is already gone here, so this one stays registered. The ship remembers the
    // loss itself, so even a new scene gets no second SinkShip, but it is still told rigging look
    // 4.
    CRegistrationScene again;
    ship.AddToScene();
    EXPECT_TRUE(again.Named("SinkShip").empty());
    EXPECT_EQ(again.Named("SetSailLevel")[0].values[0], 4);
    EXPECT_EQ(sounds.played.size(), 1u);
}

TEST_F(BattleShipSceneTest, WithoutASceneOnlyTheLostRiggingIsNoted)
{
    BattleShip& ship = Ship(0, SCHIFF_PINASSE, computer);
    ship.side = 0;
    ship.sailPoints = 0;
    CRecordingSounds sounds;
    // The case depends on no scene being registered, so a leftover one stops the test here.
    ASSERT_EQ(GetShipsScene(), nullptr);
    ship.AddToScene();
    // The loss is noted on the ship even though nothing could be shown, and the sound is left out
    // with the picture.
    EXPECT_EQ(ship.sailsGoneShown, 1);
    EXPECT_TRUE(sounds.played.empty());

    // The counterpart: a ship with its rigging intact must not be marked, so the flag depends on
    // the sail points and not on the scene being absent.
    BattleShip& rigged = Ship(1, SCHIFF_PINASSE, computer);
    rigged.AddToScene();
    EXPECT_EQ(rigged.sailsGoneShown, 0);
}
