// The cannon balls and the bursts they raise, on the real particle plug-in entered into a world with 40 ms
// steps, with effect files and textures the tests write.
#include "CannonBalls.h"
#include "BallHitTester.h"
#include "BattleFixture.h"
#include "ParticleBatch.h"
#include "Splash.h"
#include "TestAnimator.h"
#include "UserEmitter.h"
#include "UserForce.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
// Stands in for the collision map: it gives one fixed answer to every query and keeps the
// arguments, so a test can choose the verdict and then check what was asked.
class CFakeTester : public IBallHitTester
{
public:
    explicit CFakeTester(int answer) : m_answer(answer) {}
    int Test(int mapX, int mapY, std::uint8_t kind) override
    {
        asked.push_back({mapX, mapY, kind});
        return m_answer;
    }

    struct SAsk
    {
        int x, y;
        std::uint8_t kind;
    };
    std::vector<SAsk> asked;

private:
    int m_answer;
};

// Keeps every spawn record it is handed, as the renderer keeps no start age.
class CSpawnRecorder : public CTestAnimatorOf<CDynamicParticleAnimator>
{
public:
    CSpawnRecorder(CTransformationNode* parent) : CTestAnimatorOf("recorder", parent, 64, 56, 2) {}
    std::uint8_t* AddParticle(const SParticleSpawn& spawn) override
    {
        // The copy is kept before the base handles the spawn. The base's result is still returned,
        // so the caller writes into a real particle as usual.
        spawns.push_back(spawn);
        return CTestAnimatorOf::AddParticle(spawn);
    }
    std::vector<SParticleSpawn> spawns;
};

// Fixture that fires balls and hands them to the force by hand. A ball and its particle are tied
// by the slot number alone, which the particle carries in the bits of velocity.x.
class CannonBallsTest : public BattleEffectsTest
{
protected:
    // The slot lies in velocity.x as raw integer bits, not as a float value, so it must be copied
    // out. Slot 1 read as a float would be a tiny number near 0, and a conversion would turn it
    // into 0.
    static int SlotOf(const SParticle& p)
    {
        int slot = 0;
        std::memcpy(&slot, &p.velocity.x, sizeof slot);
        return slot;
    }
    // A particle standing for the slot's ball at the position, as the renderer hands it to the force.
    static SParticle BallParticle(int slot, const CVector& position)
    {
        // Starts with clear flags, so a dead flag found after Apply was set by Apply.
        SParticle p{};
        p.position = position;
        std::memcpy(&p.velocity.x, &slot, sizeof slot);
        return p;
    }
    void Fire(CCannonBalls& balls, const CVector& at, const CVector& velocity, std::uint32_t kind = 0)
    {
        // FireBall gets the address of the first component and reads on from there, w included, so
        // x, y, z and w must lie one after another in CVector.
        balls.FireBall(Root(), &at.x, &velocity.x, kind);
    }

    // No test here calls Create on this one, so a splash only waits in its entries and no particle
    // is made for it.
    CWaterSplash m_splash;
};

