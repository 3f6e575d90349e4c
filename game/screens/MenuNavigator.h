#pragma once

// The library's object base, through a header of its own folder: the sigc layer has an Object.h too.
#include "Application.h"
#include "SigC.h"

#include <cstdint>
#include <string_view>

// The front end: it opens the menus one at a time by their numbers (1 main menu, 2 load, 3 save, 4 and 5 the new
// game's settings, 6 quit, 7 options, 8 credits, 10 game start, 11 back to the game, 12 game end, 13 hall of fame,
// 14 demo end) and tells its opener through its closed signal when the front end is left. The in-game controller
// keeps the one navigator while the front end is open. The menus themselves come with their screens; until then
// the navigator keeps the number of the menu it was asked for.
class MenuNavigator : public NK2dLib::CObject
{
public:
    MenuNavigator();
    ~MenuNavigator() override;
    MenuNavigator(const MenuNavigator&) = delete;
    MenuNavigator& operator=(const MenuNavigator&) = delete;

    // True when the navigator can run.
    bool Init();
    // 9 and numbers outside 1 to 14 open nothing.
    void ShowMenu(std::int32_t menu);
    // The menu asked for last, 0 before any.
    std::int32_t GetShownMenu() const { return m_shownMenu; }

    // The front end was opened over a running game, and leaving it returns there.
    void SetInGame(bool inGame) { m_inGame = inGame ? 1 : 0; }
    bool IsInGame() const { return m_inGame != 0; }
    // Set when a single-player game is being loaded or started.
    void SetLoading(bool loading) { m_loading = loading ? 1 : 0; }
    bool IsLoading() const { return m_loading != 0; }
    // A new or loaded game forgets where the front end would have returned.
    void ClearReturnFlags()
    {
        m_inGame = 0;
        m_loading = 0;
    }
    // The menu that opens when the one shown closes; 0 opens nothing.
    void SetNextMenu(std::int32_t menu) { m_nextMenu = menu; }
    std::int32_t GetNextMenu() const { return m_nextMenu; }

    SigC::Connection ConnectClosed(const SigC::Slot0<void>& slot);
    void EmitClosed();

private:
    std::uint8_t m_inGame = 0;
    std::uint8_t m_loading = 0;
    std::int32_t m_nextMenu = 0;
    std::int32_t m_shownMenu = 0;
    SigC::Signal_ m_closed;
};

// The session's version word from the program's file version ("1, 0, 2, 4" gives 1024): the first comma becomes a
// point, every further comma and every blank goes, then the first point goes, and the leading digits are read
// (0 when there are none). Their low 16 bits are kept, as the word has no more. Called once at start-up.
void SetProgramVersion(std::string_view versionText);
