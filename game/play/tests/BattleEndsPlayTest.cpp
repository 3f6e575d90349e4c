// The sea battle of a game of the sample world fought to each of its ends, as the player fights it: the player's
// ship sunk or taken by boarding, the enemy sunk or taken (with the transfer of its goods and ships after the
// battle), the enemy fleeing, the player escaping, and a town attacked from the sea and given up. Each end goes back
// to the chart, whose clock runs on, and leaves the money, ships, crew and cargo the game's rules give for it.
#include "PlayFixture.h"
#include "PlayGame.h"
#include "PirateChase.h"

#include "BattleLoot.h"
#include "BattleShip.h"
#include "CInGameController.h"
#include "CommandRecord.h"
#include "CommandType.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "NetGame.h"
#include "Schiff.h"
#include "SeaBattle.h"
#include "SeaBattleView.h"
#include "SeaListHead.h"
#include "SideMenuScreen.h"
#include "SidemenuKonvoiScreen.h"
#include "SchiffsListeScreen.h"
#include "Stadt.h"
#include "TextBox.h"
#include "World.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace
{
using NPlay::InGame;
using NPlay::Player;
using NPlay::PlayerConvoy;
using NPlay::ShownBattle;
using NPlay::SideShip;

// The player's house and convoy at one moment.
struct SHolding
{
    std::int32_t money = 0;
    std::uint8_t ships = 0;
    std::int32_t crew = 0;
    decltype(CKonvoi::cargo) cargo{};
    GameTime time = 0;

    static SHolding Now()
    {
        SHolding h;
        const CKonvoi* convoy = PlayerConvoy();
        h.money = Player() ? Player()->money : 0;
        if (convoy)
        {
            h.ships = static_cast<std::uint8_t>(convoy->GetShips().size());
            h.crew = convoy->crew;
            h.cargo = convoy->cargo;
        }
        h.time = World::GetGameTime();
        return h;
    }
    std::int64_t Cargo() const
    {
        std::int64_t sum = 0;
        for (std::int32_t amount : cargo)
            sum += amount;
        return sum;
    }
};

void Print(const char* what, const SHolding& h)
{
    if (!std::getenv("VENDRAL_PLAY_LINES"))
        return;
    std::fprintf(stderr, "%s: money %d ships %u crew %d cargo %lld time %u\n", what, h.money, h.ships, h.crew,
                 static_cast<long long>(h.Cargo() / 1000), static_cast<unsigned>(h.time));
}

// What an end started from and what it left.
struct SEnd
{
    SHolding before;
    SHolding after;
    BattleLoot loot;
    decltype(CKonvoi::cargo) enemyCargo{};
    std::uint8_t afterShipType = 255;
    GameTime chartTime = 0;
    std::uint8_t homeTown = 255;
};

using ShipsRig = std::function<void(CSchiff& own, CSchiff& enemy)>;

// The pirate nearest to the player's convoy comes up with it where it sails and attacks it, as a hunter that
// reaches its prey does; the rig makes the two ships what the end needs.
void BringThePirate(const ShipsRig& rig, SEnd& end)
{
    CKonvoi* convoy = PlayerConvoy();
    CKonvoi* pirate = convoy ? NPlay::NearestPirate(*convoy) : nullptr;
    ASSERT_NE(pirate, nullptr) << "a pirate at sea";
    CSchiff* own = World::GetLiveSchiff(convoy->firstShip);
    CSchiff* enemy = World::GetLiveSchiff(pirate->firstShip);
    ASSERT_TRUE(own && enemy);
    rig(*own, *enemy);
    end.enemyCargo = pirate->cargo;
    pirate->Unlink();
    pirate->x = convoy->x;
    pirate->y = convoy->y;
    pirate->InsertSorted(&g_SeaList);
    pirate->followTarget = convoy->index;
    ASSERT_NE(World::CreateSeaBattle(pirate->index, convoy->index, 0xFFFF), World::None16);
}

// A battle ship of a side still in the fight, for what the fight does to it.
BattleShip* PartyBattleShip(bool enemy)
{
    const SeaBattle* battle = ShownBattle();
    return battle ? const_cast<BattleShip*>(SideShip(*battle, enemy)) : nullptr;
}

// The player's ship turns its side to the enemy: a course across the line between them.
bool AbeamPoint(POINT& point)
{
    float ox = 0.0f, oy = 0.0f, ex = 0.0f, ey = 0.0f;
    if (!NPlay::SidesOnDisplay(ox, oy, ex, ey))
        return false;
    const float length = std::max(1.0f, std::hypot(ex - ox, ey - oy));
    for (const float turn : {150.0f, -150.0f})
    {
        point = {static_cast<LONG>(std::lround(ox - (ey - oy) * turn / length)),
                 static_cast<LONG>(std::lround(oy + (ex - ox) * turn / length))};
        if (point.x >= 0 && point.y >= 0 && point.x < 768 && point.y < 768)
            return true;
    }
    return false;
}

// The fight is over: the battle waits for its results or is gone.
bool FightOver()
{
    const SeaBattle* battle = ShownBattle();
    return !battle || battle->GetState() >= SEABATTLE_STATE_RESULTS;
}

// The player's orders, round after round with fast-forward held, until the condition holds.
void FightOn(NPlay::CPlayScript& script, const std::string& what, std::function<bool()> until,
             const NPlay::CPlayScript& orders, int rounds)
{
    script.Hold(SDL_SCANCODE_SPACE).Repeat(what, std::move(until), rounds, orders).Release(SDL_SCANCODE_SPACE);
}

// Waiting, round after round of 25 frames.
NPlay::CPlayScript Waiting()
{
    NPlay::CPlayScript wait;
    wait.WaitFrames(25);
    return wait;
}

// The numpad's minus takes the sails in, step by step, until the ship lies still.
void LowerTheSails(NPlay::CPlayScript& script)
{
    for (int i = 0; i < 4; ++i)
        script.Press(SDL_SCANCODE_KP_MINUS);
}

// The side menu's convoy panel on the chart shows the convoy's crew.
bool PanelShowsTheCrew()
{
    const CSideMenuScreen* side = CInGameController::Get()->GetSideMenu();
    const CSidemenuKonvoiScreen* panel = side ? side->GetConvoyPanel() : nullptr;
    const auto* crew =
        panel ? dynamic_cast<const NK2dLib::CTextBox*>(panel->FindControl("SM_Konvoi_Besatzung")) : nullptr;
    const std::string expected = std::to_string(PlayerConvoy()->crew);
    return crew && panel->GetMode() == 0 && crew->GetText() == std::u16string(expected.begin(), expected.end());
}

class BattleEnd : public NPlay::PlayTest
{
protected:
    // The saved game loaded from the title, the convoy out of its home town on the chart with the clock running,
    // with goods in the hold.
    void SailOut(NPlay::CPlayScript& script)
    {
        NPlay::CPlayScript answer;
        answer.ClickAt("the notice's answer", NPlay::ParchmentAnswerCentre).WaitFrames(3);
        NPlay::LoadFromTheTitle(script, "the saved game", NPlay::FirstSaveRow);
        script.WaitUntil("in the town", InGame, 600)
            .WaitFrames(5)
            .Do("the home town", [end = m_end] { end->homeTown = PlayerConvoy()->town; })
            .Press(SDL_SCANCODE_BACKSPACE)
            .WaitUntil("the chart",
                       [] { return CInGameController::Get()->GetMode() == 0 && PlayerConvoy()->town == 255; }, 120)
            .WaitFrames(5)
            .Repeat("no notice", [] { return !NPlay::IsOpen("Pergament"); }, 4, answer);
        Resume(script);
        script.Do("goods in the hold",
                  []
                  {
                      PlayerConvoy()->AddCargo(0, 20000);
                      PlayerConvoy()->AddCargo(3, 19000);
                  })
            .Do("what the convoy has", [end = m_end] { end->before = SHolding::Now(); });
    }

    static void Resume(NPlay::CPlayScript& script)
    {
        NPlay::CPlayScript resume;
        resume.Press(SDL_SCANCODE_PAUSE).WaitFrames(3);
        script.Repeat("the clock running", [] { return GetNetGame().IsRunning(); }, 4, resume);
    }

    // The pirate attacks; the player fights, and the battle opens paused for the first orders, which the player
    // ends.
    void Fight(NPlay::CPlayScript& script, const ShipsRig& rig)
    {
        script.Do("the pirate comes up", [rig, end = m_end] { BringThePirate(rig, *end); })
            .WaitFor("PrepareSeabattle", 60)
            .WaitFrames(3)
            .Click("PR_Angreifen2")
            .WaitGone("PrepareSeabattle")
            .WaitUntil("the battle view", [] { return ShownBattle() != nullptr; }, 100)
            .WaitFrames(20)
            .Press(SDL_SCANCODE_PAUSE)
            .WaitUntil("the battle running", [] { return GetNetGame().IsRunning(); }, 30);
    }

    // The loser's end screen with what was lost, and its OK.
    void EndScreen(NPlay::CPlayScript& script, const std::string& picture)
    {
        script.Do("what was taken", [end = m_end] { end->loot = ShownBattle()->loot; })
            .WaitFrames(5)
            .Screenshot(picture, {{"BE_Back", 4, 4, NPlay::LookColour(NSampleWorld::ELook::Panel)},
                                  {"BE_Frame2", 4, 4, NPlay::LookColour(NSampleWorld::ELook::Frame)}})
            .Click("BE_Ok")
            .WaitGone("OpenSeabattleLostControl");
    }

    // Back on the chart, the clock running on: the date moves.
    void OnTheChart(NPlay::CPlayScript& script, const std::string& picture)
    {
        script.WaitUntil("back on the chart", NPlay::BackOnTheChart, 200)
            .Check("the convoy's panel shows its crew from the chart's first frame", PanelShowsTheCrew)
            .WaitFrames(5)
            .Screenshot(picture, {{"SMK_Back", 250, 4, NPlay::LookColour(NSampleWorld::ELook::Panel)}});
        NPlay::CPlayScript answer;
        answer.ClickAt("the notice's answer", NPlay::ParchmentAnswerCentre).WaitFrames(3);
        script.Repeat("no notice", [] { return !NPlay::IsOpen("Pergament"); }, 4, answer);
        Resume(script);
        script.Do("the chart's time", [end = m_end] { end->chartTime = World::GetGameTime(); })
            .WaitFrames(40)
            .Check("the date moves", [end = m_end] { return World::GetGameTime() > end->chartTime; })
            .Do("what the convoy has now",
                [end = m_end]
                {
                    end->after = SHolding::Now();
                    const CSchiff* ship = PlayerConvoy() ? World::GetLiveSchiff(PlayerConvoy()->firstShip) : nullptr;
                    end->afterShipType = ship ? ship->type : 255;
                    Print("before", end->before);
                    Print("after", end->after);
                });
    }

    void Play(NPlay::CPlayScript& script, const std::string& pictures)
    {
        NPlay::SaveANewGame(m_folder.Path(), "battle", 1);
        if (HasFatalFailure())
            return;
        script.Do("quit", [] { CInGameController::Get()->SetMenuMode(6); });
        NPlay::CPlayRun run(Settings(pictures, false));
        EXPECT_EQ(run.Run(script), 0);
        EXPECT_TRUE(run.Finished());
        if (std::getenv("VENDRAL_PLAY_LINES"))
            std::fprintf(stderr, "frames %d\n", run.Frames());
    }

    // Hits on the hull cost a share of the cargo, ware by ware; nothing is gained.
    void ExpectNoWareGained() const
    {
        for (std::size_t ware = 0; ware < m_end->after.cargo.size(); ++ware)
        {
            EXPECT_GE(m_end->after.cargo[ware], 0) << ware;
            EXPECT_LE(m_end->after.cargo[ware], m_end->before.cargo[ware]) << ware;
        }
    }

    // A house whose last ship is lost is shipwrecked: a lifeboat, empty, and no money left.
    void ExpectTheLosersLot() const
    {
        const SEnd& end = *m_end;
        EXPECT_EQ(end.after.ships, 1);
        EXPECT_EQ(end.afterShipType, SCHIFF_RETTUNGSBOOT);
        EXPECT_EQ(end.after.Cargo(), 0);
        EXPECT_EQ(end.after.crew, 0);
        EXPECT_EQ(end.after.money, 0);
    }

    std::shared_ptr<SEnd> m_end = std::make_shared<SEnd>();
};
} // namespace