TEST_F(CannonBallsTest, CreateMakesTheGroupsRendererForceAndTheSharedFlashOnce)
{
    CCannonBalls first(&m_splash);
    // Create returns how many objects it had to make: here the group's renderer, its force and the
    // muzzle flash.
    EXPECT_EQ(3, first.Create(Root(), 2));
    EXPECT_EQ(0, first.Create(Root(), 2)) << "everything is found by name and type";
    CCannonBalls second(&m_splash);
    // Group 0 has names of its own, so a renderer and a force are made again, while the flash of
    // the first call is found and not counted.
    EXPECT_EQ(2, second.Create(Root(), 0)) << "the muzzle flash is shared by name";

    // The group number is appended to the names, for the renderer as for the force below, which
    // keeps the groups apart in one world.
    CBillBoardParticleRenderer* renderer = Renderer("CannonBalls2");
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(100u, renderer->Pool()->ParticleCount());
    EXPECT_FLOAT_EQ(8.0f, renderer->LifeTime());
    EXPECT_FLOAT_EQ(2.8f, renderer->Scale().x);
    EXPECT_FLOAT_EQ(2.8f, renderer->Scale().y);
    EXPECT_EQ(-10, renderer->Priority());
    EXPECT_STREQ("balls.bsd", renderer->EffectContainer(0)->Effect());
    EXPECT_NE(nullptr, renderer->EffectContainer(0)->Texture(0));
    CUserForce* force = GanAutoPtr<CUserForce>::Find("CannonBallsGrav2", Root());
    ASSERT_NE(nullptr, force);
    // The force holds the callback base of the object, whose address may differ from that of the
    // object itself, hence the cast.
    EXPECT_EQ(static_cast<NGantrova::CUserForceCallback*>(&first), force->Callback());
    EXPECT_EQ(2, first.Group());

    CBillBoardParticleRenderer* flash = Renderer(CMuzzleFlash::kRenderer);
    ASSERT_NE(nullptr, flash);
    EXPECT_EQ(20u, flash->Pool()->ParticleCount());
    EXPECT_FLOAT_EQ(0.3f, flash->LifeTime());
    EXPECT_FALSE(flash->MoveParticles());
    EXPECT_EQ(4u, flash->Orientation());
    EXPECT_FLOAT_EQ(-3.5f, flash->QuadCenter().y);
    EXPECT_FLOAT_EQ(4.0f, flash->Extends().y);
}

TEST_F(CannonBallsTest, CreateDropsTheKindsAndStartsTheShotCounterAgain)
{
    CCannonBalls balls(&m_splash);
    balls.Create(Root(), 1);
    balls.SetKindParams(3, 5.0f, 2.0f);
    Fire(balls, {0, 5, 0, 1}, {1, 0, 0, 0});
    EXPECT_EQ(1, balls.ShotCounter());
    // The group's objects exist already, yet the call still empties the kind list and sets the
    // counter to 0. Kind parameters must therefore be set after Create, or they are lost.
    balls.Create(Root(), 1);
    EXPECT_EQ(nullptr, balls.Kinds());
    EXPECT_EQ(0, balls.ShotCounter());
}

// One aimed shot. The offset is the target relative to the start, and the elevation is the
// expected launch angle in radians.
struct SAimCase
{
    const char* what;
    float offset[3];
    float speedScale; // 0: no kind node
    float elevation;
    // False when the offset has no x or z part; the velocity's x and z must then be exactly 0.
    bool horizontal;
};

