/*
 * Runs the services a town offers a trader against a small world built by hand in each test: ship
 * prices and yard stock, settler figures, repairs, and the steps of entering and leaving. Most
 * tests add towns, players and convoys, call one service, then compare the world's records with
 * worked figures. What a service tells the session or the interface is caught by recording doubles
 * and compared as lists. World, event list, message list and random generator are shared by the
 * whole process, so the fixture clears or restores them around each test.
 */
#include "../../missions/tests/MissionAssembler.h"
#include "Captain.h"
#include "Ereignis.h"
#include "EreignisListe.h"
#include "Haendler.h"
#include "HarbourListHead.h"
#include "Konvoi.h"
#include "MissionHandler.h"
#include "NPC.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "NullController.h"
#include "RecordingNetGame.h"
#include "Schiff.h"
#include "SeaWorld.h"
#include "SimRandom.h"
#include "TradeWorld.h"
#include "Ware.h"
#include "WorldTestSupport.h"

#include <vector>

namespace
{
using namespace TradeWorld;
using NWare::SIEDLER;

// A local session that counts pauses and saves and knows the sea direction of its towns.
class CTownNetGame : public CRecordingNetGame
{
public:
    void Pause() override { calls.push_back("pause"); }
    void Resume() override { calls.push_back("resume"); }
    void AutoSave() override { calls.push_back("save"); }
    // Towns beyond the list answer 255, so a test fills in sides only for the towns it sails from.
    std::uint8_t GetTownSeaSide(std::uint32_t town) override { return town < sides.size() ? sides[town] : 255; }
    // Pauses, resumes and saves go into one list, so a test checks their order as well as their
    // number.
    std::vector<std::string> calls;
    std::vector<std::uint8_t> sides;
};

// The interface's side of a departure: its view flag and the modes it is switched to.
class CViewController : public CNullController
{
public:
    void SetMode(std::uint32_t m) override { modes.push_back(m); }
    std::uint32_t GetViewFlag() const override { return viewFlag; }
    std::uint32_t viewFlag = 1;
    std::vector<std::uint32_t> modes;
};

// The base class sets up the world; this fixture adds the event list, the message list and a
// generator with a fixed seed, so random choices repeat from run to run.
class StadtServicesTest : public WorldTestBase
{
protected:
    void SetUp() override
    {
        // The copy is taken before the base set-up, so anything that set-up or the test does to
        // the generator is undone by TearDown.
        m_savedRandom = SimRandom::GetWorld();
        WorldTestBase::SetUp();
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        SimRandom::GetWorld().Seed(99);
    }
    void TearDown() override
    {
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        WorldTestBase::TearDown();
        // The world generator goes on for the tests after these as it was.
        SimRandom::GetWorld() = m_savedRandom;
    }

    // A player whose reputation gives level 0 in every town.
    CHaendler& LevelZeroPlayer(std::int32_t money)
    {
        CHaendler& h = AddPlayer(money);
        // A loop over every entry lets prices be tested at level 0 whichever town or nation the
        // test uses.
        for (auto& r : h.reputation)
            r = FixedPoint16::FromInt(0);
        return h;
    }

