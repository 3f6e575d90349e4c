/*
 * Checks how emitters turn elapsed time into particles, and where those particles start and fly.
 * Most cases attach an emitter to one shared test animator. Emit advances the emitter's
 * fixed-point clock by a step, works out how many particles are due and writes them into the
 * animator's ring, from which Live reads them back. Pool emitters also need a record index, which
 * comes from a walk, a draw or a callback. Later cases save, read back and clone emitters, and
 * delete either side of an attachment to show that the other lets go of it.
 */
#include "DirectionalEmitter.h"
#include "ErrorId.h"
#include "ParticleFixture.h"
#include "PoolEmitter.h"
#include "ResrcDynamicParticlePool.h"
#include "TestAnimator.h"
#include "UserEmitter.h"

#include <cmath>
#include <cstring>

namespace
{
using NGantrova::SCreateEmitter;
using NGantrova::SCreatePoolEmitter;
using NGantrova::SCreateUserEmitter;

// The stored positions and velocities of the live particles, in ring order.
std::vector<SParticle> Live(const CBaseParticleAnimator& animator)
{
    std::vector<SParticle> out;
    const unsigned capacity = animator.Pool()->ParticleCount();
    // Slot numbers wrap at the capacity: with a head of 998 and 1,000 slots, the particle at i = 3
    // comes from slot 1. With nothing alive the body, and so the division, is skipped.
    for (unsigned i = 0; i < animator.LiveCount(); ++i)
    {
        SParticle p;
        animator.Pool()->Read(&p, (animator.RingHead() + i) % capacity, 1);
        out.push_back(p);
    }
    return out;
}

// Rows of a matrix that takes the local z axis to world -y (and y to z), moved to (1, 2, 3).
CMatrix4x3 ZToMinusY()
{
    // Just the entries that differ from the identity are written, so the default matrix has to be
    // the identity. Rows 1 and 2 become (0, 0, 1) and (0, -1, 0), a rotation without mirroring.
    CMatrix4x3 m;
    m.m[1][1] = 0, m.m[1][2] = 1;
    m.m[2][1] = -1, m.m[2][2] = 0;
    m.m[3][0] = 1, m.m[3][1] = 2, m.m[3][2] = 3;
    return m;
}

class EmitterTest : public ParticleTest
{
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        // The node names matter, because cases find objects by paths such as "systems|system".
        // Separate nodes also let a case delete the animator's branch and keep the emitters.
        m_node = DynamicNode("emitters");
        m_animator = new CTestAnimator("system", DynamicNode("systems"), 1000, 56, 2);
    }
    // Ten pool records at x = 0 to 9.
    CResrcDynamicParticlePool* SourcePool(const char* name, unsigned count)
    {
        NGantrova::SCreateDynamicParticlePool record{count, 16, 0};
        auto* pool = static_cast<CResrcDynamicParticlePool*>(Get(name, CResrcDynamicParticlePool::kTypeId, &record));
        for (unsigned i = 0; i < count; ++i)
        {
            SParticle p;
            // x doubles as the record's number, so a test can tell from an emitted particle which
            // record it came from.
            p.position = CVector(float(i), 0, 0, 1);
            pool->Write(&p, i, 1);
        }
        return pool;
    }

    CTransformationNode* m_node = nullptr;
    CTestAnimator* m_animator = nullptr;
};

class CRecordingSpawn : public NGantrova::CSpawnCallback
{
public:
    int NextIndex(CPoolEmitter*, unsigned count) override
    {
        // The count is the number of records in the pool, not the number of particles due: a pool
        // of ten is reported as 10 for each particle.
        counts.push_back(count);
        return answer;
    }
    int answer = -1;
    std::vector<unsigned> counts;
};

class CRecordingUserEmitter : public NGantrova::CUserEmitterCallback
{
public:
    void Emit(CUserEmitter* emitter, unsigned activeTime) override
    {
        seen.push_back(activeTime);
        last = emitter;
    }
    std::vector<unsigned> seen;
    CUserEmitter* last = nullptr;
};

