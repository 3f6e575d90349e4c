/*
 * Drives the interface of a running game: it owns the screens, switches between views such as sea
 * chart, town and battle, and opens dialogs over them. SetMode clears the old view through
 * LeaveMode and builds the next through EnterMode. World, session and screen signals call its
 * handlers, while Update shows what had to wait and refreshes what is open. Dialogs count
 * themselves in a register that stops map input while one is open, so openings and closings must
 * pair. Entering a town or sending a chat text leaves as a command instead of changing the world
 * here.
 */
#include "CInGameController.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "AufstiegsVideoScreen.h"
#include "BattleTableEntry.h"
#include "CaptainHandle.h"
#include "CommandRecord.h"
#include "DateGoldBarScreen.h"
#include "Drawable.h"
#include "ExceptionHashValCollision.h"
#include "ExceptionResNotAdded.h"
#include "FileCalls.h"
#include "FrameCounter.h"
#include "GameApplication.h"
#include "GameStartScreen.h"
#include "GameTime.h"
#include "GantrovaExtension.h"
#include "GouverneurVendrallisteScreen.h"
#include "GrosseSeekarteScreen.h"
#include "Haendler.h"
#include "HafenHandelScreen.h"
#include "KneipeHosenRunterScreen.h"
#include "KneipePersonKonvoiauswahlScreen.h"
#include "KneipeZentraleScreen.h"
#include "KonsoleScreen.h"
#include "Konvoi.h"
#include "LayoutTable.h"
#include "LibraryGlobals.h"
#include "LocateVideoFile.h"
#include "LogbuchEinwohnerzahlScreen.h"
#include "LogbuchKaribikUebersichtScreen.h"
#include "LogbuchNachrichtenScreen.h"
#include "LogbuchPersoenlichesScreen.h"
#include "LogbuchVermoegenScreen.h"
#include "MarktplatzWarenScreen.h"
#include "MarktplatzZentraleScreen.h"
#include "MenuNavigator.h"
#include "NPC.h"
#include "NamedObjectRegistry.h"
#include "NetGame.h"
#include "NotificationQueue.h"
#include "OptionFlag.h"
#include "Options.h"
#include "PanelPairController.h"
#include "PergamentAllgemeinScreen.h"
#include "PrepareSeabattleScreen.h"
#include "SaveGameInfo.h"
#include "SceneFacade.h"
#include "SchatzkisteScreen.h"
#include "Schiff.h"
#include "SchiffsListeScreen.h"
#include "SchiffsTransferScreen.h"
#include "SeaBattle.h"
#include "SeaBattleScreen.h"
#include "SeabattleEndScreen.h"
#include "SeekarteShipIcons.h"
#include "SeekarteTownIcons.h"
#include "ShipSelectionOverlays.h"
#include "SideMenuScreen.h"
#include "SidemenuMinimapScreen.h"
#include "SituationSounds.h"
#include "SoundSample.h"
#include "Stadt.h"
#include "StadteingangScreen.h"
#include "StadttorScreen.h"
#include "StateCheckCommands.h"
#include "TemplateZentraleScreen.h"
#include "Text.h"
#include "TextFormatting.h"
#include "TextIds.h"
#include "TopMenusScreen.h"
#include "TopmenuStadtInfosScreen.h"
#include "TownViewScreen.h"
#include "TreasureMapScreen.h"
#include "TutorialScreen.h"
#include "WarenHandelScreen.h"
#include "WerftSchiffReparaturScreen.h"
#include "WerftSchiffVerkaufenScreen.h"
#include "WindowManager.h"
#include "World.h"
#include "k2d/Src/Messages.h"
#include "platform/win32/Messages.h"

#include <algorithm>
#include <cstdio>

// 1 when the session was running at the moment SetLayoutMode paused it for a rebuild.
// RestorePauseAfterRebuild reads it to decide whether the game goes on and then sets it back to 0.
std::uint8_t g_bRunningBeforeRebuild = 0;
// The opposite sense to the flag above: 1 means the session stood still already when the in-game
// menu was opened. It is written before the menu's own pause, which would otherwise hide the
// answer.
std::uint8_t g_bPausedBeforeMenu = 0;

// The ranges join without a gap: each one starts at the number where the one before it ends, from
// 0 up to 3500. A changed bound therefore has to be changed in its neighbour as well.
const std::array<CInGameController::SRankRange, 9> CInGameController::RankPointRanges = {{
    {0, 40},
    {40, 80},
    {80, 130},
    {130, 200},
    {200, 400},
    {400, 800},
    {800, 1400},
    {1400, 2000},
    {2000, 3500},
}};

const std::array<CInGameController::SSeaRect, 12> CInGameController::OpenSeaRects = {{
    {1280, 1448, 2296, 1360},
    {1704, 2808, 1528, 248},
    {1280, 2808, 408, 592},
    {768, 2048, 504, 1352},
    {2944, 3440, 632, 1152},
    {3584, 4056, 1096, 536},
    {3928, 4608, 2376, 1104},
    {6312, 4608, 2288, 920},
    {4352, 5728, 920, 576},
    {4832, 344, 2656, 1280},
    {6064, 1624, 1432, 1160},
    {7512, 760, 1984, 2952},
}};

// PlayBuildingVideo's index picks the clip here and is handed on unchanged for the interior sound,
// so the positions matter. Entries 10 to 19 repeat four church clips on purpose: 10 to 13 run from
// 1 to 4, 14 to 16 from 2 to 4, 17 and 18 are 3 and 4, and 19 is 4. Taking out a repeat would
// shift the entries behind it.
const std::array<const char*, 20> CInGameController::BuildingVideos = {
    "video/Gebaeude/Gouverneur_Engl.qvm", "video/Gebaeude/Gouverneur_Fra.qvm", "video/Gebaeude/Gouverneur_Hol.qvm",
    "video/Gebaeude/Gouverneur_Spa.qvm",  "video/Gebaeude/Lager.qvm",          "video/Gebaeude/Werft_Gross.qvm",
    "video/Gebaeude/Werft_Klein.qvm",     "video/Gebaeude/Kneipe.qvm",         "video/Gebaeude/Stadttor.qvm",
    "video/Gebaeude/Markt.qvm",           "video/Gebaeude/Kirche_Intro_1.qvm", "video/Gebaeude/Kirche_Intro_2.qvm",
    "video/Gebaeude/Kirche_Intro_3.qvm",  "video/Gebaeude/Kirche_Intro_4.qvm", "video/Gebaeude/Kirche_Intro_2.qvm",
    "video/Gebaeude/Kirche_Intro_3.qvm",  "video/Gebaeude/Kirche_Intro_4.qvm", "video/Gebaeude/Kirche_Intro_3.qvm",
    "video/Gebaeude/Kirche_Intro_4.qvm",  "video/Gebaeude/Kirche_Intro_4.qvm",
};

namespace
{
// One clip stands for the fifteen event kinds 11 to 25; the table below repeats it so that an
// event kind can serve directly as the index.
constexpr const char* kWorkers = "video/Ereignisse/Stadt_Arbeiter_Typ_01.qvm";
} // namespace

// The position is the event kind, and the code relies on several of them: 7 to 9 are mission
// results that may interrupt a clip, 32 is the wedding, 33 to 42 are held back for the large video
// dialog, and 43 is the hideout. Entry 33 has no clip of its own. New clips belong at the end, and
// the bound 46 in Update has to grow with them.
const std::array<const char*, 46> CInGameController::EventVideos = {
    "video/Ereignisse/Handelsroute.qvm",
    "video/Ereignisse/Seeschlacht_England.qvm",
    "video/Ereignisse/Seeschlacht_Frankreich.qvm",
    "video/Ereignisse/Seeschlacht_Holland.qvm",
    "video/Ereignisse/Seeschlacht_Spanien.qvm",
    "video/Ereignisse/Seeschlacht_Pirat.qvm",
    "video/Ereignisse/Seeschlacht_Spieler.qvm",
    "video/Ereignisse/Mission_Erfuellt.qvm",
    "video/Ereignisse/Mission_Fehlgeschlagen.qvm",
    "video/Ereignisse/Mission_Entdeckung.qvm",
    "video/Ereignisse/Stadt_Rohstoffe.qvm",
    kWorkers,
    kWorkers,
    kWorkers,
    kWorkers,
    kWorkers,
    kWorkers,
    kWorkers,
    kWorkers,
    kWorkers,
    kWorkers,
    kWorkers,
    kWorkers,
    kWorkers,
    kWorkers,
    kWorkers,
    "video/Ereignisse/Stadt_Gebaeude_Fertig.qvm",
    "video/Ereignisse/Stadt_Angriff.qvm",
    "video/Ereignisse/Schiff_Sinkt.qvm",
    "video/Ereignisse/Pirat_Angriff.qvm",
    "video/Ereignisse/Stadt_Seuche.qvm",
    "video/Ereignisse/Goldfund.qvm",
    "video/Ereignisse/Hochzeit.qvm",
    "",
    "video/Aufstieg/Schiffsjunge.qvm",
    "video/Aufstieg/Leichtmatrose.qvm",
    "video/Aufstieg/Matrose.qvm",
    "video/Aufstieg/Seemann.qvm",
    "video/Aufstieg/Steuermann.qvm",
    "video/Aufstieg/Navigator.qvm",
    "video/Aufstieg/Kapitaen.qvm",
    "video/Aufstieg/Admiral.qvm",
    "video/Aufstieg/HDM.qvm",
    "video/Ereignisse/versteck.qvm",
    "video/Ereignisse/Epic1.qvm",
    "video/Ereignisse/Epic2.qvm",
};

namespace
{
// What Get returns. The constructor sets it and the destructor clears it, so Get gives null while
// no controller exists.
CInGameController* s_controller = nullptr;

// The register of open dialogs finds its entries by comparing these texts, so a dialog has to use
// the same name when it registers and when it unregisters.
constexpr const char* kEventParchmentDialog = "OpenEreignisPergament";
constexpr const char* kGeneralParchmentDialog = "OpenPergamentAllgemein";
constexpr const char* kMessageDialog = "OpenMessage";
constexpr const char* kAufstiegsVideoDialog = "OpenAufstiegsVideo";
constexpr const char* kHeiratsVideoDialog = "OpenHeiratsVideo";
// Taken by both parchments when the height asked for is zero or negative; OpenMessage passes -1 to
// get it.
constexpr std::int32_t kDefaultParchmentHeight = 150;
// How far the event parchment stands to the left of the display's centre; PlaceEreignisPergament
// applies it with a minus sign.
constexpr std::int32_t kEventParchmentShift = 128;
constexpr std::uint8_t kWeddingVideo = 32;
// Has to match the numbers 0 to 7 that ConnectParchmentButton knows. The last of them is the
// parchment's closed signal and not a button.
constexpr std::uint32_t kMessageButtons = 8;

// The file that plays for a clip of the tables, as the screens take it.
std::u16string VideoPath(const char* file)
{
    return NText::Cp1252ToUtf16(LocateVideoFile(file));
}

constexpr const char* kNoMoneySound = "Sfx\\nomoney.wav";
constexpr const char* kConsoleDialog = "Konsole";
constexpr const char* kShipListDialog = "OpenKonvoiListe";
constexpr const char* kTownGateDialog = "OpenStadttor";
// The total length of a chat text travels in one byte.
constexpr std::size_t kMaxChatLength = 255;
constexpr std::uint32_t kFlashDuration = 4000;
// The least time between two money sounds, counted on the clock that TotalFrameTime returns.
constexpr std::uint32_t kMoneySoundGap = 1000;
constexpr std::uint32_t kChatLineLifetime = 5000;

// The application as the program makes it; the layout tables place screens only in its larger display modes.
const CGameApplication* GameApplication()
{
    // The cast gives null both without an application and for one of another type. Callers test
    // for that and then leave a screen where its own layout put it.
    return dynamic_cast<const CGameApplication*>(NK2dLib::g_pApplication);
}

std::u16string Text(std::uint32_t id)
{
    return NK2dLib::g_pApplication ? NK2dLib::g_pApplication->GetString(id) : std::u16string();
}

std::uint32_t TotalFrameTime()
{
    return NK2dLib::g_pFrameCounter ? NK2dLib::g_pFrameCounter->GetTotalTime() : 0;
}

void BringScreenToFront(const ScreenController* screen)
{
    if (screen && screen->GetScreen())
        screen->GetScreen()->BringToFront();
}

// The town music of a town: 5 for the player's own founded town, 4 for any other founded town, else the nation.
std::int32_t TownMusicKind(const CStadt& town, std::uint32_t localTrader)
{
    // Founded is tested before the nation, so a founded town gets 4 or 5 whatever nation its
    // record holds.
    if ((town.situation & STADT_SITUATION_FOUNDED) != 0)
        return town.ownerTrader == localTrader ? 5 : 4;
    return town.nation;
}

// Destroys the screen at once, so it must not be reached from one of that screen's own signals.
// Dialogs that close themselves through a signal go through RetireScreen instead, and Update
// destroys them later.
template <class T> void CloseScreen(std::unique_ptr<T>& screen)
{
    if (!screen)
        return;
    screen->Close();
    screen.reset();
}
} // namespace