TEST_F(BattleEnd, ThePlayersShipSinks)
{
    NPlay::CPlayScript script;
    SailOut(script);
    // A hull shot through in an earlier fight: the pirate's next hits sink her.
    Fight(script, [](CSchiff& own, CSchiff&) { own.hull = 65536; });
    LowerTheSails(script);
    FightOn(script, "the end screen", [] { return NPlay::IsOpen("OpenSeabattleLostControl"); }, Waiting(), 40);
    EndScreen(script, "sunk_end_screen");
    OnTheChart(script, "sunk_chart");
    Play(script, "battle_sunk");
    ExpectTheLosersLot();
    EXPECT_EQ(m_end->loot.money, 0) << "a sunk ship leaves no booty";
}

TEST_F(BattleEnd, ThePlayersShipIsTakenByBoarding)
{
    NPlay::CPlayScript script;
    SailOut(script);
    // Eight men against forty: the pirate boards a ship lying still.
    Fight(script,
          [](CSchiff& own, CSchiff&)
          {
              own.crew = 8;
              PlayerConvoy()->crew = 8;
          });
    LowerTheSails(script);
    FightOn(script, "the end screen", [] { return NPlay::IsOpen("OpenSeabattleLostControl"); }, Waiting(), 40);
    EndScreen(script, "boarded_end_screen");
    OnTheChart(script, "boarded_chart");
    Play(script, "battle_boarded");
    ExpectTheLosersLot();
    // The booty of a one-ship convoy: nearly all the money, which the end screen shows as taken.
    EXPECT_GT(m_end->loot.money, m_end->before.money * 9 / 10);
    EXPECT_LE(m_end->loot.money, m_end->before.money);
}

