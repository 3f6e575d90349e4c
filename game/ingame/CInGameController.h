#pragma once

// The library's object base, through a header of its own folder: the sigc layer has an Object.h too.
#include "Application.h"
#include "InGameController.h"
#include "ScreenPoint.h"
#include "ScreenRect.h"

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace NK2dLib
{
class CDrawable;
class CSoundSample;
class CTimerEntry;
} // namespace NK2dLib
class BattleShip;
class CKonvoi;
class CGameApplication;
class CPrepareSeabattleScreen;
class CSeabattleEndScreen;
class CStadteingangScreen;
class CStadt;
class SeaBattle;
class CAufstiegsVideoScreen;
class CDateGoldBarScreen;
class CGrosseSeekarteScreen;
class CKonsoleScreen;
class CSeaBattleScreen;
class CSideMenuScreen;
class CSidemenuMinimapScreen;
class CTopMenusScreen;
class CTopmenuStadtInfosScreen;
class CTownViewScreen;
class CPergamentAllgemeinScreen;
class CSchiffsListeScreen;
class CStadttorScreen;
class CTutorialScreen;
class MenuNavigator;
class ScreenController;
class CaptainHandle;
class CGouverneurVendrallisteScreen;
class CKneipePersonKonvoiauswahlScreen;
class CKneipeZentraleScreen;
class CKneipeHosenRunterScreen;
class CLogbuchEinwohnerzahlScreen;
class CLogbuchKaribikUebersichtScreen;
class CLogbuchNachrichtenScreen;
class CLogbuchPersoenlichesScreen;
class CLogbuchVermoegenScreen;
class CTreasureMapScreen;
class CMarktplatzWarenScreen;
class CMarktplatzZentraleScreen;
class CTemplateZentraleScreen;
class CWerftSchiffReparaturScreen;
class CWarenHandelScreen;
class CHafenHandelScreen;
class CSchiffsTransferScreen;
class CSchatzkisteScreen;
class CWerftSchiffVerkaufenScreen;
class PanelPairController;
struct PanelEntry;

// The one in-game interface object: made by the program's first pass and kept until the program ends, so that
// its view, menu and display-mode state survive every rebuild of the application. While it lives it is the
// session's controller (g_pInGameController). It owns the screens of the views and of its dialogs, keeps the
// register of the open dialogs, follows the world's and the session's signals between ConnectSignals and
// DisconnectSignals, and changes the world only through game commands.
class CInGameController : public NK2dLib::CObject, public InGameController
{
public:
    // The rank points from and to of trader ranks 0 to 8, for the rank bar.
    struct SRankRange
    {
        std::uint16_t low;
        std::uint16_t high;
    };
    static const std::array<SRankRange, 9> RankPointRanges;
    // The open sea in sea-map units, where the ambient sea signs appear.
    struct SSeaRect
    {
        std::int32_t x, y, width, height;
    };
    static const std::array<SSeaRect, 12> OpenSeaRects;

    // Selection keys: a convoy's index or a ship's index with its mark bit.
    static constexpr std::uint32_t ConvoyKey = 1u << 29;
    static constexpr std::uint32_t ShipKey = 1u << 28;
    static constexpr std::uint32_t NoTown = 0xFFFFF;

    CInGameController();
    ~CInGameController() override;
    CInGameController(const CInGameController&) = delete;
    CInGameController& operator=(const CInGameController&) = delete;

    // Null before the first pass makes it and after the program has deleted it.
    static CInGameController* Get();

    // The game's keys and the few mouse events the interface takes before their targets; every message goes on.
    bool FilterMessage(NK2dLib::CObject* target, NK2dLib::CMessage& message) override;
    void OnKeyPressed(std::uint32_t key);
    void OnKeyReleased(std::uint32_t key);
    // A JPEG of the screen in the working folder, named by the calendar clock's seconds since 1970; a name
    // already taken gets "_1", "_2" and so on.
    void TakeScreenshot();
    static std::uint32_t CalendarSeconds();
    static std::string ScreenshotName(std::uint32_t seconds);
    void OnTimer(NK2dLib::CTimerMessage& message) override;

    // Around every pass of the program; the frame's update after the sounds.
    void ConnectSignals();
    void DisconnectSignals();
    void Update();
    // Every view changes starts with the first; the program closes everything when its frame loop ends.
    void CloseTransientDialogs();
    void CloseAllDialogs();

    // -1 stands for the previous mode. 0 sea chart, 1 town, 2 sea battle, 3 none, 4 keep, 5 the front-end
    // menus, 6 the sea chart at a fixed view, 7 the town of the player's convoy (or the sea chart).
    void SetMode(std::uint32_t mode) override;
    std::uint32_t GetMode() const override { return static_cast<std::uint32_t>(m_mode); }
    std::uint32_t GetPreviousMode() const override { return static_cast<std::uint32_t>(m_previousMode); }
    // The view mode that the program restores after a display-mode change.
    void SetInterfaceState(std::int32_t state) { m_interfaceState = state; }
    std::int32_t GetInterfaceState() const { return m_interfaceState; }
    // Stores the town and enters it with command 44 when a convoy of the player lies there; otherwise, while no
    // dialog is open, the town gate opens.
    void EnterTown(std::uint8_t town);
    void SetCurrentTown(std::uint8_t town) override { m_currentTown = town; }
    std::uint32_t GetCurrentTown() const { return m_currentTown; }
    // The battle mode 2 shows; 0xFFFF for none.
    void SetCurrentBattle(std::uint16_t battle) { m_battleIndex = battle; }
    std::uint16_t GetBattleIndex() const override { return m_battleIndex; }
    // Not 0 while the town is shown: a trader leaving the town shown then returns the view to the sea chart.
    std::uint32_t GetViewFlag() const override { return m_mode == 1 ? 1 : 0; }

    // The front-end menu that mode 5 opens; 6 ends the program.
    void SetMenuMode(std::int32_t mode) { m_menuMode = mode; }
    std::int32_t GetMenuMode() const { return m_menuMode; }
    bool IsMenuModeHalted() const { return m_menuMode == 6; }
    // A screen the program cannot go on without failed: the program ends after this frame, whatever the menus do.
    void AskProgramEnd() { m_programEndAsked = true; }
    bool IsProgramEndAsked() const { return m_programEndAsked; }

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

    // Pauses the game and asks for the game-end menu (menu 12, interface state 5) in 800 x 600; pending asks for
    // the restart film. When neither the display mode changes nor a restart follows, the menu opens at once.
    void RestartInterface(bool pending) override;
    // A new or loaded game: the player's pictures, the session and the per-game state go.
    void ResetSession();
    // A LAN game whose host is gone: the player is told, and the title comes back.
    void LeaveLostGame();
    // A LAN host: a player whose machine left is named on the chat lines; the game goes on without it.
    void ReportLeftPlayers();
    // After a rebuild for a display-mode change: the game runs again if it ran before the change.
    void RestorePauseAfterRebuild();

    // The register of open dialogs: the first open dialog takes the input away from the sea chart and the
    // battle view, the last one to close gives it back. A name may stand several times.
    void RegisterDialog(const char* name);
    void UnregisterDialog(const char* name);
    bool HasOpenDialogs() const { return m_openDialogCount > 0; }
    bool NoDialogOpen() const { return !HasOpenDialogs(); }
    const std::list<std::string>& GetOpenDialogs() const { return m_openDialogs; }
    std::uint32_t GetOpenDialogEntries() const { return m_openDialogEntries; }
    std::int32_t GetOpenDialogCount() const { return m_openDialogCount; }
    // The dialogs during which the game's keys do nothing.
    void BeginBlockingDialog() { ++m_blockingDialogCount; }
    void EndBlockingDialog() { --m_blockingDialogCount; }
    bool HasBlockingDialog() const { return m_blockingDialogCount > 0; }
    std::int32_t GetBlockingDialogCount() const { return m_blockingDialogCount; }

    // Sounds and hints.
    void PlayNoMoneySound() override;
    NK2dLib::CSoundSample* GetNoMoneySample() const { return m_noMoney; }
    void SetStatusHint(std::uint32_t kind, std::uint8_t flag) override;
    std::uint32_t GetStatusHintKind() const { return m_hintKind; }
    std::uint8_t GetStatusHintFlag() const { return m_hintFlag; }
    void FlashFirstTopMenu();

