/*
 * Drives the situation sound player through towns, the sea chart, battles, scripts and events, and
 * checks what reaches a scripted sound system. A typical test loads a small catalogue, initialises
 * the player with a seed, enters a situation and advances time in frames, then reads the slots,
 * the sample channels and the recorded calls. Slot 0 carries the situation's own piece, slot 1 a
 * script's, slot 2 a building's atmosphere and slot 3 event music. Where a random draw decides, a
 * reference generator with the same seed predicts it, so the number and order of draws matter as
 * much as their results.
 */
#include "ShellSoundFixture.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
// Adds two helpers to the shared sound fixture. Both look at stream slots, because the moment at
// which a situation starts its piece depends on draws that most tests don't predict.
class SituationSoundsTest : public ShellSoundTest
{
protected:
    // Frames of the situation until slot 0 holds a piece of the content, at most a hundred.
    void UntilContent(CSituationSoundPlayer::EContent content, std::uint32_t milliseconds = 40)
    {
        // Passing true lets the situation player run along with the music player. Without it no
        // new piece would be chosen here, and the loop would use up its hundred frames, 4 seconds
        // at the default 40 ms.
        for (int n = 0; n < 100 && Situation().GetContent() != content; ++n)
            Frame(milliseconds, true);
        // A fatal assertion ends just this helper, not the test that called it, so the test's
        // following checks still run after a failure.
        ASSERT_EQ(content, Situation().GetContent());
    }

    // An empty slot gives an empty name instead of a null pointer, so the loops that wait for a
    // certain file can compare names before anything plays.
    std::string SlotFile(std::int32_t slot) const
    {
        const CScriptedSoundSystem::SStream* stream = SlotStream(slot);
        return stream ? stream->name : "";
    }
};
} // namespace

TEST_F(SituationSoundsTest, TheFixedTablesMapTheGamesKinds)
{
    // The index is the town's kind and the value the stream kind of its music. The two orders
    // differ: town kind 1 takes stream kind 4, while kind 3 takes 2.
    const std::int32_t towns[] = {1, 4, 3, 2, 5, 6};
    for (std::int32_t kind = 0; kind < 6; ++kind)
        EXPECT_EQ(towns[kind], CSituationSoundPlayer::TownMusicKind(kind)) << kind;
    EXPECT_EQ(-1, CSituationSoundPlayer::TownMusicKind(6));
    EXPECT_EQ(-1, CSituationSoundPlayer::TownMusicKind(-1));
    // Pairs of building and stream kind, taken at the edges where the result changes: 0 and 3 both
    // give 21, 10 and 18 both give 23. A -1 means that the building has no atmosphere, and 0 for
    // building 19 is a real kind.
    const std::pair<std::int32_t, std::int32_t> interiors[] = {{0, 21}, {3, 21}, {4, 17},  {5, 18},  {6, 18}, {7, 20},
                                                               {8, -1}, {9, 24}, {10, 23}, {18, 23}, {19, 0}, {20, -1}};
    for (const auto& [building, kind] : interiors)
        EXPECT_EQ(kind, CSituationSoundPlayer::InteriorKind(building)) << building;
    // Pairs of message and stream kind. Two of them carry a later test: message 7 leads to kind
    // 33, whose piece interrupts the music, and message 44 gives -1, which must start nothing.
    const std::pair<std::int32_t, std::int32_t> events[] = {
        {0, 31},  {1, 52},  {4, 52},  {5, 38},  {6, 38},  {7, 33},  {8, 34},  {9, 27},  {10, 36},
        {11, 25}, {25, 25}, {26, 28}, {27, 40}, {28, 37}, {29, 35}, {30, 39}, {31, 29}, {32, 32},
        {33, 41}, {38, 46}, {43, 51}, {44, -1}, {45, -1}, {46, -1}, {-1, -1}};
    for (const auto& [message, kind] : events)
        EXPECT_EQ(kind, CSituationSoundPlayer::EventMusicKind(message)) << message;
}

TEST_F(SituationSoundsTest, EachTownKindChoosesItsOwnMusic)
{
    CCatalogue catalogue;
    // The file name carries the stream kind, so a wrong mapping shows up both in the reported kind
    // and in the name of the opened file.
    for (std::int32_t kind = 1; kind <= 6; ++kind)
        catalogue.Stream(kind, {"music/town" + std::to_string(kind) + ".wav"});
    Load(catalogue);
    // Town music 0 to 5 of the towns: England, France, Holland, Spain, the pirates', the player's.
    const std::int32_t expected[] = {1, 4, 3, 2, 5, 6};
    for (std::int32_t townKind = 0; townKind < 6; ++townKind)
    {
        // Each round starts over. A piece left from the town before would satisfy UntilContent at
        // once, and entering another kind of town doesn't replace what already plays.
        Music().Init();
        InitSituation(static_cast<std::uint32_t>(11 + townKind));
        Situation().EnterTown(townKind);
        // Without a town atmosphere only the music can start.
        UntilContent(CSituationSoundPlayer::Music);
        EXPECT_EQ(expected[townKind], Situation().GetStreamKind()) << townKind;
        EXPECT_EQ("music/town" + std::to_string(expected[townKind]) + ".wav", SlotFile(0)) << townKind;
    }
}