TEST_F(BattleEnd, TheEnemyIsSunk)
{
    NPlay::CPlayScript script;
    SailOut(script);
    // A pirate shot through and short of men, too weak to withdraw from a stronger ship: it fights to the end.
    Fight(script,
          [](CSchiff&, CSchiff& enemy)
          {
              enemy.hull = 65536;
              enemy.crew = 12;
          });
    NPlay::CPlayScript broadside;
    broadside.ClickAt("across the enemy's line", AbeamPoint, SDL_BUTTON_RIGHT)
        .WaitFrames(10)
        .ClickAt("fire", [](POINT& point) { return NPlay::ShipPoint(false, point); })
        .WaitFrames(10);
    FightOn(script, "the enemy sinking", [] { return PartyBattleShip(true) == nullptr; }, broadside, 60);
    FightOn(script, "the fight over", FightOver, Waiting(), 20);
    OnTheChart(script, "enemy_sunk_chart");
    Play(script, "battle_enemy_sunk");
    const SEnd& end = *m_end;
    EXPECT_EQ(end.after.money, end.before.money);
    EXPECT_EQ(end.after.ships, 1);
    EXPECT_EQ(end.afterShipType, SCHIFF_BRIGG);
    EXPECT_GT(end.after.crew, 0);
    EXPECT_LE(end.after.crew, end.before.crew);
    ExpectNoWareGained();
}

