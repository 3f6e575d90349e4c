// The battle on screen through the ships interface, over the fixture writer's ships and coast in a world with
// the particle plug-in entered and fixed 40 ms steps: the removal of ships the game stopped placing, the wakes'
// geometry, the picks and screen positions of the battle view, the hull looks, and a frame of a battle by a town.
#include "ShipsFixture.h"

#include "3DObject.h"
#include "BaseResrc.h"
#include "Camera.h"
#include "IEffectContainer.h"
#include "ResrcStaticTexture.h"
#include "Water.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
namespace S = NSeaSceneWriter::NFixtureShip;
namespace C = NSeaSceneWriter::NFixtureCoast;

unsigned ViewErrorId(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (NGantrova::IBaseException* e)
    {
        unsigned id = ~1u;
        if (const auto* table = dynamic_cast<NGantrova::IGenericException*>(e))
            id = table->ErrorCode();
        e->Delete();
        return id;
    }
    return ~0u;
}

// A sea whose height anyone can work out: a slope over the whole area.
class CSlopedSea : public CWater
{
public:
    float HeightAt(float x, float z) override { return Height(x, z); }
    static float Height(float x, float z) { return 0.5f + 0.01f * x - 0.02f * z; }
};

class ShipsViewTest : public ShipsTest
{
protected:
    SShipRecord* Normal(int key)
    {
        for (SShipRecord* record : RecordsOf(key))
            if (!record->mirrorCopy)
                return record;
        return nullptr;
    }
    // The floats the last wake fill wrote.
    std::vector<float> WakeFloats()
    {
        IDirect3DVertexBuffer8* buffer = Ships().WakeTrail().Buffer();
        std::vector<float> out(std::size_t(Ships().WakeTrail().FloatsWritten()));
        BYTE* data = nullptr;
        if (buffer && SUCCEEDED(buffer->Lock(0, 0, &data, D3DLOCK_READONLY)))
        {
            std::memcpy(out.data(), data, out.size() * sizeof(float));
            buffer->Unlock();
        }
        return out;
    }
    // A step of the battle: the ship to its place, the world's step and the ships drawn.
    void Sail(std::uint32_t key, float x, float z, float heading = 0.0f)
    {
        Ships().Update();
        Ships().SetShipPose(key, {x, 0.0f, z}, heading, 0.0f);
        Frame();
        Ships().RenderShips();
    }

    CSlopedSea m_sea;
};

constexpr int kFloatsPerWake = 19 * 12 * 8;

// ---------------------------------------------------------------------------------------------------------------
// What goes when the game stops placing it

TEST_F(ShipsViewTest, AShipLeftUnplacedBetweenTwoRendersGoesAtTheSecondUnlessAutoRemoveIsOff)
{
    Load({0, 1});
    Ships().SetListener(&m_listener);
    Ships().RenderShips();
    EXPECT_EQ(4u, Records().size()) << "a set-up ship counts as placed";

    Ships().SetShipPose(0, {30.0f, 0.0f, 40.0f}, 0.0f, 0.0f);
    Ships().RenderCoast();
    EXPECT_TRUE(RecordsOf(1).empty());
    EXPECT_EQ(nullptr, NodeAt("Normal|Ship1"));
    EXPECT_EQ(nullptr, NodeAt("Mirrow|Ship1"));
    EXPECT_EQ(2u, RecordsOf(0).size());
    EXPECT_EQ((std::vector<std::pair<std::string, std::uint32_t>>{{"ShipRemoved", 1}}), m_listener.heard);

    // A lag counts as placing.
    Ships().SetShipLag(0, 0.0f);
    Ships().RenderShips();
    EXPECT_EQ(2u, RecordsOf(0).size());

    Ships().SetAutoRemove(0);
    Ships().RenderShips();
    Ships().RenderCoast();
    EXPECT_EQ(2u, RecordsOf(0).size()) << "auto-remove is off";
    Ships().SetAutoRemove(1);
    Ships().RenderShips();
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(nullptr, NodeAt("Normal|Ship0"));
}