    // A new session belongs to each test, so its recorded calls, notices and commands start out
    // empty.
    CTownNetGame net;
    SimRandom m_savedRandom;
};

TEST_F(StadtServicesTest, TheShipyardPaysByWorthHullAndReputation)
{
    // Eight towns are needed for index 7 to exist. Town 1 serves later as a second town with
    // nothing in its yard.
    for (int i = 0; i < 8; ++i)
        AddTown();
    CStadt& town = *World::GetStadt(7);
    CHaendler& h = LevelZeroPlayer(0);
    ASSERT_EQ(h.GetReputationLevelInTown(7), 0);
    const std::uint16_t pinasse = World::AddSchiff(255, static_cast<std::uint8_t>(h.ownIndex), SCHIFF_PINASSE);
    // The prices are cut to whole numbers: 10,000 / 3 gives 3333, 60 % of 3333 is 1999.8 and gives
    // 1999, and 6/30 of the worth comes out one below 2000.
    EXPECT_EQ(town.GetShipSalePrice(pinasse, h.ownIndex), 3333u) << "a third of 10,000";
    const std::uint16_t inYard = World::AddSchiff(255, 255, SCHIFF_PINASSE);
    // The ship is put at the head of the yard's chain by hand. Its next link must take the old
    // head before the head is overwritten, or the rest of the chain would be lost.
    World::GetSchiff(inYard)->next = town.firstShipyardShip;
    town.firstShipyardShip = inYard;
    EXPECT_EQ(town.GetShipSalePrice(pinasse, h.ownIndex), 1999u) << "60 % when the yard has one";
    // The half hull is priced in town 1, whose yard has no pinasse. In town 7 the 60 % cut would
    // apply too and the two effects could not be told apart.
    World::GetSchiff(pinasse)->hull /= 2;
    EXPECT_EQ(World::GetStadt(1)->GetShipSalePrice(pinasse, h.ownIndex), 1999u) << "(1 + 5) / 30 of 10,000";
    // An unknown ship or an unknown trader gives 0xFFFFFFFF, a value no real price takes, rather
    // than 0.
    EXPECT_EQ(town.GetShipSalePrice(999, h.ownIndex), 0xFFFFFFFFu);
    EXPECT_EQ(town.GetShipSalePrice(pinasse, 77), 0xFFFFFFFFu);
}

TEST_F(StadtServicesTest, ASmallTownsYardStocksTheSmallTypes)
{
    CStadt& town = AddTown(1);
    town.population = 500;
    // Each call picks by chance, so forty calls give all three small types ample opportunity to
    // turn up. Types already in the yard are not added twice, which is why the list stays at
    // three.
    for (int i = 0; i < 40; ++i)
        town.StockShipyard();
    std::vector<std::uint8_t> types;
    // The chain ends at an index outside the ship table, so the table size is the stop condition
    // and no separate end mark is tested.
    for (std::uint16_t s = town.firstShipyardShip; s < World::GetSchiffTableSize(); s = World::GetSchiff(s)->next)
    {
        types.push_back(World::GetSchiff(s)->type);
        EXPECT_EQ(World::GetSchiff(s)->town, 0);
        EXPECT_EQ(World::GetSchiff(s)->owner, 255);
    }
    // Only the set of types matters; sorting takes the order of arrival out of the comparison.
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<std::uint8_t>{0, 1, 2})) << "m = 2.0: types 0 to 2, one of each";
    EXPECT_FALSE(town.StockShipyard()) << "nothing new to add";
}

TEST_F(StadtServicesTest, AFleuteBringsAMerchantFleuteAlong)
{
    CStadt& town = AddTown(3);
    town.population = 8000;
    bool sawFleute = false;
    // The loop stops directly after the call that brought the first fleute. The merchant fleute
    // must therefore be in the yard by the end of that same call, not after some later one. The
    // limit of 200 keeps a failing test from running for ever.
    for (int i = 0; i < 200 && !sawFleute; ++i)
    {
        town.StockShipyard();
        for (std::uint16_t s = town.firstShipyardShip; s < World::GetSchiffTableSize(); s = World::GetSchiff(s)->next)
            sawFleute = sawFleute || World::GetSchiff(s)->type == SCHIFF_FLEUTE;
    }
    ASSERT_TRUE(sawFleute);
    bool merchant = false;
    for (std::uint16_t s = town.firstShipyardShip; s < World::GetSchiffTableSize(); s = World::GetSchiff(s)->next)
        merchant = merchant || World::GetSchiff(s)->type == SCHIFF_HANDELSFLEUTE;
    EXPECT_TRUE(merchant);
}

