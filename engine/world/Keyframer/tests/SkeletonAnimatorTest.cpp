// The skeleton animator turning bone nodes between two poses, its set-up and its clones.
#include "SkeletonAnimator.h"
#include "AnimatorFixture.h"
#include "CreationRecords.h"

#include <cmath>

namespace
{
using SkeletonAnimatorTest = AnimatorFixture;

// Quaternion for a turn by angle radians about (x, y, z): the half angle's sine scales the axis
// and its cosine is w. The axis is not normalised here, so it must come in at unit length. A turn
// of 0.2 about z gives about (0, 0, 0.0998, 0.9950).
CQuaternion SkeletonTurn(float x, float y, float z, float angle)
{
    const float s = std::sin(angle / 2);
    return CQuaternion(x * s, y * s, z * s, std::cos(angle / 2));
}

// Compares component by component, so q and -q count as different although they turn a node alike.
// The blending test needs this to tell the start pose from its negated end.
void ExpectQuaternion(const CQuaternion& expected, const CQuaternion& actual, const std::string& what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-5) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-5) << what;
    EXPECT_NEAR(expected.w, actual.w, 1e-5) << what;
}

// Walks one animator through the set-up states: closed, opened, opened twice, stepped while open,
// closed, closed twice. The order matters, as each check relies on the state the one before it
// left.
TEST_F(SkeletonAnimatorTest, TheSetUpIsOpenedAndClosedInPairs)
{
    CTransformationNode* body = Node("Body");
    Node("Arm", body);
    auto* skeleton = new CSkeletonAnimator("Pose", body);
    EXPECT_EQ(0u, skeleton->AddBone("Arm"));
    const std::string notOpen = "SetupStart must be called first";
    struct SCase
    {
        const char* what;
        std::function<void()> call;
        const char* info;
    };
    const SCase closed[] = {
        {"SetBone", [&] { skeleton->SetBone(0, CQuaternion(), CQuaternion()); }, "SetupStart must be called first"},
        {"SetupEnd", [&] { skeleton->SetupEnd(); }, "SetupStart must be called first"},
    };
    for (const SCase& c : closed)
    {
        const auto [id, info] = AnimThrown(c.call);
        EXPECT_EQ(NGantrova::INVALID_OPERATION, id) << c.what;
        EXPECT_EQ(c.info, info) << c.what;
    }
    // The second SetupStart stores its start and duration before it throws, so 7 and 20 replace 5
    // and 10. The refusal does not close the set-up either: the AddBone and SetBone calls further
    // down still work in it.
    skeleton->SetupStart(5, 10);
    const auto [twice, twiceInfo] = AnimThrown([&] { skeleton->SetupStart(7, 20); });
    EXPECT_EQ(NGantrova::INVALID_OPERATION, twice);
    EXPECT_EQ("SetupStart may only be called once between an SetupStart/SetupEnd pair!", twiceInfo);
    EXPECT_EQ(7u, skeleton->StartTime()) << "already overwritten";
    EXPECT_EQ(20u, skeleton->Duration());
    const auto [pass, passInfo] = AnimThrown([&] { StepTo(0); });
    EXPECT_EQ(NGantrova::INVALID_OPERATION, pass);
    EXPECT_EQ("Invalid call to CSkeletonAnimator::Transform.\nSetupEnd has not been called.\n"
              "The Animator must not be transformed while performing data setup.",
              passInfo);
    // The same path may be added again; each call appends a bone and returns its index, here 1
    // after the 0 from above.
    EXPECT_EQ(1u, skeleton->AddBone("Arm")) << "bones may be added during a set-up";
    skeleton->SetBone(1, SkeletonTurn(0, 0, 1, 1), SkeletonTurn(0, 0, 1, 2));
    skeleton->SetupEnd();
    // The set-up was closed one line earlier, so this second close meets the same refusal as a
    // close without any start.
    EXPECT_EQ(NGantrova::INVALID_OPERATION, AnimThrown([&] { skeleton->SetupEnd(); }).first);
}