TEST_F(CannonBallsTest, AimSolvesTheBallisticPathAndLaunchesAtSixty)
{
    // Half the arcsine of gravity times distance over the squared speed: 9.81 * 50 / 900 is 0.545,
    // its arcsine 0.5764, half of that 0.2882. The speed in this formula is 30 times the speed
    // scale, so scale 2 gives 60 squared, 3600, and a flatter shot.
    const float flat = 0.5f * std::asin(9.81f * 50 / 900);
    const float faster = 0.5f * std::asin(9.81f * 50 / 3600);
    // The offset (30, 0, 40) is 50 long. At 1000 away 9.81 * 1000 / 900 is 10.9, which has no
    // arcsine, so the shot goes up at 1.309, that is 75 degrees. A target straight above gets the
    // same angle.
    const SAimCase cases[] = {
        {"on the water 50 away", {30, 0, 40}, 0, flat, true},
        {"a kind node of speed scale 2", {30, 0, 40}, 2, faster, true},
        {"straight above", {0, 10, 0}, 0, 1.309f, false},
        {"out of reach", {1000, 0, 0}, 0, 1.309f, true},
    };
    // Pins the formula itself to a number worked out by hand, so that the expected values do not
    // rest on the expression alone.
    EXPECT_NEAR(0.28819f, flat, 1e-4f);
    for (const SAimCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // New balls for each case put the shot into slot 0 again, while the renderer stays in the
        // world and is found by the next Create.
        CCannonBalls balls(&m_splash);
        balls.Create(Root(), 0);
        if (c.speedScale)
            balls.SetKindParams(5, 9.81f, c.speedScale);
        const float start[3] = {1, 2, 3};
        // Bits 13 and 18 are set beside key 5 and must not hinder the search for the kind node:
        // the second case still gets speed scale 2.
        balls.FireAtTarget(Root(), 5 | 0x2000u | 0x40000u, start, c.offset);
        const CCannonBalls::SCannonBall& ball = balls.Ball(0);
        EXPECT_EQ(0u, ball.flags);
        const float* v = ball.velocity;
        // An arcsine taken outside its range would give NaN and spoil the whole velocity, which
        // the out-of-reach case would show here.
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(std::isfinite(v[i]));
        EXPECT_NEAR(c.elevation, std::asin(v[1] / 60), 1e-4f);
        // The small addend keeps the division below defined for the target straight above: d is
        // then about 0.003, and 0 / 0.003 is 0.
        const float d = std::sqrt(c.offset[0] * c.offset[0] + c.offset[2] * c.offset[2] + 0.00001f);
        // The velocity is 60 long in every case, whatever the speed scale. The sideways part is
        // shared out by direction: in the first case 60 * cos(0.2882) is 57.5, of which x gets 0.6
        // and z gets 0.8, so 34.5 and 46.0.
        const float across = 60 * std::cos(c.elevation);
        EXPECT_NEAR(across * c.offset[0] / d, v[0], 1e-2f);
        EXPECT_NEAR(across * c.offset[2] / d, v[2], 1e-2f);
        EXPECT_EQ(0.0f, v[3]);
        if (!c.horizontal)
        {
            EXPECT_EQ(0.0f, v[0]);
            EXPECT_EQ(0.0f, v[2]);
        }
        // The start has only three floats, so the w of 1 is filled in by FireAtTarget.
        EXPECT_EQ(1.0f, ball.current[3]);
        EXPECT_EQ(2.0f, ball.current[1]);
        EXPECT_EQ(0xFFFF8000u | 5u | 0x2000u, ball.kind) << "bits 0 to 14 kept, 15 to 31 set";
        EXPECT_FLOAT_EQ(c.speedScale ? c.speedScale : 1.0f, ball.speedScale);
        // c refers into the array, so the pointer difference is the case's index. The particles of
        // earlier cases are still in the shared renderer, hence index plus one.
        EXPECT_EQ(unsigned(&c - cases + 1), Renderer("CannonBalls0")->LiveCount()) << "one particle a shot";
        EXPECT_EQ(0u, Renderer(CMuzzleFlash::kRenderer)->LiveCount()) << "an aimed shot shows no flash";
    }
}

// The renderer is looked up before a slot is taken, so a failed lookup leaves the shot counter at
// 0.
TEST_F(CannonBallsTest, AimWithoutTheRendererThrowsTheLookupsExceptionAndTakesNoSlot)
{
    CCannonBalls balls(&m_splash);
    const float start[3] = {0, 0, 0};
    const float offset[3] = {10, 0, 0};
    unsigned id = 0;
    try
    {
        balls.FireAtTarget(Root(), 0, start, offset);
    }
    catch (NGantrova::IGenericException* e)
    {
        id = e->ErrorCode();
        // The exception is thrown as a pointer, so the catcher must release it, and only after the
        // code has been read.
        e->Delete();
    }
    EXPECT_EQ(unsigned(NGantrova::OBJECT_NOT_FOUND), id);
    EXPECT_EQ(0, balls.ShotCounter());
}

