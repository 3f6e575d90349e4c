// The game played as the player does: a new game from the title menu, a look into the log book and trade in the
// home town, sailing out towards the next town until a pirate attacks, with a screenshot of every screen it passes.
#include "k2d/Src/Messages.h"

#include "PlayFixture.h"

#include "Drawable.h"
#include "WindowManager.h"
#include "LibraryGlobals.h"

#include "CInGameController.h"
#include "GrosseSeekarteScreen.h"
#include "Haendler.h"
#include "CommandType.h"
#include "Konvoi.h"
#include "NetGame.h"
#include "NotificationQueue.h"
#include "SampleScreens.h"
#include "SidemenuMinimapScreen.h"
#include "Stadt.h"
#include "World.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
CHaendler* Player()
{
    return GetNetGame().GetPlayerTrader();
}

CKonvoi* PlayerConvoy()
{
    const CHaendler* player = Player();
    return player ? World::GetLiveKonvoi(player->firstKonvoi) : nullptr;
}

bool InGame()
{
    const CInGameController* controller = CInGameController::Get();
    return controller && !controller->GetMenuNavigator() && PlayerConvoy();
}

// What a check compares with: the values before a step.
struct SBefore
{
    std::int32_t money = 0;
    std::int32_t cargo = 0;
    std::int32_t price = 0;
    std::uint8_t town = 255;
    std::uint32_t ware = 0;
};

void NewGame(NPlay::CPlayScript& script)
{
    script.WaitFor("Hauptmenu")
        .Click("HM_BT_SinglePlayer")
        .WaitFor("PublicSettings")
        .WaitFrames(3)
        .Screenshot("scenario", {{"EM_DescField", 4, 4, NPlay::LookColour(NSampleWorld::ELook::Field)}})
        .Click("EM_Weiter")
        .WaitFor("PrivateSettings")
        .WaitFrames(3)
        .Click("PM_VornameEdit")
        .Type("Anna")
        .Click("PM_NachnameEdit")
        .Type("Berg")
        .Click("PM_FlaggeInc")
        .WaitFrames(40)
        .Screenshot("player", {{"PM_VornameField", 2, 2, NPlay::LookColour(NSampleWorld::ELook::Field)}})
        .Click("PM_Weiter")
        .WaitFor("GameStart")
        .WaitFrames(10)
        .Screenshot("game_start", {})
        .WaitUntil("in the game", InGame, 3000)
        .WaitFrames(30)
        .Screenshot("town", {});
}

// The log book opened by its key over the town's screens: the page's top right end lies over the view's mini map
// in the right-hand column, and shows the page there.
constexpr int kPageEndX = NSampleWorld::LogbookLayout::kRollWidth - 4;
constexpr int kPageEndY = 20;

bool PageEndOnTheMiniMap()
{
    const NK2dLib::CDrawable* page = NK2dLib::g_pWindowManager->FindDrawable("NR_Back");
    const CSidemenuMinimapScreen* minimap = CInGameController::Get()->GetSideMinimap();
    const NK2dLib::CDrawable* map = minimap ? minimap->GetScreen() : nullptr;
    if (!page || !map || !map->IsVisible())
        return false;
    NK2dLib::CScreenPoint end(kPageEndX, kPageEndY);
    page->LocalToScreen(end);
    NK2dLib::CScreenPoint corner(0, 0);
    map->LocalToScreen(corner);
    return end.x >= corner.x && end.x < corner.x + map->GetRect().Width() && end.y >= corner.y &&
           end.y < corner.y + map->GetRect().Height();
}

void Logbook(NPlay::CPlayScript& script)
{
    script.Press(SDL_SCANCODE_L)
        .WaitFor("OpenLogbuchZentrale")
        .WaitFrames(3)
        .Check("the page's end over the mini map", PageEndOnTheMiniMap)
        .Screenshot("logbook", {{"NR_Back", kPageEndX, kPageEndY, NPlay::LookColour(NSampleWorld::ELook::Panel)}})
        .Press(SDL_SCANCODE_L)
        .WaitGone("OpenLogbuchZentrale");
}