// Makes a hidden screen visible and sends the show message to its visible drawable children. For a
// screen that is visible already nothing is sent, so calling it again does no harm.
void ShowScreenTree(NK2dLib::CDrawable* screen)
{
    using namespace NK2dLib;
    if (!screen || screen->IsVisible())
        return;
    screen->SetVisible(true);
    if (const auto* children = screen->GetChildren())
    {
        // The loop runs over a copy because a child's handler may add or remove children, which
        // could invalidate an iterator into the live list.
        const std::list<CObject*> copy = *children;
        for (CObject* child : copy)
        {
            // A child that was hidden by itself stays hidden and hears nothing; showing the screen
            // does not undo the choice made for its parts.
            if (!child || !child->IsDrawable() || !static_cast<CDrawable*>(child)->IsVisible())
                continue;
            CSimpleMessage show(MSG_SHOW);
            SendLibraryMessage(child, show);
        }
    }
}

CInGameController::CInGameController() : NK2dLib::CObject("", nullptr)
{
    s_controller = this;
    g_pInGameController = this;
}

// The dialogs are closed while both global pointers still name this controller, because a closing
// screen may ask for it. The pointers are cleared only if they still name this object, so a
// controller constructed in the meantime keeps its place.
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

// ---------------------------------------------------------------------------------------------------------------
// Signals

void CInGameController::ConnectSignals()
{
    // A call needs a matching DisconnectSignals before the next one: the connections below are
    // made without asking whether they exist, and a second round would run each handler twice for
    // one signal.
    if (!g_pSeekarteShipIcons)
        g_pSeekarteShipIcons = new SeekarteShipIcons;

    WorldSignals& world = World::Signals();
    world.seaBattleConcluded.connect(SigC::slot(*this, &CInGameController::OnBattleWon));
    world.townSituationChanged.connect(SigC::slot(*this, &CInGameController::OnTownSituation));
    world.konvoiChanged.connect(SigC::slot(*this, &CInGameController::OnConvoyAtTown));
    world.konvoiDeleted.connect(SigC::slot(*this, &CInGameController::OnConvoyRemoved));
    // Despite their names, these two signals do carry handlers here: the beginning and the end of
    // a battle.
    world.unused9.connect(SigC::slot(*this, &CInGameController::OnBattleBegun));
    world.unused10.connect(SigC::slot(*this, &CInGameController::OnBattleEnded));
    world.ammunitionChanged.connect(SigC::slot(*this, &CInGameController::OnBattleShipAmmunition));
    world.marriage.connect(SigC::slot(*this, &CInGameController::OnTownChanged));

    selectionRequest.connect(SigC::slot(*this, &CInGameController::OnSelectRequest));

    if (NK2dLib::g_pNamedObjectRegistry && !m_noMoney)
    {
        NK2dLib::NamedObjectRegistry& registry = *NK2dLib::g_pNamedObjectRegistry;
        // The first request hands in no object and so asks for a sound registered under this name
        // already. A new sample is made and offered only if there is none.
        NK2dLib::CResource* found = registry.Acquire(nullptr, kNoMoneySound, 0);
        if (!found)
        {
            auto* sample = new NK2dLib::CSoundSample;
            try
            {
                found = registry.Acquire(sample, kNoMoneySound, 0);
            }
            catch (const NK2dLib::CExceptionResNotAdded&)
            {
                // The registry has destroyed the sample that did not load; the game goes on without the sound.
                OutputDebugStringA("Sfx\\nomoney.wav cannot be loaded\n");
            }
            catch (const NK2dLib::CExceptionHashValCollision&)
            {
                // In a name collision the registry has not taken the sample over, so it is deleted
                // here. In the case above the registry has destroyed it already, and a delete
                // there would be the second one.
                delete sample;
            }
        }
        m_noMoney = dynamic_cast<NK2dLib::CSoundSample*>(found);
        // Something that is not a sound may be registered under the name. The reference just
        // acquired is then given back, and whoever brings the count to zero deletes the object.
        if (found && !m_noMoney && registry.Release(found) == 0)
            delete found;
    }

    if (!g_pSeekarteTownIcons)
        g_pSeekarteTownIcons = new SeekarteTownIcons;
    if (NK2dLib::g_pApplication)
        NK2dLib::g_pApplication->AddMessageFilter(this);
    // With zero remembered, the next Update sees a changed clock as soon as the game time is not
    // zero, and runs the refreshes that depend on it.
    m_lastGameTime = 0;
    m_pauseConnection = GetNetGame().ConnectPauseSignal(SigC::slot(*this, &CInGameController::OnRunStateChanged));
    // 0xFFFF stands for no battle and no ship; SetMode leaves the battle views when the battle
    // index finds no battle.
    m_battleIndex = 0xFFFF;
    m_battleShipShown = 0xFFFF;
}

void CInGameController::DisconnectSignals()
{
    // Undoes ConnectSignals. The marker icons go first, then the signals, then the sound and the
    // message filter, and the pointers are set to null so that a later ConnectSignals creates them
    // anew.
    delete g_pSeekarteShipIcons;
    g_pSeekarteShipIcons = nullptr;

    // Clearing a signal drops all its slots, those that other objects connected included. Whoever
    // still wants to hear the world afterwards has to connect again.
    WorldSignals& world = World::Signals();
    world.seaBattleConcluded.clear();
    world.townSituationChanged.clear();
    world.konvoiChanged.clear();
    world.konvoiDeleted.clear();
    world.unused9.clear();
    world.unused10.clear();
    world.ammunitionChanged.clear();
    world.marriage.clear();
    // Those the dialogs connect.
    world.autoRouteNotify.clear();
    world.autoRouteCreated.clear();
    world.traderEnteredTown.clear();
    world.unused8.clear();

    // The pause signal belongs to the session, so only this controller's own slot is taken off it.
    m_pauseConnection.disconnect();
    selectionRequest.clear();

    delete g_pSeekarteTownIcons;
    g_pSeekarteTownIcons = nullptr;

    // The sample is deleted only when the registry reports that no reference is left; another
    // holder of the same sound keeps it alive.
    if (m_noMoney && NK2dLib::g_pNamedObjectRegistry && NK2dLib::g_pNamedObjectRegistry->Release(m_noMoney) == 0)
        delete m_noMoney;
    m_noMoney = nullptr;
    if (NK2dLib::g_pApplication)
        NK2dLib::g_pApplication->RemoveMessageFilter(this);
}

void CInGameController::OnRunStateChanged()
{
    // Answers the session's pause signal, so it also runs for changes that did not pass through
    // SetPaused. It writes the console line for the new state and, when the game runs again, takes
    // the pause screen away.
    NetGame& session = GetNetGame();
    // The pause line says how the game stands now: one while paused, none once it runs again.
    if (m_console)
    {
        m_console->RemoveTimedLines();
        m_console->RemoveStickyLines();
    }
    if (!session.IsRunning())
    {
        // The line is sticky: it stays until the game runs again or fast-forward is held, while
        // the speed lines below expire by themselves.
        AddChatLine(Text(NTextIds::ConsolePaused), 1);
        return;
    }
    // The lengths 120, 45 and 15 take three consecutive text ids. Another length writes no line,
    // but the pause screen is still closed below.
    switch (session.GetNormalTickLength())
    {
    case 120:
        AddChatLine(Text(NTextIds::GameSpeeds), 0);
        break;
    case 45:
        AddChatLine(Text(NTextIds::GameSpeeds + 1), 0);
        break;
    case 15:
        AddChatLine(Text(NTextIds::GameSpeeds + 2), 0);
        break;
    default:
        break;
    }
    ClosePauseScreen();
}

// Opens the transfer between the two convoys of a concluded battle, with 2 as the first argument
// if a ship was boarded and 3 otherwise. An entry that is no SeaBattle counts as not boarded. If
// the winning convoy is gone by now, its owner is passed as 255.
void CInGameController::OnBattleWon(std::uint16_t battle, std::uint16_t convoy, std::uint16_t other)
{
    const BattleTableEntry* entry = World::GetBattle(battle);
    if (!entry)
        return;
    const auto* seaBattle = dynamic_cast<const SeaBattle*>(entry);
    const CKonvoi* winner = World::GetLiveKonvoi(convoy);
    OpenTransfer(seaBattle && seaBattle->boarded != 0 ? 2 : 3, other, convoy, 0xFFFF, winner ? winner->owner : 255,
                 battle);
}

// Clears the places that remember the index, so that RestoreBattleConvoy does not later come back
// to a convoy that has been deleted.
void CInGameController::OnConvoyRemoved(std::uint16_t convoy)
{
    DeselectConvoy(convoy);
    if (m_shownConvoy == convoy)
        m_shownConvoy = 0xFFFF;
    if (m_battleConvoy == convoy)
        m_battleConvoy = 0xFFFF;
}

// Connected to the marriage signal. It redraws the town view only if that view is the current one
// and shows the town concerned.
void CInGameController::OnTownChanged(std::uint8_t town)
{
    if (m_mode == 1 && m_townView && m_townView->GetTown() == town)
        m_townView->Refresh(1);
}

// ---------------------------------------------------------------------------------------------------------------
// The frame

void CInGameController::Update()
{
    // No signal of theirs is being emitted any more.
    m_closedScreens.clear();
    // Only a running game ends here; the game-start screen reports a session that fails while it waits.
    if (!m_navigator && GetNetGame().TakeLostHost())
    {
        LeaveLostGame();
        return;
    }
    ReportLeftPlayers();
    // A head held back while fast-forward ran is shown once it has ended, whichever way it ended.
    GetNetGame().GetNotifications().Dispatch();
    if (m_topMenus)
        m_topMenus->Update();
    // The stake and the payout are commands: the tavern's panel shows the money once they have run.
    if (m_diceScreen)
        ShowDiceMoney();
    // While a menu has the screen the frame ends here: no waiting video starts and no panel is
    // refreshed. Closed screens, player reports, notifications, the top menus and the dice money
    // have had their turn by then.
    if (GetActiveScreen())
        return;

    // 255 means that no event video waits, and 46 is the size of EventVideos. The clip waits until
    // no dialog is open, no battle is on and the view is 0, 1 or 4.
    if (m_pendingEventVideo < 46 && NoDialogOpen() && !m_inBattle && (m_mode == 0 || m_mode == 1 || m_mode == 4))
    {
        if (m_mode == 4)
            SetMode(0);
        // Kind and text are copied and the waiting slot is emptied before the video opens, so the
        // same clip cannot start again in the next frame.
        const std::uint8_t kind = m_pendingEventVideo;
        const std::u16string text = m_pendingEventText;
        m_pendingEventVideo = 255;
        m_pendingEventText.clear();
        OpenAufstiegsVideo(kind, text);
    }
    if (m_pendingMarriageVideo && NoDialogOpen())
    {
        m_pendingMarriageVideo = 0;
        OpenHeiratsVideo(m_pendingMarriageText);
    }
    if (m_pendingHideoutVideo && NoDialogOpen())
    {
        m_pendingHideoutVideo = 0;
        OpenAufstiegsVideo(43, m_pendingHideoutText);
    }

    // Plays a sound when the local trader's money changes: 3 for a gain, 4 for a loss. The value
    // -1 means that no earlier amount is known and keeps the first comparison silent.
    if (const CHaendler* trader =
            LocalTraderValid() ? World::GetHaendler(static_cast<std::uint16_t>(GetNetGame().GetLocalTraderIndex()))
                               : nullptr)
    {
        const std::int32_t money = trader->money;
        if (money != m_lastMoney)
        {
            const std::uint32_t now = TotalFrameTime();
            if (m_lastMoney != -1 && now >= m_nextMoneySound)
            {
                CSituationSoundPlayer::Get().PlayInterfaceSound(money < m_lastMoney ? 4 : 3);
                // With a sound at 5000 the next one comes at 6000 at the earliest. A change at
                // 5400 stays silent for good, because the new amount is remembered below whether
                // or not it was heard.
                m_nextMoneySound = now + kMoneySoundGap;
            }
            m_lastMoney = money;
        }
    }

    UpdateMinimapMarkers();
    UpdateRankBar();
    // The sea chart and the log book refresh here too as they come.
    ShipSelectionOverlays::Get().Update();
    RefreshSchiffHandel(-1);
    RefreshLadungsHandel();
    RefreshWerftSchiffVerkaufen(false);
    RefreshWerftSchiffReparatur(false);
    RefreshNPCKonvoiAuswahl();
    RefreshTavernPersons();
    RefreshDiceGame();
    if (m_dateGoldBar)
        m_dateGoldBar->Update();
    if (m_sideMenu)
        m_sideMenu->Update();
    if (m_townView)
        m_townView->Update();
    // The open log book's pages that follow the game, the overview map's town markers among them.
    if (m_logbookCentre)
        m_logbookCentre->Update();
    RefreshNewsPage();
    RefreshAuftraegePage();

    // What follows depends on the game clock alone and is skipped while it stands still, in a
    // pause for example. The refreshes above run in each frame that gets this far.
    const std::uint32_t now = World::GetGameTime();
    if (now != m_lastGameTime)
    {
        SyncConvoyMarkers();
        SyncTownMarkers();
        PruneSelection();
        RefreshTownInfoMenu();
        RefreshChronicle();
        RefreshMarketPersons();
        ShowVendralReport();
        RefreshStadttor();
        m_lastGameTime = now;
        ExpireDiceBan();
    }

    if (m_console)
        m_console->Update(m_mode != 1);
}

