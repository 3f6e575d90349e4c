// The town's repair of a waiting convoy, a captain's lesson, and the tavern captain who takes a house's ship to
// sea as a pirate, against a small world made here.
#include "ByteWriter.h"
#include "Captain.h"
#include "CommandTable.h"
#include "CommandTestSupport.h"
#include "ConvoyCommands.h"
#include "EreignisListe.h"
#include "EventHandlers.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "NotificationQueue.h"
#include "RoutePoints.h"
#include "SessionFakes.h"

#include "../../Simulation/tests/TradeWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
using namespace TradeWorld;

// The world section, the event queue and the log book, so that "nothing changed" is checked whole.
std::vector<std::uint8_t> ServiceSnapshot()
{
    CByteWriter out;
    World::Save(out);
    CEreignisListe::Get().Save(out);
    CNachrichtenListe::Get().Save(out);
    return out.Data();
}

std::vector<SeaPoint> Points(const CRoutePoints& route)
{
    std::vector<SeaPoint> points;
    for (std::int32_t i = 0; i < route.Count(); ++i)
        points.push_back(route[i]);
    return points;
}

// A session whose towns open to the sea in the directions given (none: where the town stands).
class CSidedNetGame : public CTestNetGame
{
public:
    std::uint8_t GetTownSeaSide(std::uint32_t town) override { return town < sides.size() ? sides[town] : 255; }
    std::vector<std::uint8_t> sides;
};

class ConvoyServiceCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EmptyWorld();
        CCommandTable::Instance().Clear();
        RegisterConvoyCommands(CCommandTable::Instance());
        ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    }
    void TearDown() override
    {
        CCommandTable::Instance().Clear();
        EmptyWorld();
    }

    static void EmptyWorld()
    {
        World::Reset();
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        World::SetGameTime(5000);
    }

    static void Exec(CommandRecord r) { ExecuteCommand(r); }

    CSidedNetGame session;
};

// ---- The town's action for a waiting convoy

// Three hull points are missing; at reputation level 3 a point costs 100 x (1 - 3/6) = 50.
TEST_F(ConvoyServiceCommandsTest, AWaitingConvoyIsRepairedWhenItsOwnerCanPay)
{
    struct Case
    {
        const char* name;
        bool computerHouse;
        std::int32_t money;
        std::uint8_t state;
        bool atSea;
        bool repaired;
        bool told; // the local trader hears that it cannot pay
    } cases[] = {
        {"player, can pay", false, 1000, WARTEND, false, true, false},
        {"player, exactly the price", false, 150, WARTEND, false, true, false},
        {"player, cannot pay", false, 149, WARTEND, false, false, true},
        {"computer house, can pay", true, 1000, WARTEND, false, true, false},
        {"computer house, cannot pay", true, 100, WARTEND, false, false, false},
        {"leaving the harbour", false, 1000, AUSLAUF, false, false, false},
        {"at sea", false, 1000, AUF_SEE, true, false, false},
    };
    for (const Case& c : cases)
    {
        EmptyWorld();
        CFakeController controller;
        AddTown();
        CHaendler& h = c.computerHouse ? AddComputerHouse(c.money) : AddPlayer(c.money);
        for (auto& r : h.reputation)
            r = FixedPoint16::FromInt(45);
        const auto owner = static_cast<std::uint8_t>(h.ownIndex);
        session.SetLocalTraderIndex(c.computerHouse ? NetGame::NoLocalTrader : owner);
        CKonvoi& k = AddConvoy(0, owner, {SCHIFF_BRIGG}, c.computerHouse ? CONVOY_AI_TRADER : CONVOY_PLAYER);
        CSchiff& ship = *k.GetShips()[0];
        ship.hull -= 3 << 16;
        k.state = c.state;
        if (c.atSea)
            k.town = 255;
        const std::vector<std::uint8_t> before = ServiceSnapshot();

        Exec(Make(CmdConvoyTownAction, k.index, 0xDEAD));
        if (c.repaired)
        {
            EXPECT_EQ(h.money, c.money - 150) << c.name;
            if (c.computerHouse)
            {
                EXPECT_EQ(k.state, REPAIRS) << c.name << ": a computer house's convoy lies in repair";
            }
            else
            {
                EXPECT_EQ(ship.hull, ship.maxHull) << c.name << ": a player's convoy is mended at once";
            }
        }
        else
        {
            EXPECT_EQ(ServiceSnapshot(), before) << c.name;
        }
        NotificationQueue& told = session.GetNotifications();
        ASSERT_EQ(told.Size(), c.told ? 1u : 0u) << c.name;
        if (c.told)
        {
            EXPECT_EQ(told.At(0).kind, 48) << c.name;
            EXPECT_EQ(told.At(0).a, 150u) << c.name << ": the price the house could not pay";
            EXPECT_EQ(told.At(0).b, k.index) << c.name;
        }
        told.Clear();
    }
}