TEST_F(EmitterTest, GeneratorGivesTheReferenceOutputsOfItsSeeding)
{
    // The generator is shared, so a fresh one replaces the state that earlier draws left. Without
    // this the numbers would depend on which tests ran before.
    NParticleSystem::Random() = CParticleRandom();
    const std::uint32_t expected[] = {3510405877u, 4290933890u, 2191955339u, 564929546u, 152112058u};
    for (std::uint32_t value : expected)
        EXPECT_EQ(value, NParticleSystem::Random().Next());
}

TEST_F(EmitterTest, BirthRateCountsWholeParticlesPerStep)
{
    CPointEmitter emitter("point", SCreateEmitter{m_node, m_animator});
    EXPECT_FLOAT_EQ(30.0f, emitter.BirthRate());
    std::vector<int> emitted;
    for (int step = 1; step <= 4; ++step)
    {
        emitter.Emit(m_animator);
        // A 20 ms step is 0.02 × 65,536 = 1,310.72, cut to 1,310, and the clock adds up those cut
        // steps.
        EXPECT_EQ(1310u * unsigned(step), emitter.ActiveTimeFixed()) << step;
        emitted.push_back(emitter.ToEmit());
    }
    // The rate enters as 30 × 256 = 7,680 and the time without its low eight bits as 5, 10, 15 and
    // 20. The products shifted down by 16 give totals of 0, 1, 1 and 2; a step emits the
    // difference from the total before.
    EXPECT_EQ((std::vector<int>{0, 1, 0, 1}), emitted);
    EXPECT_EQ(2u, m_animator->LiveCount());

    emitter.BirthRate(0.3f);
    // 0.3 × 65,536 = 19,660.8 is rounded to 19,661, and dividing back gives 0.30000305, so a rate
    // is kept to the nearest 1/65,536.
    EXPECT_EQ(19661u, emitter.BirthRateFixed());
    EXPECT_EQ(0.30000305f, emitter.BirthRate());
}

// The product of rate and time in 32 bits wraps after about a minute at 1,000 particles a second.
TEST_F(EmitterTest, BirthRateKeepsCountingPastTheThirtyTwoBitProduct)
{
    CPointEmitter emitter("point", SCreateEmitter{m_node, nullptr});
    emitter.BirthRate(1000.0f);
    int total = 0;
    int lowest = 1000;
    for (int step = 0; step < 5000; ++step) // 100 s of 20 ms steps
    {
        emitter.Emit(nullptr);
        total += emitter.ToEmit();
        if (step > 0)
            lowest = std::min(lowest, emitter.ToEmit());
    }
    // The shifted time grows by 5 or 6 a step, so 19.5 or 23.4 particles fall due and a step never
    // gets fewer than 19. A wrapped product would make the total jump backwards.
    EXPECT_GE(lowest, 19) << "a step that emits nothing or a wrap";
    // 5,000 steps of 1,310: ((256,000) × (6,550,000 >> 8 = 25,585)) >> 16 = 99,941, a product of 6.5e9.
    EXPECT_EQ(99941, total);
}

TEST_F(EmitterTest, PointEmitterShootsAlongTheNodesZAxis)
{
    CTransformationNode* turned = DynamicNode("turned", ZToMinusY());
    CPointEmitter emitter("point", SCreateEmitter{turned, m_animator});
    emitter.BirthRate(500.0f);
    emitter.Speed(2.0f, 3.0f);
    emitter.Emit(m_animator);
    const std::vector<SParticle> live = Live(*m_animator);
    ASSERT_GE(live.size(), 5u);
    EXPECT_EQ(emitter.EmittedCount(), live.size());
    for (const SParticle& p : live)
    {
        EXPECT_EQ(1.0f, p.position.x);
        EXPECT_EQ(2.0f, p.position.y);
        EXPECT_EQ(3.0f, p.position.z);
        EXPECT_EQ(1.0f, p.position.w);
        EXPECT_EQ(0.0f, p.velocity.x);
        EXPECT_EQ(0.0f, p.velocity.z);
        EXPECT_EQ(0.0f, p.velocity.w);
        EXPECT_LE(-p.velocity.y, 3.0f);
        // The node turns its z axis to world -y, so the speed is the negated y part. A draw may
        // give the lower limit but not the upper one.
        EXPECT_GE(-p.velocity.y, 2.0f);
        EXPECT_LT(-p.velocity.y, 3.0f);
    }
    EXPECT_NE(live[0].velocity.y, live[1].velocity.y) << "speeds are drawn";
}