void Trade(NPlay::CPlayScript& script, const std::shared_ptr<SBefore>& before)
{
    script
        .Do("the market's trading centre",
            []
            {
                const CKonvoi* convoy = PlayerConvoy();
                CInGameController::Get()->OpenHandelZentrale(Player()->firstKonvoi, convoy->town,
                                                             GetNetGame().GetLocalTraderIndex());
            })
        .WaitFor("ZC_Btn_0")
        .WaitFrames(3)
        .Click("ZC_Btn_0")
        .WaitFor("WarenHandel")
        .Click("S0000_Warenhandel_Anzahl_10_Btn")
        .WaitFrames(3)
        .Do("what the purchase starts from",
            [before]
            {
                const CKonvoi* convoy = PlayerConvoy();
                // The home town's first ware of which it has 10 units to sell.
                const CStadt* town = World::GetStadt(convoy->town);
                before->ware = 0;
                while (before->ware < 18 && town->stock.amount[before->ware] < 10000)
                    ++before->ware;
                before->money = Player()->money;
                before->cargo = convoy->cargo[before->ware];
                before->town = convoy->town;
                before->price = CStadt::GetGoodsBuyPrice(before->ware, convoy->town, 10000, convoy->owner, 0);
            })
        .ClickAt("the ware's arrow to the convoy",
                 [before](POINT& point)
                 {
                     char name[40];
                     std::snprintf(name, sizeof name, "Warenhandel_Rechts_%02u", before->ware + 1);
                     return NPlay::ControlCentre(name, point);
                 })
        .WaitUntil("the purchase", [before] { return PlayerConvoy()->cargo[before->ware] != before->cargo; }, 20)
        .WaitFrames(3)
        .Screenshot("goods_trade", {})
        .Check("10 more units of the ware",
               [before] { return PlayerConvoy()->cargo[before->ware] == before->cargo + 10000; })
        .Check("the money fell by the town's price for them",
               [before] { return before->price > 0 && Player()->money == before->money - before->price; });
}

// The display point of a point of the sea, through the chart's view.
bool ChartPoint(std::int32_t x, std::int32_t y, POINT& point)
{
    const CGrosseSeekarteScreen* chart = CInGameController::Get()->GetSeaChart();
    const NK2dLib::CDrawable* screen = chart ? chart->GetScreen() : nullptr;
    if (!screen)
        return false;
    NK2dLib::CScreenPoint at(x - chart->GetViewOrigin().x, y - chart->GetViewOrigin().y);
    screen->LocalToScreen(at);
    point = {at.x, at.y};
    return true;
}

// The town nearest to the home town, by the world's positions.
std::uint8_t NearestTown(std::uint8_t home)
{
    const CStadt* from = World::GetStadt(home);
    std::uint8_t best = 255;
    std::int64_t bestDistance = INT64_MAX;
    for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
    {
        const CStadt* town = World::GetStadt(t);
        if (t == home || !town)
            continue;
        const std::int64_t dx = town->WholeX() - from->WholeX();
        const std::int64_t dy = town->WholeY() - from->WholeY();
        if (dx * dx + dy * dy < bestDistance)
        {
            bestDistance = dx * dx + dy * dy;
            best = t;
        }
    }
    return best;
}

