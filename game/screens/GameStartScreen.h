#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <string>

namespace NK2dLib
{
class CStatic;
class CTimerEntry;
} // namespace NK2dLib

// The game start (menu 10): starts the new game that the new-game screens prepared (kind 1) or hosts a
// single-player session and loads the named save (kind 2), turns the steering wheel while a counter runs to 100,
// fades the menu music out as it rises, and returns to the game at 100. A failed session or load ends in a
// parchment message.
class CGameStartScreen : public ScreenController
{
public:
    CGameStartScreen(std::int32_t kind, std::string gameName);
    ~CGameStartScreen() override;

    void OnTimer(NK2dLib::CTimerMessage& message) override;
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;

    void Start();
    // The session's game-loaded command: the game is ready on every machine.
    void OnGameLoaded();
    // Once: 1 a failed session, 2 a failed load.
    void ShowError(std::int32_t code);
    // The parchment's button.
    void OnErrorConfirmed();
    // A data file the game cannot start without: a box names it and the title menu comes back.
    void ShowDataFailure(const std::string& why);

    // The music's stream volume at the options' music step (0 to 9) while the counter stands at progress.
    static std::uint32_t MusicFadeVolume(std::uint8_t step, std::int32_t progress);
    bool IsWaitingForLoad() const { return m_waitingForLoad; }

    std::int32_t GetKind() const { return m_startKind; }
    const std::string& GetGameName() const { return m_gameName; }
    std::int32_t GetProgress() const { return m_progress; }
    // The frame the wheel was last set to.
    std::int32_t GetWheelFrame() const { return m_wheelFrame; }
    NK2dLib::CTimerEntry* GetTimer() const { return m_timer; }
    bool IsErrorShown() const { return m_errorShown; }
    bool IsGameLoaded() const { return m_gameLoaded; }
    bool IsFollowingRunUp() const { return m_followingRunUp; }

private:
    void SetTimer(std::uint32_t interval);
    void KillTimer();
    void ShowWheel(std::int32_t frame);
    static bool SessionFailed();
    // True when the navigator closed this screen (it is deleted then).
    bool CloseByNavigator();

    std::int32_t m_startKind;
    std::string m_gameName;
    std::int32_t m_progress = 0;
    NK2dLib::CStatic* m_wheel = nullptr;
    NK2dLib::CTimerEntry* m_timer = nullptr;
    bool m_errorShown = false;
    bool m_gameLoaded = false;
    bool m_followingRunUp = false;
    std::int32_t m_lastRunUpProgress = 0;
    std::int32_t m_wheelFrame = 0;
    // Waiting for the game-loaded command, with the session still watched.
    bool m_waitingForLoad = false;
};
