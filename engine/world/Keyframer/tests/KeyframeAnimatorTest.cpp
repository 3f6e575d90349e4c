// Keyframe animators and key drivers over key files from the key writer in the test's archive: tracks, the
// transform about the pivots, visibility, driven channels and scene elements.
#include "KeyframeAnimator.h"
#include "AnimatorFixture.h"
#include "BasicAnimator.h"
#include "CreationRecords.h"
#include "KeyDriver.h"
#include "KeyWriter.h"

#include <cmath>
#include <cstring>

namespace
{
using NKeyWriter::Code;
using NKeyWriter::SKey;
using NKeyWriter::STrack;

constexpr float kKeyPi = 3.14159265358979f;

// A track of straight segments through the points.
STrack KeyLine(const char* code, const std::vector<std::pair<float, float>>& points)
{
    // Flags 0x1 leave the tangent types out of the record, so each key takes defaultType. Type 2
    // aims a key's tangents at its neighbours, which makes the segments straight and the expected
    // values plain linear interpolation. A track of one point gives that point's value at any
    // input.
    STrack track;
    track.code = Code(code);
    track.flags = 0x1;
    track.defaultType = 2;
    for (const auto& [time, value] : points)
        track.keys.push_back(SKey{time, value});
    return track;
}

// Four characters in memory order, as a key driver's channel and a source's TrackID are written.
std::uint32_t MemoryCode(const char* text)
{
    // Copying the bytes keeps the characters in memory order, whatever the byte order of the
    // machine. The text must hold at least four characters. Code() packs its characters the other
    // way round, which is why a saved TrackID made with Code("TnlX") reads "XlnT" while one made
    // here reads as typed. Don't swap the two helpers.
    std::uint32_t code;
    std::memcpy(&code, text, 4);
    return code;
}

// A point through a matrix, for row vectors.
CVector KeyPoint(const CMatrix4x3& m, float x, float y, float z)
{
    // The point counts as having w = 1, so the translation in row 3 is added in full.
    return CVector(x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
                   x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
                   x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2], 1);
}

// Tests put key files into the fixture's archive with KeyFile, hang animators on nodes with
// Animator, and then move the world's clock with StepTo, which takes milliseconds. Curves and
// local times are in seconds, so StepTo(500) stands for an input of 0.5. A channel's value is read
// after a step, because the step is what evaluates the tracks.
class KeyframeAnimatorTest : public AnimatorFixture
{
protected:
    // Mounts again after each file, so a test may add another file halfway through. Call it before
    // the TrackName or LoadScene that reads the file.
    void KeyFile(const std::string& name, const std::vector<STrack>& tracks)
    {
        NKeyWriter::SKeyFile file;
        file.tracks = tracks;
        m_files.Add(name, NKeyWriter::Write(file));
        m_files.Mount();
    }
    // Without keys the animator has no tracks, and its transform comes from BaseData alone. The
    // result is a plain pointer that tests don't delete themselves: it goes with its node or
    // through DeleteObject.
    CKeyframeAnimator* Animator(const char* name, CTransformationNode* node, const char* keys = nullptr)
    {
        auto* animator = new CKeyframeAnimator(name, node);
        if (keys)
            animator->TrackName(keys);
        return animator;
    }
};

// Four records hold three different codes, so three tracks remain. The repeated RotZ must be
// dropped, not merged or put in place of the first.
TEST_F(KeyframeAnimatorTest, TheFirstRecordOfACodeWinsAndTheResourceIsGivenBack)
{
    KeyFile("mast.kfr", {KeyLine("RotZ", {{0, 1}, {1, 2}}), KeyLine("Abcd", {{0, 9}}),
                         KeyLine("RotZ", {{0, 5}, {1, 6}}), KeyLine("TnlX", {{0, 3}})});
    CTransformationNode* node = Node("Mast");
    CKeyframeAnimator* animator = Animator("Mast", node, "mast.kfr");
    // The file is released as soon as TrackName returns, so the curves have to own their keys and
    // can't point into the file's data.
    EXPECT_FALSE(m_files.Manager().IsLoaded("mast.kfr"));
    ASSERT_EQ(3u, animator->_Tracks().size());
    EXPECT_EQ(1u, animator->_Tracks().count(Code("Abcd")));
    StepTo(500);
    // Halfway from 1 to 2. Had the second RotZ record won, this would be 5.5.
    EXPECT_NEAR(1.5f, *animator->Channel(Code("RotZ")), 1e-5);
    EXPECT_EQ(3.0f, *animator->Channel(Code("TnlX")));
    // A track is kept under any code, but only codes the animator knows as channels have a value
    // to point to. Callers must expect null here.
    EXPECT_EQ(nullptr, animator->Channel(Code("Abcd")));
    EXPECT_NEAR(0.5f, animator->_LocalTime(), 1e-6);

    // A second file adds only the codes not yet present.
    KeyFile("more.kfr", {KeyLine("RotZ", {{0, 7}}), KeyLine("SclY", {{0, 2}})});
    animator->TrackName("more.kfr");
    EXPECT_EQ(4u, animator->_Tracks().size());
    StepTo(501);
    // Still the first file's line, at 0.501 s. The RotZ key of the second file would give 7.
    EXPECT_NEAR(1.501f, *animator->Channel(Code("RotZ")), 1e-5);
    EXPECT_EQ(2.0f, *animator->Channel(Code("SclY")));
}

