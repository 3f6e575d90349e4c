/*
 * Drives a game start from one timer whose ticks raise a counter to 100, which sets the wheel
 * frame and the music volume. Init starts the session or hosts one, OnTimer advances the counter
 * and halts it until OnGameLoaded arrives, and OnGameLoaded picks the pace of the rest. Failures
 * go through ShowError or ShowDataFailure, and the shared error flag lets just the first one
 * through. The next menu has to be chosen before the navigator closes the screen, because closing
 * deletes this object.
 */
#include "GameStartScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "CInGameController.h"
#include "Haendler.h"
#include "LibraryGlobals.h"
#include "MenuNavigator.h"
#include "MusicPlayer.h"
#include "NavData.h"
#include "NetGame.h"
#include "Options.h"
#include "SaveGameInfo.h"
#include "SeaWorld.h"
#include "Static.h"
#include "TextIds.h"
#include "TimerManager.h"
#include "World.h"
#include "platform/win32/Messages.h"

#include <utility>

namespace
{
constexpr std::uint32_t kErrorTitleId = NTextIds::GameStartErrorTitle;
constexpr std::uint32_t kErrorTextBaseId = NTextIds::GameStartErrors;
// While the counter waits for the game-loaded command, the session is still watched.
constexpr std::uint32_t kWaitInterval = 200;

MenuNavigator* StartNavigator()
{
    CInGameController* controller = CInGameController::Get();
    return controller ? controller->GetMenuNavigator() : nullptr;
}
} // namespace

CGameStartScreen::CGameStartScreen(std::int32_t kind, std::string gameName)
    : m_startKind(kind), m_gameName(std::move(gameName))
{
    // Set at construction, so the normal close at 100 has its destination; the failure paths
    // choose again before they close.
    if (MenuNavigator* navigator = StartNavigator())
        navigator->SetNextMenu(11);
}

CGameStartScreen::~CGameStartScreen()
{
    // The timer was registered with this object as its receiver, so it must not outlive it.
    KillTimer();
}

void CGameStartScreen::Init(NK2dLib::CDrawable*)
{
    // The parent is ignored and the layout loads without one. If loading fails, Start is not
    // reached and no timer runs.
    if (!LoadScreen(nullptr, "GAMESTART_800x600.screen"))
        return;
    CenterOnDisplay();
    m_wheel = FindControl<NK2dLib::CStatic>("GS_Steruerad");
    // The animation is stopped and paused because the counter alone chooses the frame.
    if (m_wheel)
    {
        m_wheel->SetAutoPlay(false);
        m_wheel->GetAnimation().Stop();
        m_wheel->GetAnimation().SetPaused(true);
        m_wheel->GetAnimation().SetCurrentFrame(0);
    }
    Start();
}

void CGameStartScreen::Close()
{
    KillTimer();
    m_wheel = nullptr;
    ScreenController::Close();
}

// Kinds other than 1 and 2 start no timer, so their counter stays at 0.
void CGameStartScreen::Start()
{
    NetGame& session = GetNetGame();
    if (m_startKind == 1)
    {
        Options::Get().Apply();
        m_progress = 0;
        ShowWheel(0);
        session.IssueStartGame();
        SetTimer(200);
    }
    else if (m_startKind == 2)
    {
        HostGame(1, u"SinglePlayerGame");
        if (MenuNavigator* navigator = StartNavigator())
            navigator->SetLoading(true);
        Options::Get().Apply();
        m_progress = 0;
        ShowWheel(0);
        SetTimer(80);
    }
}

void CGameStartScreen::SetTimer(std::uint32_t interval)
{
    if (!NK2dLib::g_pTimerManager)
        return;
    // An existing entry is retimed rather than added again, so the screen has one timer and
    // OnTimer can recognise it by its pointer.
    if (m_timer)
        NK2dLib::g_pTimerManager->ResetTimer(m_timer, interval, true, false, 0xFFFFFFFFu);
    else
        m_timer = NK2dLib::g_pTimerManager->AddTimer(this, interval, true, false, 0xFFFFFFFFu);
}

void CGameStartScreen::KillTimer()
{
    if (m_timer && NK2dLib::g_pTimerManager)
        NK2dLib::g_pTimerManager->KillTimer(m_timer);
    // Clearing the pointer makes a repeated call do nothing and lets OnTimer drop a tick that is
    // still under way.
    m_timer = nullptr;
}