TEST_F(CannonBallsTest, FireBallKeepsTheGivenPathTagsTheKindAndShowsAUnitFlash)
{
    CCannonBalls balls(&m_splash);
    balls.Create(Root(), 0);
    balls.SetKindParams(7, 4.0f, 0.5f);
    // The kind's bits 12 to 14 are set too, yet node 7 is found. The stored word is 0xABCD0000 |
    // 7: bits 0 to 14 come from the node's key, the rest from the caller.
    Fire(balls, {1, 2, 3, 0.5f}, {0, 3, 4, 0}, 0xABCD7007u);
    const CCannonBalls::SCannonBall& ball = balls.Ball(0);
    EXPECT_EQ(0.5f, ball.current[3]) << "the caller's w";
    EXPECT_EQ(4.0f, ball.velocity[2]);
    EXPECT_EQ((0xABCD7007u & 0xFFFF8000u) | 7u, ball.kind) << "the node's key and the caller's bits 15 to 31";
    EXPECT_EQ(4.0f, ball.gravity);
    EXPECT_EQ(0.5f, ball.speedScale);

    // No node has this key, so the defaults 9.81 and 1 apply, and of 0x12345 only 0x10000 remains.
    Fire(balls, {0, 0, 0, 1}, {1, 0, 0, 0}, 0x12345u);
    EXPECT_EQ(0x12345u & 0xFFFF8000u, balls.Ball(1).kind) << "no node: only the caller's high bits";
    EXPECT_EQ(9.81f, balls.Ball(1).gravity);
    EXPECT_EQ(1.0f, balls.Ball(1).speedScale);

    const std::vector<SParticle> shots = Particles(Renderer("CannonBalls0"));
    ASSERT_EQ(2u, shots.size());
    EXPECT_EQ(0, SlotOf(shots[0]));
    EXPECT_EQ(1, SlotOf(shots[1]));
    EXPECT_EQ(0.0f, shots[1].velocity.y);
    const std::vector<SParticle> flashes = Particles(Renderer(CMuzzleFlash::kRenderer));
    ASSERT_EQ(2u, flashes.size());
    // The flash takes the direction of the shot at length 1: (0, 3, 4) is 5 long, which gives 0.6
    // and 0.8.
    EXPECT_FLOAT_EQ(0.6f, flashes[0].velocity.y);
    EXPECT_FLOAT_EQ(0.8f, flashes[0].velocity.z);
    EXPECT_FLOAT_EQ(3.0f, flashes[0].position.z);
}

// FireBall differs here from FireAtTarget: it does not throw without a renderer, but takes the
// slot and flies the ball unseen.
TEST_F(CannonBallsTest, FireBallWithoutTheRendererTakesASlotButShowsNothing)
{
    CCannonBalls balls(&m_splash);
    Fire(balls, {0, 5, 0, 1}, {1, 0, 0, 0});
    EXPECT_EQ(1, balls.ShotCounter());
    EXPECT_EQ(0u, balls.Ball(0).flags);
    EXPECT_EQ(nullptr, Renderer(CMuzzleFlash::kRenderer));
}

// Shot i goes to slot i modulo 200 while the counter runs on. Each shot's x velocity is its own
// number, so slot 0 holding 200 shows that shot 200 replaced shot 0.
TEST_F(CannonBallsTest, TheTwoHundredAndFirstShotTakesSlotZeroAgain)
{
    CCannonBalls balls(&m_splash);
    for (int i = 0; i < 201; ++i)
        Fire(balls, {0, 5, 0, 1}, {float(i), 0, 0, 0});
    EXPECT_EQ(201, balls.ShotCounter());
    EXPECT_EQ(200.0f, balls.Ball(0).velocity[0]);
    EXPECT_EQ(1.0f, balls.Ball(1).velocity[0]);
    EXPECT_EQ(199.0f, balls.Ball(199).velocity[0]);
}

TEST_F(CannonBallsTest, SetKindParamsTwiceWithOneKeyLeavesTwoNodesWithTheLatestValues)
{
    CCannonBalls balls(&m_splash);
    balls.SetKindParams(4, 1.0f, 2.0f);
    balls.SetKindParams(9, 7.0f, 7.0f);
    // The second call with key 4 overwrites the older node and also adds another, so a search gets
    // the same values whichever of the two it meets.
    balls.SetKindParams(4, 3.0f, 5.0f);
    std::vector<std::pair<int, std::pair<float, float>>> nodes;
    for (const CCannonBalls::SBallKind* k = balls.Kinds(); k; k = k->next)
        nodes.push_back({k->key, {k->gravity, k->speedScale}});
    const std::vector<std::pair<int, std::pair<float, float>>> expected = {
        {4, {3.0f, 5.0f}}, {9, {7.0f, 7.0f}}, {4, {3.0f, 5.0f}}};
    EXPECT_EQ(expected, nodes);
}