    // The screens of the views; each is made when it is missing.
    void ShowTopMenus();
    void CloseTopMenus();
    void ShowDateGoldBar();
    void CloseDateGoldBar();
    // The date when it changed, and the money counting towards the player's, a step each 100 ms of the
    // library's clock; forced, both are shown at once and the money reaches the player's if the next step has
    // not come yet.
    void UpdateDateGoldBar(std::uint8_t force);
    std::int32_t GetShownMoney() const { return m_shownMoney; }
    void CreateTownView(std::uint32_t town, std::int32_t convoy);
    void CloseTownView();
    bool HasTownView() const { return m_townView != nullptr; }
    // Creates the chart, closing one that is open.
    void CreateSeaChart();
    void CloseSeaChart();
    void ShowSeaChart(bool shown);
    // The battle view's screen, kept while the view changes.
    void CreateSeaBattleScreen();
    void OpenConsole();
    void CloseConsole();
    // Shown, the console counts as the open dialog "Konsole".
    void ShowConsole(bool shown);
    void HideConsole() { ShowConsole(false); }
    // A line that goes after 5,000 ms, or that stays until the sticky lines are removed.
    void AddChatLine(const std::u16string& text, std::uint8_t sticky) override;
    void RemoveStickyChatLines();
    // The console's input line: "#players", "#ip", "#playtime" and "#frames" in any case and between blanks,
    // anything else a chat text for all players of at most 255 characters; then the console hides, emptied.
    void OnConsoleInput();
    void OpenTownInfoMenu();
    void CloseTownInfoMenu();
    // The population and the player's standing in the current town; nothing for an index that names no town.
    void RefreshTownInfoMenu();
    // Command 49 for the current town and the local trader.
    void IssueTownTraderOrder();
    // The sea scene's ships stop or go on, when a pass has a facade.
    void SetShipsPaused(bool paused);

    CGrosseSeekarteScreen* GetSeaChart() const { return m_seaChart.get(); }
    CSeaBattleScreen* GetSeaBattleScreen() const { return m_seaBattle.get(); }
    CSidemenuMinimapScreen* GetSideMinimap() const { return m_sideMinimap.get(); }
    CSideMenuScreen* GetSideMenu() const override { return m_sideMenu.get(); }
    CTopMenusScreen* GetTopMenus() const { return m_topMenus.get(); }
    CDateGoldBarScreen* GetDateGoldBar() const { return m_dateGoldBar.get(); }
    CTownViewScreen* GetTownView() const { return m_townView.get(); }
    CKonsoleScreen* GetConsole() const { return m_console.get(); }
    CTopmenuStadtInfosScreen* GetTownInfoMenu() const { return m_townInfoMenu.get(); }

    // Help, pause and the in-game menu.
    void ShowHelp();
    void HideHelp();
    ScreenController* GetHelpScreen() const { return m_help.get(); }
    // Acts only when the game's run state differs from the request; resuming closes the pause screen.
    void SetPaused(bool pause, bool showScreen);
    // Never in the town view.
    void ShowPauseScreen() override;
    void ClosePauseScreen();
    ScreenController* GetPauseScreen() const { return m_pauseScreen.get(); }
    // While the key is held: outside the battle view the game's fast-forward, inside it the shorter battle step.
    void HoldFastForward(bool on);
    // On only while no sea battle holds the clock.
    void SetFastForward(bool on);
    // -1 starts fast-forward, -2 restores what was there before.
    void SetFastForwardMarker(std::int32_t marker);
    std::int32_t GetFastForwardMarker() const { return m_fastForwardMarker; }
    // Escape: the options over the running game.
    void OpenInGameMenu();
    void OpenMenuNavigator();
    bool CreateMenuNavigator();
    void CloseMenuNavigator();
    // The game start hears of the world ready on every machine (false), or of this machine's failed session.
    void ReportWorldReady(bool failed) override;
    // The front end while it is open, else null.
    MenuNavigator* GetActiveScreen() const { return m_navigator.get(); }
    MenuNavigator* GetMenuNavigator() const { return m_navigator.get(); }
    // Where a dialog's screen goes.
    void CenterDialogScreen(ScreenController& screen);

    // The player's selection of convoys and ships (keys as above).
    void SelectConvoy(std::uint32_t convoy);
    void SelectShip(std::uint32_t ship);
    void DeselectConvoy(std::uint32_t convoy);
    void ClearSelection();
    // Keys whose convoy or ship is gone leave the selection.
    void PruneSelection();
    bool IsConvoySelected(std::uint32_t convoy) const;
    bool IsShipSelected(std::uint32_t ship) const;
    const std::vector<std::uint32_t>& GetSelection() const { return m_selection; }
    // The convoy shown as the player's current one, 0xFFFF for none.
    std::uint16_t GetShownConvoy() const { return m_shownConvoy; }
    // The player's current convoy before the battle view opens, selected again afterwards when still there.
    void RememberBattleConvoy();
    void RestoreBattleConvoy();
    std::uint16_t GetBattleConvoy() const { return m_battleConvoy; }
    // (index, is a ship): what the widgets ask to select.
    SigC::Signal2<void, std::uint32_t, bool> selectionRequest;
    void OnSelectRequest(std::uint32_t index, bool isShip);

    // The videos that wait for a frame without dialogs: an event video (kind below 46), the marriage video and
    // the hideout video. While the player's battle is shown none of them starts.
    void SetPendingEventVideo(std::uint8_t kind, const std::u16string& text);
    void SetPendingMarriageVideo(const std::u16string& text);
    void SetPendingHideoutVideo(const std::u16string& text);
    std::uint8_t GetPendingEventVideo() const { return m_pendingEventVideo; }
    void SetInBattle(bool inBattle) { m_inBattle = inBattle ? 1 : 0; }
    void ClearBattleMark() override { m_inBattle = 0; }
    bool IsInBattle() const { return m_inBattle != 0; }

    // The promotion, event and hideout videos (event-video numbers 0 to 45) pause the game while they are open;
    // the wedding video does not. Opening one again replaces it.
    void OpenAufstiegsVideo(std::uint8_t kind, const std::u16string& text);
    void CloseAufstiegsVideo();
    void OpenHeiratsVideo(const std::u16string& text);
    void CloseHeiratsVideo();
    CAufstiegsVideoScreen* GetAufstiegsVideo() const { return m_aufstiegsVideo.get(); }
    CAufstiegsVideoScreen* GetHeiratsVideo() const { return m_heiratsVideo.get(); }

    // The clips of the side minimap's video area: a building's (0 to 19) with its interior sound while its
    // dialog is open, and an event's (0 to 45) with its music; only a mission's result interrupts a clip shown.
    static const std::array<const char*, 20> BuildingVideos;
    static const std::array<const char*, 46> EventVideos;
    void PlayBuildingVideo(std::int32_t index, std::uint8_t flag);
    void StopBuildingVideo();
    void PlayEventVideo(std::int32_t index, const std::u16string& caption, std::uint8_t flag);
    bool IsVideoPlaying() const { return m_videoPlaying != 0; }

    // The two parchments, of which one at a time is open: the event parchment, registered and blocking while
    // it is open, and the general one, which its callers count as blocking when they want it so. The button
    // numbers: 0 Yes, 1 No, 2 Ok, 3 Cancel, 4 to 6 the first to third captioned buttons, 7 the parchment's
    // closed signal; 8 and above connect nothing. Every setter does nothing while its parchment is closed.
    using SButtonCaptions = std::array<std::u16string, 3>;
    void OpenPergamentAllgemein(std::int32_t mode, NK2dLib::CDrawable* parent);
    void ClosePergamentAllgemein();
    void ShowPergament(bool shown);
    void SetPergamentButtonMode(std::int32_t mode);
    void SetPergamentText(const std::u16string& text);
    void SetPergamentButtonCaptions(const SButtonCaptions& captions);
    SigC::Connection ConnectPergamentButton(std::uint32_t number, const SigC::Slot0<void>& slot);
    void SetPergamentTitle(const std::u16string& title);
    void ShowPergamentHeadline(bool shown);
    void ShowPergamentPortrait(bool shown);
    // Its low 8 bits; portraits 0 to 49.
    void SetPergamentPortrait(std::uint32_t portrait);
    void ShowPergamentSecondPortrait(bool shown);
    void SetPergamentSecondPortrait(std::uint32_t portrait);
    // 0 or less lays it out for 150.
    void SetPergamentHeight(std::int32_t height);
    CPergamentAllgemeinScreen* GetPergamentDialog() const { return m_generalParchment.get(); }

