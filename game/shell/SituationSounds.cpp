/*
 * Chooses and chains what is heard in each situation. Stream slot 0 carries the situation's music,
 * atmosphere or jingle, slot 1 the script's music, slot 2 a building's atmosphere and slot 3 event
 * music. The Enter and Leave methods mostly record state; Update then runs the timers, and the
 * music player's finished signals pick the next piece. Init must connect those signals, or a faded
 * or finished piece has no successor chosen by the handlers. While a script holds the music,
 * situations are still recorded but do not start the crossfade.
 */
#include "SituationSounds.h"

#include "DebugPrint.h"
#include "ExceptionResNotAdded.h"
#include "FrameCounter.h"
#include "LibraryGlobals.h"
#include "Music.h"
#include "Timer.h"
#include "game/interface/SoundManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
// The length of the crossfade, and also the mark of a timer that has not begun: Update requests
// the fade only while the timer equals this value.
constexpr std::int32_t kCrossfadeTime = 10000;

// The three tables are indexed by the kinds the public methods take and give stream kinds, with -1
// for none. Town kind 1, for example, gives stream kind 4. Their sizes are repeated in the range
// checks of the lookup methods, so both must change together.
constexpr std::int32_t kTownMusic[6] = {1, 4, 3, 2, 5, 6};
constexpr std::int32_t kInteriors[20] = {21, 21, 21, 21, 17, 18, 18, 20, -1, 24, 23, 23, 23, 23, 23, 23, 23, 23, 23, 0};
constexpr std::int32_t kEventMusic[46] = {31, 52, 52, 52, 52, 38, 38, 33, 34, 27, 36, 25, 25, 25, 25, 25,
                                          25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 28, 40, 37, 35, 39, 29,
                                          32, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, -1, -1};

// Stream kinds of the situations.
constexpr std::int32_t kTownAtmo = 10;
constexpr std::int32_t kSeaChartMusic = 7;
constexpr std::int32_t kSeaChartAtmo = 11;
constexpr std::int32_t kSeaBattleMusic = 8;
constexpr std::int32_t kTownBattleMusic = 9;
constexpr std::int32_t kSeaBattleAtmo = 13;
constexpr std::int32_t kTownJingle = 14;
constexpr std::int32_t kSeaChartJingle = 15;
// Effect kinds.
constexpr std::int32_t kOwnShip = 19;
constexpr std::int32_t kOtherShip = 20;
constexpr std::int32_t kBoarding = 30;
constexpr std::int32_t kSeaChartAmbient = 41;
constexpr std::int32_t kFirstInterfaceSound = 42;

CMusicPlayer& Mixer()
{
    return CMusicPlayer::Get();
}

SoundManager& Sounds()
{
    return SoundManager::Get();
}

std::uint32_t ElapsedThisFrame()
{
    // Without a frame counter no time passes, and the countdowns in Update stand still.
    return NK2dLib::g_pFrameCounter ? NK2dLib::g_pFrameCounter->GetFrameTime() : 0;
}
} // namespace

std::int32_t CSituationSoundPlayer::TownMusicKind(std::int32_t townKind)
{
    return townKind >= 0 && townKind < 6 ? kTownMusic[townKind] : -1;
}

std::int32_t CSituationSoundPlayer::InteriorKind(std::int32_t buildingKind)
{
    return buildingKind >= 0 && buildingKind < 20 ? kInteriors[buildingKind] : -1;
}

std::int32_t CSituationSoundPlayer::EventMusicKind(std::int32_t messageKind)
{
    return messageKind >= 0 && messageKind < 46 ? kEventMusic[messageKind] : -1;
}

CSituationSoundPlayer& CSituationSoundPlayer::Get()
{
    static CSituationSoundPlayer player;
    return player;
}