TEST_F(SituationSoundsTest, EnteringTheSameTownKindAgainChangesNothingAnotherFollowsAtTheNextChoice)
{
    Load(CCatalogue().Stream(1, {"music/england.wav"}).Stream(3, {"music/holland.wav"}));
    InitSituation(5);
    // The chart is entered first so that the town's entry has a phase to come from: 0 for the
    // chart, 1 for the town. A second real entry would overwrite the previous phase with 1, which
    // is how the test would notice it.
    Situation().EnterSeaChart();
    EXPECT_EQ(0, Situation().GetPhase());
    Situation().EnterTown(0);
    EXPECT_EQ(1, Situation().GetPhase());
    EXPECT_EQ(0, Situation().GetPreviousPhase());
    EXPECT_TRUE(Situation().IsEnteringTown());
    UntilContent(CSituationSoundPlayer::Music);
    EXPECT_EQ("music/england.wav", SlotFile(0));
    // Drops the calls recorded so far, so that the check below sees just what the repeated entry
    // causes.
    m_system.TakeCalls();
    Situation().EnterTown(0);
    EXPECT_EQ(0, Situation().GetPreviousPhase()) << "not entered again";
    EXPECT_TRUE(m_system.TakeCalls().empty());

    // Another kind changes what the next choice takes, not what plays.
    Situation().EnterTown(2);
    EXPECT_EQ(2, Situation().GetTownKind());
    EXPECT_EQ("music/england.wav", SlotFile(0));
    // Marks the piece as finished without waiting for its length. The next choice then uses town
    // kind 2, which maps to stream kind 3, the Dutch file.
    SlotStream(0)->status = SMP_DONE;
    for (int n = 0; n < 100 && SlotFile(0) != "music/holland.wav"; ++n)
        Frame(40, true);
    EXPECT_EQ("music/holland.wav", SlotFile(0));
    EXPECT_EQ(3, Situation().GetStreamKind());
}

TEST_F(SituationSoundsTest, EveryEntryOfAKindPlaysOnceBeforeAnyPlaysAgain)
{
    const std::vector<std::string> files = {"music/chart0.wav", "music/chart1.wav", "music/chart2.wav"};
    Load(CCatalogue().Stream(7, files));
    InitSituation(23);
    // Runs in step with the player's generator: same seed, and one draw for each choice. An extra
    // draw anywhere in PlayMusic would shift the remaining predictions.
    CReferenceRandom reference(23);
    std::vector<std::int32_t> unplayed = {0, 1, 2};
    for (int choice = 0; choice < 4; ++choice)
    {
        // The fourth choice finds no entry left, so the full list comes back before the draw and
        // the remainder is taken of 3 again.
        if (unplayed.empty())
            unplayed = {0, 1, 2};
        // The draw picks a place in the list of unplayed entries, not an entry number. With {0, 2}
        // left, an odd draw takes entry 2.
        const std::int32_t index = unplayed[reference.Next() % unplayed.size()];
        unplayed.erase(std::find(unplayed.begin(), unplayed.end(), index));
        ASSERT_TRUE(Situation().PlayMusic(7)) << choice;
        EXPECT_EQ(files[static_cast<std::size_t>(index)], SlotFile(0)) << choice;
        Situation().StopMusic();
    }
    std::vector<std::int32_t> left;
    SoundManager::Get().GetUnplayedStreams(7, left);
    // The vectors are compared in order, so the manager has to report its two remaining entries in
    // ascending order, as the list here keeps them.
    EXPECT_EQ(unplayed, left) << "the fourth choice cleared the flags and marked its own";
    std::set<std::string> firstThree;
    for (const auto& stream : m_system.Streams())
        if (firstThree.size() < 3)
            firstThree.insert(stream.name);
    EXPECT_EQ(3u, firstThree.size()) << "three choices, three entries";
}

TEST_F(SituationSoundsTest, AnAtmosphereEndsAfterItsRandomTime)
{
    Load(CCatalogue().Stream(11, {"music/sea0.wav", "music/sea1.wav"}, 60, 200));
    InitSituation(40);
    // Three frames of 40 ms move the time to 120, the starting point of the end time computed
    // below.
    for (int n = 0; n < 3; ++n)
        Frame(40);
    CReferenceRandom reference(40);
    // The draws must come in this order: first the entry, then the duration. They stand in
    // separate statements because the second depends on the generator's state after the first.
    const std::uint32_t entry = reference.Next() % 2;
    // The remainder lies between 0 and 59,999, so the atmosphere lasts from 25,000 to 84,999 ms
    // and ends between 25,120 and 85,119.
    const std::uint32_t end = 120 + reference.Next() % 60000 + 25000;
    m_system.TakeCalls();
    ASSERT_TRUE(Situation().PlayAtmo(11));
    EXPECT_EQ(end, Situation().GetAtmoEndTime());
    EXPECT_EQ("music/sea" + std::to_string(entry) + ".wav", SlotFile(0));
    EXPECT_EQ(CSituationSoundPlayer::Atmosphere, Situation().GetContent());
    EXPECT_EQ(11, Situation().GetStreamKind());
    // Started silent and faded in to the entry's volume over its fade-in.
    EXPECT_EQ(0, SlotStream(0)->volume);
    EXPECT_EQ(60.0f, Music().GetSlot(0).fadeInTarget);
    EXPECT_EQ(200.0f, Music().GetSlot(0).fadeInDuration);
    EXPECT_FALSE(Situation().PlayAtmo(10)) << "a kind without entries";
}

