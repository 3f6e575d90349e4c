/*
 * Gives simulation code a controller to call through the global g_pInGameController when no
 * interface exists. The constructor points the global at the object and the destructor clears it,
 * so the object must outlive the calls that go through the global. Requests to show or play
 * something are dropped, and queries answer with zeros or the public mode field.
 */
#pragma once

#include "InGameController.h"

#include <cstdint>
#include <string>

// An in-game controller that does nothing, installed while it lives; tests override what they watch.
class CNullController : public InGameController
{
public:
    // The earlier pointer is not kept and the destructor leaves null, so lifetimes of two
    // controllers must not overlap.
    CNullController() { g_pInGameController = this; }
    ~CNullController() override { g_pInGameController = nullptr; }
    // A copy's destructor would clear the global while the first object still lived.
    CNullController(const CNullController&) = delete;
    CNullController& operator=(const CNullController&) = delete;

    std::uint32_t GetMode() const override { return mode; }
    std::uint32_t GetPreviousMode() const override { return mode; }
    void ShowMessage(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, const std::u16string&) override {}
    void AddChatLine(const std::u16string&, std::uint8_t) override {}
    void DispatchNotification(std::uint8_t, std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void SetStatusHint(std::uint32_t, std::uint8_t) override {}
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

    // Tests set this directly, because SetMode ignores its argument; both mode queries return it.
    std::uint32_t mode = 1;
};
