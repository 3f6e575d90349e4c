// The clips of the side minimap with their sounds, and the video dialogs of promotions, events and the wedding.

#include "ControllerFixture.h"

#include "AufstiegsVideoScreen.h"
#include "SidemenuMinimapScreen.h"

namespace
{
// Fixture for the clip tests: it writes the minimap with its clip area and fills a sound catalogue
// with just the streams these tests expect, so a slot's file name tells which piece was started.
// The tests then build the world themselves, because one of them needs the state before any
// minimap exists.
class VideoTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        WriteMinimapWithClip();
        // The warehouse's interior (building 4), the music of events 3 and 8, the wedding's and a promotion's.
        Load(CCatalogue()
                 .Stream(17, {"music/warehouse.wav"})
                 .Stream(52, {"music/battle.wav"})
                 .Stream(34, {"music/failed.wav"})
                 .Stream(32, {"music/wedding.wav"})
                 .Stream(44, {"music/seaman.wav"}));
        InitSituation(1);
    }

    // Gives "" for a slot without a stream, so silence can be compared like any file name and no
    // test has to handle null.
    std::string SlotFile(std::int32_t slot) const
    {
        const CScriptedSoundSystem::SStream* stream = SlotStream(slot);
        return stream ? stream->name : "";
    }
};
} // namespace

TEST_F(VideoTest, ClipsOutsideTheTablesOrWithoutTheMinimapPlayNothing)
{
    // No world is built and no mode entered yet, so there is no side minimap; valid indexes must
    // then do nothing either.
    controller->PlayBuildingVideo(4, 1);
    controller->PlayEventVideo(3, u"caption", 0);
    EXPECT_FALSE(controller->IsVideoPlaying()) << "no minimap yet";

    BuildWorld(false);
    // Entering the sea chart creates the side minimap; before it the dereference below would hit
    // null.
    controller->SetMode(0);
    const CSidemenuMinimapScreen& minimap = *controller->GetSideMinimap();
    // The first index below the range and one past its end: 20 for buildings here, 46 for events
    // below.
    for (std::int32_t index : {-1, 20})
        controller->PlayBuildingVideo(index, 1);
    for (std::int32_t index : {-1, 46})
        controller->PlayEventVideo(index, u"caption", 0);
    EXPECT_FALSE(minimap.IsVideoVisible());
    EXPECT_FALSE(minimap.IsVideoPlaying());
    EXPECT_FALSE(controller->IsVideoPlaying());
    EXPECT_EQ(SlotFile(2), "");
    EXPECT_EQ(SlotFile(3), "");
}

TEST_F(VideoTest, ABuildingsClipBringsItsInteriorAndItsStopFadesIt)
{
    BuildWorld(false);
    controller->SetMode(0);
    const CSidemenuMinimapScreen& minimap = *controller->GetSideMinimap();
    // The second argument becomes the controller's playing flag: 1 makes IsVideoPlaying true here,
    // while a 0 in the next test leaves it false although the clip shows.
    controller->PlayBuildingVideo(4, 1);
    EXPECT_TRUE(controller->IsVideoPlaying());
    EXPECT_TRUE(minimap.IsVideoVisible());
    EXPECT_TRUE(minimap.IsVideoPlaying());
    EXPECT_EQ(ClipFile(), "video/Gebaeude/Lager.qvm");
    EXPECT_TRUE(ClipLoops());
    EXPECT_EQ(SlotFile(2), "music/warehouse.wav");
    Frame(40);

    controller->StopBuildingVideo();
    EXPECT_FALSE(controller->IsVideoPlaying());
    EXPECT_FALSE(minimap.IsVideoVisible());
    EXPECT_FALSE(minimap.IsVideoPlaying());
    // Picture and sound end differently: the minimap hides at once, but the interior keeps slot 2
    // for a fade of 1.0 and the slot is empty only after further frames.
    EXPECT_EQ(Music().GetSlot(2).fadeOutDuration, 1.0f) << "fading";
    Frame(40);
    EXPECT_EQ(SlotFile(2), "") << "faded out";
}