TEST_F(BattleEnd, TheEnemyIsTakenByBoarding)
{
    NPlay::CPlayScript script;
    SailOut(script);
    Fight(script, [](CSchiff&, CSchiff& enemy) { enemy.crew = 10; });
    // Its rigging shot away, the pirate cannot run from the ship that boards it.
    script.Do("the enemy's rigging shot away", [] { PartyBattleShip(true)->sailPoints = 0; })
        .Do("the order to board", [] { CInGameController::Get()->SetControlledShipsFlag(true); });
    NPlay::CPlayScript close;
    close
        .ClickAt("at the enemy",
                 [](POINT& point) { return NPlay::ShipPoint(true, point) || NPlay::SteerPoint(point); },
                 SDL_BUTTON_RIGHT)
        .WaitFrames(10);
    FightOn(script, "the fight over", FightOver, close, 100);
    script.WaitFor("Pergament", 60)
        .WaitFrames(5)
        .Screenshot("prize_victory",
                    {{"S0000_Pergament_Allgemein_BG", 40, 120, NPlay::LookColour(NSampleWorld::ELook::Field)}})
        .Click("S0000_Pergament_Allgemein_Sub_2Buttons_Btn_1")
        .WaitFor("OpenTransfer", 100)
        .WaitFrames(10)
        .Screenshot("prize_transfer", {})
        .Click("ZC_Verlassen")
        .WaitGone("OpenTransfer");
    OnTheChart(script, "prize_chart");
    Play(script, "battle_prize");
    const SEnd& end = *m_end;
    EXPECT_EQ(end.after.money, end.before.money);
    EXPECT_EQ(end.after.ships, 2) << "the prize sails with the convoy";
    for (std::size_t ware = 0; ware < end.after.cargo.size(); ++ware)
        EXPECT_LE(end.after.cargo[ware], end.before.cargo[ware] + end.enemyCargo[ware]) << ware;
}