void CSituationSoundPlayer::Init()
{
    // Reset also forgets the chart's centre, but the chart reports it only when its view moves, so
    // it is carried across.
    const std::optional<std::pair<double, double>> chartCentre = m_chartCentre;
    Reset();
    m_chartCentre = chartCentre;
    CMusicPlayer& music = Mixer();
    // Reset has dropped the earlier connections, so a second Init does not leave the handlers
    // connected twice.
    m_connections[0] =
        music.StreamFadeFinished.connect(SigC::slot(*this, &CSituationSoundPlayer::OnStreamFadeFinished));
    m_connections[1] = music.StreamFinished.connect(SigC::slot(*this, &CSituationSoundPlayer::OnStreamFinished));
    m_connections[2] = music.SampleFinished.connect(SigC::slot(*this, &CSituationSoundPlayer::OnSampleFinished));
    SYSTEMTIME now{};
    GetLocalTime(&now);
    Sounds().SeedRandom(static_cast<std::uint32_t>(now.wSecond) + now.wMilliseconds);
}

void CSituationSoundPlayer::Reset()
{
    // The handlers are let go before the state is cleared. What the music player is playing is not
    // stopped here.
    for (SigC::Connection& connection : m_connections)
        connection.disconnect();
    m_situation = None;
    m_townKind = -1;
    m_townBattleId = 0;
    m_content = Nothing;
    m_streamKind = -1;
    m_entryVolume = 0;
    m_entryFadeIn = 0;
    m_entryFadeOut = 0;
    m_atmoEndTime = 0;
    m_postMusicCountdown = 0;
    m_replayCountdown = 0;
    m_phase = 1;
    m_previousPhase = 255;
    m_enteringTown = false;
    m_enteringSeaChart = false;
    m_leavingTown = false;
    m_leavingSeaChart = false;
    m_phaseFlag = -1;
    m_crossfadeTimer = kCrossfadeTime;
    m_ambientCountdown = 0;
    m_ambientPlayed = false;
    m_shipSoundId = -1;
    m_shipX = 0;
    m_shipY = 0;
    m_interfaceSound = false;
    m_scripted = false;
    m_scriptSlotState = 0;
    m_scriptVolume = 0;
    m_scriptFile.clear();
    m_baseVolume.fill(0);
    m_playedVolume.fill(0);
    m_chartCentre.reset();
}

std::uint32_t CSituationSoundPlayer::Now() const
{
    return NK2dLib::g_pFrameCounter ? NK2dLib::g_pFrameCounter->GetTotalTime() : 0;
}

