// The general parchment and the event video on the device of the offscreen driver, over the sample world's layouts
// and its QVM videos played by the video plug-in on the rig's clock: a parchment with the Yes/No row and its first
// portrait fits its height, and the event video plays once and ends once.

#include "ScreenFrameKit.h"

#include "AufstiegsVideoScreen.h"
#include "PergamentAllgemeinScreen.h"
#include "VideoPlaylist.h"
#include "VideoQVM.h"

namespace
{
using namespace NSampleWorld::NLayout;

class BuildingScreensFrameTest : public ScreenFrameKit
{
protected:
    void SetUp() override
    {
        ScreenFrameKit::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(EnterVideoPlugIn());
        MoveMouse(790, 590);
    }
};
} // namespace

TEST_F(BuildingScreensFrameTest, AParchmentWithTheYesNoRowAndItsFirstPortraitStands310High)
{
    CPergamentAllgemeinScreen parchment(1);
    parchment.Init(nullptr);
    ASSERT_NE(parchment.GetScreen(), nullptr);
    const NK2dLib::CScreenPoint place{120, 80};
    parchment.MoveTo(place);
    parchment.SetButtonMode(3);
    parchment.ShowHeadline(true);
    parchment.ShowPortrait(true);
    parchment.ShowPortrait2(false);
    parchment.SetHeadline(u"A letter");
    parchment.SetText(u"Short.");
    parchment.SetPortraitVideo(1);
    parchment.SetHeight(0);
    const std::int32_t height = parchment.GetScreen()->GetRect().Height();
    EXPECT_EQ(height, 310);
    const NK2dLib::CDrawable* row = parchment.GetButtonRow(3);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetPosition().y, height - row->GetRect().Height() + 10);
    Frame();
    Grab();
    KeepWhole("parchment_yes_no_portrait");

    // A column left of the portrait, where neither palm nor button stands: the background runs to the edge.
    const std::uint32_t field = LookColour(ELook::Field);
    EXPECT_EQ(Count({place.x + 8, place.y, 1, height}, field), height);
    EXPECT_NE(At(place.x + 8, place.y + height), field) << "and no further";
    EXPECT_EQ(Count({place.x + 8, place.y, 300, 1}, field), 300) << "its top row";
    // The Yes and No buttons lie in the row's upper part along the foot, the parchment's ground above them.
    const std::int32_t rowTop = place.y + row->GetPosition().y;
    for (std::int32_t left : {90, 210})
    {
        EXPECT_GT(Count({place.x + left, rowTop, 100, 26}, LookColour(ELook::ButtonNeutral)), 100 * 26 / 2) << left;
        EXPECT_EQ(Count({place.x + left, rowTop - 1, 100, 1}, field), 100) << left;
    }
    // The portrait plays its pair's start video in its frame: a face over the pair's ground, which shows down its left
    // edge; the right palm stands on the foot.
    EXPECT_GT(CountNear({place.x + 20, place.y + 50, 12, 60}, NSampleWorld::PortraitStartColour(1)), 12 * 60 * 9 / 10);
    EXPECT_LT(CountNear({place.x + 55, place.y + 85, 40, 40}, NSampleWorld::PortraitStartColour(1)), 40 * 40 / 2)
        << "the face";
    const NK2dLib::CDrawable* palm = parchment.GetPalmRight();
    ASSERT_TRUE(palm->IsVisible());
    EXPECT_EQ(palm->GetPosition().y + palm->GetRect().Height(), height);
    // The palm: a brown trunk in the middle of its foot, the parchment's ground showing beside it.
    EXPECT_GT(CountNear({place.x + 385, place.y + height - 10, 10, 10}, 0xFF7A5630u, 16), 10);
    EXPECT_EQ(Count({place.x + 380, place.y + height - 10, 3, 10}, field), 30) << "clear left of the trunk";
    parchment.Close();
    Frame();
}

TEST_F(BuildingScreensFrameTest, TheEventVideoPlaysOnceAndEndsOnce)
{
    CAufstiegsVideoScreen video(1);
    video.Init(nullptr);
    ASSERT_NE(video.GetVideo(), nullptr);
    int finished = 0;
    video.VideoFinished.connect([&finished] { ++finished; });
    video.SetText(u"Promoted");
    video.PlayVideo(u"video/Aufstieg/Matrose.qvm");
    ASSERT_EQ(video.GetVideo()->GetKind(), NK2dLib::CVideoQVM::KIND_IMAGE);
    const SRect film{20, 20, 360, 240};
    const SQvmInfo& info = video.GetVideo()->GetInfo();
    ASSERT_GT(info.framesPerSecond, 0u);
    const std::uint32_t length = 1000 * info.frames / info.framesPerSecond;

    Frame();
    Grab();
    KeepWhole("event_video_playing");
    EXPECT_GT(CountNear(film, NSampleWorld::kRankUpVideoColour), film.width * film.height * 9 / 10) << "the video fills its control";
    EXPECT_TRUE(video.GetVideo()->IsPlaying());
    EXPECT_EQ(finished, 0);
    // Three times the video's length in frames of the game's pace.
    for (std::uint32_t at = 0; at < 3 * length; at += 16)
        Frame();
    EXPECT_EQ(finished, 1) << "the end is told once";
    EXPECT_FALSE(video.GetVideo()->IsPlaying()) << "and the video does not start again";
    Grab();
    KeepWhole("event_video_ended");
    EXPECT_GT(CountNear(film, NSampleWorld::kRankUpVideoColour), film.width * film.height * 9 / 10) << "its last frame stays";
    video.Close();
    Frame();
}