void CGameStartScreen::ShowWheel(std::int32_t frame)
{
    m_wheelFrame = frame;
    if (m_wheel)
        m_wheel->GetAnimation().SetCurrentFrame(frame);
}

bool CGameStartScreen::SessionFailed()
{
    // An own number of 8 or more counts as a failed session.
    return GetNetGame().GetOwnNumber() >= 8;
}

bool CGameStartScreen::CloseByNavigator()
{
    MenuNavigator* navigator = StartNavigator();
    // A navigator that holds another start screen, or none, is left alone. After a true result no
    // member may be touched.
    if (!navigator || navigator->GetGameStart() != this)
        return false;
    navigator->CloseGameStart();
    return true;
}

std::uint32_t CGameStartScreen::MusicFadeVolume(std::uint8_t step, std::int32_t progress)
{
    // At double width, as the options' volumes: step 9 gives 126 at 0, not the 127 of a float product.
    const double volume = static_cast<double>(step) * static_cast<double>(14.111111f) * static_cast<double>(0.01f) *
                          static_cast<double>(100 - progress);
    // The product is cut, not rounded: step 9 at progress 50 gives just under 63.5, so 63. Past
    // 100 it turns negative, which must not be converted to an unsigned type.
    return volume > 0.0 ? static_cast<std::uint32_t>(volume) : 0u;
}

void CGameStartScreen::OnTimer(NK2dLib::CTimerMessage& message)
{
    if (!m_timer || message.GetTimer() != m_timer)
        return;
    // Tested before the waiting branch, so a start failure is also noticed while the counter
    // stands still.
    if (m_startKind == 1 && !GetNetGame().GetStartFailure().empty())
    {
        ShowDataFailure(GetNetGame().GetStartFailure());
        return;
    }
    if (m_waitingForLoad)
    {
        // The counter stands until the game-loaded command; a session that fails meanwhile is reported.
        if (SessionFailed())
            ShowError(1);
        return;
    }
    if (m_startKind == 1)
    {
        if (m_followingRunUp)
        {
            const std::int32_t p = static_cast<std::int32_t>(GetNetGame().PrerunProgress());
            // Adding differences lets the counter continue from where it stopped: from 31, run-up
            // readings of 20 and then 50 give 51 and 81. After that it rises by one per tick.
            m_progress += p - m_lastRunUpProgress;
            m_lastRunUpProgress = p;
            if (p >= 50)
            {
                m_followingRunUp = false;
                SetTimer(50);
            }
        }
        else if (m_progress > 30 && !m_gameLoaded)
        {
            // The counter stops at 31 until the game-loaded command.
            m_waitingForLoad = true;
            SetTimer(kWaitInterval);
            if (SessionFailed())
                ShowError(1);
            return;
        }
        else
            ++m_progress;
    }
    else
    {
        // The load runs once, since the counter leaves 20 at the end of this same tick.
        if (!m_gameLoaded && m_progress == 20 && m_startKind == 2)
        {
            // Flag and interval are set before loading, so that a game-loaded command handled
            // within LoadGame is not overwritten afterwards.
            m_waitingForLoad = true;
            SetTimer(kWaitInterval);
            bool loaded = false;
            try
            {
                loaded = LoadGame(m_gameName);
            }
            catch (...)
            {
                // An exception counts as a failed load and so ends in the same message.
                loaded = false;
            }
            if (!loaded)
            {
                ShowError(2);
                return;
            }
            // The save holds the world but not the sea's navigation data, which comes from the installed files.
            if (!NSeaWorld::Nav().IsLoaded())
            {
                ShowDataFailure(NSeaWorld::Nav().LastError());
                return;
            }
        }
        if (m_progress == 40)
            SetTimer(50);
        ++m_progress;
    }

    if (m_progress >= 100)
    {
        // Closing may delete this object, so the tick must end here without reading a member.
        KillTimer();
        CloseByNavigator();
        return;
    }
    // The frame changes every 5 counts and repeats every 25: progress 31 gives 6 % 5, frame 1.
    ShowWheel((m_progress / 5) % 5);
    if (g_pMusicPlayer)
        g_pMusicPlayer->SetStreamVolume(MusicFadeVolume(Options::Get().musicVolume, m_progress));
    if (SessionFailed())
        ShowError(1);
}