    void OpenEreignisPergament(std::int32_t mode);
    void CloseEreignisPergament() override;
    void SetEreignisPergamentText(const std::u16string& text);
    void SetEreignisPergamentButtonCaptions(const SButtonCaptions& captions);
    SigC::Connection ConnectEreignisPergamentButton(std::uint32_t number, const SigC::Slot0<void>& slot);
    void ShowEreignisPergamentPortrait(bool shown);
    void ShowEreignisPergamentHeadline(bool shown);
    void SetEreignisPergamentHeadline(const std::u16string& headline);
    // As the general parchment's; then it stands centred again, 128 pixels left of the middle.
    void SetEreignisPergamentHeight(std::int32_t height);
    CPergamentAllgemeinScreen* GetEreignisPergament() const { return m_eventParchment.get(); }

    // A text with an optional title on the general parchment, blocking while it is open; the slots connected for
    // it learn which button (0 to 7) closed it, once. CloseMessage closes it without telling them.
    void OpenMessage(std::int32_t mode, const std::u16string& text, const std::u16string& title, std::uint32_t unused);
    SigC::Connection ConnectMessageClosed(const SigC::Slot1<void, std::int32_t>& slot);
    void OnMessageButton(std::int32_t button);
    void CloseMessage();
    bool IsMessageOpen() const { return m_messageOpen; }

    // Dialog screens closed during a frame, deleted at the next: a dialog's own button may close it from inside
    // the screen's signal.
    std::size_t GetClosedScreenCount() const { return m_closedScreens.size(); }

    // After a won battle, mode 2 after a boarding, 3 otherwise: both convoys held while the player moves ships,
    // goods and cargo between them; a transfer open before is left first. The town is not used.
    void OpenTransfer(std::int32_t mode, std::uint16_t convoyA, std::uint16_t convoyB, std::uint16_t town,
                      std::uint8_t trader, std::uint16_t battle);
    // Releases the held convoys and, when open, confirms the battle's end and closes the centre and its pages.
    void CloseTransfer();
    void OnTransferShipsTab();
    void OnTransferGoodsTab();
    void OnTransferCargoTab();
    void HideTransferPages();
    void CloseTransferPages();
    std::int32_t GetTransferMode() const { return m_transferMode; }
    std::uint16_t GetHeldConvoyA() const { return m_heldA; }
    std::uint16_t GetHeldConvoyB() const { return m_heldB; }

    // The trading centre of the town for the convoy, when the convoy waits there for the trader and no dialog is
    // open; false when it does not open.
    bool TryOpenHandelZentrale(std::uint16_t convoy, std::uint32_t town, std::uint32_t trader);
    // The trading centre: the goods-trade page (button 0) and the cargo page (button 1) of the convoy in town.
    void OpenHandelZentrale(std::uint16_t convoy, std::uint32_t town, std::uint32_t trader);
    void CloseHandelZentrale();
    void OpenGoodsTradePage();
    void OpenCargoTradePage();
    CTemplateZentraleScreen* GetTradeCentre() const { return m_tradeCentre.get(); }
    // The after-battle transfer's centre; mode 2 has the ships button too.
    void OpenTransferZentrale(std::int32_t mode);
    void CloseTransferZentrale();
    CTemplateZentraleScreen* GetTransferCentre() const { return m_transferCentre.get(); }
    // The wanted-poster, wife and shipyard centres of the town view.
    void OpenSteckbriefZentrale();
    void CloseSteckbriefZentrale();
    void OpenWifeZentrale();
    void CloseWifeZentrale();
    void ReleaseConversationPartner();
    void OpenWerftZentrale();
    void CloseWerftZentrale();
    void ShowShipSalePage();
    void ShowShipRepairPage();
    void CloseShipyardPages();
    CTemplateZentraleScreen* GetSteckbriefCentre() const { return m_posterCentre.get(); }
    CTemplateZentraleScreen* GetWifeCentre() const { return m_wifeCentre.get(); }
    CTemplateZentraleScreen* GetShipyardCentre() const { return m_shipyardCentre.get(); }

    // The goods trade of the wares 0 to 18: mode 0 the right convoy with the town, 1 convoy with convoy. A second
    // open shows the hidden dialog again with the new convoys, town and trader and the old mode.
    void OpenSchiffHandel(std::int32_t mode, std::uint16_t left, std::uint16_t right, std::uint32_t town,
                          std::uint8_t trader);
    void CloseSchiffHandel();
    void OnSchiffHandelClosed();
    // -1 (or another row outside 0 to 18) all rows.
    void RefreshSchiffHandel(std::int32_t row);
    // (ware, amount; -1 everything there is).
    void OnGoodsLeftToRight(std::int32_t ware, std::int32_t amount);
    void OnGoodsRightToLeft(std::int32_t ware, std::int32_t amount);
    void OnTradeStepChanged(std::int32_t step);
    CWarenHandelScreen* GetSchiffHandel() const { return m_goodsScreen.get(); }
    // Crew, weapons and settlers: mode 0 two convoys, 1 the convoy with the town. A second open keeps the old
    // arguments.
    void OpenLadungsHandel(std::int32_t mode, std::uint16_t left, std::uint16_t right, std::int32_t town,
                           std::uint8_t trader);
    void CloseLadungsHandel();
    void RefreshLadungsHandel();
    void OnCargoRightButton(std::int32_t button);
    void OnCargoLeftButton(std::int32_t button);
    void OnCargoStepChanged(std::int32_t step);
    CHafenHandelScreen* GetLadungsHandel() const { return m_cargoScreen.get(); }
    std::int32_t GetAmountStep() const { return m_amountStep; }
    // A total over n units to the nearest coin, halves up; 0 for no units.
    static std::int32_t RoundedUnitPrice(std::int32_t total, std::int32_t n);
    // The row of weapon kind k and the kind of cargo button i (1 to 6).
    static constexpr std::array<std::int32_t, 6> WeaponRows = {1, 6, 3, 5, 4, 2};
    static constexpr std::array<std::int32_t, 6> ButtonKinds = {0, 5, 2, 4, 3, 1};

    // The ship transfer between the two convoys of a battle won by boarding: A takes at most 4 ships, B keeps
    // one and takes at most 10.
    void OpenKonvoiTransfer(std::int32_t mode, std::uint16_t convoyA, std::uint16_t convoyB, std::uint16_t battle);
    void CloseKonvoiTransfer();
    void OnKonvoiTransferClosed();
    // Direction 0: from A to B.
    // (ship, dropped on the left column's target): direction 1 towards the left convoy, 0 towards the right.
    void OnTransferShipDropped(std::uint16_t ship, bool droppedOnLeft);
    // (the entry's ship, the dropped ship, 1 for an entry of the left column).
    void OnTransferShipDroppedOnShip(std::uint16_t p, std::uint16_t q, std::uint8_t flag);
    CSchiffsTransferScreen* GetKonvoiTransfer() const { return m_shipTransfer.get(); }

    // A treasure found in a town: its centre with the chest as the page; the loot is divided on the ship chosen.
    void OpenTownTreasureBox();
    void CloseTownTreasureBox();
    void OpenTreasureBox();
    void CloseTreasureBox();
    void ReopenTreasureBox();
    void OnTreasureTaken(std::uint32_t ship);
    CTemplateZentraleScreen* GetTreasureCentre() const { return m_treasureCentre.get(); }
    CSchatzkisteScreen* GetTreasureChest() const { return m_treasureChest.get(); }

    // The trading centre's goods-trade and cargo dialogs close.
    void CloseTradeDialogs();
    // The trading centre's pages are hidden and the side menu gets back the tab it had; -1 selects nothing.
    void HideTradeCentrePanels();
    void SetRememberedSideMenuTab(std::int32_t tab) { m_rememberedSideMenuTab = tab; }
    std::int32_t GetRememberedSideMenuTab() const { return m_rememberedSideMenuTab; }

    // The session paused or resumed: the console's line says how fast the game runs.
    void OnRunStateChanged();

    // The ship choice list for the trader's current convoy: kind 1 always lists, with the close button; kind 2
    // chooses a convoy's only ship at once. Without a current convoy ship 0xFFFF is chosen at once.
    void OpenKonvoiListe(std::uint8_t trader, std::int32_t kind);
    void CloseKonvoiListe() override;
    // Stores the ship, tells the listeners and closes the list.
    void OnShipChosen(std::uint16_t ship);
    std::uint16_t GetChosenShip() const override { return m_chosenShip; }
    CSchiffsListeScreen* GetShipList() const { return m_shipList.get(); }
    // After every choice; the listeners read the chosen ship.
    SigC::Signal_ shipChosen;