// ---------------------------------------------------------------------------------------------------------------
// Views

void CInGameController::SetMode(std::uint32_t requested)
{
    // Minus one, passed as the largest unsigned value, asks for the mode before the current one.
    std::int32_t mode = static_cast<std::int32_t>(requested);
    if (mode == -1)
        mode = m_previousMode;
    // A battle that is gone is no battle to show: its index goes, and its view gives way to the sea chart.
    if ((mode == 2 || mode == 6) && !World::GetBattle(m_battleIndex))
    {
        // Mode 6 keeps its view without a battle and loses only the index; mode 2 becomes the sea
        // chart.
        m_battleIndex = 0xFFFF;
        if (mode == 2)
            mode = 0;
    }
    // The old view is not taken down for the same mode, for mode 5, whose menu opens over it, or
    // when the current mode lies outside 0 to 6. Example: from town mode 1 to menu mode 5 the town
    // view stays; asking for -1 then returns to 1 and finds that view still there.
    if (mode != m_mode && mode != 5 && m_mode >= 0 && m_mode <= 6)
        LeaveMode(m_mode, mode);
    // Both fields are set before EnterMode runs, because mode 7 changes m_mode and calls SetMode
    // again from inside it.
    m_previousMode = m_mode;
    m_mode = mode;
    EnterMode(mode);
}

// Takes down what belongs to the mode being left. The next mode matters only for the sounds: a
// change to mode 4 does not end those of the old view. The sea chart is hidden and not destroyed,
// so EnterMode can show it again.
void CInGameController::LeaveMode(std::int32_t mode, std::int32_t next)
{
    CSituationSoundPlayer& sounds = CSituationSoundPlayer::Get();
    switch (mode)
    {
    case 0:
        if (m_seaChart)
        {
            m_seaChart->Hide();
            m_seaChart->SetInputEnabled(false);
        }
        if (next != 4)
            sounds.LeaveSeaChart();
        break;
    case 1:
        CloseTownView();
        CloseTownInfoMenu();
        if (next != 4)
            sounds.LeaveTown();
        break;
    case 2:
    case 6:
        if (m_topMenus)
            m_topMenus->CloseAll();
        if (m_sideMenu)
            m_sideMenu->RemoveAllBattleShips();
        if (next != 4)
            sounds.LeaveSeaBattle();
        break;
    default:
        break;
    }
}

// Builds the screens of a mode. The order of the calls is also the stacking order: panels shown or
// raised later stand in front, and an event parchment that is still open is raised again at the
// end.
void CInGameController::EnterMode(std::int32_t mode)
{
    CSituationSoundPlayer& sounds = CSituationSoundPlayer::Get();
    ShipSelectionOverlays& sceneState = ShipSelectionOverlays::Get();
    switch (mode)
    {
    case 0:
        CloseTransientDialogs();
        if (!m_seaChart)
            CreateSeaChart();
        m_seaChart->SetInputEnabled(true);
        ShowSideMenu();
        m_sideMenu->Rebuild(0);
        m_sideMenu->SetConvoy(World::GetLiveKonvoi(CurrentConvoy()));
        // The rebuilt panel is empty until filled: the chart's first frame shows it filled.
        m_sideMenu->Update();
        sceneState.Activate(ShipSelectionOverlays::Off, 0, 0, 0, 0);
        ShowTopMenus();
        for (int button : {0, 1, 5, 6})
            m_topMenus->ShowButton(button, true);
        // The button shows the option the other way round: flag 0 is the checked state.
        // OnTopMenuOption turns it back the same way.
        m_topMenus->SetChecked(5, GetOptionFlag() == 0);
        m_topMenus->BringToFront();
        ShowSideMinimap();
        m_sideMinimap->SetMinimapsDrawMode(0);
        m_sideMinimap->BringToFront();
        SetMinimapMode(2, 255);
        ShowDateGoldBar();
        if (!m_console)
            OpenConsole();
        // Without a convoy the value is 0xFFFF, which SelectConvoy takes as a request to clear the
        // selection.
        SelectConvoy(CurrentConvoy());
        // A loaded game starts paused: its convoys are on the chart before the clock moves.
        SyncConvoyMarkers();
        ShowSeaChart(true);
        // A notification of the convoy's sailing out (a desertion) comes before the chart is made over it.
        if (m_eventParchment)
        {
            BringScreenToFront(m_eventParchment.get());
            m_eventParchment->SetModal(true);
        }
        sounds.EnterSeaChart();
        break;
    case 1:
    {
        CloseTransientDialogs();
        // The town view is made first, so the menus and panels that follow come to stand over it.
        CreateTownView(m_currentTown, CurrentConvoy());
        ShowTopMenus();
        for (int button : {0, 1, 6})
            m_topMenus->ShowButton(button, true);
        m_topMenus->BringToFront();
        ShowSideMenu();
        m_sideMenu->Rebuild(0);
        m_sideMenu->SetConvoy(World::GetLiveKonvoi(CurrentConvoy()));
        ShowDateGoldBar();
        OpenTownInfoMenu();
        ShowSideMinimap();
        // The town's screens are made over it.
        if (m_eventParchment)
        {
            BringScreenToFront(m_eventParchment.get());
            m_eventParchment->SetModal(true);
        }
        // The index is narrowed to eight bits for the lookup. Without the test, a value such as
        // 0xFFFF would become 255 and name a town by accident.
        if (const CStadt* town =
                m_currentTown < 256 ? World::GetStadt(static_cast<std::uint8_t>(m_currentTown)) : nullptr)
            sounds.EnterTown(TownMusicKind(*town, GetNetGame().GetLocalTraderIndex()));
        break;
    }
    case 2:
    {
        CloseTransientDialogs();
        if (m_seaChart)
            m_seaChart->Hide();
        OpenBattleSideMenu();
        CreateSeaBattleScreen();
        ShowSideMinimap();
        const auto* battle = dynamic_cast<const SeaBattleBase*>(World::GetBattle(m_battleIndex));
        const auto* seaBattle = dynamic_cast<const SeaBattle*>(battle);
        // A battle at a town changes three things: button 3 is not shown, the minimap uses mode 4
        // instead of 3, and it is given the town's index where the battle record holds one.
        // Otherwise 255 stands for no town.
        const bool atTown = battle && battle->IsTownBattle();
        ShowTopMenus();
        if (!atTown)
            m_topMenus->ShowButton(3, true);
        m_topMenus->ShowButton(6, true);
        m_topMenus->BringToFront();
        SetMinimapMode(atTown ? 4 : 3, atTown && seaBattle ? seaBattle->town : 255);
        m_sideMinimap->BringToFront();
        ShowDateGoldBar();
        sounds.EnterSeaBattle();
        // Without a battle record of the expected type the view falls back to a range of 8000.
        const std::int32_t range = battle ? battle->GetViewRange() : 8000;
        sceneState.Activate(ShipSelectionOverlays::BattleScene, range, range, range, range);
        BringScreenToFront(m_console.get());
        m_seaBattle->SetSelectedShip(m_battleShipShown);
        break;
    }
    // Mode 4 builds nothing. Since LeaveMode spares the sounds for it, those of the mode before go
    // on.
    case 4:
        break;
    case 5:
        OpenMenuNavigator();
        break;
    case 6:
        CloseTransientDialogs();
        // The minimap is closed and made again below, so nothing from the previous mode is left in
        // it.
        CloseSideMinimap();
        if (!m_seaChart)
            CreateSeaChart();
        m_seaChart->Hide();
        ShowSideMinimap();
        ShowTopMenus();
        for (int button : {4, 6})
            m_topMenus->ShowButton(button, true);
        m_topMenus->BringToFront();
        m_sideMinimap->SetMinimapsDrawMode(0);
        m_sideMinimap->BringToFront();
        sceneState.Activate(ShipSelectionOverlays::BattleScene, 4352, 2373, 4352, 2373);
        OpenTownInfoMenu();
        if (!m_console)
            OpenConsole();
        sounds.EnterSeaBattle();
        BringScreenToFront(m_console.get());
        break;
    case 7:
    {
        // Mode 7 is the start of a game and hands over to another mode. The value -2 lies outside
        // 0 to 6, so the SetMode called from here leaves no old view. The local trader's first
        // convoy decides: if it lies in a town, the town opens, otherwise the sea chart.
        m_mode = -2;
        const std::uint16_t convoy = CurrentConvoy();
        if (const CKonvoi* k = World::GetLiveKonvoi(convoy))
        {
            SelectConvoy(convoy);
            if (k->town < World::GetTownCount())
                EnterTown(k->town);
            else
                SetMode(0);
        }
        ShowSideMinimap();
        m_sideMinimap->SetMinimapsDrawMode(0);
        m_sideMinimap->BringToFront();
        SetMinimapMode(2, 255);
        // Comes last, after the view is known, because ShowPauseScreen shows nothing in a town.
        // The game then stands still there without the pause screen.
        SetPaused(true, true);
        break;
    }
    default:
        // 3 and every value above 7.
        CloseTransientDialogs();
        CloseSideMinimap();
        CloseConsole();
        if (GetActiveScreen())
            CloseMenuNavigator();
        break;
    }
}

void CInGameController::EnterTown(std::uint8_t town)
{
    // Stored before anything else, since the town view, the info menu and the gate read the town
    // from this field and not from an argument.
    m_currentTown = town;
    if (!LocalTraderValid())
        return;
    const std::uint32_t trader = GetNetGame().GetLocalTraderIndex();
    const CHaendler* h = World::GetHaendler(static_cast<std::uint16_t>(trader));
    bool convoyThere = false;
    std::uint16_t convoy = h->firstKonvoi;
    // Follows the chain of the trader's convoys until one lies in the town. The number of steps is
    // limited by the table's size, so a chain that leads back into itself still ends.
    for (std::uint32_t steps = 0; steps < World::GetKonvoiTableSize() && !convoyThere; ++steps)
    {
        const CKonvoi* k = World::GetLiveKonvoi(convoy);
        if (!k)
            break;
        convoyThere = k->town == town;
        convoy = k->nextOfOwner;
    }
    // With a convoy in the town the entry is issued as a command and the town view opens. Without
    // one the player gets only the town gate, and only if no other dialog is open.
    if (convoyThere)
    {
        CommandRecord command;
        command.Reset();
        command.type = CmdTraderEnterTown;
        command.a1 = town;
        command.a2 = trader;
        IssueCommand(command);
        SetMode(1);
    }
    else if (NoDialogOpen())
        OpenStadttor();
}

// Closes the dialogs that lie over a view and leaves its panels standing. The event parchment is
// left out deliberately: it survives a change of view, and EnterMode raises it over the new one.
void CInGameController::CloseTransientDialogs()
{
    HideHelp();
    CloseHandelZentrale();
    CloseSchiffHandel();
    CloseKonvoiTransfer();
    CloseLadungsHandel();
    CloseLogbuchKarten();
    CloseLogbuchZentrale();
    CloseTownTreasureBox();
    CloseChronik();
    CloseMarketDialogs();
    CloseTavernSubDialogs();
    CloseKneipeZentrale();
    CloseTransfer();
    CloseStadttor();
    CloseMessage();
    CloseWifeZentrale();
    CloseWerftZentrale();
    CloseTransferZentrale();
    CloseSteckbriefZentrale();
    CloseGouverneurZentrale();
    CloseVendralListe();
}

