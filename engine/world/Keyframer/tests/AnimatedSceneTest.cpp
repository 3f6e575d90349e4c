// A scene file with animated nodes, loaded and run step by step on fixed timing, then saved and run again.
#include "AnimatorFixture.h"
#include "KeyWriter.h"

#include <cmath>

namespace
{
// Runs one ship whose rotation and keyframe animator both come from files, first as written here
// and then as saved by the world. Each load goes into a world whose clock still stands at 0, so
// both runs can be held to the same formula.
class AnimatedSceneTest : public AnimatorFixture
{
protected:
    void SetUp() override
    {
        AnimatorFixture::SetUp();
        NKeyWriter::STrack track;
        track.code = NKeyWriter::Code("TnlX");
        track.flags = 0x1;
        track.defaultType = 2;
        track.keys = {{0, 0}, {1, 10}};
        // The copy keeps the flags and defaultType; only code and keys change. Its single key
        // holds z at 2 while x goes from 0 to 10 in the first second.
        NKeyWriter::STrack lift = track;
        lift.code = NKeyWriter::Code("TnlZ");
        lift.keys = {{0, 2}};
        NKeyWriter::SKeyFile file;
        file.tracks = {track, lift};
        // Archive adds the scene text and then mounts, so the key file goes in before it and one
        // mount covers both.
        m_files.Add("ship.kfr", NKeyWriter::Write(file));
        Archive("harbour.xml", AnimScene("<Object Type=\".?AVCTransformationNode@@\" Flags=\"2\" Name=\"Ship\">\r\n"
                                         "<AttachedObjects>\r\n"
                                         "<Object Type=\".?AVCRotationAnimator@@\" Flags=\"131072\" Name=\"Turn\" "
                                         "Duration=\"1000\" RotationType=\"2\" EndAngle=\"1\"/>\r\n"
                                         "<Object Type=\".?AVCKeyframeAnimator@@\" Flags=\"131072\" Name=\"Sail\">\r\n"
                                         "<TrackName>\r\nship.kfr\r\n</TrackName>\r\n</Object>\r\n"
                                         "</AttachedObjects>\r\n</Object>\r\n"));
    }

    // 25 steps of 40 ms, each followed by a frame; the ship's world matrix after every step is the turn of the
    // rotation animator followed by the keyframe animator's translation.
    void RunAndCheck(const char* what)
    {
        // Set for each run, since NewWorld goes back to steps of 1 ms.
        m_world->SetFixedTiming(40, 40);
        auto* ship = static_cast<CTransformationNode*>(
            m_world->_FindObject("Ship", nullptr, NGantrova::RTTI_TRANSFORMATIONNODE));
        ASSERT_NE(nullptr, ship) << what;
        // The last step is at 24 * 40 = 960 ms, short of the rotation's 1000 ms and of the last
        // key at 1 s, so no end rule comes in. There the angle is 0.96 and x is 9.6.
        for (unsigned step = 0; step < 25; ++step)
        {
            ASSERT_TRUE(m_world->Step()) << what << " step " << step;
            const unsigned time = m_world->StepTime();
            ASSERT_EQ(step * 40, time);
            const float angle = static_cast<float>(time / 1000.0);
            const float x = static_cast<float>(10 * (time * 0.001));
            CMatrix4x3 turn;
            turn.m[0][0] = std::cos(angle), turn.m[0][1] = std::sin(angle);
            turn.m[1][0] = -std::sin(angle), turn.m[1][1] = std::cos(angle);
            // With row vectors the left factor acts first, so the offset (x, 0, 2) is not turned
            // itself.
            EXPECT_TRUE(AnimMatrixNear(AnimProduct(turn, AnimTranslation(x, 0, 2)), ship->FinalTrfm(), 1e-4f))
                << what << " at " << time;
            m_world->BeginFrame();
        }
    }
};

TEST_F(AnimatedSceneTest, ASceneOfAnimatedNodesRunsStepByStepAndRunsTheSameAfterASave)
{
    m_world->LoadScene("harbour.xml", Root());
    RunAndCheck("loaded");
    const std::string first = Saved("saved.xml", Root());
    NewWorld();
    m_world->LoadScene("saved.xml", Root());
    RunAndCheck("saved and loaded");
    // Both saves follow the same 25 steps. The comparison begins at the first Object element,
    // which leaves the header out.
    EXPECT_EQ(first.substr(first.find("<Object")), Saved("again.xml", Root()).substr(first.find("<Object")));
}
} // namespace