TEST_F(EmitterTest, DirectionalEmitterWithoutAnglesShootsAlongTheNodesYAxis)
{
    CTransformationNode* turned = DynamicNode("turned", ZToMinusY());
    CDirectionalEmitter emitter("cone", SCreateEmitter{turned, m_animator});
    emitter.BirthRate(250.0f);
    emitter.Speed(1.0f, 4.0f);
    emitter.Emit(m_animator);
    const std::vector<SParticle> live = Live(*m_animator);
    ASSERT_GE(live.size(), 3u);
    // Both emitters feed the same animator, and Live keeps ring order, so the second emitter's
    // particles begin at this index.
    const std::size_t first = live.size();
    for (const SParticle& p : live)
    {
        // The node's y axis is world z.
        EXPECT_NEAR(0.0f, p.velocity.x, 1e-6f);
        EXPECT_NEAR(0.0f, p.velocity.y, 1e-6f);
        EXPECT_GE(p.velocity.z, 1.0f);
        EXPECT_LT(p.velocity.z, 4.0f);
    }

    // A cone of a quarter turn spreads the directions, all at the speed drawn.
    CDirectionalEmitter wide("wide", SCreateEmitter{m_node, m_animator});
    wide.BirthRate(250.0f);
    // Equal limits fix the speed, so the length of a velocity can be checked whatever its
    // direction.
    wide.Speed(2.0f, 2.0f);
    wide.Angles(1.5707964f, 1.5707964f);
    wide.Emit(m_animator);
    const std::vector<SParticle> spread = Live(*m_animator);
    ASSERT_GT(spread.size(), first);
    for (std::size_t i = first; i < spread.size(); ++i)
    {
        const CVector& v = spread[i].velocity;
        EXPECT_NEAR(2.0f, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1e-5f);
        // The angle is measured from the y axis. At a quarter turn the y part is 2 ×
        // cos(1.5707964), nearly 0, which leaves the directions in the xz plane.
        EXPECT_NEAR(0.0f, v.y, 1e-5f);
    }
}

TEST_F(EmitterTest, PoolEmitterWalksThePoolAndStopsAtItsEnd)
{
    SourcePool("source", 10);
    CPoolEmitter emitter("pool", SCreatePoolEmitter{m_node, m_animator, "source"});
    // Bit 0 selects the walk through the pool, and bit 4 makes it stop at the end. More particles
    // are due than there are records, so one step gets there.
    emitter.ProcFlags(0x11);
    emitter.BirthRate(2000.0f); // 40 due a step
    emitter.Emit(m_animator);
    std::vector<float> xs;
    for (const SParticle& p : Live(*m_animator))
        xs.push_back(p.position.x);
    // Records 0 to 9 come out in order, then the last one once more as the walk meets the end and
    // stops. The other particles due in this step are dropped.
    EXPECT_EQ((std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9}), xs);
    EXPECT_EQ(1u, emitter.Stopped());
    emitter.Emit(m_animator);
    EXPECT_EQ(11u, m_animator->LiveCount()) << "a stopped emitter emits nothing";
    emitter.Restart();
    EXPECT_EQ(0, emitter.PoolIndex());
    EXPECT_EQ(0u, emitter.Stopped());
    emitter.Emit(m_animator);
    ASSERT_GT(m_animator->LiveCount(), 12u);
    EXPECT_EQ(0.0f, Live(*m_animator)[11].position.x) << "begins at 0 again";
    EXPECT_EQ(1.0f, Live(*m_animator)[12].position.x);
}

