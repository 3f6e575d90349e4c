/*
 * Builds, swaps and deletes the front end's screens, with one pointer per menu. ShowMenu turns a
 * number into an OpenMenu call, which creates the screen and connects its close handler; that
 * handler runs CloseMenu, which deletes the screen and calls ShowMenu again with m_nextMenu.
 * Control goes round this way until a number opens nothing or Finish ends the front end. As Finish
 * can delete the navigator deep inside such a chain, code that goes on afterwards checks a copy of
 * m_alive or keeps to locals and singletons. The free functions at the end show a message and work
 * out the version word.
 */
#include "MenuNavigator.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "CInGameController.h"
#include "CreditsScreen.h"
#include "Drawable.h"
#include "GameStartScreen.h"
#include "HauptmenuScreen.h"
#include "MenuPublicSpielEinstellungenScreen.h"
#include "NetGame.h"
#include "OptionenScreen.h"
#include "Options.h"
#include "PergamentAllgemeinScreen.h"
#include "PrivateSpielEinstellungenScreen.h"
#include "RuhmeshalleScreen.h"
#include "SituationSoundPlayer.h"
#include "SpielendeScreen.h"
#include "SpielstandLadenMenuScreen.h"

#include <cstdint>
#include <string>

// ShowMenu(10) reads both when it opens the game start, so they must be set before that call.
std::string g_PendingGameName;
std::int32_t g_PendingGameKind = 0;

namespace
{
constexpr const char* kNavigatorDialogName = "MenuNavigator";
constexpr const char* kMenuMusicFile = "music\\mainmenu\\menue.mp3";
constexpr const char* kDemoEndLayout = "scripts/DEMO_ABSCHLUSS_SCREEN_800x600.screen";
} // namespace

MenuNavigator::MenuNavigator() : CObject("", nullptr) {}

// The flag turns false first, so an OpenMenu or ShowDemoEnd still on the call stack learns through
// its own copy that the navigator is gone. With m_nextMenu at 0, the ShowMenu call in each close
// handler fails its range check.
MenuNavigator::~MenuNavigator()
{
    *m_alive = false;
    if (m_registered)
        if (CInGameController* controller = CInGameController::Get())
            controller->UnregisterDialog(kNavigatorDialogName);
    // Each close handler opens nextMenu: a navigator that goes opens nothing more.
    m_nextMenu = 0;
    CloseMainMenu();
    ClosePublicSettings();
    ClosePrivateSettings();
    CloseOptions();
    CloseLoadSave();
    CloseGameStart();
    CloseCredits();
    CloseGameEnd();
    CloseHallOfFame();
    CloseDemoEnd();
    m_registered = false;
}

bool MenuNavigator::Register()
{
    if (m_registered)
        return false;
    if (CInGameController* controller = CInGameController::Get())
        controller->RegisterDialog(kNavigatorDialogName);
    // Set even without a controller, so a later call still returns false.
    m_registered = true;
    return true;
}

SigC::Connection MenuNavigator::ConnectFinished(const SigC::Slot0<void>& slot)
{
    return m_finished.connect(slot);
}

void MenuNavigator::Finish()
{
    if (m_menuMusicPlaying && g_pSituationSoundPlayer)
        g_pSituationSoundPlayer->StopMenuMusic();
    // Cleared before the signal, because members may be gone once it returns; the volumes
    // afterwards go through the Options singleton.
    m_menuMusicPlaying = false;
    // The controller deletes the navigator on this signal.
    m_finished.emit();
    Options::Get().ApplyVolumes();
}

void MenuNavigator::StartMenuMusic()
{
    if (m_menuMusicPlaying)
        return;
    if (g_pSituationSoundPlayer)
    {
        g_pSituationSoundPlayer->PlayMusicFile(kMenuMusicFile);
        g_pSituationSoundPlayer->SetMusicMode(true);
    }
    m_menuMusicPlaying = true;
    Options::Get().ApplyVolumes();
}