// The ball moves by the velocity it had before the step, and gravity is taken off for the next
// one. Height goes from 50 to 50 + 0.04 * 3 * 10 = 51.2, and the vertical speed from 10 to 9.2.
// The speed scale stretches the move, not the gravity.
TEST_F(CannonBallsTest, OneWorldStepFliesTheBallsOnTheirSlots)
{
    CCannonBalls balls(&m_splash);
    balls.Create(Root(), 0);
    balls.SetKindParams(2, 20.0f, 3.0f);
    Fire(balls, {10, 50, 20, 1}, {5, 10, -5, 0}, 2);
    CBillBoardParticleRenderer* renderer = Renderer("CannonBalls0");
    renderer->Simulate();

    const CCannonBalls::SCannonBall& ball = balls.Ball(0);
    EXPECT_FLOAT_EQ(10.0f - 0.04f * 20.0f, ball.velocity[1]) << "gravity per second times the step";
    // Age counts steps, not seconds: one step of 0.04 s adds 1.
    EXPECT_EQ(1.0f, ball.age);
    EXPECT_EQ(50.0f, ball.previous[1]);
    EXPECT_NEAR(10 + 0.04f * 3 * 5, ball.current[0], 1e-4f);
    EXPECT_NEAR(50 + 0.04f * 3 * 10, ball.current[1], 1e-4f);
    EXPECT_NEAR(20 - 0.04f * 3 * 5, ball.current[2], 1e-4f);
    const std::vector<SParticle> shots = Particles(renderer);
    ASSERT_EQ(1u, shots.size());
    EXPECT_NEAR(ball.current[1], shots[0].position.y, 1e-4f) << "the particle is where its slot is";
    EXPECT_EQ(0, SlotOf(shots[0]));
}

struct SEndCase
{
    const char* what;
    int answer; // -1: no tester
    float y;
    bool ends;
    bool splashes;
};

TEST_F(CannonBallsTest, TheEndTestAsksTheCollisionMapAndTheWater)
{
    // Below the water a ball ends whatever the tester says, but it splashes only on WATER or
    // without a tester. Above the water only STRIKE ends it.
    const SEndCase cases[] = {
        {"below, water", IBallHitTester::WATER, -1, true, true},
        {"below, nothing", IBallHitTester::NOTHING, -1, true, false},
        {"below, strike", IBallHitTester::STRIKE, -1, true, false},
        {"above, strike", IBallHitTester::STRIKE, 4, true, false},
        {"above, nothing", IBallHitTester::NOTHING, 4, false, false},
        {"above, water", IBallHitTester::WATER, 4, false, false},
        {"below, no tester", -1, -1, true, true},
        {"above, no tester", -1, 4, false, false},
    };
    for (const SEndCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CWaterSplash splash;
        CCannonBalls balls(&splash);
        CSplash& record = *Ships().Splash();
        // The record belongs to the ships and outlives a case, so it is cleared lest the last
        // splash be taken for this one.
        record.Clear();
        CFakeTester tester(c.answer);
        if (c.answer >= 0)
            balls.SetHitTester(&tester);
        // With no velocity the first step leaves the ball where it is, so the end test sees
        // exactly the height of the case.
        Fire(balls, {30, c.y, 60, 1}, {0, 0, 0, 0});
        SParticle p = BallParticle(0, CVector(30, c.y, 60, 1));
        SParticleSpan span{&p, 1, {}};
        balls.Apply(span, nullptr);
        // An end has to show in both places, on the particle and on the slot; with only one of
        // them set, ball and particle would no longer agree.
        EXPECT_EQ(c.ends, (p.flags & SParticle::FLAG_DEAD) != 0);
        EXPECT_EQ(c.ends, (balls.Ball(0).flags & CCannonBalls::kFree) != 0);
        EXPECT_EQ(c.splashes ? 1 : 0, splash.Entry(0).pending);
        EXPECT_EQ(c.splashes, record.IsSet());
        if (c.splashes)
        {
            EXPECT_FLOAT_EQ(c.y, splash.Entry(0).position[1]);
            EXPECT_EQ(30.0f, record.Position()[0]);
            EXPECT_FLOAT_EQ(c.y, record.Position()[1]);
            EXPECT_EQ(60.0f, record.Position()[2]);
        }
    }
}