// Advances the crossfade first, then the current view's own rules, then the countdowns between
// pieces. The order matters: the crossfade timer that runs out at the top is read and rewound by
// the entering step in the same call.
void CSituationSoundPlayer::Update()
{
    CMusicPlayer& music = Mixer();
    const std::int32_t t = static_cast<std::int32_t>(ElapsedThisFrame());
    const std::uint32_t now = Now();

    // Leaving a view fades its music out slowly, once, while the next view's phase has begun.
    if ((m_leavingSeaChart && m_phase == 1) || (m_leavingTown && m_phase == 0))
    {
        // A full timer means that the fade has not been asked for yet. With frames of 16 the timer
        // reads 9984 after the first call, so the request is not repeated, and reaches 0 after 625
        // frames.
        if (m_crossfadeTimer == kCrossfadeTime && !music.IsFadeRequested())
        {
            music.FadeStreamOut(0, 0.0f, static_cast<float>(kCrossfadeTime));
            music.SetFadeRequested(true);
        }
        m_crossfadeTimer -= t;
        // Done at the same reading at which the phase below completes: a timer that lands on exactly 0 would be
        // reset there while leaving, and fade the new view's music out as well.
        if (m_crossfadeTimer < 1)
        {
            m_leavingSeaChart = false;
            m_leavingTown = false;
        }
    }
    // The phase that is entered completes once the timer ran out, or at once when it was completed already.
    const auto enter = [this](bool& entering, bool& other, std::int8_t phase)
    {
        if (!entering)
            return;
        other = false;
        // The flag remembers the phase completed last, so returning to that same view needs no
        // wait. Completing rewinds the timer, which arms it for the next leave.
        if (m_phaseFlag == phase || m_crossfadeTimer < 1)
        {
            m_phaseFlag = phase;
            entering = false;
            m_crossfadeTimer = kCrossfadeTime;
        }
    };
    enter(m_enteringTown, m_enteringSeaChart, 1);
    enter(m_enteringSeaChart, m_enteringTown, 0);

    if (m_situation == Town)
    {
        // An end time of 0 means none is set. The atmosphere is only faded here;
        // OnStreamFadeFinished chooses what follows once the fade is over.
        if (m_content == Atmosphere && !music.IsFadeRequested() && m_atmoEndTime != 0 && now > m_atmoEndTime)
        {
            m_atmoEndTime = 0;
            music.FadeStreamOut(0, 0.0f, 2000.0f);
            music.SetFadeRequested(true);
        }
        if (music.IsStreamDone(0))
            PlayTownMusic();
    }
    else if (m_situation == SeaChart)
    {
        // Unlike in the town, the end time is used up here even if something other than an
        // atmosphere plays or a fade is already under way.
        if (m_atmoEndTime != 0 && now > m_atmoEndTime)
        {
            m_atmoEndTime = 0;
            if (m_content == Atmosphere && !music.IsFadeRequested())
            {
                music.FadeStreamOut(0, 0.0f, 2000.0f);
                music.SetFadeRequested(true);
            }
        }
        if (!m_ambientPlayed)
        {
            m_ambientCountdown = static_cast<std::int16_t>(m_ambientCountdown - t);
            if (m_ambientCountdown < 1)
            {
                PlaySfx(2, kSeaChartAmbient, 80, 64);
                // Holds the ambient sound back until OnSampleFinished reports channel 2 done and
                // draws a new wait, or the chart is entered afresh.
                m_ambientPlayed = true;
            }
        }
        if (music.IsStreamDone(0))
            PlaySeaChartMusic();
    }

    // The countdowns below act on slot 0, which must stay quiet while a script holds the music.
    if (m_scripted)
        return;
    // Runs while an atmosphere follows a finished piece. Its short fade-out of slot 0 makes
    // OnStreamFadeFinished move on to a jingle or to music, perhaps before the atmosphere's own
    // end time.
    if (m_postMusicCountdown > 0)
    {
        m_postMusicCountdown -= t;
        if (m_postMusicCountdown < 1)
        {
            m_postMusicCountdown = 0;
            music.FadeStreamOut(0, 0.0f, 1.0f);
        }
    }
    // Follows up a piece that Retry found not started. Anything that did start has changed the
    // content, and the countdown then rests.
    if (m_content == Nothing && m_replayCountdown > 0)
    {
        m_replayCountdown = static_cast<std::int16_t>(m_replayCountdown - t);
        if (m_replayCountdown <= 0)
        {
            m_replayCountdown = 0;
            switch (m_situation)
            {
            case Town:
                PlayTownMusic();
                break;
            case SeaChart:
                PlaySeaChartMusic();
                break;
            case TownBattle:
                PlayTownBattleMusic();
                break;
            case SeaBattle:
                // The battle's music is not started directly: the end of this fade of no length
                // brings OnStreamFadeFinished, which plays it.
                music.FadeStreamOut(0, 0.0f, 0.0f);
                break;
            default:
                break;
            }
        }
    }
}

// Starts no music itself. If the chart was just left, Update now begins its fade-out; otherwise
// Update picks a piece once slot 0 is done. Under a script only the situation and the town kind
// are kept.
void CSituationSoundPlayer::EnterTown(std::int32_t townKind)
{
    if (m_situation == Town && m_townKind == townKind)
        return;
    m_situation = Town;
    m_townKind = townKind;
    if (m_scripted)
        return;
    m_enteringTown = true;
    m_enteringSeaChart = false;
    m_previousPhase = m_phase;
    m_phase = 1;
}

void CSituationSoundPlayer::LeaveTown()
{
    m_situation = None;
    if (!m_scripted)
    {
        // The town kind is forgotten only without a script.
        m_townKind = -1;
        m_leavingTown = true;
        m_leavingSeaChart = false;
        // A full timer is what lets Update request the fade, so an earlier crossfade still running
        // must be rewound here.
        m_crossfadeTimer = kCrossfadeTime;
    }
    // Effects of the town must not sound on in the next view, and neither must a building's
    // atmosphere on slot 2.
    for (std::int32_t channel = 0; channel < 4; ++channel)
        Mixer().StopSample(channel);
    Mixer().FadeStreamOut(2, 0.0f, 1.0f);
}

