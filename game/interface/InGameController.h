#pragma once

#include <cstdint>
#include <string>

class BattleShip;
class CSideMenuScreen;

// The controller of the map and screens of a running game, as far as the game session talks to it. There
// is one, reached through g_pInGameController; none before a game is shown. The session and the missions
// test for it before they show anything.
class InGameController
{
public:
    virtual ~InGameController() = default;

    virtual std::uint32_t GetMode() const = 0;
    virtual std::uint32_t GetPreviousMode() const = 0;
    // Display kind 255 shows nothing.
    virtual void ShowMessage(std::uint32_t target, std::uint32_t b, std::uint32_t c, std::uint32_t displayKind,
                             const std::u16string& text) = 0;
    // permanent 0: the line disappears after 5,000 ms.
    virtual void AddChatLine(const std::u16string& text, std::uint8_t permanent) = 0;
    // Opens the dialog of the notification that has come to the front of the queue.
    virtual void DispatchNotification(std::uint8_t kind, std::uint32_t a, std::uint32_t b, std::uint32_t c) = 0;
    // The hint line of the map: restarts its timer with the kind (0 to 6; others show as 0) and the flag.
    virtual void SetStatusHint(std::uint32_t kind, std::uint8_t flag) = 0;
    // Mode 0 is the sea chart.
    virtual void SetMode(std::uint32_t mode) = 0;
    // When not 0, a trader leaving a town switches the local player's view to the sea chart.
    virtual std::uint32_t GetViewFlag() const = 0;
    virtual void PlayNoMoneySound() = 0;
    // Another trader became the active one; the flag says whether it is this machine's own.
    virtual void RestartInterface(bool localTrader) = 0;
    // The tutorial screen with its mute and step buttons, and the pause screen, as the missions drive them.
    virtual void OpenTutorial() = 0;
    virtual void CloseTutorial() = 0;
    virtual void ShowTutorialElement(bool on) = 0;
    virtual void EnableTutorialPrevButton(bool on) = 0;
    virtual void EnableTutorialNextButton(bool on) = 0;
    virtual void ShowPauseScreen() = 0;
    // Writes 0, 0 first, then the screen position of the sea chart when there is one.
    virtual void GetSeaChartScreenPos(std::uint32_t what, std::int32_t& x, std::int32_t& y) = 0;

    // The game-start screen learns that the worlds are ready: every machine's (only when it is the front
    // screen) or this machine's own (whenever it exists). A controller without that screen ignores it.
    virtual void ReportWorldReady(bool /*allMachines*/) {}

    // The sea-battle view. A controller without one shows no battle.
    virtual void SetCurrentTown(std::uint8_t /*town*/) {}
    virtual void EnterSeaBattle(std::uint16_t /*battle*/) {}
    virtual void LeaveSeaBattle(std::uint16_t /*battle*/) {}
    virtual void CloseSeaBattleView() {}
    // Clears the in-battle mark without leaving the view.
    virtual void ClearBattleMark() {}
    // The battle the view shows.
    virtual std::uint16_t GetBattleIndex() const { return 0xFFFF; }
    // The ship selected in the view, 0xFFFF without a view.
    virtual std::int32_t GetSelectedBattleShip() const { return 0xFFFF; }

    // The dialogs a finished notification closes; each does nothing when its dialog is not open.
    virtual void ClosePrepareSeabattleControl() {}
    virtual void CloseTownEntrance() {}
    virtual void CloseSeabattleLostControl() {}
    virtual void CloseEreignisPergament() {}
    virtual void CloseKonvoiListe() {}
    // The ship the last ship choice list reported, 0xFFFF for none.
    virtual std::uint16_t GetChosenShip() const { return 0xFFFF; }
    // The side menu of the views, null while none is shown.
    virtual CSideMenuScreen* GetSideMenu() const { return nullptr; }
    // The shown battle's ship of that ship index, null when the battle has none.
    virtual BattleShip* FindBattleShip(std::uint16_t /*ship*/) const { return nullptr; }
};

extern InGameController* g_pInGameController;