TEST_F(KeyframeAnimatorTest, RotationOrdersApplyTheFirstLetterFirst)
{
    const CVector zero(0, 0, 0, 0), one(1, 1, 1, 0);
    const CVector angles(0.3f, -0.7f, 1.1f, 0);
    // Each row lists the axes in the order they turn, 0 for x, 1 for y and 2 for z. Order 1, for
    // example, turns about y, then z, then x.
    const unsigned orders[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {1, 0, 2}, {2, 1, 0}};
    const float a[3] = {angles.x, angles.y, angles.z};
    for (unsigned order = 0; order < 8; ++order)
        for (unsigned zeroAxis = 0; zeroAxis < 3; ++zeroAxis)
        {
            // A fresh world for each pass starts the clock again, so StepTo(0) evaluates just this
            // one animator at time 0.
            NewWorld();
            CTransformationNode* node = Node("Turned");
            CKeyframeAnimator* animator = Animator("Turn", node);
            // Two angles not 0 at a time.
            float used[3] = {a[0], a[1], a[2]};
            // With one axis at 0 the other two still show which of them turns first, and each pair
            // of axes gets its turn over the three passes.
            used[zeroAxis] = 0;
            animator->BaseData(zero, CVector(used[0], used[1], used[2], 0), one, zero, zero, zero, zero, zero, order);
            StepTo(0);
            // For orders 6 and 7 this stays the default matrix: an order past the table turns
            // nothing, even with angles that are not 0. For the others the leftmost factor acts
            // first, since points are row vectors.
            CMatrix4x3 expected;
            if (order < 6)
                expected = AnimProduct(AnimProduct(AnimAxis(orders[order][0], used[orders[order][0]]),
                                                   AnimAxis(orders[order][1], used[orders[order][1]])),
                                       AnimAxis(orders[order][2], used[orders[order][2]]));
            EXPECT_TRUE(AnimMatrixNear(expected, node->FinalTrfm())) << "order " << order << " zero " << zeroAxis;
        }
    NewWorld();
    CTransformationNode* node = Node("Still");
    Animator("Still", node)->BaseData(zero, zero, one, zero, zero, zero, zero, zero, 5);
    StepTo(0);
    // The tolerance is 0 because angles of 0 must leave the matrix exactly as it is, without
    // rounding from sines and cosines.
    EXPECT_TRUE(AnimMatrixNear(CMatrix4x3(), node->FinalTrfm(), 0)) << "order 5 of zero angles";
}

TEST_F(KeyframeAnimatorTest, TheTransformTurnsAboutTheRotatePivotAndScalesAboutTheScalePivot)
{
    const CVector zero(0, 0, 0, 0), one(1, 1, 1, 0);
    CTransformationNode* node = Node("Turned");
    CKeyframeAnimator* animator = Animator("Turn", node);
    // The fifth argument is the rotate pivot. The point (2, 0, 0) lies 1 to the right of the pivot
    // (1, 0, 0), and a quarter turn about z carries that offset to (0, 1), giving (1, 1, 0). About
    // the origin it would land on (0, 2, 0).
    animator->BaseData(zero, CVector(0, 0, kKeyPi / 2, 0), one, zero, CVector(1, 0, 0, 0), zero, zero, zero, 0);
    StepTo(0);
    const CVector p = KeyPoint(node->FinalTrfm(), 2, 0, 0);
    EXPECT_NEAR(1.0f, p.x, 1e-5);
    EXPECT_NEAR(1.0f, p.y, 1e-5);
    EXPECT_NEAR(0.0f, p.z, 1e-5);

    // Scale 2 about (1, 0, 0), then both pivot translations and the translation.
    CTransformationNode* other = Node("Scaled");
    // The arguments are translation, rotation, scale, one left at zero here, rotate pivot, rotate
    // pivot translation, scale pivot, scale pivot translation and order. The point (2, 0, 0) is 1
    // from the scale pivot, so scaling takes it to x = 3. Adding 10 in x, 3 in y and 5 in z gives
    // (13, 3, 5).
    Animator("Scale", other)
        ->BaseData(CVector(0, 0, 5, 0), zero, CVector(2, 2, 2, 0), zero, zero, CVector(0, 3, 0, 0), CVector(1, 0, 0, 0),
                   CVector(10, 0, 0, 0), 0);
    StepTo(1);
    const CVector q = KeyPoint(other->FinalTrfm(), 2, 0, 0);
    EXPECT_NEAR(13.0f, q.x, 1e-5);
    EXPECT_NEAR(3.0f, q.y, 1e-5);
    EXPECT_NEAR(5.0f, q.z, 1e-5);
}