// Closes dialogs, panels and views together. This is not free of side effects: an open town gate
// or event video lets the session run again when it closes, and closing the menu navigator applies
// the view option through SetLayoutMode.
void CInGameController::CloseAllDialogs()
{
    CloseTransientDialogs();
    CloseTopMenus();
    CloseTownInfoMenu();
    CloseDateGoldBar();
    CloseSeaChart();
    CloseSideMinimap();
    ClosePergamentAllgemein();
    CloseMenuNavigator();
    CloseTownView();
    CloseTutorial();
    CloseConsole();
    CloseAufstiegsVideo();
    // A screen kept over a rebuild would hold drawables of the library that went.
    CloseHeiratsVideo();
    CloseSeaBattleScreen();
    CloseSideMenu();
    CloseMessage();
    CloseKonvoiListe();
    ClosePrepareSeabattleControl();
    CloseSeabattleLostControl();
    // Its flag animations hold their files: kept past the pass, they would outlive the engine's resources.
    CloseTownEntrance();
    CloseEreignisPergament();
    ClosePauseScreen();
    CloseWerftSchiffVerkaufen();
    CloseWerftSchiffReparatur();
    CloseNPCGespraech();
}

// ---------------------------------------------------------------------------------------------------------------
// The register of open dialogs

void CInGameController::RegisterDialog(const char* name)
{
    // Two numbers are kept: m_openDialogCount counts calls and governs the map input, while
    // m_openDialogEntries follows the list of names. The first dialog stops the map input. A
    // message, for instance, counts twice, once for itself and once for its parchment.
    m_openDialogs.emplace_back(name ? name : "");
    ++m_openDialogEntries;
    if (++m_openDialogCount == 1)
        SuspendMapInput();
}

void CInGameController::UnregisterDialog(const char* name)
{
    const std::string key = name ? name : "";
    const auto found = std::find(m_openDialogs.begin(), m_openDialogs.end(), key);
    if (found != m_openDialogs.end())
    {
        m_openDialogs.erase(found);
        --m_openDialogEntries;
    }
    // The count falls even if the name was not in the list, so a call without its RegisterDialog
    // would give the map its input back under an open dialog. If a name is in the list twice, only
    // the first entry goes.
    if (--m_openDialogCount == 0)
        ResumeMapInput();
}

// Sea chart and battle screen can both exist at once, so both are switched. ResumeMapInput has to
// undo the same set.
void CInGameController::SuspendMapInput()
{
    if (m_seaChart)
    {
        m_seaChart->SetScrollEnabled(false);
        m_seaChart->SetInputEnabled(false);
    }
    if (m_seaBattle)
        m_seaBattle->SetInputEnabled(false);
}

void CInGameController::ResumeMapInput()
{
    if (m_seaChart)
    {
        m_seaChart->SetScrollEnabled(true);
        m_seaChart->SetInputEnabled(true);
    }
    if (m_seaBattle)
        m_seaBattle->SetInputEnabled(true);
}

// ---------------------------------------------------------------------------------------------------------------
// Display mode and session

void CInGameController::SetLayoutMode(std::int32_t value)
{
    // Only the low byte counts, and only 0, 1 and 2 are accepted. For the mode already set nothing
    // happens, the pause included; RestartInterface relies on knowing this beforehand.
    const std::int32_t mode = value & 0xFF;
    if (mode > 2 || mode == m_layoutMode)
        return;
    m_layoutMode = mode;
    // Has to be read before the pause in the next step, after which it would be 0 in any case.
    g_bRunningBeforeRebuild = GetNetGame().IsRunning() ? 1 : 0;
    SetPaused(true, false);
}

void CInGameController::RestartInterface(bool pending)
{
    // Pausing first has a lasting effect: when SetLayoutMode then notes the run state, the session
    // already stands still, so RestorePauseAfterRebuild leaves the game paused.
    SetPaused(true, false);
    // Asked before SetLayoutMode changes the field, because the test below needs to know whether
    // that call did anything.
    const bool layoutChanges = m_layoutMode != 2;
    SetLayoutMode(2);
    m_menuMode = 12;
    m_interfaceState = 5;
    m_layoutChangePending = pending ? 1 : 0;
    // No rebuild would follow to open the game-end menu: it opens now.
    if (!layoutChanges && !pending)
        SetMode(5);
}

void CInGameController::LeaveLostGame()
{
    // The box holds the program until it is answered; only then is the session taken down. It is
    // paused and closed before SetLayoutMode, which therefore notes a session that was not
    // running.
    MessageBoxA(nullptr,
                "The connection to the host of this LAN game is lost: the host ended the game or stopped answering. "
                "The game ends here.",
                "Vendral", MB_OK | MB_ICONINFORMATION);
    SetInterfaceState(5);
    NetGame& session = GetNetGame();
    session.Pause();
    session.CloseSession();
    SetMenuMode(1);
    SetLayoutMode(2);
}

// Compares the clients running now with those of the last frame. Example: 0110 before and 0010 now
// leaves 0100, which is client 2, reported as player 3 because the names count from 1.
void CInGameController::ReportLeftPlayers()
{
    const NetGame& session = GetNetGame();
    const bool host = session.IsNetworkSession() && session.IsHost();
    const std::uint32_t running = host ? session.GetRunningClientMask() : 0;
    const std::uint32_t gone = m_runningClientMask & ~running;
    // Stored for a non-host too, where it becomes 0. A session that this machine hosts later
    // therefore starts with nobody to miss.
    m_runningClientMask = running;
    // The host's own close is nobody leaving.
    if (!host)
        return;
    for (std::uint32_t client = 1; client < NetGame::HostConnectionCount; ++client)
        if (gone & 1u << client)
        {
            const std::string text = "Player " + std::to_string(client + 1) +
                                     " has left the game: the machine stopped answering or was closed. The game "
                                     "goes on without it.";
            // Copying character by character widens the text correctly only because it is plain
            // ASCII.
            AddChatLine(std::u16string(text.begin(), text.end()), 0);
        }
}

void CInGameController::ResetSession()
{
    // Brings the controller and the session back to the state before a game. Amounts, dates and
    // counters of the old game would otherwise show up in the next one.
    SetPaused(true, false);
    if (m_navigator)
        m_navigator->ClearReturnFlags();
    NetGame& session = GetNetGame();
    session.SetLocalTraderIndex(0);
    // The next game's first automatic save is "AutoSave_1" again.
    g_SaveGameInfo.autoSaveCounter = 0;
    // Deletes the eight pictures 0.bmp to 7.bmp in the run folder. A file that does not exist only
    // makes the call fail, and that result is not used.
    for (int picture = 0; picture < 8; ++picture)
    {
        char name[32];
        std::snprintf(name, sizeof name, "%s%i.bmp", "run\\", picture);
        DeleteFileA(name);
    }
    session.CloseSession();
    // The bar of the next game counts its money from nothing, from its first frame on.
    m_shownMoney = 0;
    m_nextMoneyStep = 0;
    m_moneyStepInterval = 100;
    m_shownDate = 0;
    m_lastMoney = 0;
    m_inBattle = 0;
    ClearSelection();
}