TEST_F(ConvoyServiceCommandsTest, TheTownActionOfAnEmptySlotOrAnotherTradersConvoyTellsNobody)
{
    CFakeController controller;
    AddTown();
    CHaendler& local = AddPlayer(0);
    CHaendler& other = AddPlayer(0);
    session.SetLocalTraderIndex(local.ownIndex);
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(other.ownIndex), {SCHIFF_BRIGG});
    k.GetShips()[0]->hull -= 3 << 16;
    const std::vector<std::uint8_t> before = ServiceSnapshot();
    for (std::uint32_t convoy : {std::uint32_t{k.index}, 7u, 0xFFFFu, 0x10000u + k.index})
        Exec(Make(CmdConvoyTownAction, convoy));
    EXPECT_EQ(ServiceSnapshot(), before);
    EXPECT_TRUE(session.GetNotifications().IsEmpty());
}

// ---- A captain's lesson

TEST_F(ConvoyServiceCommandsTest, TheCaptainTakesOneStepInTheSkillOfTheAction)
{
    struct Case
    {
        std::uint32_t action;
        std::uint8_t want0, want1, want2;
    } cases[] = {
        {0, 3, 1, 5}, {1, 2, 2, 5},   {2, 2, 1, 5},
        {3, 2, 1, 5}, {255, 2, 1, 5}, {0x100, 3, 1, 5}, // only byte 8 is the action
    };
    AddTown();
    CHaendler& h = AddPlayer(0);
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_BRIGG});
    k.AddCaptain(0xFFFF);
    CCaptain& c = *World::GetLiveCaptain(k.captain);
    for (const Case& t : cases)
    {
        c.skill0 = 2;
        c.skill1 = 1;
        c.skill2 = 5;
        Exec(Make(CmdConvoyCaptainAction, k.index, t.action));
        EXPECT_EQ(c.skill0, t.want0) << t.action;
        EXPECT_EQ(c.skill1, t.want1) << t.action;
        EXPECT_EQ(c.skill2, t.want2) << t.action << ": a skill stops at 5";
    }
}

TEST_F(ConvoyServiceCommandsTest, ALessonWithoutACaptainOrConvoyChangesNothing)
{
    AddTown();
    CHaendler& h = AddPlayer(0);
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_BRIGG});
    const std::uint16_t free = World::AddCaptain();
    World::ReleaseCaptain(free);
    k.captain = free; // names a slot that is no captain's
    const std::vector<std::uint8_t> before = ServiceSnapshot();
    for (std::uint32_t convoy : {std::uint32_t{k.index}, 9u, 0xFFFFFFFFu})
        Exec(Make(CmdConvoyCaptainAction, convoy, 0));
    EXPECT_EQ(ServiceSnapshot(), before);
}

// ---- The pirate's route