TEST_F(SituationSoundsTest, AnotherShipSoundsByItsDistanceFromTheChartCentre)
{
    Load(CCatalogue().Sfx(20, {"sfx/ship.wav"}, 90));
    InitSituation(3);
    // Long enough for the sample to outlast the test, so a change on channel 1 comes from the
    // ship's position and not from the sound running out.
    m_system.sampleLengths["sfx/ship.wav"] = 100000;
    // Without a centre the distance is a fixed 200 whatever the position. That is too far to start
    // a sound, so ships stay silent until a chart gives its centre.
    EXPECT_EQ(200, Situation().DistanceFromChartCentre(0, 0)) << "no chart yet";
    Situation().PlayOtherShipSound(1, 5000, 3000);
    EXPECT_EQ(nullptr, Music().GetChannel(1).sample) << "200 is not near";
    Situation().SetChartCentre(std::pair<double, double>(5000.0, 3000.0));
    // The distance is the straight line, 30 and 40 giving 50, and it takes a minus sign for a ship
    // left of the centre. The sign serves the pan; the volume goes by the size alone.
    EXPECT_EQ(50, Situation().DistanceFromChartCentre(5030, 3040));
    EXPECT_EQ(-450, Situation().DistanceFromChartCentre(4550, 3000));

    // Distance → volume factor × 80 of the entry's 90, and the pan.
    const struct
    {
        std::int32_t x;
        std::int32_t volume;
        std::int32_t pan;
    } starts[] = {{5050, 72, 66}, {5000, 72, 64}, {4900, 72, 60}, {4850, 66, 58}};
    // At full factor the volume is 80 * 90 / 100 = 72, which holds up to a distance of 100. The
    // values fit a straight fall from there to nothing at 800: at 150, 650/700 of 72 is cut to 66.
    // Pan 64 is the middle; 50 to the right gives 66, 100 to the left 60.
    for (const auto& c : starts)
    {
        // Frees the channel so that each position is tested as a new start. Otherwise the later
        // calls would merely move the ship that already sounds.
        Music().StopSample(1);
        Situation().PlayOtherShipSound(7, c.x, 3000);
        ASSERT_NE(nullptr, ChannelSample(1)) << c.x;
        EXPECT_EQ(c.volume, ChannelSample(1)->volume) << c.x;
        EXPECT_EQ(c.pan, ChannelSample(1)->pan) << c.x;
        EXPECT_EQ(7, Situation().GetShipSoundId());
    }
    Music().StopSample(1);
    m_system.TakeCalls();
    Situation().PlayOtherShipSound(8, 5250, 3000);
    EXPECT_TRUE(m_system.TakeCalls().empty()) << "250 away starts nothing";

    Situation().PlayOtherShipSound(8, 5050, 3000);
    ASSERT_EQ(8, Situation().GetShipSoundId());
    m_system.TakeCalls();
    // Ship 9 is nearer than ship 8 but is ignored: the channel belongs to the ship that started it
    // until its sample ends or is stopped.
    Situation().PlayOtherShipSound(9, 5010, 3000);
    EXPECT_TRUE(m_system.TakeCalls().empty()) << "a second ship while one sounds";
    Situation().PlayOtherShipSound(8, 5050, 3000);
    EXPECT_TRUE(m_system.TakeCalls().empty()) << "the same place again";
    // The sounding ship moves away: 450 is half the volume, beyond 800 silent.
    const struct
    {
        std::int32_t x;
        std::int32_t volume;
        std::int32_t pan;
    } moves[] = {{4550, 36, 44}, {5450, 36, 83}, {5900, 0, 103}, {4000, 0, 19}};
    // The limit for starting doesn't apply to a ship that already sounds: at 450 it goes on at
    // half volume. At 900 and 1,000 the volume is 0, yet the sample keeps its channel and its pan
    // still follows, so the ship can become audible again.
    for (const auto& m : moves)
    {
        Situation().PlayOtherShipSound(8, m.x, 3000);
        EXPECT_EQ(m.volume, ChannelSample(1)->volume) << m.x;
        EXPECT_EQ(m.pan, ChannelSample(1)->pan) << m.x;
        // The channel's nominal volume follows the distance too, so it can't be read as the
        // catalogue's 90.
        EXPECT_EQ(m.volume, Music().GetChannel(1).nominal) << m.x;
    }
}

// The pan's formula gave 506 for a ship 10,000 right of the centre and less than 0 far to the left.
TEST_F(SituationSoundsTest, AShipFarOffTheCentreIsPannedToTheEdge)
{
    Load(CCatalogue().Sfx(20, {"sfx/ship.wav"}, 100));
    InitSituation(3);
    m_system.sampleLengths["sfx/ship.wav"] = 100000;
    Situation().SetChartCentre(std::pair<double, double>(0.0, 0.0));
    // The sound has to begin near the centre, since a start far away is refused. The far positions
    // below are then moves of the same ship 4.
    Situation().PlayOtherShipSound(4, 10, 0);
    ASSERT_NE(nullptr, ChannelSample(1));
    // The pan has to stay within 0 to 127. A distance of 2,000 already reaches the edge on either
    // side, and 10,000 must give the same values instead of running past them.
    const std::pair<std::int32_t, std::int32_t> far[] = {{10000, 127}, {-10000, 0}, {2000, 127}, {-2000, 0}};
    for (const auto& [x, pan] : far)
    {
        Situation().PlayOtherShipSound(4, x, 0);
        EXPECT_EQ(pan, ChannelSample(1)->pan) << x;
    }
}

TEST_F(SituationSoundsTest, ABattleSoundTakesTheFirstFreeBattleChannel)
{
    std::map<std::string, std::string> files = CCatalogue().Sfx(22, {"sfx/shot.wav"}, 80).Files();
    for (int channel = 0; channel < 16; ++channel)
        files["sfx/busy" + std::to_string(channel) + ".wav"] = "busy" + std::to_string(channel);
    Mount(files);
    SoundManager::Get().Load();
    InitSituation(9);
    // Fills channels 2 to 15, the fourteen that battle sounds may use, and leaves 0 and 1 free to
    // show that the search doesn't fall back on them.
    for (std::int32_t channel = 2; channel < 16; ++channel)
        ASSERT_EQ(channel, Music().PlaySample(channel, "sfx/busy" + std::to_string(channel) + ".wav", 100, 64, false));
    m_system.TakeCalls();
    EXPECT_EQ(-2, Situation().PlayBattleSound(22, 100, 64)) << "fourteen battle channels busy";
    EXPECT_TRUE(m_system.TakeCalls().empty());
    EXPECT_EQ(nullptr, Music().GetChannel(0).sample) << "channels 0 and 1 are not the battle's";

    ChannelSample(5)->status = SMP_DONE;
    // The result counts from the first battle channel: channel 5 is reported as 3. Channel 5 is
    // also the one finished sample, so it is the first that can be reused.
    EXPECT_EQ(3, Situation().PlayBattleSound(22, 50, 30));
    EXPECT_EQ("sfx/shot.wav", ChannelSample(5)->label);
    // The caller's volume is a percentage of the entry's: 50 % of 80 is 40.
    EXPECT_EQ(80 * 50 / 100, ChannelSample(5)->volume);
    EXPECT_EQ(30, ChannelSample(5)->pan);
    // Frees a channel first, so that -2 here comes from the missing entry and not from busy
    // channels. The caller gets the same value in both cases.
    ChannelSample(5)->status = SMP_DONE;
    EXPECT_EQ(-2, Situation().PlayBattleSound(23, 100, 64)) << "a kind without entries";
}