void CSituationSoundPlayer::EnterSeaChart()
{
    if (m_situation == SeaChart)
        return;
    m_situation = SeaChart;
    // A first wait of 30 to 39, so the ambient sound comes almost at once on arrival; later waits
    // are far longer.
    m_ambientCountdown = static_cast<std::int16_t>(Sounds().Random() % 10 + 30);
    m_ambientPlayed = false;
    if (m_scripted)
        return;
    m_enteringSeaChart = true;
    m_enteringTown = false;
    m_previousPhase = m_phase;
    m_phase = 0;
}

void CSituationSoundPlayer::LeaveSeaChart()
{
    m_situation = None;
    if (!m_scripted)
    {
        m_leavingSeaChart = true;
        m_leavingTown = false;
        m_crossfadeTimer = kCrossfadeTime;
    }
    // On the chart, channel 1 carries a passing ship and channel 2 the ambient sound.
    Mixer().StopSample(1);
    Mixer().StopSample(2);
}

void CSituationSoundPlayer::EnterSeaBattle()
{
    if (m_situation == SeaBattle)
        return;
    m_situation = SeaBattle;
    // The end of this fade starts the battle music in OnStreamFadeFinished.
    if (!m_scripted)
        Mixer().FadeStreamOut(0, 0.0f, 0.0f);
}

void CSituationSoundPlayer::LeaveSeaBattle()
{
    m_situation = None;
    if (!m_scripted)
        StopMusic();
}

// Has no check for the same situation, so a second call starts the music over. The id is kept for
// EndScriptMusic to pass back.
void CSituationSoundPlayer::EnterTownBattle(std::int32_t id)
{
    m_situation = TownBattle;
    m_townBattleId = id;
    if (!m_scripted)
        PlayTownBattleMusic();
}

void CSituationSoundPlayer::PlayInterfaceSound(std::int32_t index)
{
    if (index < 0 || index > 7)
        return;
    // Tells OnSampleFinished that the sound ending on channel 0 belongs to the interface, and that
    // slot 0 is then to return to its entry's volume.
    m_interfaceSound = true;
    PlaySfx(0, kFirstInterfaceSound + index, 100, 0);
}

void CSituationSoundPlayer::PlayOwnShipSound()
{
    PlaySfx(0, kOwnShip, 100, 63);
}

// Lets one ship at a time sound on channel 1, louder the nearer it is and panned to its side.
// Volume is full within 100 of the centre and gone from 800 on. A ship 450 to the right gets
// factor 0.5, volume 40 and pan 64 + 19 = 83; one 450 to the left gets pan 64 - 20 = 44.
void CSituationSoundPlayer::PlayOtherShipSound(std::int32_t shipId, std::int32_t x, std::int32_t y)
{
    const std::int32_t distance = DistanceFromChartCentre(x, y);
    const std::int32_t away = std::abs(distance);
    const float factor = away < 100 ? 1.0f : away > 800 ? 0.0f : 1.0f - static_cast<float>(away - 100) / 700.0f;
    // The formula leaves the pan's range for ships far off the centre; the sound system takes 0 to 127.
    const std::int32_t pan = std::clamp(distance < 1 ? 64 - away * 32 / 700 : 64 + distance * 31 / 700, 0, 127);
    const std::int32_t volume = static_cast<std::int32_t>(factor * 80.0f);
    // A ship sounds while its sound plays on channel 1.
    if (m_shipSoundId != -1 && !Mixer().IsSampleDone(1))
    {
        const auto shipX = static_cast<std::int16_t>(x);
        const auto shipY = static_cast<std::int16_t>(y);
        // While one ship sounds, another is turned away, and the same ship is adjusted only if it
        // has moved.
        if (m_shipSoundId != shipId || (shipX == m_shipX && shipY == m_shipY))
            return;
        m_shipX = shipX;
        m_shipY = shipY;
        // Scales the volume PlaySfx stored for this sample: a base of 70 at volume 40 gives 28.
        m_playedVolume[1] = m_baseVolume[1] * volume / 100;
        Mixer().SetSampleVolumeNow(1, m_playedVolume[1]);
        Mixer().SetSamplePan(1, pan);
        return;
    }
    // A new sound starts only closer than 200, while one already playing is followed further out.
    // Without a chart the distance is exactly 200, so none starts.
    if (away >= 200)
        return;
    m_shipSoundId = shipId;
    m_shipX = static_cast<std::int16_t>(x);
    m_shipY = static_cast<std::int16_t>(y);
    PlaySfx(1, kOtherShip, volume, pan);
}