TEST_F(ConvoyServiceCommandsTest, ThePirateRouteVisitsTheHuntedNationsTownsFromTheChosenOne)
{
    // Without the towns' sea sides the harbours open where the towns stand.
    const std::uint8_t nations[] = {0, 1, 0, 2};
    for (std::uint8_t t = 0; t < 4; ++t)
        AddTown(nations[t]).PlaceAt(static_cast<std::int16_t>(100 * (t + 1)), 50);
    struct Case
    {
        std::uint16_t parameter;
        std::uint8_t nations;
        std::vector<SeaPoint> want;
    } cases[] = {
        {0, 0x1, {{100, 50}, {300, 50}}},
        {1, 0x1, {{300, 50}, {100, 50}}},
        {6, 0x6, {{400, 50}, {200, 50}}}, // 6 is town 2; the walk goes round
        {0xFFFF, 0xF, {{400, 50}, {100, 50}, {200, 50}, {300, 50}}},
        {3, 0x8, {{400, 50}}},  // no town of nation 3: the chosen town alone
        {1, 0xF0, {{200, 50}}}, // the high bits name no nation
    };
    for (const Case& c : cases)
    {
        CRoutePoints route;
        route.Append(1, 1); // an earlier route is replaced
        BuildPirateRoute(route, c.parameter, c.nations);
        EXPECT_EQ(Points(route), c.want) << c.parameter << " " << int{c.nations};
    }
    // A harbour that opens east, three steps from the water: the point is where the water begins.
    World::Reset();
    AddTown(0).PlaceAt(-3, 50);
    session.sides = {2};
    CRoutePoints route;
    BuildPirateRoute(route, 0, 0x1);
    EXPECT_EQ(Points(route), (std::vector<SeaPoint>{{0, 50}}));

    World::Reset();
    CRoutePoints none;
    BuildPirateRoute(none, 0, 0xF);
    EXPECT_EQ(none.Count(), 0) << "a world without towns gives no route";
}

// ---- A tavern captain takes a ship to sea

class TavernPirateTest : public ConvoyServiceCommandsTest
{
protected:
    void SetUp() override
    {
        ConvoyServiceCommandsTest::SetUp();
        RegisterWorldEventHandlers(CEreignisListe::Get());
        AddTown(0).PlaceAt(300, 200);
        AddTown(1).PlaceAt(900, 600);
        house = &AddPlayer(500);
        owner = static_cast<std::uint8_t>(house->ownIndex);
        ship = AddShip(0, owner, SCHIFF_BRIGG);
        CSchiff& s = *World::GetSchiff(ship);
        s.hull = 40 << 16;
        s.crew = 3;
        s.cannons = 2;
        // Two captains wait in the tavern; the one for hire is the second of the chain.
        other = Tavern(0, 0);
        skipper = Tavern(0, CAPTAIN_FLAG_MISSION);
        CCaptain& c = *World::GetCaptain(skipper);
        c.firstName = 7;
        c.familyName = 9;
    }

    // A captain put at the head of the town's tavern chain.
    static std::uint16_t Tavern(std::uint8_t townIndex, std::uint16_t flags)
    {
        CStadt& town = *World::GetStadt(townIndex);
        const std::uint16_t c = World::AddCaptain();
        CCaptain& captain = *World::GetCaptain(c);
        captain.flags = flags;
        captain.SetTown(townIndex);
        captain.next = town.firstCaptain;
        town.firstCaptain = c;
        return c;
    }

    // Ship and captain, route parameter 1; hunting nation 1 and sailing to its towns.
    CommandRecord Command() const
    {
        CommandRecord r = Make(CmdStartPirateCaptain);
        r.SetU16(4, ship);
        r.SetU16(6, skipper);
        r.SetU16(8, 1);
        r.SetU8(10, 0x2);
        r.SetU8(11, 0x2);
        return r;
    }

    CHaendler* house = nullptr;
    std::uint8_t owner = 255;
    std::uint16_t ship = 0xFFFF;
    std::uint16_t other = 0xFFFF;
    std::uint16_t skipper = 0xFFFF;
};