TEST_F(SituationSoundsTest, EventMusicPausesTheSituationsAndItComesBackWhenTheEventEnds)
{
    Load(CCatalogue().Stream(7, {"music/chart.wav"}).Stream(33, {"music/done.wav"}, 90));
    m_system.streamLengths["music/done.wav"] = 600;
    InitSituation(2);
    ASSERT_TRUE(Situation().PlayMusic(7));
    // One frame brings slot 0 to its full 100, the level from which the fade and the later return
    // are measured.
    Frame(40);
    ASSERT_EQ(100.0f, Music().GetSlot(0).current);
    // Recorded calls name a stream by "s" and its number, so the pause can be tied to the chart's
    // stream and not to the event's.
    const std::string chart = "s" + std::to_string(SlotStream(0)->id);
    m_system.TakeCalls();

    Situation().PlayEventMusic(7); // a mission fulfilled
    EXPECT_EQ("music/done.wav", SlotFile(3));
    // The chart's stream is paused at the end of its fade and not closed, which is what lets the
    // same piece go on after the event.
    EXPECT_TRUE(Music().GetSlot(0).pauseAfterFade);
    Frame(40);
    EXPECT_EQ(0.0f, Music().GetSlot(0).current) << "faded within 1 ms";
    EXPECT_EQ(static_cast<S32>(SMP_STOPPED), SlotStream(0)->status) << "then paused";
    EXPECT_EQ(114, SlotStream(3)->volume) << "90 % of the effect volume 127";
    const std::vector<std::string> paused = m_system.TakeCalls();
    EXPECT_NE(std::find(paused.begin(), paused.end(), chart + " pause 1"), paused.end());

    // With the frame above these make 14 frames, 560 ms of the event's 600. The chart's music must
    // still be silent and slot 3 still occupied; the fifteenth frame ends the piece.
    for (int n = 0; n < 13; ++n)
        Frame(40);
    EXPECT_EQ(0.0f, Music().GetSlot(0).current);
    EXPECT_NE(nullptr, Music().GetSlot(3).stream);
    Frame(40); // 600 ms: the event's piece ends
    EXPECT_EQ(nullptr, Music().GetSlot(3).stream);
    EXPECT_EQ(static_cast<S32>(SMP_PLAYING), SlotStream(0)->status);
    const std::vector<std::string> resumed = m_system.TakeCalls();
    EXPECT_NE(std::find(resumed.begin(), resumed.end(), chart + " pause 0"), resumed.end());
    // Back in a second: 4 % a 40 ms frame.
    for (int n = 1; n <= 25; ++n)
    {
        Frame(40);
        EXPECT_NEAR(4.0f * n, Music().GetSlot(0).current, 1e-3f) << n;
    }
    Situation().PlayEventMusic(44);
    EXPECT_EQ(nullptr, Music().GetSlot(3).stream) << "no music for that message";
}

TEST_F(SituationSoundsTest, AScriptHoldsTheMusicAndGivesItBack)
{
    Load(CCatalogue().Stream(9, {"music/townbattle.wav"}).Stream(16, {"music/tutorial.wav"}));
    InitSituation(8);
    m_system.TakeCalls();
    EXPECT_FALSE(Situation().PlayScriptMusic("music/tutorial.wav")) << "only while a script holds the music";
    EXPECT_TRUE(m_system.TakeCalls().empty());

    // A town battle starts its music on entry, without waiting for a frame, so slot 0 can be
    // checked at once.
    Situation().EnterTownBattle(3);
    ASSERT_EQ("music/townbattle.wav", SlotFile(0));
    Situation().BeginScriptMusic();
    EXPECT_TRUE(Situation().IsScripted());
    EXPECT_EQ(nullptr, Music().GetSlot(0).stream) << "the situation's music stops";
    EXPECT_EQ(-1, Situation().GetStreamKind());
    ASSERT_TRUE(Situation().PlayScriptMusic(SoundManager::Get().GetStreamFile(16, 0)));
    EXPECT_EQ("music/tutorial.wav", SlotFile(1));
    EXPECT_EQ("music/tutorial.wav", Situation().GetScriptFile());
    // The script's slot reports 4 while its piece plays and 0 once it is gone, so a script can
    // tell when its music has ended.
    EXPECT_EQ(4, Situation().GetScriptSlotState());
    Frame(40, true);
    EXPECT_EQ(100.0f, Music().GetSlot(1).current);
    EXPECT_EQ(80, SlotStream(1)->volume);
    Situation().DuckScriptMusic(false);
    Frame(40, true);
    EXPECT_EQ(100.0f, Music().GetSlot(1).current) << "false changes nothing";

    // An empty name (a tutorial entry the catalogue lacks) stops the script's piece and plays nothing.
    EXPECT_FALSE(Situation().PlayScriptMusic(""));
    EXPECT_EQ(nullptr, Music().GetSlot(1).stream);
    ASSERT_TRUE(Situation().PlayScriptMusic("music/tutorial.wav"));
    Frame(40, true);
    // Keeps the stream itself, because the duck below empties the slot and SlotStream(1) could no
    // longer lead to its last volume and its closed mark.
    const CScriptedSoundSystem::SStream* tutorial = SlotStream(1);
    ASSERT_NE(nullptr, tutorial);

    // Ducked to 5 within 1 ms: a fade-out, whose end lets the script's piece go.
    Situation().DuckScriptMusic(true);
    Frame(40, true);
    EXPECT_EQ(5.0f, Music().GetSlot(1).current);
    // 5 % of the music volume 80 is 4, the last volume set before the stream is closed.
    EXPECT_EQ(4, tutorial->volume);
    EXPECT_TRUE(tutorial->closed);
    EXPECT_EQ(0, Situation().GetScriptSlotState());

    // Given back, the town battle is entered again while the script still holds the music: it stays silent.
    ASSERT_TRUE(Situation().PlayScriptMusic("music/tutorial.wav"));
    m_system.TakeCalls();
    Situation().EndScriptMusic();
    EXPECT_FALSE(Situation().IsScripted());
    EXPECT_EQ(CSituationSoundPlayer::TownBattle, Situation().GetSituation());
    EXPECT_EQ(nullptr, Music().GetSlot(0).stream);
    EXPECT_TRUE(m_system.TakeCalls().empty());
    Situation().StopScriptMusic();
    EXPECT_EQ(nullptr, Music().GetSlot(1).stream);
    EXPECT_EQ(0, Situation().GetScriptSlotState());
    // Refused again because no script holds the music any more, the same answer as before
    // BeginScriptMusic.
    EXPECT_FALSE(Situation().PlayScriptMusic("music/tutorial.wav"));
}

