#include "CInGameController.h"

#include "NetGame.h"

std::uint8_t g_bRunningBeforeRebuild = 0;

namespace
{
CInGameController* s_controller = nullptr;
} // namespace

CInGameController::CInGameController() : NK2dLib::CObject("", nullptr)
{
    s_controller = this;
    g_pInGameController = this;
}

CInGameController::~CInGameController()
{
    CloseAllDialogs();
    if (g_pInGameController == this)
        g_pInGameController = nullptr;
    if (s_controller == this)
        s_controller = nullptr;
}

CInGameController* CInGameController::Get()
{
    return s_controller;
}

// The dialogs, views and signals come with the screens; until then there is nothing to connect or refresh.
void CInGameController::ConnectSignals() {}
void CInGameController::DisconnectSignals() {}
void CInGameController::Update() {}
void CInGameController::CloseAllDialogs() {}

void CInGameController::SetMode(std::uint32_t mode)
{
    std::int32_t next = static_cast<std::int32_t>(mode);
    if (next == -1)
        next = m_previousMode;
    m_previousMode = m_mode;
    m_mode = next;
}

void CInGameController::SetLayoutMode(std::int32_t value)
{
    const std::int32_t mode = value & 0xFF;
    if (mode > 2 || mode == m_layoutMode)
        return;
    m_layoutMode = mode;
    g_bRunningBeforeRebuild = GetNetGame().IsRunning() ? 1 : 0;
    SetPaused(true, false);
}

void CInGameController::RestartInterface(bool pending)
{
    SetPaused(true, false);
    SetLayoutMode(2);
    m_menuMode = 12;
    m_interfaceState = 5;
    m_layoutChangePending = pending ? 1 : 0;
}

void CInGameController::RestorePauseAfterRebuild()
{
    SetPaused(g_bRunningBeforeRebuild == 0, false);
    // No menu navigator exists yet, so only the town view keeps the pause screen away.
    if (m_mode != 1 && !GetNetGame().IsRunning())
        ShowPauseScreen();
    g_bRunningBeforeRebuild = 0;
}

void CInGameController::SetPaused(bool pause, bool showScreen)
{
    NetGame& session = GetNetGame();
    if (session.IsRunning() != pause)
        return;
    if (pause)
        session.Pause();
    else
        session.Resume();
    // The scene's ships and the pause screen come with the sea scene and the screens.
    if (pause && showScreen)
        ShowPauseScreen();
}