TEST_F(EmitterTest, PoolEmitterIndexRules)
{
    SourcePool("two", 2);
    CPoolEmitter random("random", SCreatePoolEmitter{m_node, nullptr, "two"});
    random.ProcFlags(2);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(0, random.NextPoolIndex(2));

    CPoolEmitter wrap("wrap", SCreatePoolEmitter{m_node, nullptr, "two"});
    wrap.ProcFlags(1);
    std::vector<int> indices;
    // The whole part of the 16.16 accumulator is the index returned, and the step is added
    // afterwards. The fifth call returns 0 and leaves 0x10000, the value that Restart must not
    // touch below while bit 0 is off.
    for (int i = 0; i < 5; ++i)
        indices.push_back(wrap.NextPoolIndex(2));
    EXPECT_EQ((std::vector<int>{0, 1, 0, 1, 0}), indices) << "without bit 4 the walk starts again";
    wrap.ProcFlags(0);
    wrap.Restart();
    EXPECT_EQ(0x10000u, wrap.StepAccumulator()) << "Restart needs bit 0";
    EXPECT_EQ(0, wrap.PoolIndex());
    wrap.NextPoolIndex(2);
    wrap.Restart();
    EXPECT_NE(0u, wrap.StepAccumulator());

    CPoolEmitter half("half", SCreatePoolEmitter{m_node, nullptr, "two"});
    half.ProcFlags(1);
    // 0x8000 is half a record per call. The accumulator runs 0, 0.5, 1, 1.5 and wraps at 2, so a
    // record is used twice before the next.
    half.StepAdd(0x8000);
    indices.clear();
    for (int i = 0; i < 5; ++i)
        indices.push_back(half.NextPoolIndex(2));
    EXPECT_EQ((std::vector<int>{0, 0, 1, 1, 0}), indices) << "half steps";
}

TEST_F(EmitterTest, SpawnCallbackDecidesTheIndexAndMinusOneEmitsNothing)
{
    SourcePool("source", 10);
    // Declared before the emitter that is given its address, so it is destroyed after that
    // emitter.
    CRecordingSpawn spawn;
    CPoolEmitter emitter("pool", SCreatePoolEmitter{m_node, m_animator, "source"});
    emitter.ProcFlags(4);
    emitter.SpawnCallback(&spawn);
    emitter.BirthRate(250.0f);
    emitter.Emit(m_animator);
    // Four particles fall due, as 64,000 × 5 >> 16 = 4. The answer -1 rejects them, yet the count
    // must advance, or they would be due again in the next step.
    EXPECT_EQ(0u, m_animator->LiveCount());
    ASSERT_GE(emitter.EmittedCount(), 3u) << "the count advances";
    EXPECT_EQ(std::vector<unsigned>(emitter.EmittedCount(), 10), spawn.counts);
    spawn.answer = 7;
    emitter.Emit(m_animator);
    const unsigned live = m_animator->LiveCount();
    ASSERT_GE(live, 3u);
    EXPECT_EQ(7.0f, Live(*m_animator)[0].position.x);
    spawn.answer = 10;
    emitter.Emit(m_animator);
    EXPECT_EQ(live, m_animator->LiveCount()) << "an index past the pool emits nothing";
}

TEST_F(EmitterTest, OnlyThePoolEmitterRestsWhileInactive)
{
    SourcePool("source", 10);
    CPoolEmitter pool("pool", SCreatePoolEmitter{m_node, m_animator, "source"});
    CPointEmitter point("point", SCreateEmitter{m_node, m_animator});
    pool.BirthRate(100.0f);
    point.BirthRate(100.0f);
    pool.Active(false);
    point.Active(false);
    // The inactive pool emitter leaves its clock alone, so it gathers no backlog while it rests.
    // The point emitter gets 25,600 × 5 >> 16 = 1 particle.
    pool.Emit(m_animator);
    point.Emit(m_animator);
    EXPECT_EQ(0u, pool.ActiveTimeFixed());
    EXPECT_EQ(1310u, point.ActiveTimeFixed());
    EXPECT_EQ(1u, point.EmittedCount());
    EXPECT_EQ(0u, pool.EmittedCount());
    EXPECT_EQ(1u, m_animator->LiveCount()) << "the point emitter keeps emitting";
    point.Active(true);
    EXPECT_EQ(0u, point.ActiveTimeFixed()) << "activation starts the count again";
    EXPECT_EQ(0u, point.EmittedCount());
}