TEST_F(StadtServicesTest, SettlerFigures)
{
    // Stock counts 1000 to a settler. Each mood level holds some back: 2 at level 3, 4 at level 4,
    // 9 at level 6, 12 at level 7. Row one has 10 settlers and 4 wanted, so the surplus is 6 and 6
    // - 4 = 2 are for sale. Row two has 2 settlers and 9 wanted, so room is 7 and demand 7 + 9 =
    // 16. Where a difference would be negative, the figure is 0.
    const struct
    {
        std::int32_t stock;
        std::uint16_t wanted;
        std::uint8_t mood;
        std::uint16_t population;
        bool owned;
        // In the rows without an owner the settler room equals the population; in the owned rows
        // settlers on hand reduce it, as in 300 - 2 = 298 and 200 - 5 = 195. In the wrapping row
        // 40,000 becomes -25,536, so room is 25,536 and demand 25,536 + 12 = 25,548.
        std::uint16_t demand, forSale, room, surplus, settlerRoom;
    } cases[] = {
        {10000, 4, 4, 300, false, 0, 2, 0, 6, 300},
        {2000, 9, 6, 3000, true, 16, 0, 7, 0, 298},
        {5000, 1, 3, 100, true, 0, 2, 0, 4, 195},
        {300000, 0, 7, 1000, true, 0, 288, 0, 300, 0},
        // 40,000 settlers are a negative 16-bit count, and the figures wrap as 16-bit numbers do.
        {40000000, 0, 7, 1000, false, 25548, 0, 25536, 0, 1000},
    };
    for (const auto& c : cases)
    {
        // A fresh world for each row keeps towns and traders of earlier rows from entering the
        // figures.
        World::Reset();
        CStadt& town = AddTown();
        CHaendler& owner = AddPlayer(0);
        town.stock.amount[SIEDLER] = c.stock;
        town.workersWanted = c.wanted;
        town.moodLevel = c.mood;
        town.population = c.population;
        // 255 stands for a town that no trader owns.
        town.ownerTrader = c.owned ? static_cast<std::uint8_t>(owner.ownIndex) : 255;
        EXPECT_EQ(town.GetSettlerDemand(), c.demand) << c.stock;
        EXPECT_EQ(town.GetSettlersForSale(), c.forSale) << c.stock;
        EXPECT_EQ(town.GetPopulationRoom(), c.room) << c.stock;
        EXPECT_EQ(town.GetPopulationSurplus(), c.surplus) << c.stock;
        EXPECT_EQ(town.GetSettlerRoom(), c.settlerRoom) << c.stock;
    }
}

TEST_F(StadtServicesTest, ARepairTheOwnerCannotPayChargesNothing)
{
    CStadt& town = AddTown();
    CHaendler& h = LevelZeroPlayer(100);
    net.SetLocalTraderIndex(h.ownIndex);
    CKonvoi& c = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_BRIGG});
    // Hull is a fixed-point number with 16 fraction bits, so 3 << 16 takes off three whole points.
    c.GetShips()[0]->hull -= 3 << 16;
    std::int32_t cost = 0;
    // The starting value 7 shows that the call writes the second figure even when it answers
    // false.
    std::int32_t second = 7;
    // The answer is false because 100 does not cover 300, yet the cost is still filled in; the
    // refusal notice needs that price.
    EXPECT_FALSE(town.GetRepairCost(cost, second, c.index, false));
    EXPECT_EQ(cost, 300) << "3 points x 100 at level 0";
    EXPECT_EQ(second, 0);
    // A refusal must change nothing: the money stays, and the convoy remains waiting instead of
    // entering the repair state.
    EXPECT_FALSE(town.RepairConvoy(c.index));
    EXPECT_EQ(h.money, 100);
    EXPECT_EQ(c.state, WARTEND);
    ASSERT_EQ(net.notifications.size(), 1u);
    EXPECT_EQ(net.notifications[0][0], 48u);
    EXPECT_EQ(net.notifications[0][1], 300u) << "the price the house could not pay";
    EXPECT_EQ(net.notifications[0][2], c.index);

    h.money = 1000;
    // With 1000 in hand the same repair goes through and leaves 1000 - 300 = 700. The last check
    // covers a convoy index that does not exist, which is refused.
    EXPECT_TRUE(town.RepairConvoy(c.index));
    EXPECT_EQ(h.money, 700);
    EXPECT_EQ(c.GetShips()[0]->hull, c.GetShips()[0]->maxHull) << "a player's convoy is repaired at once";
    EXPECT_FALSE(town.RepairConvoy(999));
}

