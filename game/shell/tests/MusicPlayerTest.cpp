/*
 * Drives the music player frame by frame against a recording sound system and checks the calls it
 * makes, the volumes it writes and the signals it sends. Streams play in four slots and samples on
 * sixteen channels, each with its own fades. Play, fade and pause calls mostly set targets, and
 * Frame with a number of milliseconds moves the levels and notices finished sounds. Signals are
 * written into a list of texts, and TakeCalls empties the call record, so a check sees only what
 * came after the last one.
 */
#include "ShellSoundFixture.h"

#include "ExceptionResNotAdded.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
class MusicPlayerTest : public ShellSoundTest
{
protected:
    void SetUp() override
    {
        ShellSoundTest::SetUp();
        for (const char* name : {"music/a.wav", "music/b.wav", "music/c.wav", "music/d.wav", "music/e.wav"})
            m_system.streamLengths[name] = 10000;
        std::map<std::string, std::string> files;
        // One file more than there are channels, so that file 16 is still unused when all sixteen
        // play. The content "s0" and so on names the sample in the sound system's record, apart
        // from its path.
        for (int i = 0; i < 17; ++i)
            files["sfx/s" + std::to_string(i) + ".wav"] = "s" + std::to_string(i);
        Mount(files);
        // The handlers capture the fixture, so the connections are kept and cut again in TearDown.
        m_connections.push_back(Music().StreamFinished.connect(
            [this](std::int32_t slot) { events.push_back("stream finished " + std::to_string(slot)); }));
        m_connections.push_back(Music().StreamFadeFinished.connect(
            [this](std::int32_t slot, bool out)
            { events.push_back("stream fade " + std::to_string(slot) + (out ? " out" : " in")); }));
        m_connections.push_back(Music().SampleFinished.connect(
            [this](std::int32_t channel) { events.push_back("sample finished " + std::to_string(channel)); }));
        m_connections.push_back(Music().SampleFadeFinished.connect(
            [this](std::int32_t channel) { events.push_back("sample fade " + std::to_string(channel)); }));
    }
    void TearDown() override
    {
        // Cut before the base class tears down, so that sounds stopped there cannot write into
        // this fixture's list.
        for (SigC::Connection& connection : m_connections)
            connection.disconnect();
        ShellSoundTest::TearDown();
    }

    // A stream playing on the slot at the current volume it was faded to, without fades left.
    void PlayAt(std::int32_t slot, const std::string& file, std::uint32_t volume)
    {
        ASSERT_EQ(slot, Music().PlayStream(slot, file, volume, false));
        // A duration of 0 makes the next frame jump to the volume. That frame also reports the
        // finished fade, which is why callers clear the events when they count them.
        Music().FadeStreamIn(slot, static_cast<float>(volume), 0.0f);
        Frame(40);
    }

    static std::string File(int i) { return "sfx/s" + std::to_string(i) + ".wav"; }

    std::vector<std::string> events;
    std::vector<SigC::Connection> m_connections;
};
} // namespace

TEST_F(MusicPlayerTest, VolumesStartAtTheirDefaultsAndTheEffectVolumeStaysBelow128)
{
    // A separate player, so its defaults are not touched by what the fixture did to the shared
    // one.
    CMusicPlayer fresh;
    EXPECT_EQ(80u, fresh.GetStreamVolume());
    EXPECT_EQ(127u, fresh.GetSampleVolume());
    EXPECT_EQ(127u, fresh.GetEffectVolume());
    fresh.SetEffectVolume(128);
    EXPECT_EQ(127u, fresh.GetEffectVolume()) << "128 and above are ignored";
    fresh.SetEffectVolume(300);
    EXPECT_EQ(127u, fresh.GetEffectVolume());
    fresh.SetEffectVolume(0);
    EXPECT_EQ(0u, fresh.GetEffectVolume());
}