// The close call can run a whole chain of menus, so the local copy of m_alive must outlive the
// navigator. The test after it reads the flag first: screen is a reference to a member and may be
// read only while the navigator lives.
template <class T, class... A>
void MenuNavigator::OpenMenu(T*& screen, void (MenuNavigator::*close)(), bool modal, bool connectFirst,
                             A&&... arguments)
{
    if (screen)
    {
        // Its close handler opens nextMenu, which may already have replaced this navigator's menus or the
        // navigator itself.
        const std::shared_ptr<bool> alive = m_alive;
        (this->*close)();
        // When nextMenu was this menu, it stands open anew.
        if (!*alive || screen)
            return;
    }
    T* created = new T(std::forward<A>(arguments)...);
    // Stored before Init, so the getters already return the new menu while it initialises.
    screen = created;
    if (connectFirst)
        created->ConnectClosed(SigC::slot(*this, close));
    created->Init(nullptr);
    created->CenterOnDisplay();
    if (modal && m_inGame)
        created->SetModal(true);
    if (!connectFirst)
        created->ConnectClosed(SigC::slot(*this, close));
}

// The pointer is null before ShowMenu runs, so a nextMenu naming this same menu builds a new
// screen instead of closing a deleted one. m_nextMenu is not reset: a menu that closes without
// setting it opens the number set last.
template <class T> void MenuNavigator::CloseMenu(T*& screen)
{
    if (!screen)
        return;
    screen->Close();
    delete screen;
    screen = nullptr;
    // The navigator may go while the next menu opens (its finished signal): nothing of it is touched after.
    ShowMenu(m_nextMenu);
}

// Each menu has a handler without arguments, the form that OpenMenu's close pointer and the closed
// slot need. On a null pointer it does nothing, and does not open nextMenu either.
void MenuNavigator::CloseMainMenu()
{
    CloseMenu(m_mainMenu);
}
void MenuNavigator::ClosePublicSettings()
{
    CloseMenu(m_publicSettings);
}
void MenuNavigator::ClosePrivateSettings()
{
    CloseMenu(m_privateSettings);
}
void MenuNavigator::CloseOptions()
{
    CloseMenu(m_options);
}
void MenuNavigator::CloseLoadSave()
{
    CloseMenu(m_loadSave);
}
void MenuNavigator::CloseGameStart()
{
    CloseMenu(m_gameStart);
}
void MenuNavigator::CloseCredits()
{
    CloseMenu(m_credits);
}
void MenuNavigator::CloseGameEnd()
{
    CloseMenu(m_gameEnd);
}
void MenuNavigator::CloseHallOfFame()
{
    CloseMenu(m_hallOfFame);
}
void MenuNavigator::CloseDemoEnd()
{
    CloseMenu(m_demoEnd);
}

void MenuNavigator::ShowMenu(std::int32_t menu)
{
    // Refused numbers return before m_shownMenu is changed.
    if (menu < 1 || menu > 14 || menu == 9)
        return;
    m_shownMenu = menu;
    switch (menu)
    {
    case 1:
        OpenMenu(m_mainMenu, &MenuNavigator::CloseMainMenu, false, false);
        break;
    case 2:
        m_loading = true;
        // The last argument goes to the screen's constructor and tells load (false) from save
        // (true); both share m_loadSave, so opening one closes the other first.
        OpenMenu(m_loadSave, &MenuNavigator::CloseLoadSave, true, false, false);
        break;
    case 3:
        m_loading = false;
        OpenMenu(m_loadSave, &MenuNavigator::CloseLoadSave, true, false, true);
        break;
    case 4:
        OpenMenu(m_publicSettings, &MenuNavigator::ClosePublicSettings, false, false);
        break;
    case 5:
        OpenMenu(m_privateSettings, &MenuNavigator::ClosePrivateSettings, false, false);
        break;
    case 6:
    {
        // Finish may delete the navigator: the controller is asked for after it.
        Finish();
        if (CInGameController* controller = CInGameController::Get())
            controller->SetMenuMode(6);
        break;
    }
    case 7:
        OpenMenu(m_options, &MenuNavigator::CloseOptions, true, false);
        break;
    case 8:
        OpenMenu(m_credits, &MenuNavigator::CloseCredits, false, false);
        break;
    case 10:
        OpenMenu(m_gameStart, &MenuNavigator::CloseGameStart, false, true, g_PendingGameKind, g_PendingGameName);
        break;
    case 11:
        ReturnToGame();
        break;
    case 12:
        OpenMenu(m_gameEnd, &MenuNavigator::CloseGameEnd, false, true);
        break;
    case 13:
        ShowHallOfFame();
        break;
    case 14:
        ShowDemoEnd();
        break;
    default:
        break;
    }
}