TEST_F(StadtServicesTest, ReputationLowersTheRepairPrice)
{
    // Six points cost 600 at level 0, and each reputation level takes off a sixth. At level 2 an
    // exact two thirds, itself cut to fixed point, would give 399. A sixth cut to 10922 of 65536
    // leaves 43692, slightly more than two thirds, and so gives 400.
    EXPECT_EQ(CStadt::RepairPrice(std::int64_t{6} << 16, 0), 600);
    EXPECT_EQ(CStadt::RepairPrice(std::int64_t{6} << 16, 3), 300);
    EXPECT_EQ(CStadt::RepairPrice(std::int64_t{6} << 16, 2), 400) << "the truncated sixth leaves a share above 2/3";
    EXPECT_EQ(CStadt::RepairPrice(0, 1), 0);
}

TEST_F(StadtServicesTest, AShipsRepairRequestIsPricedByTheTown)
{
    AddTown();
    CHaendler& h = LevelZeroPlayer(10000);
    const std::uint16_t ship = World::AddSchiff(0, static_cast<std::uint8_t>(h.ownIndex), SCHIFF_BARKE);
    World::GetSchiff(ship)->hull -= 4 << 16;
    // The ship does not carry out the repair itself: it sends one command with the price in it.
    // Four points at level 0 make 400.
    World::GetSchiff(ship)->RequestRepair(ship);
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(net.sent[0].type, 33u) << "the paid service of a ship";
    EXPECT_EQ(net.sent[0].a1, 400u);
    EXPECT_EQ(net.sent[0].a2, 0u) << "no time of its own";
}

TEST_F(StadtServicesTest, IdleConvoysOfATrader)
{
    CStadt& town = AddTown();
    CHaendler& h = AddPlayer(0);
    const auto owner = static_cast<std::uint8_t>(h.ownIndex);
    // Of the four convoys only this one counts. The others drop out one reason each: under repair,
    // on an automatic route, and not owned by the trader.
    AddConvoy(0, owner, {SCHIFF_BRIGG});
    CKonvoi& repairing = AddConvoy(0, owner, {SCHIFF_BRIGG});
    repairing.state = REPAIRS;
    CKonvoi& routed = AddConvoy(0, owner, {SCHIFF_BRIGG});
    routed.autoRoute = true;
    AddConvoy(0, 255, {SCHIFF_BRIGG}, CONVOY_TRANSPORT);
    EXPECT_EQ(town.CountIdleConvoys(h.ownIndex), 1u);
    EXPECT_EQ(town.CountIdleConvoys(50), 0u);
}

// The rescue swaps the lifeboat for one ship chosen by rank points, raises the money from 5 to
// 10,000 and clears the shipwreck flag. That exactly one ship remains shows the lifeboat is gone.
TEST_F(StadtServicesTest, AShipwreckedPlayerIsRescuedByRank)
{
    const struct
    {
        std::int32_t points;
        std::uint8_t type;
    } cases[] = {{0, SCHIFF_BRIGG}, {200, SCHIFF_BARKE}, {2000, SCHIFF_FREGATTE}};
    for (const auto& c : cases)
    {
        // Resetting the world does not touch the session, so its recorded notices and calls have
        // to be emptied separately for each case.
        World::Reset();
        net.notifications.clear();
        net.calls.clear();
        CStadt& town = AddTown();
        CHaendler& h = AddPlayer(5);
        h.rankPoints = FixedPoint16::FromInt(c.points);
        net.SetLocalTraderIndex(h.ownIndex);
        // A visit today: the town's people are not looked at again.
        h.MarkVisited(0);
        CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_RETTUNGSBOOT});
        k.flags |= KONVOI_FLAG_SHIPWRECKED;
        town.EnterTown(h.ownIndex);
        EXPECT_EQ(k.flags & KONVOI_FLAG_SHIPWRECKED, 0u);
        EXPECT_EQ(h.money, 10000);
        const std::vector<CSchiff*> ships = k.GetShips();
        ASSERT_EQ(ships.size(), 1u) << c.points;
        EXPECT_EQ(ships[0]->type, c.type) << c.points;
        // The game is paused before it is saved, and each happens once.
        EXPECT_EQ(net.calls, (std::vector<std::string>{"pause", "save"}));
        ASSERT_FALSE(net.notifications.empty());
        EXPECT_EQ(net.notifications[0][0], 32u);
    }
}