void CInGameController::RestorePauseAfterRebuild()
{
    // SetPaused does nothing if the game stands still already and is told here to open no screen.
    // The pause screen is therefore opened separately below, unless a menu or the town view is
    // showing.
    SetPaused(g_bRunningBeforeRebuild == 0, false);
    if (!m_navigator && m_mode != 1 && !GetNetGame().IsRunning())
        ShowPauseScreen();
    g_bRunningBeforeRebuild = 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Sounds and hints

void CInGameController::PlayNoMoneySound()
{
    if (m_noMoney)
        m_noMoney->Play();
}

void CInGameController::SetStatusHint(std::uint32_t kind, std::uint8_t flag)
{
    // Makes the log book's button blink and remembers what it hints at. Without top menus the hint
    // is dropped, and a new hint replaces the one before. Kinds 0, 2 and 3 also make a sound.
    if (!m_topMenus)
        return;
    if ((kind == 0 || kind == 2 || kind == 3) && LocalTraderValid())
        CSituationSoundPlayer::Get().PlayInterfaceSound(7);
    m_topMenus->BlinkButton(1, kFlashDuration);
    m_hintKind = kind;
    m_hintFlag = flag;
}

void CInGameController::FlashFirstTopMenu()
{
    if (LocalTraderValid())
        CSituationSoundPlayer::Get().PlayInterfaceSound(0);
    if (m_topMenus)
        m_topMenus->BlinkButton(0, kFlashDuration);
}

// ---------------------------------------------------------------------------------------------------------------
// The screens of the views

void CInGameController::ShowTopMenus()
{
    // The top menus live across changes of mode. An existing one is only reset, and the caller
    // then shows the buttons that belong to its mode.
    if (!m_topMenus)
    {
        m_topMenus = std::make_unique<CTopMenusScreen>(1);
        m_topMenus->Init(nullptr);
        m_topMenus->SetScrollState(false);
    }
    else
        m_topMenus->CloseAll();
    m_topMenus->ConnectButtonClicked(0, SigC::slot(*this, &CInGameController::OnTopMenuChronicle));
    m_topMenus->ConnectButtonClicked(1, SigC::slot(*this, &CInGameController::OnTopMenuLogBook));
    m_topMenus->ConnectButtonClicked(2, SigC::slot(*this, &CInGameController::RetreatOwnSide));
    m_topMenus->ConnectButtonToggled(3, SigC::slot(*this, &CInGameController::SetControlledShipsFlag));
    m_topMenus->ConnectButtonClicked(4, SigC::slot(*this, &CInGameController::OrderOtherSide));
    m_topMenus->ConnectButtonUpdate(2, SigC::slot(*this, &CInGameController::UpdateBattleTopMenuToggle));
    m_topMenus->ConnectButtonUpdate(4, SigC::slot(*this, &CInGameController::UpdateBattleTopMenuButton4));
    m_topMenus->ConnectButtonToggled(5, SigC::slot(*this, &CInGameController::OnTopMenuOption));
    m_topMenus->ConnectButtonClicked(6, SigC::slot(*this, &CInGameController::OnTopMenuOptions));
}

void CInGameController::CloseTopMenus()
{
    CloseScreen(m_topMenus);
}

void CInGameController::OnTopMenuChronicle()
{
    if (!NoDialogOpen())
        return;
    CloseTransientDialogs();
    OpenChronik();
}

void CInGameController::OnTopMenuLogBook()
{
    if (!NoDialogOpen())
        return;
    CloseTransientDialogs();
    OpenLogbuchZentrale();
}

void CInGameController::OnTopMenuOption(bool checked)
{
    SetOptionFlag(checked ? 0 : 1);
}

void CInGameController::OnTopMenuOptions()
{
    CloseTransientDialogs();
    if (GetActiveScreen())
        return;
    NetGame& session = GetNetGame();
    // Noted before the pause below, which would make it 1 in any case. A network session goes on
    // running behind the menu, because the other players do not wait.
    g_bPausedBeforeMenu = session.IsRunning() ? 0 : 1;
    if (session.IsRunning() && !session.IsNetworkSession())
        SetPaused(true, false);
    m_menuMode = 7;
    OpenMenuNavigator();
}

void CInGameController::ShowDateGoldBar()
{
    if (m_dateGoldBar)
    {
        BringScreenToFront(m_dateGoldBar.get());
        return;
    }
    m_dateGoldBar = std::make_unique<CDateGoldBarScreen>(1);
    m_dateGoldBar->Init(nullptr);
    m_dateGoldBar->ConnectRefresh(SigC::slot(*this, &CInGameController::OnDateGoldBarRefresh));
    if (const CGameApplication* application = GameApplication())
        m_dateGoldBar->MoveTo(LayoutTable::GetDateGoldBarPos(*application));
    // The forced update fills the date and the money at once; without it the new bar would stay
    // empty until the first change.
    UpdateDateGoldBar(1);
}

void CInGameController::OnDateGoldBarRefresh(bool force)
{
    UpdateDateGoldBar(force ? 1 : 0);
}

// Writes the date when it has changed and lets the displayed money run towards the real amount in
// steps. With force both are written whether or not they changed.
void CInGameController::UpdateDateGoldBar(std::uint8_t force)
{
    if (!m_dateGoldBar || !LocalTraderValid())
        return;
    std::uint8_t day = 0;
    std::uint8_t month = 0;
    std::uint16_t year = 0;
    GameTimeToDate(World::GetGameTime(), day, month, year);
    // Packs the date into one number for a single comparison: the year above bit 16, then the
    // month, then the day. The 5th of March 1600 becomes 0x06400305.
    const std::uint32_t date = static_cast<std::uint32_t>(year) << 16 | static_cast<std::uint32_t>(month) << 8 | day;
    if (force || date != m_shownDate)
    {
        m_shownDate = date;
        std::u16string text;
        FormatDateWithMonthNameAlt(text, day, month, year);
        m_dateGoldBar->SetDate(text);
    }

    const std::int32_t money =
        World::GetHaendler(static_cast<std::uint16_t>(GetNetGame().GetLocalTraderIndex()))->money;
    const std::uint32_t now = TotalFrameTime();
    if (!force && (m_shownMoney == money || now < m_nextMoneyStep))
        return;
    // Once for every interval that has passed and once more; a forced call before the step time wraps round to
    // a count that reaches the money.
    const std::uint32_t count = (now - m_nextMoneyStep) / m_moneyStepInterval + 1;
    for (std::uint32_t step = 0; step < count && m_shownMoney != money; ++step)
    {
        // In 64 bits: a debt and a fortune lie further apart than a 32-bit value reaches.
        const std::int64_t shown = m_shownMoney;
        const std::int64_t distance = shown - money;
        const std::int64_t tenth = (distance < 0 ? -distance : distance) / 10;
        // The stride is the smallest power of ten that is not below a tenth of the distance, and 7
        // is added so that the last digits move too. From 0 towards 1000 the tenth is 100, the
        // stride 100 and the first step leads to 107. The steps shrink as the amounts draw near.
        std::int64_t stride = 1;
        while (stride < tenth)
            stride *= 10;
        // The limit at the real amount keeps a step from running past it, so the display cannot
        // swing to and fro around its goal.
        const std::int64_t next = shown > money ? std::max<std::int64_t>(shown - stride - 7, money)
                                                : std::min<std::int64_t>(shown + stride + 7, money);
        m_shownMoney = static_cast<std::int32_t>(next);
    }
    std::u16string text;
    FormatMoney(text, m_shownMoney);
    m_dateGoldBar->SetMoney(text);
    m_nextMoneyStep = now + m_moneyStepInterval;
}

void CInGameController::CloseDateGoldBar()
{
    CloseScreen(m_dateGoldBar);
}

void CInGameController::CreateTownView(std::uint32_t town, std::int32_t convoy)
{
    // An open view is kept even if another town or convoy is passed. To show a different one,
    // CloseTownView has to come first, as LeaveMode does it.
    if (m_townView)
        return;
    m_townView = std::make_unique<CTownViewScreen>(static_cast<std::int32_t>(town), convoy);
    m_townView->Init(nullptr);
}

void CInGameController::CloseTownView()
{
    CloseScreen(m_townView);
}

void CInGameController::ShowSeaChart(bool shown)
{
    if (!m_seaChart)
        return;
    if (shown)
        m_seaChart->Show();
    else
        m_seaChart->Hide();
}

void CInGameController::CreateSeaBattleScreen()
{
    if (!m_seaBattle)
        OpenSeaBattleView();
}

void CInGameController::CloseSeaBattleScreen()
{
    CloseScreen(m_seaBattle);
}

void CInGameController::ShowSideMenu()
{
    if (!m_sideMenu)
    {
        m_sideMenu = std::make_unique<CSideMenuScreen>(1);
        m_sideMenu->Init(nullptr);
        return;
    }
    ShowScreenTree(m_sideMenu->GetScreen());
    BringScreenToFront(m_sideMenu.get());
}

void CInGameController::ShowSideMinimap()
{
    OpenSideMinimap();
    m_sideMinimap->Show();
}

void CInGameController::OpenConsole()
{
    // The new console starts hidden and unregistered. It counts as an open dialog only once
    // ShowConsole makes it visible.
    CloseConsole();
    m_console = std::make_unique<CKonsoleScreen>(1);
    m_console->Init(nullptr);
    if (const CGameApplication* application = GameApplication())
        m_console->MoveTo(LayoutTable::GetConsolePos(*application));
    m_console->EnterPressed.connect(SigC::slot(*this, &CInGameController::OnConsoleInput));
    m_console->FocusLeft.connect(SigC::slot(*this, &CInGameController::HideConsole));
    m_console->SetVisible(false);
}

void CInGameController::CloseConsole()
{
    if (!m_console)
        return;
    // A visible console is in the register. Going away without unregistering, it would leave the
    // count above zero and the map without input.
    if (m_console->IsVisible())
        UnregisterDialog(kConsoleDialog);
    CloseScreen(m_console);
}

void CInGameController::ShowConsole(bool shown)
{
    // A call that would change nothing returns here. This keeps registering and unregistering in
    // pairs, even if the focus signal hides a console that is hidden already.
    if (!m_console || !m_console->GetScreen() || m_console->IsVisible() == shown)
        return;
    m_console->SetVisible(shown);
    if (shown)
    {
        m_console->FocusEdit();
        RegisterDialog(kConsoleDialog);
    }
    else
        UnregisterDialog(kConsoleDialog);
}

void CInGameController::OnConsoleInput()
{
    if (!m_console)
        return;
    const std::u16string typed = m_console->GetEditText();
    // Spaces at both ends are cut off and A to Z become small letters, so that "  #IP " is
    // understood as "#ip". This form serves only for the comparison; a chat text is sent as it was
    // typed.
    const std::size_t first = typed.find_first_not_of(u' ');
    std::u16string command =
        first == std::u16string::npos ? u"" : typed.substr(first, typed.find_last_not_of(u' ') - first + 1);
    for (char16_t& c : command)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');

    NetGame& session = GetNetGame();
    if (command == u"#players")
    {
        // The list of players is not known here but asked for by a command that carries this
        // machine's own number.
        CommandRecord request;
        request.Reset();
        request.type = SysCmdPlayerInfoRequest;
        request.SetU8(4, static_cast<std::uint8_t>(session.GetOwnNumber()));
        IssueCommand(request);
    }
    else if (command == u"#ip")
    {
        std::u16string text;
        FormatIpAddress(text, session.GetOwnAddress());
        AddChatLine(text, 0);
    }
    else if (command == u"#playtime")
    {
        std::u16string text;
        FormatPlayTime(text, session.PlayTime());
        AddChatLine(text, 0);
    }
    else if (command != u"#frames")
    {
        // The text's length travels in one byte: a longer text would arrive with a wrong one.
        const std::u16string chat = typed.substr(0, kMaxChatLength);
        CommandRecord piece;
        piece.Reset();
        IssueTextCommands(piece, static_cast<std::uint8_t>(session.GetLocalTraderIndex()), CmdTextPiece, chat,
                          static_cast<std::uint8_t>(chat.size()));
    }
    ShowConsole(false);
    if (m_console)
        m_console->SetEditText(u"");
}

void CInGameController::AddChatLine(const std::u16string& text, std::uint8_t sticky)
{
    // A sticky line has the lifetime 0 and stays until RemoveStickyLines; the others go after
    // kChatLineLifetime.
    if (m_console)
        m_console->AddLine(text, sticky ? 0 : kChatLineLifetime, sticky != 0);
}

void CInGameController::RemoveStickyChatLines()
{
    if (m_console)
        m_console->RemoveStickyLines();
}

void CInGameController::OpenTownInfoMenu()
{
    // An open menu is only raised and keeps the town it was made for. LeaveMode closes it with the
    // town view, so the next town gets a new one.
    if (m_townInfoMenu)
    {
        BringScreenToFront(m_townInfoMenu.get());
        return;
    }
    m_townInfoMenu = std::make_unique<CTopmenuStadtInfosScreen>(1);
    m_townInfoMenu->SetTown(static_cast<std::uint16_t>(m_currentTown));
    m_townInfoMenu->Init(nullptr);
    m_townInfoMenu->ConnectTownGate(SigC::slot(*this, &CInGameController::TryOpenStadttor));
    if (const CGameApplication* application = GameApplication())
        m_townInfoMenu->MoveTo(LayoutTable::GetTownInfoMenuPos(*application));
    RefreshTownInfoMenu();
}

void CInGameController::RefreshTownInfoMenu()
{
    // Any index that names no town, not only the one for none, would read beyond the town table.
    if (!m_townInfoMenu || m_currentTown >= World::GetTownCount())
        return;
    const CStadt* town = World::GetStadt(static_cast<std::uint8_t>(m_currentTown));
    if (!town)
        return;
    std::u16string text;
    FormatTextWithNumber(NTextIds::TownInfoPopulation, text, town->population);
    m_townInfoMenu->SetWorkersText(text);
    if (LocalTraderValid())
        m_townInfoMenu->SetReputationLevel(
            World::GetHaendler(static_cast<std::uint16_t>(GetNetGame().GetLocalTraderIndex()))
                ->GetReputationLevel(town->nation));
}

void CInGameController::IssueTownTraderOrder()
{
    CommandRecord command;
    command.Reset();
    command.type = CmdTownTraderAction;
    command.a1 = m_currentTown;
    command.a2 = GetNetGame().GetLocalTraderIndex();
    IssueCommand(command);
}

void CInGameController::CloseTownInfoMenu()
{
    CloseScreen(m_townInfoMenu);
}

void CInGameController::SetShipsPaused(bool paused)
{
    if (CShips* ships = g_pSceneFacade ? g_pSceneFacade->Ships() : nullptr)
        ships->SetPaused(paused ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Help, pause and the in-game menu

void CInGameController::ShowHelp()
{
    if (m_help)
    {
        ShowScreenTree(m_help->GetScreen());
        return;
    }
    m_help = std::make_unique<ScreenController>();
    m_help->LoadScreen(nullptr, "HILFE_800x600.screen");
    CenterDialogScreen(*m_help);
}

void CInGameController::HideHelp()
{
    CloseScreen(m_help);
}

void CInGameController::SetPaused(bool pause, bool showScreen)
{
    NetGame& session = GetNetGame();
    // Running and the wish to pause have to be equal for there to be anything to do: a running
    // game is told to pause, or a paused one to resume. Otherwise nothing happens, and showScreen
    // has no effect either. Pauses are not counted, so the first resume ends a pause whoever asked
    // for it.
    if (session.IsRunning() != pause)
        return;
    if (pause)
        session.Pause();
    else
        session.Resume();
    SetShipsPaused(pause);
    if (pause && showScreen)
        ShowPauseScreen();
    else if (!pause)
        ClosePauseScreen();
}

void CInGameController::ShowPauseScreen()
{
    // The town view stands without a pause screen, even while the game is paused.
    if (m_mode == 1)
        return;
    if (m_pauseScreen)
    {
        ShowScreenTree(m_pauseScreen->GetScreen());
        BringScreenToFront(m_pauseScreen.get());
        return;
    }
    m_pauseScreen = std::make_unique<ScreenController>();
    m_pauseScreen->LoadScreen(nullptr, "PAUSE_SCREEN_800x600.screen");
    CenterDialogScreen(*m_pauseScreen);
    // A layout without the text has no tooltip to take away.
    if (NK2dLib::CDrawable* text =
            NK2dLib::g_pWindowManager ? NK2dLib::g_pWindowManager->FindDrawable("PA_Text") : nullptr)
        text->SetTooltipId(0);
}

std::u16string CInGameController::TownInfoText(const CStadt& town)
{
    std::u16string text;
    // A founded town has a text of its own without a governor. For other towns a governor index
    // outside the table leaves the name empty.
    if ((town.situation & STADT_SITUATION_FOUNDED) != 0)
    {
        FormatPirateTownGeneralInfo(text, town.moodLevel, town.population);
        return text;
    }
    std::u16string description;
    if (const CNPC* governor = town.governor < World::GetNPCTableSize() ? World::GetNPC(town.governor) : nullptr)
        governor->FormatName(description);
    FormatTownGeneralInfo(text, town.moodLevel, static_cast<std::int16_t>(town.population),
                          static_cast<std::uint8_t>(town.strengthLevel), description);
    return text;
}

void CInGameController::ClosePauseScreen()
{
    CloseScreen(m_pauseScreen);
}

// Follows a key being held and released. In the battle views 2 and 6 it switches the session's
// battle timing, elsewhere the fast-forward. A paused game or an open menu ignores both.
void CInGameController::HoldFastForward(bool on)
{
    NetGame& session = GetNetGame();
    if (!session.IsRunning() || m_navigator)
        return;
    const bool battleView = m_mode == 2 || m_mode == 6;
    if (on)
    {
        if (battleView)
            session.BeginBattleTiming();
        else
            SetFastForward(true);
        RemoveStickyChatLines();
    }
    else if (battleView)
        session.EndBattleTiming();
    else
        SetFastForward(false);
}

void CInGameController::SetFastForward(bool on)
{
    // Translates into the marker's two orders: -2 brings back what was before, -1 starts. Only the
    // start is refused in battle time; stopping is possible at any time.
    if (!on)
        SetFastForwardMarker(-2);
    else if (GetNetGame().GetTimeMode() != NetGame::TimeBattle)
        SetFastForwardMarker(-1);
}

void CInGameController::SetFastForwardMarker(std::int32_t marker)
{
    NetGame& session = GetNetGame();
    // A paused session is left as it is, unless its mode has one of the bits 2 and 4 set; then the
    // call goes on and lets it run again.
    if (!session.IsRunning() && (session.GetSessionMode() & 6) == 0)
        return;
    if (marker == -1)
    {
        // A start while fast-forward already runs (the key repeating) keeps what is to come back.
        if (m_fastForwardMarker != -1)
            m_savedFastForwardMarker = m_fastForwardMarker;
        m_fastForwardMarker = -1;
    }
    else if (marker == -2)
        m_fastForwardMarker = m_savedFastForwardMarker;
    SetPaused(false, false);
    if (m_fastForwardMarker == -1)
        session.StartFastForward();
    else
        session.StopFastForward();
}

void CInGameController::OpenInGameMenu()
{
    CloseTransientDialogs();
    if (m_navigator)
        return;
    NetGame& session = GetNetGame();
    g_bPausedBeforeMenu = session.IsRunning() ? 0 : 1;
    // Bit 1 of the session mode decides here whether the game may be paused for the menu.
    if (session.IsRunning() && (session.GetSessionMode() & 1) != 0)
        SetPaused(true, false);
    m_menuMode = 7;
    OpenMenuNavigator();
}

void CInGameController::OpenMenuNavigator()
{
    if (m_navigator || !CreateMenuNavigator())
        return;
    if (m_menuMode == 7 || m_menuMode == 12)
        m_navigator->SetInGame(true);
    // The request is taken out and cleared before the menu opens, so that a new request made while
    // it opens is not wiped out afterwards.
    const std::int32_t menu = m_menuMode;
    m_menuMode = 0;
    m_navigator->ShowMenu(menu);
}

bool CInGameController::CreateMenuNavigator()
{
    CloseMenuNavigator();
    m_navigator = std::make_unique<MenuNavigator>();
    // The navigator announces itself as the open dialog, and gives it back when it goes.
    if (!m_navigator->Register())
    {
        m_navigator.reset();
        return false;
    }
    m_navigator->ConnectFinished(SigC::slot(*this, &CInGameController::CloseMenuNavigator));
    return true;
}

void CInGameController::CloseMenuNavigator()
{
    if (!m_navigator)
        return;
    m_navigator->SetNextMenu(0);
    // Taken out first: the menus its destructor closes may ask the controller for the navigator.
    std::unique_ptr<MenuNavigator> navigator = std::move(m_navigator);
    navigator.reset();
    // The view option may have been changed in the menu. It takes effect only now, with the
    // navigator gone, and may pause the game for a rebuild.
    SetLayoutMode(Options::Get().viewSwitch);
}

void CInGameController::ReportWorldReady(bool failed)
{
    // Only a game-start screen that is waiting wants to hear this; without one the report is
    // dropped.
    CGameStartScreen* start = m_navigator ? m_navigator->GetGameStart() : nullptr;
    if (!start)
        return;
    if (failed)
        start->ShowError(1);
    else
        start->OnGameLoaded();
}

void CInGameController::CenterDialogScreen(ScreenController& screen)
{
    NK2dLib::CDrawable* dialog = screen.GetScreen();
    if (!dialog || !NK2dLib::g_pApplication)
        return;
    // With a menu open the whole display is free, since no side menu has to be avoided.
    if (m_navigator)
    {
        screen.CenterOnDisplay();
        return;
    }
    // The free part of the display: below the top menu in front, and, in the display modes that move the side menu
    // into its column at the right, left of that column, so that no dialog stands under the side menu. A dialog
    // wider than that view takes the whole width, as every dialog does in 800 x 600, where screens stay as laid out.
    const CGameApplication* application = GameApplication();
    const std::int32_t sideMenuX = application ? LayoutTable::GetPopupPos(*application).x : 0;
    const std::int32_t dialogWidth = dialog->GetRect().Width();
    // Example with a side menu at 824 on a display of 1024 x 768, a dialog of 600 x 400 and a menu
    // 40 high: the width is 824, giving x = 112; the height becomes 728 and the top 40, giving y =
    // 204. A dialog 900 wide would use the full 1024.
    const std::int32_t width = sideMenuX > dialogWidth ? sideMenuX : NK2dLib::g_pApplication->GetScreenWidth();
    std::int32_t height = NK2dLib::g_pApplication->GetScreenHeight();
    std::int32_t top = 0;
    const std::int32_t dialogHeight = dialog->GetRect().Height();
    const ScreenController* menu = m_townInfoMenu ? static_cast<const ScreenController*>(m_townInfoMenu.get())
                                                  : static_cast<const ScreenController*>(m_topMenus.get());
    // A dialog that comes within 70 of the display's height is centred on the whole of it, because
    // it would not fit well below the menu.
    if (dialogHeight + 70 < height && menu)
    {
        const std::int32_t menuHeight = menu->GetScreen() ? menu->GetScreen()->GetRect().Height() : 0;
        height -= menuHeight;
        top = menuHeight;
    }
    dialog->SetPosition((width - dialogWidth) / 2, top + (height - dialogHeight) / 2);
}

// ---------------------------------------------------------------------------------------------------------------
// Selection

bool CInGameController::LocalTraderValid() const
{
    // To be asked before the local trader's record is fetched; callers use that record without
    // testing it for null.
    return GetNetGame().GetLocalTraderIndex() < World::GetHaendlerCount();
}

std::uint16_t CInGameController::CurrentConvoy() const
{
    // The first convoy in the trader's chain, not the one selected. 0xFFFF means that there is
    // none, and World::GetLiveKonvoi is asked with it without a test.
    if (!LocalTraderValid())
        return 0xFFFF;
    return World::GetHaendler(static_cast<std::uint16_t>(GetNetGame().GetLocalTraderIndex()))->firstKonvoi;
}

bool CInGameController::IsOwnConvoy(std::uint32_t convoy) const
{
    const CKonvoi* k = World::GetLiveKonvoi(convoy);
    return k && LocalTraderValid() && k->owner == GetNetGame().GetLocalTraderIndex();
}

bool CInGameController::IsConvoySelected(std::uint32_t convoy) const
{
    // A selection entry is one number: the low 16 bits hold the index and a bit above them says
    // whether it is a convoy or a ship. Convoy 5 and ship 5 are thus different entries in the same
    // list.
    return std::find(m_selection.begin(), m_selection.end(), ConvoyKey | (convoy & 0xFFFF)) != m_selection.end();
}

bool CInGameController::IsShipSelected(std::uint32_t ship) const
{
    return std::find(m_selection.begin(), m_selection.end(), ShipKey | (ship & 0xFFFF)) != m_selection.end();
}

// Own convoys add up, while a foreign one replaces what was there. Example: with own convoy 3
// selected, own convoy 7 gives 3 and 7; foreign convoy 9 then leaves only 9; own convoy 3 after
// that leaves only 3. An index outside the table clears the selection.
void CInGameController::SelectConvoy(std::uint32_t convoy)
{
    if (convoy >= World::GetKonvoiTableSize())
    {
        ClearSelection();
        m_shownConvoy = 0xFFFF;
        return;
    }
    HighlightConvoyMarker(static_cast<std::uint16_t>(convoy));
    if (IsConvoySelected(convoy))
        return;
    const std::uint32_t key = ConvoyKey | convoy;
    const bool routeLine = IsOwnConvoy(convoy) && !GetAutoRouteFlag();
    // True for an empty list as well, which is why the condition below asks separately whether
    // anything is selected.
    const bool allOwnConvoys =
        std::all_of(m_selection.begin(), m_selection.end(),
                    [this](std::uint32_t k) { return (k & ConvoyKey) != 0 && IsOwnConvoy(k & 0xFFFF); });
    // A foreign convoy is never one of several.
    if (!m_selection.empty() && allOwnConvoys && (m_selection.front() & ShipKey) == 0 && IsOwnConvoy(convoy))
    {
        m_selection.push_back(key);
        if (routeLine)
            ShowRouteLine(static_cast<std::uint16_t>(convoy));
        ShipSelectionOverlays::Get().ShowConvoySelection(convoy);
        return;
    }
    // The new convoy is not in the list yet, so clearing takes the highlight off the old entries
    // and leaves the one set above.
    ClearSelection();
    ShipSelectionOverlays::Get().ShowConvoySelection(convoy);
    ShowCurrentConvoy(static_cast<std::uint16_t>(convoy));
    m_selection.push_back(key);
    if (routeLine)
        ShowRouteLine(static_cast<std::uint16_t>(convoy));
}

void CInGameController::SelectShip(std::uint32_t ship)
{
    if (ship >= World::GetSchiffTableSize())
    {
        ClearSelection();
        return;
    }
    HighlightBattleShipMarker(static_cast<std::uint16_t>(ship));
    const std::uint32_t key = ShipKey | ship;
    if (!IsShipSelected(ship))
    {
        // Ships add up among themselves, but convoys have to go first. SelectConvoy does the same
        // the other way round, so the list never holds both kinds and its first entry tells which
        // one it is.
        if (!m_selection.empty() && (m_selection.front() & ConvoyKey) != 0)
            ClearSelection();
        m_selection.push_back(key);
    }
    ShipSelectionOverlays::Get().ShowShipSelection(ship);
}

void CInGameController::DeselectConvoy(std::uint32_t convoy)
{
    const auto found = std::find(m_selection.begin(), m_selection.end(), ConvoyKey | (convoy & 0xFFFF));
    if (found != m_selection.end())
    {
        if (m_seaChart)
            m_seaChart->UnhighlightConvoyMarker(static_cast<std::uint16_t>(convoy));
        UnhighlightConvoyMarker(static_cast<std::uint16_t>(convoy));
        m_selection.erase(found);
    }
    // The state object learns the selection as it stands now.
    ShipSelectionOverlays& overlays = ShipSelectionOverlays::Get();
    overlays.HideShipSelections();
    overlays.HideConvoySelections();
    for (std::uint32_t key : m_selection)
    {
        if ((key & ConvoyKey) != 0)
            overlays.ShowConvoySelection(key & 0xFFFF);
        else
            overlays.ShowShipSelection(key & 0xFFFF);
    }
    if (m_shownConvoy == convoy)
        m_shownConvoy = 0xFFFF;
}

void CInGameController::ClearSelection()
{
    ShipSelectionOverlays::Get().HideShipSelections();
    ShipSelectionOverlays::Get().HideConvoySelections();
    // The markers lose their highlight one by one, so the list may be emptied only after this
    // loop.
    for (std::uint32_t key : m_selection)
    {
        const auto index = static_cast<std::uint16_t>(key & 0xFFFF);
        if ((key & ConvoyKey) == 0)
            UnhighlightBattleShipMarker(index);
        else if (m_seaChart)
            m_seaChart->UnhighlightConvoyMarker(index);
        else
            UnhighlightConvoyMarker(index);
    }
    m_selection.clear();
}

void CInGameController::PruneSelection()
{
    // Without a convoy of the local trader nothing stays selected.
    if (CurrentConvoy() >= World::GetKonvoiTableSize())
        ClearSelection();
    // Drops entries whose ship or convoy no longer exists. For a convoy the test itself also
    // removes the marker, so it must run just once for each entry.
    std::erase_if(m_selection,
                  [this](std::uint32_t key)
                  {
                      const auto index = static_cast<std::uint16_t>(key & 0xFFFF);
                      if ((key & ConvoyKey) == 0)
                          return World::GetLiveSchiff(index) == nullptr;
                      if (World::GetLiveKonvoi(index))
                          return false;
                      if (m_seaChart)
                          m_seaChart->RemoveConvoyMarker(index, false);
                      RemoveConvoyMarker(index);
                      return true;
                  });
}

void CInGameController::OnSelectRequest(std::uint32_t index, bool isShip)
{
    if (!isShip)
        SelectConvoy(index);
    else if (m_mode == 2 || m_mode == 6)
    {
        // In the battle view the ship chosen is the one the player steers.
        if (m_seaBattle)
            m_seaBattle->SetSelectedShip(static_cast<std::uint16_t>(index));
        ControlOnlyShip(static_cast<std::uint16_t>(index));
    }
    else
        SelectShip(index);
}

// Keeps the current convoy for after a battle. RestoreBattleConvoy selects it again if it still
// exists and clears both fields, so one call here serves one return.
void CInGameController::RememberBattleConvoy()
{
    m_battleConvoy = CurrentConvoy();
    m_restoreBattleConvoy = 1;
}

void CInGameController::RestoreBattleConvoy()
{
    if (m_restoreBattleConvoy && World::GetLiveKonvoi(m_battleConvoy))
        SelectConvoy(m_battleConvoy);
    m_battleConvoy = 0xFFFF;
    m_restoreBattleConvoy = 0;
}

// ---------------------------------------------------------------------------------------------------------------
// The dialogs of the signals and the frame

void CInGameController::SetPendingEventVideo(std::uint8_t kind, const std::u16string& text)
{
    m_pendingEventVideo = kind;
    m_pendingEventText = text;
}

void CInGameController::SetPendingMarriageVideo(const std::u16string& text)
{
    m_pendingMarriageVideo = 1;
    m_pendingMarriageText = text;
}

void CInGameController::SetPendingHideoutVideo(const std::u16string& text)
{
    m_pendingHideoutVideo = 1;
    m_pendingHideoutText = text;
}

bool CInGameController::TryOpenHandelZentrale(std::uint16_t convoy, std::uint32_t town, std::uint32_t trader)
{
    // All conditions are tested before anything is closed, so a refusal leaves the interface
    // untouched. The convoy has to be alive, lie in this town, belong to this trader and be in
    // state 0 or 2.
    if (town >= World::GetTownCount() || trader >= World::GetHaendlerCount() || HasOpenDialogs())
        return false;
    const CKonvoi* k = World::GetLiveKonvoi(convoy);
    if (!k || k->town != town || k->owner != trader || (k->state != 0 && k->state != 2))
        return false;
    CloseTransientDialogs();
    OpenHandelZentrale(convoy, town, trader);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Closed screens

// ---------------------------------------------------------------------------------------------------------------
// The videos

void CInGameController::OpenAufstiegsVideo(std::uint8_t kind, const std::u16string& text)
{
    // Registered before the old video is closed: if one is open, the count goes from 1 to 2 and
    // back to 1, never reaches 0, and the map gets no input in between. The other openers that
    // register first work the same way.
    RegisterDialog(kAufstiegsVideoDialog);
    CloseAufstiegsVideo();
    m_aufstiegsVideo = std::make_unique<CAufstiegsVideoScreen>(1);
    m_aufstiegsVideo->Init(nullptr);
    CenterDialogScreen(*m_aufstiegsVideo);
    m_aufstiegsVideo->Leave.connect(SigC::slot(*this, &CInGameController::CloseAufstiegsVideo));
    m_aufstiegsVideo->VideoFinished.connect(SigC::slot(*this, &CInGameController::CloseAufstiegsVideo));
    CSituationSoundPlayer::Get().PlayEventMusic(kind);
    // A kind beyond the table gives an empty path instead of a read past its end.
    m_aufstiegsVideo->PlayVideo(kind < EventVideos.size() ? VideoPath(EventVideos[kind]) : std::u16string());
    m_aufstiegsVideo->SetText(text);
    // Has to come after CloseAufstiegsVideo, which lets the game run again if an old video was
    // open.
    SetPaused(true, false);
}

void CInGameController::CloseAufstiegsVideo()
{
    if (!m_aufstiegsVideo)
        return;
    UnregisterDialog(kAufstiegsVideoDialog);
    // The screen's own signals lead here, so it may not be destroyed yet. A second signal finds no
    // video and returns above, which keeps the register in balance.
    RetireScreen(m_aufstiegsVideo);
    SetPaused(false, false);
}

// Differs from the event video in that the game is not paused, and closing it therefore does not
// resume anything either.
void CInGameController::OpenHeiratsVideo(const std::u16string& text)
{
    RegisterDialog(kHeiratsVideoDialog);
    CloseHeiratsVideo();
    m_heiratsVideo = std::make_unique<CAufstiegsVideoScreen>(1);
    m_heiratsVideo->Init(nullptr);
    CenterDialogScreen(*m_heiratsVideo);
    m_heiratsVideo->Leave.connect(SigC::slot(*this, &CInGameController::CloseHeiratsVideo));
    m_heiratsVideo->VideoFinished.connect(SigC::slot(*this, &CInGameController::CloseHeiratsVideo));
    m_heiratsVideo->SetVideoFlags(true);
    CSituationSoundPlayer::Get().PlayEventMusic(kWeddingVideo);
    m_heiratsVideo->PlayVideo(VideoPath(EventVideos[kWeddingVideo]));
    m_heiratsVideo->SetText(text);
}

void CInGameController::CloseHeiratsVideo()
{
    if (!m_heiratsVideo)
        return;
    UnregisterDialog(kHeiratsVideoDialog);
    RetireScreen(m_heiratsVideo);
}

void CInGameController::PlayBuildingVideo(std::int32_t index, std::uint8_t flag)
{
    if (!m_sideMinimap || index < 0 || index >= static_cast<std::int32_t>(BuildingVideos.size()))
        return;
    // Marks a building's clip as the one shown; an event clip sets it back to 0.
    m_videoPlaying = 1;
    m_sideMinimap->ShowVideo(true);
    m_sideMinimap->PlayVideo(VideoPath(BuildingVideos[static_cast<std::size_t>(index)]), flag != 0);
    CSituationSoundPlayer::Get().PlayInteriorAtmo(index);
}

void CInGameController::StopBuildingVideo()
{
    if (!m_sideMinimap)
        return;
    m_videoPlaying = 0;
    m_sideMinimap->StopVideo();
    m_sideMinimap->ShowVideo(false);
    CSituationSoundPlayer::Get().StopInteriorAtmo();
}

// Shows an event in the side minimap. The clip on display goes on unless the new one is a mission
// result, index 7 to 9; another event arriving meanwhile is lost with its caption and music.
void CInGameController::PlayEventVideo(std::int32_t index, const std::u16string& caption, std::uint8_t flag)
{
    if (!m_sideMinimap || index < 0 || index >= static_cast<std::int32_t>(EventVideos.size()))
        return;
    m_videoPlaying = 0;
    // Only a mission's result interrupts a clip that is shown.
    const bool missionResult = index >= 7 && index <= 9;
    if (m_sideMinimap->IsVideoVisible() && !missionResult)
        return;
    m_sideMinimap->ShowVideo(true);
    m_sideMinimap->PlayVideo(VideoPath(EventVideos[static_cast<std::size_t>(index)]), flag != 0);
    m_sideMinimap->SetCaption(caption);
    CSituationSoundPlayer::Get().PlayEventMusic(index);
}

// ---------------------------------------------------------------------------------------------------------------
// The parchments

SigC::Connection CInGameController::ConnectParchmentButton(CPergamentAllgemeinScreen* parchment, std::uint32_t number,
                                                           const SigC::Slot0<void>& slot)
{
    // Without a parchment, or for a number above 7, the caller gets an empty connection. Number 7
    // is not a button but the signal that the parchment was closed.
    if (!parchment)
        return {};
    switch (number)
    {
    case 0:
        return parchment->yesSignal.connect(slot);
    case 1:
        return parchment->noSignal.connect(slot);
    case 2:
        return parchment->okSignal.connect(slot);
    case 3:
        return parchment->cancelSignal.connect(slot);
    case 4:
        return parchment->button1Signal.connect(slot);
    case 5:
        return parchment->button2Signal.connect(slot);
    case 6:
        return parchment->button3Signal.connect(slot);
    case 7:
        return parchment->ConnectClosed(slot);
    default:
        return {};
    }
}

void CInGameController::OpenPergamentAllgemein(std::int32_t mode, NK2dLib::CDrawable* parent)
{
    RegisterDialog(kGeneralParchmentDialog);
    ClosePergamentAllgemein();
    // The two parchments exclude each other: OpenEreignisPergament closes this one in return.
    CloseEreignisPergament();
    m_generalParchment = std::make_unique<CPergamentAllgemeinScreen>(1);
    m_generalParchment->Init(parent);
    m_generalParchment->SetModal(true);
    m_generalParchment->SetButtonMode(mode);
}

void CInGameController::ClosePergamentAllgemein()
{
    if (!m_generalParchment)
        return;
    UnregisterDialog(kGeneralParchmentDialog);
    RetireScreen(m_generalParchment);
}

void CInGameController::ShowPergament(bool shown)
{
    // Like the setters that follow, this acts on the open parchment and is dropped without one, so
    // OpenPergamentAllgemein has to come before them. Reopening starts with a new parchment, and
    // texts and buttons have to be set again.
    if (!m_generalParchment)
        return;
    if (shown)
        m_generalParchment->Show();
    else
        m_generalParchment->Hide();
}

void CInGameController::SetPergamentButtonMode(std::int32_t mode)
{
    if (m_generalParchment)
        m_generalParchment->SetButtonMode(mode);
}

void CInGameController::SetPergamentText(const std::u16string& text)
{
    if (m_generalParchment)
        m_generalParchment->SetText(text);
}

void CInGameController::SetPergamentButtonCaptions(const SButtonCaptions& captions)
{
    if (m_generalParchment)
        m_generalParchment->SetButtonCaptions(captions[0], captions[1], captions[2]);
}

SigC::Connection CInGameController::ConnectPergamentButton(std::uint32_t number, const SigC::Slot0<void>& slot)
{
    return ConnectParchmentButton(m_generalParchment.get(), number, slot);
}

void CInGameController::SetPergamentTitle(const std::u16string& title)
{
    if (m_generalParchment)
        m_generalParchment->SetHeadline(title);
}

void CInGameController::ShowPergamentHeadline(bool shown)
{
    if (m_generalParchment)
        m_generalParchment->ShowHeadline(shown);
}

void CInGameController::ShowPergamentPortrait(bool shown)
{
    if (m_generalParchment)
        m_generalParchment->ShowPortrait(shown);
}

void CInGameController::SetPergamentPortrait(std::uint32_t portrait)
{
    // Only the low byte picks the portrait; bits above it are ignored.
    if (m_generalParchment)
        m_generalParchment->SetPortraitVideo(static_cast<std::int32_t>(portrait & 0xFF));
}

void CInGameController::ShowPergamentSecondPortrait(bool shown)
{
    if (m_generalParchment)
        m_generalParchment->ShowPortrait2(shown);
}

void CInGameController::SetPergamentSecondPortrait(std::uint32_t portrait)
{
    if (m_generalParchment)
        m_generalParchment->SetPortrait2Video(static_cast<std::int32_t>(portrait & 0xFF));
}

void CInGameController::SetPergamentHeight(std::int32_t height)
{
    if (m_generalParchment)
        m_generalParchment->SetHeight(height <= 0 ? kDefaultParchmentHeight : height);
}

void CInGameController::OpenEreignisPergament(std::int32_t mode)
{
    RegisterDialog(kEventParchmentDialog);
    // Each begin needs the end that CloseEreignisPergament makes. An old parchment is closed after
    // this point, so its end does not lift the block in between.
    BeginBlockingDialog();
    CloseTransientDialogs();
    CloseEreignisPergament();
    ClosePergamentAllgemein();
    m_eventParchment = std::make_unique<CPergamentAllgemeinScreen>(1);
    m_eventParchment->Init(nullptr);
    PlaceEreignisPergament();
    m_eventParchment->SetButtonMode(mode);
    BringScreenToFront(m_eventParchment.get());
    m_eventParchment->ShowPortrait2(false);
    m_eventParchment->SetModal(true);
}

void CInGameController::PlaceEreignisPergament()
{
    // Centred afresh before each shift. Without this a second call would move the parchment
    // another 128 to the left.
    m_eventParchment->CenterOnDisplay();
    m_eventParchment->MoveBy(-kEventParchmentShift, 0);
}

void CInGameController::CloseEreignisPergament()
{
    if (!m_eventParchment)
        return;
    UnregisterDialog(kEventParchmentDialog);
    EndBlockingDialog();
    RetireScreen(m_eventParchment);
}

void CInGameController::SetEreignisPergamentText(const std::u16string& text)
{
    if (m_eventParchment)
        m_eventParchment->SetText(text);
}

void CInGameController::SetEreignisPergamentButtonCaptions(const SButtonCaptions& captions)
{
    if (m_eventParchment)
        m_eventParchment->SetButtonCaptions(captions[0], captions[1], captions[2]);
}

SigC::Connection CInGameController::ConnectEreignisPergamentButton(std::uint32_t number, const SigC::Slot0<void>& slot)
{
    return ConnectParchmentButton(m_eventParchment.get(), number, slot);
}

void CInGameController::ShowEreignisPergamentPortrait(bool shown)
{
    if (m_eventParchment)
        m_eventParchment->ShowPortrait(shown);
}

void CInGameController::ShowEreignisPergamentHeadline(bool shown)
{
    if (m_eventParchment)
        m_eventParchment->ShowHeadline(shown);
}

void CInGameController::SetEreignisPergamentHeadline(const std::u16string& headline)
{
    if (m_eventParchment)
        m_eventParchment->SetHeadline(headline);
}

void CInGameController::SetEreignisPergamentHeight(std::int32_t height)
{
    if (!m_eventParchment)
        return;
    m_eventParchment->SetHeight(height <= 0 ? kDefaultParchmentHeight : height);
    // A new height changes where the centre lies, so the parchment is placed again.
    PlaceEreignisPergament();
}

// ---------------------------------------------------------------------------------------------------------------
// The message dialog

void CInGameController::OpenMessage(std::int32_t mode, const std::u16string& text, const std::u16string& title,
                                    std::uint32_t)
{
    // A message still open gives way to the new one, so that the register counts it once.
    CloseMessage();
    // The message borrows the general parchment and registers besides it, so closing has to undo
    // both: this name here, the parchment's in ClosePergamentAllgemein.
    RegisterDialog(kMessageDialog);
    BeginBlockingDialog();
    m_messageOpen = true;
    OpenPergamentAllgemein(mode, nullptr);
    ShowPergamentPortrait(false);
    ShowPergamentSecondPortrait(false);
    ShowPergamentHeadline(!title.empty());
    if (!title.empty())
        SetPergamentTitle(title);
    SetPergamentText(text);
    if (m_generalParchment)
        m_generalParchment->SetModal(true);
    SetPergamentHeight(-1);
    // Each source reports its own number to the same handler, from 0 to 7, so the listener learns
    // which button was pressed or, with 7, that the parchment was closed.
    for (std::uint32_t button = 0; button < kMessageButtons; ++button)
        ConnectPergamentButton(button, sigc::bind(SigC::slot(*this, &CInGameController::OnMessageButton),
                                                  static_cast<std::int32_t>(button)));
    // Comes after the height is set, because the position is worked out from the dialog's size.
    if (m_generalParchment)
        CenterDialogScreen(*m_generalParchment);
}

SigC::Connection CInGameController::ConnectMessageClosed(const SigC::Slot1<void, std::int32_t>& slot)
{
    // The slot hears the number of the button that answers the message, and only once:
    // OnMessageButton replaces the signal after an answer.
    return m_messageClosed->connect(slot);
}

void CInGameController::OnMessageButton(std::int32_t button)
{
    if (!m_messageOpen)
        return;
    // Cleared before the parchment is closed, so that a signal it sends while closing ends at the
    // test above and is not taken for a second answer.
    m_messageOpen = false;
    UnregisterDialog(kMessageDialog);
    EndBlockingDialog();
    ClosePergamentAllgemein();
    // Each connection serves one message.
    const std::unique_ptr<SigC::Signal1<void, std::int32_t>> told = std::move(m_messageClosed);
    m_messageClosed = std::make_unique<SigC::Signal1<void, std::int32_t>>();
    told->emit(button);
}

void CInGameController::CloseMessage()
{
    if (!m_messageOpen)
        return;
    // Closed first, so that the parchment's closed signal, which the message's own button 7 hears, tells nobody.
    m_messageOpen = false;
    UnregisterDialog(kMessageDialog);
    EndBlockingDialog();
    if (m_generalParchment)
        m_generalParchment->EmitClosed();
    ClosePergamentAllgemein();
}

// ---------------------------------------------------------------------------------------------------------------
// The ship choice list

void CInGameController::OpenKonvoiListe(std::uint8_t trader, std::int32_t kind)
{
    // Lets the player choose a ship from the trader's first convoy, the answer arriving through
    // OnShipChosen. Kind 1 always shows the list and can be closed without a choice. Kind 2 has no
    // close button.
    const CHaendler* owner = trader < World::GetHaendlerCount() ? World::GetHaendler(trader) : nullptr;
    const std::uint16_t convoy = owner ? owner->firstKonvoi : 0xFFFF;
    const CKonvoi* record = World::GetLiveKonvoi(convoy);
    // A list without a convoy would wait for a choice that can never come: none is chosen, as Escape does.
    if (!record)
    {
        OnShipChosen(CSchiffsListeScreen::NoShip);
        return;
    }
    if (kind != 1)
    {
        std::uint16_t only = 0xFFFF;
        std::uint32_t ships = 0;
        // Counts no further than two, because the only question is whether there is exactly one
        // ship. That ship is then chosen without showing the list.
        for (std::uint16_t ship = record->firstShip; ships < 2 && ship < World::GetSchiffTableSize();)
        {
            const CSchiff* s = World::GetLiveSchiff(ship);
            if (!s)
                break;
            only = ship;
            ++ships;
            ship = s->next;
        }
        if (ships == 1)
        {
            OnShipChosen(only);
            return;
        }
    }

    RegisterDialog(kShipListDialog);
    BeginBlockingDialog();
    // An old list goes only after the new one is registered, so neither the map input nor the
    // block is released in between.
    RetireShipList();
    m_shipList = std::make_unique<CSchiffsListeScreen>(1);
    m_shipList->Init(nullptr);
    m_shipList->SetModal(true);
    // The list reports a signed 32-bit value; its low 16 bits are the ship, -1 arriving as 65535: none.
    m_shipList->ConnectShipChosen(
        [this](std::int32_t ship)
        { OnShipChosen(static_cast<std::uint16_t>(static_cast<std::uint32_t>(ship) & 0xFFFFu)); });
    m_shipList->ConnectClosed(SigC::slot(*this, &CInGameController::CloseKonvoiListe));
    m_shipList->SetKonvoi(convoy, record);
    if (kind == 2)
    {
        m_shipList->SetCaption(Text(NTextIds::ShipListRequired));
        m_shipList->ShowCloseButton(false);
    }
    else if (kind == 1)
    {
        m_shipList->SetCaption(Text(NTextIds::ShipListOptional));
        m_shipList->ShowCloseButton(true);
    }
    CenterDialogScreen(*m_shipList);
}

void CInGameController::CloseKonvoiListe()
{
    // A list closed without a choice answers no notification later.
    m_shipChoiceAnswer.disconnect();
    RetireShipList();
}

void CInGameController::RetireShipList()
{
    if (!m_shipList)
        return;
    UnregisterDialog(kShipListDialog);
    EndBlockingDialog();
    // The list's own signal may be closing it.
    RetireScreen(m_shipList);
}

void CInGameController::OnShipChosen(std::uint16_t ship)
{
    // The signal carries no argument, so the choice has to be stored before it is emitted; the
    // listeners find it in this field.
    m_chosenShip = ship;
    // Closed before the listeners hear of it: one of them may open the next list.
    RetireShipList();
    shipChosen.emit();
}

// ---------------------------------------------------------------------------------------------------------------
// Interface messages

void CInGameController::ShowMessage(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t displayKind,
                                    const std::u16string& text)
{
    // Fast-forward ends for any message. The display kind then chooses the place: 32 is the
    // wedding, 33 to 42 wait for Update, and the rest of the table plays in the side minimap.
    SetFastForward(false);
    // Only the low byte counts, so 288 is read as 32.
    const std::uint8_t kind = static_cast<std::uint8_t>(displayKind);
    if (kind == kWeddingVideo)
    {
        if (m_mode == 4)
            SetMode(0);
        if (NoDialogOpen())
            OpenHeiratsVideo(text);
        else
            SetPendingMarriageVideo(text);
    }
    else if (kind >= 33 && kind <= 42)
        SetPendingEventVideo(kind, text);
    else if (kind < EventVideos.size())
        PlayEventVideo(kind, text, 0);
}

// ---------------------------------------------------------------------------------------------------------------
// The tutorial

void CInGameController::OpenTutorial()
{
    // An open tutorial is closed first, and its listeners are told through tutorialClosed. The new
    // one starts hidden.
    CloseTutorial();
    m_tutorial = std::make_unique<CTutorialScreen>(1);
    m_tutorial->Init(nullptr);
    m_tutorial->Hide();
    m_tutorial->CenterOnDisplay();
    m_tutorial->muteSignal.connect(SigC::slot(*this, &CInGameController::TutorialLowerMusic));
}

void CInGameController::CloseTutorial()
{
    if (!m_tutorial)
        return;
    // The signal follows only if a tutorial was really open, and only after it is gone, so a
    // listener may open the next one.
    CloseScreen(m_tutorial);
    tutorialClosed.emit();
}

void CInGameController::ShowTutorialElement(bool on)
{
    if (m_tutorial)
        m_tutorial->ShowMute(on);
}

void CInGameController::EnableTutorialPrevButton(bool on)
{
    if (m_tutorial)
        m_tutorial->EnablePrevious(on);
}

void CInGameController::EnableTutorialNextButton(bool on)
{
    if (m_tutorial)
        m_tutorial->EnableNext(on);
}

void CInGameController::TutorialLowerMusic(bool lower)
{
    CSituationSoundPlayer::Get().DuckScriptMusic(lower);
}

// ---------------------------------------------------------------------------------------------------------------
// The town gate

void CInGameController::TryOpenStadttor()
{
    if (!NoDialogOpen())
        return;
    CloseTransientDialogs();
    OpenStadttor();
}

void CInGameController::OpenStadttor()
{
    RegisterDialog(kTownGateDialog);
    // Closing an old gate lets the game run again, which is why the pause stands at the very end
    // of this method.
    CloseStadttor();
    m_stadttor = std::make_unique<CStadttorScreen>(1);
    m_stadttor->Leave.connect(SigC::slot(*this, &CInGameController::CloseStadttor));
    m_stadttor->Init(nullptr);
    CenterDialogScreen(*m_stadttor);
    m_stadttor->SetModal(true);
    // The record says what the dialog shows. It has to start afresh with each new dialog, or texts
    // that equal those of the last gate would never be written into this one.
    m_shownGate = SShownTownGate();
    const CStadt* town =
        m_currentTown < World::GetTownCount() ? World::GetStadt(static_cast<std::uint8_t>(m_currentTown)) : nullptr;
    m_stadttor->SelectPage(town && (town->situation & STADT_SITUATION_FOUNDED) != 0 ? 1 : 0);
    RefreshStadttor();
    SetPaused(true, false);
}

void CInGameController::CloseStadttor()
{
    if (!m_stadttor)
        return;
    UnregisterDialog(kTownGateDialog);
    // The gate's own leave button may be closing it.
    RetireScreen(m_stadttor);
    SetPaused(false, false);
}

// Runs when the gate opens and whenever the game clock has moved. Each group of values is compared
// with what is shown and written only if it differs, so an unchanged town costs no formatting.
void CInGameController::RefreshStadttor()
{
    if (!m_stadttor || m_currentTown >= World::GetTownCount())
        return;
    const auto townIndex = static_cast<std::uint8_t>(m_currentTown);
    const CStadt* town = World::GetStadt(townIndex);
    if (!town)
        return;
    const bool pirateTown = (town->situation & STADT_SITUATION_FOUNDED) != 0;
    SShownTownGate& shown = m_shownGate;

    if (town->population != shown.population || town->extraPopulation != shown.populationChange ||
        town->strengthLevel != shown.strength || town->governor != shown.governor)
    {
        m_stadttor->SetGeneralInfo(TownInfoText(*town));
        m_stadttor->ShowNation(town->nation);
        shown.population = town->population;
        shown.populationChange = town->extraPopulation;
        shown.strength = town->strengthLevel;
        shown.governor = town->governor;
    }

    if (LocalTraderValid())
    {
        // The standing is the local trader's with the town's nation. A change of either renews the
        // title, the heading and the standing text together.
        const std::uint8_t standing = World::GetHaendler(static_cast<std::uint16_t>(GetNetGame().GetLocalTraderIndex()))
                                          ->GetReputationLevel(town->nation);
        if (town->nation != shown.nation || standing != shown.standing)
        {
            std::u16string heading;
            if (pirateTown)
                FormatPirateTownHeading(heading, townIndex);
            else
            {
                std::u16string name;
                GetNameText(name, townIndex);
                FormatText6720(heading, name, town->nation);
            }
            m_stadttor->SetTitle(heading);
            std::u16string standingHeading;
            FormatText6719(standingHeading, town->nation);
            m_stadttor->SetStandingTitle(standingHeading);
            std::u16string standingText;
            FormatReputationLevelTextB(standingText, standing);
            m_stadttor->SetStandingText(standingText);
            shown.nation = town->nation;
            shown.standing = standing;
        }
    }

    if (town->productionMask != shown.productionMask)
    {
        std::vector<std::uint8_t> bits;
        // Turns the mask into a list of bit numbers for the dialog: 10010 in binary becomes 1 and
        // 4. Bits from kModelCount upwards are left out.
        for (std::uint8_t bit = 0; bit < CStadttorScreen::kModelCount; ++bit)
            if ((town->productionMask & (1u << bit)) != 0)
                bits.push_back(bit);
        m_stadttor->SetEffectiveProduction(bits);
        shown.productionMask = town->productionMask;
    }

    for (std::uint32_t ware = 0; ware < CStadttorScreen::kWareCount; ++ware)
    {
        // The daily use and the population's consumption are added in 64 bits, so the sum cannot
        // overflow. It is compared as a whole number and divided by a thousand only for the text:
        // 2500 is shown as 2.5.
        const std::int64_t use = std::int64_t{town->stock.dailyUse[ware]} + town->popConsumption[ware];
        if (use == shown.consumption[ware])
            continue;
        shown.consumption[ware] = use;
        std::u16string text;
        FormatDecimal1(text, static_cast<float>(static_cast<double>(use) * 0.001));
        m_stadttor->SetConsumptionText(ware, text);
    }
}