    // By the display kind: 32 the wedding video, now or in the first frame without dialogs; 33 to 42 the event
    // video of the next such frame; 0 to 31 and 43 to 45 the side minimap's clip with the text as its caption;
    // from 46 on nothing. Every message ends fast-forward. The target and the two further words move nothing.
    void ShowMessage(std::uint32_t target, std::uint32_t b, std::uint32_t c, std::uint32_t displayKind,
                     const std::u16string& text) override;
    // The front notification's dialog: the event parchment composed for its kind, the preparation dialog (kinds
    // 37 to 40) or the ship choice list (41). Names that an argument does not name stay empty.
    void DispatchNotification(std::uint8_t kind, std::uint32_t a, std::uint32_t b, std::uint32_t c) override;

    // The tutorial window, hidden and centred when it opens; it counts as no dialog. Closing it, also for a
    // new one, tells tutorialClosed.
    void OpenTutorial() override;
    void CloseTutorial() override;
    // The mute button shown or hidden, the step buttons enabled or disabled; nothing without the window or
    // the control.
    void ShowTutorialElement(bool on) override;
    void EnableTutorialPrevButton(bool on) override;
    void EnableTutorialNextButton(bool on) override;
    // The mute button: true lowers the mission's music, false does nothing.
    void TutorialLowerMusic(bool lower);
    CTutorialScreen* GetTutorial() const { return m_tutorial.get(); }
    SigC::Signal_ tutorialClosed;

    // The town gate of the current town, which pauses the game while it is open; closing it always resumes.
    void OpenStadttor();
    void CloseStadttor();
    // Each block anew only when what it shows has changed; nothing for an index that names no town.
    void RefreshStadttor();
    // From the town view and the town-info menu: only while no dialog is open, after the transient ones close.
    void TryOpenStadttor();
    CStadttorScreen* GetStadttor() const { return m_stadttor.get(); }
    // A random place on the open sea for a sign of the kind, as the missions ask for one.
    void GetSeaChartScreenPos(std::uint32_t kind, std::int32_t& x, std::int32_t& y) override;

    // ---- The sea chart's markers, signs and clicks
    // Sea-sign kinds: only the high byte is set.
    static constexpr std::uint32_t SignStorm = 0x01000000;
    static constexpr std::uint32_t SignNamedMarker = 0x02000000;
    static constexpr std::uint32_t SignCalm = 0x08000000;
    static constexpr std::uint32_t SignOtherMarker = 0x09000000;
    static constexpr std::uint32_t SignMarker7 = 0x0A000000;
    static constexpr std::uint32_t SignOccasional = 0x0B000000;
    static constexpr std::uint32_t SignBattle = 0x0C000000;
    static constexpr std::uint32_t SignRoaming = 0x0D000000;
    static constexpr std::uint32_t SignMarker9 = 0x0E000000;
    static constexpr std::uint32_t SignMarker8 = 0x0F000000;
    // The chart's markers follow the world; the update calls them when the world clock has moved.
    void SyncConvoyMarkers();
    // The convoy's route line on the chart, made or drawn anew along its route.
    void ShowRouteLine(std::uint16_t convoy);
    // The flag nation (0 to 4) of a convoy of the current convoy's group, else -1.
    std::int32_t GetConvoyFlagKind(std::uint16_t convoy) const;
    void SyncTownMarkers();
    // The marker of the player's current convoy lights up in its state colour.
    void ShowCurrentConvoy(std::uint16_t convoy);
    // -1, or the status byte (0 to 4) of a convoy in the group of the player's current convoy; 0xFFFF stands for
    // the current convoy.
    std::int32_t GetConvoyMarkerState(std::uint16_t convoy) const;
    // A chart click passes on only when the world clock moved since the controller last followed it.
    void OnSeaChartAction(std::int32_t x, std::int32_t y, std::uint32_t flags);
    // Flags 1: the current town is forgotten; 2: the selection sails there (or, near, recomputes its route).
    void OnSeaChartClick(std::int32_t x, std::int32_t y, std::uint32_t flags);
    // The first convoy of those under the mouse is the one clicked.
    void OnConvoyMarkerClicked(const std::vector<std::uint16_t>& convoys, std::uint32_t flags);
    void OnTownMarkerClicked(std::uint8_t town, std::uint32_t flags);
    void OnSeaChartListPick(std::uint32_t button, std::uint16_t convoy);
    void OnMinimapCentre(std::int32_t x, std::int32_t y);
    // The chart's view origin moved: the situation sounds hear of its new centre.
    void OnChartViewMoved(std::int32_t x, std::int32_t y);
    // The world's signals for the chart.
    void OnTownSituation(std::uint8_t town);
    void OnConvoyAtTown(std::uint32_t town, std::uint32_t convoy);
    void OnBattleBegun(std::uint32_t battle);
    void OnBattleEnded(std::uint32_t battle);
    void OnStormAdded(std::uint16_t storm);
    void OnStormRemoved(std::uint16_t storm);
    void OnStormMoved(std::uint16_t storm);
    void OnSeamarkerAdded(std::uint16_t marker);
    void OnSeamarkerRemoved(std::uint16_t marker);
    void OnTownAdded(std::uint8_t town);

    // ---- The ambient sea signs
    static constexpr std::uint32_t MaxRoamingSigns = 40;
    static constexpr std::uint16_t MaxOccasionalSignId = 60;
    struct SSignExtent
    {
        std::int32_t width = 0;
        std::int32_t height = 0;
    };
    struct SSeaSignRecord
    {
        std::uint16_t id = 0;
        std::int16_t alpha = 255;
        std::uint8_t fadingIn = 1;
        std::uint32_t kind = 0;
        NK2dLib::CTimerEntry* lifeTimer = nullptr;
        NK2dLib::CTimerEntry* fadeTimer = nullptr;
    };
    // 10,000 ms and a random part, as the 15-bit generator gives it.
    static std::uint32_t RandomSignDelay();
    // A random place in one of the open-sea areas where the sign lies wholly inside; false, with the area's
    // origin, when the sign is as wide or as high as the area, and (0, 0) without a chart.
    bool RandomSeaPoint(std::int32_t& x, std::int32_t& y, const SSignExtent& extent) const;
    void RandomSeaPointForKind(std::uint32_t kind, std::int32_t& x, std::int32_t& y) const;
    // The size of the kind's sign template on the chart; 0 x 0 without one.
    SSignExtent GetSeaSignExtent(std::uint32_t kind) const;
    // An occasional sign that fades in and, after its life, out; false without a chart, for a kind with low bits
    // or while identifier 60 is taken.
    bool AddSeaSign(std::uint32_t kind, std::int32_t x, std::int32_t y);
    void OnSeaSignFinished(std::uint32_t kind, std::uint32_t id);
    const std::vector<std::unique_ptr<SSeaSignRecord>>& GetSeaSignRecords() const { return m_signRecords; }
    std::uint32_t GetRoamingSignCount() const { return m_roamingSigns; }
    // The chart's four timers (the third the occasional signs', the fourth the roaming ones'), null when stopped.
    NK2dLib::CTimerEntry* GetSeaChartTimer(std::size_t i) const
    {
        return i < m_chartTimers.size() ? m_chartTimers[i] : nullptr;
    }