TEST_F(KeyframeAnimatorTest, VisibilitySwitchesTheNodesOtherObjectsOncePerCrossing)
{
    // The line falls from 1 to 0 over the first second and climbs back over the next. It stands at
    // 0.6 after 400 ms, 0.4 after 600 ms, 0.1 after 900 ms and 0.6 again after 1600 ms, so the
    // steps lie on both sides of one half.
    KeyFile("fade.kfr", {KeyLine("Visi", {{0, 1}, {1, 0}, {2, 1}})});
    CTransformationNode* node = Node("Flagged");
    CTransformationNode* flag = Node("Flag", node);
    auto* turn = new CRotationAnimator("Turn", node, 2);
    CKeyframeAnimator* animator = Animator("Fade", node, "fade.kfr");
    StepTo(400);
    EXPECT_EQ(1, flag->IsActive());
    StepTo(600);
    // The switch reaches both kinds of object on the node: the child node and the other animator.
    EXPECT_EQ(0, flag->IsActive());
    EXPECT_EQ(0, turn->IsActive());
    EXPECT_EQ(1, animator->IsActive()) << "not itself";
    // Switched on by hand, it stays on until the next crossing.
    flag->Active(true);
    StepTo(900);
    // The value is 0.1 here, but it was already low at the last step. Only a change of side
    // switches objects, so the setting made by hand survives.
    EXPECT_EQ(1, flag->IsActive());
    StepTo(1600);
    EXPECT_EQ(1, flag->IsActive());
    // The flag was on already, so it is this animator, off since 600 ms, that shows the upward
    // crossing took effect.
    EXPECT_EQ(1, turn->IsActive());
}

TEST_F(KeyframeAnimatorTest, ATrackCanFollowAnotherAnimatorsChannelOrAKeyDriver)
{
    KeyFile("leader.kfr", {KeyLine("TnlX", {{0, 0}, {1, 10}})});
    // These curves run over the source's value instead of time: y is twice the input and z is
    // minus the input, for inputs from 0 to 20.
    KeyFile("follower.kfr", {KeyLine("TnlY", {{0, 0}, {20, 40}}), KeyLine("TnlZ", {{0, 0}, {20, -20}})});
    CTransformationNode* node = Node("Ship");
    CKeyframeAnimator* leader = Animator("Leader", node, "leader.kfr");
    auto* wind = new CKeyDriver("Wind", node);
    wind->AddChannel(MemoryCode("Gust"), 0, 10);
    CKeyframeAnimator* follower = Animator("Follower", Node("Sail", node), "follower.kfr");
    // The path starts at the node that holds the animator. From Sail, ".." leads to Ship, where
    // both Leader and Wind hang.
    follower->Evaluator(Code("TnlY"), "..|Leader", Code("TnlX"));
    follower->Evaluator(Code("TnlZ"), "..|Wind", MemoryCode("Gust"));
    wind->Value(MemoryCode("Gust"), 3);
    StepTo(300);
    EXPECT_NEAR(3.0f, *leader->Channel(Code("TnlX")), 1e-5);
    // The leader's x at 0.3 s is 3, and the follower's curve makes 6 of it in the same step. On
    // local time it would be 0.6.
    EXPECT_NEAR(6.0f, *follower->Channel(Code("TnlY")), 1e-5) << "twice the leader's x";
    EXPECT_NEAR(-3.0f, *follower->Channel(Code("TnlZ")), 1e-5) << "minus the driver's value";
    wind->Value(MemoryCode("Gust"), 8);
    StepTo(301);
    EXPECT_NEAR(-8.0f, *follower->Channel(Code("TnlZ")), 1e-5);

    // Back on the local time.
    follower->Evaluator(Code("TnlY"), "", 0);
    StepTo(1000);
    // At 1 s the curve gives 2. Still tied to the leader, whose x is 10 by now, it would give 20.
    EXPECT_NEAR(2.0f, *follower->Channel(Code("TnlY")), 1e-5);
    EXPECT_TRUE(follower->_Tracks().at(Code("TnlY")).source.empty());
}