TEST_F(TavernPirateTest, TheShipSailsAsAPirateOfNoHouseUnderTheTavernCaptain)
{
    session.SetLocalTraderIndex(owner);
    Exec(Command());

    const CSchiff& s = *World::GetSchiff(ship);
    CKonvoi* k = World::GetLiveKonvoi(s.convoy);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->firstShip, ship);
    EXPECT_EQ(k->kind, CONVOY_PLAYER_PIRATE);
    EXPECT_EQ(k->flags & KONVOI_FLAG_OWNER_CLASS_8, 0u);
    EXPECT_EQ(k->owner, 255) << "the pirate belongs to no house";
    EXPECT_EQ(k->flagNation, 4);
    EXPECT_EQ(k->destinationTown, owner) << "the house that sent it hears of its prizes";
    EXPECT_EQ(k->kindArgument, 0);
    EXPECT_EQ(World::GetKind38Chain(), k->index);
    EXPECT_TRUE(World::ValidateConvoyChains());

    // The house gave up the ship.
    EXPECT_EQ(s.owner, 255);
    EXPECT_NE(house->firstShip, ship);
    // Fitted: a full crew, a whole hull, every gun port filled, hand weapons for everyone and shot by the ports.
    EXPECT_EQ(s.hull, s.maxHull);
    EXPECT_TRUE(s.fullCannons);
    EXPECT_EQ(s.cannons, 16);
    EXPECT_EQ(k->crew, 50);
    EXPECT_EQ(k->spareCannons, 0);
    EXPECT_EQ(k->weapons[0], 50);
    EXPECT_EQ(k->weapons[1], 50);
    EXPECT_EQ(k->weapons[2], 50 * 16);
    EXPECT_EQ(k->weapons[3], 20 * 16);
    EXPECT_EQ(k->weapons[4], 30 * 16);
    EXPECT_EQ(k->weapons[CKonvoi::CannonKind], 16);

    // The captain left the tavern for the ship; the other one still waits.
    EXPECT_EQ(k->captain, skipper);
    EXPECT_EQ(World::GetCaptain(skipper)->GetConvoy(), k->index);
    EXPECT_EQ(World::GetStadt(0)->firstCaptain, other);
    EXPECT_EQ(World::GetCaptain(other)->next, 0xFFFF);

    // Out of the harbour towards the first town of nation 1 from town 1 on.
    EXPECT_EQ(k->state, AUSLAUF);
    ASSERT_NE(k->route, nullptr);
    EXPECT_EQ((*k->route)[k->route->Count() - 1], (SeaPoint{900, 600}));
    EXPECT_NE(k->arrivalTime, 0u);

    // The control event, due now, is the convoy's own.
    const CEreignis* e = CEreignisListe::Get().GetEntry(k->pendingEvent);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, EREIGNIS_CONTROLPIRATE);
    EXPECT_EQ(e->due, 5000u);
    EXPECT_EQ(e->GetU32(0), 0u);
    EXPECT_EQ(e->GetU16(4), k->index);
    EXPECT_EQ(e->GetU8(6), 7);
    EXPECT_EQ(e->GetU8(7), 9);
    EXPECT_EQ(e->GetU8(8), owner);
    EXPECT_EQ(e->GetU8(9), 1) << "the pirate is at work";
    EXPECT_EQ(e->GetU8(10), 0x2);
    EXPECT_EQ(e->GetU8(11), 0x2);

    // The log book's prize entry of the captain, with nothing taken yet.
    const std::uint16_t m = CNachrichtenListe::Get().FindFirst(owner, 600);
    ASSERT_NE(m, CNachrichtenListe::NoRecord);
    const CNachricht& message = *CNachrichtenListe::Get().GetRecord(m);
    EXPECT_EQ(message.senderA, 7);
    EXPECT_EQ(message.senderB, 9);
    EXPECT_EQ(static_cast<std::int32_t>(message.GetU32(4)), -111111);
    EXPECT_EQ(message.GetU16(8), k->index);

    // The control event takes the convoy as its pirate: it stays active and comes again.
    const std::uint16_t control = k->pendingEvent;
    CEreignisListe::Get().Dispatch(5000);
    EXPECT_EQ(k->pendingEvent, control);
    EXPECT_EQ(e->type, EREIGNIS_CONTROLPIRATE);
    EXPECT_GT(e->due, 5000u);
    EXPECT_EQ(e->GetU8(11), 0) << "a convoy that did not qualify would have been dropped";
    EXPECT_TRUE(World::ValidateConvoyChains());
}