    // ---- The sea-battle view and the side minimap
    void EnterSeaBattle(std::uint16_t battle) override;
    // The index the battle's end passes is not needed: the view shows one battle.
    void LeaveSeaBattle(std::uint16_t battle) override;
    void CloseSeaBattleView() override;
    void OpenSeaBattleView();
    // The first slot of the shown battle holding the ship (by its ship index), -1 when none.
    std::int32_t FindBattleSlotOfShip(std::uint16_t ship) const;
    BattleShip* FindBattleShip(std::uint16_t ship) const override;
    // The local mark at once, and the mark every machine shares through command 26.
    void ControlBattleShip(std::uint16_t ship);
    void ReleaseBattleShip(std::uint16_t ship);
    void ControlSelectedBattleShips();
    void ReleaseSelectedBattleShips();
    void ControlOnlyShip(std::uint16_t ship);
    void ShowSelectedAmmunition();
    // 0 to 4: the highest sail target of the selected ships in fifties.
    std::uint8_t GetSailLevel() const { return m_sailLevel; }
    void SetBattleIndex(std::uint16_t battle);
    void ShowBattleInView(std::uint16_t battle);
    // 0xFFFF without the battle screen.
    std::int32_t GetSelectedBattleShip() const override;
    // The battle screen's signals.
    std::int32_t OnBattleMapClicked(NK2dLib::CScreenPoint point, std::uint32_t flags);
    std::int32_t OnBattleViewSignal(NK2dLib::CScreenRect, std::uint32_t) { return 0; }
    void OnBattleZoomChanged(float zoom, std::int32_t a, std::int32_t b);
    void OnBattleViewMoved(std::int16_t a, std::int16_t b);
    void OnBattleSideFlag(std::uint32_t value);
    // The top menu's battle buttons: 3 the controlled ships' flag, 2 retreat, 4 the order to the other side.
    void SetControlledShipsFlag(bool value);
    void RetreatOwnSide();
    void OrderOtherSide();
    // The controlled ships' orders: ammunition button 0, 1, 2 (choices 2, 1, 0), sails up and down a step.
    void SetAmmunitionButton(std::int32_t button);
    void RaiseSail();
    void LowerSail();
    void OnBattleShipAmmunition(std::uint16_t battle, std::uint16_t slot, std::uint8_t choice);
    // The convoy panel's ammunition group; -1 selects none.
    void ShowAmmunitionInConvoyPanel(std::int32_t button);
    void OpenSideMinimap();
    void CloseSideMinimap();
    // Mode 1 or 2 the sea map, 3 and 4 the battle map; the markers are built anew.
    void SetMinimapMode(std::int32_t mode, std::uint8_t argument);
    void UpdateMinimapMarkers();
    void UpdateRankBar();
    void AddConvoyMarker(std::uint16_t convoy);
    void RemoveConvoyMarker(std::uint16_t convoy);
    void HighlightConvoyMarker(std::uint16_t convoy);
    void UnhighlightConvoyMarker(std::uint16_t convoy);
    void AddBattleShipMarker(std::uint16_t ship);
    void RemoveBattleShipMarker(std::uint16_t ship);
    void HighlightBattleShipMarker(std::uint16_t ship);
    void UnhighlightBattleShipMarker(std::uint16_t ship);
    void OnMinimapTownClicked(std::uint8_t town);
    bool OnMinimapConvoyClicked(std::uint16_t convoy);
    void OnMinimapPointClicked(std::int32_t x, std::int32_t y);
    void OnMinimapVideoEnded();

    // ---- The battle's side menu and the preparation dialog
    void ShowSideMenu();
    void CloseSideMenu();
    void OpenBattleSideMenu();
    // The battle view draws no sea under the side menu while the menu is there.
    void TellBattleViewOfSideMenu();
    // The local trader's current convoy, 0xFFFF for none.
    void UpdateBattleTopMenuToggle();
    void UpdateBattleTopMenuButton4();
    void OpenPrepareSeabattleControl(std::int32_t variant, const std::u16string& text, std::uint16_t battle,
                                     std::uint16_t convoy);
    void ClosePrepareSeabattleControl() override;
    // 0 to 3 the opening choices (command 72), 4 going on (command 71); others nothing.
    void OnPrepareSeabattleChoice(std::int32_t choice);
    CPrepareSeabattleScreen* GetPrepareSeabattle() const { return m_prepareSeabattle.get(); }
    // A convoy's arrival at a town (notification 47): the town entrance with its answers entering the harbour,
    // sailing on and attacking the town, given to the notification queue.
    void OpenTownEntrance(std::uint8_t town);
    // What the town gate and the town entrance say of a town: size, population, strength and governor.
    static std::u16string TownInfoText(const CStadt& town);
    void CloseTownEntrance() override;
    CStadteingangScreen* GetTownEntrance() const { return m_townEntrance.get(); }
    // A lost battle (notification 45): its outcome (0 or 1 the ship sunk, 2 plundered and released, 3 taken), the
    // player's ship with the sailors and cannons the battle gives, the wares, barrels and money the victor took.
    // Its close, Enter and Escape answer the notification.
    void OpenSeabattleLostControl(std::uint16_t battle, std::uint16_t ship, std::uint32_t outcome);
    void CloseSeabattleLostControl() override;
    CSeabattleEndScreen* GetSeabattleLost() const { return m_seabattleLost.get(); }

    // ---- The town's people and the shipyard (InGameControllerTown.cpp, InGameControllerShipyard.cpp)

    // The local trader's current convoy, 0xFFFF when it names none.
    std::uint16_t GetPlayerConvoy() const;

    // The town view's building buttons: nothing while a dialog is open; the others close the transient dialogs
    // first. The shipyard opens only with a trading post in the town or a standing that is not negative.
    void TryOpenGouverneurZentrale();
    void TryOpenSteckbriefZentrale();
    void TryOpenKneipeZentrale();
    void TryOpenWifeZentrale();
    void TryOpenWerftZentrale();
    void TryOpenMarktplatzZentrale();

    // The market place's persons: the festival's on button 0, the others on at most three buttons after it.
    void OpenMarktplatzZentrale(std::uint32_t trader);
    void CloseMarktplatzZentrale();
    // The centre and its conversation.
    void CloseMarketDialogs();
    void FillMarketPersons();
    void RefreshMarketPersons();
    void SelectMarketPerson(std::int32_t button);
    void OpenMarketConversation(std::uint16_t person);
    // The value of the market button chosen: a person, or -1 for none.
    void OnMarketSelection(std::int32_t value);
    void CloseMarketConversation();
    CMarktplatzZentraleScreen* GetMarketCentre() const { return m_marketCentre.get(); }
    CaptainHandle* GetMarketHandle() const { return m_marketHandle.get(); }

    // The governor's centre with its conversation, and the wife's conversation of the wife's centre.
    void OpenGouverneurZentrale();
    void CloseGouverneurZentrale();
    void OpenGovernorConversation();
    void OpenWifeConversation();
    void CloseGovernorConversations();
    CTemplateZentraleScreen* GetGovernorCentre() const { return m_governorCentre.get(); }
    CaptainHandle* GetGovernorHandle() const { return m_governorHandle.get(); }
    CaptainHandle* GetWifeHandle() const { return m_wifeHandle.get(); }

    // The pirate list pages through the open pirate reports; 255 while none is shown.
    void OpenVendralListe(NK2dLib::CDrawable* parent = nullptr);
    void CloseVendralListe();
    void StartVendralListe();
    void ShowVendralReport();
    void NextVendralReport();
    void PreviousVendralReport();
    std::uint8_t GetVendralIndex() const { return m_pirateIndex; }
    CGouverneurVendrallisteScreen* GetVendralListe() const { return m_pirateList.get(); }

    // The tavern of a town: its guests on at most three buttons and the dice button; leaving tells the town.
    void OpenKneipeZentrale(std::uint32_t town);
    void CloseKneipeZentrale();
    void RefreshTavernPersons();
    void OnTavernPersonChosen(std::int32_t person);
    void OnTavernDice();
    void OnTavernLeave();
    void OpenKneipePerson(std::uint16_t person);
    void CloseKneipePerson();
    void CloseTavernSubDialogs();
    CKneipeZentraleScreen* GetTavernCentre() const { return m_tavernCentre.get(); }
    CaptainHandle* GetTavernHandle() const { return m_tavernHandle.get(); }
    std::uint16_t GetTavernPerson() const { return m_tavernPerson; }
    // The dice game's net winnings; -1 while the player is banned from it.
    void SetDiceNetWinnings(std::int32_t winnings) { m_diceNetWinnings = winnings; }
    bool IsDiceBanned() const { return m_diceNetWinnings == -1; }