TEST_F(ShipsViewTest, AnUnplacedTowerLosesItsNodeButKeepsItsRecord)
{
    Ships().LoadScene(&m_sea, nullptr, 0, nullptr, nullptr, 0x01010101, 0x5);
    ASSERT_NE(nullptr, NodeAt("CanonTower1"));
    Ships().RenderCoast();
    Ships().SetShipPose(100, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
    Ships().RenderCoast();
    EXPECT_NE(nullptr, NodeAt("CanonTower0"));
    EXPECT_EQ(nullptr, NodeAt("CanonTower1"));
    ASSERT_EQ(1u, RecordsOf(101).size());
    EXPECT_EQ(nullptr, RecordsOf(101)[0]->shipNode);
    Ships().RenderShips();
    EXPECT_EQ(nullptr, NodeAt("CanonTower0"));
    EXPECT_EQ(2u, Records().size());
}

TEST_F(ShipsViewTest, OnlyTheMirrorNeedsItsGroupsAndTheOtherRendersDrawNothingWithoutThem)
{
    EXPECT_EQ(unsigned(NGantrova::OBJECT_NOT_FOUND), ViewErrorId([&] { Ships().RenderMirror(); }));
    EXPECT_EQ(~0u, ViewErrorId([&] { Ships().RenderCoast(); }));
    EXPECT_EQ(~0u, ViewErrorId([&] { Ships().RenderShips(); }));
    EXPECT_EQ(0, Ships().WakeTrail().FloatsWritten());

    Load({0});
    EXPECT_EQ(~0u, ViewErrorId([&] { Ships().RenderMirror(); }));
    EXPECT_EQ(~0u, ViewErrorId([&] { Ships().RenderCoast(); })) << "a battle without a coast";
}

// ---------------------------------------------------------------------------------------------------------------
// The wakes

TEST_F(ShipsViewTest, AWakeWaitsFiftyFillsThenLaysAPairWheneverTheShipHasMovedThirtyHullWidths)
{
    Load({}, 0, &m_sea);
    Ships().SetAutoRemove(0);
    Ships().AddShip(1, 0, 100, 100, 0, 0, 0);
    SShipRecord* ship = Normal(1);
    ASSERT_NE(nullptr, ship);
    // The fixture's hull is 8 wide and 28 long: a pair every 6, the front pair 12 ahead and 6 to either side.
    ASSERT_FLOAT_EQ(0.2f, ship->wakeWidthScale);
    ASSERT_FLOAT_EQ(0.1f, ship->wakeLengthScale);
    for (int fill = 1; fill <= 49; ++fill)
    {
        Sail(1, 100.0f, 100.0f);
        ASSERT_EQ(0, Ships().WakeTrail().FloatsWritten()) << fill;
    }
    Sail(1, 100.0f, 100.0f);
    ASSERT_EQ(kFloatsPerWake, Ships().WakeTrail().FloatsWritten());

    // Unlaid, the wake lies where the ship was put; every pair's fade is its place over 19.
    const auto expectVertex = [&](const float* v, float x, float z, float fade, float across, const char* what)
    {
        SCOPED_TRACE(what);
        EXPECT_FLOAT_EQ(x, v[0]);
        EXPECT_FLOAT_EQ(CSlopedSea::Height(x, z), v[1]);
        EXPECT_FLOAT_EQ(z, v[2]);
        const auto grey = std::uint32_t(int(100.0f - 100.0f * fade));
        std::uint32_t colour = 0;
        std::memcpy(&colour, &v[3], sizeof colour);
        EXPECT_EQ(grey * 0x01010101u, colour);
        EXPECT_FLOAT_EQ(across, v[4]);
        EXPECT_FLOAT_EQ(1.0f - fade, v[5]);
        EXPECT_FLOAT_EQ(across, v[6]);
        EXPECT_FLOAT_EQ(5.5f - 6.25f * fade, v[7]);
    };
    std::vector<float> floats = WakeFloats();
    const float f1 = 1.0f / 19.0f;
    // Segment 0 between the front pair and pair 1: the left side's triangles, then the right side's.
    const struct
    {
        float x, z, fade, across;
    } first[12] = {{106, 112, 0, 0},  {100, 112, 0, 1},  {100, 100, f1, 0}, {100, 112, 0, 1},
                   {100, 100, f1, 1}, {100, 100, f1, 0}, {100, 112, 0, 1},  {94, 112, 0, 0},
                   {100, 100, f1, 1}, {94, 112, 0, 0},   {100, 100, f1, 0}, {100, 100, f1, 1}};
    for (int v = 0; v < 12; ++v)
        expectVertex(&floats[std::size_t(v * 8)], first[v].x, first[v].z, first[v].fade, first[v].across,
                     ("vertex " + std::to_string(v)).c_str());
    expectVertex(&floats[std::size_t(kFloatsPerWake - 8)], 100, 100, 1.0f, 1.0f, "the end");

    // Short of a step: only the front pair moves, and the fades run on by the part of a step made.
    Sail(1, 100.0f, 105.7f);
    EXPECT_FLOAT_EQ(106.0f, ship->wakeLeft[0][0]);
    EXPECT_FLOAT_EQ(117.7f, ship->wakeLeft[0][1]);
    EXPECT_FLOAT_EQ(100.0f, ship->wakeLeft[1][1]);
    floats = WakeFloats();
    expectVertex(&floats[2 * 8], 100, 100, (1.0f + 5.7f / 6.0f) / 19.0f, 0.0f, "pair 1 a step on");

    // The first pair laid: those behind it follow it, as none was laid before.
    Sail(1, 100.0f, 106.5f);
    const int firstLaid = ship->stepCounter;
    EXPECT_EQ(firstLaid, ship->wakeKeys[0]);
    EXPECT_FLOAT_EQ(118.5f, ship->wakeLeft[0][1]);
    for (int p = 1; p < SShipRecord::kWakePoints; ++p)
    {
        EXPECT_FLOAT_EQ(117.7f, ship->wakeLeft[p][1]) << p;
        EXPECT_FLOAT_EQ(117.7f, ship->wakeRight[p][1]) << p;
        EXPECT_EQ(SShipRecord::kWakeKeyUnset, ship->wakeKeys[p]) << p;
    }
    EXPECT_EQ(100.0f, ship->lastWakeX);
    EXPECT_EQ(106.5f, ship->lastWakeZ);

    // The next one, a full step later, pushes the wake back by one place.
    Sail(1, 100.0f, 112.6f);
    EXPECT_FLOAT_EQ(124.6f, ship->wakeLeft[0][1]);
    EXPECT_FLOAT_EQ(118.5f, ship->wakeLeft[1][1]);
    EXPECT_FLOAT_EQ(94.0f, ship->wakeRight[1][0]);
    EXPECT_EQ(firstLaid, ship->wakeKeys[1]);
    EXPECT_FLOAT_EQ(117.7f, ship->wakeLeft[2][1]);
    EXPECT_EQ(SShipRecord::kWakeKeyUnset, ship->wakeKeys[2]);

    // A pair older than 30 steps fades faster by its age beyond them.
    for (int step = 0; step < 44; ++step)
        Sail(1, 100.0f, 112.6f);
    const float age = float(ship->stepCounter - firstLaid) / 30.0f;
    ASSERT_GT(age, 1.0f);
    floats = WakeFloats();
    expectVertex(&floats[2 * 8], 106.0f, 118.5f, (1.0f + age - 1.0f) / 19.0f, 0.0f, "an old pair");

    // A move of more than four steps, though short of a restart, lays one pair as any full step does.
    const float front = ship->wakeLeft[0][1];
    const float second = ship->wakeLeft[1][1];
    Sail(1, 100.0f, 142.0f);
    EXPECT_FLOAT_EQ(154.0f, ship->wakeLeft[0][1]);
    EXPECT_FLOAT_EQ(front, ship->wakeLeft[1][1]);
    EXPECT_FLOAT_EQ(second, ship->wakeLeft[2][1]);
    EXPECT_EQ(ship->stepCounter, ship->wakeKeys[0]);
    EXPECT_EQ(firstLaid, ship->wakeKeys[2]);
}

TEST_F(ShipsViewTest, AWakeFollowsTheHeadingAndIsLeftOutForHeelingShipsTheGamesOwnObjectsAndBeyondTwenty)
{
    Load({}, 0, &m_sea);
    Ships().SetAutoRemove(0);
    Ships().AddShip(1, 0, 100, 100, 0, 0, 0);
    const float h = 0.5f;
    Ships().SetShipPose(1, {100.0f, 0.0f, 100.0f}, h, 0.0f);
    Ships().AddShip(2, 20, 50, 50, 0, 0, 0);
    Ships().SetShipAnimValueB(2, 0.1f);
    Ships().AddShip(0x40000005, 20, 60, 60, 0, 0, 0);
    Frame();
    for (int fill = 0; fill < 50; ++fill)
        Ships().RenderShips();
    EXPECT_EQ(kFloatsPerWake, Ships().WakeTrail().FloatsWritten()) << "one wake";
    EXPECT_EQ(-50, Normal(2)->lastField);
    EXPECT_EQ(-50, Normal(0x40000005)->lastField);
    const SShipRecord* ship = Normal(1);
    const float s = 60.0f * std::sin(h), c = 60.0f * std::cos(h);
    EXPECT_FLOAT_EQ(100.0f + (s + c) * 0.1f, ship->wakeLeft[0][0]);
    EXPECT_FLOAT_EQ(100.0f + (c - s) * 0.2f, ship->wakeLeft[0][1]);
    EXPECT_FLOAT_EQ(100.0f + (s - c) * 0.1f, ship->wakeRight[0][0]);
    EXPECT_FLOAT_EQ(100.0f + (c + s) * 0.2f, ship->wakeRight[0][1]);

    // Twenty wakes at most, in list order: the first ship added is the last in the list.
    Ships().Clear();
    Load();
    Ships().SetAutoRemove(0);
    for (std::uint32_t key = 1; key <= 21; ++key)
        Ships().AddShip(key, 20, 0, 0, 0, 0, 0);
    for (int fill = 0; fill < 50; ++fill)
        Ships().RenderShips();
    EXPECT_EQ(20 * kFloatsPerWake, Ships().WakeTrail().FloatsWritten());
    EXPECT_EQ(-50, Normal(1)->lastField);
    EXPECT_EQ(0, Normal(2)->lastField);
}

// ---------------------------------------------------------------------------------------------------------------
// Picking and screen positions

TEST_F(ShipsViewTest, APickCatchesTheShownShipsInTheRectangleWidenedAcrossAndNarrowedUpAndDown)
{
    Load();
    // f = 500: a ship at z lies at screen y 500 - 0.7 z; keys in the list, the last added first.
    const float f = 500.0f;
    const auto zAt = [f](float screenY) { return (f - screenY) / 0.7f; };
    const struct
    {
        std::uint32_t key;
        float x, screenY;
    } ships[] = {{1, 150, 114}, {2, 150, 116}, {3, 150, 184}, {4, 150, 186},
                 {5, 86, 150},  {6, 84, 150},  {7, 214, 150}, {8, 216, 150}};
    for (const auto& s : ships)
    {
        Ships().AddShip(s.key, 20, 0, 0, 0, 0, 0);
        Ships().SetShipPose(s.key, {s.x, 0.0f, zAt(s.screenY)}, 0.0f, 0.0f);
    }
    std::uint32_t keys[8] = {};
    // A rectangle 100 high from y 100 to 200 and x 100 to 200 catches y 115 to 185 and x 85 to 215.
    EXPECT_EQ(4, Ships().PickShips(100, 200, 200, 100, keys, 8, 7.0f, f));
    EXPECT_EQ((std::array<std::uint32_t, 4>{7, 5, 3, 2}),
              (std::array<std::uint32_t, 4>{keys[0], keys[1], keys[2], keys[3]}));
    EXPECT_EQ(7.0f, Ships().PickE());
    EXPECT_EQ(f, Ships().PickF());

    // A shown ship trails its target by speed times lag along its heading.
    Ships().SetShipPose(1, {150.0f, 0.0f, zAt(114.0f)}, 0.0f, 1.0f);
    Ships().SetShipLag(1, 3.0f);
    std::uint32_t one[1] = {};
    EXPECT_EQ(5, Ships().PickShipsInRect({100, 100, 200, 200}, one, 1, 0.0f, f)) << "it moved down by 2.1";
    EXPECT_EQ(7u, one[0]) << "the first in the list";
    Ships().SetShipPose(1, {100.0f, 0.0f, zAt(150.0f)}, 3.14159265f / 2.0f, 0.0f);
    EXPECT_EQ(5, Ships().PickShips(100, 100, 200, 200, nullptr, 0, 0.0f, f));
    Ships().SetShipPose(1, {100.0f, 0.0f, zAt(150.0f)}, 3.14159265f / 2.0f, 6.0f);
    EXPECT_EQ(4, Ships().PickShips(100, 100, 200, 200, nullptr, 0, 0.0f, f)) << "shown 18 short of x 100";
}

TEST_F(ShipsViewTest, ASmallOrFlatRectangleCatchesNothingWhateverLiesInIt)
{
    Load();
    Ships().AddShip(1, 20, 0, 0, 0, 0, 0);
    Ships().SetShipPose(1, {100.0f, 0.0f, 100.0f}, 0.0f, 0.0f);
    const float f = 170.0f;
    // The ship is on screen at (100, 100).
    std::uint32_t keys[2] = {9, 9};
    const struct
    {
        float x1, y1, x2, y2;
    } cases[] = {{95, 95, 105, 105}, {100, 100, 100, 100}, {50, 80, 150, 109}, {90, 116, 110, 200}};
    for (const auto& c : cases)
        EXPECT_EQ(0, Ships().PickShips(c.x1, c.y1, c.x2, c.y2, keys, 2, 0.0f, f)) << c.y1 << " " << c.y2;
    EXPECT_EQ(1, Ships().PickShips(90, 70, 110, 130, keys, 2, 0.0f, f));
    EXPECT_EQ((std::array<std::uint32_t, 2>{1, 9}), (std::array<std::uint32_t, 2>{keys[0], keys[1]}));
}

TEST_F(ShipsViewTest, AScreenPositionIsTheShownPointRaisedByTheMastWithYInTheLowHalf)
{
    Load({0});
    Ships().SetShipPose(0, {100.0f, 0.0f, 200.0f}, 0.0f, 2.0f);
    Ships().SetShipLag(0, 1.5f);
    Frame();
    Transform();
    // The mast's top stands 26 above the hull's frame: 18.2 on the screen. The shown point is 3 short of 200.
    const float mast = S::kFlagPole.y * 0.7f;
    const struct
    {
        float f;
        std::uint32_t packed;
    } cases[] = {
        {400.0f, 100u << 16 | std::uint32_t(int(400.0f - (197.0f * 0.7f + mast)))},
        {100.0f, 100u << 16 | (std::uint32_t(int(100.0f - (197.0f * 0.7f + mast))) & 0xFFFFu)},
    };
    for (const auto& c : cases)
    {
        std::uint32_t keys[2] = {0, 7};
        Ships().ShipScreenPositions(keys, 2, 3.0f, c.f);
        EXPECT_EQ(c.packed, keys[0]) << c.f;
        EXPECT_EQ(7u, keys[1]) << "no ship of the key";
        EXPECT_EQ(c.f, Ships().PickF());
    }

    // A lag tells the listener where the ship now shows, with the last call's screen.
    Ships().SetListener(&m_listener);
    EXPECT_TRUE(Ships().SetShipLag(0, 0.0f));
    const std::uint32_t packed = 100u << 16 | (std::uint32_t(int(100.0f - (200.0f * 0.7f + mast))) & 0xFFFFu);
    EXPECT_EQ((std::vector<std::array<std::int32_t, 3>>{{0, 100, std::int32_t(packed)}}), m_listener.positions);
    EXPECT_FALSE(Ships().SetShipLag(4, 0.0f));
    EXPECT_EQ(1u, m_listener.positions.size());
}

// ---------------------------------------------------------------------------------------------------------------
// Hull looks and positions

TEST_F(ShipsViewTest, AHullLookGoesToTheSecondTextureOfTheHullsFirstTwoContainersInBothGroups)
{
    Load({0, 1});
    const auto look = [&](const char* path, unsigned container) -> std::string
    {
        auto* hull = Find<C3DObject>("Rumpf", NodeAt(path));
        if (!hull || container >= hull->EffectContainerNumber())
            return "no container";
        const CResrcStaticTexture* texture = hull->EffectContainer(container)->Texture(1);
        return texture ? texture->ResrcName() : "none";
    };
    const std::string unchanged = look("Normal|Ship0", 0);
    Ships().SetHullTexture(0, 7);
    Ships().SetHullTexture(1, -3);
    Ships().SetHullTexture(9, 2);
    for (const char* group : {"Normal", "Mirrow"})
    {
        SCOPED_TRACE(group);
        const std::string ship0 = std::string(group) + "|Ship0";
        const std::string ship1 = std::string(group) + "|Ship1";
        for (unsigned c = 0; c < unsigned(S::kHullContainers); ++c)
            EXPECT_STRCASEEQ("ships\\Z4.vyr", look(ship0.c_str(), c).c_str()) << c;
        EXPECT_STRCASEEQ("ships\\Z0.vyr", look(ship1.c_str(), 0).c_str());
        EXPECT_EQ("no container", look(ship1.c_str(), 1));
    }
    EXPECT_STRCASENE("ships\\Z4.vyr", unchanged.c_str()) << "the look changed";
}

TEST_F(ShipsViewTest, AHullWhoseEffectHasOneTextureKeepsItsLookAndTheBattleGoesOn)
{
    // A hull drawn with the ships' plain one-texture effect: the look has no slot to go to.
    std::vector<NSeaSceneWriter::SSceneObject> ship = NSeaSceneWriter::FixtureShip();
    NSeaSceneWriter::SSceneObject* hull = ship[0].Find("Rumpf");
    ASSERT_NE(nullptr, hull);
    hull->effect = "ships\\Schiff.bsd";
    hull->moreTextures.clear();
    hull->containers = 1;
    hull->mesh = "ships\\RumpfEins.3do";
    NSeaSceneWriter::WriteShip(Folder(), CShips::kShipFiles[3], ship);
    Load({3});
    auto* drawn = Find<C3DObject>("Rumpf", NodeAt("Normal|Ship0"));
    ASSERT_NE(nullptr, drawn);
    ASSERT_EQ(1u, drawn->EffectContainer(0)->TextureNumber());
    const CResrcStaticTexture* before = drawn->EffectContainer(0)->Texture(0);
    EXPECT_NO_THROW(Ships().SetHullTexture(0, 2));
    EXPECT_EQ(before, drawn->EffectContainer(0)->Texture(0));
}

TEST_F(ShipsViewTest, AShipsPositionIsItsNodesAndNoneForAKeyWithoutOne)
{
    Load({0}, 0, &m_sea);
    Ships().SetShipPose(0, {30.0f, 0.0f, 40.0f}, 0.3f, 0.0f);
    Frame();
    Transform();
    const float* row = NodeAt("Normal|Ship0")->FinalTrfm().m[3];
    EXPECT_EQ((std::array<float, 4>{row[0], row[1], row[2], row[3]}), Ships().ShipPosition(0));
    // The sea seats the ship on its middle and two points ahead of it and beside it.
    EXPECT_NEAR(30.0f + (4.0f * std::sin(0.3f) + std::cos(0.3f)) / 3.0f, row[0], 1e-3);
    EXPECT_EQ((std::array<float, 4>{}), Ships().ShipPosition(3));
    EXPECT_EQ((std::array<float, 4>{}), Ships().ShipPosition(100)) << "no tower";
}

// ---------------------------------------------------------------------------------------------------------------
// A battle by a town on screen

// Looking down on the battle from above its near side, 320 x 240.
struct SBattleLook
{
    static constexpr float kPitch = 0.9f;
    static constexpr float kFov = 1.1f;
    static constexpr float kEye[3] = {100.0f, 110.0f, 40.0f};
    static std::array<int, 2> OnScreen(float x, float y, float z)
    {
        const float d[3] = {x - kEye[0], y - kEye[1], z - kEye[2]};
        const float up = d[1] * std::cos(kPitch) + d[2] * std::sin(kPitch);
        const float ahead = -d[1] * std::sin(kPitch) + d[2] * std::cos(kPitch);
        const float half = ahead * std::tan(kFov / 2.0f);
        return {int(160.0f + 160.0f * d[0] * 0.75f / half), int(120.0f - 120.0f * up / half)};
    }
};

TEST_F(ShipsViewTest, ABattleByATownShowsItsShipsUnderSailWithTheirWakesTheCoastAndItsTowers)
{
    CWater sea;
    // Pattern 1 in every slot, a cannon on both towers of slot 1.
    Ships().LoadScene(&sea, nullptr, 0, nullptr, nullptr, 0x01010101, 0x3);
    const std::array<float, 3> coast{250.0f, 0.0f, 150.0f};
    // As the battle view does: it places what moved, and draws the coast and the ships in one frame.
    Ships().SetAutoRemove(0);
    // Both sail towards the coast from where they were added, 3 a step; their wakes wait for the fiftieth frame,
    // start afresh at their ships, which have come far, and grow behind them from then on.
    const float h2 = 0.4f;
    constexpr int kSteps = 80;
    const auto at = [&](std::uint32_t key, int step)
    {
        const float run = 3.0f * float(step - (kSteps - 1));
        return key == 1 ? std::array<float, 3>{30.0f, 0.0f, 150.0f + run}
                        : std::array<float, 3>{85.0f + run * std::sin(h2), 0.0f, 148.0f + run * std::cos(h2)};
    };
    for (std::uint32_t key : {1u, 2u})
    {
        const std::array<float, 3> start = at(key, 0);
        Ships().AddShip(key, std::int32_t(key - 1), std::int32_t(start[0]), std::int32_t(start[2]), key == 1 ? 0 : 3, 0,
                        0);
        for (int i = 0; i <= 12; ++i)
            Ships().SetShipParamA(key, i, 1.0f);
    }
    for (int step = 0; step < kSteps; ++step)
    {
        Ships().Update();
        Ships().SetShipPose(1, at(1, step), 0.0f, 1.5f);
        Ships().SetShipPose(2, at(2, step), h2, 1.5f);
        Ships().SetShipPose(99, coast, 0.0f, 0.0f);
        for (std::uint32_t tower : {100u, 101u})
            Ships().SetShipPose(tower, {0.0f, 0.0f, 0.0f}, 2.0f, 0.0f);
        Frame();
        Ships().RenderCoast();
        Ships().RenderShips();
    }
    ASSERT_EQ(2 * kFloatsPerWake, Ships().WakeTrail().FloatsWritten());

    D3DMATRIX eye{};
    eye.m[0][0] = 1.0f;
    eye.m[1][1] = std::cos(SBattleLook::kPitch), eye.m[1][2] = std::sin(SBattleLook::kPitch);
    eye.m[2][1] = -std::sin(SBattleLook::kPitch), eye.m[2][2] = std::cos(SBattleLook::kPitch);
    eye.m[3][0] = SBattleLook::kEye[0], eye.m[3][1] = SBattleLook::kEye[1], eye.m[3][2] = SBattleLook::kEye[2];
    eye.m[3][3] = 1.0f;
    const CMatrix4x3 pivot(eye), local;
    CTransformationNode* eyeNode =
        GanAutoPtr<CTransformationNode>("Eye", NGantrova::SCreateTransformationNode{&pivot, &local, Root()});
    NGantrova::SCreateCamera lens;
    lens.parent = eyeNode;
    lens.viewDepth = 600.0f;
    lens.aspectRatio = 0.75f;
    lens.fov = SBattleLook::kFov;
    auto* camera = dynamic_cast<CCamera*>(World().CreateObject("Look", NGantrova::RTTI_CAMERA, &lens));
    ASSERT_NE(nullptr, camera);
    Transform();
    m_graphics->Viewport({0, 0, 320, 240, 0.0f, 1.0f});
    CMatrix4x4 view, projection;
    camera->ViewMatrix(view);
    camera->Frustum()->ProjectionMatrix(projection, 1.0f);
    m_renderer->SetViewMatrix(view);
    m_renderer->SetProjectionMatrix(projection);
    m_renderer->SetAmbient(0x00404040);
    IDirect3DDevice8* device = RenderDevice();
    device->EndScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x305070, 1.0f, 0);
    device->BeginScene();
    // As the battle view draws the reflections: turned inside out, so culled the other way, and under all else.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    Ships().RenderMirror();
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    Ships().RenderCoast();
    Ships().RenderShips();
    device->EndScene();
    device->BeginScene();

    const std::vector<std::uint8_t> frame = NObjectsFiles::Frame();
    const auto count = [&frame](std::array<int, 2> p, int reach, auto&& test)
    {
        int n = 0;
        for (int y = std::max(0, p[1] - reach); y <= std::min(239, p[1] + reach); ++y)
            for (int x = std::max(0, p[0] - reach); x <= std::min(319, p[0] + reach); ++x)
            {
                const std::uint8_t* c = &frame[std::size_t((y * 320 + x) * 4)];
                n += test(int(c[2]), int(c[1]), int(c[0])) ? 1 : 0;
            }
        return n;
    };
    const auto open = [](int r, int g, int b) { return r == 0x30 && g == 0x50 && b == 0x70; };
    const auto cloth = [](int r, int g, int b) { return r > 150 && g > 140 && b > 120; };
    const auto grass = [](int r, int g, int b) { return g > r + 40 && g > b + 40; };
    const auto stone = [](int r, int g, int b)
    { return r > 60 && std::abs(r - g) < 30 && std::abs(g - b) < 30 && !(r == 0x30 && b == 0x70); };
    const auto lit = [&](int r, int g, int b) { return !open(r, g, b); };
    const auto OnScreen = &SBattleLook::OnScreen;
    // The wake lies on the sea 30 behind each ship and nowhere beside it.
    const std::array<float, 3> one = at(1, kSteps - 1), two = at(2, kSteps - 1);
    EXPECT_EQ(9, count(OnScreen(one[0], 0.0f, one[2] - 30.0f), 1, lit)) << "the first ship's wake";
    EXPECT_EQ(9, count(OnScreen(two[0] - 30.0f * std::sin(h2), 0.0f, two[2] - 30.0f * std::cos(h2)), 1, lit))
        << "the second ship's wake";
    EXPECT_EQ(25, count(OnScreen(one[0] - 15.0f, 0.0f, one[2] - 30.0f), 2, open)) << "beside the wake";
    EXPECT_EQ(25, count(OnScreen(one[0] + 20.0f, 0.0f, one[2] - 40.0f), 2, open)) << "between the wakes";
    // Both ships show their set sails above their decks.
    const float yard = S::kTransform1.y + (S::kSquareSail1[0].y + S::kSquareSail1[2].y) / 2.0f;
    EXPECT_GT(count(OnScreen(one[0], yard, one[2] + S::kSquareSail1[0].z), 5, cloth), 10) << "the first ship's sail";
    EXPECT_GT(count(OnScreen(two[0], yard, two[2]), 6, cloth), 10) << "the second ship's sail";
    EXPECT_GT(count(OnScreen(one[0], -yard, one[2] + S::kSquareSail1[0].z), 5, cloth), 10)
        << "the first ship's reflected sail";
    // The coast's land beyond, and a tower of slot 1 on it.
    const NSeaSceneWriter::SPoint slot = C::kSlots[0];
    EXPECT_EQ(25, count(OnScreen(coast[0] + slot.x + 25.0f, 0.0f, coast[2] + slot.z - 20.0f), 2, grass)) << "the land";
    const NSeaSceneWriter::SPoint tower = C::kPattern1Towers[0];
    EXPECT_GT(count(OnScreen(coast[0] + slot.x + tower.x, C::kStandHeight / 2.0f, coast[2] + slot.z + tower.z - 3.0f),
                    2, stone),
              10)
        << "the tower's wall";
    if (HasFailure() || std::getenv("VENDRAL_KEEP_FRAMES"))
        NObjectsFiles::KeepFrame("ships-town-battle.png", frame);
}
} // namespace