void CSituationSoundPlayer::PlayBoardingSound(std::uint32_t pan)
{
    PlaySfx(1, kBoarding, 100, static_cast<std::int32_t>(pan));
}

// Takes the first free channel from 2 up, leaving 0 and 1 to the interface and ship sounds. The
// result counts from channel 2, so channel 5 is returned as 3; -2 means no free channel or a sound
// that did not start.
std::int32_t CSituationSoundPlayer::PlayBattleSound(std::uint32_t kind, std::uint32_t volume, std::uint32_t pan)
{
    for (std::int32_t channel = 2; channel < CMusicPlayer::kChannels; ++channel)
    {
        if (!Mixer().IsSampleDone(channel))
            continue;
        DebugPrint("Spiele Seeschlacht Sound auf Kanal %d\n", channel);
        return PlaySfx(channel, static_cast<std::int32_t>(kind), static_cast<std::int32_t>(volume),
                       static_cast<std::int32_t>(pan))
                   ? channel - 2
                   : -2;
    }
    return -2;
}

void CSituationSoundPlayer::PlayInteriorAtmo(std::int32_t buildingKind)
{
    const std::int32_t kind = InteriorKind(buildingKind);
    if (Sounds().GetStreamCount(kind) == 0)
        return;
    Mixer().PlayStream(2, Sounds().GetStreamFile(kind, 0), Sounds().GetStreamVolume(kind, 0), true);
}

void CSituationSoundPlayer::StopInteriorAtmo()
{
    Mixer().FadeStreamOut(2, 0.0f, 1.0f);
}

void CSituationSoundPlayer::PlayEventMusic(std::int32_t messageKind)
{
    const std::int32_t kind = EventMusicKind(messageKind);
    if (Sounds().GetStreamCount(kind) == 0)
        return;
    CMusicPlayer& music = Mixer();
    // The other streams are held while the event's piece plays on slot 3, and OnStreamFinished
    // lets them go on when it ends. Stopping slot 3 first clears an event piece still playing
    // there.
    music.PauseStreams(0, true, 1.0f);
    music.StopStream(3);
    music.PlayStream(3, Sounds().GetStreamFile(kind, 0), Sounds().GetStreamVolume(kind, 0), false);
}

void CSituationSoundPlayer::PlayMainMenuMusic(const std::string& file)
{
    m_situation = MainMenu;
    // Without an entry of its own the menu's file plays at full volume, not at the 0 of a missing entry.
    const bool entry = Sounds().GetStreamCount(0) > 0;
    m_entryVolume = entry ? Sounds().GetStreamVolume(0, 0) : 100;
    m_entryFadeIn = entry ? Sounds().GetStreamFadeIn(0, 0) : 0;
    m_entryFadeOut = entry ? Sounds().GetStreamFadeOut(0, 0) : 0;
    CMusicPlayer& music = Mixer();
    // An entry with no fade-in starts at the stream volume; one with a fade-in starts silent, so
    // that FadeStreamIn below can raise it.
    music.SetStreamStartVolume(m_entryFadeIn == 0 ? static_cast<std::int32_t>(music.GetStreamVolume()) : 0);
    if (music.PlayStream(0, file, m_entryVolume, true) == -2)
        return;
    music.FadeStreamIn(0, m_entryVolume, m_entryFadeIn);
    m_content = Music;
}

void CSituationSoundPlayer::FadeMainMenuMusic(bool atOnce)
{
    Mixer().FadeStreamOut(0, 0.0f, atOnce ? 1.0f : 20000.0f);
}