    // The tavern's dice game inside the tavern centre. The host's dice come from the C library's generator, which
    // only this machine sees; money moves only through command 96. Winnings and ban outlive the dialog and the
    // game. A client's dice, winnings and ban are the world's, rolled as its command 96 runs.
    void OpenKneipeWuerfeln();
    void CloseKneipeWuerfeln();
    void ResetDiceGame();
    void ShowDiceMoney();
    void UpdateDiceButtons();
    // Rank 0, 2, 3, 4, 5 or 6 of the five dice.
    std::int32_t EvaluateDiceHand() const;
    // Ten game days after it began.
    void ExpireDiceBan();
    void OnDieSettled();
    void OnDiceRoll();
    void OnDiceRaiseBet();
    void OnDiceLowerBet();
    void OnDiceDouble();
    void OnDieHoldToggled(bool on, std::int32_t die);
    // Each frame: a client's roll shows the world's faces once its command has run here.
    void RefreshDiceGame();
    // A client's winnings and ban as the world holds them, the ban lifted after its ten days.
    void SyncDiceBook();
    bool IsDiceRollAwaited() const { return m_diceAwaitingRoll; }
    CKneipeHosenRunterScreen* GetDiceScreen() const { return m_diceScreen.get(); }
    std::int32_t GetDiceNetWinnings() const { return m_diceNetWinnings; }
    std::uint32_t GetDiceBanStart() const { return m_diceBanStart; }
    std::int32_t GetDiceBet() const { return m_diceBet; }
    std::int32_t GetDiceStake() const { return m_diceStake; }
    std::uint8_t GetDiceState() const { return m_diceState; }
    const std::array<std::uint8_t, 5>& GetDiceFaces() const { return m_diceFaces; }
    bool IsDiceLocked() const { return m_diceLocked != 0; }
    std::uint8_t GetDiceHeld() const { return m_diceHeld; }
    std::int32_t GetDicePayout() const { return m_dicePayout; }
    const std::u16string& GetDiceResultText() const { return m_diceResultText; }

    // The log book: a centre of seven pages, one open at a time, pausing the game while it is open.
    void OpenLogbuchZentrale();
    void CloseLogbuchZentrale();
    void SelectLogbuchPage(std::int32_t page);
    void CloseLogbuchPages();
    std::int32_t GetLogbuchPage() const { return m_logbookPage; }
    void SetLogbuchPage(std::int32_t page) { m_logbookPage = page; }
    CTemplateZentraleScreen* GetLogbuchCentre() const { return m_logbookCentre.get(); }
    // Page 0, the orders: tab 0 the unread, 1 the read ones.
    void OpenLogbuchAuftraege(std::uint8_t tab);
    void CloseLogbuchAuftraege();
    void SetAuftraegeTab(std::uint8_t tab);
    void RefreshAuftraegePage();
    void OnAuftragMarkedRead(std::int32_t id, bool flag);
    void OnAuftragDeleted(std::int32_t id);
    std::uint8_t GetAuftraegeTab() const { return m_ordersTab; }
    std::uint8_t GetRememberedAuftraegeTab() const { return m_rememberedOrdersTab; }
    CLogbuchNachrichtenScreen* GetLogbuchAuftraege() const { return m_ordersPage.get(); }
    // Page 3, the news.
    void OpenLogbuchNachrichten();
    void CloseLogbuchNachrichten();
    void SetNewsFilter(std::uint8_t filter);
    void RefreshNewsPage();
    void OnNewsDeleted(std::int32_t id);
    CLogbuchNachrichtenScreen* GetLogbuchNachrichten() const { return m_newsPage.get(); }
    // Page 2, the treasure maps.
    void OpenLogbuchKarten();
    void CloseLogbuchKarten();
    CTreasureMapScreen* GetLogbuchKarten() const { return m_mapsPage.get(); }
    // Page 4, the nations' population by months (view 0) or years (view 1).
    void OpenLogbuchNation();
    void CloseLogbuchNation();
    void FillPopulationDiagram(std::int32_t view);
    CLogbuchEinwohnerzahlScreen* GetLogbuchNation() const { return m_populationPage.get(); }
    // Pages 5, 1 and 6: the Caribbean overview, the personal page and the wealth overview.
    void OpenLogbuchKaribikKarte();
    void CloseLogbuchKaribikKarte();
    void OpenLogbuchPersoenliches();
    void CloseLogbuchPersoenliches();
    void OpenLogbuchTreasureInfo();
    void CloseLogbuchTreasureInfo();
    void RebuildOverviewMarkers();
    CLogbuchKaribikUebersichtScreen* GetLogbuchKaribikKarte() const { return m_overviewPage.get(); }
    CLogbuchPersoenlichesScreen* GetLogbuchPersoenliches() const { return m_personalPage.get(); }
    CLogbuchVermoegenScreen* GetLogbuchTreasureInfo() const { return m_wealthPage.get(); }
    // The chronicle: the world's read chronicle entries in a centre of its own, pausing the game while open.
    void OpenChronik();
    void OpenChronikPage();
    void RefreshChronicle();
    void CloseChronik();
    CTemplateZentraleScreen* GetChronikCentre() const { return m_chronicleCentre.get(); }
    CLogbuchNachrichtenScreen* GetChronikPage() const { return m_chroniclePage.get(); }

    // A conversation with a person through its partner, which the opener owns: spoken words in the general
    // parchment, a choice of convoy or ship, or a goods offer. Phase in the low byte of the partner's line code.
    void OpenNPCGespraech(NK2dLib::CDrawable* parent, CaptainHandle* partner);
    void CloseNPCGespraech();
    void ShowNPCGespraech(std::uint32_t id);
    void OnNPCAnswer(std::int32_t answer);
    void OnNPCLeave();
    CaptainHandle* GetNPCPartner() const { return m_npcPartner; }
    std::uint16_t GetNPCState() const { return m_npcState; }
    // Answer 0 and leave, for senders of the controller's own.
    SigC::Signal_ npcAnswerSignal;
    SigC::Signal_ npcLeaveSignal;

    void OpenNPCKonvoiAuswahl();
    void CloseNPCKonvoiAuswahl();
    void ShowNPCKonvoiAuswahl(bool shown);
    void RefreshNPCKonvoiAuswahl();
    CKneipePersonKonvoiauswahlScreen* GetNPCKonvoiAuswahl() const { return m_npcChoice.get(); }

    void OpenNPCWarenTransfer();
    void CloseNPCWarenTransfer();
    void ShowNPCWarenTransfer(bool shown);
    void FillNPCGoods();
    void UpdateNPCGoods();
    void SetNPCGoodsCaption(const std::u16string& caption);
    // (direction flag, ware) of the goods screen's arrow.
    void OnNPCGoodsRow(std::uint8_t direction, std::int32_t ware);
    CMarktplatzWarenScreen* GetNPCWarenTransfer() const { return m_npcGoods.get(); }
    std::uint8_t GetNPCGoodsActive() const { return m_npcGoodsActive; }

    // The list of convoys and ships that the sale, the repair and the convoy choice show (one at a time).
    void CreatePanelPair(ScreenController& screen);
    void DeletePanelPair();
    void MergeShipEntries(std::vector<std::uint16_t> ships);
    void MergeConvoyEntries(std::vector<std::uint16_t> convoys);
    void SortPanelEntries();
    PanelPairController* GetPanelPair() const { return m_panelPair.get(); }
    void PanelNext();
    void PanelPrevious();
    std::int32_t PanelIndex() const;
    std::int32_t PanelCount() const;
    void PanelSelectIndex(std::int32_t index);
    void PanelSelectConvoy(std::uint32_t convoy);
    bool PanelIsShip(std::int32_t index) const;
    std::uint32_t PanelValue(std::int32_t index) const;

    // The shipyard's sale of the current convoy's ships and its repair of convoys and single ships.
    void OpenWerftSchiffVerkaufen();
    void CloseWerftSchiffVerkaufen();
    void RefreshWerftSchiffVerkaufen(bool force);
    void OnSellShip();
    void OpenWerftSchiffReparatur();
    void CloseWerftSchiffReparatur();
    void RefreshWerftSchiffReparatur(bool force);
    void OnRepair();
    CWerftSchiffVerkaufenScreen* GetWerftSchiffVerkaufen() const { return m_saleScreen.get(); }
    CWerftSchiffReparaturScreen* GetWerftSchiffReparatur() const { return m_repairScreen.get(); }

private:
    // The town's people and the shipyard.
    void RefreshTavernPersonsAfterOpen();
    void ShowNPCChoicePhase(const std::u16string& text);
    void ShowNPCGoodsPhase(const std::u16string& text);
    void FillNPCChoiceList();
    void SetNPCChoiceButtons();
    void OnNPCChoiceNext();
    void OnNPCChoicePrevious();
    // The trade dialogs' rows and the commands of their slots.
    void FillTownRow(std::int32_t ware);
    void FillConvoyRow(std::int32_t ware);
    void RefreshCrewRow();
    void RefreshWeaponRow(std::uint32_t kind);
    void RefreshSettlersRow();
    void IssueCrewCommand(std::uint32_t type, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3);
    void MoveCargo(std::int32_t button, bool toRight);
    // The screen of a page: under the trade centre, else the transfer centre, else none.
    template <class T> void InitTradePage(T& screen);
    void ShowCentre(ScreenController& centre);
    // The centre shown again when it stands (false); else registered, made modal without a parent and placed,
    // centred first when asked and then at the layout's position (true).
    using TCentrePosition = const NK2dLib::CScreenPoint& (*)(const CGameApplication&);
    bool MakeCentre(std::unique_ptr<CTemplateZentraleScreen>& centre, const char* name, bool centred,
                    TCentrePosition position);
    void StartPosterList();
    void OnSaleNext();
    void OnSalePrevious();
    void SetSaleButtons();
    void ShowSalePicture(bool force);
    // What the panel pair shows of a live ship or convoy; false without one.
    static bool ShipPanelEntry(std::uint16_t ship, PanelEntry& entry);
    bool ConvoyPanelEntry(std::uint16_t convoy, PanelEntry& entry) const;
    template <class T> void RetireTownScreen(std::unique_ptr<T>& screen);