void CGameStartScreen::OnGameLoaded()
{
    m_gameLoaded = true;
    m_waitingForLoad = false;
    // The error has already killed the timer; going on would create a new one behind the message.
    if (m_errorShown)
        return;
    NetGame& session = GetNetGame();
    if (m_startKind == 2)
    {
        // Index 0 stands for no trader and triggers the search. The loop does not stop at a match,
        // so with player houses at 3 and 5 it yields 5.
        std::uint32_t trader = g_SaveGameInfo.playerTrader;
        if (trader == 0)
            for (std::uint16_t i = 0; i < World::GetHaendlerCount(); ++i)
                if (const CHaendler* h = World::GetHaendler(i); h && h->IsPlayerHouse())
                    trader = i;
        if (trader != 0)
            session.SetLocalTraderIndex(trader);
        else
        {
            ShowError(2);
            return;
        }
        SetTimer(150);
    }
    else if (m_startKind == 1)
    {
        SetTimer(150);
        // From here the counter follows the session's run-up instead of its own ticks.
        m_followingRunUp = true;
    }
    else
        SetTimer(100);
    if (SessionFailed())
        ShowError(1);
}

void CGameStartScreen::ShowError(std::int32_t code)
{
    if (m_errorShown)
        return;
    KillTimer();
    m_waitingForLoad = false;
    std::u16string title;
    std::u16string text;
    if (NK2dLib::g_pApplication)
    {
        title = NK2dLib::g_pApplication->GetString(kErrorTitleId);
        // The code is an offset from the base id, so code 2 reads the text at base + 2. Without an
        // application both texts stay empty, but the message is still shown.
        text = NK2dLib::g_pApplication->GetString(kErrorTextBaseId + static_cast<std::uint32_t>(code));
    }
    // The save that does not load is named, so that the player knows which one to give up.
    if (code == 2 && m_startKind == 2 && !m_gameName.empty())
    {
        text += u"\n\"";
        for (const char c : m_gameName)
            text += static_cast<char16_t>(static_cast<unsigned char>(c));
        text += u"\"";
    }
    m_errorShown = true;
    ShowParchmentMessage(text, title, SigC::slot(*this, &CGameStartScreen::OnErrorConfirmed));
}

void CGameStartScreen::ShowDataFailure(const std::string& why)
{
    if (m_errorShown)
        return;
    KillTimer();
    m_waitingForLoad = false;
    // Set before the box opens, because a modal box dispatches messages and another failure could
    // otherwise get in.
    m_errorShown = true;
    const std::string text = "The game cannot start: " + why + ". Please reinstall the game.";
    MessageBoxA(nullptr, text.c_str(), "Vendral", MB_OK | MB_ICONERROR);
    CInGameController* controller = CInGameController::Get();
    MenuNavigator* navigator = controller ? controller->GetMenuNavigator() : nullptr;
    if (!navigator)
        return;
    // Whatever game there was is gone with the reset of the start: the title menu comes back.
    GetNetGame().CloseSession();
    controller->ResetSession();
    if (navigator->IsInGame())
    {
        controller->SetInterfaceState(5);
        navigator->SetNextMenu(0);
        // The calls after this use the local controller pointer, as this object may be gone.
        CloseByNavigator();
        controller->SetMenuMode(1);
        controller->SetLayoutMode(2);
        return;
    }
    navigator->SetNextMenu(1);
    // This screen is deleted here.
    CloseByNavigator();
}

void CGameStartScreen::OnErrorConfirmed()
{
    CInGameController* controller = CInGameController::Get();
    MenuNavigator* navigator = controller ? controller->GetMenuNavigator() : nullptr;
    if (navigator)
    {
        // From the title menu there is no game to return to: the session goes and the title menu comes back.
        if (navigator->IsInGame())
            navigator->SetNextMenu(11);
        else
        {
            controller->ResetSession();
            navigator->SetNextMenu(1);
        }
    }
    // This screen is deleted here.
    CloseByNavigator();
    // Reached through a local pointer, since the screen may no longer exist.
    if (controller)
        controller->ClosePergamentAllgemein();
}