TEST_F(MusicPlayerTest, APlayedStreamStartsAtTheStartVolumeAndTakesTheFadeTargets)
{
    Music().SetStreamStartVolume(64);
    ASSERT_EQ(1, Music().PlayStream(1, "music/a.wav", 70, true));
    // The volume is written before the start, so the stream is never heard at another level. A
    // loop count of 0 means endless.
    EXPECT_EQ((std::vector<std::string>{"open music/a.wav s1", "s1 volume 64", "s1 start", "s1 loop 0"}),
              m_system.TakeCalls());
    const CMusicPlayer::SSlot& slot = Music().GetSlot(1);
    EXPECT_EQ(50.0f, slot.current) << "64 × 100 ÷ 127 in integers";
    EXPECT_EQ(70.0f, slot.fadeInTarget);
    EXPECT_EQ(70.0f, slot.fadeOutTarget);
    EXPECT_TRUE(slot.active);
    // With any slot, the targets stay as they were.
    ASSERT_EQ(0, Music().PlayStream(-1, "music/b.wav", 30, false));
    // With slot -1 the player picks the slot, and the volume argument of 30 is not taken as a
    // target.
    EXPECT_EQ(0.0f, Music().GetSlot(0).fadeInTarget);
    // Slots 0 and 1 are busy by now, so the lowest free one is 2.
    EXPECT_EQ(2, Music().PlayStream(-1, "music/c.wav", 30, false));
}