// An index past the last bone used to reach past the list.
TEST_F(SkeletonAnimatorTest, IndicesPastTheLastBoneAreRefused)
{
    CTransformationNode* body = Node("Body");
    Node("Arm", body);
    auto* skeleton = new CSkeletonAnimator("Pose", body);
    skeleton->AddBone("Arm");
    // SetBone also throws outside a set-up, with another id. Opening one first makes sure that the
    // index is what gets refused below.
    skeleton->SetupStart(0, 10);
    const CQuaternion turn = SkeletonTurn(1, 0, 0, 1);
    // With one bone the only valid index is 0, so 1 is the first one past the end and 5 lies well
    // beyond it.
    EXPECT_EQ(NGantrova::INDEX_OUT_OF_RANGE, AnimThrown([&] { skeleton->SetBone(1, turn, turn); }).first);
    EXPECT_EQ(NGantrova::INDEX_OUT_OF_RANGE, AnimThrown([&] { skeleton->Bone(1); }).first);
    EXPECT_EQ(NGantrova::INDEX_OUT_OF_RANGE, AnimThrown([&] { skeleton->BoneRotation(5); }).first);
    skeleton->SetupEnd();
    EXPECT_EQ(1u, skeleton->BoneCount());
    ExpectQuaternion(CQuaternion(), skeleton->BoneRotation(0), "the bone is untouched");
}

// Three ways for a path to miss: no object of that name, an object that is an animator and no
// node, and an empty path. Each must throw and leave the bone list empty.
TEST_F(SkeletonAnimatorTest, APathThatFindsNoNodeAddsNoBone)
{
    CTransformationNode* body = Node("Body");
    new CSkeletonAnimator("Other", Node("Arm", body));
    auto* skeleton = new CSkeletonAnimator("Pose", body);
    for (const char* path : {"Leg", "Arm|Other", ""})
    {
        const auto [id, info] = AnimThrown([&] { skeleton->AddBone(path); });
        EXPECT_EQ(NGantrova::OBJECT_NOT_FOUND, id) << path;
        EXPECT_EQ(std::string("The requested subobject ") + path + "does not exist.", info);
    }
    EXPECT_EQ(0u, skeleton->BoneCount());
}

TEST_F(SkeletonAnimatorTest, BonesTurnBetweenTheirPosesAndHoldTheEnd)
{
    CTransformationNode* body = Node("Body");
    CTransformationNode* arm = Node("Arm", body);
    CTransformationNode* hand = Node("Hand", arm);
    auto* skeleton = new CSkeletonAnimator("Pose", body);
    skeleton->AddBone("Arm");
    // Paths start at the animator's parent and name one child per step, parted by a bar, so the
    // hand is reached through the arm.
    skeleton->AddBone("Arm|Hand");
    const CQuaternion start = SkeletonTurn(0, 0, 1, 0.2f);
    // Negating all four components gives the same rotation with the opposite sign. That lets the
    // test see whether a value was blended or copied from the end pose.
    const CQuaternion opposite(-start.x, -start.y, -start.z, -start.w);
    skeleton->SetupStart(10, 20);
    skeleton->SetBone(0, start, SkeletonTurn(0, 0, 1, 1.2f));
    skeleton->SetBone(1, start, opposite);
    skeleton->SetupEnd();
    ExpectQuaternion(CQuaternion(), skeleton->BoneRotation(0), "SetupEnd with a duration leaves the rotations");
    struct SPoint
    {
        unsigned time;
        float armAngle;
        bool handAtEnd;
    };
    // The run lasts from 10 to 30. At 20 half of it is over, so the arm stands at 0.2 + 0.5 * (1.2
    // - 0.2) = 0.7; at 30 it reaches 1.2 and at 31 it stays there.
    const SPoint points[] = {{10, 0.2f, false}, {20, 0.7f, false}, {30, 1.2f, false}, {31, 1.2f, true}};
    for (const SPoint& p : points)
    {
        StepTo(p.time);
        const std::string what = "at " + std::to_string(p.time);
        ExpectQuaternion(SkeletonTurn(0, 0, 1, p.armAngle), skeleton->BoneRotation(0), what);
        // Opposite rotations blend to the start, at t = 1 too; past the run the end is taken as it is.
        ExpectQuaternion(p.handAtEnd ? opposite : start, skeleton->BoneRotation(1), what);
        const CMatrix4x3 armWorld = CMatrix4x3::Rotation(SkeletonTurn(0, 0, 1, p.armAngle));
        EXPECT_TRUE(AnimMatrixNear(armWorld, arm->FinalTrfm())) << what;
        // The hand turns in the turned arm; the bones' local matrices start from the identity in every pass.
        EXPECT_TRUE(AnimMatrixNear(AnimProduct(CMatrix4x3::Rotation(start), armWorld), hand->FinalTrfm())) << what;
    }
}