TEST_F(BattleEnd, TheEnemyFlees)
{
    NPlay::CPlayScript script;
    SailOut(script);
    // Five men cannot fight a ship of thirty: the pirate withdraws and sails out of the battle.
    Fight(script, [](CSchiff&, CSchiff& enemy) { enemy.crew = 5; });
    LowerTheSails(script);
    FightOn(script, "the battle gone", [] { return ShownBattle() == nullptr; }, Waiting(), 60);
    OnTheChart(script, "flee_chart");
    Play(script, "battle_flee");
    const SEnd& end = *m_end;
    EXPECT_EQ(end.after.money, end.before.money);
    EXPECT_EQ(end.after.ships, 1);
    EXPECT_EQ(end.after.crew, end.before.crew);
    ExpectNoWareGained();
}

TEST_F(BattleEnd, ThePlayerEscapes)
{
    NPlay::CPlayScript script;
    SailOut(script);
    Fight(script, [](CSchiff&, CSchiff&) {});
    // The player's ship holds its course at full sail out of the battle.
    FightOn(script, "the escape's notice", [] { return NPlay::IsOpen("Pergament"); }, Waiting(), 60);
    script.WaitFrames(5)
        .Screenshot("escape_notice",
                    {{"S0000_Pergament_Allgemein_BG", 40, 120, NPlay::LookColour(NSampleWorld::ELook::Field)}})
        .ClickAt("the notice's answer", NPlay::ParchmentAnswerCentre);
    OnTheChart(script, "escape_chart");
    Play(script, "battle_escape");
    const SEnd& end = *m_end;
    EXPECT_EQ(end.after.money, end.before.money);
    EXPECT_EQ(end.after.ships, 1);
    EXPECT_GT(end.after.crew, 0);
    EXPECT_LE(end.after.crew, end.before.crew);
    ExpectNoWareGained();
}
namespace
{
// The town's towers still standing, and their hull points together.
struct STowers
{
    int standing = 0;
    std::int64_t hull = 0;