TEST_F(StadtServicesTest, AFoundedTownMakesNoMissionPeople)
{
    CStadt& town = AddTown();
    CHaendler& h = AddPlayer(0);
    // An owner marks the town as a founded one. Entering it still records the visit, but then
    // returns before mission people are considered, so the people table keeps its size.
    town.ownerTrader = static_cast<std::uint8_t>(h.ownIndex);
    const std::uint16_t people = World::GetNPCTableSize();
    town.EnterTown(h.ownIndex);
    EXPECT_TRUE(h.HasVisited(0));
    EXPECT_EQ(World::GetNPCTableSize(), people);
    EXPECT_EQ(town.firstNPC, 65535);
    EXPECT_EQ(h.eventFlags & 4, 0u) << "the call ends before the trader's own arrival";
}

TEST_F(StadtServicesTest, AVisitWithoutProgramsLendsAStandInPersonAndGivesItBack)
{
    CStadt& town = AddTown();
    CHaendler& h = AddPlayer(0);
    // The number of people who may appear comes from town index plus time: (0 + 0) % 3 + 1 = 1.
    // The assertion guards the set-up, for a change to the clock or index would alter what the
    // test covers.
    ASSERT_EQ((town.ownIndex + World::GetGameTime()) % 3 + 1, 1u) << "one mission person may appear";
    town.EnterTown(h.ownIndex);
    EXPECT_TRUE(h.HasVisited(0));
    EXPECT_NE(h.eventFlags & 4, 0u) << "the trader's own arrival follows";
    EXPECT_EQ(town.firstNPC, 65535) << "no program, no person";
    const std::uint16_t lent = World::AddNPC();
    EXPECT_EQ(World::AddNPC(), lent + 1) << "the stand-in went back to the free chain";
}

TEST_F(StadtServicesTest, ARepeatedVisitDoesNotGrowThePeopleTable)
{
    CStadt& town = AddTown();
    CHaendler& h = AddPlayer(0);
    for (int day = 0; day < 40; ++day)
    {
        // Steps of three days keep the time divisible by three, so every visit allows one person.
        // Clearing visitedTowns makes the town count as unvisited again; otherwise the later
        // rounds would skip the people.
        World::SetGameTime(static_cast<GameTime>(day) * 3 * TicksPerDay);
        h.visitedTowns = 0;
        town.EnterTown(h.ownIndex);
    }
    // Forty visits that each kept a record would need at least forty entries. A table of 30 shows
    // that records are reused.
    EXPECT_EQ(World::GetNPCTableSize(), 30);
}