TEST_F(VideoTest, OnlyAMissionsResultInterruptsAClipShown)
{
    BuildWorld(false);
    controller->SetMode(0);
    const CSidemenuMinimapScreen& minimap = *controller->GetSideMinimap();
    controller->PlayBuildingVideo(9, 0);
    // Refused because the market clip is still shown: neither the file nor the music slot changes.
    controller->PlayEventVideo(3, u"Dutch fleet", 0);
    EXPECT_FALSE(controller->IsVideoPlaying()) << "the flag is the building's clip's";
    EXPECT_EQ(ClipFile(), "video/Gebaeude/Markt.qvm") << "a clip is shown";
    EXPECT_EQ(SlotFile(3), "");

    // Event 8 with a last argument of 1 replaces the market clip without a stop in between, and
    // takes slot 3 for its music.
    controller->PlayEventVideo(8, u"Mission failed", 1);
    EXPECT_EQ(ClipFile(), "video/Ereignisse/Mission_Fehlgeschlagen.qvm");
    EXPECT_TRUE(ClipLoops());
    EXPECT_EQ(ClipCaption(), u"Mission failed");
    EXPECT_EQ(SlotFile(3), "music/failed.wav");

    // The stop applies to event clips as well; after it the same event 3 that was refused above is
    // accepted.
    controller->StopBuildingVideo();
    controller->PlayEventVideo(3, u"Dutch fleet", 0);
    EXPECT_EQ(ClipFile(), "video/Ereignisse/Seeschlacht_Holland.qvm");
    EXPECT_EQ(ClipCaption(), u"Dutch fleet");
    EXPECT_EQ(SlotFile(3), "music/battle.wav");

    controller->StopBuildingVideo();
    // Index 33 lies inside the table but has no file. The minimap still becomes visible, and the
    // file last opened stays the one of event 3.
    controller->PlayEventVideo(33, u"none", 0);
    EXPECT_TRUE(minimap.IsVideoVisible());
    EXPECT_EQ(ClipFile(), "video/Ereignisse/Seeschlacht_Holland.qvm") << "event 33 has no clip: none is opened";
}

TEST_F(VideoTest, TheEventVideoDialogPausesTheGameUntilItCloses)
{
    // The session has to run first, otherwise the pause checked below would prove nothing.
    session.SetRunning(true);
    controller->OpenAufstiegsVideo(36, u"Seaman");
    CAufstiegsVideoScreen* video = controller->GetAufstiegsVideo();
    ASSERT_NE(video, nullptr);
    EXPECT_FALSE(session.IsRunning());
    EXPECT_EQ(video->GetVideoFile(), u"video/Aufstieg/Matrose.qvm");
    EXPECT_EQ(video->GetText(), u"Seaman");
    EXPECT_FALSE(video->GetVideoFlags());
    EXPECT_EQ(SlotFile(3), "music/seaman.wav");
    EXPECT_EQ(controller->GetOpenDialogs(), std::list<std::string>{"OpenAufstiegsVideo"});

    // Replacing must leave one registered dialog and the game still paused; closing the first one
    // may not let the session run on under the second.
    controller->OpenAufstiegsVideo(36, u"again");
    EXPECT_EQ(controller->GetOpenDialogCount(), 1) << "the second replaces the first";
    EXPECT_FALSE(session.IsRunning());

    // Its leave button closes it, from inside the button's signal.
    Click(*controller->GetAufstiegsVideo(), "S0000_Aufstiegsvideo_Verlassen");
    EXPECT_EQ(controller->GetAufstiegsVideo(), nullptr);
    EXPECT_TRUE(session.IsRunning());
    EXPECT_EQ(controller->GetOpenDialogCount(), 0);
    // The screen is closed while its own signal is still being emitted, so the closed screens are
    // counted after an update, when none may be left over.
    controller->Update();
    EXPECT_EQ(controller->GetClosedScreenCount(), 0u);

    controller->OpenAufstiegsVideo(36, u"finished");
    // Emits the signal by hand in place of a clip that has run to its end.
    controller->GetAufstiegsVideo()->VideoFinished.emit();
    EXPECT_EQ(controller->GetAufstiegsVideo(), nullptr) << "the end of the clip closes it too";
    EXPECT_TRUE(session.IsRunning());
}

TEST_F(VideoTest, TheWeddingPlaysEventVideo32WithoutPausing)
{
    session.SetRunning(true);
    controller->OpenHeiratsVideo(u"Wed in Havana");
    const CAufstiegsVideoScreen* video = controller->GetHeiratsVideo();
    ASSERT_NE(video, nullptr);
    // The wedding leaves the run state alone, so it is true here and again after the close, where
    // nothing has to be resumed.
    EXPECT_TRUE(session.IsRunning());
    EXPECT_EQ(video->GetVideoFile(), u"video/Ereignisse/Hochzeit.qvm");
    EXPECT_EQ(video->GetText(), u"Wed in Havana");
    EXPECT_TRUE(video->GetVideoFlags());
    EXPECT_EQ(SlotFile(3), "music/wedding.wav");
    EXPECT_EQ(controller->GetOpenDialogs(), std::list<std::string>{"OpenHeiratsVideo"});

    controller->CloseHeiratsVideo();
    EXPECT_EQ(controller->GetHeiratsVideo(), nullptr);
    EXPECT_TRUE(session.IsRunning());
    EXPECT_FALSE(controller->HasOpenDialogs());
}