TEST_F(CannonBallsTest, TheCollisionMapIsAskedAtTheBallsMapCell)
{
    CCannonBalls balls(&m_splash);
    CFakeTester tester(IBallHitTester::NOTHING);
    balls.SetHitTester(&tester);
    // 0x1234 lies wholly within bits 0 to 14, which are dropped when no node matches, so the
    // tester is asked with kind 0.
    Fire(balls, {100.7f, 5, 200.9f, 1}, {0, 0, 0, 0}, 0x1234u);
    SParticle p = BallParticle(0, CVector(100.7f, 5, 200.9f, 1));
    SParticleSpan span{&p, 1, {}};
    balls.Apply(span, nullptr);
    ASSERT_EQ(1u, tester.asked.size());
    // The fraction of 100.7 is cut off, not rounded up to 101.
    EXPECT_EQ(100, tester.asked[0].x);
    EXPECT_EQ(2233, tester.asked[0].y);
    EXPECT_EQ(0x00u, tester.asked[0].kind) << "no node: the kind word's low bits are clear";
}

TEST_F(CannonBallsTest, WhilePausedNothingMovesAndTheRecordIsKept)
{
    CCannonBalls balls(&m_splash);
    CSplash* record = Ships().Splash();
    const float before[4] = {7, 8, 9, 1};
    record->Set(before);
    Ships().SetPaused(1);
    Fire(balls, {0, -3, 0, 1}, {1, 1, 1, 0});
    SParticle p = BallParticle(0, CVector(0, -3, 0, 1));
    SParticleSpan span{&p, 1, {}};
    // During a pause Apply returns without ageing, moving or ending the ball, although it is below
    // the water, and without clearing the record.
    balls.Apply(span, nullptr);
    EXPECT_EQ(0.0f, balls.Ball(0).age);
    EXPECT_EQ(0u, balls.Ball(0).flags);
    EXPECT_EQ(-3.0f, p.position.y);
    EXPECT_TRUE(record->IsSet());
    EXPECT_EQ(7.0f, record->Position()[0]);

    Ships().SetPaused(0);
    // The same span serves again, as the pause left it untouched. The ball moves 0.04 * 1 in x, is
    // below the water with no tester, and so splashes.
    balls.Apply(span, nullptr);
    EXPECT_EQ(1.0f, balls.Ball(0).age);
    EXPECT_EQ(record, Ships().Splash()) << "one record for the ships' whole life";
    EXPECT_TRUE(record->IsSet());
    EXPECT_FLOAT_EQ(0.04f, record->Position()[0]) << "the splash moved the record";

    // A step without a splash clears it again.
    Fire(balls, {0, 10, 0, 1}, {0, 0, 0, 0});
    SParticle high = BallParticle(1, CVector(0, 10, 0, 1));
    SParticleSpan flying{&high, 1, {}};
    balls.Apply(flying, nullptr);
    EXPECT_EQ(record, Ships().Splash());
    EXPECT_FALSE(record->IsSet());
}

TEST_F(CannonBallsTest, WithoutAFacadeTheBallsFlyAndTellNobody)
{
    CCannonBalls balls(&m_splash);
    Ships().SetPaused(1);
    // The pause is seen through the facade, so without one the ships' pause has no effect. The
    // splash entry is still filled, as the balls reach it directly, but the ships' record is not.
    NGantrovaExtension::SetCurrentFacade(nullptr);
    Fire(balls, {0, -3, 0, 1}, {0, 0, 0, 0});
    SParticle p = BallParticle(0, CVector(0, -3, 0, 1));
    SParticleSpan span{&p, 1, {}};
    balls.Apply(span, nullptr);
    EXPECT_EQ(1.0f, balls.Ball(0).age) << "nothing pauses them";
    EXPECT_EQ(1, m_splash.Entry(0).pending) << "the splash is still queued";
    EXPECT_FALSE(Ships().Splash()->IsSet());
}