// Without a duration there is nothing to blend: SetupEnd itself writes the end rotation, and later
// steps keep applying it. The start pose, a default quaternion here, must not show at any of the
// checked times.
TEST_F(SkeletonAnimatorTest, DurationZeroAppliesTheEndFromSetupEndOn)
{
    CTransformationNode* body = Node("Body");
    CTransformationNode* arm = Node("Arm", body);
    auto* skeleton = new CSkeletonAnimator("Pose", body);
    skeleton->AddBone("Arm");
    const CQuaternion end = SkeletonTurn(1, 0, 0, 0.8f);
    skeleton->SetupStart(0, 0);
    skeleton->SetBone(0, CQuaternion(), end);
    skeleton->SetupEnd();
    ExpectQuaternion(end, skeleton->BoneRotation(0), "at SetupEnd");
    for (unsigned time : {0u, 5u})
    {
        StepTo(time);
        EXPECT_TRUE(AnimMatrixNear(CMatrix4x3::Rotation(end), arm->FinalTrfm())) << time;
    }
    EXPECT_TRUE(skeleton->IsFinished());
}

// Two bones may drive the same node, and their rotations are then combined instead of the last one
// winning. The turns are about different axes, x and z, so the product would differ if the order
// were swapped.
TEST_F(SkeletonAnimatorTest, TwoBonesOnOneNodeMultiplyInListOrder)
{
    CTransformationNode* body = Node("Body");
    CTransformationNode* arm = Node("Arm", body);
    auto* skeleton = new CSkeletonAnimator("Pose", body);
    skeleton->AddBone("Arm");
    skeleton->AddBone("Arm");
    const CQuaternion first = SkeletonTurn(1, 0, 0, 0.5f), second = SkeletonTurn(0, 0, 1, 1.0f);
    skeleton->SetupStart(0, 0);
    skeleton->SetBone(0, first, first);
    skeleton->SetBone(1, second, second);
    skeleton->SetupEnd();
    StepTo(1);
    EXPECT_TRUE(
        AnimMatrixNear(AnimProduct(CMatrix4x3::Rotation(first), CMatrix4x3::Rotation(second)), arm->FinalTrfm()));
}