// A source deleted while a track follows it puts the track back on its own time; the name stays for the file.
TEST_F(KeyframeAnimatorTest, ASourceThatEndsLeavesTheTrackOnItsTime)
{
    KeyFile("leader.kfr", {KeyLine("TnlX", {{0, 0}, {1, 10}})});
    KeyFile("follower.kfr", {KeyLine("TnlY", {{0, 0}, {20, 40}}), KeyLine("TnlZ", {{0, 0}, {20, -20}})});
    CTransformationNode* node = Node("Ship");
    CKeyframeAnimator* leader = Animator("Leader", node, "leader.kfr");
    auto* wind = new CKeyDriver("Wind", node);
    wind->AddChannel(MemoryCode("Gust"), 0, 10);
    wind->Value(MemoryCode("Gust"), 3);
    CKeyframeAnimator* follower = Animator("Follower", Node("Sail", node), "follower.kfr");
    follower->Evaluator(Code("TnlY"), "..|Leader", Code("TnlX"));
    follower->Evaluator(Code("TnlZ"), "..|Wind", MemoryCode("Gust"));
    // This step runs with both sources alive, so the links are in use before the sources are
    // deleted.
    StepTo(300);
    EXPECT_NEAR(6.0f, *follower->Channel(Code("TnlY")), 1e-5);
    EXPECT_NEAR(-3.0f, *follower->Channel(Code("TnlZ")), 1e-5);

    // The tracks hold addresses of values inside these two objects. Deleting either must cut the
    // link, or the next step would read freed memory.
    m_world->DeleteObject(leader);
    m_world->DeleteObject(wind);
    StepTo(1000);
    EXPECT_NEAR(2.0f, *follower->Channel(Code("TnlY")), 1e-5) << "the local time, 1 s";
    EXPECT_NEAR(-1.0f, *follower->Channel(Code("TnlZ")), 1e-5);
    // The name outlives the link so that saving the scene still writes it. The owner is cleared,
    // which marks the track as running on local time.
    EXPECT_EQ("..|Leader", follower->_Tracks().at(Code("TnlY")).source);
    EXPECT_EQ(nullptr, follower->_Tracks().at(Code("TnlY")).inputOwner);
}

// A key file whose name holds blanks is read by its whole name.
TEST_F(KeyframeAnimatorTest, ATrackNameWithBlanksReadsBack)
{
    KeyFile("main mast.kfr", {KeyLine("TnlY", {{0, 0}, {1, 2}})});
    CTransformationNode* ship = Node("Ship");
    Animator("Mast", ship, "main mast.kfr");
    const std::string saved = Saved("ship.xml", ship);
    // The name must be followed directly by the line end, which shows that it was written whole
    // and not cut at the blank.
    EXPECT_NE(std::string::npos, saved.find("main mast.kfr\r\n")) << saved;
    // The first ship has to go before loading, so that the path "Ship|Mast" and the root's first
    // object can only mean the loaded one.
    delete ship;
    m_world->LoadScene("ship.xml", Root());
    auto* loaded =
        static_cast<CKeyframeAnimator*>(m_world->_FindObject("Ship|Mast", nullptr, NGantrova::RTTI_KEYFRAMEANIMATOR));
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(1u, loaded->_Tracks().size());
    EXPECT_EQ(saved, Saved("again.xml", Root()->FirstObj()));
}