void CSituationSoundPlayer::StopMusic()
{
    // OnStreamFadeFinished does not start the battle music while this kind is still one of the sea
    // battle's, so forgetting it lets the next battle begin its own.
    m_streamKind = -1;
    StopSlotZero();
}

void CSituationSoundPlayer::StopSlotZero()
{
    m_postMusicCountdown = 0;
    m_content = Nothing;
    Mixer().StopStream(0);
}

void CSituationSoundPlayer::BeginScriptMusic()
{
    // Slot 0 is cleared before the script takes over; the script's own piece goes on slot 1.
    StopMusic();
    m_scripted = true;
}

void CSituationSoundPlayer::EndScriptMusic()
{
    // Entered again with the script still holding the music: a situation that stayed the same changes nothing.
    switch (m_situation)
    {
    case Town:
        EnterTown(m_townKind);
        break;
    case SeaChart:
        EnterSeaChart();
        break;
    case TownBattle:
        EnterTownBattle(m_townBattleId);
        break;
    case SeaBattle:
        EnterSeaBattle();
        break;
    default:
        break;
    }
    m_scripted = false;
}

bool CSituationSoundPlayer::PlayScriptMusic(const std::string& file)
{
    if (!m_scripted)
        return false;
    m_scriptVolume = 100;
    m_postMusicCountdown = 0;
    CMusicPlayer& music = Mixer();
    if (!music.IsStreamDone(1))
        music.StopStream(1);
    if (music.PlayStream(1, file, m_scriptVolume, false) == -2)
        return false;
    m_scriptFile = file;
    music.FadeStreamIn(1, m_scriptVolume, 1.0f);
    // State 4 marks slot 1 as holding a script's piece; StopScriptMusic acts on no other state.
    m_scriptSlotState = 4;
    return true;
}

void CSituationSoundPlayer::DuckScriptMusic(bool duck)
{
    if (duck)
        Mixer().FadeStreamOut(1, 5.0f, 1.0f);
}

void CSituationSoundPlayer::StopScriptMusic()
{
    if (m_scriptSlotState != 4)
        return;
    m_scriptSlotState = 0;
    Mixer().StopStream(1);
}

void CSituationSoundPlayer::TakeEntry(std::int32_t kind, std::int32_t index)
{
    // The volume is needed beyond the start of the piece: OnSampleFinished brings slot 0 back to
    // it after an interface sound.
    m_entryVolume = Sounds().GetStreamVolume(kind, index);
    m_entryFadeIn = Sounds().GetStreamFadeIn(kind, index);
    m_entryFadeOut = Sounds().GetStreamFadeOut(kind, index);
}

bool CSituationSoundPlayer::PlayAtmo(std::int32_t kind)
{
    const std::uint32_t count = Sounds().GetStreamCount(kind);
    if (count == 0)
        return false;
    const auto index = static_cast<std::int32_t>(Sounds().Random() % count);
    TakeEntry(kind, index);
    CMusicPlayer& music = Mixer();
    music.SetStreamStartVolume(0);
    if (music.PlayStream(0, Sounds().GetStreamFile(kind, index), 0, false) == -2)
    {
        // The replay countdown in Update runs only while the content is Nothing, so a failed start
        // must say so.
        m_content = Nothing;
        return false;
    }
    m_content = Atmosphere;
    music.FadeStreamIn(0, m_entryVolume, m_entryFadeIn);
    m_streamKind = kind;
    // The atmosphere lasts between 25000 and 84999 from now before Update fades it out.
    m_atmoEndTime = Now() + Sounds().Random() % 60000 + 25000;
    return true;
}

