/*
 * Checks the forces that change particles during simulation: gravity, a user callback and a
 * bouncing plane. Some tests call Apply on a hand-made batch of one particle, so the expected
 * numbers can be worked out on paper. Others attach forces to a test animator, whose Simulate
 * unpacks pool records into batches, passes these through its active forces in order of attachment
 * and writes them back. The rest cover saving, cloning, attachment by path, deletion in either
 * order and repeatable random numbers. Nodes own the forces and animators created with new, so
 * these tests delete nodes and not the objects.
 */
#include "DirectionalEmitter.h"
#include "ErrorId.h"
#include "GravityForce.h"
#include "ParticleBatch.h"
#include "ParticleFixture.h"
#include "PlaneCollider.h"
#include "SimRandom.h"
#include "TestAnimator.h"
#include "UserForce.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using NGantrova::SCreateForce;
using NGantrova::SCreateUserForce;

// Builds the smallest batch a force accepts. The step length is the value to watch: the default of
// 0.02 seconds is the one Simulate uses, while the plane tests pass 1 so that velocity equals
// distance moved.
SParticleBatch OneParticleBatch(const CVector& previous, const CVector& position, const CVector& velocity,
                                float seconds = 0.02f)
{
    SParticleBatch batch;
    batch.count = 1;
    batch.particles[0].previousPosition = previous;
    batch.particles[0].position = position;
    batch.particles[0].velocity = velocity;
    batch.timing = {0.0f, 1.0f, seconds};
    return batch;
}

// Gives each test a node for its forces and an animator of 100 particles on a node of its own, so
// that either side can be deleted without the other.
class ForceTest : public ParticleTest
{
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        m_node = DynamicNode("forces");
        m_animator = new CTestAnimator("system", DynamicNode("systems"), 100, 56, 2);
    }

    CTransformationNode* m_node = nullptr;
    CTestAnimator* m_animator = nullptr;
};

// Records each call and adds 1 to every particle's x velocity, which lets a test see whether a
// callback's change reaches the pool.
class CRecordingForce : public NGantrova::CUserForceCallback
{
public:
    void Apply(SParticleSpan& span, CUserForce* force) override
    {
        // This copies the span but not the particles it points to. After Simulate the pointer
        // serves for comparing addresses, not for reading the records.
        spans.push_back(span);
        last = force;
        for (unsigned i = 0; i < span.count; ++i)
            span.particles[i].velocity.x += 1.0f;
    }
    std::vector<SParticleSpan> spans;
    CUserForce* last = nullptr;
};

TEST_F(ForceTest, GravityAcceleratesOnlyWhileActive)
{
    CGravityForce gravity("gravity", SCreateForce{m_node, nullptr});
    gravity.Gravity(CVector(0, -10, 0, 0));
    // One step of 0.02 seconds takes y from 2 to 2 + (-10 x 0.02) = 1.8. The w of 4 must stay,
    // since gravity's own w is 0.
    SParticleBatch batch = OneParticleBatch(CVector(), CVector(), CVector(1, 2, 3, 4));
    gravity.Active(false);
    gravity.Apply(batch);
    EXPECT_EQ(2.0f, batch.particles[0].velocity.y) << "inactive";
    gravity.Active(true);
    gravity.Apply(batch);
    EXPECT_FLOAT_EQ(1.8f, batch.particles[0].velocity.y);
    EXPECT_EQ(1.0f, batch.particles[0].velocity.x);
    EXPECT_EQ(4.0f, batch.particles[0].velocity.w);
}