TEST_F(SituationSoundsTest, SituationsChangedUnderAScriptLeaveTheCrossfadeAlone)
{
    Load(CCatalogue().Stream(1, {"music/england.wav"}));
    InitSituation(8);
    // Sets phase 1 before the script takes over. This is the value that must survive the changes
    // made under the script.
    Situation().EnterTown(2);
    Situation().BeginScriptMusic();
    Situation().LeaveTown();
    EXPECT_EQ(2, Situation().GetTownKind()) << "kept while scripted";
    EXPECT_FALSE(Situation().IsLeavingTown());
    // The situation itself changes under a script, while the phase and the entering flag stay as
    // they were. The two are therefore out of step until a later entry without a script.
    Situation().EnterSeaChart();
    EXPECT_EQ(CSituationSoundPlayer::SeaChart, Situation().GetSituation());
    EXPECT_EQ(1, Situation().GetPhase()) << "still the town's phase";
    EXPECT_FALSE(Situation().IsEnteringSeaChart());
    Situation().EndScriptMusic();
    EXPECT_FALSE(Situation().IsScripted());
    EXPECT_EQ(1, Situation().GetPhase());
    EXPECT_FALSE(Situation().IsEnteringSeaChart()) << "entered again under the script: nothing changed";
    // Unscripted, the chart's own entry would have begun the crossfade.
    Situation().LeaveSeaChart();
    Situation().EnterSeaChart();
    EXPECT_EQ(0, Situation().GetPhase());
    EXPECT_TRUE(Situation().IsEnteringSeaChart());
}

TEST_F(SituationSoundsTest, LeavingTheSeaChartForATownFadesItsMusicOutOverTenSecondsOnce)
{
    Load(CCatalogue().Stream(7, {"music/chart.wav"}).Stream(1, {"music/england.wav"}));
    InitSituation(6);
    Situation().EnterSeaChart();
    UntilContent(CSituationSoundPlayer::Music);
    Frame(40, true);
    ASSERT_EQ(100.0f, Music().GetSlot(0).current);
    Situation().LeaveSeaChart();
    Situation().EnterTown(0);
    // This frame asks for the fade but doesn't lower the volume yet, so the count below starts
    // from 100.
    Frame(40, true);
    const CMusicPlayer::SSlot& slot = Music().GetSlot(0);
    EXPECT_EQ(10000.0f, slot.fadeOutDuration);
    EXPECT_EQ(0.0f, slot.fadeOutTarget);
    EXPECT_TRUE(Music().IsFadeRequested());
    // Copied by value, because slot refers to the live slot. 100 over 10,000 ms gives 0.01 per ms,
    // or 0.4 in a 40 ms frame. A fade asked for again in each frame would keep restarting the ten
    // seconds, and neither the step nor the straight line below would hold.
    const float step = slot.fadeOutStep;
    EXPECT_NEAR(0.01f, step, 1e-6f);
    for (int n = 1; n <= 100; ++n)
    {
        Frame(40, true);
        EXPECT_EQ(step, Music().GetSlot(0).fadeOutStep) << "asked once, frame " << n;
        EXPECT_NEAR(100.0f - 0.4f * n, Music().GetSlot(0).current, 1e-2f) << n;
    }
    EXPECT_EQ("music/chart.wav", SlotFile(0)) << "still the chart's piece, fading";
    // After the hundred frames 60 % is left, which takes 150 more at 0.4 each. The limit of 160
    // allows ten frames for the town's music to start.
    for (int n = 0; n < 160 && SlotFile(0) != "music/england.wav"; ++n)
        Frame(40, true);
    EXPECT_EQ("music/england.wav", SlotFile(0)) << "the town's music once the chart's has gone";
    for (int n = 0; n < 5; ++n)
        Frame(40, true);
    EXPECT_EQ(1, Situation().GetPhaseFlag());
    EXPECT_FALSE(Situation().IsEnteringTown());
    EXPECT_FALSE(Situation().IsLeavingSeaChart());
}