// A source that is not there used to leave nothing to read; the track stays on its time and keeps the name.
TEST_F(KeyframeAnimatorTest, AMissingSourceOrChannelLeavesTheTrackOnItsTime)
{
    KeyFile("keys.kfr", {KeyLine("TnlY", {{0, 0}, {1, 1}}), KeyLine("TnlX", {{0, 0}, {1, 1}})});
    CTransformationNode* node = Node("Ship");
    CKeyframeAnimator* animator = Animator("A", node, "keys.kfr");
    CKeyframeAnimator* other = Animator("B", Node("Other", node));
    new CTransScaleAnimator("Plain", node, 0);
    // Three ways to miss: no object of that name, an object without that channel, and a track the
    // animator itself doesn't have. None of them may throw or upset the other tracks.
    animator->Evaluator(Code("TnlY"), "Nobody", 0);
    animator->Evaluator(Code("TnlX"), "Other|B", Code("Abcd"));
    animator->Evaluator(Code("RotX"), "Other|B", Code("TnlX"));
    StepTo(500);
    EXPECT_NEAR(0.5f, *animator->Channel(Code("TnlY")), 1e-5);
    EXPECT_NEAR(0.5f, *animator->Channel(Code("TnlX")), 1e-5);
    EXPECT_EQ("Nobody", animator->_Tracks().at(Code("TnlY")).source);
    EXPECT_EQ("Other|B", animator->_Tracks().at(Code("TnlX")).source);
    // An object of another kind leaves the track as it was.
    animator->Evaluator(Code("TnlX"), "Plain", Code("TnlX"));
    // Unlike a missing name, which is stored in case the object turns up, an object that is found
    // but can't serve as a source leaves the old name in place.
    EXPECT_EQ("Other|B", animator->_Tracks().at(Code("TnlX")).source);
    EXPECT_EQ(1u, other->_Tracks().size() + 1) << "the other animator has no tracks";
}

TEST_F(KeyframeAnimatorTest, ARunThatHasNotBegunStandsAtLocalTimeZero)
{
    KeyFile("keys.kfr", {KeyLine("TnlX", {{0, 2}, {1, 3}})});
    CKeyframeAnimator* animator = Animator("A", Node("Ship"), "keys.kfr");
    animator->StartTime(200);
    EXPECT_EQ(200u, animator->StartTime());
    StepTo(50);
    // 150 ms before the start the local time is held at 0 instead of running to -0.15, so the
    // track shows its value at time 0, which is 2.
    EXPECT_EQ(0.0f, animator->_LocalTime());
    EXPECT_EQ(2.0f, *animator->Channel(Code("TnlX")));
}

TEST_F(KeyframeAnimatorTest, AKeyDriverKeepsItsChannelsInCodeOrder)
{
    auto* driver = new CKeyDriver("Drive", Node("Ship"));
    driver->AddChannel(MemoryCode("Wind"), 2, 50);
    driver->AddChannel(MemoryCode("Aaaa"), -1, 1);
    // Adding a code that exists already changes nothing: there are still two channels, and Wind
    // keeps its value of 2 and not 7.
    driver->AddChannel(MemoryCode("Wind"), 7, 70);
    ASSERT_EQ(2u, driver->ChannelCount());
    unsigned code = 0;
    float min = 0, max = 0;
    driver->ChannelInfo(0, code, min, max);
    // Channels are sorted by the code as a number, not by the text or the order of adding. Taking
    // the smaller of the two keeps the test independent of the byte order.
    EXPECT_EQ(std::min(MemoryCode("Wind"), MemoryCode("Aaaa")), code);
    driver->ChannelInfo(1, code, min, max);
    EXPECT_EQ(std::max(MemoryCode("Wind"), MemoryCode("Aaaa")), code);
    EXPECT_EQ(2.0f, *driver->ValueAddress(MemoryCode("Wind"))) << "Value starts at Min";
    // Valid indices run from 0 to ChannelCount() - 1, so 2 is the first that throws.
    EXPECT_EQ(NGantrova::INDEX_OUT_OF_RANGE, AnimThrown([&] { driver->ChannelInfo(2, code, min, max); }).first);
    driver->Value(MemoryCode("None"), 4);
    // All unknown codes share one slot, so a value written under "None" comes back under "Else".
    // ValueAddress therefore gives a usable address even for a code without a channel, and a
    // non-null result doesn't prove that the channel exists.
    EXPECT_EQ(4.0f, *driver->ValueAddress(MemoryCode("Else"))) << "the spare slot";
    driver->Value(MemoryCode("Wind"), 9);
    EXPECT_EQ(9.0f, *driver->ValueAddress(MemoryCode("Wind")));
    // A driver can't be cloned. Code that copies objects must cope with null.
    EXPECT_EQ(nullptr, driver->Clone(Root(), "Copy", 0));
    EXPECT_TRUE(driver->WhoAreYou(NGantrova::RTTI_KEYDRIVER));
    EXPECT_FALSE(driver->WhoAreYou(NGantrova::RTTI_BASEANIMATOR));
}