TEST_F(CannonBallsTest, RemoveMarkedBallsFreesExactlyTheMarkedSamplesSlots)
{
    CCannonBalls balls(&m_splash);
    for (int i = 0; i < 6; ++i)
        Fire(balls, {float(i), 5, 0, 1}, {0, 0, 0, 0});
    // Slot 2 ended before: the samples skip it.
    SParticle p = BallParticle(2, CVector(2, -1, 0, 1));
    // Slot 2 was fired at height 5, but its particle is handed in at -1 and the ball ends: the end
    // test goes by the particle's position.
    SParticleSpan span{&p, 1, {}};
    balls.Apply(span, nullptr);
    int count = 0;
    const CCannonBalls::SBallSample* samples = balls.GetLiveBalls(count);
    ASSERT_EQ(5, count);
    EXPECT_EQ(3.0f, samples[2].current[0]);
    // Samples 0 to 4 stand for slots 0, 1, 3, 4 and 5, so from the gap on the sample's index is
    // one less than its slot. Balls are marked by writing -1 into the kind of the handed-out
    // samples, and the removal must map these back to the slots.
    auto* marked = const_cast<CCannonBalls::SBallSample*>(samples);
    marked[1].kind = -1; // slot 1
    marked[3].kind = -1; // slot 4
    balls.RemoveMarkedBalls(0, 0);
    std::vector<int> live;
    for (int slot = 0; slot < CCannonBalls::kSlots; ++slot)
        if (!(balls.Ball(slot).flags & CCannonBalls::kFree))
            live.push_back(slot);
    EXPECT_EQ((std::vector<int>{0, 3, 5}), live);
}

