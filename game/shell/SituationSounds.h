#pragma once

#include "SigC.h"
#include "SituationSoundPlayer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

// What the player hears: the music, atmosphere and jingles of the town, the sea chart and the battles, one piece
// chained to the next through the music player's signals; the effect sounds of the interface, the ships on the
// chart and the battles; the buildings' atmospheres, event music, the main menu's music and the mission scripts'
// music. It picks from the sound manager's sets with its generator and plays through the music player. There is
// one, CSituationSoundPlayer::Get(); the in-game controller tells it the situation.
class CSituationSoundPlayer : public SituationSoundPlayer, public SigC::ObjectScoped
{
public:
    enum ESituation : std::uint8_t
    {
        None = 0,
        Town = 1,
        SeaChart = 2,
        TownBattle = 3,
        SeaBattle = 4,
        MainMenu = 5,
    };
    // What plays on stream slot 0.
    enum EContent : std::uint8_t
    {
        Nothing = 0,
        Atmosphere = 1,
        Jingle = 2,
        Music = 3,
    };

    // The town music kind of a town (0 England, 1 France, 2 Holland, 3 Spain, 4 pirates, 5 the player's) as a
    // stream kind; -1 outside.
    static std::int32_t TownMusicKind(std::int32_t townKind);
    // The interior atmosphere of a building kind (0 to 19) and the event music of a message kind (0 to 45) as
    // stream kinds; -1 for none.
    static std::int32_t InteriorKind(std::int32_t buildingKind);
    static std::int32_t EventMusicKind(std::int32_t messageKind);

    static CSituationSoundPlayer& Get();

    // Connects to the music player's signals, clears the state and seeds the catalogue's generator from the
    // local time's seconds and milliseconds. A second call starts over.
    void Init();
    // The signals let go and the state as made, for the tests.
    void Reset();
    void Update();

    void EnterTown(std::int32_t townKind);
    void LeaveTown();
    void EnterSeaChart();
    void LeaveSeaChart();
    void EnterSeaBattle();
    void LeaveSeaBattle();
    void EnterTownBattle(std::int32_t id);

    void PlayInterfaceSound(std::int32_t index);
    void PlayOwnShipSound();
    void PlayOtherShipSound(std::int32_t shipId, std::int32_t x, std::int32_t y);
    void PlayBoardingSound(std::uint32_t pan) override;
    std::int32_t PlayBattleSound(std::uint32_t kind, std::uint32_t volume, std::uint32_t pan) override;
    void PlayInteriorAtmo(std::int32_t buildingKind);
    void StopInteriorAtmo();
    void PlayEventMusic(std::int32_t messageKind);
    void PlayMainMenuMusic(const std::string& file);
    void FadeMainMenuMusic(bool atOnce);
    void StopMusic();
    void PlayMusicFile(const std::string& file) override { PlayMainMenuMusic(file); }
    // The menu's music plays on as it started; leaving the menu fades it out over the situation's time.
    void SetMusicMode(bool menu) override
    {
        if (!menu)
            FadeMainMenuMusic(false);
    }
    void StopMenuMusic() override { StopMusic(); }

    void BeginScriptMusic() override;
    void EndScriptMusic() override;
    bool PlayScriptMusic(const std::string& file) override;
    void DuckScriptMusic(bool duck);
    void StopScriptMusic();

    bool PlayAtmo(std::int32_t kind);
    bool PlayMusic(std::int32_t kind);
    bool PlayJingle(std::int32_t kind);
    bool PlayTownMusic();
    bool PlaySeaChartMusic();
    bool PlayTownBattleMusic();
    bool PlaySfx(std::int32_t channel, std::int32_t kind, std::int32_t volume, std::int32_t pan);

