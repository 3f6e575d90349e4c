// The world's frame clock and simulation steps, its box tree as updates and steps file the objects, and the two
// searches on it, on the simulated clock of the Win32 layer.
#include "AABBTree.h"
#include "Base3DObject.h"
#include "GenericException.h"
#include "ManualClock.h"
#include "NotBuiltYet.h"
#include "PickTriangles.h"
#include "Resrc3DObject.h"
#include "ResrcManager.h"
#include "TransformationNode.h"
#include "WorldFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{
class CClockProbe : public CBase3DObject
{
public:
    CClockProbe(const char* name, CTransformationNode* parent, const CVector& extent = CVector(1, 1, 1, 0))
        : CBase3DObject(name, parent, 0, CVector(0, 0, 0, 1), extent)
    {
    }
};

// Answers the meshes' kind without being one.
class CClockMeshLike : public CClockProbe
{
public:
    using CClockProbe::CClockProbe;
    bool WhoAreYou(NGantrova::RTTI kind) const override
    {
        return kind == NGantrova::RTTI_MESH || CClockProbe::WhoAreYou(kind);
    }
};

CMatrix4x3 ClockTranslation(float x, float y, float z)
{
    CMatrix4x3 m;
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

// The error id the call threw as an engine exception; 0 when it threw none.
template <class F> unsigned ClockThrown(F call)
{
    try
    {
        call();
    }
    catch (CGenericException* e)
    {
        const unsigned id = e->ErrorCode();
        e->Delete();
        return id;
    }
    return 0;
}

// The resource manager starts its time at the simulated clock's reading.
class WorldClockTest : public WorldFixture
{
protected:
    void SetUp() override
    {
        m_savedClock = &NWin32::CurrentClock();
        NWin32::SetClock(&m_clock);
        WorldFixture::SetUp();
    }
    void TearDown() override
    {
        WorldFixture::TearDown();
        NWin32::SetClock(m_savedClock);
    }
    CTransformationNode* Node(const char* name, CTransformationNode* parent, float x, float y, float z)
    {
        return new CTransformationNode(name, parent, ClockTranslation(x, y, z), CMatrix4x3());
    }
    CClockProbe* Probe(const char* name, CTransformationNode* parent, float x, float y, float z)
    {
        return new CClockProbe(name, Node(name, parent, x, y, z));
    }
    // What CollectObjects finds for a box of that half extent at that place, as a set.
    std::set<IBaseObject*> Collected(float x, float y, float z, float extent)
    {
        CClockProbe* seeker = Probe("Seeker", m_world->WorldRoot(), x, y, z);
        seeker->SpcExt(CVector(extent, extent, extent, 0));
        seeker->_ParentNode()->Transform();
        std::vector<IBaseObject*> found(m_world->_ObjectCount());
        unsigned count = static_cast<unsigned>(found.size());
        m_world->CollectObjects(found.data(), &count, *seeker);
        std::set<IBaseObject*> result(found.begin(), found.begin() + count);
        delete seeker->_ParentNode();
        return result;
    }
    static IBaseObject* Of(CBase3DObject* object) { return object; }

    NWin32::CManualClock m_clock{5000};
    NWin32::IClock* m_savedClock = nullptr;
};

TEST_F(WorldClockTest, FixedTimingRunsOneStepPerFrame)
{
    m_world->SetFixedTiming(40, 40);
    // The game's tick: a step, then a frame. The measured clock plays no part.
    for (unsigned tick = 0; tick < 5; ++tick)
    {
        EXPECT_TRUE(m_world->Step()) << tick;
        EXPECT_EQ(tick * 40, m_world->StepTime()) << tick;
        EXPECT_FALSE(m_world->Step()) << tick;
        m_clock.Advance(tick * 300);
        m_world->BeginFrame();
        EXPECT_EQ(tick * 40, m_world->WorldTime()) << tick;
    }
}

TEST_F(WorldClockTest, MeasuredTimingSleepsShortFramesAndCutsLongOnes)
{
    // A frame measured at 0 ms sleeps the minimum of 1 ms; the sleep is counted as that frame's time.
    m_world->BeginFrame();
    EXPECT_EQ(5001u, m_clock.Milliseconds()) << "slept 1 ms";
    EXPECT_EQ(0u, m_world->WorldTime());
    EXPECT_TRUE(m_world->Step());
    EXPECT_FALSE(m_world->Step());
    // The next frame measures the sleep: 1 ms, no further sleep.
    m_world->BeginFrame();
    EXPECT_EQ(5001u, m_clock.Milliseconds()) << "no sleep for a frame of the minimum";
    EXPECT_EQ(1u, m_world->WorldTime());
    EXPECT_FALSE(m_world->Step()) << "the steps have caught up with the clock";

    // 5,000 ms count as the maximum of 1,000: worth 25 steps of 40 ms.
    m_clock.Advance(5000);
    m_world->BeginFrame();
    EXPECT_EQ(10001u, m_clock.Milliseconds());
    EXPECT_EQ(2u, m_world->WorldTime()) << "the frame's start, before its advance";
    unsigned steps = 0;
    while (m_world->Step())
    {
        ++steps;
        ASSERT_LE(steps, 26u);
        EXPECT_EQ(m_world->StepTime(), m_world->_CurrentTime());
    }
    EXPECT_EQ(25u, steps);
    EXPECT_EQ(1000u, m_world->StepTime());
    m_clock.Advance(10);
    m_world->BeginFrame();
    EXPECT_EQ(1002u, m_world->WorldTime());
    EXPECT_LE(m_world->StepTime(), m_world->WorldTime()) << "no step runs ahead of the world clock";
    EXPECT_EQ(1002u, m_world->_CurrentTime()) << "the frame pass computes for the world time";
}

TEST_F(WorldClockTest, TimingIsTakenOrRefusedWhole)
{
    struct STimingCase
    {
        const char* what;
        bool fixed;
        unsigned a, b, c;
        bool taken;
    };
    const STimingCase cases[] = {
        {"a step of 0", false, 0, 1, 1000, false},
        {"a step below the minimum frame", false, 40, 50, 100, false},
        {"a maximum below the minimum", false, 40, 100, 50, false},
        {"the defaults, switching to measured timing", false, 40, 1, 1000, true},
        {"a step equal to the minimum", false, 20, 20, 20, true},
        {"a fixed step of 0", true, 0, 40, 0, false},
        {"a fixed frame of 0", true, 40, 0, 0, false},
        {"fixed timing", true, 30, 50, 0, true},
    };
    for (const STimingCase& c : cases)
    {
        m_world->SetFixedTiming(25, 35);
        m_world->SetTiming(35, 5, 500);
        m_world->SetFixedTiming(25, 35);
        const unsigned id = ClockThrown(
            [&]
            {
                if (c.fixed)
                    m_world->SetFixedTiming(c.a, c.b);
                else
                    m_world->SetTiming(c.a, c.b, c.c);
            });
        if (!c.taken)
        {
            EXPECT_EQ(unsigned(NGantrova::INVALIDPARAM), id) << c.what;
            EXPECT_TRUE(m_world->_FixedTiming()) << c.what;
            EXPECT_EQ(25u, m_world->StepLength()) << c.what;
            EXPECT_EQ(35u, m_world->_FixedFrameTime()) << c.what;
            EXPECT_EQ(5u, m_world->_MinFrameTime()) << c.what;
            EXPECT_EQ(500u, m_world->_MaxFrameTime()) << c.what;
            continue;
        }
        EXPECT_EQ(0u, id) << c.what;
        EXPECT_EQ(c.fixed, m_world->_FixedTiming()) << c.what;
        EXPECT_EQ(c.a, m_world->StepLength()) << c.what;
        EXPECT_EQ(c.fixed ? c.b : 35u, m_world->_FixedFrameTime()) << c.what;
        EXPECT_EQ(c.fixed ? 5u : c.b, m_world->_MinFrameTime()) << c.what;
        EXPECT_EQ(c.fixed ? 500u : c.c, m_world->_MaxFrameTime()) << c.what;
    }
}

TEST_F(WorldClockTest, UpdatesFileStaticObjectsAndStepsTheDynamicOnes)
{
    CClockProbe* still = Probe("Still", m_world->WorldRoot(), 0, 0, 0);
    // Placed by its pivot: a dynamic node uses its local matrix up in every pass.
    auto* moving = new CTransformationNode("Moving", m_world->WorldRoot(), CMatrix4x3(), ClockTranslation(20, 0, 0));
    moving->Dynamic(true);
    auto* mover = new CClockProbe("Mover", moving);
    CClockProbe* off = Probe("Off", m_world->WorldRoot(), 0, 0, 0);
    off->Active(false);
    m_world->SetFixedTiming(40, 40);

    m_world->Update();
    EXPECT_EQ(std::set<IBaseObject*>{Of(still)}, Collected(0, 0, 0, 100)) << "the dynamic one waits for a step";
    CClockProbe* late = Probe("Late", m_world->WorldRoot(), 0, 0, 0);
    m_world->BeginFrame();
    ASSERT_TRUE(m_world->Step());
    EXPECT_EQ(std::set<IBaseObject*>({Of(still), Of(mover)}), Collected(0, 0, 0, 100));
    m_world->Update();
    EXPECT_EQ(std::set<IBaseObject*>({Of(still), Of(late)}), Collected(0, 0, 0, 100))
        << "an update takes the dynamic one out until the next step";
    m_world->BeginFrame();
    ASSERT_TRUE(m_world->Step());
    EXPECT_EQ(std::set<IBaseObject*>({Of(still), Of(late), Of(mover)}), Collected(0, 0, 0, 100));

    // Moved by its local matrix, the dynamic node is found at its new place after the step.
    EXPECT_EQ(std::set<IBaseObject*>{Of(mover)}, Collected(20, 0, 0, 2));
    m_world->BeginFrame();
    moving->LocalTrfm(ClockTranslation(0, 50, 0));
    ASSERT_TRUE(m_world->Step());
    EXPECT_EQ(std::set<IBaseObject*>{}, Collected(20, 0, 0, 2));
    EXPECT_EQ(std::set<IBaseObject*>{Of(mover)}, Collected(20, 50, 0, 2));
    // The step used the local matrix up: the next one files the box back at the pivot's place, once.
    m_world->BeginFrame();
    ASSERT_TRUE(m_world->Step());
    EXPECT_EQ(std::set<IBaseObject*>{}, Collected(20, 50, 0, 2));
    EXPECT_EQ(std::set<IBaseObject*>{Of(mover)}, Collected(20, 0, 0, 2));
    EXPECT_EQ(0u, m_pad.Used()) << "every search gives its scratch back";
}

TEST_F(WorldClockTest, CollectObjectsCopiesAtMostTheCountInSearchOrder)
{
    std::vector<CClockProbe*> probes;
    for (int i = 0; i < 5; ++i)
        probes.push_back(Probe(("P" + std::to_string(i)).c_str(), m_world->WorldRoot(), float(i), 0, 0));
    CClockProbe* far = Probe("Far", m_world->WorldRoot(), 100, 0, 0);
    m_world->Update();
    const unsigned level = m_pad.Used();

    IBaseObject* found[8] = {};
    unsigned count = 0;
    m_world->CollectObjects(found, &count, *probes[2]);
    EXPECT_EQ(0u, count);
    EXPECT_EQ(nullptr, found[0]);

    count = 8;
    m_world->CollectObjects(found, &count, *probes[2]);
    // The boxes of half extent 1 at 0 to 4 that meet the one at 2 without only touching it: 1, 2 and 3.
    EXPECT_EQ(std::set<IBaseObject*>({Of(probes[1]), Of(probes[2]), Of(probes[3])}),
              std::set<IBaseObject*>(found, found + count))
        << "the object itself is among them";
    const std::vector<IBaseObject*> all(found, found + count);

    probes[2]->SpcExt(CVector(10, 1, 1, 0));
    probes[2]->_ParentNode()->Transform();
    count = 8;
    m_world->CollectObjects(found, &count, *probes[2]);
    EXPECT_EQ(5u, count) << "the search uses the box as the last transform made it";
    std::fill(std::begin(found), std::end(found), nullptr);
    count = 2;
    m_world->CollectObjects(found, &count, *probes[2]);
    EXPECT_EQ(2u, count);
    EXPECT_NE(nullptr, found[1]);
    EXPECT_EQ(nullptr, found[2]) << "nothing past the count";
    EXPECT_EQ(level, m_pad.Used());
    (void)far;
    (void)all;
}

TEST_F(WorldClockTest, PicksHitOnlyMeshesAndANullArrayNothing)
{
    for (int i = 0; i < 3; ++i)
        Probe(("P" + std::to_string(i)).c_str(), m_world->WorldRoot(), 0, 0, float(10 * i));
    m_world->Update();
    const CVector origin(0, 0, -10, 1);
    const CVector direction(0, 0, 1, 0);
    EXPECT_EQ(0, m_world->PickRay(nullptr, origin, direction));
    IBaseObject* hits[8] = {};
    EXPECT_EQ(0, m_world->PickRay(hits, origin, direction)) << "boxes met, but no mesh among them";
    EXPECT_EQ(nullptr, hits[0]);
    EXPECT_EQ(0u, m_pad.Used());

    // The triangles of a mesh belong to its resource, which no object of the engine holds yet.
    new CClockMeshLike("Mesh", Node("MeshNode", m_world->WorldRoot(), 0, 0, 5));
    m_world->Update();
    try
    {
        m_world->PickRay(hits, origin, direction);
        ADD_FAILURE() << "a mesh was picked without its triangles";
    }
    catch (const CNotBuiltYet& e)
    {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("PickRay")) << e.what();
    }
    EXPECT_EQ(nullptr, hits[0]);
    EXPECT_EQ(0u, m_pad.Used()) << "the scratch is given back on the way out";
}