    void LeaveMode(std::int32_t mode, std::int32_t next);
    // The date and money bar's own refresh, once a frame.
    void OnDateGoldBarRefresh(bool force);
    void EnterMode(std::int32_t mode);
    void SuspendMapInput();
    void ResumeMapInput();
    void ShowSideMinimap();
    void CloseSeaBattleScreen();
    // The player's current convoy (0xFFFF for none) and its record.
    std::uint16_t CurrentConvoy() const;
    bool LocalTraderValid() const;
    bool IsOwnConvoy(std::uint32_t convoy) const;

    // The world's signals.
    void OnBattleWon(std::uint16_t battle, std::uint16_t convoy, std::uint16_t other);
    void OnConvoyRemoved(std::uint16_t convoy);
    void OnTownChanged(std::uint8_t town);

    // The shown battle when the index names a sea battle, else null.
    SeaBattle* CurrentSeaBattle() const;
    // The player's side in the battle: 1 when its first party's trader is not the local one.
    std::uint8_t PlayerSide(const SeaBattle& battle) const;
    void IssueBattleCommand(std::uint32_t type, std::uint32_t a2, std::uint32_t a3);
    // The ships of the shown battle whose local control mark is set.
    template <class Each> void ForEachControlledShip(Each each);
    std::int32_t MinimapTownState(std::uint8_t town) const;
    // The town's icon at its point, made when the sea map lacks it, with the town's state.
    void ShowMinimapTown(std::uint8_t town);
    void ApplyTownSituation(std::uint8_t town);
    void ApplyOwnConvoyCount(std::uint8_t town);
    std::int32_t ConvoyMapState(const CKonvoi& convoy, bool battleShip) const;
    void StopSeaChartTimers();
    void OnOccasionalSignTimer();
    void OnRoamingSignTimer();
    void OnSignRecordTimer(SSeaSignRecord& record, NK2dLib::CTimerEntry* timer);
    void RemoveSignRecord(const SSeaSignRecord* record);
    NK2dLib::CTimerEntry* StartSignTimer(std::uint32_t interval, bool repeating, std::uint32_t user);
    void AddSeamarkerSign(std::uint16_t marker);

    // A log-book page under the centre: made unless it stands, which is shown again (true when made), and closed.
    template <class T> bool OpenLogbookPage(std::unique_ptr<T>& page, const char* name);
    template <class T> void CloseLogbookPage(std::unique_ptr<T>& page, const char* name);
    // A page made anew, one that stands closed first.
    template <class T> void RenewLogbookPage(std::unique_ptr<T>& page, const char* name);

    // The dialogs behind the top-menu buttons.
    void OnTopMenuChronicle();
    void OnTopMenuLogBook();
    void OnTopMenuOption(bool checked);
    void OnTopMenuOptions();

    // Closes the dialog's screen and keeps it until the next frame.
    template <class T> void RetireScreen(std::unique_ptr<T>& screen);
    // The ship choice list's screen closes; a notification waiting for its choice still waits.
    void RetireShipList();
    // The choice of the list that a kind-41 notification opened answers it, once.
    void OnShipChoiceAnswer();
    // Of the open parchment that the number's signal belongs to.
    static SigC::Connection ConnectParchmentButton(CPergamentAllgemeinScreen* parchment, std::uint32_t number,
                                                   const SigC::Slot0<void>& slot);
    // The event parchment's place: centred on the display, 128 pixels left.
    void PlaceEreignisPergament();

    std::int32_t m_mode = -2;
    std::int32_t m_previousMode = -2;
    std::int32_t m_interfaceState = -2;
    std::int32_t m_menuMode = 0;
    bool m_programEndAsked = false;
    std::int32_t m_layoutMode = 0;
    std::uint8_t m_layoutChangePending = 0;
    std::uint32_t m_currentTown = NoTown;
    std::uint16_t m_battleIndex = 0xFFFF;
    std::uint16_t m_battleShipShown = 0xFFFF;
    std::uint16_t m_battleConvoy = 0xFFFF;
    std::uint8_t m_restoreBattleConvoy = 0;

    std::list<std::string> m_openDialogs;
    std::uint32_t m_openDialogEntries = 0;
    std::int32_t m_openDialogCount = 0;
    std::int32_t m_blockingDialogCount = 0;

    std::vector<std::uint32_t> m_selection;
    std::int32_t m_rememberedSideMenuTab = -1;
    std::uint16_t m_shownConvoy = 0xFFFF;

    std::uint8_t m_pendingEventVideo = 255;
    std::u16string m_pendingEventText;
    std::uint8_t m_pendingMarriageVideo = 0;
    std::u16string m_pendingMarriageText;
    std::uint8_t m_pendingHideoutVideo = 0;
    std::u16string m_pendingHideoutText;
    std::uint8_t m_inBattle = 0;

    std::int32_t m_lastMoney = -1;
    std::uint32_t m_runningClientMask = 0;
    std::uint32_t m_nextMoneySound = 0;
    std::uint32_t m_lastGameTime = 0;
    std::uint32_t m_hintKind = 0;
    std::uint8_t m_hintFlag = 0;
    std::int32_t m_fastForwardMarker = 0;
    std::int32_t m_savedFastForwardMarker = 0;

    std::uint16_t m_chosenShip = 0xFFFF;
    SigC::Connection m_shipChoiceAnswer;
    // The date and money bar: the money it shows, when it counts on, and the date it shows (0 for none).
    std::int32_t m_shownMoney = 0;
    std::uint32_t m_nextMoneyStep = 0;
    std::uint16_t m_moneyStepInterval = 100;
    std::uint32_t m_shownDate = 0;

    // What the town gate shows; the values of a gate just opened match nothing.
    struct SShownTownGate
    {
        std::uint16_t population = 0xFFFF;
        std::uint16_t populationChange = 0xFFFF;
        std::uint16_t governor = 0xFFFF;
        std::uint16_t strength = 0xFFFF;
        std::uint8_t nation = 255;
        std::uint8_t standing = 255;
        std::int32_t productionMask = -1;
        // Wider than the sums, so that no sum matches the value of a gate just opened.
        std::array<std::int64_t, 19> consumption;
        SShownTownGate() { consumption.fill(INT64_MAX); }
    } m_shownGate;

    NK2dLib::CSoundSample* m_noMoney = nullptr;
    SigC::ScopedConnection m_pauseConnection;

    std::unique_ptr<CGrosseSeekarteScreen> m_seaChart;
    std::unique_ptr<CSeaBattleScreen> m_seaBattle;
    std::unique_ptr<CSidemenuMinimapScreen> m_sideMinimap;
    std::unique_ptr<CSideMenuScreen> m_sideMenu;
    std::unique_ptr<CTopMenusScreen> m_topMenus;
    std::unique_ptr<CDateGoldBarScreen> m_dateGoldBar;
    std::unique_ptr<CTownViewScreen> m_townView;
    std::unique_ptr<CKonsoleScreen> m_console;
    std::unique_ptr<CTopmenuStadtInfosScreen> m_townInfoMenu;
    std::unique_ptr<ScreenController> m_help;
    std::unique_ptr<ScreenController> m_pauseScreen;
    std::unique_ptr<MenuNavigator> m_navigator;
    std::unique_ptr<CPergamentAllgemeinScreen> m_eventParchment;
    std::unique_ptr<CPergamentAllgemeinScreen> m_generalParchment;
    std::unique_ptr<CAufstiegsVideoScreen> m_aufstiegsVideo;
    std::unique_ptr<CAufstiegsVideoScreen> m_heiratsVideo;
    std::unique_ptr<CSchiffsListeScreen> m_shipList;
    std::unique_ptr<CTutorialScreen> m_tutorial;
    std::unique_ptr<CStadttorScreen> m_stadttor;
    std::vector<std::unique_ptr<ScreenController>> m_closedScreens;

