// The basic animators on a world stepping one millisecond at a time: their time rule, the matrices they multiply
// into their node, their creators and their scene elements.
#include "BasicAnimator.h"
#include "AnimatorFixture.h"
#include "CreationRecords.h"
#include "UserAnimatorFunction.h"

#include <cmath>
#include <vector>

namespace
{
constexpr float kBasicPi = 3.14159265358979f;

using BasicAnimatorTest = AnimatorFixture;

// Written out by hand, like the fixture's matrices, so that the expected value does not come from
// the code under test.
CMatrix4x3 HandScale(float x, float y, float z)
{
    CMatrix4x3 m;
    m.m[0][0] = x, m.m[1][1] = y, m.m[2][2] = z;
    return m;
}

// The run from 10 ms for 20 ms: t at its start, halfway, at its end and one millisecond past it (the end value).
struct SRunPoint
{
    unsigned time;
    // The expected share of the run, (time - 10) / 20 held at 1: 20 ms gives 10 / 20 = 0.5, and 31
    // ms gives 21 / 20, held at 1.
    double t;
};
// 30 and 31 give the same value but differ in state: at 30 the elapsed 20 ms equal the duration
// and the run is still on, at 31 it is finished.
const SRunPoint kRunPoints[] = {{10, 0.0}, {20, 0.5}, {30, 1.0}, {31, 1.0}};

TEST_F(BasicAnimatorTest, RotationTurnsAboutItsAxisByTheInterpolatedAngle)
{
    // Axis 3 is none of x, y and z: the angle still runs, but the node keeps the identity, which
    // AnimAxis returns for it too.
    for (unsigned axis = 0; axis < 4; ++axis)
    {
        // StepTo only goes forward, so each axis needs a clock that is back at 0 before the run's
        // start at 10.
        NewWorld();
        CTransformationNode* node = Node("Turned");
        auto* animator = new CRotationAnimator("Turn", node, axis);
        animator->Setup(10, 20, 0.25f, 1.25f);
        for (const SRunPoint& point : kRunPoints)
        {
            StepTo(point.time);
            // From 0.25 to 1.25 the angle is 0.25 + 1.0 * 0.5 = 0.75 at 20 ms.
            const float angle = static_cast<float>(0.25 + 1.0 * point.t);
            EXPECT_NEAR(angle, animator->Angle(), 1e-6) << axis << " at " << point.time;
            EXPECT_TRUE(AnimMatrixNear(AnimAxis(axis, angle), node->FinalTrfm())) << axis << " at " << point.time;
            EXPECT_EQ(point.time > 30, animator->IsFinished()) << axis << " at " << point.time;
        }
    }
}

// Type 0 moves, type 1 scales and type 2 leaves the node alone while its value still runs. Halfway
// the vector is (3, 0, 5, 2).
TEST_F(BasicAnimatorTest, TranslationAndScaleInterpolateTheirVectors)
{
    const CVector from(1, 2, 3, 4), to(5, -2, 7, 0);
    for (unsigned type = 0; type < 3; ++type)
    {
        NewWorld();
        CTransformationNode* node = Node("Moved");
        auto* animator = new CTransScaleAnimator("Move", node, type);
        animator->Setup(10, 20, from, to);
        for (const SRunPoint& point : kRunPoints)
        {
            StepTo(point.time);
            const auto at = [&](float a, float b) { return static_cast<float>(a + (b - a) * point.t); };
            const CVector v(at(from.x, to.x), at(from.y, to.y), at(from.z, to.z), at(from.w, to.w));
            // w enters neither matrix, so it can only be checked on the animator's own value.
            EXPECT_NEAR(v.w, animator->Value().w, 1e-6) << type << " at " << point.time;
            const CMatrix4x3 expected = type == 0   ? AnimTranslation(v.x, v.y, v.z)
                                        : type == 1 ? HandScale(v.x, v.y, v.z)
                                                    : CMatrix4x3();
            EXPECT_TRUE(AnimMatrixNear(expected, node->FinalTrfm())) << type << " at " << point.time;
        }
    }
}

// The axis must have length 1 for the result to be a unit quaternion. Half the angle goes in, as a
// quaternion turn takes it: 0.4 about z gives z = sin 0.2, about 0.199, and w = cos 0.2, about
// 0.980.
CQuaternion AxisQuaternion(float x, float y, float z, float angle)
{
    const float s = std::sin(angle / 2);
    return CQuaternion(x * s, y * s, z * s, std::cos(angle / 2));
}

TEST_F(BasicAnimatorTest, SphericalInterpolationFollowsTheArcAndHoldsTheStartForEqualOrOppositeEnds)
{
    const CQuaternion start = AxisQuaternion(0, 0, 1, 0.4f);
    // All four signs turned give the same rotation, so start and opposite share one matrix
    // although their components differ.
    const CQuaternion opposite(-start.x, -start.y, -start.z, -start.w);
    struct SCase
    {
        const char* what;
        CQuaternion end;
        bool holdsStart;
    };
    // Equal and opposite ends have a dot product of 1 and -1, where the sine that spherical
    // interpolation divides by is 0. The start is expected for the whole run in both cases.
    const SCase cases[] = {
        {"a quarter turn further", AxisQuaternion(0, 0, 1, 0.4f + kBasicPi / 2), false},
        {"equal ends", start, true},
        {"opposite ends", opposite, true},
    };
    for (const SCase& c : cases)
    {
        NewWorld();
        CTransformationNode* node = Node("Turned");
        auto* animator = new CSphericalAnimator("Slerp", node);
        animator->Setup(10, 20, start, c.end);
        for (const SRunPoint& point : kRunPoints)
        {
            StepTo(point.time);
            // About z the blend is the turn by the blended angle.
            CQuaternion expected = start;
            // On the quarter turn the angle at 20 ms is 0.4 + pi / 4, about 1.185. Past the run
            // the end is expected as given, not a blend.
            if (!c.holdsStart)
                expected = point.time > 30 ? c.end : AxisQuaternion(0, 0, 1, 0.4f + kBasicPi / 2 * float(point.t));
            // For opposite ends z and w change sign between 30 and 31 ms, since the start is held
            // up to t = 1 and the end shown after it. The matrix stays the same through that
            // change.
            if (c.holdsStart && point.time > 30)
                expected = c.end;
            const CQuaternion& q = animator->Value();
            EXPECT_NEAR(expected.z, q.z, 1e-5) << c.what << " at " << point.time;
            EXPECT_NEAR(expected.w, q.w, 1e-5) << c.what << " at " << point.time;
            EXPECT_TRUE(AnimMatrixNear(CMatrix4x3::Rotation(expected), node->FinalTrfm()))
                << c.what << " at " << point.time;
        }
    }
}

TEST_F(BasicAnimatorTest, BezierAndHermiteCurvesGiveTheirPointsAndAnOtherKindKeepsItsValue)
{
    // Halfway a cubic Bezier curve weighs its points 1, 3, 3, 1 over 8: x = (0 + 3 + 9 + 4) / 8 =
    // 2 and y = (0 + 6 + 6 + 0) / 8 = 1.5.
    const CVector bezier[4] = {{0, 0, 0, 0}, {1, 2, 0, 0}, {3, 2, 0, 0}, {4, 0, 0, 0}};
    // Start 0, end 1 and both tangents 1 make a straight line: halfway the end adds 0.5 and the
    // tangents add 0.125 and -0.125, which cancel.
    const CVector hermite[4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    const CVector other[4] = {{1, 1, 1, 0}, {2, 2, 2, 0}, {3, 3, 3, 0}, {4, 4, 4, 0}};
    struct SCase
    {
        unsigned type;
        const CVector* points;
        CVector start, half, end, after;
    };
    const SCase cases[] = {
        {0, bezier, {0, 0, 0, 0}, {2, 1.5f, 0, 0}, {4, 0, 0, 0}, {4, 0, 0, 0}},
        {1, hermite, {0, 0, 0, 0}, {0.5f, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}},
        // The value made by Setup stays during the run; past it point 2 is shown.
        {2, other, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {3, 3, 3, 0}},
    };
    for (const SCase& c : cases)
    {
        NewWorld();
        CTransformationNode* node = Node("Curved");
        auto* animator = new CBezierHermiteAnimator("Curve", node, c.type);
        animator->Setup(10, 20, c.points[0], c.points[1], c.points[2], c.points[3]);
        EXPECT_EQ(c.type, animator->Type());
        const CVector expected[] = {c.start, c.half, c.end, c.after};
        // The columns start, half, end and after stand in the order of kRunPoints, so one index
        // serves both tables.
        for (int i = 0; i < 4; ++i)
        {
            StepTo(kRunPoints[i].time);
            const CVector& v = expected[i];
            EXPECT_TRUE(AnimMatrixNear(AnimTranslation(v.x, v.y, v.z), node->FinalTrfm()))
                << c.type << " at " << kRunPoints[i].time;
        }
    }
}

TEST_F(BasicAnimatorTest, DurationZeroShowsTheEndInEveryPassAndLoopingFollowsTheTime)
{
    CTransformationNode* node = Node("Held");
    auto* animator = new CTransScaleAnimator("Hold", node, 0);
    // The start at 3 lies between the times checked, to show that it does not matter without a
    // duration: the end (1, 2, 3) is shown at 0 as well, and the first vector never is.
    animator->Setup(3, 0, CVector(9, 9, 9, 0), CVector(1, 2, 3, 0));
    EXPECT_EQ(3.0f, animator->Value().z) << "Setup shows the end at once";
    for (unsigned time : {0u, 3u, 8u})
    {
        StepTo(time);
        EXPECT_TRUE(AnimMatrixNear(AnimTranslation(1, 2, 3), node->FinalTrfm())) << time;
        EXPECT_TRUE(animator->IsFinished()) << time;
        EXPECT_EQ(3u, animator->StartTime()) << "without the loop bit the start stays";
    }
    animator->Loop(true);
    EXPECT_EQ(CBaseAnimator::FLAG_LOOP, animator->IsLooping()) << "the bit itself";
    // With the loop bit a run of no length ends and begins anew in each pass, so the start time
    // follows the clock to 12 while the value stays at the end.
    StepTo(12);
    EXPECT_EQ(12u, animator->StartTime());
    EXPECT_TRUE(AnimMatrixNear(AnimTranslation(1, 2, 3), node->FinalTrfm()));
    animator->Loop(false);
    EXPECT_EQ(0u, animator->IsLooping());
}

TEST_F(BasicAnimatorTest, ALoopingAnimatorRestartsAtTheFirstPassAfterItsEnd)
{
    CTransformationNode* node = Node("Looped");
    auto* animator = new CRotationAnimator("Loop", node, 2);
    animator->Setup(0, 10, 0.0f, 1.0f);
    animator->Loop(true);
    // At 10 the elapsed time equals the duration but does not exceed it, so the loop has not
    // restarted yet.
    StepTo(10);
    EXPECT_NEAR(1.0f, animator->Angle(), 1e-6);
    EXPECT_EQ(0u, animator->StartTime()) << "t = 1 is still the run";
    // The step at 11 ends the run and shows the end; the frame at 11 then begins the new run at t = 0.
    while (!m_world->Step())
        m_world->BeginFrame();
    EXPECT_EQ(11u, m_world->StepTime());
    // The new run starts at the time of the pass that noticed the end, 11, and not at the exact
    // end, 10; the extra millisecond is not carried over.
    EXPECT_EQ(11u, animator->StartTime());
    // The start has moved already, but this pass still shows the end, so the last value is seen
    // before the jump back.
    EXPECT_NEAR(1.0f, animator->Angle(), 1e-6);
    EXPECT_TRUE(AnimMatrixNear(AnimAxis(2, 1.0f), node->FinalTrfm()));
    // The clock has not been stepped since: the frame's pass at 11 gives (11 - 11) / 10 = 0.
    m_world->BeginFrame();
    EXPECT_NEAR(0.0f, animator->Angle(), 1e-6);
    StepTo(16);
    // (16 - 11) / 10 = 0.5, counted from the moved start; from 10 it would be 0.6.
    EXPECT_NEAR(0.5f, animator->Angle(), 1e-6);
    EXPECT_FALSE(animator->IsFinished());
}

TEST_F(BasicAnimatorTest, TheLongestRunNeverEndsAndAWrappedEndIsPassedAsSoonAsTheTimeExceedsIt)
{
    CTransformationNode* node = Node("Timed");
    auto* endless = new CRotationAnimator("Endless", node, 2);
    // The elapsed time is an unsigned 32-bit number and cannot exceed this duration, so the run
    // has no end. Equal angles keep the value at 0.5 whatever the share of the run.
    endless->Setup(0, 0xFFFFFFFFu, 0.5f, 0.5f);
    auto* wrapped = new CTransScaleAnimator("Wrapped", Node("Other"), 0);
    // 16 ms before the clock wraps, 32 ms long: the end lies at 16.
    wrapped->Setup(0xFFFFFFF0u, 32, CVector(0, 0, 0, 0), CVector(32, 0, 0, 0));
    // In 32 bits 8 - 0xFFFFFFF0 is 24, so x = 32 * 24 / 32 = 24. A plain comparison of time and
    // start would take this run for one that has not begun.
    StepTo(8);
    EXPECT_FALSE(endless->IsFinished());
    EXPECT_NEAR(0.5f, endless->Angle(), 1e-6);
    EXPECT_FALSE(wrapped->IsFinished());
    EXPECT_NEAR(24.0f, wrapped->Value().x, 1e-4) << "8 ms after the wrap is 24 ms into the run";
    // 16 is the wrapped end itself, with 32 ms elapsed, and still belongs to the run; 17 is the
    // first time past it.
    StepTo(16);
    EXPECT_FALSE(wrapped->IsFinished());
    EXPECT_NEAR(32.0f, wrapped->Value().x, 1e-4);
    StepTo(17);
    EXPECT_TRUE(wrapped->IsFinished());
    EXPECT_FALSE(endless->IsFinished());
}

// A start that lies ahead used to make the elapsed time wrap, showing values far past the end.
TEST_F(BasicAnimatorTest, ARunThatHasNotBegunStandsAtItsStart)
{
    CTransformationNode* node = Node("Waiting");
    auto* animator = new CTransScaleAnimator("Later", node, 0);
    // At 5 ms the unsigned difference 5 - 20 would be 4294967281, far more than the duration of
    // 10. The run has to count as waiting and not as finished, which keeps x at 1.
    animator->Setup(20, 10, CVector(1, 0, 0, 0), CVector(3, 0, 0, 0));
    StepTo(5);
    EXPECT_FALSE(animator->IsFinished());
    EXPECT_TRUE(AnimMatrixNear(AnimTranslation(1, 0, 0), node->FinalTrfm()));
    StepTo(25);
    // Once begun it runs as usual: (25 - 20) / 10 = 0.5, so x = 1 + 2 * 0.5 = 2.
    EXPECT_TRUE(AnimMatrixNear(AnimTranslation(2, 0, 0), node->FinalTrfm()));
}

TEST_F(BasicAnimatorTest, AnimatorsUnderOneNodeComposeInListOrder)
{
    // The parent's offset along z shows that the animators' product is made first and the parent's
    // world matrix applied last.
    CTransformationNode* ship = Node("Ship", nullptr, AnimTranslation(0, 0, 10));
    CTransformationNode* node = Node("Turret", ship);
    auto* turn = new CRotationAnimator("Turn", node, 2);
    // Without a duration both animators show their ends in each pass, so the time of the step does
    // not matter here.
    turn->Setup(0, 0, 0, kBasicPi / 2);
    auto* move = new CTransScaleAnimator("Move", node, 0);
    move->Setup(0, 0, CVector(0, 0, 0, 0), CVector(1, 2, 3, 0));
    // The static ship's world matrix comes from an update.
    m_world->Update();
    StepTo(1);
    const CMatrix4x3 expected =
        AnimProduct(AnimProduct(AnimAxis(2, kBasicPi / 2), AnimTranslation(1, 2, 3)), AnimTranslation(0, 0, 10));
    EXPECT_TRUE(AnimMatrixNear(expected, node->FinalTrfm()));
    // The point (1, 0, 0) turns to (0, 1, 0) first, then moves.
    EXPECT_NEAR(1.0f, node->FinalTrfm().m[3][0] + node->FinalTrfm().m[0][0], 1e-5);
    // Row 3 plus row 0 is the image of (1, 0, 0): y = 2 + 1 = 3. Moving before turning would give
    // (2, 2, 3) and then (-2, 2, 3).
    EXPECT_NEAR(3.0f, node->FinalTrfm().m[3][1] + node->FinalTrfm().m[0][1], 1e-5);
    // The animators multiply into the local matrix, so it has to be the identity again before the
    // next pass; otherwise each pass would add to the result of the last.
    EXPECT_TRUE(node->_Flags() & CBaseObject::FLAG_LOCAL_IDENTITY) << "the local matrix is consumed by the pass";
}

TEST_F(BasicAnimatorTest, AnInactiveAnimatorAddsNothing)
{
    CTransformationNode* node = Node("Still");
    auto* move = new CTransScaleAnimator("Move", node, 0);
    // Without a duration an active animator would move the node in its first pass, so an identity
    // after one step shows that the inactive one was skipped.
    move->Setup(0, 0, CVector(0, 0, 0, 0), CVector(1, 2, 3, 0));
    move->Active(false);
    StepTo(1);
    EXPECT_TRUE(AnimMatrixNear(CMatrix4x3(), node->FinalTrfm()));
}

// Keeps what each call passed, in call order, so that back() is the latest pass. The animator is
// given only its address, so it has to live as long as steps are run.
class CRecordingFunction : public NGantrova::CUserAnimatorFunction
{
public:
    void Animate(ITransformationNode* node, float t) override
    {
        nodes.push_back(node);
        times.push_back(t);
    }
    std::vector<ITransformationNode*> nodes;
    std::vector<float> times;
};

TEST_F(BasicAnimatorTest, AUserAnimatorHandsItsNodeAndTheUnclampedTimeToItsCallback)
{
    CTransformationNode* node = Node("Ship");
    CRecordingFunction function;
    auto* animator = new CUserAnimator("User", node);
    animator->Function(&function);
    EXPECT_EQ(&function, animator->Function());
    animator->Setup(10, 20);
    StepTo(20);
    StepTo(40);
    // back() on an empty vector is undefined, so the test stops here if there was no call at all.
    ASSERT_FALSE(function.times.empty());
    EXPECT_EQ(node, function.nodes.back());
    // (40 - 10) / 20 = 1.5: unlike the other kinds, this one does not hold the time at 1 after its
    // run.
    EXPECT_FLOAT_EQ(1.5f, function.times.back()) << "past the run without the loop bit";
    EXPECT_TRUE(AnimMatrixNear(CMatrix4x3(), node->FinalTrfm())) << "the animator leaves the node alone";
    // Emptied so that the next value must come from a pass after 40; at 45 it is (45 - 10) / 20 =
    // 1.75.
    function.times.clear();
    StepTo(45);
    EXPECT_FLOAT_EQ(1.75f, function.times.back());

    // Without a duration there is nothing to divide by, and the callback gets 0.
    animator->Setup(0, 0);
    StepTo(50);
    EXPECT_EQ(0.0f, function.times.back()) << "Duration 0";
    animator->Loop(true);
    StepTo(52);
    EXPECT_EQ(0.0f, function.times.back());
    EXPECT_EQ(52u, animator->StartTime());

    animator->Loop(false);
    // The start at 60 lies ahead of the step at 55, where the time is held at 0 and does not go
    // negative.
    animator->Setup(60, 10);
    StepTo(55);
    EXPECT_EQ(0.0f, function.times.back()) << "a run that has not begun";
}

TEST_F(BasicAnimatorTest, AUserAnimatorWithoutACallbackThrowsWithItsName)
{
    CTransformationNode* node = Node("Ship");
    auto* animator = new CUserAnimator("Sailor", node);
    animator->Setup(5, 10);
    // Transform is called directly and no step is run, so the exception comes straight to
    // AnimThrown and not through the world's pass.
    const auto [id, info] = AnimThrown([&] { animator->Transform(); });
    EXPECT_EQ(NGantrova::NULL_POINTER_USAGE, id);
    EXPECT_NE(std::string::npos, info.find("UserAnimator: Sailor\n")) << info;
    // The failed call leaves the start time as Setup stored it.
    EXPECT_EQ(5u, animator->StartTime());
}

TEST_F(BasicAnimatorTest, CreatorsMakeEachKindUnderItsNodeAndMakeTheNodeDynamic)
{
    CTransformationNode* node = Node("Animated");
    NGantrova::SCreateRotationAnimator rotation;
    // 1 and not 0, so that a parameter lost on its way from the record to the animator would show
    // below.
    rotation.parameter = 1;
    rotation.parent = node;
    NGantrova::SCreateTransScaleAnimator transScale;
    transScale.parameter = 1;
    transScale.parent = node;
    NGantrova::SCreateSphericalAnimator spherical;
    spherical.parent = node;
    NGantrova::SCreateBezierHermiteAnimator curve;
    curve.parameter = 1;
    curve.parent = node;
    NGantrova::SCreateUserAnimator user;
    user.parent = node;
    struct SCase
    {
        int id;
        const void* record;
        const char* name;
    };
    const SCase cases[] = {{28, &rotation, "Rotation"},
                           {29, &transScale, "TransScale"},
                           {30, &spherical, "Spherical"},
                           {31, &curve, "Curve"},
                           {32, &user, "User"}};
    for (const SCase& c : cases)
    {
        IBaseObject* object = m_world->CreateObject(c.name, c.id, c.record);
        ASSERT_NE(nullptr, object) << c.name;
        EXPECT_EQ(c.name, WorldTestName(object));
        // The numbers 28 to 32 serve both as creation ids and as class kinds, which is why the id
        // can be cast here.
        EXPECT_TRUE(object->WhoAreYou(static_cast<NGantrova::RTTI>(c.id))) << c.name;
        EXPECT_TRUE(object->WhoAreYou(NGantrova::RTTI_BASEANIMATOR)) << c.name;
        EXPECT_TRUE(object->WhoAreYou(NGantrova::RTTI_BASEOBJECT)) << c.name;
        EXPECT_FALSE(object->WhoAreYou(NGantrova::RTTI_TRANSFORMATIONNODE)) << c.name;
        EXPECT_EQ(static_cast<ITransformationNode*>(node), object->ParentNode());
        // The whole flag word is compared: a new animator has no other bit set, the loop bit
        // included.
        EXPECT_EQ(CBaseAnimator::FLAG_ANIMATOR, object->Flags()) << c.name;
    }
    EXPECT_EQ(1, node->IsDynamic());
    // The node lists its animators in the order they were created, so the walk below follows the
    // table of cases.
    const IBaseObject* made = node->FirstObj();
    EXPECT_EQ(1u, dynamic_cast<const CRotationAnimator*>(made)->RotationType());
    made = made->NextObj();
    EXPECT_EQ(1u, dynamic_cast<const CTransScaleAnimator*>(made)->TransformType());
    // Two steps on, past the spherical animator, which has no parameter to check.
    made = made->NextObj()->NextObj();
    EXPECT_EQ(1u, dynamic_cast<const CBezierHermiteAnimator*>(made)->Type());

    // Without a node there is nothing to animate.
    for (int id : {28, 29, 30, 31, 32})
        EXPECT_EQ(NGantrova::NO_PARENT, AnimThrown([&] { m_world->CreateObject("None", id, nullptr); }).first) << id;
}

TEST_F(BasicAnimatorTest, AClonedAnimatorRunsTheSameUnderItsNewNode)
{
    CTransformationNode* node = Node("Source");
    auto* animator = new CBezierHermiteAnimator("Curve", node, 0);
    const CVector p[4] = {{0, 0, 0, 0}, {1, 2, 0, 0}, {3, 2, 0, 0}, {4, 0, 0, 0}};
    animator->Setup(10, 20, p[0], p[1], p[2], p[3]);
    animator->Loop(true);
    CTransformationNode* copy = Node("Copy");
    IBaseObject* clone = animator->Clone(copy, "Clone", 0);
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(1, copy->IsDynamic());
    EXPECT_EQ("Clone", WorldTestName(clone));
    // Clone was given 0 as flags, yet the copy has those of its source, with the loop bit among
    // them.
    EXPECT_EQ(animator->Flags(), clone->Flags());
    StepTo(20);
    // Timing and points came along: at 20 the copy is halfway, at the curve's (2, 1.5, 0), with no
    // Setup of its own.
    EXPECT_TRUE(AnimMatrixNear(AnimTranslation(2, 1.5f, 0), copy->FinalTrfm()));
    EXPECT_TRUE(AnimMatrixNear(node->FinalTrfm(), copy->FinalTrfm()));
}

// Each kind saved, read back and saved again writes the same text; the loaded run starts at the step time.
TEST_F(BasicAnimatorTest, EachKindSavesAndLoadsBackTheSame)
{
    CTransformationNode* node = Node("Animated");
    auto* rotation = new CRotationAnimator("Rotation", node, 2);
    rotation->Setup(0, 500, 0.5f, -1.5f);
    rotation->Loop(true);
    auto* move = new CTransScaleAnimator("Move", node, 1);
    move->Setup(0, 300, CVector(1, 1, 1, 0), CVector(2, 3, 4, 1));
    auto* spherical = new CSphericalAnimator("Spherical", node);
    spherical->Setup(0, 200, CQuaternion(), AxisQuaternion(1, 0, 0, 1.0f));
    auto* hermite = new CBezierHermiteAnimator("Hermite", node, 1);
    hermite->Setup(0, 100, CVector(0, 0, 0, 0), CVector(1, 0, 0, 0), CVector(1, 0, 0, 0), CVector(1, 0, 0, 0));
    // Without a callback it cannot run; it is saved with its flags all the same.
    (new CUserAnimator("User", node))->Active(false);
    // The runs were set up to start at 0; a step time of 7 makes a start taken at loading tell
    // itself apart from a stored one.
    StepTo(7);
    // Caught here so that a failed save reports the engine's info text; -100 stands for no
    // exception.
    const auto saved = AnimThrown([&] { Saved("animators.xml", node); });
    ASSERT_EQ(-100, saved.first) << saved.second;
    const std::string first = ReadFile("animators.xml");
    EXPECT_NE(std::string::npos, first.find("CurveType=\"1\"")) << first;
    // Takes the animators with it, so the loaded node is the root's first object and the searches
    // below cannot meet the old ones.
    delete node;
    m_world->LoadScene("animators.xml", Root());
    EXPECT_EQ(first, Saved("again.xml", Root()->FirstObj()));

    auto* loaded = static_cast<CTransformationNode*>(Root()->FirstObj());
    auto* loadedHermite = static_cast<CBezierHermiteAnimator*>(
        m_world->_FindObject("Hermite", loaded, NGantrova::RTTI_BEZIERHERMITEANIMATOR));
    ASSERT_NE(nullptr, loadedHermite);
    EXPECT_EQ(1u, loadedHermite->Type()) << "the kind is not taken for the class text";
    EXPECT_EQ(7u, loadedHermite->StartTime());
    EXPECT_EQ(100u, loadedHermite->Duration());
    EXPECT_EQ(1.0f, loadedHermite->ControlPoint3().x);
    auto* loadedRotation =
        static_cast<CRotationAnimator*>(m_world->_FindObject("Rotation", loaded, NGantrova::RTTI_ROTATIONANIMATOR));
    ASSERT_NE(nullptr, loadedRotation);
    EXPECT_EQ(-1.5f, static_cast<float>(loadedRotation->EndAngle()));
    EXPECT_EQ(CBaseAnimator::FLAG_LOOP, loadedRotation->IsLooping());
    EXPECT_EQ(1, loaded->IsDynamic());
}

TEST_F(BasicAnimatorTest, ElementsReadWholeNamesAndKeepDefaultsForWhatIsMissing)
{
    // The animators carry no Flags and few attributes. StartAxisX and RotationTypes each begin
    // with a real attribute's name and must not be read as it.
    Archive("few.xml",
            AnimScene("<Object Type=\".?AVCTransformationNode@@\" Flags=\"2\" Name=\"N\">\r\n<AttachedObjects>\r\n"
                      "<Object Type=\".?AVCBezierHermiteAnimator@@\" Name=\"B\" Duration=\"40\"/>\r\n"
                      "<Object Type=\".?AVCSphericalAnimator@@\" Name=\"S\" StartAxisX=\"1 0 0 0\"/>\r\n"
                      "<Object Type=\".?AVCRotationAnimator@@\" Name=\"R\" RotationTypes=\"2\" "
                      "EndAngle=\"2\"/>\r\n"
                      "</AttachedObjects>\r\n</Object>\r\n"));
    // Moves the clock off 0 before loading, so that the start time of 3 can only come from the
    // step time.
    StepTo(3);
    m_world->LoadScene("few.xml", Root());
    auto* curve = static_cast<CBezierHermiteAnimator*>(
        m_world->_FindObject("N|B", nullptr, NGantrova::RTTI_BEZIERHERMITEANIMATOR));
    ASSERT_NE(nullptr, curve);
    EXPECT_EQ(0u, curve->Type()) << "no CurveType is a Bezier curve";
    EXPECT_EQ(40u, curve->Duration());
    EXPECT_EQ(3u, curve->StartTime());
    EXPECT_EQ(CBaseAnimator::FLAG_ANIMATOR, curve->Flags());
    auto* spherical =
        static_cast<CSphericalAnimator*>(m_world->_FindObject("N|S", nullptr, NGantrova::RTTI_SPHERICALANIMATOR));
    ASSERT_NE(nullptr, spherical);
    EXPECT_EQ(1.0f, spherical->StartAxis().w) << "a longer name is not the attribute";
    // No step has run since loading, so the value has to be usable from the loading alone.
    EXPECT_EQ(1.0f, spherical->Value().w);
    auto* rotation =
        static_cast<CRotationAnimator*>(m_world->_FindObject("N|R", nullptr, NGantrova::RTTI_ROTATIONANIMATOR));
    ASSERT_NE(nullptr, rotation);
    EXPECT_EQ(0u, rotation->RotationType());
    // EndAngle stands right after the unknown name and is still read.
    EXPECT_EQ(2.0f, static_cast<float>(rotation->EndAngle()));
}
} // namespace