TEST_F(MusicPlayerTest, PlayStreamRefusesBusySlotsAndEmptyNames)
{
    ASSERT_EQ(2, Music().PlayStream(2, "music/a.wav", 100, false));
    // Empties the record of the first stream's calls, so the check below proves that the refused
    // calls opened nothing.
    m_system.TakeCalls();
    const struct
    {
        const char* what;
        std::int32_t slot;
        const char* file;
        std::int32_t result;
    } cases[] = {
        {"a given slot that plays", 2, "music/b.wav", -2}, {"a slot out of range", 4, "music/b.wav", -2},
        {"a slot below -1", -3, "music/b.wav", -2},        {"no name and no slot", -1, "", -2},
        {"no name on a slot without a stream", 0, "", -2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, Music().PlayStream(c.slot, c.file, 100, false)) << c.what;
    EXPECT_TRUE(m_system.TakeCalls().empty()) << "nothing opened";
    EXPECT_FALSE(Music().GetSlot(0).active);

    // No name on a slot whose stream has finished takes the slot as it is; the next frame tells of the end.
    SlotStream(2)->status = SMP_DONE;
    EXPECT_EQ(2, Music().PlayStream(2, "", 100, false));
    EXPECT_TRUE(m_system.TakeCalls().empty());
    // The frame reports the end and stops the stream, so the slot is then empty and the same call
    // without a name is refused.
    Frame(40);
    EXPECT_EQ(std::vector<std::string>{"stream finished 2"}, events);
    EXPECT_EQ(-2, Music().PlayStream(2, "", 100, false)) << "now without a stream";
}

TEST_F(MusicPlayerTest, WithAllFourSlotsBusyAnyFreeSlotGivesNothing)
{
    for (std::int32_t slot = 0; slot < 4; ++slot)
        ASSERT_EQ(slot, Music().PlayStream(-1, "music/a.wav", 100, false));
    m_system.TakeCalls();
    // The name is valid and would open, so the refusal comes from the lack of a free slot alone. A
    // playing stream is not pushed out for a new one.
    EXPECT_EQ(-2, Music().PlayStream(-1, "music/b.wav", 100, false));
    EXPECT_TRUE(m_system.TakeCalls().empty()) << "nothing opened, nothing plays";
}

// A failed open used to mark the slot active and return it; the slot now stays as it was.
TEST_F(MusicPlayerTest, AFileThatDoesNotOpenLeavesTheSlotAsItWas)
{
    for (const std::int32_t slot : {-1, 3})
    {
        // A copy, because the slot itself may change in the call; the later one is a reference and
        // shows the state after it. Slot -1 is looked up as 0, the first free slot.
        const CMusicPlayer::SSlot before = Music().GetSlot(slot == -1 ? 0 : slot);
        EXPECT_EQ(-2, Music().PlayStream(slot, "music/missing.wav", 90, false)) << slot;
        const CMusicPlayer::SSlot& after = Music().GetSlot(slot == -1 ? 0 : slot);
        EXPECT_FALSE(after.active) << slot;
        EXPECT_EQ(nullptr, after.stream) << slot;
        EXPECT_EQ(before.fadeInTarget, after.fadeInTarget) << slot;
        EXPECT_EQ(before.fadeOutTarget, after.fadeOutTarget) << slot;
        EXPECT_EQ(before.current, after.current) << slot;
    }
    // A slot wrongly marked as active would be found without a playing stream in this frame and
    // reported as finished.
    Frame(40);
    EXPECT_TRUE(events.empty()) << "no slot counts as playing";
}

// A finished stream's slot used to be taken again without closing it: every piece left its stream open.
TEST_F(MusicPlayerTest, AFinishedStreamIsClosedBeforeItsSlotIsTakenAgain)
{
    ASSERT_EQ(0, Music().PlayStream(0, "music/a.wav", 100, false));
    SlotStream(0)->status = SMP_DONE;
    ASSERT_EQ(0, Music().PlayStream(0, "music/b.wav", 100, false));
    SlotStream(0)->status = SMP_DONE;
    // A slot whose stream has ended counts as free, so the search with -1 finds slot 0 again.
    ASSERT_EQ(0, Music().PlayStream(-1, "music/c.wav", 100, false));
    const std::vector<std::string> calls = m_system.TakeCalls();
    // Gives the place of a call in the record. A call that was not made gets the place past the
    // end, so a missing close fails where it stands on the left of a comparison.
    const auto at = [&](const std::string& call)
    { return std::find(calls.begin(), calls.end(), call) - calls.begin(); };
    // The new stream is opened before the old one is closed. If the opening fails, the old state
    // of the slot is therefore still there.
    EXPECT_LT(at("open music/b.wav s2"), at("s1 close"));
    EXPECT_LT(at("s1 close"), at("s2 volume 0"));
    EXPECT_LT(at("s2 close"), at("s3 start"));
    EXPECT_EQ(1, m_system.OpenStreams());
    Music().Release();
    EXPECT_EQ(0, m_system.OpenStreams());
}

TEST_F(MusicPlayerTest, ALoopingStreamNeverFinishesAndAPlainOneFinishesOnce)
{
    m_system.streamLengths["music/short.wav"] = 500;
    ASSERT_EQ(0, Music().PlayStream(0, "music/short.wav", 100, true));
    ASSERT_EQ(1, Music().PlayStream(1, "music/short.wav", 100, false));
    // A hundred frames of 40 ms are 4000 ms, eight times the stream's length, so the looping one
    // would have had ample time to finish.
    for (int frame = 0; frame < 100; ++frame)
        Frame(40);
    std::vector<std::string> finished;
    // Only the reports of an end matter here, so other events are left out.
    std::copy_if(events.begin(), events.end(), std::back_inserter(finished),
                 [](const std::string& e) { return e.find("finished") != std::string::npos; });
    EXPECT_EQ(std::vector<std::string>{"stream finished 1"}, finished);
    EXPECT_FALSE(Music().IsStreamDone(0));
    EXPECT_TRUE(Music().IsStreamDone(1));
    EXPECT_EQ(nullptr, Music().GetSlot(1).stream) << "stopped as it finished";
    EXPECT_FALSE(Music().IsStreamDone(4)) << "no such slot";
}

TEST_F(MusicPlayerTest, SetStreamVolumeSetsEveryOpenStreamAtOnce)
{
    ASSERT_EQ(0, Music().PlayStream(0, "music/a.wav", 100, false));
    ASSERT_EQ(3, Music().PlayStream(3, "music/b.wav", 100, false));
    m_system.TakeCalls();
    // Both streams started at the start volume and have not been faded. They still get 64, so the
    // nominal volume is scaled and not the level reached so far. No frame is needed for it.
    Music().SetStreamVolume(64);
    EXPECT_EQ(64u, Music().GetStreamVolume());
    // 64 × the nominal 100 ÷ 100, on every open stream, the effect slots too.
    EXPECT_EQ((std::vector<std::string>{"s1 volume 64", "s2 volume 64"}), m_system.TakeCalls());
}

TEST_F(MusicPlayerTest, AFadeInOverASecondStepsByTheFrameTime)
{
    Music().SetStreamStartVolume(0);
    ASSERT_EQ(0, Music().PlayStream(0, "music/a.wav", 100, false));
    // From 0 to 100 in 1000 ms is 0.1 per millisecond, so a frame of 40 ms adds 4 and frame 25
    // reaches the target.
    Music().FadeStreamIn(0, 100.0f, 1000.0f);
    m_system.TakeCalls();
    for (int n = 1; n <= 25; ++n)
    {
        Frame(40);
        EXPECT_EQ(static_cast<float>(std::min(4 * n, 100)), Music().GetSlot(0).current) << "frame " << n;
        // The music volume 80 scales it: 80 × 4n %, rounded.
        EXPECT_EQ(std::lround(80 * 4 * n / 100.0), SlotStream(0)->volume) << "frame " << n;
        // The end of the fade is reported in the very frame that reaches the target, and the five
        // frames after the loop must not repeat it.
        EXPECT_EQ(n == 25 ? 1u : 0u, events.size()) << "frame " << n;
    }
    EXPECT_EQ(std::vector<std::string>{"stream fade 0 in"}, events);
    for (int n = 0; n < 5; ++n)
        Frame(40);
    EXPECT_EQ(1u, events.size()) << "once";
    EXPECT_FALSE(Music().IsSilent());

    // Without a duration the volume jumps.
    ASSERT_EQ(1, Music().PlayStream(1, "music/b.wav", 100, false));
    Music().FadeStreamIn(1, 60.0f, 0.0f);
    Frame(40);
    EXPECT_EQ(60.0f, Music().GetSlot(1).current);
    // The level 60 of the music volume 80 is 48.
    EXPECT_EQ(48, SlotStream(1)->volume);
    // A target above 100 is 100.
    Music().FadeStreamIn(1, 250.0f, 0.0f);
    Frame(40);
    EXPECT_EQ(100.0f, Music().GetSlot(1).current);
}

TEST_F(MusicPlayerTest, AFadeOutToNothingEndsSilent)
{
    PlayAt(0, "music/a.wav", 100);
    EXPECT_FALSE(Music().IsSilent());
    // Removes the report of the fade that PlayAt used to set the volume.
    events.clear();
    // From 100 to 0 in 500 ms is 8 for each frame of 40 ms. Twelve frames leave 4, and the
    // thirteenth would give -4 but stops at 0, so only then is the player silent.
    Music().FadeStreamOut(0, 0.0f, 500.0f);
    for (int n = 1; n <= 12; ++n)
    {
        Frame(40);
        EXPECT_FALSE(Music().IsSilent()) << "frame " << n;
        EXPECT_EQ(100.0f - 8.0f * n, Music().GetSlot(0).current) << "frame " << n;
    }
    Frame(40);
    EXPECT_TRUE(Music().IsSilent());
    EXPECT_EQ(0.0f, Music().GetSlot(0).current);
    EXPECT_EQ(0, SlotStream(0)->volume);
    EXPECT_EQ(std::vector<std::string>{"stream fade 0 out"}, events);
    // The slot stays in use after the fade; whoever wants it free must stop the stream.
    EXPECT_EQ(SMP_PLAYING, static_cast<U32>(SlotStream(0)->status)) << "a fade-out alone does not stop the stream";
}

TEST_F(MusicPlayerTest, AFadeRequestIsClearedByTheNextFadeStep)
{
    PlayAt(0, "music/a.wav", 100);
    Music().SetFadeRequested(true);
    // The fade in PlayAt is over, so this frame moves no level and leaves the request as it is.
    Frame(40);
    EXPECT_TRUE(Music().IsFadeRequested()) << "no fade step ran";
    // The request is cleared by the first step of the fade, long before the 400 ms are over.
    Music().FadeStreamOut(0, 50.0f, 400.0f);
    Frame(40);
    EXPECT_FALSE(Music().IsFadeRequested());
}

TEST_F(MusicPlayerTest, PausingFadesToNothingFirstAndResumingFadesBack)
{
    PlayAt(0, "music/a.wav", 100);
    events.clear();
    m_system.TakeCalls();
    // From 100 to 0 in 400 ms is 10 for each frame of 40 ms. The stream must go on playing through
    // the fade and be paused in the tenth frame; pausing earlier would cut the sound off.
    Music().PauseStreams(0, true, 400.0f);
    for (int n = 1; n < 10; ++n)
    {
        Frame(40);
        EXPECT_EQ(100.0f - 10.0f * n, Music().GetSlot(0).current) << "frame " << n;
        EXPECT_EQ(SMP_PLAYING, static_cast<U32>(SlotStream(0)->status)) << "still playing in frame " << n;
    }
    Frame(40);
    EXPECT_EQ(0.0f, Music().GetSlot(0).current);
    EXPECT_EQ(SMP_STOPPED, static_cast<U32>(SlotStream(0)->status)) << "paused once the fade reached 0";
    EXPECT_TRUE(events.empty()) << "a pause's fade tells nobody";
    const std::vector<std::string> paused = m_system.TakeCalls();
    // The calls before it are the volumes of the fade, so the pause comes after the last of them.
    EXPECT_EQ("s1 pause 1", paused.back());

    // The order is the reverse of pausing: the stream has to run again before its volume can rise
    // audibly. The fade starts from 0, where the pause left the level.
    Music().PauseStreams(0, false, 400.0f);
    EXPECT_EQ(std::vector<std::string>{"s1 pause 0"}, m_system.TakeCalls()) << "unpaused at once";
    for (int n = 1; n <= 10; ++n)
    {
        Frame(40);
        EXPECT_EQ(10.0f * n, Music().GetSlot(0).current) << "frame " << n;
    }
    // Unlike the pause, the way back reports its end, as an ordinary fade in.
    EXPECT_EQ(std::vector<std::string>{"stream fade 0 in"}, events);
    EXPECT_EQ(80, SlotStream(0)->volume);
}

TEST_F(MusicPlayerTest, WithTheEffectVolumeAtNothingOnlyTheEffectSlotsAreSilent)
{
    Music().SetEffectVolume(0);
    for (std::int32_t slot = 0; slot < 4; ++slot)
        PlayAt(slot, "music/a.wav", 100);
    // Slots 2 and 3 are the effect slots. Slots 0 and 1 follow the music volume alone: 80 × 100 ÷
    // 100.
    const S32 expected[] = {80, 80, 0, 0};
    for (std::int32_t slot = 0; slot < 4; ++slot)
        EXPECT_EQ(expected[slot], SlotStream(slot)->volume) << slot;
}

TEST_F(MusicPlayerTest, StopStreamClosesOneOrAll)
{
    for (std::int32_t slot = 0; slot < 4; ++slot)
        ASSERT_EQ(slot, Music().PlayStream(slot, "music/a.wav", 100, false));
    // One number closes that slot, a number without a slot does nothing, and -1 closes all that
    // are left.
    Music().StopStream(1);
    EXPECT_EQ(3, m_system.OpenStreams());
    EXPECT_FALSE(Music().GetSlot(1).active);
    Music().StopStream(7);
    EXPECT_EQ(3, m_system.OpenStreams()) << "no such slot";
    Music().StopStream(-1);
    EXPECT_EQ(0, m_system.OpenStreams());
}

TEST_F(MusicPlayerTest, FadeStreamOutOverAllSlotsSendsThoseBelowTheTargetThereAtOnce)
{
    PlayAt(0, "music/a.wav", 100);
    PlayAt(1, "music/b.wav", 20);
    // With -1 the slots are treated one by one: slot 0 at 100 fades down to 50 in the given time,
    // but slot 1 at 20 lies below 50 and gets a duration of 0.
    Music().FadeStreamOut(-1, 50.0f, 1000.0f);
    EXPECT_EQ(1000.0f, Music().GetSlot(0).fadeOutDuration);
    EXPECT_EQ(0.0f, Music().GetSlot(1).fadeOutDuration) << "already below 50";
    // The step of slot 1 is still negative, although its target lies above its level.
    EXPECT_LT(Music().GetSlot(1).fadeOutStep, 0.0f);
}

TEST_F(MusicPlayerTest, GetStreamLengthOpensReadsAndCloses)
{
    m_system.streamLengths["music/short.wav"] = 1234;
    EXPECT_EQ(1234, Music().GetStreamLength("music/short.wav"));
    EXPECT_EQ(0, Music().GetStreamLength("music/missing.wav"));
    // The length is read from a stream opened just for that, which must be closed again whether or
    // not the file was found.
    EXPECT_EQ(0, m_system.OpenStreams());
}

TEST_F(MusicPlayerTest, AChannelsVolumeIsWrittenAfterTheStartAndHoldsFromItsFirstFrame)
{
    Music().SetSampleVolume(100);
    // One frame passes first, so the start time below is 40 and can be told from an unset or zero
    // one.
    Frame(40);
    m_system.TakeCalls();
    ASSERT_EQ(4, Music().PlaySample(4, File(4), 50, 20, false));
    // The sample's own start at its volume × master ÷ 100, then the channel's: 100 × 50 ÷ 127.
    EXPECT_EQ((std::vector<std::string>{"h1 file s4", "h1 volume 127", "h1 start", "h1 volume 39", "h1 pan 20"}),
              m_system.TakeCalls());
    for (int n = 0; n < 10; ++n)
        Frame(40);
    // The level is already at its target, so the ten frames must write nothing; a volume goes to
    // the sound system only when it changes.
    EXPECT_EQ(39, ChannelSample(4)->volume);
    EXPECT_TRUE(m_system.TakeCalls().empty());
    EXPECT_EQ(50, Music().GetChannel(4).nominal);
    EXPECT_EQ(50, Music().GetChannel(4).target);
    EXPECT_EQ(50, Music().GetChannel(4).current);
    EXPECT_EQ(40, Music().GetChannel(4).startTime) << "the frame counter's total at the start";
}

TEST_F(MusicPlayerTest, AChannelFadesByATenthOfTheFrameTime)
{
    ASSERT_EQ(0, Music().PlaySample(0, File(0), 60, 64, false));
    // Makes the sample long enough to play through all the fades below. The key is the file's
    // content, not its path.
    m_system.sampleLengths["s0"] = 100000;
    // A frame of 40 ms moves the level by 40 ÷ 10 = 4. From 60, twelve frames give 12, and the
    // thirteenth would give 8 but stops at the target 10.
    Music().FadeSampleTo(0, 10, false);
    for (int n = 1; n <= 13; ++n)
    {
        Frame(40);
        EXPECT_EQ(std::max(60 - 4 * n, 10), Music().GetChannel(0).current) << "down, frame " << n;
    }
    EXPECT_EQ(std::vector<std::string>{"sample fade 0"}, events);
    EXPECT_EQ(10, ChannelSample(0)->volume);
    Frame(40);
    EXPECT_EQ(1u, events.size()) << "at its target it stays";

    // Upwards the nominal volume (60) comes first.
    Music().FadeSampleTo(0, 90, false);
    // The level rises from 10 by 4 a frame. Frame 12 gives 58, and frame 13 stops at the nominal
    // 60, although the fade asked for 90. Reaching that limit ends the fade and is reported like
    // reaching the target.
    for (int n = 1; n <= 13; ++n)
    {
        Frame(40);
        EXPECT_EQ(std::min(10 + 4 * n, 60), Music().GetChannel(0).current) << "up, frame " << n;
    }
    EXPECT_EQ(2u, events.size());
    Frame(35);
    EXPECT_EQ(60, Music().GetChannel(0).current);
    // 35 ms is three units a frame.
    Music().FadeSampleTo(0, 50, false);
    // 35 ÷ 10 is cut to 3 in integers, so one frame takes 60 down to 57.
    Frame(35);
    EXPECT_EQ(57, Music().GetChannel(0).current);
    // Set at once: nominal and target, applied now.
    Music().SetSampleVolumeNow(0, 20);
    // No frame runs between the call and the check, so the volume was written by the call itself.
    EXPECT_EQ(20, ChannelSample(0)->volume);
    EXPECT_EQ(20, Music().GetChannel(0).nominal);
    // The last argument sends the channel to the volume at once, without a fade.
    Music().FadeSampleTo(0, 5, true);
    EXPECT_EQ(5, ChannelSample(0)->volume);
}

TEST_F(MusicPlayerTest, AFinishedSampleStopsItsChannel)
{
    ASSERT_EQ(3, Music().PlaySample(3, File(3), 100, 64, false));
    // The sample's default length lies between 400 and 600 ms, so it plays on after this frame and
    // has ended after the next.
    Frame(400);
    EXPECT_FALSE(Music().IsSampleDone(3));
    Frame(200);
    EXPECT_EQ(std::vector<std::string>{"sample finished 3"}, events);
    EXPECT_TRUE(Music().IsSampleDone(3));
    // A start time of -1 marks a channel on which nothing plays.
    EXPECT_EQ(-1, Music().GetChannel(3).startTime);
    EXPECT_FALSE(Music().IsSampleDone(16)) << "no such channel";
}

TEST_F(MusicPlayerTest, WithEveryChannelBusyOnlyStealingPlaysAndItTakesTheLatestStart)
{
    for (int i = 0; i < 16; ++i)
    {
        ASSERT_EQ(i, Music().PlaySample(-1, File(i), 100, 64, false));
        // The starts lie 10 ms apart, so every channel has its own start time. All together it
        // takes too little time for a sample to end.
        Frame(10);
    }
    // Channel 7 starts again, last of all.
    ASSERT_EQ(7, Music().PlaySample(7, File(7), 100, 64, false));
    Frame(10);
    EXPECT_EQ(-2, Music().PlaySample(-1, File(16), 100, 64, false));
    EXPECT_EQ(File(7), Music().GetChannel(7).sample->GetName());
    // Stealing takes the channel that started last. Without the restart above that would have been
    // channel 15, so the 7 shows that the time counts and not the number.
    EXPECT_EQ(7, Music().PlaySample(-1, File(16), 100, 64, true));
    EXPECT_EQ(File(16), Music().GetChannel(7).sample->GetName());
    EXPECT_EQ(-2, Music().PlaySample(16, File(1), 100, 64, false)) << "no such channel";
}

TEST_F(MusicPlayerTest, AFreeChannelIsOneWithoutASoundOrWhoseSoundEnded)
{
    ASSERT_EQ(0, Music().PlaySample(-1, File(0), 100, 64, false));
    ASSERT_EQ(1, Music().PlaySample(-1, File(1), 100, 64, false));
    // Set by hand, so no frame has told the player of the end; the search for a free channel asks
    // the sample itself.
    ChannelSample(0)->status = SMP_DONE;
    // Channel 0 is taken again before the unused channel 2, as the search runs from the lowest
    // number.
    EXPECT_EQ(0, Music().PlaySample(-1, File(2), 100, 64, false));
    Music().StopSample(1);
    EXPECT_EQ(1, Music().PlaySample(-1, File(3), 100, 64, false)) << "a stopped sound no longer plays";
}

TEST_F(MusicPlayerTest, StopSampleKeepsTheReferenceAndReleaseDropsThemAll)
{
    ASSERT_EQ(0, Music().PlaySample(0, File(0), 100, 64, false));
    ASSERT_EQ(1, Music().PlaySample(1, File(0), 100, 64, false));
    ASSERT_EQ(2, Music().PlaySample(2, File(1), 100, 64, false));
    NK2dLib::CSoundSample* shared = Music().GetChannel(0).sample;
    EXPECT_EQ(shared, Music().GetChannel(1).sample) << "one file, one shared sample";
    // Each of the two channels holds its own count on the shared sample.
    EXPECT_EQ(2u, shared->GetRefCount());
    // Stopping ends the sound and resets the channel's target and start time, but the channel
    // keeps its sample and its count until another sample or Release takes them.
    Music().StopSample(-1);
    EXPECT_EQ(2u, shared->GetRefCount());
    for (std::int32_t channel = 0; channel < 3; ++channel)
    {
        EXPECT_FALSE(Music().GetChannel(channel).playing) << channel;
        EXPECT_EQ(0, Music().GetChannel(channel).target) << channel;
        EXPECT_EQ(-1, Music().GetChannel(channel).startTime) << channel;
        EXPECT_NE(nullptr, Music().GetChannel(channel).sample) << channel;
    }
    // Gives back every count. The pointer to the shared sample must not be used after this.
    Music().Release();
    EXPECT_EQ(nullptr, m_registry.Acquire(nullptr, File(0).c_str(), 0)) << "no count left at the registry";
    EXPECT_EQ(nullptr, m_registry.Acquire(nullptr, File(1).c_str(), 0));
    EXPECT_EQ(nullptr, Music().GetChannel(0).sample);
}

TEST_F(MusicPlayerTest, ASampleThatDoesNotLoadLeavesTheChannelAsItWas)
{
    ASSERT_EQ(5, Music().PlaySample(5, File(5), 100, 64, false));
    // The new sample is fetched before the channel is changed, so the exception leaves the old one
    // there and playing.
    EXPECT_THROW(Music().PlaySample(5, "sfx/missing.wav", 100, 64, false), NK2dLib::CExceptionResNotAdded);
    EXPECT_EQ(File(5), Music().GetChannel(5).sample->GetName());
    EXPECT_TRUE(Music().GetChannel(5).playing);
    EXPECT_EQ(SMP_PLAYING, ChannelSample(5)->status);
}

TEST_F(MusicPlayerTest, TheSampleVolumeIsTheMasterAndScalesEveryChannel)
{
    ASSERT_EQ(0, Music().PlaySample(0, File(0), 100, 64, false));
    ASSERT_EQ(1, Music().PlaySample(1, File(1), 50, 64, false));
    // The volumes are written by this call, without a frame, and both results are cut to integers.
    Music().SetSampleVolume(64);
    EXPECT_EQ(64u, Music().GetSampleVolume());
    // The master volume belongs to the sample class and not to one player, so it counts for
    // samples started elsewhere too.
    EXPECT_EQ(64, NK2dLib::CSoundSample::GetMasterVolume());
    // Each channel's nominal volume again: 64 × 100 ÷ 127 and 64 × 50 ÷ 127.
    EXPECT_EQ(50, ChannelSample(0)->volume);
    EXPECT_EQ(25, ChannelSample(1)->volume);
}

TEST_F(MusicPlayerTest, PansChangeOnlyWhenTheyDiffer)
{
    ASSERT_EQ(0, Music().PlaySample(0, File(0), 100, 10, false));
    m_system.TakeCalls();
    Music().SetSamplePan(0, 10);
    EXPECT_TRUE(m_system.TakeCalls().empty());
    // With -1 the pan goes to all channels, but only channel 0 has a sample, so there is just one
    // call.
    Music().SetSamplePan(-1, 90);
    EXPECT_EQ(std::vector<std::string>{"h1 pan 90"}, m_system.TakeCalls());
}

TEST_F(MusicPlayerTest, InitStartsOverWithoutLeavingAnythingOpen)
{
    PlayAt(0, "music/a.wav", 100);
    ASSERT_EQ(0, Music().PlaySample(0, File(0), 100, 64, false));
    Music().SetStreamStartVolume(90);
    // Called while a stream and a sample still play: both must be let go first, or nothing would
    // be left that could close them.
    Music().Init();
    EXPECT_EQ(0, m_system.OpenStreams());
    EXPECT_EQ(nullptr, Music().GetChannel(0).sample);
    EXPECT_EQ(0, Music().GetStreamStartVolume());
    EXPECT_TRUE(Music().IsSilent());
    // Channel 9 and slot 2 were not used here; they stand for the starting values of an idle
    // channel and slot.
    EXPECT_EQ(100, Music().GetChannel(9).nominal);
    EXPECT_EQ(100, Music().GetChannel(9).target);
    EXPECT_EQ(-1, Music().GetChannel(9).startTime);
    EXPECT_EQ(100.0f, Music().GetSlot(2).nominal);
}
