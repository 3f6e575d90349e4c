// The game at 1280 x 1024 as a player sees it: a new game's town with the side menu down to the display's foot,
// the governor's talk, each page of the log book and the chronicle, with a screenshot of each.
#include "PlayFixture.h"

#include "Drawable.h"
#include "WindowManager.h"

#include "CInGameController.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "MenuNavigator.h"
#include "NetGame.h"
#include "SampleScreens.h"
#include "SaveGameInfo.h"
#include "World.h"

#include <string>
#include <utility>

namespace
{
constexpr int kHeight = 1024;

CInGameController& LargeController()
{
    return *CInGameController::Get();
}

bool LargeInGame()
{
    const CInGameController* controller = CInGameController::Get();
    const CHaendler* player = GetNetGame().GetPlayerTrader();
    return controller && !controller->GetMenuNavigator() && player && World::GetLiveKonvoi(player->firstKonvoi) &&
           controller->GetMode() == 1;
}

// The tooltip text id a shown control carries.
bool CarriesTooltip(const char* control, std::uint32_t id)
{
    const NK2dLib::CDrawable* drawable = NK2dLib::g_pWindowManager->FindDrawable(control);
    return drawable && drawable->GetTooltipId() == id;
}

class LargeDisplayPlay : public NPlay::PlayTest
{
};
} // namespace

TEST_F(LargeDisplayPlay, TheTownTheGovernorAndTheLogBookFillTheLargeDisplay)
{
    using NSampleWorld::ELook;
    // The new game starts from a first start's names and flag, whatever an earlier run of this process chose.
    const SaveGameInfo before = g_SaveGameInfo;
    g_SaveGameInfo = SaveGameInfo();
    NPlay::CAssetAudit audit;
    NPlay::SRunSettings settings = Settings("large");
    settings.displayMode = 1;
    settings.screenWidth = 1280;
    settings.screenHeight = 1024;
    NPlay::CPlayRun run(settings);
    NPlay::CPlayScript script;
    const std::uint32_t frame = NPlay::LookColour(ELook::Frame);
    script.WaitFor("Hauptmenu")
        .Click("HM_BT_SinglePlayer")
        .WaitFor("PublicSettings")
        .Click("EM_Weiter")
        .WaitFor("PrivateSettings")
        .Click("PM_Weiter")
        .WaitFor("GameStart")
        .WaitUntil("in the game", LargeInGame, 3000)
        .WaitFrames(30)
        // The side menu's ground reaches the display's foot, below the game goal.
        .Screenshot("town", {{"SI_Back", 4, kHeight - 245 - 4, frame}, {"SI_Back", 250, kHeight - 245 - 40, frame}})
        .Do("the governor", [] { LargeController().OpenGouverneurZentrale(); })
        .WaitFor("Pergament", 120)
        .WaitFrames(10)
        .Screenshot("governor", {})
        .Do("the governor left", [] { LargeController().CloseGouverneurZentrale(); })
        .WaitGone("OpenGouverneurZentrale");
    // The log book's pages through the centre's own choice, as its column's buttons choose them.
    const std::pair<std::int32_t, const char*> pages[] = {
        {0, "orders"}, {3, "news"}, {1, "personal"}, {6, "wealth"}, {5, "overview"}, {4, "population"},
    };
    script.Do("the log book", [] { LargeController().OpenLogbuchZentrale(); }).WaitFor("OpenLogbuchZentrale");
    for (const auto& [page, name] : pages)
        script.Do(std::string("the page ") + name, [page = page] { LargeController().SelectLogbuchPage(page); })
            .WaitFrames(10)
            .Screenshot(name, {});
    // The population since the start of the game, which has no year of figures yet.
    script.Click("S0000_LB_Einwohnerzahl_Spielbeginn_Btn").WaitFrames(5).Screenshot("population_start", {});
    // The unread tab's count and the personal page's rows of several numbers say what they count.
    script.Do("the orders page", [] { LargeController().SelectLogbuchPage(0); })
        .WaitFrames(3)
        .Check("the unread tab tells what it counts",
               [] { return CarriesTooltip("S0000_Nachrichten_Btn_Ungelesen", NSampleWorld::LabelTexts::kUnread); })
        .Do("the personal page", [] { LargeController().SelectLogbuchPage(1); })
        .WaitFrames(3)
        .Check("the ships' row tells its three counts",
               [] { return CarriesTooltip("LP_Versenkt", NSampleWorld::LogbookTexts::kPersonalShipsTip); })
        .Check("the pirates' row tells its two counts",
               [] { return CarriesTooltip("LP_VendralWesch", NSampleWorld::LogbookTexts::kPersonalPiratesTip); })
        .Check("the towns' row tells its two counts",
               [] { return CarriesTooltip("LP_Annektionen", NSampleWorld::LogbookTexts::kPersonalTownsTip); })
        .Do("the log book closed", [] { LargeController().CloseLogbuchZentrale(); })
        .WaitGone("OpenLogbuchZentrale")
        .Do("the chronicle", [] { LargeController().OpenChronik(); })
        .WaitFor("OpenChronik")
        .WaitFrames(10)
        .Screenshot("chronicle", {{"SI_Back", 4, kHeight - 245 - 4, frame}})
        .Do("the chronicle closed", [] { LargeController().CloseChronik(); })
        .WaitGone("OpenChronik")
        .Do("quit", [] { LargeController().SetMenuMode(6); });
    EXPECT_EQ(run.Run(script), 0);
    EXPECT_TRUE(run.Finished());
    ExpectCleanRun(audit);
    g_SaveGameInfo = before;
}