TEST_F(KeyframeAnimatorTest, SavedAndReadBackItSavesTheSameText)
{
    KeyFile("mast.kfr",
            {KeyLine("RotZ", {{0, 0}, {1, 1}}), KeyLine("TnlY", {{0, 0}, {1, 2}}), KeyLine("TnlX", {{0, 0}, {1, 2}})});
    CTransformationNode* ship = Node("Ship");
    auto* driver = new CKeyDriver("Wind", ship);
    driver->AddChannel(MemoryCode("Gust"), 1.5f, 100);
    driver->AddChannel(MemoryCode("Calm"), 0, 20);
    driver->Value(MemoryCode("Calm"), 0.25f);
    CTransformationNode* mast = Node("Mast", ship);
    CKeyframeAnimator* animator = Animator("Mast", mast, "mast.kfr");
    animator->BaseData(CVector(1, 0, 0, 0), CVector(0, 0.5f, 0, 0), CVector(1, 1, 1, 0), CVector(0, 0, 0, 0),
                       CVector(0, 0, 0, 0), CVector(0, 0, 2, 0), CVector(0, 0, 0, 0), CVector(0, 0, 0, 0), 3);
    animator->Evaluator(Code("TnlY"), "..|Wind", MemoryCode("Gust"));
    // No object called Later exists yet, so only the name is stored. It has to survive saving and
    // be linked after loading.
    animator->Evaluator(Code("TnlX"), "..|Later", Code("TnlX"));
    animator->Loop(true);
    // Loaded after the animator that follows it.
    Animator("Later", ship, "mast.kfr");
    const std::string first = Saved("ship.xml", ship);
    // The two TrackIDs differ in byte order: the driver's code was built in memory order and reads
    // as typed, the animator's channel code comes out reversed.
    EXPECT_NE(std::string::npos, first.find("FourCC=\"TnlY\" Name=\"..|Wind\" TrackID=\"Gust\"")) << first;
    EXPECT_NE(std::string::npos, first.find("FourCC=\"TnlX\" Name=\"..|Later\" TrackID=\"XlnT\"")) << first;
    // Max is missing here because 100 is the default, and Calm below has no Min because 0 is. A
    // change to either default would alter what existing scene files mean.
    EXPECT_NE(std::string::npos, first.find("<Channel FourCC=\"Gust\" Value=\"+1.500000\" Min=\"+1.500000\"/>"))
        << first;
    EXPECT_NE(std::string::npos, first.find("<Channel FourCC=\"Calm\" Value=\"+0.250000\" Max=\"+20.000000\"/>"))
        << first;
    // Of the pivot vectors only the one that isn't zero is written.
    EXPECT_NE(std::string::npos,
              first.find("<Pivot RotatePivotTranslate=\"+0.000000 +0.000000 +2.000000 +0.000000 \"/>"))
        << first;
    EXPECT_NE(std::string::npos, first.find("mast.kfr\r\n")) << first;
    delete ship;
    m_world->LoadScene("ship.xml", Root());
    // Comparing the whole text catches a property that is saved but not read back, or that is read
    // in a changed form.
    EXPECT_EQ(first, Saved("again.xml", Root()->FirstObj()));

    auto* loadedDriver =
        static_cast<CKeyDriver*>(m_world->_FindObject("Ship|Wind", nullptr, NGantrova::RTTI_KEYDRIVER));
    ASSERT_NE(nullptr, loadedDriver);
    unsigned code = 0;
    float min = 0, max = 0;
    // Index 1 is Gust although it was added first, since its code is the larger of the two.
    loadedDriver->ChannelInfo(1, code, min, max);
    EXPECT_EQ(MemoryCode("Gust"), code);
    EXPECT_EQ(100.0f, max) << "Max 100 is left out and read back";
    EXPECT_EQ(1.5f, min);
    auto* loaded = static_cast<CKeyframeAnimator*>(
        m_world->_FindObject("Ship|Mast|Mast", nullptr, NGantrova::RTTI_KEYFRAMEANIMATOR));
    ASSERT_NE(nullptr, loaded);
    auto* later =
        static_cast<CKeyframeAnimator*>(m_world->_FindObject("Ship|Later", nullptr, NGantrova::RTTI_KEYFRAMEANIMATOR));
    // Later comes after Mast in the file, so it doesn't exist when Mast's tracks are read.
    // Comparing addresses shows a live link to Later's channel, which a matching name alone would
    // not.
    EXPECT_EQ(later->Channel(Code("TnlX")), loaded->_Tracks().at(Code("TnlX")).input)
        << "a source read after the animator is linked once the file is read";
    EXPECT_EQ(loadedDriver->ValueAddress(MemoryCode("Gust")), loaded->_Tracks().at(Code("TnlY")).input);
}