    static STowers Now()
    {
        STowers towers;
        const SeaBattle* battle = ShownBattle();
        for (std::uint32_t slot = 0; battle && slot < SeaBattleBase::SlotCount; ++slot)
        {
            const BattleShip* ship = battle->GetShip(slot);
            const CSchiff* record = ship ? World::GetLiveSchiff(ship->shipIndex & 0xFFFF) : nullptr;
            if (!record || ship->GetType() != SCHIFF_KANONENTURM)
                continue;
            towers.standing += (ship->flags & (BATTLESHIP_GONE | BATTLESHIP_SINKING)) == 0 ? 1 : 0;
            towers.hull += record->hull;
        }
        return towers;
    }
};

// Every tower of the shown battle stands where the town's coast puts it.
bool TowersPlaced()
{
    const SeaBattle* battle = ShownBattle();
    int towers = 0;
    for (std::uint32_t slot = 0; battle && slot < SeaBattleBase::SlotCount; ++slot)
        if (const BattleShip* ship = battle->GetShip(slot); ship && ship->GetType() == SCHIFF_KANONENTURM)
        {
            if (ship->towerPlaced == 0)
                return false;
            ++towers;
        }
    return towers > 0;
}

// The tower standing nearest to the player's ship, and its distance in the arena.
const BattleShip* NearestTower(std::int32_t& distance)
{
    const SeaBattle* battle = ShownBattle();
    const BattleShip* own = battle ? SideShip(*battle, false) : nullptr;
    const BattleShip* nearest = nullptr;
    distance = INT32_MAX;
    for (std::uint32_t slot = 0; own && slot < SeaBattleBase::SlotCount; ++slot)
        if (const BattleShip* ship = battle->GetShip(slot);
            ship && ship->side != own->side && (ship->flags & (BATTLESHIP_GONE | BATTLESHIP_SINKING)) == 0)
        {
            const std::int32_t d = static_cast<std::int32_t>(
                std::lround(std::hypot(static_cast<double>((ship->x >> 16) - (own->x >> 16)),
                                       static_cast<double>((ship->y >> 16) - (own->y >> 16)))));
            if (d < distance)
            {
                distance = d;
                nearest = ship;
            }
        }
    return nearest;
}

std::int32_t TowerDistance()
{
    std::int32_t distance = INT32_MAX;
    NearestTower(distance);
    return distance;
}

// From afar a course at the nearest tower; near it, one across the line to it, which takes the ship past the
// towers with a broadside to them.
bool PastTheTowersPoint(POINT& point)
{
    std::int32_t distance = 0;
    const BattleShip* tower = NearestTower(distance);
    const SeaBattle* battle = ShownBattle();
    const BattleShip* own = battle ? SideShip(*battle, false) : nullptr;
    if (!tower || !own)
        return false;
    float ox = 0.0f, oy = 0.0f, tx = 0.0f, ty = 0.0f;
    g_pSeaBattleView->BattleToScreen(*own, ox, oy);
    g_pSeaBattleView->BattleToScreen(*tower, tx, ty);
    const float length = std::max(1.0f, std::hypot(tx - ox, ty - oy));
    if (distance > 380)
    {
        const float step = std::min(length, 250.0f);
        point = {static_cast<LONG>(std::lround(ox + (tx - ox) * step / length)),
                 static_cast<LONG>(std::lround(oy + (ty - oy) * step / length))};
    }
    else
        point = {static_cast<LONG>(std::lround(ox - (ty - oy) * 150.0f / length)),
                 static_cast<LONG>(std::lround(oy + (tx - ox) * 150.0f / length))};
    return true;
}

// The ship choice list's first row, where the player picks the ship.
bool ShipRowPoint(POINT& point)
{
    const CSchiffsListeScreen* list = CInGameController::Get()->GetShipList();
    return list && !list->GetRows().empty() &&
           NPlay::DrawableCentre(list->GetRows().front()->parts[CSchiffsListeScreen::PartBackground], point);
}

bool ShipListOpen()
{
    return CInGameController::Get()->GetShipList() != nullptr;
}
} // namespace