// At frame times that divide 10,000 the crossfade timer lands on exactly 0: the phase completed and reset the timer
// before the leaving flag saw it below 0, and the next frame faded the new town music out over ten seconds too.
TEST_F(SituationSoundsTest, ACrossfadeEndingOnExactlyZeroLeavesTheNewMusicAlone)
{
    Load(CCatalogue().Stream(7, {"music/chart.wav"}).Stream(1, {"music/england.wav"}));
    InitSituation(6);
    Situation().EnterSeaChart();
    UntilContent(CSituationSoundPlayer::Music);
    Situation().LeaveSeaChart();
    Situation().EnterTown(0);
    // At 40 ms the ten seconds are exactly 250 frames, the case in which the timer reaches 0
    // without passing it. The limit of 300 leaves two seconds to spare.
    for (int n = 0; n < 300 && SlotFile(0) != "music/england.wav"; ++n)
        Frame(40, true);
    ASSERT_EQ("music/england.wav", SlotFile(0));
    const CScriptedSoundSystem::SStream* england = SlotStream(0);
    // Runs for 12 seconds, longer than a whole ten-second fade, so a fade wrongly begun on the
    // town's piece would have finished by the checks below.
    for (int n = 0; n < 300; ++n)
        Frame(40, true);
    // Compares the stream and not just its name, so the same file opened a second time would also
    // fail.
    EXPECT_EQ(england, SlotStream(0)) << "the town's piece plays on";
    EXPECT_EQ(100.0f, Music().GetSlot(0).current);
    EXPECT_EQ(80, england->volume);
    EXPECT_FALSE(Situation().IsLeavingSeaChart());
    EXPECT_EQ(10000, Situation().GetCrossfadeTimer());
}

TEST_F(SituationSoundsTest, TheSeaChartAmbientPlaysAfterItsCountdownAndCountsAgainWhenItEnds)
{
    Load(CCatalogue().Sfx(41, {"sfx/waves.wav"}, 90));
    m_system.sampleLengths["sfx/waves.wav"] = 300;
    InitSituation(1);
    // Seeds again after the initialisation, so that the countdown is the first draw made on
    // entering the chart.
    SoundManager::Get().SeedRandom(500);
    CReferenceRandom first(500);
    // Gives 30 to 39 ms for the first ambient sound, much shorter than the 2,000 ms or more
    // between later ones.
    const std::int32_t countdown = static_cast<std::int32_t>(first.Next() % 10 + 30);
    Situation().EnterSeaChart();
    EXPECT_EQ(countdown, Situation().GetAmbientCountdown());
    EXPECT_FALSE(Situation().IsAmbientPlayed());
    // The countdown divided by 10 and rounded up: 30 needs 3 frames, 31 to 39 need 4. The loop
    // runs all but the last of them, so the sound must start in exactly the frame that uses up the
    // countdown.
    const int frames = (countdown - 1) / 10 + 1;
    for (int n = 1; n < frames; ++n)
        Frame(10, true);
    EXPECT_EQ(nullptr, Music().GetChannel(2).sample);
    Frame(10, true);
    ASSERT_NE(nullptr, ChannelSample(2));
    EXPECT_EQ("sfx/waves.wav", ChannelSample(2)->label);
    EXPECT_EQ(90 * 80 / 100, ChannelSample(2)->volume);
    EXPECT_EQ(64, ChannelSample(2)->pan);
    EXPECT_TRUE(Situation().IsAmbientPlayed());
    for (int n = 0; n < 29; ++n)
        Frame(10, true);
    // Seeds just before the frame in which the sample ends, because that end draws the next
    // countdown. Any earlier and another draw could come first.
    SoundManager::Get().SeedRandom(900);
    CReferenceRandom again(900);
    Frame(10, true); // 300 ms played: it ends
    EXPECT_FALSE(Situation().IsAmbientPlayed());
    // The frame that ends the sound also counts its own 10 ms, so a draw of 0 gives 1,990 and not
    // 2,000.
    EXPECT_EQ(static_cast<std::int32_t>(again.Next() % 5000 + 2000) - 10, Situation().GetAmbientCountdown())
        << "counted from r % 5,000 + 2,000, one frame already";
}

TEST_F(SituationSoundsTest, AnInterfaceSoundBringsTheMusicBackToItsVolumeWhenItEnds)
{
    Load(CCatalogue().Stream(7, {"music/chart.wav"}, 70).Sfx(42, {"sfx/chronicle.wav"}));
    InitSituation(4);
    ASSERT_TRUE(Situation().PlayMusic(7));
    Frame(40);
    EXPECT_EQ(56, SlotStream(0)->volume) << "70 % of the music volume 80";
    // Lowers the music to 20 with no fade time, so the next frame has it at 80 * 20 / 100 = 16,
    // clearly apart from the entry's 56.
    Music().FadeStreamOut(0, 20.0f, 0.0f);
    Frame(40);
    ASSERT_EQ(16, SlotStream(0)->volume);
    Situation().PlayInterfaceSound(0);
    ASSERT_NE(nullptr, ChannelSample(0));
    EXPECT_EQ("sfx/chronicle.wav", ChannelSample(0)->label);
    for (int n = 0; n < 12; ++n)
        Frame(40);
    EXPECT_EQ(16, SlotStream(0)->volume);
    Frame(40); // 520 ms: the sound has ended
    // The music goes back to the entry's own 70 % and not to 100, which would have given 80.
    EXPECT_EQ(56, SlotStream(0)->volume);
    for (int n = 0; n < 5; ++n)
        Frame(40);
    EXPECT_EQ(56, SlotStream(0)->volume) << "and stays there";
    // A later end on channel 0, after no interface sound, changes nothing.
    m_system.TakeCalls();
    // Calls the handler directly. The end of the interface sound has already used up the request
    // to restore the volume, so another end on the same channel must not touch the music.
    Situation().OnSampleFinished(0);
    EXPECT_TRUE(m_system.TakeCalls().empty()) << "only after an interface sound";
}