// A cloned animator must point at the nodes of its own copied hierarchy, found again in the same
// bone order, and not at the nodes of the source.
TEST_F(SkeletonAnimatorTest, ACloneUnderACopiedHierarchyDrivesTheCopies)
{
    CTransformationNode* body = Node("Body");
    CTransformationNode* arm = Node("Arm", body);
    Node("Hand", arm);
    auto* skeleton = new CSkeletonAnimator("Pose", body);
    // The hand is listed before the arm, against the order of the hierarchy, so the index checks
    // below also prove that the clone keeps the list order. The arm's bone gets no pose and stays
    // unturned, which is why the copied hand's final matrix is the hand's turn alone.
    skeleton->AddBone("Arm|Hand");
    skeleton->AddBone("Arm");
    const CQuaternion turn = SkeletonTurn(0, 1, 0, 0.6f);
    skeleton->SetupStart(0, 0);
    skeleton->SetBone(0, turn, turn);
    skeleton->SetupEnd();
    // The copy of the body copies the arm and hand first, then the animator.
    auto* copy = dynamic_cast<CTransformationNode*>(body->Clone(Root(), "Copy", 1));
    ASSERT_NE(nullptr, copy);
    auto* copied =
        static_cast<CSkeletonAnimator*>(m_world->_FindObject("Copy|Pose", nullptr, NGantrova::RTTI_SKELETONANIMATOR));
    ASSERT_NE(nullptr, copied);
    ASSERT_EQ(2u, copied->BoneCount());
    auto* copiedHand = static_cast<CTransformationNode*>(
        m_world->_FindObject("Copy|Arm|Hand", nullptr, NGantrova::RTTI_TRANSFORMATIONNODE));
    EXPECT_EQ(copiedHand, copied->Bone(0));
    EXPECT_EQ(copiedHand->_ParentNode(), copied->Bone(1));
    ExpectQuaternion(turn, copied->BoneRotation(0), "the rotations are copied");
    EXPECT_EQ(1, copy->IsDynamic());
    // With the source switched off, the step moves only the copy; the source's hand must then
    // still have the default matrix.
    skeleton->Active(false);
    StepTo(1);
    EXPECT_TRUE(AnimMatrixNear(CMatrix4x3::Rotation(turn), copiedHand->FinalTrfm()));
    EXPECT_TRUE(AnimMatrixNear(CMatrix4x3(), static_cast<CTransformationNode*>(skeleton->Bone(0))->FinalTrfm()))
        << "the source's bones are left alone";
}

// Bones and start time are not saved. A loaded animator has its duration but an empty bone list,
// so the bones and poses have to be set up again after loading.
TEST_F(SkeletonAnimatorTest, ItSavesOnlyDurationAndIsMadeByItsCreator)
{
    CTransformationNode* body = Node("Body");
    Node("Arm", body);
    NGantrova::SCreateSkeletonAnimator record;
    record.parent = body;
    auto* skeleton = dynamic_cast<CSkeletonAnimator*>(m_world->CreateObject("Pose", 40, &record));
    ASSERT_NE(nullptr, skeleton);
    EXPECT_EQ(CBaseAnimator::FLAG_ANIMATOR, skeleton->Flags());
    skeleton->AddBone("Arm");
    skeleton->SetupStart(0, 250);
    skeleton->SetupEnd();
    // Moves the world's time to 4 before saving and loading. The loaded animator starts at that
    // time, as the start of 0 given above is not in the file.
    StepTo(4);
    const std::string first = Saved("body.xml", body);
    EXPECT_NE(std::string::npos, first.find("<Object Type=\".?AVCSkeletonAnimator@@\" Flags=\"131072\" "
                                            "Name=\"Pose\" Duration=\"250\"/>"))
        << first;
    // The original has to go first, or the lookup of "Body|Pose" could find it instead of the
    // loaded one.
    delete body;
    m_world->LoadScene("body.xml", Root());
    auto* loaded =
        static_cast<CSkeletonAnimator*>(m_world->_FindObject("Body|Pose", nullptr, NGantrova::RTTI_SKELETONANIMATOR));
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(0u, loaded->BoneCount());
    EXPECT_EQ(250u, loaded->Duration());
    EXPECT_EQ(4u, loaded->StartTime());
    // Saving the loaded body must give the same text as the first save, so nothing is lost or
    // added on the way through the file.
    EXPECT_EQ(first, Saved("again.xml", Root()->FirstObj()));
}
} // namespace
