#pragma once

#include "InGameController.h"

class NetGame;

// The in-game controller of a game without screens: the view is the sea chart (mode 0) and stays there, and
// whatever the game would show the player (messages, console lines, dialogs of notifications) is taken and
// dropped. Its presence is what lets the game be saved.
class CHeadlessController : public InGameController
{
public:
    std::uint32_t GetMode() const override { return 0; }
    std::uint32_t GetPreviousMode() const override { return 0; }
    void ShowMessage(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, const std::u16string&) override {}
    void AddChatLine(const std::u16string&, std::uint8_t) override {}
    void DispatchNotification(std::uint8_t, std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void SetStatusHint(std::uint32_t, std::uint8_t) override {}
    // No other view exists to switch to.
    void SetMode(std::uint32_t) override {}
    std::uint32_t GetViewFlag() const override { return 0; }
    void PlayNoMoneySound() override {}
    void RestartInterface(bool) override {}
    void OpenTutorial() override {}
    void CloseTutorial() override {}
    void ShowTutorialElement(bool) override {}
    void EnableTutorialPrevButton(bool) override {}
    void EnableTutorialNextButton(bool) override {}
    void ShowPauseScreen() override {}
    void GetSeaChartScreenPos(std::uint32_t, std::int32_t& x, std::int32_t& y) override { x = y = 0; }

    // The end of a frame: nobody answers the notifications' dialogs, so the queue is emptied, or it would hold
    // the game paused for ever.
    void EndFrame(NetGame& session);
};