    // Made anew for every message, so that a slot that asks for the next message while it is told of this one
    // is kept for the next.
    std::unique_ptr<SigC::Signal1<void, std::int32_t>> m_messageClosed =
        std::make_unique<SigC::Signal1<void, std::int32_t>>();
    bool m_messageOpen = false;
    std::uint8_t m_videoPlaying = 0;

    // The sea chart's coupling: whether its towns are placed, its world connections, its four timers, the
    // roaming signs placed so far and the occasional signs' records.
    std::uint8_t m_townsPlaced = 0;
    std::vector<SigC::Connection> m_chartConnections;
    std::array<NK2dLib::CTimerEntry*, 4> m_chartTimers{};
    std::uint32_t m_roamingSigns = 0;
    std::vector<std::unique_ptr<SSeaSignRecord>> m_signRecords;
    std::array<std::uint16_t, 2> m_rememberedMarkers{0xFFFF, 0xFFFF};
    // The battle: the sail level of the selected ships, the convoy panel's connection, the preparation dialog and
    // its battle.
    std::uint8_t m_sailLevel = 0;
    SigC::ScopedConnection m_ammunitionConnection;
    std::unique_ptr<CPrepareSeabattleScreen> m_prepareSeabattle;
    std::unique_ptr<CStadteingangScreen> m_townEntrance;
    std::unique_ptr<CSeabattleEndScreen> m_seabattleLost;
    std::uint16_t m_prepareBattle = 0xFFFF;
    // The town's people and the shipyard.
    std::unique_ptr<CMarktplatzZentraleScreen> m_marketCentre;
    std::unique_ptr<CaptainHandle> m_marketHandle;
    std::unique_ptr<CTemplateZentraleScreen> m_governorCentre;
    std::unique_ptr<CaptainHandle> m_governorHandle;
    std::unique_ptr<CaptainHandle> m_wifeHandle;
    std::unique_ptr<CGouverneurVendrallisteScreen> m_pirateList;
    std::uint8_t m_pirateIndex = 255;
    // What the pirate list shows; 255 and -1 where nothing was shown yet.
    struct SShownReport
    {
        std::uint8_t index = 255;
        std::uint8_t reportClass = 255;
        std::uint8_t count = 255;
        std::uint8_t town = 255;
        std::uint8_t caption = 0;
        std::int64_t amount = -1;
    } m_shownReport;
    std::unique_ptr<CKneipeZentraleScreen> m_tavernCentre;
    std::uint32_t m_tavernTown = NoTown;
    std::uint16_t m_tavernPerson = 0xFFFF;
    std::unique_ptr<CaptainHandle> m_tavernHandle;
    std::int32_t m_diceNetWinnings = 0;
    // The dice game.
    std::unique_ptr<CKneipeHosenRunterScreen> m_diceScreen;
    std::uint32_t m_diceBanStart = 0;
    std::int32_t m_diceBet = 0;
    std::int32_t m_diceStake = 0;
    std::uint8_t m_diceState = 0;
    std::array<std::uint8_t, 5> m_diceFaces{};
    std::uint8_t m_diceLocked = 0;
    std::uint8_t m_diceSettled = 0;
    std::uint8_t m_diceHeld = 0;
    std::int32_t m_dicePayout = 0;
    std::u16string m_diceResultText;
    // A client's dice: the count of its answered commands that the screen waits for.
    std::uint32_t m_diceAwaited = 0;
    bool m_diceAwaitingRoll = false;
    // The log book and the chronicle.
    std::unique_ptr<CTemplateZentraleScreen> m_logbookCentre;
    std::int32_t m_logbookPage = 0;
    std::unique_ptr<CLogbuchNachrichtenScreen> m_ordersPage;
    std::uint8_t m_ordersTab = 0;
    std::uint8_t m_rememberedOrdersTab = 0;
    std::unique_ptr<CLogbuchNachrichtenScreen> m_newsPage;
    std::uint8_t m_newsFilter = 0;
    std::unique_ptr<CLogbuchEinwohnerzahlScreen> m_populationPage;
    std::unique_ptr<CTreasureMapScreen> m_mapsPage;
    std::unique_ptr<CLogbuchKaribikUebersichtScreen> m_overviewPage;
    std::unique_ptr<CLogbuchPersoenlichesScreen> m_personalPage;
    std::unique_ptr<CLogbuchVermoegenScreen> m_wealthPage;
    std::unique_ptr<CTemplateZentraleScreen> m_chronicleCentre;
    std::unique_ptr<CLogbuchNachrichtenScreen> m_chroniclePage;
    CaptainHandle* m_npcPartner = nullptr;
    std::uint16_t m_npcState = 0;
    std::vector<SigC::Connection> m_npcConnections;
    std::unique_ptr<CKneipePersonKonvoiauswahlScreen> m_npcChoice;
    std::unique_ptr<CMarktplatzWarenScreen> m_npcGoods;
    std::uint8_t m_npcGoodsActive = 0;
    std::unique_ptr<PanelPairController> m_panelPair;
    std::unique_ptr<CWerftSchiffVerkaufenScreen> m_saleScreen;
    std::unique_ptr<CWerftSchiffReparaturScreen> m_repairScreen;
    std::uint16_t m_lastSaleShip = 0xFFFF;
    std::uint32_t m_lastRepairEntry = 0xFFFF;
    // The town centres and the trade dialogs.
    std::unique_ptr<CTemplateZentraleScreen> m_posterCentre;
    std::unique_ptr<CTemplateZentraleScreen> m_wifeCentre;
    std::unique_ptr<CTemplateZentraleScreen> m_shipyardCentre;
    std::unique_ptr<CTemplateZentraleScreen> m_tradeCentre;
    std::uint16_t m_tradeConvoy = 0xFFFF;
    std::uint32_t m_tradeTown = NoTown;
    std::uint8_t m_tradeTrader = 255;
    std::uint16_t m_tradeSecondConvoy = 0xFFFF;
    std::unique_ptr<CTemplateZentraleScreen> m_transferCentre;
    std::unique_ptr<CWarenHandelScreen> m_goodsScreen;
    std::unique_ptr<CHafenHandelScreen> m_cargoScreen;
    std::int32_t m_amountStep = 1;
    std::int32_t m_goodsMode = 0;
    std::uint16_t m_goodsLeft = 0xFFFF;
    std::uint16_t m_goodsRight = 0xFFFF;
    std::uint32_t m_goodsTown = NoTown;
    std::uint8_t m_goodsTrader = 255;
    std::int32_t m_cargoMode = 0;
    std::uint16_t m_cargoLeft = 0xFFFF;
    std::uint16_t m_cargoRight = 0xFFFF;
    std::int32_t m_cargoTown = -1;
    std::uint8_t m_cargoTrader = 255;
    // The after-battle transfer and its ships page.
    std::int32_t m_transferMode = 0;
    std::uint16_t m_heldA = 0xFFFF;
    std::uint16_t m_heldB = 0xFFFF;
    std::uint16_t m_transferA = 0xFFFF;
    std::uint16_t m_transferB = 0xFFFF;
    std::uint8_t m_transferTrader = 255;
    std::uint16_t m_transferBattle = 0xFFFF;
    std::unique_ptr<CSchiffsTransferScreen> m_shipTransfer;
    std::int32_t m_shipTransferMode = 0;
    std::uint16_t m_shipTransferA = 0xFFFF;
    std::uint16_t m_shipTransferB = 0xFFFF;
    std::uint16_t m_shipTransferBattle = 0xFFFF;
    std::unique_ptr<CTemplateZentraleScreen> m_treasureCentre;
    std::unique_ptr<CSchatzkisteScreen> m_treasureChest;
};

// In the header: the dialogs of every source file of the controller retire their screens, whatever batch of the
// unity build a file falls in.
template <class T> void CInGameController::RetireScreen(std::unique_ptr<T>& screen)
{
    if (!screen)
        return;
    screen->Close();
    m_closedScreens.push_back(std::move(screen));
}

// A screen shown again with the children it had shown.
void ShowScreenTree(NK2dLib::CDrawable* screen);

// Whether the game ran when the display mode was changed; read once after the rebuild.
extern std::uint8_t g_bRunningBeforeRebuild;
// Whether the game was paused when the in-game menu opened; read when the menu closes.
extern std::uint8_t g_bPausedBeforeMenu;