// A program that town people offer: it takes any start and then waits.
TEST_F(StadtServicesTest, AMissionPersonAppearsWithTheProgramsOffer)
{
    MissionHandler handler;
    // The handler lives on the test's stack, so the global pointer to it has to be taken back
    // before the test ends.
    MissionHandler::SetInstance(&handler);
    handler.Init();
    CMissionAssembler offered;
    offered.Id(40).OfferType(1).Lifetime(6).Flags(MissionProgram::FlagOfferNotice);
    // The limit of one running instance is what the second visit below runs into.
    offered.Word(MissionProgram::WordInstanceLimit, 1).Event("event").Main("main");
    offered.Label("event").Op(9);
    offered.Label("main").Op(9).Op(1, {To("main")});
    handler.AddProgram(offered.Program());

    CStadt& town = AddTown(2);
    CHaendler& h = AddPlayer(0);
    net.SetLocalTraderIndex(h.ownIndex);
    // Day three gives a remainder of 0 and so one person. It also makes the end date differ from
    // the bare lifetime: 3 + 6 = 9 days.
    World::SetGameTime(3 * TicksPerDay);
    ASSERT_EQ((town.ownIndex + World::GetGameTime()) % 3 + 1, 1u);
    town.EnterTown(h.ownIndex);
    const CNPC* person = World::GetNPC(town.firstNPC);
    ASSERT_NE(person, nullptr);
    EXPECT_EQ(person->type, NPC_TYPE_MISSION);
    EXPECT_EQ(person->nation, 2);
    EXPECT_EQ(person->endDate, 9u * TicksPerDay) << "six days from now";
    EXPECT_EQ(person->next, 65535);
    EXPECT_EQ(handler.GetRunningCount(40), 1);
    EXPECT_NE(person->missionHead, 65535);
    // The notice packs both name numbers into one value, the first name times 256 plus the family
    // name.
    const std::array<std::uint32_t, 4> notice{5, h.ownIndex, std::uint32_t{person->firstName} * 256u + person->familyName,
                                              0};
    EXPECT_NE(std::find(net.notifications.begin(), net.notifications.end(), notice), net.notifications.end());

    // The program's one instance runs: at the next visit there is no candidate.
    h.visitedTowns = 0;
    World::SetGameTime(4 * TicksPerDay);
    // Three people are allowed this time, so only the program's limit can keep a new one away.
    ASSERT_EQ((town.ownIndex + World::GetGameTime()) % 3 + 1, 3u) << "room for two more";
    const std::uint16_t first = town.firstNPC;
    town.EnterTown(h.ownIndex);
    // An unchanged head together with an end mark in its next link shows that the chain still
    // holds just the one person.
    EXPECT_EQ(town.firstNPC, first) << "the program is at its limit";
    EXPECT_EQ(World::GetNPC(first)->next, 65535);
    handler.Clear();
    MissionHandler::SetInstance(nullptr);
}

// Captives whose time has come go free in the town; the log book tells of it and forgets their capture.
TEST_F(StadtServicesTest, CaptivesDueGoFreeAndTheLogBookForgetsTheirCapture)
{
    // A first town is added only so that the tested one has index 1. The town number in the
    // message can then not be mistaken for a zero left by default.
    AddTown();
    CStadt& town = AddTown();
    CHaendler& h = AddPlayer(0);
    const auto trader = static_cast<std::int32_t>(h.ownIndex);
    CKonvoi& k = AddConvoy(1, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_BRIGG});
    k.name = 65535;
    const std::uint16_t captain = World::AddCaptain();
    World::GetCaptain(captain)->firstName = 7;
    World::GetCaptain(captain)->familyName = 8;
    World::GetCaptain(captain)->SetConvoy(k.index);
    k.captain = captain;
    // One captive is due at exactly 5000 and the other at 5001, so the test fixes the boundary: a
    // date equal to the current time already counts as due.
    World::SetGameTime(5000);
    struct Prisoner
    {
        std::uint8_t first, family;
        std::uint32_t date;
    };
    std::vector<std::uint16_t> prisoners;
    for (const Prisoner& p : {Prisoner{20, 30, 5000}, Prisoner{21, 31, 5001}})
    {
        const std::uint16_t c = World::AddCaptain();
        CCaptain& record = *World::GetCaptain(c);
        record.firstName = p.first;
        record.familyName = p.family;
        record.nation = 1;
        record.date = p.date;
        record.SetConvoy(k.index);
        // Each captive goes in at the head, so the chain runs from the second to the first.
        // Freeing the first removes the tail, and the second must then carry the end mark.
        record.next = k.firstCaptive;
        k.firstCaptive = c;
        prisoners.push_back(c);
    }
    CNachrichtenListe& book = CNachrichtenListe::Get();
    std::vector<std::uint16_t> captures;
    // The captive 20/30 is recorded as taken twice, with 21/31 between, to show which of two
    // matching messages is removed.
    for (std::uint8_t family : {30, 31, 30})
    {
        CNachricht taken;
        taken.type = 15;
        taken.senderKind = 2;
        // A capture message lists town, first name, family name; the release message checked below
        // lists first name, family name, town.
        taken.parameters = {1, family == 30 ? std::uint8_t{20} : std::uint8_t{21}, family};
        captures.push_back(book.Add(trader, taken));
    }

    town.EnterTown(h.ownIndex);
    EXPECT_EQ(World::GetLiveCaptain(prisoners[0]), nullptr);
    ASSERT_NE(World::GetLiveCaptain(prisoners[1]), nullptr);
    EXPECT_EQ(k.firstCaptive, prisoners[1]);
    EXPECT_EQ(World::GetCaptain(prisoners[1])->next, 65535);

    std::vector<std::uint16_t> chain;
    // The log book runs from newest to oldest. Three captures plus the release, less one removed
    // capture, leave three entries: the release, then captures[1], then captures[0].
    for (std::uint16_t i = h.logBookHead; const CNachricht* m = book.GetRecord(i); i = m->next)
        chain.push_back(i);
    ASSERT_EQ(chain.size(), 3u);
    const CNachricht& told = *book.GetRecord(chain[0]);
    EXPECT_EQ(told.type, 16);
    EXPECT_EQ(told.parameters[0], 20);
    EXPECT_EQ(told.parameters[1], 30);
    EXPECT_EQ(told.parameters[2], 1) << "the convoy's town";
    EXPECT_EQ(told.senderKind, 2);
    // The sender is the convoy's own captain, whose name numbers 7 and 8 were set above.
    EXPECT_EQ(told.senderA, 7);
    EXPECT_EQ(told.senderB, 8);
    EXPECT_EQ(std::vector<std::uint16_t>(chain.begin() + 1, chain.end()),
              (std::vector<std::uint16_t>{captures[1], captures[0]}))
        << "only the newest capture of the freed captive goes";
}

