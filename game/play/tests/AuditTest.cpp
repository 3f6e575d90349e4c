// The audits as tools: the file-open record with its rules, and the layout audit, which opens every screen the
// program has so far once and fails on any line of a control its layout lacks.
#include "PlayFixture.h"

#include "Archiver.h"
#include "CInGameController.h"
#include "GrosseSeekarteScreen.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "MenuNavigator.h"
#include "NetGame.h"
#include "Paths.h"
#include "SampleWorld.h"
#include "Schiff.h"
#include "SeabattleEndScreen.h"
#include "SeeschlachtBeginnScreen.h"
#include "SidemenuKonvoiScreen.h"
#include "Stadt.h"
#include "StadteingangScreen.h"
#include "TemplateZentraleScreen.h"
#include "TutorialScreen.h"
#include "WerftSchiffNameScreen.h"
#include "World.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
class LayoutAudit : public NPlay::PlayTest
{
};
class AssetAudit : public NPlay::PlayTest
{
};
} // namespace

TEST_F(AssetAudit, OnlyTheProbesOfTheRulesAreAllowed)
{
    const std::vector<NPlay::SFileOpen> opens = {
        {"arc_CreateFile", "Scripts\\Hauptmenu_800x600.screen", true},
        {"arc_CreateFile", "video/intro.wmv", true},
    };
    struct SCase
    {
        const char* name;
        bool allowed;
    };
    const SCase cases[] = {
        {"hauptmenu_800x600.screen", true}, // its "scripts\" form opened
        {"credits_800x600.screen", false},  // no "scripts\" form opened
        {"scripts/hauptmenu_800x600.screen", false},
        {"Video\\Intro.qvm", true}, // its ".wmv" twin opened
        {"video/outro.qvm", false},
        {"intro.qvm", false}, // not of the video folder
        {"save/options.sav", false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(NPlay::CAssetAudit::AllowedProbe({"arc_CreateFile", c.name, false}, opens), c.allowed) << c.name;
}

// The Win32 layer's and the archive's opens reach the record, failed ones included, and nothing after it goes.
TEST_F(AssetAudit, RecordsTheOpensOfBothLayers)
{
    m_folder.Write("present.txt", "here");
    ArcContainer* container = arc_CreateContainerEx("audit", 0);
    std::vector<NPlay::SFileOpen> opens;
    {
        NPlay::CAssetAudit audit;
        if (std::FILE* file = NWin32::OpenFile("present.txt", "rb"))
            std::fclose(file);
        EXPECT_EQ(NWin32::OpenFile("absent.txt", "rb"), nullptr);
        EXPECT_EQ(arc_CreateFile(container, "absent.dat"), nullptr);
        const void* data = nullptr;
        std::uint32_t size = 0;
        EXPECT_EQ(arc_CreateMemMapped(container, "absent.map", &data, &size), nullptr);
        opens = audit.Opens();
        EXPECT_EQ(audit.Failures(),
                  (std::vector<std::string>{"OpenFile \"absent.txt\" failed", "arc_CreateFile \"absent.dat\" failed",
                                            "arc_CreateMemMapped \"absent.map\" failed"}));
    }
    arc_ReleaseContainer(container);
    ASSERT_EQ(opens.size(), 4u);
    EXPECT_EQ(opens[0].call, "OpenFile");
    EXPECT_EQ(opens[0].name, "present.txt");
    EXPECT_TRUE(opens[0].opened);
    EXPECT_EQ(NWin32::OpenFile("absent.txt", "rb"), nullptr) << "no observer left behind to call";
}

TEST_F(AssetAudit, MissingControlLinesAreFound)
{
    const std::string output = "(scripts/a.screen): control OK_Button missing\n"
                               "a line of something else\n"
                               "(scripts/b.screen): control Liste is not a CListBox\n";
    EXPECT_EQ(NPlay::MissingControlLines(output),
              (std::vector<std::string>{"(scripts/a.screen): control OK_Button missing",
                                        "(scripts/b.screen): control Liste is not a CListBox"}));
}

// Named, as the unity build puts the game run's helpers of the same names beside these.
namespace NAudit
{
CHaendler* Player()
{
    return GetNetGame().GetPlayerTrader();
}

std::uint16_t PlayerConvoyIndex()
{
    const CHaendler* player = Player();
    return player ? player->firstKonvoi : 0xFFFF;
}

std::uint32_t Trader()
{
    return GetNetGame().GetLocalTraderIndex();
}

CInGameController& Controller()
{
    return *CInGameController::Get();
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The town the player's convoy lies in.
std::uint8_t HomeTown()
{
    const CKonvoi* convoy = World::GetLiveKonvoi(PlayerConvoyIndex());
    return convoy ? convoy->town : 255;
}

// The first town of the nation, 255 for none.
std::uint8_t TownOfNation(std::uint8_t nation)
{
    for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
        if (const CStadt* town = World::GetStadt(t); town && town->nation == nation)
            return t;
    return 255;
}

// A screen of the game, opened and closed through the controller, and what shows it open: a dialog of the
// controller's register or the window name of a shown drawable.
struct SScreenCase
{
    std::string open;
    std::function<void()> show;
    std::function<void()> close;
};

// Each screen a few frames, then gone again before the next.
void OpenEach(NPlay::CPlayScript& script, const std::vector<SScreenCase>& cases)
{
    for (const SScreenCase& c : cases)
        script.Do("open " + c.open, c.show)
            .WaitFor(c.open, 20)
            .WaitFrames(2)
            .Do("close " + c.open, c.close)
            .WaitGone(c.open, 20);
}

// A screen that the controller has no opener for, made as its opener would make it; it lives until the case
// closes it.
template <class T> SScreenCase Direct(const std::string& root)
{
    const auto screen = std::make_shared<std::unique_ptr<T>>();
    return {root,
            [screen]
            {
                *screen = std::make_unique<T>(1);
                (*screen)->Init(nullptr);
                (*screen)->CenterOnDisplay();
            },
            [screen]
            {
                (*screen)->Close();
                screen->reset();
            }};
}

// A battle's panel of the side menu outside a battle, showing the player's first ship: the player's own (mode 2) or
// an enemy's of a battle slot (mode 3).
SScreenCase BattlePanel(std::int32_t mode, std::int32_t slot, const std::string& root)
{
    const auto panel = std::make_shared<std::unique_ptr<CSidemenuKonvoiScreen>>();
    return {root,
            [panel, mode, slot]
            {
                *panel = std::make_unique<CSidemenuKonvoiScreen>();
                (*panel)->InitEx(mode, slot, nullptr);
                const CKonvoi* convoy = World::GetLiveKonvoi(PlayerConvoyIndex());
                if (const CSchiff* ship = convoy ? World::GetLiveSchiff(convoy->firstShip) : nullptr)
                    (*panel)->UpdateShip(*ship, convoy);
            },
            [panel]
            {
                (*panel)->Close();
                panel->reset();
            }};
}

void StartGame(NPlay::CPlayScript& script)
{
    script.Do("the title", [] { Controller().GetMenuNavigator()->ShowMenu(1); })
        .WaitFor("Hauptmenu")
        .Click("HM_BT_SinglePlayer")
        .WaitFor("PublicSettings")
        .Click("EM_Weiter")
        .WaitFor("PrivateSettings")
        .Click("PM_Weiter")
        .WaitFor("GameStart")
        .WaitUntil(
            "in the game",
            [] { return !Controller().GetMenuNavigator() && HomeTown() != 255 && Controller().GetMode() == 1; }, 3000)
        .WaitFrames(5);
}

} // namespace NAudit

// Every menu of the front end through the navigator, then a new game of the sample world and every screen of the
// game in it, each in-game dialog through the controller's own opener: no missing control, no failed open.
TEST_F(LayoutAudit, EveryMenuOpensWithoutAMissingControl)
{
    using namespace NAudit;
    NPlay::CAssetAudit audit;
    NPlay::CPlayRun run(Settings("audit", false));
    NPlay::CPlayScript script;
    script.WaitFor("Hauptmenu");
    const auto show = [](std::int32_t menu)
    {
        return [menu]
        {
            if (MenuNavigator* navigator = Controller().GetMenuNavigator())
                navigator->ShowMenu(menu);
        };
    };
    const std::pair<std::int32_t, const char*> menus[] = {
        {2, "SpielstandLaden"}, {4, "PublicSettings"}, {5, "PrivateSettings"}, {8, "Credits"},
        {13, "Ruhmeshalle"},    {14, "DemoEnd"},       {7, "Optionen"},
    };
    for (const auto& [menu, screen] : menus)
        script.Do("menu " + std::to_string(menu), show(menu)).WaitFor(screen).WaitFrames(1);
    script.Click("OP_Details")
        .WaitFor("GraphicDetails")
        .WaitFrames(1)
        .Do("the parchment message", [] { ShowParchmentMessage(u"Audit", u"Audit", SigC::Slot0<void>()); })
        .WaitFor("Pergament")
        .WaitFrames(1)
        .Do("the parchment closed", [] { Controller().ClosePergamentAllgemein(); })
        .WaitGone("Pergament");
    StartGame(script);
    const std::vector<SScreenCase> town = {
        {"OpenStadttor", [] { Controller().OpenStadttor(); }, [] { Controller().CloseStadttor(); }},
        {"OpenSchiffHandel",
         []
         {
             Controller().OpenHandelZentrale(PlayerConvoyIndex(), HomeTown(), Trader());
             Controller().OpenGoodsTradePage();
         },
         [] { Controller().CloseHandelZentrale(); }},
        {"OpenLadungsHandel",
         []
         {
             Controller().OpenHandelZentrale(PlayerConvoyIndex(), HomeTown(), Trader());
             Controller().OpenCargoTradePage();
         },
         [] { Controller().CloseHandelZentrale(); }},
        {"OpenMarktplatzZentrale", [] { Controller().OpenMarktplatzZentrale(Trader()); },
         [] { Controller().CloseMarketDialogs(); }},
        {"OpenNPCWarenTransfer",
         []
         {
             Controller().OpenMarktplatzZentrale(Trader());
             Controller().OpenNPCWarenTransfer();
             Controller().ShowNPCWarenTransfer(true);
         },
         []
         {
             Controller().CloseNPCWarenTransfer();
             Controller().CloseMarketDialogs();
         }},
        {"OpenKneipeWuerfeln",
         []
         {
             Controller().OpenKneipeZentrale(HomeTown());
             Controller().OpenKneipeWuerfeln();
         },
         [] { Controller().OnTavernLeave(); }},
        {"OpenNPCKonvoiAuswahl",
         []
         {
             Controller().OpenKneipeZentrale(HomeTown());
             Controller().OpenNPCKonvoiAuswahl();
             Controller().ShowNPCKonvoiAuswahl(true);
         },
         []
         {
             Controller().CloseNPCKonvoiAuswahl();
             Controller().OnTavernLeave();
         }},
        {"OpenVendralListe",
         []
         {
             Controller().OpenGouverneurZentrale();
             Controller().OpenVendralListe(Controller().GetGovernorCentre()->GetScreen());
         },
         []
         {
             Controller().CloseVendralListe();
             Controller().CloseGouverneurZentrale();
         }},
        {"OpenSteckbriefZentrale", [] { Controller().OpenSteckbriefZentrale(); },
         [] { Controller().CloseSteckbriefZentrale(); }},
        {"OpenWifeZentrale", [] { Controller().OpenWifeZentrale(); }, [] { Controller().CloseWifeZentrale(); }},
        {"OpenWerftSchiffVerkaufen",
         []
         {
             Controller().OpenWerftZentrale();
             Controller().ShowShipSalePage();
         },
         [] { Controller().CloseWerftZentrale(); }},
        {"OpenWerftSchiffReparatur",
         []
         {
             Controller().OpenWerftZentrale();
             Controller().ShowShipRepairPage();
         },
         [] { Controller().CloseWerftZentrale(); }},
        {"OpenTreasureBox",
         []
         {
             Controller().OpenTownTreasureBox();
             Controller().OpenTreasureBox();
         },
         [] { Controller().CloseTownTreasureBox(); }},
        {"OpenKonvoiTransfer",
         []
         {
             Controller().OpenTransferZentrale(2);
             Controller().OpenKonvoiTransfer(1, PlayerConvoyIndex(), 0xFFFF, 0xFFFF);
         },
         [] { Controller().CloseTransferZentrale(); }},
        {"OpenKonvoiListe", [] { Controller().OpenKonvoiListe(static_cast<std::uint8_t>(Trader()), 1); },
         [] { Controller().CloseKonvoiListe(); }},
    };
    OpenEach(script, town);
    // The log book's pages, each through the centre's own page choice, and the chronicle.
    const std::pair<std::int32_t, const char*> pages[] = {
        {1, "OpenLogbuchPersoenliches"}, {2, "OpenLogbuchKarten"},       {3, "OpenLogbuchNachrichten"},
        {4, "OpenLogbuchNation"},        {5, "OpenLogbuchKaribikKarte"}, {6, "OpenLogbuchTreasureInfo"},
    };
    std::vector<SScreenCase> logbook;
    // A structured binding is no lambda capture for every compiler yet.
    for (const auto& entry : pages)
        logbook.push_back({entry.second,
                           [page = entry.first]
                           {
                               Controller().OpenLogbuchZentrale();
                               Controller().SelectLogbuchPage(page);
                           },
                           [] { Controller().CloseLogbuchZentrale(); }});
    logbook.push_back({"OpenChronik", [] { Controller().OpenChronik(); }, [] { Controller().CloseChronik(); }});
    OpenEach(script, logbook);
    // What the game shows over any view: messages, videos, the console, the tutorial and the help.
    const std::vector<SScreenCase> over = {
        {"OpenEreignisPergament", [] { Controller().OpenEreignisPergament(6); },
         [] { Controller().CloseEreignisPergament(); }},
        {"OpenAufstiegsVideo", [] { Controller().OpenAufstiegsVideo(33, u"Audit"); },
         [] { Controller().CloseAufstiegsVideo(); }},
        {"OpenHeiratsVideo", [] { Controller().OpenHeiratsVideo(u"Audit"); }, [] { Controller().CloseHeiratsVideo(); }},
        {"Konsole",
         []
         {
             Controller().OpenConsole();
             Controller().ShowConsole(true);
         },
         [] { Controller().ShowConsole(false); }},
        {"Tutorial",
         []
         {
             Controller().OpenTutorial();
             Controller().GetTutorial()->Show();
         },
         [] { Controller().CloseTutorial(); }},
        {"Hilfe", [] { Controller().ShowHelp(); }, [] { Controller().HideHelp(); }},
        {"OpenPrepareSeabattleControl",
         [] { Controller().OpenPrepareSeabattleControl(0, u"Audit", 0xFFFF, PlayerConvoyIndex()); },
         [] { Controller().ClosePrepareSeabattleControl(); }},
    };
    OpenEach(script, over);
    // The town view of every nation, then the home town's again.
    std::vector<SScreenCase> views;
    for (std::uint8_t nation = 0; nation < 4; ++nation)
        views.push_back({std::string("TownView") + NSampleWorld::TownView::Nations()[nation].shortName,
                         [nation]
                         {
                             Controller().CloseTownView();
                             Controller().CreateTownView(TownOfNation(nation), -1);
                         },
                         [] { Controller().CloseTownView(); }});
    OpenEach(script, views);
    script.Do("the home town's view", [] { Controller().CreateTownView(HomeTown(), PlayerConvoyIndex()); });
    // The screens that no opener of the controller makes, as their openers would make them.
    OpenEach(script,
             {Direct<CSeeschlachtBeginnScreen>("Seeschlacht_Beginn"), Direct<CStadteingangScreen>("Stadteingang"),
              Direct<CSeabattleEndScreen>("SeabattleEnd"), Direct<CWerftSchiffNameScreen>("WerftSchiffName"),
              BattlePanel(2, -1, "SidemenuEigenesSchiffSeeschlacht"), BattlePanel(3, 0, "0_")});
    // The chart, with the pause over it.
    script.Do("the chart", [] { Controller().SetMode(0); })
        .WaitUntil(
            "the chart shown",
            []
            {
                const CGrosseSeekarteScreen* chart = Controller().GetSeaChart();
                return Controller().GetMode() == 0 && chart && chart->IsVisible();
            },
            60)
        .WaitFrames(2);
    OpenEach(script, {{"Pause", [] { Controller().ShowPauseScreen(); }, [] { Controller().ClosePauseScreen(); }}});
    // The menus over the running game: the options, the save menu and the game end.
    script.Do("the in-game menu", [] { Controller().OpenInGameMenu(); })
        .WaitFor("Optionen")
        .WaitFrames(2)
        .Do("the save menu", show(3))
        .WaitFor("SpielstandLaden")
        .WaitFrames(2)
        .Do("the game end", show(12))
        .WaitFor("Spielende")
        .WaitFrames(2);
    script.Do("quit", [] { Controller().SetMenuMode(6); });
    EXPECT_EQ(run.Run(script), 0);
    EXPECT_TRUE(run.Finished());
    // Every layout of the sample world opened, but those that only a sea scene's ships, a battle's loot or a
    // tooltip shown under the mouse open.
    const char* const notInTheRun[] = {
        "konvoiselektion_stadt_", "schiffsselektion_stadt_", "schiffselektion_seeschlacht_", // the ships' overlays
        "intext_barrel_",                                                                    // captured barrels
        "intext_einwohner_",      "intext_kanone_",          "intext_screen_ware_",          // the overview's tooltips
    };
    std::set<std::string> opened;
    for (const NPlay::SFileOpen& open : audit.Opens())
        if (open.opened)
            opened.insert(Lower(open.name.substr(open.name.find_last_of("/\\") + 1)));
    for (const NSampleWorld::SScreenLayout& layout : NSampleWorld::Caribbean().screens)
    {
        const std::string name = Lower(layout.file);
        const bool left = std::any_of(std::begin(notInTheRun), std::end(notInTheRun),
                                      [&name](const char* prefix) { return name.starts_with(prefix); });
        EXPECT_TRUE(left || opened.count(name) > 0) << layout.file << " was not opened";
    }
    ExpectCleanRun(audit);
}