    // The rounded distance of the point from the centre of the sea chart's visible area, negative left of it;
    // 200 while no chart can be asked.
    std::int32_t DistanceFromChartCentre(std::int32_t x, std::int32_t y) const;
    // Where the sea chart's visible area has its centre, in the points' units, as the chart tells it whenever its
    // view moves; nothing while there is no chart.
    void SetChartCentre(std::optional<std::pair<double, double>> centre) { m_chartCentre = centre; }

    void OnStreamFadeFinished(std::int32_t slot, bool fadedOut);
    void OnStreamFinished(std::int32_t slot);
    void OnSampleFinished(std::int32_t channel);

    // The state, for the tests and the program's displays.
    ESituation GetSituation() const { return m_situation; }
    std::int32_t GetTownKind() const { return m_townKind; }
    EContent GetContent() const { return m_content; }
    std::int32_t GetStreamKind() const { return m_streamKind; }
    std::uint32_t GetAtmoEndTime() const { return m_atmoEndTime; }
    std::int32_t GetPostMusicCountdown() const { return m_postMusicCountdown; }
    std::int16_t GetReplayCountdown() const { return m_replayCountdown; }
    std::int16_t GetAmbientCountdown() const { return m_ambientCountdown; }
    bool IsAmbientPlayed() const { return m_ambientPlayed; }
    std::int32_t GetShipSoundId() const { return m_shipSoundId; }
    bool IsScripted() const { return m_scripted; }
    std::uint8_t GetScriptSlotState() const { return m_scriptSlotState; }
    const std::string& GetScriptFile() const { return m_scriptFile; }
    std::int32_t GetCrossfadeTimer() const { return m_crossfadeTimer; }
    std::int8_t GetPhaseFlag() const { return m_phaseFlag; }
    std::uint8_t GetPhase() const { return m_phase; }
    std::uint8_t GetPreviousPhase() const { return m_previousPhase; }
    bool IsEnteringTown() const { return m_enteringTown; }
    bool IsEnteringSeaChart() const { return m_enteringSeaChart; }
    bool IsLeavingTown() const { return m_leavingTown; }
    bool IsLeavingSeaChart() const { return m_leavingSeaChart; }

private:
    // Stops what plays on slot 0 without the music's own rule.
    void StopSlotZero();
    // A chained piece that did not start: another choice follows shortly.
    void Retry(bool started);
    // The entry's values become the playing ones.
    void TakeEntry(std::int32_t kind, std::int32_t index);
    std::uint32_t Now() const;

    ESituation m_situation = None;
    std::int32_t m_townKind = -1;
    std::int32_t m_townBattleId = 0;
    EContent m_content = Nothing;
    std::int32_t m_streamKind = -1;
    std::uint8_t m_entryVolume = 0;
    std::uint8_t m_entryFadeIn = 0;
    std::uint8_t m_entryFadeOut = 0;
    std::uint32_t m_atmoEndTime = 0;
    std::int32_t m_postMusicCountdown = 0;
    std::int16_t m_replayCountdown = 0;

    std::uint8_t m_phase = 1;
    std::uint8_t m_previousPhase = 255;
    bool m_enteringTown = false;
    bool m_enteringSeaChart = false;
    bool m_leavingTown = false;
    bool m_leavingSeaChart = false;
    std::int8_t m_phaseFlag = -1;
    std::int32_t m_crossfadeTimer = 10000;

    std::int16_t m_ambientCountdown = 0;
    bool m_ambientPlayed = false;

    std::int32_t m_shipSoundId = -1;
    std::int16_t m_shipX = 0;
    std::int16_t m_shipY = 0;

    bool m_interfaceSound = false;

    bool m_scripted = false;
    std::uint8_t m_scriptSlotState = 0;
    std::uint8_t m_scriptVolume = 0;
    std::string m_scriptFile;

    // Per sample channel: the entry's volume and the volume it was played at.
    std::array<std::int32_t, 16> m_baseVolume = {};
    std::array<std::int32_t, 16> m_playedVolume = {};

    std::optional<std::pair<double, double>> m_chartCentre;
    std::array<SigC::Connection, 3> m_connections;
};
