/*
 * Checks a particle system from its ring of stored records up to its sorted drawing. Most tests
 * build a CTestAnimator on a small pool, fill it through AddParticle or by writing records and
 * setting the ring by hand, run one operation and then compare the raw records, the ring or what
 * the test animator noted down. AnimatorTest covers the ring, expiry, motion, bounds, timing,
 * copying and saving, and SortTest adds a view matrix and covers depth order, pad use and expiry
 * at draw time. The expected numbers mostly rest on a step of 20 ms, and tests that need another
 * one set the world's timing first.
 */
#include "ErrorId.h"
#include "ParticleBatch.h"
#include "ParticleFixture.h"
#include "TestAnimator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace
{
// The stored fields of layout 2 (and 3) of one record.
struct SStored
{
    CVector position, velocity, previousPosition;
    float age = 0;
    std::uint32_t flags = 0;
};

// Copies the fields out of the raw record by offset, so a test sees the stored bytes and not what
// the pool's Read makes of them. memcpy is used because a byte pointer promises no alignment.
SStored StoredAt(CResrcBaseParticlePool* pool, unsigned index)
{
    const std::uint8_t* r = pool->Record(index);
    SStored s;
    std::memcpy(&s.position, r + NParticleLayout::kPosition, 16);
    std::memcpy(&s.velocity, r + NParticleLayout::kVelocity, 16);
    std::memcpy(&s.previousPosition, r + NParticleLayout::kPreviousPosition, 16);
    std::memcpy(&s.age, r + NParticleLayout::kAge, 4);
    std::memcpy(&s.flags, r + NParticleLayout::kFlags, 4);
    return s;
}

// Writes a record past AddParticle, so a test can store ages of 1 and more or a dead flag. It
// leaves the ring alone: the record counts as live only once _SetRing or an earlier AddParticle
// covers its index.
void PutRecord(CResrcBaseParticlePool* pool, unsigned index, float age, std::uint32_t flags,
               const CVector& position = CVector(0, 0, 0, 1), const CVector& velocity = CVector())
{
    SParticle p;
    p.position = position;
    p.velocity = velocity;
    p.age = age;
    p.flags = flags;
    pool->Write(&p, index, 1);
}

// The age given here only decides whether AddParticle accepts the spawn; the stored particle
// starts at 0.
SParticleSpawn Spawn(const CVector& position, const CVector& velocity = CVector(), float age = 0.0f)
{
    SParticleSpawn spawn;
    spawn.position = position;
    spawn.velocity = velocity;
    spawn.age = age;
    return spawn;
}

CMatrix4x3 Translation(float x, float y, float z)
{
    CMatrix4x3 m;
    // The offset sits in the last row, as vectors are multiplied from the left.
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

class AnimatorTest : public ParticleTest
{
protected:
    // Uses layout 2, whose 56 bytes are three vectors of 16 and two fields of 4. Since a ring
    // keeps a record free, a capacity of 10 takes nine particles.
    CTestAnimator* Animator(unsigned capacity, CTransformationNode* node = nullptr)
    {
        return new CTestAnimator("system", node ? node : DynamicNode("node"), capacity, 56, 2);
    }
};

// The expected counts are capacity × 0xFFFF / 0x10000, rounded down. That gives 99.998 and so 99
// for 100, 69998.9 and so 69,998 for 70,000, which is two less than the capacity, and 0 for a
// single record.
TEST_F(AnimatorTest, RingHoldsItsCapacityLessOneAndTheFillLimitIsComputedIn64Bits)
{
    struct SCase
    {
        unsigned capacity;
        unsigned holds;
    };
    // 0xFFFF × 70,000 wraps 32 bits, which would leave room for 4,462 particles only.
    for (const SCase c : {SCase{100, 99}, SCase{70000, 69998}, SCase{1, 0}})
    {
        CTestAnimator* animator = Animator(c.capacity);
        unsigned taken = 0;
        // The bound on taken ends the loop even if the ring never refuses, so a broken limit fails
        // the test instead of hanging it.
        while (taken <= c.capacity && animator->AddParticle(Spawn(CVector(1, 2, 3, 1))))
            ++taken;
        EXPECT_EQ(c.holds, taken) << c.capacity;
        EXPECT_EQ(c.holds, animator->LiveCount());
        m_world->DeleteObject(animator->_ParentNode());
    }
}

TEST_F(AnimatorTest, AddParticleWritesTheStoredRecordAndRefusesAgesOutsideTheLife)
{
    CTestAnimator* animator = Animator(10);
    // One live particle at record 8, so the next goes to (8 + 1) % 10 = 9 and the one after that
    // to (8 + 2) % 10 = 0.
    animator->_SetRing(8, 1);
    std::uint8_t* record = animator->AddParticle(Spawn(CVector(1, 2, 3, 1), CVector(4, 5, 6, 0), 0.5f));
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(animator->Pool()->Record(9), record);
    const SStored s = StoredAt(animator->Pool(), 9);
    EXPECT_EQ(3.0f, s.position.z);
    EXPECT_EQ(2.0f, s.previousPosition.y);
    EXPECT_EQ(6.0f, s.velocity.z);
    EXPECT_EQ(0.0f, s.age) << "the spawn's age is only checked";
    EXPECT_EQ(animator->Pool()->Record(0), animator->AddParticle(Spawn(CVector(0, 0, 0, 1)))) << "wraps";
    // An age has to lie from 0 up to but not including 1. NaN fails each comparison, so it is
    // refused only if the check asks whether the age is inside the range and not whether it is
    // outside.
    for (float age : {-0.1f, 1.0f, NAN})
        EXPECT_EQ(nullptr, animator->AddParticle(Spawn(CVector(), CVector(), age))) << age;
    // The one set by hand and the two accepted; the three refused spawns left the count alone.
    EXPECT_EQ(3u, animator->LiveCount());
    // A limit above 0xFFFF is cut down to it, which keeps the ring from ever being filled
    // completely.
    animator->FillLimit(0x20000);
    EXPECT_EQ(0xFFFFu, animator->FillLimit());
}

// Expiry walks from the head and stops at the first particle that is alive and young enough.
// Whatever lies behind that one stays, even if it is dead or too old, so the live range remains
// one unbroken run.
TEST_F(AnimatorTest, ExpiryTakesOnlyTheOldestFromTheHead)
{
    struct SCase
    {
        const char* what;
        unsigned head, live;
        std::vector<std::pair<float, std::uint32_t>> records; // from the head, in ring order
        unsigned removed;
        unsigned newHead;
    };
    const SCase cases[] = {
        {"across the ring's end", 98, 3, {{1.0f, 0}, {2.0f, 0}, {0.5f, 0}}, 2, 0},
        {"age exactly 1 expires", 0, 2, {{1.0f, 0}, {0.25f, 0}}, 1, 1},
        {"0.9999 survives", 0, 2, {{0.9999f, 0}, {1.5f, 0}}, 0, 0},
        {"dead at the head goes", 5, 2, {{0.1f, 1}, {0.2f, 0}}, 1, 6},
        {"dead behind a live one stays", 5, 3, {{0.1f, 0}, {0.2f, 1}, {2.0f, 0}}, 0, 5},
        {"all expired", 99, 2, {{3.0f, 0}, {0.0f, 1}}, 2, 1},
    };
    for (const SCase& c : cases)
    {
        CTestAnimator* animator = Animator(100);
        // The index wraps as the ring does, so a case that starts at 98 puts its third record at
        // 0.
        for (unsigned i = 0; i < c.records.size(); ++i)
            PutRecord(animator->Pool(), (c.head + i) % 100, c.records[i].first, c.records[i].second);
        animator->_SetRing(c.head, c.live);
        animator->ExpireParticles(1.0f);
        EXPECT_EQ(c.live - c.removed, animator->LiveCount()) << c.what;
        EXPECT_EQ(c.newHead, animator->RingHead()) << c.what;
        m_world->DeleteObject(animator->_ParentNode());
    }
}

// One step moves first and damps afterwards. x goes from 1 to 1 + 10 × 0.02 = 1.2 with the
// undamped velocity; damping first would give 1 + 8 × 0.02 = 1.16.
TEST_F(AnimatorTest, StepMovesAgesAndDampsEveryParticle)
{
    CTestAnimator* animator = Animator(10);
    animator->LifeTime(2.0f);
    animator->Damping(10.0f);
    animator->AddParticle(Spawn(CVector(1, 2, 3, 1), CVector(10, -20, 30, 4)));
    animator->Simulate();
    const SStored s = StoredAt(animator->Pool(), 0);
    EXPECT_FLOAT_EQ(0.01f, s.age); // 20 ms of 2 s
    EXPECT_EQ(1.0f, s.previousPosition.x);
    EXPECT_FLOAT_EQ(1.2f, s.position.x);
    EXPECT_FLOAT_EQ(1.6f, s.position.y);
    EXPECT_FLOAT_EQ(3.6f, s.position.z);
    EXPECT_FLOAT_EQ(1.08f, s.position.w) << "w moves like the others";
    EXPECT_FLOAT_EQ(8.0f, s.velocity.x) << "k = 1 - 10 × 0.02";
    EXPECT_FLOAT_EQ(-16.0f, s.velocity.y);
    EXPECT_EQ(4.0f, s.velocity.w) << "w is not damped";

    animator->MoveParticles(false);
    animator->Simulate();
    EXPECT_FLOAT_EQ(1.2f, StoredAt(animator->Pool(), 0).position.x) << "the motion flag off keeps the position";
}

// The damping factor 1 - 1.2 = -0.2 would turn a velocity of 5 into -1, so it is held at 0. The w
// component keeps its 3 because damping leaves it out.
TEST_F(AnimatorTest, DampingBeyondOneStepStopsWithoutReversing)
{
    CTestAnimator* animator = Animator(10);
    animator->Damping(60.0f); // 60 × 0.02 = 1.2
    animator->AddParticle(Spawn(CVector(0, 0, 0, 1), CVector(5, -5, 1, 3)));
    animator->Simulate();
    const SStored s = StoredAt(animator->Pool(), 0);
    EXPECT_EQ(0.0f, s.velocity.x);
    EXPECT_EQ(0.0f, s.velocity.y);
    EXPECT_EQ(0.0f, s.velocity.z);
    EXPECT_EQ(3.0f, s.velocity.w);
}

// Zero is stored as a life time of 1 with a reciprocal of 0. Ageing multiplies by the reciprocal,
// so the particles stay at their age and nothing divides by zero.
TEST_F(AnimatorTest, LifeTimeZeroMeansNoAgeing)
{
    CTestAnimator* animator = Animator(10);
    animator->LifeTime(0.0f);
    EXPECT_EQ(1.0f, animator->LifeTime());
    EXPECT_EQ(0.0f, animator->ReciprocalLifeTime());
    animator->LifeTime(4.0f);
    EXPECT_EQ(0.25f, animator->ReciprocalLifeTime());
}

TEST_F(AnimatorTest, BatchesSplitAtTheRingsEndAndEveryParticleMovesOnce)
{
    CTestAnimator* animator = Animator(100);
    for (unsigned i = 0; i < 100; ++i)
        PutRecord(animator->Pool(), i, 0.0f, 0, CVector(float(i), 0, 0, 1), CVector(0, 50, 0, 0));
    // Makes all 100 records live, one more than AddParticle would allow, so that the batches have
    // to cover the whole ring.
    animator->_SetRing(90, 100);
    animator->Simulate();
    using SSeen = CTestAnimator::SBatchSeen;
    // Each entry is a first record and a count. The first batch runs from 90 over the end to 21,
    // the next ones start at 22 and 54, and the last has the remaining 100 - 96 = 4.
    EXPECT_EQ((std::vector<SSeen>{{90, 32}, {22, 32}, {54, 32}, {86, 4}}), animator->batches);
    for (unsigned i = 0; i < 100; ++i)
    {
        const SStored s = StoredAt(animator->Pool(), i);
        EXPECT_EQ(float(i), s.position.x) << i;
        // One move gives 50 × 0.02 = 1. A record that fell into two batches would show 2 here and
        // a previous y of 1 below.
        EXPECT_FLOAT_EQ(1.0f, s.position.y) << i << " moved once";
        EXPECT_EQ(0.0f, s.previousPosition.y) << i;
    }
}

TEST_F(AnimatorTest, RotatingParticlesSpinAboutTheirAxes)
{
    // A step of half a second turns a spin of 2 by an angle of 1. A quaternion holds half the
    // angle, hence the sine and cosine of 0.5 below.
    m_world->SetFixedTiming(500, 500);
    CTestRotatingAnimator* animator = new CTestRotatingAnimator("spinner", DynamicNode("node"), 8, 108, 3);
    std::uint8_t* record = animator->AddParticle(Spawn(CVector(0, 0, 0, 1)));
    ASSERT_NE(nullptr, record);
    float axisSpin[4];
    std::memcpy(axisSpin, record + NParticleLayout::kAxisSpin, 16);
    EXPECT_EQ(1.0f, axisSpin[0]);
    EXPECT_EQ(0.0f, axisSpin[1]);
    EXPECT_EQ(5.5f, axisSpin[3]);
    // Replaces the axis and spin that the spawn wrote with the z axis and a spin of 2, so the
    // result does not depend on the test animator's own values.
    const float axis[4] = {0, 0, 1, 2};
    std::memcpy(record + NParticleLayout::kAxisSpin, axis, 16);
    animator->Simulate();
    SParticle p;
    animator->Pool()->Read(&p, 0, 1);
    EXPECT_FLOAT_EQ(0.0f, p.orientation.x);
    EXPECT_FLOAT_EQ(0.0f, p.orientation.y);
    EXPECT_FLOAT_EQ(std::sin(0.5f), p.orientation.z);
    EXPECT_FLOAT_EQ(std::cos(0.5f), p.orientation.w);
    EXPECT_EQ(0.0f, p.previousOrientation.z);
    EXPECT_EQ(1.0f, p.previousOrientation.w);
    // The animator answers to its own type and to those it is built on, so a search for a base
    // type still finds it.
    EXPECT_TRUE(animator->WhoAreYou(NGantrova::RTTI_ROTATINGPARTICLEANIMATOR));
    EXPECT_TRUE(animator->WhoAreYou(NGantrova::RTTI_DYNAMICPARTICLEANIMATOR));
    EXPECT_TRUE(animator->WhoAreYou(NGantrova::RTTI_BASEPARTICLEANIMATOR));
    EXPECT_TRUE(animator->WhoAreYou(NGantrova::RTTI_VISIBLE3DOBJECT));
}

// The same box is kept twice. In the world its centre is (12 + 16) / 2 = 14 and its half extent 2;
// in the space of the parent, which sits at x = 10, the centre is 4 and the half extent is still
// 2.
TEST_F(AnimatorTest, BoundsAreTheWorldBoxAndTheOwnBoxInTheParentsSpace)
{
    CTestAnimator* animator = Animator(10, DynamicNode("moved", Translation(10, 0, 0)));
    animator->UpdateBounds(CVector(12, -1, 4, 1), CVector(16, 3, 6, 1));
    EXPECT_EQ(14.0f, animator->_AABB().center.x);
    EXPECT_EQ(1.0f, animator->_AABB().center.y);
    EXPECT_EQ(1.0f, animator->_AABB().center.w);
    EXPECT_EQ(2.0f, animator->_AABB().extent.x);
    EXPECT_EQ(2.0f, animator->_AABB().extent.y);
    EXPECT_EQ(4.0f, animator->_Center().x) << "10 less than the world centre";
    EXPECT_EQ(5.0f, animator->_Center().z);
    EXPECT_EQ(2.0f, animator->_SpcExt().x) << "a half extent is not moved";
    EXPECT_EQ(0.0f, animator->_SpcExt().w);

    // A step bounds the particles the same way.
    animator->AddParticle(Spawn(CVector(11, 0, 0, 1)));
    animator->AddParticle(Spawn(CVector(13, 2, 0, 1)));
    animator->Simulate();
    // The two resting particles at x = 11 and 13 centre on 12 in the world and on 2 under the
    // node.
    EXPECT_EQ(12.0f, animator->_AABB().center.x);
    EXPECT_EQ(2.0f, animator->_Center().x);
    EXPECT_EQ(1.0f, animator->_SpcExt().y);
}

TEST_F(AnimatorTest, StepsOfTheWorldSimulateQueueTheBoxAndExpire)
{
    CTestAnimator* animator = Animator(10);
    // Each step adds 0.02 / 0.05 = 0.4 to the age, which makes 0.4, 0.8 and then 1.2.
    animator->LifeTime(0.05f); // expires after three steps of 20 ms
    EXPECT_TRUE(animator->Pool()->IsSuspended()) << "no access yet";
    Frame();
    EXPECT_FALSE(animator->Pool()->IsSuspended()) << "loaded by the transform";
    animator->AddParticle(Spawn(CVector(0, 0, 0, 1), CVector(0, 10, 0, 0)));
    EXPECT_TRUE(animator->_Flags() & NGantrova::OBJECT_DYNAMIC_BOUNDS);
    unsigned steps = 0;
    // The cap of 10 ends the loop if the particle never expires, and the checks below then fail.
    while (animator->LiveCount() == 1 && steps < 10)
    {
        Frame();
        ++steps;
        const std::vector<CBaseAABB*>& moved = m_world->_MovedBoxes();
        // Looks for the address of the animator's own box, so the world has to queue that object
        // and not a copy.
        EXPECT_NE(moved.end(), std::find(moved.begin(), moved.end(), &animator->_AABB())) << "queued by the step";
    }
    EXPECT_EQ(0u, animator->LiveCount());
    // Leaves room for a frame or two around the three steps that the ageing needs, while the batch
    // count below shows that at least three steps simulated.
    EXPECT_LE(steps, 5u);
    EXPECT_GE(animator->batches.size(), 3u);
}

// The new weight is the time from the frame to the next step divided by the step length, clamped
// to 0..1, and the old weight is the rest. At frame 10 it is (20 - 10) / 20 = 0.5, then (40 - 10)
// / 20 = 1.5 becomes 1, and at frame 50 (40 - 50) / 20 = -0.5 becomes 0.
TEST_F(AnimatorTest, TimeWeightsFollowTheFrameBetweenTwoSteps)
{
    m_world->SetFixedTiming(20, 10);
    CTestAnimator* animator = Animator(10);
    m_world->BeginFrame(); // frame 0, clock 10
    m_world->Step();       // step 0, next step 20
    m_world->BeginFrame(); // frame 10
    SParticleTiming t = animator->TimeWeights();
    EXPECT_FLOAT_EQ(0.5f, t.oldWeight);
    EXPECT_FLOAT_EQ(0.5f, t.newWeight);
    EXPECT_FLOAT_EQ(0.02f, t.stepSeconds);
    m_world->Step(); // step 20, next step 40: 30 ahead of the frame
    t = animator->TimeWeights();
    EXPECT_EQ(1.0f, t.newWeight) << "clamped to 1";
    EXPECT_EQ(0.0f, t.oldWeight);
    for (int frame = 0; frame < 4; ++frame)
        m_world->BeginFrame(); // frame 50, past the next step
    t = animator->TimeWeights();
    EXPECT_EQ(0.0f, t.newWeight) << "clamped to 0";
    EXPECT_EQ(1.0f, t.oldWeight);
}

class SortTest : public AnimatorTest
{
protected:
    void SetUp() override
    {
        AnimatorTest::SetUp();
        CMatrix4x4 view;
        // These two entries change only the view's x. A sort that took its depth from the wrong
        // column would see the same value for each particle, since they share x and y.
        view.m[0][0] = 2; // the other columns do not count
        view.m[3][0] = 7;
        m_renderer->view = view;
    }
    // Adds the particles in the order given, so an unsorted list shows whether the draw really
    // sorts.
    CTestAnimator* WithDepths(std::initializer_list<float> zs)
    {
        CTestAnimator* animator = Animator(10);
        for (float z : zs)
            animator->AddParticle(Spawn(CVector(9, 8, z, 1)));
        return animator;
    }
    scratchvector<CBaseLight*> m_lights;
};

TEST_F(SortTest, ModesOrderByViewDepth)
{
    struct SCase
    {
        int mode;
        std::vector<float> depths;
    };
    // Mode 2 draws the greatest depth first and mode 3 the smallest.
    for (const SCase& c : {SCase{2, {5, 3, 1}}, SCase{3, {1, 3, 5}}})
    {
        CTestAnimator* animator = WithDepths({3, 1, 5});
        animator->ZSort(c.mode);
        EXPECT_EQ(2u, animator->_Render(m_lights, CFloat(1.0f)));
        EXPECT_EQ(c.depths, animator->depths) << c.mode;
        EXPECT_FALSE(animator->foreignEntries);
        EXPECT_EQ(0u, animator->plainDraws);
        m_world->DeleteObject(animator->_ParentNode());
    }
    // Without a mode set, the animator takes the plain draw and does no sorting.
    CTestAnimator* plain = WithDepths({3, 1});
    EXPECT_EQ(1u, plain->_Render(m_lights, CFloat(1.0f)));
    EXPECT_EQ(1u, plain->plainDraws);
}

// Only the two exact spellings select a sorting mode. Any other case of the letters, or an empty
// value, leaves mode 1, and saving that mode writes no attribute.
TEST_F(SortTest, ZSortAttributeIsComparedExactly)
{
    struct SCase
    {
        const char* attribute;
        int mode;
    };
    for (const SCase& c : {SCase{"Back_to_front", 2}, SCase{"Front_to_back", 3}, SCase{"back_to_front", 1},
                           SCase{"BACK_TO_FRONT", 1}, SCase{"", 1}})
    {
        CXMLINode& element = Parsed(std::string("<Object Name=\"sorted\" ZSort=\"") + c.attribute + "\"/>");
        auto* animator = new CTestAnimator(element, DynamicNode("node"), 4, 56, 2);
        EXPECT_EQ(c.mode, animator->ZSort()) << c.attribute;
        CXMLINode& saved = SavedAndRead(*animator);
        // Reading an absent attribute leaves the buffer as it was, so "none" surviving shows that
        // nothing was written.
        char back[64] = "none";
        saved.ExactAttribute(back, "ZSort");
        EXPECT_STREQ(c.mode == 1 ? "none" : c.attribute, back) << "written for the sorting modes only";
        m_world->DeleteObject(animator->_ParentNode());
    }
}

TEST_F(SortTest, ThePadIsGivenBackAfterEveryDrawAndLargeSystemsUseTheHeap)
{
    CTestAnimator* animator = WithDepths({4, 2});
    animator->ZSort(2);
    const unsigned before = m_pad.Used();
    animator->_Render(m_lights, CFloat(1.0f));
    EXPECT_EQ(before, m_pad.Used());
    // Throws from inside the draw, while the sort's entries are still on the pad, so they can only
    // be given back by unwinding.
    animator->onSortedDraw = [] { throw std::runtime_error("renderer failed"); };
    EXPECT_THROW(animator->_Render(m_lights, CFloat(1.0f)), std::runtime_error);
    EXPECT_EQ(before, m_pad.Used()) << "a throwing draw gives the room back";
    animator->onSortedDraw = [this] { EXPECT_GT(m_pad.Used(), 0u) << "a small sort takes the pad"; };
    animator->_Render(m_lights, CFloat(1.0f));

    // A capacity of 50,001 is needed to hold exactly 50,000 particles under the fill limit.
    CTestAnimator* large = new CTestAnimator("large", DynamicNode("large node"), 50001, 56, 2);
    // The depths repeat every 977 particles, so the sort also meets many equal keys. The check
    // below allows equal neighbours and asks for no order among them.
    for (unsigned i = 0; i < 50000; ++i)
        ASSERT_NE(nullptr, large->AddParticle(Spawn(CVector(0, 0, float(i % 977), 1))));
    large->ZSort(3);
    // Compares during the draw and not only after it, as a sort that used the pad and gave it back
    // would pass a later check.
    large->onSortedDraw = [this, before] { EXPECT_EQ(before, m_pad.Used()) << "too large for the pad"; };
    EXPECT_EQ(2u, large->_Render(m_lights, CFloat(1.0f)));
    ASSERT_EQ(50000u, large->depths.size());
    EXPECT_TRUE(std::is_sorted(large->depths.begin(), large->depths.end()));
    EXPECT_EQ(before, m_pad.Used());
}

TEST_F(SortTest, DrawingDropsWhatExpiresBeforeTheFramesMoment)
{
    CTestAnimator* animator = WithDepths({1, 2});
    // The first particle is 0.99 of the way through its life; 20 ms of a 1 s life puts it past the end.
    PutRecord(animator->Pool(), 0, 0.99f, 0, CVector(9, 8, 1, 1));
    // Frames of 10 ms with steps of 20 ms put the second frame halfway between two steps, which
    // gives the weight of 0.5 checked at the end.
    m_world->SetFixedTiming(20, 10);
    m_world->BeginFrame();
    m_world->Step();
    m_world->BeginFrame(); // t = 0.5: x = 0.02 × 1 × 0.5, so ages from 0.99 on go
    animator->_Render(m_lights, CFloat(1.0f));
    // Only the particle of age 0 is left: drawing itself removes from the ring and does not wait
    // for the next step.
    EXPECT_EQ(1u, animator->LiveCount());
    EXPECT_FLOAT_EQ(0.5f, animator->lastTiming.newWeight);
}

TEST_F(AnimatorTest, CopyKeepsTheSettingsButNoParticles)
{
    CTestAnimator* source = Animator(10);
    source->ZSort(3);
    source->FillLimit(0x8000);
    source->LifeTime(2.5f);
    source->Damping(3.0f);
    source->MoveParticles(false);
    source->AddParticle(Spawn(CVector(0, 0, 0, 1)));
    // Created without being made dynamic, so the last check can only pass if the copy did it.
    CTransformationNode* node = new CTransformationNode("copy node", m_world->WorldRoot(), CMatrix4x3(), CMatrix4x3());
    auto* copy = new CTestAnimator(*source, node, "copy");
    EXPECT_EQ(3, copy->ZSort());
    EXPECT_EQ(0x8000u, copy->FillLimit());
    EXPECT_EQ(2.5f, copy->LifeTime());
    EXPECT_EQ(0.4f, copy->ReciprocalLifeTime());
    // Damping is the setting that is not carried over: the source has 3 and the copy starts at 0.
    EXPECT_EQ(0.0f, copy->Damping());
    EXPECT_FALSE(copy->MoveParticles()) << "the motion flag is the source's";
    // The copy has no pool of its own yet, so it needs one before it can take particles.
    EXPECT_EQ(nullptr, copy->Pool());
    EXPECT_EQ(0u, copy->LiveCount());
    EXPECT_TRUE(copy->_Flags() & NGantrova::OBJECT_DYNAMIC_BOUNDS);
    EXPECT_TRUE(node->IsDynamic()) << "the copy makes its node dynamic";
}

// The values 3.5 and 0.25 are exact in binary, so they can be compared for equality after the trip
// through text. The reciprocal must again fit the life time that was read.
TEST_F(AnimatorTest, SceneAttributesReadBackAsSaved)
{
    CTestAnimator* animator = Animator(10);
    animator->LifeTime(3.5f);
    animator->Damping(0.25f);
    animator->ZSort(2);
    CXMLINode& saved = SavedAndRead(*animator);
    auto* read = new CTestAnimator(saved, DynamicNode("read node"), 4, 56, 2);
    EXPECT_EQ(3.5f, read->LifeTime());
    EXPECT_FLOAT_EQ(1.0f / 3.5f, read->ReciprocalLifeTime());
    EXPECT_EQ(0.25f, read->Damping());
    EXPECT_EQ(2, read->ZSort());
    EXPECT_EQ(animator->_Flags(), read->_Flags()) << "the flags come from the element";
}

// No ring is set, so the live count is 0 and the box still covers all three records. The capacity
// is 3 so that each record is one the test has written.
TEST_F(AnimatorTest, PoolBoundsCoverEveryRecord)
{
    CTestAnimator* animator = Animator(3);
    PutRecord(animator->Pool(), 0, 0, 0, CVector(1, -2, 3, 1));
    PutRecord(animator->Pool(), 1, 0, 0, CVector(-4, 5, 0, 1));
    PutRecord(animator->Pool(), 2, 0, 0, CVector(2, 0, -6, 0));
    CVector lo, hi;
    animator->PoolBounds(lo, hi);
    EXPECT_EQ(-4.0f, lo.x);
    EXPECT_EQ(-2.0f, lo.y);
    EXPECT_EQ(-6.0f, lo.z);
    // The w component is bounded like the others, and the third record's w of 0 gives the minimum.
    EXPECT_EQ(0.0f, lo.w);
    EXPECT_EQ(2.0f, hi.x);
    EXPECT_EQ(5.0f, hi.y);
    EXPECT_EQ(1.0f, hi.w);
    const CVector worldBefore = animator->_AABB().center;
    // Turns the corners into a centre and half extents: x is (-4 + 2) / 2 = -1 and the z extent (3
    // + 6) / 2 = 4.5. The centre's w is set to 1, where the mean of the corners would be 0.5.
    animator->LocalBoundsFromBox(lo, hi);
    EXPECT_EQ(-1.0f, animator->_Center().x);
    EXPECT_EQ(1.0f, animator->_Center().w);
    EXPECT_EQ(4.5f, animator->_SpcExt().z);
    EXPECT_EQ(worldBefore.x, animator->_AABB().center.x) << "the world box is left alone";
}
} // namespace