TEST_F(SituationSoundsTest, TheMainMenuMusicTakesEntryZerosValues)
{
    Load(CCatalogue().Stream(0, {"music/menu.wav"}, 90, 200, 50));
    m_system.streamLengths["music/title.wav"] = 100000;
    InitSituation(1);
    m_system.TakeCalls();
    // The file named here isn't in the catalogue. It borrows volume 90 and the fade-in of 200 ms
    // from the first entry of kind 0, while the name still decides what is opened.
    Situation().PlayMainMenuMusic("music/title.wav");
    EXPECT_EQ(CSituationSoundPlayer::MainMenu, Situation().GetSituation());
    EXPECT_EQ(CSituationSoundPlayer::Music, Situation().GetContent());
    // The order matters: volume 0 is set before the start, so nothing is heard at full level ahead
    // of the fade-in. A loop count of 0 repeats the piece without end.
    EXPECT_EQ((std::vector<std::string>{"open music/title.wav s1", "s1 volume 0", "s1 start", "s1 loop 0"}),
              m_system.TakeCalls())
        << "with a fade-in it starts silent";
    for (int n = 1; n <= 5; ++n)
    {
        Frame(40);
        // 90 * 40 / 200 = 18 for each frame, which reaches the entry's 90 on the fifth.
        EXPECT_NEAR(18.0f * n, Music().GetSlot(0).current, 1e-3f) << "90 over 200 ms, frame " << n;
    }
    Situation().FadeMainMenuMusic(false);
    // The flag chooses the speed of the fade: false takes 20 seconds, true 1 ms, which is over by
    // the next frame.
    EXPECT_EQ(20000.0f, Music().GetSlot(0).fadeOutDuration);
    Situation().FadeMainMenuMusic(true);
    EXPECT_EQ(1.0f, Music().GetSlot(0).fadeOutDuration);
}

// Without an entry of kind 0 the menu's file used to take volume 0 and play silent.
TEST_F(SituationSoundsTest, WithoutAMenuEntryTheMenuMusicPlaysAtFullVolume)
{
    Load(CCatalogue().Stream(7, {"music/chart.wav"}));
    m_system.streamLengths["music/title.wav"] = 100000;
    InitSituation(1);
    m_system.TakeCalls();
    Situation().PlayMainMenuMusic("music/title.wav");
    // With no entry there is no fade-in either, so the volume is set to the full 80 before the
    // start and has no ramp to wait for.
    EXPECT_EQ((std::vector<std::string>{"open music/title.wav s1", "s1 volume 80", "s1 start", "s1 loop 0"}),
              m_system.TakeCalls())
        << "without a fade-in it starts at the music volume";
    Frame(40);
    EXPECT_EQ(100.0f, Music().GetSlot(0).current);
    EXPECT_EQ(80, SlotStream(0)->volume);
}

TEST_F(SituationSoundsTest, ABuildingsAtmosphereLoopsOnSlotTwoAndFadesAway)
{
    Load(CCatalogue().Stream(17, {"music/warehouse.wav"}, 60));
    InitSituation(1);
    Situation().PlayInteriorAtmo(8);
    EXPECT_EQ(nullptr, Music().GetSlot(2).stream) << "no atmosphere for that building";
    // Building 4 maps to stream kind 17, the one kind in this catalogue; building 8 above maps to
    // -1 and leaves the slot empty.
    Situation().PlayInteriorAtmo(4);
    ASSERT_EQ("music/warehouse.wav", SlotFile(2));
    EXPECT_EQ(0, SlotStream(2)->loops);
    Frame(40);
    // An interior is scaled by the effect volume 127, not the music volume: 60 % of it is 76.2,
    // cut to 76.
    EXPECT_EQ(76, SlotStream(2)->volume) << "60 % of the effect volume";
    Situation().StopInteriorAtmo();
    Frame(40);
    EXPECT_EQ(nullptr, Music().GetSlot(2).stream) << "closed once faded out";
    EXPECT_EQ(0, m_system.OpenStreams());
}

TEST_F(SituationSoundsTest, LeavingATownOrTheChartStopsItsChannels)
{
    std::map<std::string, std::string> files = CCatalogue().Stream(18, {"music/dock.wav"}).Files();
    for (int channel = 0; channel < 5; ++channel)
        files["sfx/c" + std::to_string(channel) + ".wav"] = "c" + std::to_string(channel);
    Mount(files);
    m_system.streamLengths["music/dock.wav"] = 100000;
    SoundManager::Get().Load();
    InitSituation(1);
    // Starts all five channels afresh. It is needed twice, since leaving the town stops most of
    // them before the chart's turn.
    const auto playAll = [&]
    {
        for (std::int32_t channel = 0; channel < 5; ++channel)
            Music().PlaySample(channel, "sfx/c" + std::to_string(channel) + ".wav", 100, 64, false);
    };
    playAll();
    Situation().EnterTown(1);
    Situation().PlayInteriorAtmo(5);
    Frame(40);
    Situation().LeaveTown();
    // Leaving a town stops channels 0 to 3. Channel 4 must play on, so a sound meant to outlast
    // the town has to be there.
    for (std::int32_t channel = 0; channel < 5; ++channel)
        EXPECT_EQ(channel == 4, Music().GetChannel(channel).playing) << channel;
    EXPECT_EQ(-1, Situation().GetTownKind());
    EXPECT_TRUE(Situation().IsLeavingTown());
    Frame(40);
    EXPECT_EQ(nullptr, Music().GetSlot(2).stream) << "the interior faded out within 1 ms";

    playAll();
    Situation().EnterSeaChart();
    Situation().LeaveSeaChart();
    // Leaving the chart stops channel 1, where other ships sound, and channel 2, where the ambient
    // plays. The rest go on.
    for (std::int32_t channel = 0; channel < 5; ++channel)
        EXPECT_EQ(channel != 1 && channel != 2, Music().GetChannel(channel).playing) << channel;
    EXPECT_TRUE(Situation().IsLeavingSeaChart());
    EXPECT_FALSE(Situation().IsLeavingTown());
}

