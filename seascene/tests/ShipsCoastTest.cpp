// The coast of a town battle through the ships interface, over the fixture writer's coast patterns in a world
// with the particle plug-in entered and fixed 40 ms steps: the pattern slots, the towers and their cannons and
// keys, the coast's pose, and the pattern collider.
#include "ShipsFixture.h"

#include "BasicAnimator.h"
#include "Water.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{
namespace C = NSeaSceneWriter::NFixtureCoast;

// Answers the error code of the engine exception the action throws, ~1 for an engine exception
// without a code and ~0 when nothing was thrown.
unsigned CoastErrorId(const std::function<void()>& action)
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
        // The exception was thrown as a pointer, so the catcher releases it, after the code has
        // been read.
        e->Delete();
        return id;
    }
    return ~0u;
}

class ShipsCoastTest : public ShipsTest
{
protected:
    // The patterns word holds one byte for each of the four slots, the lowest for slot 1:
    // 0x01010102 puts pattern 2 into slot 1 and pattern 1 into the rest. The towers word marks
    // towers by bits, bit 0 for the first in the numbering. With no types the count is 0 and no
    // ship is loaded.
    void LoadCoast(std::uint32_t patterns, std::uint32_t towers, std::vector<std::int32_t> types = {})
    {
        Ships().LoadScene(&m_sea, types.data(), std::int32_t(types.size()), nullptr, nullptr, patterns, towers);
    }
    // The cannon towers' keys by the tower each stands on.
    std::map<std::string, int> TowerKeys()
    {
        std::map<std::string, int> keys;
        for (SShipRecord* record : Records())
        {
            if (!record->tower)
                continue;
            // The cannon's node hangs under the stand and the stand under the tower, hence two
            // steps up, and two more lead to the slot. A removed tower's record has a null
            // shipNode, so this must not be called after RemoveShip.
            ITransformationNode* tower = record->shipNode->ParentNode()->ParentNode();
            char name[32] = {};
            tower->DumpName(name);
            char slot[32] = {};
            tower->ParentNode()->ParentNode()->DumpName(slot);
            // Tower names repeat from slot to slot, so the slot's name goes in front, as in
            // Terrain1|Turm1.
            keys[std::string(slot) + "|" + name] = record->key;
        }
        return keys;
    }
    std::string Slot(int s) const { return "Kuestenode|Terrain|Terrain" + std::to_string(s); }

    CWater m_sea;
};

TEST_F(ShipsCoastTest, EverySlotLoadsItsPatternWithoutItsColliderAndItsPartAboveTheWaterGoesToTheShips)
{
    LoadCoast(0x01010101, 0);
    ITransformationNode* coast = NodeAt("Kuestenode");
    ASSERT_NE(nullptr, coast);
    EXPECT_EQ(static_cast<ITransformationNode*>(Root()), coast->ParentNode());
    ITransformationNode* above = NodeAt("Normal|Terr");
    ASSERT_NE(nullptr, above);
    for (int s = 1; s <= 4; ++s)
    {
        SCOPED_TRACE(s);
        ITransformationNode* slot = NodeAt(Slot(s).c_str());
        ASSERT_NE(nullptr, slot);
        EXPECT_NE(nullptr, NodeAt("Land|Boden", slot)) << "the pattern's land";
        // The collider and the part above the water are looked for under the slot alone, because
        // the latter now exists under Normal|Terr instead.
        EXPECT_EQ(nullptr, Find<CBaseObject>("Collider", slot));
        EXPECT_EQ(nullptr, NodeAt("Ueberwasser", slot));
        ITransformationNode* part = NodeAt(("Terr" + std::to_string(s)).c_str(), above);
        ASSERT_NE(nullptr, part);
        ITransformationNode* hill = NodeAt("Ueberwasser", part);
        ASSERT_NE(nullptr, hill);
        // The hill hangs directly under its part, one for each slot, and has brought its mesh
        // along.
        EXPECT_EQ(part, hill->ParentNode());
        EXPECT_NE(nullptr, Find<CBaseObject>("HuegelMesh", hill));
    }
    // Each half of the coast turns and moves by an animator pair of its own.
    const struct
    {
        // The pair numbered 1 drives the part above the water, which hangs with the ships, and the
        // pair numbered 2 drives the rest under Kuestenode. Both must get the same pose for the
        // halves to stay together.
        const char* name;
        const char* parent;
        bool turns;
    } animators[] = {{"KuestenRanimator1", "Normal|Terr", true},
                     {"KuestenRanimator2", "Kuestenode", true},
                     {"Kuestenanimator1", "Normal|Terr", false},
                     {"Kuestenanimator2", "Kuestenode", false}};
    for (const auto& a : animators)
    {
        SCOPED_TRACE(a.name);
        if (a.turns)
        {
            CRotationAnimator* turn = Find<CRotationAnimator>(a.name);
            ASSERT_NE(nullptr, turn);
            EXPECT_EQ(1u, turn->RotationType());
            EXPECT_EQ(NodeAt(a.parent), turn->ParentNode());
        }
        else
        {
            CTransScaleAnimator* move = Find<CTransScaleAnimator>(a.name);
            ASSERT_NE(nullptr, move);
            EXPECT_EQ(0u, move->TransformType());
            EXPECT_EQ(NodeAt(a.parent), move->ParentNode());
        }
    }
    for (SShipRecord* record : Records())
        EXPECT_FALSE(record->tower) << "no tower was marked";
}