void Sail(NPlay::CPlayScript& script, const std::shared_ptr<SBefore>& before)
{
    const auto target = std::make_shared<std::uint8_t>(255);
    script.Click("ZC_Verlassen")
        .WaitGone("WarenHandel")
        // The convoy sails out of the town, and the view goes to the chart.
        .Press(SDL_SCANCODE_BACKSPACE)
        .WaitUntil("the chart", [] { return CInGameController::Get()->GetMode() == 0 && PlayerConvoy()->town == 255; },
                   60)
        // Sailing out, some of the crew deserted: the notification's parchment stands over the chart.
        .WaitFor("Pergament")
        .WaitFrames(20)
        .Screenshot("chart", {{"S0000_Pergament_Allgemein_BG", 40, 120, NPlay::LookColour(NSampleWorld::ELook::Field)}})
        .ClickAt("the parchment's answer",
                 [](POINT& point)
                 {
                     for (const char* button : {"S0000_Pergament_Allgemein_Sub_Ok_Btn_Ok",
                                                "S0000_Pergament_Allgemein_Sub_1Buttons_Btn"})
                         if (NPlay::ControlCentre(button, point))
                             return true;
                     return false;
                 })
        .WaitGone("Pergament")
        .WaitUntil("the clock running", [] { return GetNetGame().IsRunning(); }, 30)
        .Do("the town to sail to", [before, target] { *target = NearestTown(before->town); })
        .ClickAt(
            "the sea towards the other town",
            [target](POINT& point)
            {
                const CKonvoi* convoy = PlayerConvoy();
                const CStadt* town = World::GetStadt(*target);
                const double dx = town->WholeX() - convoy->WholeX();
                const double dy = town->WholeY() - convoy->WholeY();
                const double length = std::max(1.0, std::hypot(dx, dy));
                const double step = std::min(length, 300.0);
                return ChartPoint(convoy->WholeX() + static_cast<std::int32_t>(dx * step / length),
                                  convoy->WholeY() + static_cast<std::int32_t>(dy * step / length), point);
            },
            SDL_BUTTON_RIGHT)
        .WaitFrames(5)
        .Screenshot("chart_course", {})
        // The battle forced as the computer forces one: the pirate nearest to the player's convoy is told to follow
        // it, as a hunter does.
        .Do("the nearest pirate hunts the convoy",
            []
            {
                const CKonvoi* convoy = PlayerConvoy();
                std::uint16_t nearest = 0xFFFF;
                std::int64_t best = INT64_MAX;
                for (std::uint16_t k = 0; k < World::GetKonvoiTableSize(); ++k)
                {
                    const CKonvoi* pirate = World::GetLiveKonvoi(k);
                    if (!pirate || pirate->GetBattleKind() != CONVOY_PIRATE || pirate->town != 255)
                        continue;
                    const std::int64_t dx = pirate->WholeX() - convoy->WholeX();
                    const std::int64_t dy = pirate->WholeY() - convoy->WholeY();
                    if (dx * dx + dy * dy < best)
                    {
                        best = dx * dx + dy * dy;
                        nearest = k;
                    }
                }
                CommandRecord follow;
                follow.Reset();
                follow.type = CmdConvoyFollow;
                follow.a1 = nearest;
                follow.SetU16(8, static_cast<std::uint16_t>(Player()->firstKonvoi));
                GetNetGame().EnqueueCommand(follow);
            })
        .Hold(SDL_SCANCODE_SPACE)
        // On the way a pirate attacks: the battle's preparation dialog opens.
        .WaitFor("PrepareSeabattle", 3000)
        .Release(SDL_SCANCODE_SPACE)
        .WaitFrames(10)
        .Screenshot("battle_preparation", {{"PR_Back", 300, 300, NPlay::LookColour(NSampleWorld::ELook::Panel)}});
}

// What the run opens that the sample data does not have yet: the chart's target cross, and the island map's bump
// environment, which the map view reads from the disk beside the archives.
const std::vector<std::string> kNotInTheSampleYet = {"Seekarte_Kreuz.anim", "Env.raw"};

class GamePlay : public NPlay::PlayTest
{
};
} // namespace

TEST_F(GamePlay, ANewGameTradesInItsTownAndSailsIntoABattle)
{
    NPlay::CAssetAudit audit;
    NPlay::CPlayRun run(Settings("game"));
    NPlay::CPlayScript script;
    const auto before = std::make_shared<SBefore>();
    NewGame(script);
    Logbook(script);
    Trade(script, before);
    Sail(script, before);
    script.Do("quit", [] { CInGameController::Get()->SetMenuMode(6); });
    EXPECT_EQ(run.Run(script), 0);
    EXPECT_TRUE(run.Finished());
    ExpectCleanRun(audit, kNotInTheSampleYet);
}
