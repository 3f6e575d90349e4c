// A new game's first weeks and its first year as a player plays them: out of the home town, along a round of the
// nearest towns, in at each one's entrance and out by its jetty, a trade in each, every convoy met let pass. The
// crew stays whole, the cash is what the trades left, and a convoy let pass is met again only after it was out of
// sight. The sea is sailed at the game's top speed with the simulated clock in longer frames: the normal clock's
// whole step each frame.
#include "k2d/Src/Messages.h"

#include "PlayFixture.h"
#include "PlayGame.h"

#include "CInGameController.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "NetGame.h"
#include "NotificationQueue.h"
#include "BattleTableEntry.h"
#include "Schiff.h"
#include "Stadt.h"
#include "World.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Named: the unity build puts this file beside the other runs' own helpers.
namespace NFirstYearPlay
{
using NPlay::InGame;
using NPlay::Player;
using NPlay::PlayerConvoy;

constexpr const char* kEncounter = "OpenPrepareSeabattleControl";
constexpr const char* kEntrance = "OpenTownEntrance";
// The top game speed's normal step: 16 ticks of 15 ms, the most one frame's step takes.
constexpr DWORD kSeaFrame = 16 * 15;
// Beyond this a convoy is out of sight of the player's (the encounters' range, 300, and a margin).
constexpr std::int64_t kOutOfSight = 310;

std::int32_t Sailors()
{
    const CKonvoi* convoy = PlayerConvoy();
    std::int32_t crew = convoy ? convoy->spareCrew : 0;
    for (const CSchiff* ship : convoy ? convoy->GetShips() : std::vector<CSchiff*>{})
        crew += ship->crew;
    return crew;
}

std::int32_t FullCrew()
{
    std::int32_t wanted = 0;
    for (const CSchiff* ship : PlayerConvoy()->GetShips())
        wanted += CSchiff::TypeValues(ship->type).maxCrew;
    return wanted;
}

// What the run has seen so far.
struct SLedger
{
    GameTime start = 0;
    std::int32_t startMoney = 0;
    std::int32_t traded = 0;
    std::int32_t trades = 0;
    std::int32_t moneyBefore = 0;
    std::uint32_t ware = 0;
    std::int32_t cargoBefore = 0;
    std::vector<std::uint8_t> route;
    std::size_t leg = 0;
    std::int32_t dialogs = 0;
    // Each convoy met and let pass: whether it has been out of sight since.
    std::map<std::uint16_t, bool> letPass;
    std::vector<std::string> repeats;
    std::int32_t crewLow = 1 << 30;
    // The voyage's frames, and whether a dialog's answer is on its way.
    std::int32_t sailFrames = 0;
    bool answering = false;
    bool encounterSeen = false;
};

// The other party of the sea battle the encounter dialog stands for.
std::uint16_t MetConvoy()
{
    const CKonvoi* own = PlayerConvoy();
    for (std::uint16_t slot = 0; own && slot < 512; ++slot)
        if (const BattleTableEntry* battle = World::GetSeaBattle(slot))
            for (std::uint8_t party = 0; party < 2; ++party)
                if (battle->GetPartyConvoy(party) == own->index)
                    return battle->GetPartyConvoy(1 - party);
    return 0xFFFF;
}

// The round of towns: the home town's nearest, then each time the nearest not yet in the round.
std::vector<std::uint8_t> Round(std::uint8_t home, std::size_t towns)
{
    std::vector<std::uint8_t> round;
    std::uint8_t at = home;
    while (round.size() < towns)
    {
        std::vector<std::uint8_t> passed = round;
        passed.push_back(home);
        const std::uint8_t best = NPlay::NearestTown(at, passed);
        round.push_back(best);
        at = best;
    }
    return round;
}

void NewGame(NPlay::CPlayScript& script)
{
    script.WaitFor("Hauptmenu")
        .WaitFrames(3)
        .Screenshot("title", {{"HM_Back", 200, 20, NPlay::LookColour(NSampleWorld::ELook::Panel)}})
        .Click("HM_BT_SinglePlayer")
        .WaitFor("PublicSettings")
        .WaitFrames(3)
        .Screenshot("scenario", {{"EM_DescField", 4, 4, NPlay::LookColour(NSampleWorld::ELook::Field)}})
        .Click("EM_Weiter")
        .WaitFor("PrivateSettings")
        .WaitFrames(40)
        .Screenshot("player", {{"PM_VornameField", 2, 2, NPlay::LookColour(NSampleWorld::ELook::Field)}})
        .Click("PM_Weiter")
        .WaitFor("GameStart")
        .WaitFrames(10)
        .Screenshot("game_start", {})
        .WaitUntil("in the game", InGame, 3000)
        .WaitFrames(30)
        .Screenshot("home_town", {});
}

// Ten units bought of the town's first ware with ten on sale that is no ration, after ten sold of the last town's
// purchase.
void Trade(NPlay::CPlayScript& script, const std::shared_ptr<SLedger>& ledger, bool sell, const std::string& shot)
{
    const auto note = [ledger]
    {
        ledger->traded += Player()->money - ledger->moneyBefore;
        ++ledger->trades;
    };
    const auto arrow = [ledger](const char* side)
    {
        return [ledger, side](POINT& point)
        {
            char name[40];
            std::snprintf(name, sizeof name, "Warenhandel_%s_%02u", side, ledger->ware + 1);
            return NPlay::ControlCentre(name, point);
        };
    };
    script
        .Do("the market's trading centre",
            []
            {
                CInGameController::Get()->OpenHandelZentrale(Player()->firstKonvoi, PlayerConvoy()->town,
                                                             GetNetGame().GetLocalTraderIndex());
            })
        .WaitFor("ZC_Btn_0")
        .WaitFrames(3)
        .Click("ZC_Btn_0")
        .WaitFor("WarenHandel")
        .Click("S0000_Warenhandel_Anzahl_10_Btn")
        .WaitFrames(3);
    if (sell)
        script
            .Do("what the sale starts from",
                [ledger]
                {
                    ledger->moneyBefore = Player()->money;
                    ledger->cargoBefore = PlayerConvoy()->cargo[ledger->ware];
                })
            .Check("the last purchase aboard", [ledger] { return ledger->cargoBefore >= 10000; })
            .ClickAt("the ware's arrow to the town", arrow("Links"))
            .WaitUntil("the sale", [ledger] { return PlayerConvoy()->cargo[ledger->ware] != ledger->cargoBefore; }, 20)
            .Do("the sale's money", note)
            .Check("10 units sold", [ledger] { return PlayerConvoy()->cargo[ledger->ware] == ledger->cargoBefore - 10000; });
    script
        .Do("what the purchase starts from",
            [ledger]
            {
                const CStadt* town = World::GetStadt(PlayerConvoy()->town);
                // Past the rations (wares 0 to 4), which the crew eats and drinks at sea.
                ledger->ware = 5;
                while (ledger->ware < 18 && town->stock.amount[ledger->ware] < 10000)
                    ++ledger->ware;
                ledger->moneyBefore = Player()->money;
                ledger->cargoBefore = PlayerConvoy()->cargo[ledger->ware];
            })
        .ClickAt("the ware's arrow to the convoy", arrow("Rechts"))
        .WaitUntil("the purchase", [ledger] { return PlayerConvoy()->cargo[ledger->ware] != ledger->cargoBefore; }, 20)
        .Do("the purchase's money", note)
        .Check("10 units bought", [ledger] { return PlayerConvoy()->cargo[ledger->ware] == ledger->cargoBefore + 10000; })
        .WaitFrames(3);
    if (!shot.empty())
        script.Screenshot(shot, {});
    script.Click("ZC_Verlassen").WaitGone("WarenHandel");
}

bool CrewAndCashHold(const SLedger& ledger)
{
    return Sailors() == FullCrew() && Player()->money == ledger.startMoney + ledger.traded;
}

// The town whose entrance asks what the convoy is to do, or 255.
std::uint8_t EntranceTown()
{
    const NotificationQueue& queue = GetNetGame().GetNotifications();
    if (!NPlay::IsOpen(kEntrance) || queue.IsEmpty() || queue.Front().kind != 47)
        return 255;
    return static_cast<std::uint8_t>(queue.Front().b);
}

// Every frame at sea: a convoy let pass that leaves sight may be met again.
void WatchSight(SLedger& ledger)
{
    const CKonvoi* own = PlayerConvoy();
    for (auto& [convoy, away] : ledger.letPass)
    {
        const CKonvoi* other = World::GetLiveKonvoi(convoy);
        const std::int64_t dx = other ? other->WholeX() - own->WholeX() : kOutOfSight;
        const std::int64_t dy = other ? other->WholeY() - own->WholeY() : kOutOfSight;
        away = away || !other || World::GetStadt(other->town) || dx * dx + dy * dy > kOutOfSight * kOutOfSight;
    }
    ledger.crewLow = std::min(ledger.crewLow, Sailors());
}

// The display point of a course towards a town: its marker when the chart shows it, else the sea 300 units on
// the way there.
bool CourseAt(std::uint8_t town, POINT& point)
{
    const CKonvoi* convoy = PlayerConvoy();
    const CStadt* to = World::GetStadt(town);
    if (!convoy || !to)
        return false;
    if (NPlay::ChartPoint(to->WholeX(), to->WholeY(), point) && point.x >= 40 && point.y >= 60 && point.x < 728 &&
        point.y < 728)
        return true;
    const double dx = to->WholeX() - convoy->WholeX();
    const double dy = to->WholeY() - convoy->WholeY();
    const double length = std::max(1.0, std::hypot(dx, dy));
    const double step = std::min(length, 300.0);
    return NPlay::ChartPoint(convoy->WholeX() + static_cast<std::int32_t>(dx * step / length),
                             convoy->WholeY() + static_cast<std::int32_t>(dy * step / length), point);
}

bool PushClick(const POINT& point, std::uint8_t button)
{
    return NPlay::PushMotion(point, 0) && NPlay::PushButton(point, button, true) &&
           NPlay::PushButton(point, button, false);
}

// One frame of the voyage as the player sails it: an encounter noted and let pass, another town's entrance
// passed, the course set again now and then (a course may end at sea beside a town). True at the target's
// entrance, and at the first encounter while it is wanted for a picture.
bool SailFrame(SLedger& ledger, std::uint8_t target, bool stopAtAnEncounter)
{
    WatchSight(ledger);
    ++ledger.sailFrames;
    if (EntranceTown() == target)
        return true;
    POINT point{};
    if (NPlay::IsOpen(kEncounter))
    {
        if (stopAtAnEncounter)
            return true;
        if (!ledger.answering)
        {
            ++ledger.dialogs;
            const std::uint16_t met = MetConvoy();
            const auto seen = ledger.letPass.find(met);
            if (seen != ledger.letPass.end() && !seen->second)
                ledger.repeats.push_back("convoy " + std::to_string(met) + " met again while in sight, day " +
                                         std::to_string((World::GetGameTime() - ledger.start) / TicksPerDay));
            ledger.letPass[met] = false;
            if (NPlay::ControlCentre("PR_Weitersegeln", point) || NPlay::ControlCentre("PR_Fluechten", point) ||
                NPlay::ControlCentre("PR_Ok", point))
                ledger.answering = PushClick(point, SDL_BUTTON_LEFT);
        }
        return false;
    }
    if (EntranceTown() != 255)
    {
        if (!ledger.answering && NPlay::ControlCentre("TE_Btn_02", point))
            ledger.answering = PushClick(point, SDL_BUTTON_LEFT);
        return false;
    }
    ledger.answering = false;
    if (CInGameController::Get()->GetOpenDialogs().empty() && ledger.sailFrames % 60 == 0 &&
        CourseAt(target, point))
        PushClick(point, SDL_BUTTON_RIGHT);
    return false;
}

// Out of the town by its jetty, at the top speed towards the next town of the round, until it asks at its
// entrance.
void SailToTheNextTown(NPlay::CPlayScript& script, NPlay::CPlayRun& run, const std::shared_ptr<SLedger>& ledger,
                       bool firstShots)
{
    const auto target = [ledger] { return ledger->route[ledger->leg % ledger->route.size()]; };
    script.Press(SDL_SCANCODE_BACKSPACE)
        .WaitUntil("the chart", [] { return CInGameController::Get()->GetMode() == 0 && PlayerConvoy()->town == 255; },
                   600)
        .WaitUntil("the clock running", [] { return GetNetGame().IsRunning(); }, 60)
        .Check("the whole crew aboard after the departure, and the cash the trades left",
               [ledger] { return CrewAndCashHold(*ledger); });
    if (firstShots)
        script.WaitFrames(20).Screenshot("chart", {});
    script.Do("the sea's frames",
              [&run, ledger]
              {
                  run.SetFrameLength(kSeaFrame);
                  ledger->sailFrames = 0;
              });
    if (firstShots)
    {
        // The first encounter's dialog as the player sees it, if one comes before the town.
        NPlay::CPlayScript round;
        round.WaitUntil("an encounter", [ledger, target] { return SailFrame(*ledger, target(), true); }, 3000)
            .Do("the dialog's frames", [&run] { run.SetFrameLength(20); })
            .WaitFrames(10)
            .Screenshot("encounter", {{"PR_Back", 300, 300, NPlay::LookColour(NSampleWorld::ELook::Panel)}})
            .Do("the sea's frames again",
                [&run, ledger]
                {
                    run.SetFrameLength(kSeaFrame);
                    ledger->encounterSeen = true;
                });
        script.Repeat("the first encounter or the next town",
                      [ledger, target] { return ledger->encounterSeen || EntranceTown() == target(); }, 2, round);
    }
    script.WaitUntil("the next town's entrance", [ledger, target] { return SailFrame(*ledger, target(), false); }, 3000)
        .Do("the town's frames", [&run] { run.SetFrameLength(20); });
}

// In at the entrance and the town's view, with a trade in the first round's towns.
// The visit's pictures carry its number; none for 0.
void Visit(NPlay::CPlayScript& script, const std::shared_ptr<SLedger>& ledger, std::size_t shots)
{
    const bool firstShots = shots != 0;
    const auto town = [ledger] { return ledger->route[ledger->leg % ledger->route.size()]; };
    script.WaitFrames(firstShots ? 10 : 1);
    // The entrance looks alike at every town: its first picture stands for them.
    if (shots == 1)
        script.Screenshot("town_entrance", {{"TE_BG", 300, 335, NPlay::LookColour(NSampleWorld::ELook::Panel)}});
    script.Click("TE_Btn_01")
        .WaitUntil(
            "the town's view",
            [town]
            {
                return InGame() && PlayerConvoy()->town == town() && CInGameController::Get()->GetMode() == 1;
            },
            300)
        .WaitFrames(firstShots ? 30 : 3)
        .Check("the whole crew in the town, and the cash the trades left",
               [ledger] { return CrewAndCashHold(*ledger); });
    // The round's first three towns trade; later visits rest the crew.
    if (firstShots)
    {
        Trade(script, ledger, true, "trade_" + std::to_string(shots));
        script.WaitFrames(10).Screenshot("town_" + std::to_string(shots), {});
    }
    script.Do("the next leg", [ledger] { ++ledger->leg; });
}

void PlayDays(NPlay::CPlayScript& script, NPlay::CPlayRun& run, const std::shared_ptr<SLedger>& ledger, int days,
              std::size_t legs)
{
    NewGame(script);
    script
        .Do("the start",
            [ledger]
            {
                ledger->start = World::GetGameTime();
                ledger->startMoney = Player()->money;
                ledger->route = Round(PlayerConvoy()->town, 3);
            })
        .Check("a whole crew at the start", [] { return Sailors() == FullCrew() && FullCrew() > 0; })
        // The top game speed: the key a player presses, twice, in the town.
        .Press(SDL_SCANCODE_KP_PLUS)
        .Press(SDL_SCANCODE_KP_PLUS)
        .WaitUntil("the top speed", [] { return GetNetGame().GetNormalTickLength() == 15; }, 10);
    Trade(script, ledger, false, "home_trade");
    // The first round's every screen is looked at; the rounds after it open the same screens again.
    for (std::size_t leg = 0; leg < legs; ++leg)
    {
        SailToTheNextTown(script, run, ledger, leg == 0);
        Visit(script, ledger, leg < 3 ? leg + 1 : 0);
    }
    NPlay::CPlayScript round;
    SailToTheNextTown(round, run, ledger, false);
    Visit(round, ledger, 0);
    script
        // Ended in a town, as a player ends a session.
        .Repeat("the days passed, in a town",
                [ledger, days]
                {
                    return World::GetGameTime() >= ledger->start + days * TicksPerDay && InGame() &&
                           PlayerConvoy()->town != 255 && CInGameController::Get()->GetMode() == 1 &&
                           CInGameController::Get()->GetOpenDialogs().empty();
                },
                1000, round)
        .Do("the town's frames", [&run] { run.SetFrameLength(20); })
        .WaitFrames(30);
    if (days >= 365)
        script.Screenshot("year_end", {});
    script.Check("no convoy let pass met again while in sight", [ledger] { return ledger->repeats.empty(); })
        .Check("nobody deserted at sea", [ledger] { return ledger->crewLow == FullCrew(); })
        .Check("the whole crew and the cash the trades left at the end", [ledger] { return CrewAndCashHold(*ledger); })
        .Check("a trade in each town of the first round", [ledger] { return ledger->trades == 1 + 2 * 3; });
    NPlay::LeaveTheGame(script);
    script.Click("HM_BT_Quit");
}

class FirstYearPlay : public NPlay::PlayTest
{
protected:
    void Play(int days)
    {
        NPlay::CAssetAudit audit;
        NPlay::CPlayRun run(Settings("first_year"));
        NPlay::CPlayScript script;
        const auto ledger = std::make_shared<SLedger>();
        PlayDays(script, run, ledger, days, 3);
        EXPECT_EQ(run.Run(script), 0);
        EXPECT_TRUE(run.Finished());
        for (const std::string& repeat : ledger->repeats)
            ADD_FAILURE() << repeat;
        ExpectCleanRun(audit);
        std::printf("%d days: %d frames, %d encounter dialogs of %zu convoys, %d trades in %zu visits, money %d\n", days,
                    run.Frames(), ledger->dialogs, ledger->letPass.size(), ledger->trades, ledger->leg + 1,
                    ledger->startMoney + ledger->traded);
    }
};
} // namespace NFirstYearPlay

using NFirstYearPlay::FirstYearPlay;

// The first round of three towns and the sea's weeks after it, the screens of the round compared.
TEST_F(FirstYearPlay, TheFirstWeeksHoldTogether)
{
    Play(std::getenv("VENDRAL_PLAY_DAYS") ? std::atoi(std::getenv("VENDRAL_PLAY_DAYS")) : 28);
}

// The whole first year, run by hand (configured with VENDRAL_PLAY_YEAR=ON, ctest -R play.first_year): the same
// round and checks.
TEST_F(FirstYearPlay, TheFirstYearHoldsTogether)
{
    Play(365);
}