TEST_F(StadtServicesTest, ArrivingPurgesTheChronicleOfItsOldNews)
{
    CStadt& town = AddTown();
    CHaendler& h = AddPlayer(0);
    CNachricht own;
    own.type = 3;
    own.senderKind = 0;
    // The trader's message is added before the clock is moved, so it must survive because of the
    // book it is in, not because it is recent.
    CNachrichtenListe::Get().Add(static_cast<std::int32_t>(h.ownIndex), own);
    World::SetGameTime(FirstTickOfYear(1600));
    CNachricht news;
    news.type = 309;
    news.senderKind = 0;
    CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, news);
    ASSERT_NE(CNachrichtenListe::Get().GetChronicleHead(), 65535);
    // The news is now a year and two days old. Entering the town is what removes it; moving the
    // clock alone does not.
    World::SetGameTime(FirstTickOfYear(1601) + 2 * TicksPerDay);
    town.EnterTown(h.ownIndex);
    EXPECT_EQ(CNachrichtenListe::Get().GetChronicleHead(), 65535);
    EXPECT_NE(h.logBookHead, 65535) << "the trader's own log book stays";
    EXPECT_TRUE(h.HasVisited(0));
}

TEST_F(StadtServicesTest, LeavingPlacesTheConvoyAtTheExitWithTheTownsHeading)
{
    CViewController view;
    AddTownAt(-2, 100);
    net.sides = {6 + 8}; // west; only the low three bits count for the heading
    CHaendler& h = AddPlayer(0);
    net.SetLocalTraderIndex(h.ownIndex);
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_BRIGG});
    // The crew is written directly into the ship, so the convoy's figures are updated afterwards,
    // before the departure relies on them.
    k.GetShips()[0]->crew = CSchiff::TypeValues(SCHIFF_BRIGG).maxCrew;
    k.UpdateShipStats();
    World::GetStadt(0)->LeaveTown(h.ownIndex);
    // West from x = -2 never reaches the map; the walk gives up after 400 steps.
    EXPECT_EQ(World::GetStadt(0)->firstKonvoi, 65535);
    EXPECT_EQ(k.state, AUF_SEE);
    // A town knows eight directions and a heading has four steps for each: 14 & 7 = 6, and 6 * 4 =
    // 24.
    EXPECT_EQ(k.heading, 6 * 4);
    EXPECT_EQ(net.calls, (std::vector<std::string>{"resume"}));
    EXPECT_EQ(view.modes, (std::vector<std::uint32_t>{0}));
}