TEST_F(ShipsCoastTest, TowersAreNumberedThroughTheSlotsAndTheMarkedOnesGetCannonsWithKeysClosedUpFrom100)
{
    const std::string one = "Terrain1|";
    const std::string two = "Terrain2|";
    // Pattern 1: Turm1 and Turm2 in slot 1 are positions 0 and 1, Turm1 of slot 2 is position 2. The first keys
    // are 101, 100 and 106.
    const struct
    {
        // The mask 0x5 marks positions 0 and 2 with the first keys 101 and 106, which close up to
        // 100 and 101. With 0x7, the keys 101, 100 and 106 become 101, 100 and 102: the gap goes
        // while the order of the first keys stays, so position 1 keeps the lowest key.
        std::uint32_t towers;
        std::map<std::string, int> keys;
        std::vector<std::string> gone;
    } cases[] = {
        {0x5, {{one + "Turm1", 100}, {two + "Turm1", 101}}, {one + "Turm2"}},
        {0x3, {{one + "Turm1", 101}, {one + "Turm2", 100}}, {two + "Turm1"}},
        {0x7, {{one + "Turm1", 101}, {one + "Turm2", 100}, {two + "Turm1", 102}}, {}},
        {0x0, {}, {one + "Turm1", one + "Turm2", two + "Turm1"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.towers);
        // The coast of the case before has to go first, or its towers and records would be found
        // again.
        Ships().Clear();
        LoadCoast(0x01010101, c.towers);
        EXPECT_EQ(c.keys, TowerKeys());
        for (const std::string& tower : c.gone)
        {
            // The name is split at the bar so that the search stays within one slot; the same
            // tower name may still stand in another.
            const std::size_t bar = tower.find('|');
            EXPECT_EQ(nullptr, NodeAt(tower.substr(bar + 1).c_str(),
                                      NodeAt(("Kuestenode|Terrain|" + tower.substr(0, bar)).c_str())))
                << tower;
        }
    }

    // The records of the last but one case: a cannon on each marked tower, turning to its heading alone.
    Ships().Clear();
    LoadCoast(0x01010101, 0x5);
    int counted = 0;
    for (SShipRecord* record : Records())
    {
        ASSERT_TRUE(record->tower);
        SCOPED_TRACE(record->key);
        EXPECT_EQ(0, record->mirrorCopy);
        EXPECT_EQ(1, record->shipMotion.isStatic);
        // The cannon's node is numbered by the final key, after the closing up: key 100 is
        // CanonTower0, and key 101 is CanonTower1.
        const std::string name = "CanonTower" + std::to_string(record->key - 100);
        // With the mask 0x5, key 100 belongs to slot 1 and key 101 to slot 2.
        ITransformationNode* gun = NodeAt((Slot(record->key == 100 ? 1 : 2) + "|KLokShape|" + name).c_str());
        ASSERT_NE(nullptr, gun);
        EXPECT_EQ(gun, record->shipNode);
        EXPECT_TRUE(gun->IsDynamic());
        EXPECT_NE(nullptr, NodeAt("KanoneTurm", gun)) << "the cannon's file was loaded into it";
        CUserAnimator* turn = Find<CUserAnimator>("TurmCanonAni", gun);
        ASSERT_NE(nullptr, turn);
        // The animator works directly on the motion inside the record, so the record must stay at
        // its address while the animator lives.
        EXPECT_EQ(&record->shipMotion, turn->Function());
        EXPECT_EQ(Ships().Effekt().FindShip(name.c_str()), record->containerIndex);
        EXPECT_EQ(gun, record->hitZone.shipNode);
        // The zone's radius squared is half the square of the pole's height, which makes the reach
        // about 0.707 of that height.
        EXPECT_FLOAT_EQ(C::kTowerPole.y * C::kTowerPole.y / 2.0f, record->hitZone.radiusSquared);
        ++counted;
    }
    // The count makes sure that the loop really checked both towers and did not pass over an empty
    // list.
    EXPECT_EQ(2, counted);
}

TEST_F(ShipsCoastTest, AnUnmarkedVisibleTowerStaysAndAMarkedTowerWithoutAStandStaysScenery)
{
    // Pattern 2, slot 1: Turm_Sichtbar1 with a stand, Turm2 without one.
    LoadCoast(0x01010102, 0);
    // With no bit set, Turm2 is removed as an unmarked tower, while Turm_Sichtbar1 stays without a
    // cannon.
    EXPECT_NE(nullptr, NodeAt("Turm_Sichtbar1", NodeAt(Slot(1).c_str())));
    EXPECT_EQ(nullptr, NodeAt("Turm2", NodeAt(Slot(1).c_str())));

    Ships().Clear();
    LoadCoast(0x01010102, 0x3);
    // Both towers are marked, but Turm2 has no stand to carry a cannon: it gets no record and uses
    // up no key, and its mark still keeps it from being removed.
    EXPECT_EQ((std::map<std::string, int>{{"Terrain1|Turm_Sichtbar1", 100}}), TowerKeys());
    ITransformationNode* plain = NodeAt("Turm2", NodeAt(Slot(1).c_str()));
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(nullptr, NodeAt("CanonTower1"));
}

TEST_F(ShipsCoastTest, TheTowersFarAlongTheNumberingAreClosedUpToo)
{
    // Pattern 3's slot 1 has 26 towers; positions 0 and 25 have the first keys 101 and 125.
    LoadCoast(0x03030303, 1u | 1u << 25);
    const std::map<std::string, int> keys = TowerKeys();
    EXPECT_EQ((std::map<std::string, int>{{"Terrain1|Turm1", 100}, {"Terrain1|Turm26", 101}}), keys);
    EXPECT_EQ(nullptr, NodeAt("Turm2", NodeAt(Slot(1).c_str()))) << "an unmarked tower goes";
}

TEST_F(ShipsCoastTest, AnEmptySlotLeavesItsPartAboveTheWaterMissing)
{
    // Pattern 5 of slot 1 alone.
    EXPECT_EQ(unsigned(NGantrova::OBJECT_NOT_FOUND), CoastErrorId([&] { LoadCoast(5, 0); }));
    EXPECT_NE(nullptr, NodeAt((Slot(1) + "|Land").c_str())) << "the slot was loaded";
    EXPECT_EQ(nullptr, NodeAt(Slot(2).c_str()));
    EXPECT_NE(nullptr, NodeAt("Normal|Terr|Terr1|Ueberwasser"));
    // The animators are made after the slots, so the exception came before them.
    EXPECT_EQ(nullptr, Find<CRotationAnimator>("KuestenRanimator1"));
}

TEST_F(ShipsCoastTest, TheCoastsKeyPlacesBothHalvesThroughTheirAnimators)
{
    Load();
    EXPECT_EQ(unsigned(NGantrova::OBJECT_NOT_FOUND),
              CoastErrorId(
                  [&] {
                      // Key 99 stands for the coast in SetShipPose. Without a coast its animators
                      // cannot be found, and the call throws instead of ignoring the key.
                      Ships().SetShipPose(99, {500.0f, 0.0f, 300.0f}, 0.5f, 0.0f);
                  }))
        << "no coast yet";

    Ships().Clear();
    LoadCoast(0x01010101, 0x1);
    const float heading = 0.5f;
    Ships().SetShipPose(99, {500.0f, 1.0f, 300.0f}, heading, 0.0f);
    for (const char* name : {"KuestenRanimator1", "KuestenRanimator2"})
    {
        CRotationAnimator* turn = Find<CRotationAnimator>(name);
        EXPECT_EQ(0u, turn->StartTime()) << name;
        // Start and end are equal and the duration is the largest there is, so the animator holds
        // the pose at whatever world time it is asked.
        EXPECT_EQ(0xFFFFFFFFu, turn->Duration()) << name;
        EXPECT_EQ(heading, float(turn->StartAngle())) << name;
        EXPECT_EQ(heading, float(turn->EndAngle())) << name;
    }
    for (const char* name : {"Kuestenanimator1", "Kuestenanimator2"})
    {
        CTransScaleAnimator* move = Find<CTransScaleAnimator>(name);
        EXPECT_EQ(0xFFFFFFFFu, move->Duration()) << name;
        // The end must equal the start here too, or the coast would drift over the duration.
        for (const CVector* v : {&move->StartPos(), &move->EndPos()})
        {
            EXPECT_EQ(500.0f, v->x) << name;
            EXPECT_EQ(1.0f, v->y) << name;
            EXPECT_EQ(300.0f, v->z) << name;
        }
    }
    Frame();
    Transform();
    // A point of the coast turns about y by the heading, then moves to the pose; both halves alike.
    const auto placed = [&](NSeaSceneWriter::SPoint p)
    {
        // With heading 0.5 the cosine is 0.8776 and the sine 0.4794, so a point at (10, 0, 0)
        // comes to (508.78, 1, 295.21).
        return std::array<float, 3>{p.x * std::cos(heading) + p.z * std::sin(heading) + 500.0f, p.y + 1.0f,
                                    -p.x * std::sin(heading) + p.z * std::cos(heading) + 300.0f};
    };
    const NSeaSceneWriter::SPoint slot1 = C::kSlots[0];
    const NSeaSceneWriter::SPoint hill{slot1.x, 6.0f, slot1.z};
    const std::array<float, 3> expectedHill = placed(hill);
    const float* hillAt = NodeAt("Normal|Terr|Terr1|Ueberwasser|Kuppe")->FinalTrfm().m[3];
    const NSeaSceneWriter::SPoint tower = C::kPattern1Towers[0];
    // The cannon stands on its tower within slot 1, so the offsets of slot and tower add up before
    // the turn, with the stand's height on y.
    const std::array<float, 3> expectedGun = placed({slot1.x + tower.x, C::kStandHeight, slot1.z + tower.z});
    const std::array<float, 4> gun = Ships().ShipPosition(100);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(expectedHill[std::size_t(c)], hillAt[c], 1e-3) << c;
        EXPECT_NEAR(expectedGun[std::size_t(c)], gun[std::size_t(c)], 1e-3) << c;
    }
    EXPECT_EQ(1.0f, gun[3]);
    const float* node = NodeAt("CanonTower0")->FinalTrfm().m[3];
    EXPECT_EQ((std::array<float, 4>{node[0], node[1], node[2], node[3]}), gun) << "the tower node's translation";
}