TEST_F(ForceTest, AnimatorAppliesItsActiveForcesInOrder)
{
    auto* gravity = new CGravityForce("gravity", SCreateForce{m_node, m_animator});
    gravity->Gravity(CVector(0, -10, 0, 0));
    CRecordingForce callback;
    // Naming the animator in the record attaches the force, so construction order is the order of
    // application.
    auto* user = new CUserForce("user", SCreateUserForce{m_node, m_animator, &callback});
    EXPECT_EQ(2u, m_animator->Forces().size());
    // More than one batch holds: 40 particles split into 32 and 8.
    for (int i = 0; i < 40; ++i)
        m_animator->AddParticle(SParticleSpawn{CVector(0, 0, 0, 1), CVector(0, 0, 0, 0)});
    m_animator->Simulate();
    ASSERT_EQ(2u, callback.spans.size()) << "one call a batch";
    EXPECT_EQ(32u, callback.spans[0].count);
    EXPECT_EQ(8u, callback.spans[1].count);
    EXPECT_EQ(user, callback.last);
    EXPECT_FLOAT_EQ(0.02f, callback.spans[0].timing.stepSeconds);
    EXPECT_EQ(1.0f, callback.spans[0].timing.newWeight);
    const auto* first = reinterpret_cast<const std::uint8_t*>(callback.spans[0].particles);
    // The callback sees unpacked particles of 112 bytes, not the pool's records of 56, so a step
    // from one to the next is 112 bytes.
    EXPECT_EQ(sizeof(SParticle), 112u);
    EXPECT_EQ(first + 112, reinterpret_cast<const std::uint8_t*>(&callback.spans[0].particles[1]));
    SParticle p;
    // Index 39 is the last particle and lies in the second batch, so this also shows that the
    // partly filled batch is written back. It started at rest: -10 x 0.02 gives -0.2.
    m_animator->Pool()->Read(&p, 39, 1);
    EXPECT_FLOAT_EQ(-0.2f, p.velocity.y) << "gravity came first";
    EXPECT_EQ(1.0f, p.velocity.x) << "the callback changed the record";

    user->Active(false);
    m_animator->Simulate();
    EXPECT_EQ(2u, callback.spans.size()) << "an inactive force is not applied";
    // Gravity is already attached to this animator; a second attachment is an error, which keeps a
    // force from acting twice in a step.
    SParticleCaught twice = CatchParticleError([&] { m_animator->AttachForce(gravity); });
    EXPECT_EQ(NGantrova::INVALIDPARAM, twice.id);
}

// One step of one particle against the plane: the state before, the collider's settings and the
// state expected after. The test compares x and y only.
struct SPlaneCase
{
    const char* what;
    CVector previous, position, velocity;
    float damping;
    float clamp; // 0: the clamp is off
    CVector position2, velocity2;
};

// Joins the fixture of the plain tests with a parameter, so the plane cases can use the same node
// and animator.
class PlaneCaseTest : public ForceTest, public ::testing::WithParamInterface<SPlaneCase>
{
};

// The plane y = 0 with its front above; steps of one second make the arithmetic plain.
TEST_P(PlaneCaseTest, BouncesAsTheCaseSays)
{
    const SPlaneCase& c = GetParam();
    // No plane is set, so the cases rest on the collider's default plane, y = 0 facing up.
    CPlaneCollider collider("plane", SCreateForce{m_node, nullptr});
    collider.Damping(c.damping);
    collider.SpeedClamp(c.clamp);
    collider.SpeedClampActive(c.clamp != 0.0f);
    SParticleBatch batch = OneParticleBatch(c.previous, c.position, c.velocity, 1.0f);
    collider.Apply(batch);
    const SParticle& p = batch.particles[0];
    EXPECT_FLOAT_EQ(c.position2.x, p.position.x) << c.what;
    EXPECT_FLOAT_EQ(c.position2.y, p.position.y) << c.what;
    EXPECT_FLOAT_EQ(c.velocity2.x, p.velocity.x) << c.what;
    EXPECT_FLOAT_EQ(c.velocity2.y, p.velocity.y) << c.what;
    // When a particle starts and ends on the plane, dividing its distance by the change in
    // distance would be 0 / 0, and this check names that failure plainly.
    EXPECT_FALSE(std::isnan(p.position.y)) << c.what;
}