// Corners A (0, 0, 0), B (1, 0, 0), C (0, 1, 0): their normal points along +z, towards a ray coming down z.
struct STriangleVertex
{
    float position[3];
    float extra[2];
};

TEST(PickTrianglesTest, TheNearestFrontHitStrictlyInsideAndAheadOfTheOrigin)
{
    const STriangleVertex vertices[] = {{{0, 0, 0}, {9, 9}}, {{1, 0, 0}, {9, 9}}, {{0, 1, 0}, {9, 9}},
                                        {{0, 0, 2}, {9, 9}}, {{1, 0, 2}, {9, 9}}, {{0, 1, 2}, {9, 9}}};
    const std::uint16_t one[] = {0, 1, 2};
    const std::uint16_t two[] = {0, 1, 2, 3, 4, 5};
    const std::uint16_t partial[] = {0, 1, 2, 3, 4};
    struct STriangleCase
    {
        const char* what;
        CVector origin;
        CVector direction;
        const std::uint16_t* indices;
        std::uint32_t indexCount;
        std::optional<float> distance;
    };
    const STriangleCase cases[] = {
        {"front side, from 5 above", CVector(0.2f, 0.3f, 5, 1), CVector(0, 0, -1, 0), one, 3, 5.0f},
        // The way to the hit, not the ray's parameter (2.5 along a direction of length 2).
        {"front side, a longer direction", CVector(0.2f, 0.3f, 5, 1), CVector(0, 0, -2, 0), one, 3, 5.0f},
        // From (1.25, 0.25, 4) along (-0.25, 0, -1) the ray reaches z 0 at (0.25, 0.25, 0), 4 times the
        // direction's length away.
        {"a slanted ray", CVector(1.25f, 0.25f, 4, 1), CVector(-0.25f, 0, -1, 0), one, 3, std::sqrt(17.0f)},
        {"the back side", CVector(0.2f, 0.3f, -5, 1), CVector(0, 0, 1, 0), one, 3, std::nullopt},
        {"outside the edge from B to C", CVector(0.8f, 0.8f, 5, 1), CVector(0, 0, -1, 0), one, 3, std::nullopt},
        {"on the edge from A to B", CVector(0.5f, 0, 5, 1), CVector(0, 0, -1, 0), one, 3, std::nullopt},
        {"parallel to the plane", CVector(0.2f, 0.2f, 5, 1), CVector(1, 0, 0, 0), one, 3, std::nullopt},
        {"behind the origin", CVector(0.2f, 0.3f, -5, 1), CVector(0, 0, -1, 0), one, 3, std::nullopt},
        {"the nearer of two", CVector(0.2f, 0.3f, 5, 1), CVector(0, 0, -1, 0), two, 6, 3.0f},
        {"between two: only the one ahead", CVector(0.2f, 0.3f, 1, 1), CVector(0, 0, -1, 0), two, 6, 1.0f},
        {"a last group of two indices is no triangle", CVector(0.2f, 0.3f, 5, 1), CVector(0, 0, -1, 0), partial, 5,
         5.0f},
        {"no indices", CVector(0.2f, 0.3f, 5, 1), CVector(0, 0, -1, 0), one, 0, std::nullopt},
    };
    for (const STriangleCase& c : cases)
    {
        const SCollisionTriangles triangles{c.indexCount, sizeof(STriangleVertex), c.indices, vertices};
        const std::optional<float> distance = PickTriangles(c.origin, c.direction, triangles);
        ASSERT_EQ(c.distance.has_value(), distance.has_value()) << c.what;
        if (distance)
        {
            EXPECT_NEAR(*c.distance, *distance, 1e-5f) << c.what;
        }
    }
}