TEST_F(ShipsCoastTest, ATowerIsHitWithinItsReachAndARemovedTowerNoLongerIsButKeepsItsRecord)
{
    LoadCoast(0x01010101, 0x1);
    Ships().SetShipPose(99, {500.0f, 0.0f, 300.0f}, 0.0f, 0.0f);
    Frame();
    Transform();
    const std::array<float, 4> at = Ships().ShipPosition(100);
    const float reach = std::sqrt(C::kTowerPole.y * C::kTowerPole.y / 2.0f);
    // A tower's zone is a column: only the distance across counts.
    const struct
    {
        float dx, dy, dz;
        std::int32_t answer;
    } cases[] = {{0, 0, 0, 2}, {reach - 0.1f, 50, 0, 2}, {0, -20, reach - 0.1f, 2}, {reach + 0.1f, 0, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.answer, Ships().TestPoint(at[0] + c.dx, at[1] + c.dy, at[2] + c.dz, 1.0f, 100)) << c.dx;
    EXPECT_EQ(0, Ships().TestPoint(at[0], at[1], at[2], 1.0f, 101)) << "no tower of the key";

    std::array<std::int32_t, 4> ships{}, towers{};
    // This map point turns the conversion of FireAt round: the start's z is (2373 - y) / 0.7, so
    // 2373 - 0.7 * z leads back to the tower's own z.
    Ships().FireAt(3, {at[0], 2373.0f - 0.7f * at[2], at[1]}, 100);
    Ships().RemoveShip(100);
    EXPECT_EQ(nullptr, NodeAt("CanonTower0"));
    // The records of a removed ship are gone, but a tower's stays with its node set to null, so
    // code that goes through the records has to check shipNode.
    ASSERT_EQ(1u, RecordsOf(100).size()) << "the record stays";
    EXPECT_EQ(nullptr, RecordsOf(100)[0]->shipNode);
    EXPECT_EQ(0, Ships().TestPoint(at[0], at[1], at[2], 1.0f, 100));
    // The fourth component is 0 as well, where a standing tower has 1, so a caller can tell a
    // missing tower from one at the origin.
    EXPECT_EQ((std::array<float, 4>{}), Ships().ShipPosition(100));
    Ships().CollideBalls(100, ships, towers);
    EXPECT_EQ((std::array<std::int32_t, 4>{}), towers);
}

TEST_F(ShipsCoastTest, TheCollidersCellsFollowTheAreaAndNothingBlocksUntilACellIsMarked)
{
    LoadCoast(0x01010101, 0);
    CPatternCollider* collider = Ships().PatternCollider();
    ASSERT_NE(nullptr, collider);
    EXPECT_EQ(static_cast<IShipsScene*>(&Ships()), collider->tester);
    EXPECT_FALSE(Ships().IsCoastAt(-120.0f, 0.0f));

    // At 2 by 4 to a cell, this area of 256 by 512 makes 128 by 128 cells, numbered 0 to 127 each
    // way.
    collider->SetArea(0.0f, 0.0f, 256.0f, 512.0f);
    for (const float x : {-10.0f, 0.0f, 100.0f, 255.9f, 300.0f})
        for (const float z : {-10.0f, 0.0f, 250.0f, 511.0f, 600.0f})
            EXPECT_EQ(0, collider->IsBlocked(x, z)) << x << " " << z;
    // A cell is 2 wide and 4 deep; points outside the area take the nearest edge cell.
    collider->SetCell(127, 0, CPatternCollider::BLOCKED);
    collider->SetCell(50, 64, CPatternCollider::FREE);
    const struct
    {
        // x = 255.9 gives column 127 and z = 3.9 row 0, the marked cell. At (254, 4) the row is
        // already 1, and at x = 253.9 the column is still 126. The far points are pulled back to
        // the corner, and (-5, -5) goes to cell (0, 0).
        float x, z;
        int blocked;
    } cases[] = {{255.9f, 3.9f, 1}, {300.0f, -50.0f, 1}, {1e9f, -1e9f, 1}, {254.0f, 4.0f, 0},
                 {253.9f, 0.0f, 0}, {100.0f, 256.0f, 0}, {-5.0f, -5.0f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.blocked, collider->IsBlocked(c.x, c.z)) << c.x << " " << c.z;
    // The counter holds the 25 points of the loop over the unmarked area and the 7 cases above,
    // the points outside the area included.
    EXPECT_EQ(25u + 7u, collider->Queries());
    // Setting the same area again still clears the cells and the query counter, so the corner is
    // no longer blocked and the next query counts as the first.
    collider->SetArea(0.0f, 0.0f, 256.0f, 512.0f);
    EXPECT_EQ(0, collider->IsBlocked(255.9f, 0.0f)) << "a new area starts unknown";
    EXPECT_EQ(1u, collider->Queries());
}
} // namespace