// In the first case the particle falls from y = 1 at speed 2, meets the plane after half the step
// and rises for the other half: 0.5 x 2 = 1. The fast clamped case ends at 0.5 x 2.5 = 1.25, while
// 1.5 is below the clamp of 2 and the particle stops at the contact point. Damping 1 takes away
// the sideways speed too. The sign bit of a zero distance decides whether the end point counts as
// behind the plane, hence the pairs of +0 and -0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaneCaseTest,
    ::testing::Values(SPlaneCase{"crossing bounces", CVector(0, 1, 0, 1), CVector(0, -1, 0, 1), CVector(0, -2, 0, 0), 0,
                                 0, CVector(0, 1, 0, 1), CVector(0, 2, 0, 0)},
                      SPlaneCase{"ends at +0: no collision", CVector(0, 1, 0, 1), CVector(0, 0.0f, 0, 1),
                                 CVector(0, -1, 0, 0), 0, 0, CVector(0, 0, 0, 1), CVector(0, -1, 0, 0)},
                      // Every product of the plane's dot product is -0 here, so the sum is -0 too.
                      SPlaneCase{"ends at -0: collides", CVector(0, 1, 0, 1), CVector(-0.0f, -0.0f, -0.0f, -0.0f),
                                 CVector(0, -1, 0, 0), 0, 0, CVector(0, 0, 0, 1), CVector(0, 1, 0, 0)},
                      SPlaneCase{"damping 1 stays on the plane", CVector(3, 1, 0, 1), CVector(3, -1, 0, 1),
                                 CVector(1, -2, 0, 0), 1.0f, 0, CVector(3, 0, 0, 1), CVector(0, 0, 0, 0)},
                      SPlaneCase{"clamp stops a slow bounce", CVector(0, 1, 0, 1), CVector(0, -1, 0, 1),
                                 CVector(0, -1.5f, 0, 0), 0, 2.0f, CVector(0, 0, 0, 1), CVector(0, 0, 0, 0)},
                      SPlaneCase{"clamp lets a fast one bounce", CVector(0, 1, 0, 1), CVector(0, -1, 0, 1),
                                 CVector(0, -2.5f, 0, 0), 0, 2.0f, CVector(0, 1.25f, 0, 1), CVector(0, 2.5f, 0, 0)},
                      SPlaneCase{"from behind passes", CVector(0, -1, 0, 1), CVector(0, 1, 0, 1), CVector(0, 2, 0, 0),
                                 0, 0, CVector(0, 1, 0, 1), CVector(0, 2, 0, 0)},
                      SPlaneCase{"along the plane from +0 to -0", CVector(0, 0.0f, 0, 1),
                                 CVector(-1, -0.0f, -0.0f, -0.0f), CVector(-1, 0, 0, 0), 0, 0, CVector(-1, 0, 0, 1),
                                 CVector(-1, 0, 0, 0)}),
    [](const ::testing::TestParamInfo<SPlaneCase>& info)
    {
        std::string name = info.param.what;
        // GoogleTest allows only letters, digits and underscores in these names: "ends at +0: no
        // collision" becomes "ends_at__0__no_collision". The +0 and -0 cases stay distinct through
        // their last words, and two equal names would be refused. The cast is needed because
        // isalnum is undefined for negative values.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(ForceTest, PlaneFromAnEquationOrAPointAndANormal)
{
    CPlaneCollider collider("plane", SCreateForce{m_node, nullptr});
    // The normal is scaled to length 1 first, giving (0, 1, 0), and w is minus its dot product
    // with the point: -(1 x 3) = -3.
    collider.PlaneFromPointNormal(CVector(0, 2, 0, 0), CVector(0, 3, 0, 1));
    const CVector* e = collider.PlaneEquation();
    EXPECT_EQ(0.0f, e->x);
    EXPECT_EQ(1.0f, e->y);
    EXPECT_EQ(0.0f, e->z);
    EXPECT_EQ(-3.0f, e->w);

    // An equation is kept as given, with z = 2, while Normal returns it at unit length. 2z - 4 = 0
    // is the plane z = 2, so a particle going from 3 to 1 turns round half way and ends at 3
    // again.
    CXMLINode& element = Parsed("<Object Name=\"z plane\" PlaneEquation=\"0 0 2 -4\"/>");
    CPlaneCollider read(element, m_node);
    EXPECT_EQ(2.0f, read.PlaneEquation()->z);
    EXPECT_EQ(1.0f, read.Normal().z);
    EXPECT_EQ(0.0f, read.Normal().w);
    SParticleBatch batch = OneParticleBatch(CVector(0, 0, 3, 1), CVector(0, 0, 1, 1), CVector(0, 0, -2, 0), 1.0f);
    read.Apply(batch);
    EXPECT_FLOAT_EQ(3.0f, batch.particles[0].position.z) << "reflected on z = 2";
    EXPECT_FLOAT_EQ(2.0f, batch.particles[0].velocity.z);
}

// The reader once took "SpeedClampActive" for a missing "SpeedClamp", and the step increment for a missing step.
TEST_F(ForceTest, ColliderSettingsReadBackExactlyAsSaved)
{
    struct SCase
    {
        float damping, clamp;
        bool active;
    };
    int serial = 0;
    // The values are chosen so that the clamp and its switch disagree: a clamp of 0 switched on,
    // and a clamp of 3 switched off. Reading one in place of the other then shows.
    for (const SCase c : {SCase{0.5f, 0.0f, true}, SCase{0.0f, 3.0f, false}, SCase{0.25f, 1.5f, true}})
    {
        CPlaneCollider collider("plane", SCreateForce{m_node, m_animator});
        collider.Damping(c.damping);
        collider.SpeedClamp(c.clamp);
        collider.SpeedClampActive(c.active);
        collider.PlaneEquation(CVector(1, 1, 0, -2));
        CXMLINode& saved = SavedAndRead(collider);
        // The number gives each reading a node with its own name, since the nodes stay in the
        // world for the whole loop.
        CPlaneCollider read(saved, DynamicNode(("read" + std::to_string(serial++)).c_str()));
        EXPECT_EQ(c.damping, read.Damping());
        EXPECT_EQ(c.clamp, read.SpeedClamp());
        EXPECT_EQ(c.active, read.SpeedClampActive());
        EXPECT_EQ(-2.0f, read.PlaneEquation()->w);
        EXPECT_EQ(m_animator, read.Animator());
    }
}

TEST_F(ForceTest, ClonesAndAttachingByPath)
{
    CGravityForce gravity("gravity", SCreateForce{m_node, m_animator});
    gravity.Gravity(CVector(0, -9, 0, 0));
    auto* copy = dynamic_cast<CGravityForce*>(gravity.Clone(m_node, "gravity copy", 0));
    EXPECT_EQ(-9.0f, copy->Gravity()->y);
    EXPECT_EQ(m_animator, copy->Animator());
    CPlaneCollider collider("plane", SCreateForce{m_node, nullptr});
    collider.Damping(0.5f);
    collider.PlaneEquation(CVector(0, 0, 1, 0));
    // A cloned gravity takes over its vector and animator, but a cloned collider starts with the
    // defaults: the plane y = 0 and no damping, not the source's z plane and 0.5.
    auto* plane = dynamic_cast<CPlaneCollider*>(collider.Clone(m_node, "plane copy", 0));
    EXPECT_EQ(1.0f, plane->PlaneEquation()->y) << "the default plane";
    EXPECT_EQ(0.0f, plane->Damping());

    // A path that finds nothing throws and names the path in the message; it does not quietly
    // leave the collider unattached.
    SParticleCaught lost = CatchParticleError([&] { collider.AttachTo("nowhere"); });
    EXPECT_EQ(NGantrova::NO_PARENT, lost.id);
    EXPECT_NE(std::string::npos, lost.info.find("nowhere")) << lost.info;
    collider.AttachTo("system");
    EXPECT_EQ(m_animator, collider.Animator());
}

TEST_F(ForceTest, ForcesAndAnimatorsOutliveEachOther)
{
    CTransformationNode* holder = DynamicNode("holder");
    new CGravityForce("doomed", SCreateForce{holder, m_animator});
    m_world->DeleteObject(holder);
    EXPECT_TRUE(m_animator->Forces().empty());
    // With a live particle the following frames have something to simulate and would run into the
    // deleted force if the animator still listed it.
    m_animator->AddParticle(SParticleSpawn{CVector(0, 0, 0, 1), CVector()});
    Frame();
    Frame();

    auto* survivor = new CGravityForce("survivor", SCreateForce{m_node, m_animator});
    // The other direction: deleting the animator clears the pointer in the force, which lives on
    // at its own node through another frame.
    m_world->DeleteObject(m_animator->_ParentNode());
    EXPECT_EQ(nullptr, survivor->Animator());
    Frame();
}

// Two runs from a fresh plug-in state draw the same numbers; the world's own generators are not touched.
TEST_F(ForceTest, SimulationRunsTheSameTwice)
{
    auto run = [this](int serial)
    {
        // The plug-in's generator is shared by both runs, so it starts afresh here; otherwise the
        // second run would go on where the first stopped.
        NParticleSystem::Random() = CParticleRandom();
        const std::string suffix = std::to_string(serial);
        CTransformationNode* node = DynamicNode(("run" + suffix).c_str());
        auto* animator = new CTestAnimator("system", node, 500, 56, 2);
        // 200 births a second with a life of 1.5 seconds keep about 300 particles alive, well
        // inside the pool of 500.
        animator->LifeTime(1.5f);
        auto* emitter = new CDirectionalEmitter("emitter", NGantrova::SCreateEmitter{node, animator});
        emitter->BirthRate(200.0f);
        emitter->Speed(1.0f, 5.0f);
        emitter->Angles(0.0f, 0.8f);
        auto* gravity = new CGravityForce("gravity", SCreateForce{node, animator});
        gravity->Gravity(CVector(0, -9.81f, 0, 0));
        auto* plane = new CPlaneCollider("plane", SCreateForce{node, animator});
        plane->PlaneFromPointNormal(CVector(0, 1, 0, 0), CVector(0, -1, 0, 1));
        plane->Damping(0.3f);
        for (int step = 0; step < 500; ++step)
            Frame();
        // The whole pool is compared, 500 x 56 = 28,000 bytes, with dead and unused records
        // included. The live count and ring head are cut to their low byte, so 300 becomes 44,
        // which is enough for an equality test.
        std::vector<std::uint8_t> bytes(animator->Pool()->_Data(), animator->Pool()->_Data() + 500 * 56);
        bytes.push_back(std::uint8_t(animator->LiveCount()));
        bytes.push_back(std::uint8_t(animator->RingHead()));
        m_world->DeleteObject(node);
        return bytes;
    };
    SimRandom& world = SimRandom::GetWorld();
    // A copy of the words, because the generator's own state would change under the comparison if
    // anything drew from it.
    const std::vector<std::uint32_t> worldBefore(world.GetStateWords().begin(), world.GetStateWords().end());
    const std::int32_t unusedBefore = world.GetUnusedCount();
    const std::vector<std::uint8_t> first = run(1);
    const std::vector<std::uint8_t> second = run(2);
    EXPECT_TRUE(std::equal(worldBefore.begin(), worldBefore.end(), world.GetStateWords().begin()));
    EXPECT_EQ(unusedBefore, world.GetUnusedCount()) << "the world's generator drew nothing";
    EXPECT_TRUE(first == second);
    // Two runs that made no particles would be equal as well, so equality alone proves little.
    EXPECT_NE(std::vector<std::uint8_t>(first.size(), 0), first) << "the run made particles";
}
} // namespace