TEST_F(CannonBallsTest, SplashesQueueEightAndTheirParticlesTakeTheStartAgesInTurn)
{
    CWaterSplash splash;
    EXPECT_EQ(2, splash.Create(Root(), 0));
    EXPECT_EQ(0, splash.Create(Root(), 0));
    CBillBoardParticleRenderer* renderer = Renderer("SplashRenderer");
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(100u, renderer->Pool()->ParticleCount());
    EXPECT_EQ(-50, renderer->Priority());
    EXPECT_EQ(32u, renderer->Animation().frames);
    EXPECT_FLOAT_EQ(27.5f, renderer->Scale().y);
    CUserEmitter* emitter = GanAutoPtr<CUserEmitter>::Find("SplashEmitter", Root());
    ASSERT_NE(nullptr, emitter);

    // There are eight entries, used in turn. The ninth splash, at x 80, comes back to entry 0,
    // finds it pending and is dropped, so the first position stays.
    for (int i = 0; i < 9; ++i)
    {
        const float at[4] = {float(10 * i), 0, 5, 0};
        splash.Splash(at);
    }
    EXPECT_EQ(0.0f, splash.Entry(0).position[0]) << "the ninth found entry 0 still waiting";
    EXPECT_EQ(1.0f, splash.Entry(0).position[3]);
    auto* recorder = new CSpawnRecorder(Root());
    // Emit spawns through the emitter it is given, so one tied to the recorder catches the bursts
    // in place of the renderer.
    auto* probe = new CUserEmitter("probe", NGantrova::SCreateUserEmitter{Root(), recorder, &splash});
    splash.Emit(probe, 0);
    const std::vector<SParticleSpawn>& drops = recorder->spawns;
    ASSERT_EQ(8u, drops.size());
    // The ages are not the index times 0.02: 0.06 is left out, so the fourth burst starts at 0.08.
    const float ages[8] = {0, 0.02f, 0.04f, 0.08f, 0.10f, 0.12f, 0.14f, 0.16f};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_NEAR(ages[i], drops[i].age, 1e-6f) << i;
        const float dx = drops[i].position.x - float(10 * i);
        const float dz = drops[i].position.z - 5;
        // Each burst is scattered within a radius of 2 around its splash, in x and z only; the
        // height stays 0.
        EXPECT_LE(std::sqrt(dx * dx + dz * dz), 2.0f + 1e-5f) << i;
        EXPECT_EQ(0.0f, drops[i].position.y);
        EXPECT_EQ(0.0f, drops[i].velocity.x);
        // Emitting clears the entry, which frees it for another splash and keeps the burst from
        // being added twice.
        EXPECT_EQ(0, splash.Entry(i).pending);
    }
    splash.Emit(probe, 0);
    EXPECT_EQ(8u, drops.size()) << "nothing pending, nothing added";

    // Through the renderer's own emitter the bursts land in the renderer.
    const float again[4] = {1, 0, 1, 1};
    splash.Splash(again);
    splash.Emit(emitter, 0);
    EXPECT_EQ(1u, renderer->LiveCount());

    CWaterSplash wreckage;
    // Group 3 uses other names and another effect than group 0, so both of its objects are new
    // although the splash's own already exist.
    EXPECT_EQ(2, wreckage.Create(Root(), 3));
    EXPECT_STREQ("Wreckage.bsd", Renderer("ExplosionRenderer3")->EffectContainer(0)->Effect());
}
TEST_F(CannonBallsTest, WaterRingsAreMadeOnceAndSpreadAtTwentyFromTheirPosition)
{
    CWaterRings rings;
    const float at[4] = {3, 0, 4, 0.25f};
    rings.Emit(Root(), at); // no renderer yet: nothing happens
    EXPECT_EQ(1, rings.Create(Root()));
    EXPECT_EQ(0, rings.Create(Root()));
    CBillBoardParticleRenderer* renderer = Renderer(CWaterRings::kRenderer);
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(0u, renderer->LiveCount());
    EXPECT_EQ(20u, renderer->Pool()->ParticleCount());
    EXPECT_EQ(8u, renderer->Orientation());
    EXPECT_EQ(128u, renderer->UpVectorSpace());
    EXPECT_EQ(1.0f, renderer->UpVector().y);
    EXPECT_EQ(1.0f, renderer->Direction().z);
    EXPECT_FLOAT_EQ(18.0f, renderer->Scale().y);
    EXPECT_FLOAT_EQ(4.0f, renderer->LifeTime());
    EXPECT_EQ(-1, renderer->Priority());
    EXPECT_STREQ("RingeAdd.bsd", renderer->EffectContainer(0)->Effect());
    EXPECT_NE(nullptr, renderer->EffectContainer(0)->Texture(1));
    rings.Emit(Root(), at);
    const std::vector<SParticle> made = Particles(renderer);
    ASSERT_EQ(1u, made.size());
    EXPECT_EQ(0.25f, made[0].position.w) << "the caller's w";
    EXPECT_EQ(4.0f, made[0].position.z);
    EXPECT_EQ(20.0f, made[0].velocity.z);
    EXPECT_EQ(0.0f, made[0].velocity.x);
}
TEST(ParticleParams, ResetRestoresEveryDefault)
{
    CParticleParams params;
    struct SValue
    {
        const char* what;
        float CParticleParams::*field;
        float value;
    };
    const SValue values[] = {
        {"smoke speed min", &CParticleParams::smokeSpeedMin, 10.0f},
        {"smoke speed max", &CParticleParams::smokeSpeedMax, 60.0f},
        {"smoke scale start", &CParticleParams::smokeScaleStart, 2.0f},
        {"smoke scale end", &CParticleParams::smokeScaleEnd, 24.0f},
        {"smoke life time", &CParticleParams::smokeLifeTime, 1.5f},
        {"smoke damping", &CParticleParams::smokeDamping, 2.0f},
        {"smoke rate", &CParticleParams::smokeRate, 100.0f},
        {"fire speed min", &CParticleParams::fireSpeedMin, 5.0f},
        {"fire speed max", &CParticleParams::fireSpeedMax, 20.0f},
        {"fire scale start", &CParticleParams::fireScaleStart, 2.0f},
        {"fire scale end", &CParticleParams::fireScaleEnd, 25.0f},
        {"fire life time", &CParticleParams::fireLifeTime, 5.0f},
        {"fire max angle", &CParticleParams::fireMaxAngle, 0.2f},
        {"fire birth rate per fire", &CParticleParams::fireBirthRatePerFire, 4.0f},
    };
    // No default is -1, so a field that Reset forgets would keep -1 and fail in the second loop.
    for (const SValue& v : values)
    {
        EXPECT_EQ(v.value, params.*v.field) << v.what << " at construction";
        params.*v.field = -1.0f;
    }
    params.puffParticles = 3;
    params.Reset();
    for (const SValue& v : values)
        EXPECT_EQ(v.value, params.*v.field) << v.what << " after Reset";
    // This count is not in the table, so it is checked by itself, and only after Reset.
    EXPECT_EQ(10, params.puffParticles);
}
} // namespace
