/*
 * Runs a fixed list of trades against a freshly built world and prints the state before and after
 * them. The world is filled before the session is hosted, and the clock is stopped before the
 * first trade. A trade is issued, shown as the queued command, carried out by the pump and then
 * printed. The world, its tick work and the command table are shared by the whole process, so they
 * are cleared on success and on failure alike.
 */
#include "TradeDemo.h"
#include "ClockOnlyTickWork.h"

#include "CommandTable.h"
#include "GameCommands.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "NetGame.h"
#include "Schiff.h"
#include "Stadt.h"
#include "StadtPreise.h"
#include "World.h"

#include <cstdio>
#include <exception>

namespace
{
constexpr std::uint32_t GETREIDE = 0;
constexpr std::uint32_t TUCH = 5;
constexpr std::uint32_t Shot = 2;

struct DemoWorld
{
    std::uint8_t town = 255;
    std::uint16_t trader = 0xFFFF;
    std::uint16_t convoy = 0xFFFF;
};

// The order matters: the convoy needs the trader's number as its owner, and the ship needs both
// the town's and the trader's.
DemoWorld BuildWorld()
{
    DemoWorld d;
    auto* stadt = new CStadt;
    stadt->nation = 0;
    stadt->population = 1200;
    // Goods are counted in thousandths of a unit: 1500 is one and a half units, 6000 is six. Shot
    // is counted in pieces.
    stadt->stock.amount[GETREIDE] = 1500;
    stadt->stock.amount[TUCH] = 6000;
    stadt->weapons[Shot] = 300;
    d.town = World::AddStadt(stadt);

    d.trader = World::AddHaendler();
    CHaendler& h = *World::GetHaendler(d.trader);
    h.kind = HAENDLER_KIND_PLAYER;
    h.homeNation = 0;
    h.money = 2000;
    h.reputation[0] = FixedPoint16::FromInt(25); // level 1 with the town's nation

    // The convoy is made at sea and laid into the harbour: entering a harbour is the movement's work.
    d.convoy = World::AddKonvoi(100, 100, 255, static_cast<std::uint8_t>(d.trader), 0xFFFF, CONVOY_PLAYER);
    CKonvoi& k = *World::GetKonvoi(d.convoy);
    k.town = d.town;
    k.state = WARTEND;
    const std::uint16_t ship = World::AddSchiff(d.town, static_cast<std::uint8_t>(d.trader), SCHIFF_FLEUTE);
    CSchiff& s = *World::GetSchiff(ship);
    s.maxHull = s.hull = s.sails = 100 << 16;
    k.AddSchiff(ship);
    k.spareCrew = 20;
    // Comes last, so that it sees the ship and the spare crew.
    k.UpdateShipStats();
    return d;
}

// Prices are asked for fixed amounts, one unit of goods and ten shot, so that the printouts can be
// compared from step to step.
void PrintState(const DemoWorld& d, const char* when)
{
    const CStadt& town = *World::GetStadt(d.town);
    const CHaendler& h = *World::GetHaendler(d.trader);
    const CKonvoi& k = *World::GetKonvoi(d.convoy);
    std::printf("  %s\n", when);
    std::printf("    money %d, free capacity %d\n", h.money, k.GetFreeCapacity());
    for (std::uint32_t ware : {GETREIDE, TUCH})
    {
        std::printf("    ware %2u: town stock %6d, aboard %6d (%u a unit), one unit costs %d, fetches %d\n", ware,
                    town.stock.amount[ware], k.cargo[ware], k.GetUnitPrice(ware),
                    CStadt::GetGoodsBuyPrice(ware, d.town, 1000, d.trader, 0),
                    CStadt::GetGoodsSellPrice(ware, d.town, 1000, d.trader, 0));
    }
    std::printf("    shot: town %d, aboard %d, ten cost %d, fetch %d\n", town.weapons[Shot], k.weapons[Shot],
                CStadt::GetWeaponBuyPrice(d.town, Shot, 10), CStadt::GetWeaponSellPrice(d.town, Shot, 10));
}
} // namespace

int RunTradeDemo()
{
    CClockOnlyTickWork clockOnly;
    World::Reset();
    // The object lives in this function's frame, so the pointer is taken back before the return.
    World::SetTickWork(&clockOnly);
    CCommandTable::Instance().Clear();
    RegisterGameCommands(CCommandTable::Instance());
    NetGame& session = GetNetGame();
    int result = 0;
    try
    {
        const DemoWorld d = BuildWorld();
        const std::uint32_t hosted = HostGame(1, u"SinglePlayerGame");
        if (hosted != 1)
            throw std::runtime_error("HostGame failed with " + std::to_string(hosted));
        // The clock stands still: only the trade commands run in these frames.
        CommandRecord pause;
        pause.Reset();
        pause.type = SysCmdSetRunning;
        pause.a1 = 0;
        IssueCommand(pause);
        // An issued command waits in the queue until it is pumped; without this the pause would
        // still be pending when the first trade is issued.
        session.PumpCommands();

        CKonvoi& k = *World::GetKonvoi(d.convoy);
        std::printf("Trade in town %u: a Fleute of house %u in the harbour\n", d.town, d.trader);
        PrintState(d, "before");

        // Cargo and weapon commands share one signature, so a member pointer lets one loop issue
        // both. Some rows ask for more than there is: the first wants 2500 from a stock of 1500,
        // the last sells 10000 when at most 4000 were bought.
        struct Step
        {
            const char* what;
            void (CKonvoi::*issue)(std::uint32_t, std::int32_t) const;
            std::uint32_t item;
            std::int32_t amount;
        } const steps[] = {
            {"buy 2.5 units of GETREIDE (whole units only, at most the stock)", &CKonvoi::IssueCargoIn, GETREIDE, 2500},
            {"buy 4 units of TUCH", &CKonvoi::IssueCargoIn, TUCH, 4000},
            {"buy 25 shot (in tens)", &CKonvoi::IssueWeaponsIn, Shot, 25},
            {"sell 1 unit of GETREIDE", &CKonvoi::IssueCargoOut, GETREIDE, 1000},
            {"sell 10 units of TUCH (what is aboard)", &CKonvoi::IssueCargoOut, TUCH, 10000},
        };
        for (const Step& step : steps)
        {
            (k.*step.issue)(step.item, step.amount);
            // Read between issue and pump, while the slot still shows the command as it was
            // queued. The amount is printed as signed.
            const CommandRecord& r = session.GetOutgoing().Slot(0);
            std::printf("  command %u (%u, 0x%X, 0x%X, %d) for: %s\n", r.type, r.a1, r.a2, r.a3,
                        static_cast<std::int32_t>(r.a4), step.what);
            session.PumpCommands();
            PrintState(d, "after");
        }
        session.CloseSession();
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "Vendral: the trade demo stopped: %s\n", e.what());
        // Also reached when BuildWorld or HostGame failed, before any trade was issued.
        session.CloseSession();
        result = 1;
    }
    CCommandTable::Instance().Clear();
    World::SetTickWork(nullptr);
    World::Reset();
    return result;
}