// The only ship of a waiting convoy: the convoy is dissolved first and its captain goes to the tavern.
TEST_F(TavernPirateTest, TheOnlyShipOfAWaitingConvoyLeavesItFirst)
{
    CKonvoi& old = AddConvoy(0, owner, {SCHIFF_FLEUTE});
    old.AddCaptain(0xFFFF);
    const std::uint16_t oldCaptain = old.captain;
    const std::uint16_t fleute = old.firstShip;
    CommandRecord r = Command();
    r.SetU16(4, fleute);
    Exec(r);

    const CKonvoi* k = World::GetLiveKonvoi(World::GetSchiff(fleute)->convoy);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->kind, CONVOY_PLAYER_PIRATE);
    EXPECT_EQ(k->captain, skipper);
    EXPECT_EQ(house->firstKonvoi, 0xFFFF) << "the house's convoy is gone";
    // The dissolved convoy's captain waits ahead of the others; the hired one is out of the chain.
    std::vector<std::uint16_t> tavern;
    for (std::uint16_t c = World::GetStadt(0)->firstCaptain; c != 0xFFFF && tavern.size() < 10;
         c = World::GetCaptain(c)->next)
        tavern.push_back(c);
    EXPECT_EQ(tavern, (std::vector<std::uint16_t>{oldCaptain, other}));
    EXPECT_TRUE(World::ValidateConvoyChains());
}

TEST_F(TavernPirateTest, RefusedCommandsLeaveTheWorldAsItWas)
{
    CKonvoi& waiting = AddConvoy(0, owner, {SCHIFF_BRIGG});
    const std::uint16_t elsewhere = Tavern(1, CAPTAIN_FLAG_MISSION);
    const std::uint16_t aboard = World::AddCaptain();
    World::GetCaptain(aboard)->flags = CAPTAIN_FLAG_MISSION;
    waiting.AddCaptain(aboard);
    const std::uint16_t released = World::AddCaptain();
    World::ReleaseCaptain(released);
    World::GetCaptain(released)->flags = CAPTAIN_FLAG_MISSION;

    struct Case
    {
        const char* name;
        std::function<void(CommandRecord&)> change;
    } cases[] = {
        {"the captain is not for hire", [this](CommandRecord&) { World::GetCaptain(skipper)->flags = 0; }},
        {"the captain waits in another town", [elsewhere](CommandRecord& r) { r.SetU16(6, elsewhere); }},
        {"the captain commands a convoy", [aboard](CommandRecord& r) { r.SetU16(6, aboard); }},
        {"no captain in that slot", [released](CommandRecord& r) { r.SetU16(6, released); }},
        {"a captain index past the table", [](CommandRecord& r) { r.SetU16(6, 0xFFFE); }},
        {"the ship is under repair", [this](CommandRecord&) { World::GetSchiff(ship)->state = REPAIRS; }},
        {"the ship has no owner", [this](CommandRecord&) { World::GetSchiff(ship)->owner = 255; }},
        {"the ship is in no town", [this](CommandRecord&) { World::GetSchiff(ship)->town = 255; }},
        {"a ship index past the table", [](CommandRecord& r) { r.SetU16(4, 0xFFFE); }},
        {"the ship names a convoy that does not give it up",
         [this, &waiting](CommandRecord&) { World::GetSchiff(ship)->convoy = waiting.index; }},
    };
    for (const Case& c : cases)
    {
        CommandRecord r = Command();
        CSchiff saved;
        const CSchiff& s = *World::GetSchiff(ship);
        saved.state = s.state;
        saved.owner = s.owner;
        saved.town = s.town;
        saved.convoy = s.convoy;
        const std::uint16_t savedFlags = World::GetCaptain(skipper)->flags;
        c.change(r);
        const std::vector<std::uint8_t> before = ServiceSnapshot();
        Exec(r);
        EXPECT_EQ(ServiceSnapshot(), before) << c.name;
        CSchiff& back = *World::GetSchiff(ship);
        back.state = saved.state;
        back.owner = saved.owner;
        back.town = saved.town;
        back.convoy = saved.convoy;
        World::GetCaptain(skipper)->flags = savedFlags;
    }
    // With every change undone the same command goes through.
    Exec(Command());
    EXPECT_NE(World::GetLiveKonvoi(World::GetSchiff(ship)->convoy), nullptr);
}
} // namespace