// A town attacked from the sea: the player's ship sails at the town's cannon towers firing its broadsides, and
// past them out of the battle. The round is lost with the ship left, so the battle starts again at the ship
// choice; the player chooses the ship, fights the next round the same way, and at the next choice gives the
// attack up.
TEST_F(BattleEnd, ATownBattleIsFoughtToItsEnd)
{
    struct STownEnd
    {
        std::uint8_t town = 255;
        std::uint16_t strength = 0;
        std::uint8_t nation = 255;
        STowers start;
        STowers firstRound;
        bool restarted = false;
        std::uint8_t nationAfter = 254;
    };
    auto town = std::make_shared<STownEnd>();
    NPlay::CPlayScript script;
    SailOut(script);
    NPlay::CPlayScript course;
    course
        .ClickAt(
            "a course at the next town",
            [end = m_end](POINT& point)
            {
                const CStadt* next = World::GetStadt(NPlay::NearestTown(end->homeTown));
                return next && NPlay::ChartPoint(next->WholeX(), next->WholeY(), point);
            },
            SDL_BUTTON_RIGHT)
        .WaitFrames(30);
    script.Hold(SDL_SCANCODE_SPACE)
        .Repeat(
            "at the town", [] { return NPlay::IsOpen("OpenTownEntrance"); }, 20, course)
        .Release(SDL_SCANCODE_SPACE)
        .Do("the town",
            [town, end = m_end]
            {
                town->town = NPlay::NearestTown(end->homeTown);
                const CStadt* attacked = World::GetStadt(town->town);
                town->strength = attacked->strengthLevel;
                town->nation = attacked->nation;
            })
        .WaitFrames(5)
        .Screenshot("town_entrance", {{"TE_BG", 4, 4, NPlay::LookColour(NSampleWorld::ELook::Panel)}})
        .Click("TE_Btn_03")
        .WaitUntil(
            "the town battle", [] { return ShownBattle() != nullptr && ShownBattle()->IsTownBattle(); }, 100)
        .WaitFrames(20)
        .Press(SDL_SCANCODE_PAUSE)
        .WaitUntil(
            "the battle running", [] { return GetNetGame().IsRunning(); }, 30);
    FightOn(script, "the towers placed", TowersPlaced, Waiting(), 4);
    script.Do("the towers at the start", [town] { town->start = STowers::Now(); }).Screenshot("town_battle", {});
    // Fire at every round; at the towers from afar, then across their line with the sails shortened, until the
    // ship has sailed past them out of the battle.
    NPlay::CPlayScript orders;
    // A click anywhere in the battle fires the player's ship.
    orders
        .ClickAt("fire",
                 [](POINT& point)
                 {
                     point = {384, 384};
                     return true;
                 })
        .WaitFrames(3)
        .ClickAt("at the towers or across their line", PastTheTowersPoint, SDL_BUTTON_RIGHT)
        .WaitFrames(22);
    const auto round = [&](const std::string& what)
    {
        FightOn(
            script, what + ": near the towers", [] { return TowerDistance() < 480 || FightOver(); }, orders, 30);
        script.Press(SDL_SCANCODE_KP_MINUS).Press(SDL_SCANCODE_KP_MINUS);
        FightOn(script, what + ": over", FightOver, orders, 30);
        script.WaitFor("Pergament", 60).WaitFrames(5);
    };
    round("the first round");
    script.Do("the towers after the first round", [town] { town->firstRound = STowers::Now(); })
        .Screenshot("town_round_lost",
                    {{"S0000_Pergament_Allgemein_BG", 40, 120, NPlay::LookColour(NSampleWorld::ELook::Field)}})
        .ClickAt("the notice's answer", NPlay::ParchmentAnswerCentre)
        .WaitUntil("the ship choice", ShipListOpen, 60)
        .WaitFrames(5)
        .Screenshot("town_ship_choice", {{"S0000_Background_06", 4, 4, NPlay::LookColour(NSampleWorld::ELook::Panel)}})
        .ClickAt("the ship", ShipRowPoint)
        .WaitUntil(
            "the choice made", [] { return !ShipListOpen(); }, 30)
        .WaitUntil(
            "the next round", [] { return ShownBattle() && ShownBattle()->GetState() == SEABATTLE_STATE_RUNNING; }, 60)
        .Do("a round again", [town] { town->restarted = ShownBattle()->restarted != 0; });
    Resume(script);
    round("the second round");
    script.ClickAt("the notice's answer", NPlay::ParchmentAnswerCentre)
        .WaitUntil("the ship choice again", ShipListOpen, 60)
        .WaitFrames(5)
        .Click("SL_Close")
        .WaitUntil(
            "the attack given up", [] { return !ShipListOpen(); }, 30)
        .Do("the town's nation", [town] { town->nationAfter = World::GetStadt(town->town)->nation; });
    OnTheChart(script, "town_chart");
    Play(script, "battle_town");
    if (std::getenv("VENDRAL_PLAY_LINES"))
        std::fprintf(stderr, "towers %d, hull %lld at the start, %d and %lld after the first round\n",
                     town->start.standing, static_cast<long long>(town->start.hull >> 16), town->firstRound.standing,
                     static_cast<long long>(town->firstRound.hull >> 16));
    const SEnd& end = *m_end;
    EXPECT_TRUE(town->restarted) << "a round lost with the ship left starts again at the ship choice";
    EXPECT_EQ(town->start.standing, static_cast<int>(town->strength));
    EXPECT_LT(town->firstRound.hull, town->start.hull) << "the broadsides hit the towers";
    EXPECT_EQ(town->nationAfter, town->nation) << "a town given up stays its nation's";
    EXPECT_EQ(end.after.money, end.before.money);
    EXPECT_EQ(end.after.ships, 1);
    EXPECT_EQ(end.afterShipType, SCHIFF_BRIGG);
    EXPECT_GT(end.after.crew, 0);
    EXPECT_LE(end.after.crew, end.before.crew);
    ExpectNoWareGained();
}