TEST_F(EmitterTest, AttachingFailuresNameTheEmitter)
{
    CPointEmitter emitter("lost", SCreateEmitter{m_node, nullptr});
    SParticleCaught none = CatchParticleError([&] { emitter.AttachTo("emitters|nowhere"); });
    EXPECT_EQ(NGantrova::NO_PARENT, none.id);
    EXPECT_EQ("Emitter lost\nUnable To Attach to  emitters|nowhere\n", none.info);
    SParticleCaught notAnimator = CatchParticleError([&] { emitter.AttachTo("emitters|lost"); });
    EXPECT_EQ(NGantrova::NO_PARENT, notAnimator.id) << "an emitter is no animator";

    emitter.AttachTo("systems|system");
    EXPECT_EQ(m_animator, emitter.Animator());
    // The animator refuses an emitter it already holds, so its list keeps one entry for it instead
    // of two.
    SParticleCaught twice = CatchParticleError([&] { m_animator->AttachEmitter(&emitter); });
    EXPECT_EQ(NGantrova::INVALIDPARAM, twice.id);
    EXPECT_EQ("Emitter already attached\n", twice.info);
    EXPECT_EQ(1u, m_animator->Emitters().size());
}

TEST_F(EmitterTest, SavedEmitterReadsBackAndAClonesStartsAfresh)
{
    CDirectionalEmitter emitter("cone", SCreateEmitter{m_node, m_animator});
    emitter.BirthRate(12.5f);
    emitter.Speed(0.5f, 7.0f);
    emitter.Angles(0.25f, 0.75f);
    CMatrix4x4 turned;
    turned.m[0][0] = -1;
    emitter.EmitterMatrix(turned);
    // Moves the clock and the count off zero, so that the clone's zeros below prove a fresh start.
    emitter.Emit(m_animator);

    CXMLINode& saved = SavedAndRead(emitter);
    char animator[64] = "";
    saved.ExactAttribute(animator, "Animator");
    EXPECT_STREQ("system", animator);
    CTransformationNode* other = DynamicNode("other");
    auto* read = new CDirectionalEmitter(saved, other);
    EXPECT_EQ(12.5f, read->BirthRate());
    float lo = 0, hi = 0;
    read->Speed(&lo, &hi);
    EXPECT_EQ(0.5f, lo);
    EXPECT_EQ(7.0f, hi);
    read->Angles(&lo, &hi);
    EXPECT_EQ(0.25f, lo);
    EXPECT_EQ(0.75f, hi);
    EXPECT_EQ(m_animator, read->Animator()) << "attached by the saved path";

    auto* clone = dynamic_cast<CDirectionalEmitter*>(emitter.Clone(other, "copy", 0));
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(12.5f, clone->BirthRate());
    clone->Angles(&lo, &hi);
    EXPECT_EQ(0.75f, hi);
    EXPECT_EQ(1.0f, clone->EmitterMatrix()->m[0][0]) << "the identity emitter matrix";
    EXPECT_EQ(0u, clone->ActiveTimeFixed());
    EXPECT_EQ(0u, clone->EmittedCount());
    EXPECT_EQ(m_animator, clone->Animator());
    EXPECT_EQ(3u, m_animator->Emitters().size());
}

// A reader without a rate takes the default of 30, so a rate of 0 is written too.
TEST_F(EmitterTest, EveryBirthRateReadsBackAsSaved)
{
    CTransformationNode* other = DynamicNode("other");
    for (float rate : {0.0f, 30.0f, 12.5f})
    {
        SCOPED_TRACE(rate);
        CPointEmitter emitter("spout", SCreateEmitter{m_node, m_animator});
        // A rate of 30 would read back correctly even if it were not written, while 0 would come
        // back as 30.
        emitter.BirthRate(rate);
        CPointEmitter read(SavedAndRead(emitter), other);
        EXPECT_EQ(rate, read.BirthRate());
    }
}

TEST_F(EmitterTest, UserEmitterHandsTheStepToItsCallback)
{
    CRecordingUserEmitter callback;
    CUserEmitter emitter("user", SCreateUserEmitter{m_node, m_animator, &callback});
    emitter.Emit(m_animator);
    emitter.Emit(m_animator);
    EXPECT_EQ((std::vector<unsigned>{1310, 2620}), callback.seen);
    EXPECT_EQ(&emitter, callback.last);
    auto* clone = dynamic_cast<CUserEmitter*>(emitter.Clone(m_node, "user copy", 0));
    EXPECT_EQ(nullptr, clone->Callback());
}