// Reading "RotatePivot" used to find "RotatePivotTranslate" when the shorter one was left out.
TEST_F(KeyframeAnimatorTest, PivotsAreReadByTheirWholeNames)
{
    Archive("pivot.xml",
            AnimScene("<Object Type=\".?AVCTransformationNode@@\" Flags=\"2\" Name=\"N\">\r\n<AttachedObjects>\r\n"
                      "<Object Type=\".?AVCKeyframeAnimator@@\" Name=\"K\">\r\n"
                      "<Pivot RotatePivotTranslate=\"1 0 0 0\" ScalePivotTranslate=\"0 0 3 0\"/>\r\n"
                      "<BaseData Rotate=\"0 0 1.5707963 0\" Scale=\"2 2 2 0\"/>\r\n"
                      "</Object>\r\n</AttachedObjects>\r\n</Object>\r\n"));
    m_world->LoadScene("pivot.xml", Root());
    auto* node = static_cast<CTransformationNode*>(Root()->FirstObj());
    StepTo(0);
    // No pivots: scaled and turned about the origin, moved by both pivot translations. Taken for pivots, the
    // translations would give (2, 3, 0).
    const CVector p = KeyPoint(node->FinalTrfm(), 2, 0, 0);
    // Scaling takes (2, 0, 0) to (4, 0, 0), the quarter turn about z takes that to (0, 4, 0), and
    // the two translations add (1, 0, 3).
    EXPECT_NEAR(1.0f, p.x, 1e-5);
    EXPECT_NEAR(4.0f, p.y, 1e-5);
    EXPECT_NEAR(3.0f, p.z, 1e-5);
}

TEST_F(KeyframeAnimatorTest, AKeyFileCutInsideItsLastKeyLoadsNoAnimator)
{
    NKeyWriter::SKeyFile file;
    file.tracks = {KeyLine("RotZ", {{0, 0}, {1, 1}})};
    NKeyWriter::Bytes cut = NKeyWriter::Write(file);
    // Three bytes short, the last key can't be read whole, while everything before it is intact.
    // The reader has to check the length down to the last key.
    cut.resize(cut.size() - 3);
    m_files.Add("cut.kfr", cut);
    m_files.Mount();
    Archive("cut.xml", AnimScene("<Object Type=\".?AVCTransformationNode@@\" Flags=\"2\" Name=\"N\">\r\n"
                                 "<AttachedObjects>\r\n<Object Type=\".?AVCKeyframeAnimator@@\" Name=\"Broken\">\r\n"
                                 "<TrackName>cut.kfr</TrackName>\r\n</Object>\r\n</AttachedObjects>\r\n"
                                 "</Object>\r\n"));
    // The error must pass through the scene loader with both the file and the animator named,
    // because whoever loads a scene sees only this one message.
    const SResrcError error = CatchResrcError([&] { m_world->LoadScene("cut.xml", Root()); });
    EXPECT_EQ(NGantrova::INVALID_FILE, error.id) << error.info;
    EXPECT_NE(std::string::npos, error.info.find("File: cut.kfr")) << error.info;
    EXPECT_NE(std::string::npos, error.info.find("Animator: Broken\n")) << error.info;
    // A failure while reading tracks must leave neither a half-made animator in the world nor the
    // key file held by the resource manager.
    EXPECT_EQ(nullptr, m_world->_FindObject("Broken", nullptr, NGantrova::RTTI_BASEOBJECT));
    EXPECT_FALSE(m_files.Manager().IsLoaded("cut.kfr"));

    CKeyframeAnimator* lost = Animator("Lost", Node("M"));
    const SResrcError missing = CatchResrcError([&] { lost->TrackName("absent.kfr"); });
    // Here the animator existed before the failed call. It stays in the world with no tracks.
    EXPECT_EQ(NGantrova::RESRC_NOT_FOUND, missing.id);
    EXPECT_TRUE(lost->_Tracks().empty());
}