// Draws at random from the pieces of the kind not yet played and starts a new round once all have
// been heard. With three pieces each is heard once per round, though the last of one round may
// also open the next.
bool CSituationSoundPlayer::PlayMusic(std::int32_t kind)
{
    SoundManager& sounds = Sounds();
    if (sounds.GetStreamCount(kind) == 0)
        return false;
    std::vector<std::int32_t> unplayed;
    sounds.GetUnplayedStreams(kind, unplayed);
    if (unplayed.empty())
    {
        sounds.ClearStreamPlayed(kind);
        sounds.GetUnplayedStreams(kind, unplayed);
    }
    const std::int32_t index = unplayed[sounds.Random() % unplayed.size()];
    TakeEntry(kind, index);
    // A countdown left from an earlier piece would otherwise cut this music short.
    m_postMusicCountdown = 0;
    CMusicPlayer& music = Mixer();
    music.SetStreamStartVolume(m_entryFadeIn == 0 ? static_cast<std::int32_t>(music.GetStreamVolume()) : 0);
    if (music.PlayStream(0, sounds.GetStreamFile(kind, index), m_entryVolume, false) == -2)
        return false;
    // Marked only after a successful start, so a piece that failed can still be drawn in this
    // round.
    sounds.MarkStreamPlayed(kind, index);
    music.FadeStreamIn(0, m_entryVolume, m_entryFadeIn);
    m_content = Music;
    m_streamKind = kind;
    return true;
}

// Works as PlayMusic does but keeps no record of what was played, so the same jingle may come
// twice running.
bool CSituationSoundPlayer::PlayJingle(std::int32_t kind)
{
    const std::uint32_t count = Sounds().GetStreamCount(kind);
    if (count == 0)
        return false;
    const auto index = static_cast<std::int32_t>(Sounds().Random() % count);
    TakeEntry(kind, index);
    CMusicPlayer& music = Mixer();
    music.SetStreamStartVolume(m_entryFadeIn == 0 ? static_cast<std::int32_t>(music.GetStreamVolume()) : 0);
    if (music.PlayStream(0, Sounds().GetStreamFile(kind, index), m_entryVolume, false) == -2)
        return false;
    music.FadeStreamIn(0, m_entryVolume, m_entryFadeIn);
    m_content = Jingle;
    m_streamKind = kind;
    return true;
}

bool CSituationSoundPlayer::PlayTownMusic()
{
    // An even chance between the town's atmosphere and its music.
    return Sounds().Random() % 2 == 0 ? PlayAtmo(kTownAtmo) : PlayMusic(TownMusicKind(m_townKind));
}

bool CSituationSoundPlayer::PlaySeaChartMusic()
{
    return Sounds().Random() % 2 == 0 ? PlayAtmo(kSeaChartAtmo) : PlayMusic(kSeaChartMusic);
}

bool CSituationSoundPlayer::PlayTownBattleMusic()
{
    return PlayMusic(kTownBattleMusic);
}

// Picks one sound of the kind at random and takes the volume as a percentage of the entry's: a
// base of 80 at 50 plays at 40. The stored base lets a sounding ship be rescaled later. The two
// volume arrays have 16 entries, so kChannels must not grow beyond that. False covers an empty
// kind, a refused sample and a file that does not load.
bool CSituationSoundPlayer::PlaySfx(std::int32_t channel, std::int32_t kind, std::int32_t volume, std::int32_t pan)
{
    const std::uint32_t count = Sounds().GetSfxCount(kind);
    if (count == 0)
        return false;
    const auto index = static_cast<std::int32_t>(Sounds().Random() % count);
    const std::int32_t base = Sounds().GetSfxVolume(kind, index);
    const std::int32_t played = base * volume / 100;
    if (channel >= 0 && channel < CMusicPlayer::kChannels)
    {
        m_baseVolume[static_cast<std::size_t>(channel)] = base;
        m_playedVolume[static_cast<std::size_t>(channel)] = played;
    }
    try
    {
        return Mixer().PlaySample(channel, Sounds().GetSfxFile(kind, index), played, pan, true) != -2;
    }
    catch (const NK2dLib::CExceptionResNotAdded&)
    {
        // A file that does not load plays nothing, as a kind without sounds does.
        return false;
    }
}

std::int32_t CSituationSoundPlayer::DistanceFromChartCentre(std::int32_t x, std::int32_t y) const
{
    const std::optional<std::pair<double, double>>& centre = m_chartCentre;
    if (!centre)
        return 200;
    const double dx = x - centre->first;
    const double dy = y - centre->second;
    const auto distance = static_cast<std::int32_t>(std::lround(std::sqrt(dx * dx + dy * dy)));
    // Only x decides the sign. With the centre at 100, 100 the point 70, 60 lies 50 away on the
    // left and gives -50.
    return x < centre->first ? -distance : distance;
}