// A pool state keeps the index under a key of its own; the step increment stays under "StepAdd".
TEST_F(EmitterTest, PoolStateReadsBackEveryValueAsSaved)
{
    SourcePool("source", 10);
    struct SCase
    {
        const char* what;
        unsigned walks; // steps of the walk before saving, which move the accumulator
        std::uint32_t stepAdd;
        int index;
    };
    const SCase cases[] = {{"index 7 and increment 2.0", 0, 0x20000, 7},
                           {"default step, increment 3.0", 0, 0x30000, 0},
                           {"step moved", 1, 0x10000, 3}};
    int serial = 0;
    for (const SCase& c : cases)
    {
        CPoolEmitter emitter("pool", SCreatePoolEmitter{m_node, nullptr, "source"});
        emitter.StepAdd(c.stepAdd);
        for (unsigned i = 0; i < c.walks; ++i)
            emitter.NextPoolIndex(10);
        emitter.PoolIndex(c.index);
        CXMLINode& saved = SavedAndRead(emitter);
        CPoolEmitter read(saved, DynamicNode(("read" + std::to_string(serial++)).c_str()));
        EXPECT_EQ(c.stepAdd, read.StepAdd()) << c.what;
        EXPECT_EQ(c.index, read.PoolIndex()) << c.what;
        EXPECT_EQ(emitter.StepAccumulator(), read.StepAccumulator()) << c.what;
        EXPECT_EQ(emitter.ProcFlags(), read.ProcFlags()) << c.what;
        ASSERT_NE(nullptr, read.Pool());
        EXPECT_STREQ("source", read.Pool()->ResrcName());
    }
    // Scenes that kept the index as a second "StepAdd".
    CXMLINode& old = Parsed("<Object Name=\"old\"><PoolState PoolResrc=\"source\" StepAdd=\"131072\" "
                            "StepAdd=\"5\"/></Object>");
    // 131,072 is 0x20000, an increment of 2.0, and the second attribute of that name is taken as
    // the index. XML forbids repeated attribute names, so this relies on a parser that keeps both.
    CPoolEmitter read(old, m_node);
    EXPECT_EQ(0x20000u, read.StepAdd());
    EXPECT_EQ(5, read.PoolIndex());
    CXMLINode& both = Parsed("<Object Name=\"both\"><PoolState StepAdd=\"131072\" StepAdd=\"5\" "
                             "PoolIndex=\"2\"/></Object>");
    CPoolEmitter wins(both, m_node);
    EXPECT_EQ(2, wins.PoolIndex()) << "\"PoolIndex\" wins";
}

TEST_F(EmitterTest, PoolEmitterOfAMissingPoolFailsWithItsName)
{
    CXMLINode& element = Parsed("<Object Name=\"nopool\"><PoolState PoolResrc=\"absent\"/></Object>");
    // A constructor that throws gets no call of its own destructor. The finished base parts are
    // destroyed and have to take the object off its node, which the lookup below confirms.
    SParticleCaught caught = CatchParticleError([&] { CPoolEmitter emitter(element, m_node); });
    EXPECT_EQ(NGantrova::NULL_POINTER_USAGE, caught.id);
    EXPECT_NE(std::string::npos, caught.info.find("Object: nopool\n")) << caught.info;
    EXPECT_EQ(nullptr, m_world->FindObject("emitters|nopool", nullptr, NGantrova::RTTI_BASEOBJECT));
}

// Each side may go first; neither calls the other afterwards.
TEST_F(EmitterTest, EmittersAndAnimatorsOutliveEachOther)
{
    CTransformationNode* holder = DynamicNode("holder");
    auto* emitter = new CPointEmitter("doomed", SCreateEmitter{holder, m_animator});
    // At this rate a particle falls due in the first step, so an emitter still being run after its
    // deletion would show in the live count.
    emitter->BirthRate(100.0f);
    EXPECT_EQ(1u, m_animator->Emitters().size());
    m_world->DeleteObject(holder);
    EXPECT_TRUE(m_animator->Emitters().empty());
    Frame();
    Frame();
    EXPECT_EQ(0u, m_animator->LiveCount());

    auto* survivor = new CPointEmitter("survivor", SCreateEmitter{m_node, m_animator});
    // Deleting the node deletes the animator, which clears the pointer its emitter holds. The
    // fixture's pointer has to be cleared by hand.
    m_world->DeleteObject(m_animator->_ParentNode());
    m_animator = nullptr;
    EXPECT_EQ(nullptr, survivor->Animator());
    survivor->Emit(survivor->Animator());
    Frame();
}
} // namespace