TEST_F(StadtServicesTest, LeavingEastReachesTheFirstWaterPoint)
{
    AddTownAt(-3, 100);
    // Side 2 is east, heading 2 * 4 = 8. From x = -3 the walk moves along the row until x = 0, the
    // first column of the map, and y stays at 100.
    net.sides = {2};
    CHaendler& h = AddPlayer(0);
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_BRIGG});
    k.GetShips()[0]->crew = CSchiff::TypeValues(SCHIFF_BRIGG).maxCrew;
    k.UpdateShipStats();
    World::GetStadt(0)->LeaveTown(h.ownIndex);
    EXPECT_EQ(k.WholeX(), 0);
    EXPECT_EQ(k.WholeY(), 100);
    EXPECT_EQ(k.heading, 8);
}

// A new house trades a year between two towns: out of one by its jetty, a fortnight at sea, in at the other's
// entrance, a day in its harbour. It keeps its whole crew and its cash: the harbour rests the crew.
TEST_F(StadtServicesTest, ANewHouseSailsAYearBetweenTwoTownsWithItsWholeCrewAndCash)
{
    AddTownAt(100, 100);
    AddTownAt(400, 100);
    // The western town opens to the east and the eastern one to the west, so the two harbours face
    // each other.
    net.sides = {2, 6};
    ASSERT_EQ(World::AddPlayerHaendler(0, 0, 1, 1, 0, 5), 1);
    const std::uint16_t house = 0;
    net.SetLocalTraderIndex(house);
    CKonvoi& k = *World::GetKonvoi(World::GetHaendler(house)->firstKonvoi);
    // Spare crew and ships' crews are added together, so sailors moved between them do not look
    // like a loss.
    auto sailors = [&k]
    {
        std::int32_t n = k.spareCrew;
        for (const CSchiff* s : k.GetShips())
            n += s->crew;
        return n;
    };
    const std::int32_t crew = sailors();
    ASSERT_EQ(crew, CSchiff::TypeValues(World::StartSettings[0].shipType).maxCrew);
    const std::int32_t money = World::GetHaendler(house)->money;
    ASSERT_EQ(money, 20000);

    // Each of the 24 legs has 14 days of provisions and one day in harbour, 360 days in all. The
    // remainder of the leg number swaps the two towns each time.
    for (int leg = 0; leg < 24; ++leg)
    {
        const auto from = static_cast<std::uint8_t>(leg % 2);
        const auto to = static_cast<std::uint8_t>(1 - from);
        World::GetStadt(from)->LeaveTown(house);
        ASSERT_EQ(k.state, AUF_SEE) << "leg " << leg;
        EXPECT_EQ(sailors(), crew) << "leg " << leg << ": nobody deserts at the departure";
        EXPECT_EQ(World::GetHaendler(house)->money, money) << "leg " << leg;
        for (int day = 0; day < 14; ++day)
            k.DailyProvisions();
        // Morale has to have dropped here, or the recovery checks below would pass without any
        // rest having taken place.
        EXPECT_LT(k.morale, CKonvoi::ClearedMorale) << "leg " << leg << ": the sea wears the crew down";

        // The town entrance's "enter": into the town's harbour list, where the crew rests by the hour.
        k.PutIntoTown(to);
        ASSERT_EQ(k.town, to);
        // Morale is read after the convoy has entered the harbour list and before the first tick,
        // so the difference is the harbour's work alone.
        const std::int32_t tired = k.morale;
        // Only the harbour list is ticked. A full day there gives back 0x10000, one whole point,
        // and never more than ClearedMorale.
        for (GameTime tick = 0; tick < TicksPerDay; ++tick)
            g_HarbourList.TickAll();
        EXPECT_EQ(k.morale, std::min(tired + 0x10000, CKonvoi::ClearedMorale)) << "leg " << leg;
        // A single player's clock stands in the town: the stay's rest is had at once.
        World::GetStadt(to)->EnterTown(house);
        EXPECT_EQ(k.morale, CKonvoi::ClearedMorale) << "leg " << leg;
    }
    EXPECT_EQ(sailors(), crew);
    EXPECT_EQ(World::GetHaendler(house)->money, money);
    // Crew and money could be right at the end by chance, so the notices of all legs are searched
    // too for any mutiny or desertion.
    for (const auto& n : net.notifications)
        EXPECT_TRUE(n[0] != 34 && n[0] != 35) << "mutiny or desertion told: " << n[0];
}
} // namespace
