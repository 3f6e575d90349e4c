#pragma once

// The library's object base, through a header of its own folder: the sigc layer has an Object.h too.
#include "Application.h"
#include "SigC.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CCreditsScreen;
class CGameStartScreen;
class CHauptmenuScreen;
class CMenuPublicSpielEinstellungenScreen;
class COptionenScreen;
class CPrivateSpielEinstellungenScreen;
class CRuhmeshalleScreen;
class CSpielendeScreen;
class CSpielstandLadenMenuScreen;
class ScreenController;

// The front end: it opens the menus one at a time by their numbers (1 main menu, 2 load, 3 save, 4 and 5 the new
// game's settings, 6 quit, 7 options, 8 credits, 10 game start, 11 back to the game, 12 game end, 13 hall of fame,
// 14 demo end). A menu that is done sets nextMenu and emits its closed signal; the navigator then closes and
// deletes it and opens the next. Leaving the front end emits finished, on which the in-game controller deletes
// the navigator, possibly from inside that emission: nothing of the navigator is touched after it.
class MenuNavigator : public NK2dLib::CObject
{
public:
    MenuNavigator();
    // Closes every open menu, opening none in their place.
    ~MenuNavigator() override;
    MenuNavigator(const MenuNavigator&) = delete;
    MenuNavigator& operator=(const MenuNavigator&) = delete;

    // Announces the navigator as the open dialog "MenuNavigator" the first time: true then, false afterwards.
    bool Register();
    bool IsRegistered() const { return m_registered; }
    // 9 and numbers outside 1 to 14 open nothing.
    void ShowMenu(std::int32_t menu);
    // The menu asked for last, 0 before any.
    std::int32_t GetShownMenu() const { return m_shownMenu; }
    SigC::Connection ConnectFinished(const SigC::Slot0<void>& slot);
    // Stops the menu music the navigator started, emits finished and applies the options' volumes.
    void Finish();
    // The title menu's music, once for as long as the navigator plays it.
    void StartMenuMusic();
    bool IsMenuMusicPlaying() const { return m_menuMusicPlaying; }

    // The front end was opened over a running game: menus 2, 3 and 7 get a modal background, and leaving the front
    // end returns there.
    void SetInGame(bool inGame) { m_inGame = inGame; }
    bool IsInGame() const { return m_inGame; }
    // Set while the load menu is open and when a single-player game is being loaded or started.
    void SetLoading(bool loading) { m_loading = loading; }
    bool IsLoading() const { return m_loading; }
    // A new or loaded game forgets where the front end would have returned.
    void ClearReturnFlags()
    {
        m_inGame = false;
        m_loading = false;
    }
    // The menu that opens when the one shown closes; 0 opens nothing.
    void SetNextMenu(std::int32_t menu) { m_nextMenu = menu; }
    std::int32_t GetNextMenu() const { return m_nextMenu; }

    // The menus while they are open, else null.
    CHauptmenuScreen* GetMainMenu() const { return m_mainMenu; }
    CMenuPublicSpielEinstellungenScreen* GetPublicSettings() const { return m_publicSettings; }
    CPrivateSpielEinstellungenScreen* GetPrivateSettings() const { return m_privateSettings; }
    COptionenScreen* GetOptions() const { return m_options; }
    CSpielstandLadenMenuScreen* GetLoadSave() const { return m_loadSave; }
    CGameStartScreen* GetGameStart() const { return m_gameStart; }
    CCreditsScreen* GetCredits() const { return m_credits; }
    CSpielendeScreen* GetGameEnd() const { return m_gameEnd; }
    CRuhmeshalleScreen* GetHallOfFame() const { return m_hallOfFame; }
    ScreenController* GetDemoEnd() const { return m_demoEnd; }

    // The close handlers: each closes and deletes its menu and opens nextMenu; nothing while it is closed.
    void CloseMainMenu();
    void ClosePublicSettings();
    void ClosePrivateSettings();
    void CloseOptions();
    void CloseLoadSave();
    void CloseGameStart();
    void CloseCredits();
    void CloseGameEnd();
    void CloseHallOfFame();
    void CloseDemoEnd();

private:
    // Closes the open one first, creates, initialises without a parent, centres and connects the close handler
    // (before Init when connectFirst).
    template <class T, class... A>
    void OpenMenu(T*& screen, void (MenuNavigator::*close)(), bool modal, bool connectFirst, A&&... arguments);
    template <class T> void CloseMenu(T*& screen);
    void ShowHallOfFame();
    void ShowDemoEnd();
    void ReturnToGame();

    bool m_registered = false;
    bool m_inGame = false;
    bool m_loading = false;
    SigC::Signal_ m_finished;
    CHauptmenuScreen* m_mainMenu = nullptr;
    CMenuPublicSpielEinstellungenScreen* m_publicSettings = nullptr;
    CPrivateSpielEinstellungenScreen* m_privateSettings = nullptr;
    COptionenScreen* m_options = nullptr;
    CSpielstandLadenMenuScreen* m_loadSave = nullptr;
    CGameStartScreen* m_gameStart = nullptr;
    CCreditsScreen* m_credits = nullptr;
    CSpielendeScreen* m_gameEnd = nullptr;
    CRuhmeshalleScreen* m_hallOfFame = nullptr;
    ScreenController* m_demoEnd = nullptr;
    bool m_menuMusicPlaying = false;
    std::int32_t m_nextMenu = 0;
    std::int32_t m_shownMenu = 0;
    // Shared with the calls running while a slot may delete the navigator, so that they can tell.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The save game or start world that the game start takes, and the kind of start (1 the prepared new game, 2 a
// load of the named save).
extern std::string g_PendingGameName;
extern std::int32_t g_PendingGameKind;

// A one-button message on the general parchment, centred and modal; the slot hears its button.
void ShowParchmentMessage(const std::u16string& text, const std::u16string& title, const SigC::Slot0<void>& slot);

// The session's version word from the program's file version ("1, 0, 2, 4" gives 1024): the first comma becomes a
// point, every further comma and every blank goes, then the first point goes, and the leading digits are read
// (0 when there are none). Their low 16 bits are kept, as the word has no more. Called once at start-up.
void SetProgramVersion(std::string_view versionText);