TEST(PickTrianglesTest, TheObjectsTrianglesAreMetInItsParentsSpace)
{
    CResrcManager manager(2, 0x0A000000);
    CWorldManager world;
    // A quarter turn about y at (0, 0, 10): the object's +z points along world +x, its +x along world -z.
    CMatrix4x3 turn = ClockTranslation(0, 0, 10);
    turn.m[0][0] = 0, turn.m[0][2] = -1, turn.m[2][0] = 1, turn.m[2][2] = 0;
    auto* node = new CTransformationNode("Turned", world.WorldRoot(), turn, CMatrix4x3());
    CClockProbe object("Object", node);
    world.WorldRoot()->Transform();
    const STriangleVertex vertices[] = {{{0, 0, 0}, {}}, {{1, 0, 0}, {}}, {{0, 1, 0}, {}}};
    const std::uint16_t indices[] = {0, 1, 2};
    const SCollisionTriangles triangles{3, sizeof(STriangleVertex), indices, vertices};
    // The object's point (0.2, 0.3, 0) lies at world (0, 0.3, 9.8); its normal +z is world +x. A ray from world
    // x = 7 coming down x meets it 7 away.
    const std::optional<float> distance =
        CWorldManager::_PickObject(object, triangles, CVector(7, 0.3f, 9.8f, 1), CVector(-1, 0, 0, 0));
    ASSERT_TRUE(distance.has_value());
    EXPECT_NEAR(7.0f, *distance, 1e-5f);
    EXPECT_FALSE(CWorldManager::_PickObject(object, triangles, CVector(-7, 0.3f, 9.8f, 1), CVector(1, 0, 0, 0)))
        << "the back side, seen from world -x";
}
} // namespace