// Chains slot 0 when a fade ends. In the town and on the chart, music gives way to an atmosphere,
// and an atmosphere to a jingle or music. Fade-ins end here too, which is why those branches ask
// for fadedOut. Slots 1 and 2 are simply stopped after their fade-out.
void CSituationSoundPlayer::OnStreamFadeFinished(std::int32_t slot, bool fadedOut)
{
    CMusicPlayer& music = Mixer();
    if (slot == 2 && fadedOut)
    {
        music.StopStream(2);
        return;
    }
    if (slot == 1 && fadedOut)
    {
        music.StopStream(1);
        m_scriptSlotState = 0;
        return;
    }
    if (slot != 0)
        return;
    if ((m_situation == Town || m_situation == SeaChart) && fadedOut)
    {
        const bool town = m_situation == Town;
        if (m_content == Music)
        {
            StopMusic();
            Retry(PlayAtmo(town ? kTownAtmo : kSeaChartAtmo));
        }
        // On the chart a fade-out of nothing leads on as an atmosphere's does.
        else if ((m_content == Atmosphere || (!town && m_content == Nothing)) && music.IsSilent())
        {
            m_atmoEndTime = 0;
            StopSlotZero();
            // Two of the three remainders choose a jingle, the third music.
            if (Sounds().Random() % 3 != 1)
                Retry(PlayJingle(town ? kTownJingle : kSeaChartJingle));
            else
                Retry(PlayMusic(town ? TownMusicKind(m_townKind) : kSeaChartMusic));
        }
    }
    else if (m_situation == SeaBattle && m_streamKind != kSeaBattleMusic && m_streamKind != kSeaBattleAtmo)
    {
        StopMusic();
        Retry(PlayMusic(kSeaBattleMusic));
    }
}

void CSituationSoundPlayer::OnStreamFinished(std::int32_t slot)
{
    if (slot == 3)
    {
        Mixer().StopStream(3);
        Mixer().PauseStreams(0, false, 1000.0f);
        return;
    }
    if (slot != 0)
        return;
    switch (m_situation)
    {
    case Town:
    case SeaChart:
        if (m_content == Music || m_content == Jingle)
        {
            // Allows the atmosphere that follows 20000 to 40000 before Update moves on. A draw of
            // 47 leaves remainder 5 and gives 25000.
            m_postMusicCountdown = static_cast<std::int32_t>(Sounds().Random() % 21 + 20) * 1000;
            Retry(PlayAtmo(m_situation == Town ? kTownAtmo : kSeaChartAtmo));
        }
        break;
    case TownBattle:
    case SeaBattle:
        // The battle's music plays through once; from then on each finished stream is followed by
        // another sea battle atmosphere, in town battles as well.
        m_content = Atmosphere;
        m_postMusicCountdown = 0;
        Retry(PlayAtmo(kSeaBattleAtmo));
        break;
    default:
        break;
    }
}

void CSituationSoundPlayer::OnSampleFinished(std::int32_t channel)
{
    if (channel == 0 && m_interfaceSound)
    {
        // At once, and as the slot's fade target, so that the next frame's fade keeps it there.
        Mixer().ApplyStreamVolume(0, m_entryVolume);
        Mixer().FadeStreamIn(0, m_entryVolume, 0.0f);
        m_interfaceSound = false;
    }
    // In a battle the same channels carry other sounds, so their ends must not touch the chart's
    // ambient wait or the sounding ship.
    if (m_situation != SeaChart)
        return;
    if (channel == 2)
    {
        m_ambientPlayed = false;
        // The next ambient sound waits 2000 to 6999.
        m_ambientCountdown = static_cast<std::int16_t>(Sounds().Random() % 5000 + 2000);
    }
    else if (channel == 1)
        m_shipSoundId = -1;
}

void CSituationSoundPlayer::Retry(bool started)
{
    // A wait of 10 to 20 hands the new choice to Update instead of trying again inside the signal
    // handler, where kinds that fail to start could call for one another without a pause.
    if (!started)
        m_replayCountdown = static_cast<std::int16_t>(Sounds().Random() % 11 + 10);
}