TEST_F(KeyframeAnimatorTest, ADriverElementWithoutChannelsHasNone)
{
    Archive("driver.xml", AnimScene("<Object Type=\".?AVCKeyDriver@@\" Name=\"D\"/>\r\n"
                                    "<Object Type=\".?AVCKeyDriver@@\" Name=\"E\">\r\n<Channels>\r\n"
                                    "<Channel FourCC=\"Gust\" Maximum=\"5\"/>\r\n</Channels>\r\n</Object>\r\n"));
    m_world->LoadScene("driver.xml", Root());
    auto* d = static_cast<CKeyDriver*>(m_world->_FindObject("D", nullptr, NGantrova::RTTI_KEYDRIVER));
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(0u, d->ChannelCount());
    auto* e = static_cast<CKeyDriver*>(m_world->_FindObject("E", nullptr, NGantrova::RTTI_KEYDRIVER));
    ASSERT_NE(nullptr, e);
    ASSERT_EQ(1u, e->ChannelCount());
    unsigned code = 0;
    // These start at values other than the expected 0 and 100, so the checks below pass only if
    // ChannelInfo really writes both.
    float min = 1, max = 0;
    e->ChannelInfo(0, code, min, max);
    EXPECT_EQ(MemoryCode("Gust"), code);
    EXPECT_EQ(0.0f, min);
    EXPECT_EQ(100.0f, max) << "a longer name is not Max";
}

TEST_F(KeyframeAnimatorTest, AClonePlaysItsOwnCurvesOnItsOwnTime)
{
    KeyFile("keys.kfr", {KeyLine("TnlX", {{0, 0}, {1, 4}}), KeyLine("TnlY", {{0, 0}, {10, 10}})});
    CTransformationNode* node = Node("Source");
    // The driver hangs on the root, beside both nodes, so it outlives the source node and
    // "..|Drive" means the same object from Source and from Copy.
    auto* driver = new CKeyDriver("Drive", Root());
    driver->AddChannel(7, 0, 1);
    driver->Value(7, 5);
    CKeyframeAnimator* animator = Animator("A", node, "keys.kfr");
    animator->Evaluator(Code("TnlY"), "..|Drive", 7);
    CTransformationNode* copy = Node("Copy");
    auto* clone = dynamic_cast<CKeyframeAnimator*>(animator->Clone(copy, "B", 0));
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(1, copy->IsDynamic());
    // Each curve keeps an evaluation cache and belongs to one animator, so the clone needs curves
    // of its own.
    EXPECT_NE(animator->_Tracks().at(Code("TnlX")).curve.get(), clone->_Tracks().at(Code("TnlX")).curve.get());
    // Deleting the source takes its animator along. The clone's results below would fail if it
    // still leaned on the original's curves.
    delete node;
    clone->StartTime(100);
    StepTo(350);
    // The run starts at 100 ms, so at 350 ms the local time is 0.25 s and the line with slope 4
    // gives 1. TnlY ignores that time and follows the driver's value of 5.
    EXPECT_NEAR(1.0f, *clone->Channel(Code("TnlX")), 1e-5) << "its own local time";
    EXPECT_NEAR(5.0f, *clone->Channel(Code("TnlY")), 1e-5) << "the same source";
    EXPECT_TRUE(AnimMatrixNear(AnimTranslation(1, 5, 0), copy->FinalTrfm()));
}

TEST_F(KeyframeAnimatorTest, CreatorsMakeTheAnimatorAndTheDriver)
{
    CTransformationNode* node = Node("Ship");
    NGantrova::SCreateKeyframeAnimator animator;
    animator.parent = node;
    NGantrova::SCreateKeyDriver driver;
    driver.parent = node;
    // The number selects the kind of object to make, and the record passed with it must be the
    // matching type: 39 goes with the animator's record, 44 with the driver's.
    IBaseObject* made = m_world->CreateObject("Mast", 39, &animator);
    EXPECT_TRUE(made->WhoAreYou(NGantrova::RTTI_KEYFRAMEANIMATOR));
    EXPECT_EQ(CBaseAnimator::FLAG_ANIMATOR, made->Flags());
    EXPECT_EQ(1, node->IsDynamic());
    CTransformationNode* still = Node("Still");
    // The first node is dynamic already because of its animator. Only a node without one can show
    // that a driver doesn't make its parent dynamic.
    driver.parent = still;
    made = m_world->CreateObject("Wind", 44, &driver);
    EXPECT_TRUE(made->WhoAreYou(NGantrova::RTTI_KEYDRIVER));
    EXPECT_EQ(0u, made->Flags());
    EXPECT_EQ(0, still->IsDynamic()) << "a driver leaves its node as it is";
}
} // namespace