TEST_F(SituationSoundsTest, ASeaBattleAlternatesItsMusicAndItsAtmosphere)
{
    Load(CCatalogue().Stream(7, {"music/chart.wav"}).Stream(8, {"music/battle.wav"}).Stream(13, {"music/guns.wav"}));
    m_system.streamLengths["music/battle.wav"] = 400;
    InitSituation(1);
    Situation().EnterSeaChart();
    UntilContent(CSituationSoundPlayer::Music);
    Situation().LeaveSeaChart();
    Situation().EnterSeaBattle();
    Frame(40, true); // the chart's music is gone at once and the battle's begins
    EXPECT_EQ("music/battle.wav", SlotFile(0));
    EXPECT_EQ(8, Situation().GetStreamKind());
    // Ten frames of 40 ms use up the 400 ms of the battle's piece, and the atmosphere has to
    // follow in the same frame, without a pause.
    for (int n = 0; n < 10; ++n)
        Frame(40, true);
    EXPECT_EQ("music/guns.wav", SlotFile(0)) << "after the battle's piece, its atmosphere";
    EXPECT_EQ(CSituationSoundPlayer::Atmosphere, Situation().GetContent());
    Situation().EnterSeaBattle();
    EXPECT_EQ("music/guns.wav", SlotFile(0)) << "entered already";
    Situation().LeaveSeaBattle();
    // Leaving a battle empties the slot at once; no frame runs between the call and this check.
    EXPECT_EQ(nullptr, Music().GetSlot(0).stream);
    EXPECT_EQ(CSituationSoundPlayer::Nothing, Situation().GetContent());
}

TEST_F(SituationSoundsTest, APieceThatCannotStartIsTriedAgainShortly)
{
    Load(CCatalogue().Stream(7, {"music/chart.wav"}));
    InitSituation(1);
    Situation().EnterSeaChart();
    UntilContent(CSituationSoundPlayer::Music);
    Situation().LeaveSeaChart();
    Situation().EnterSeaBattle();
    // Seeds before the frame that ends the chart's fade, so the first draw is the wait before the
    // next try. The catalogue has nothing of kind 8, so that try has to fail.
    SoundManager::Get().SeedRandom(321);
    CReferenceRandom reference(321);
    Frame(40); // the music player alone: the fade ends, and its handler finds no battle music
    EXPECT_EQ(nullptr, Music().GetSlot(0).stream);
    // The wait is 10 to 20 ms, so a single 40 ms frame is enough to bring it to 0.
    EXPECT_EQ(static_cast<std::int16_t>(reference.Next() % 11 + 10), Situation().GetReplayCountdown());
    Frame(40, true);
    EXPECT_EQ(0, Situation().GetReplayCountdown()) << "counted down and tried";
}

TEST_F(SituationSoundsTest, TownMusicGivesWayToTheAtmosphereAndAPauseBeforeTheNextPiece)
{
    Load(CCatalogue()
             .Stream(1, {"music/england.wav"})
             .Stream(10, {"music/street.wav"}, 50)
             .Stream(14, {"music/fanfare.wav"}));
    m_system.streamLengths["music/england.wav"] = 200;
    InitSituation(1);
    // A seed whose first draw is odd: the town's first choice is its music.
    std::uint32_t seed = 1;
    // Tests a new generator for each seed, since just the first draw counts. The seed found is
    // then given to the player directly before it enters the town.
    while (CReferenceRandom(seed).Next() % 2 == 0)
        ++seed;
    SoundManager::Get().SeedRandom(seed);
    Situation().EnterTown(0);
    Frame(40, true);
    ASSERT_EQ("music/england.wav", SlotFile(0));
    ASSERT_EQ(CSituationSoundPlayer::Music, Situation().GetContent());
    SoundManager::Get().SeedRandom(77);
    CReferenceRandom reference(77);
    // The pause after the music is 20 to 40 whole seconds. It is predicted as the first draw after
    // this seeding, made when the England piece ends.
    const std::int32_t pause = static_cast<std::int32_t>(reference.Next() % 21 + 20) * 1000;
    for (int n = 0; n < 10 && Situation().GetContent() == CSituationSoundPlayer::Music; ++n)
        Frame(40, true);
    EXPECT_EQ("music/street.wav", SlotFile(0)) << "the music ended: the town's atmosphere";
    EXPECT_EQ(CSituationSoundPlayer::Atmosphere, Situation().GetContent());
    // The pause may already have counted down by up to ten frames of 40 ms when the loop ends,
    // hence a range of 400 ms and not one value.
    EXPECT_GT(Situation().GetPostMusicCountdown(), pause - 400);
    EXPECT_LE(Situation().GetPostMusicCountdown(), pause);
    // When the pause is over the atmosphere fades out, and a jingle or the music follows.
    for (int n = 0; n < 60 && Situation().GetContent() == CSituationSoundPlayer::Atmosphere; ++n)
        Frame(1000, true);
    // Either file is right, because the draw between the jingle and the music isn't predicted
    // here.
    EXPECT_TRUE(SlotFile(0) == "music/fanfare.wav" || SlotFile(0) == "music/england.wav") << SlotFile(0);
    EXPECT_EQ(0, Situation().GetPostMusicCountdown());
}