void MenuNavigator::ShowHallOfFame()
{
    // An open hall of fame is shown again as it stands; going through OpenMenu would close it and
    // open nextMenu.
    if (m_hallOfFame)
    {
        if (NK2dLib::CDrawable* screen = m_hallOfFame->GetScreen())
            screen->SetVisible(true);
        return;
    }
    OpenMenu(m_hallOfFame, &MenuNavigator::CloseHallOfFame, false, false);
}

void MenuNavigator::ShowDemoEnd()
{
    if (m_demoEnd)
    {
        const std::shared_ptr<bool> alive = m_alive;
        CloseDemoEnd();
        if (!*alive || m_demoEnd)
            return;
    }
    m_demoEnd = new ScreenController;
    m_demoEnd->ConnectClosed(SigC::slot(*this, &MenuNavigator::CloseDemoEnd));
    // On a failed load the controller object stays in m_demoEnd until CloseDemoEnd deletes it.
    if (!m_demoEnd->LoadScreen(nullptr, kDemoEndLayout))
        return;
    m_demoEnd->CenterOnDisplay();
    // Without it the demo end stays until the navigator goes.
    if (auto* leave = m_demoEnd->FindControl<NK2dLib::CButton>("ESC_Button"))
        leave->ConnectClicked([this] { ShowMenu(6); }, false);
}

// Everything that reads m_inGame comes before Finish, which may delete the navigator.
void MenuNavigator::ReturnToGame()
{
    if (CInGameController* controller = CInGameController::Get())
    {
        if (m_inGame)
        {
            if (controller->GetLayoutMode() != Options::Get().viewSwitch)
                controller->SetInterfaceState(static_cast<std::int32_t>(controller->GetMode()));
        }
        else
            controller->SetInterfaceState(7);
        // A game that was already paused when the menu opened stays paused.
        if (m_inGame && g_bPausedBeforeMenu == 0)
            controller->SetPaused(false, true);
    }
    Finish();
}

// Without a controller the message is dropped and the slot is not connected. The dialog is opened
// first because the calls after it fill it in.
void ShowParchmentMessage(const std::u16string& text, const std::u16string& title, const SigC::Slot0<void>& slot)
{
    CInGameController* controller = CInGameController::Get();
    if (!controller)
        return;
    controller->OpenPergamentAllgemein(0, nullptr);
    controller->ShowPergamentPortrait(false);
    controller->ConnectPergamentButton(2, slot);
    controller->SetPergamentText(u"<c>" + text);
    controller->SetPergamentHeight(150);
    controller->SetPergamentTitle(title);
    controller->ShowPergamentHeadline(true);
    if (CPergamentAllgemeinScreen* parchment = controller->GetPergamentDialog())
    {
        parchment->SetModal(true);
        parchment->CenterOnDisplay();
    }
}

void SetProgramVersion(std::string_view versionText)
{
    std::string text;
    bool commaSeen = false;
    for (char c : versionText)
    {
        if (c == ' ')
            continue;
        if (c == ',')
        {
            if (commaSeen)
                continue;
            commaSeen = true;
            c = '.';
        }
        text += c;
    }
    if (const std::size_t point = text.find('.'); point != std::string::npos)
        text.erase(point, 1);

    // Digit by digit in 16 bits, so that a long run of digits keeps its low 16 bits instead of overflowing.
    std::uint16_t version = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            break;
        // The cast wraps at 65536: "70000" reaches 7000, then 70000, and is kept as 4464.
        version = static_cast<std::uint16_t>(version * 10u + static_cast<unsigned>(c - '0'));
    }
    GetNetGame().SetVersionNumber(version);
}
