#pragma once

// The library's object base, through a header of its own folder: the sigc layer has an Object.h too.
#include "Application.h"
#include "InGameController.h"

#include <cstdint>
#include <string>

// The one in-game interface object: made by the program's first pass and kept until the program ends, so that
// its view, menu and display-mode state survive every rebuild of the application. While it lives it is the
// session's controller (g_pInGameController).
class CInGameController : public NK2dLib::CObject, public InGameController
{
public:
    CInGameController();
    ~CInGameController() override;
    CInGameController(const CInGameController&) = delete;
    CInGameController& operator=(const CInGameController&) = delete;

    // Null before the first pass makes it and after the program has deleted it.
    static CInGameController* Get();

    // Around every pass of the program; the frame's update after the sounds.
    void ConnectSignals();
    void DisconnectSignals();
    void Update();
    void CloseAllDialogs();

    // -1 stands for the previous mode.
    void SetMode(std::uint32_t mode) override;
    std::uint32_t GetMode() const override { return static_cast<std::uint32_t>(m_mode); }
    std::uint32_t GetPreviousMode() const override { return static_cast<std::uint32_t>(m_previousMode); }
    // The view mode that the program restores after a display-mode change.
    void SetInterfaceState(std::int32_t state) { m_interfaceState = state; }
    std::int32_t GetInterfaceState() const { return m_interfaceState; }

    // The front-end menu that mode 5 opens; 6 ends the program.
    void SetMenuMode(std::int32_t mode) { m_menuMode = mode; }
    std::int32_t GetMenuMode() const { return m_menuMode; }
    bool IsMenuModeHalted() const { return m_menuMode == 6; }

    // The display mode the player wants (0 = 1024 x 768, 1 = 1280 x 1024, 2 = 800 x 600).
    std::int32_t GetLayoutMode() const { return m_layoutMode; }
    // Stores the mode and nothing else: the program hands over the mode of the pass it built.
    void SetLayoutModeRaw(std::int32_t mode) { m_layoutMode = mode; }
    // The low byte counts; other values than 0, 1 and 2 are ignored. A change remembers whether the game ran and
    // pauses it, until the rebuild restores it.
    void SetLayoutMode(std::int32_t value);
    // The restart request: the program plays the restart film and rebuilds.
    bool IsLayoutChangePending() const { return m_layoutChangePending != 0; }
    void SetLayoutChangePending(bool pending) { m_layoutChangePending = pending ? 1 : 0; }
    void ClearLayoutChangePending() { m_layoutChangePending = 0; }

    // Pauses the game, asks for 800 x 600 and the game-end menu (menu 12, interface state 5), and sets the
    // restart request to pending.
    void RestartInterface(bool pending) override;
    // After a rebuild for a display-mode change: the game runs again if it ran before the change.
    void RestorePauseAfterRebuild();
    // Acts only when the session's running state differs from the request.
    void SetPaused(bool pause, bool showScreen);

    void ShowMessage(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, const std::u16string&) override {}
    void AddChatLine(const std::u16string&, std::uint8_t) override {}
    void DispatchNotification(std::uint8_t, std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void SetStatusHint(std::uint32_t, std::uint8_t) override {}
    std::uint32_t GetViewFlag() const override { return 0; }
    void PlayNoMoneySound() override {}
    void OpenTutorial() override {}
    void CloseTutorial() override {}
    void ShowTutorialElement(bool) override {}
    void SetTutorialTextA(bool) override {}
    void SetTutorialTextB(bool) override {}
    void ShowPauseScreen() override {}
    void GetSeaChartScreenPos(std::uint32_t, std::int32_t& x, std::int32_t& y) override { x = y = 0; }

private:
    std::int32_t m_mode = -2;
    std::int32_t m_previousMode = -2;
    std::int32_t m_interfaceState = -2;
    std::int32_t m_menuMode = 0;
    std::int32_t m_layoutMode = 0;
    std::uint8_t m_layoutChangePending = 0;
};

// Whether the game ran when the display mode was changed; read once after the rebuild.
extern std::uint8_t g_bRunningBeforeRebuild;
