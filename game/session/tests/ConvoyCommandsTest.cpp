// The convoy, ship and crew commands, from the issuing convoy through the packet and the pump to the handler,
// and the handlers one by one against a small world made here.
#include "ConvoyCommands.h"
#include "ByteWriter.h"
#include "Captain.h"
#include "CommandTable.h"
#include "CommandTestSupport.h"
#include "EreignisListe.h"
#include "HaendlerStatistik.h"
#include "RoutePoints.h"
#include "SaveGameInfo.h"
#include "SessionFakes.h"
#include "SimRandom.h"

#include "../../Simulation/tests/TradeWorld.h"
#include "Ware.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
using namespace TradeWorld;

using NWare::GETREIDE;

// Everything the handlers may touch, as bytes, so that "nothing changed" can be checked whole.
std::vector<std::uint8_t> Snapshot()
{
    CByteWriter out;
    // Free slots are written too, with a flag in front, so that a convoy created or deleted by a
    // command shows even if the bytes of the slot stay alike.
    for (std::uint16_t k = 0; k < World::GetKonvoiTableSize(); ++k)
    {
        out.U8(World::IsKonvoiFree(k) ? 0 : 1);
        World::GetKonvoi(k)->Save(out);
    }
    for (std::uint16_t s = 0; s < World::GetSchiffTableSize(); ++s)
        World::GetSchiff(s)->Save(out);
    // Of a trader just the money goes in. A test concerned with another field, such as the planned
    // route points, has to check that field itself.
    for (std::uint16_t h = 0; h < World::GetHaendlerCount(); ++h)
        out.I32(World::GetHaendler(h)->money);
    for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
    {
        // The heads of the town's ship and captain chains belong to the picture, because a handler
        // that links or unlinks an entry at the front changes the town and not just the entry.
        const CStadt& town = *World::GetStadt(t);
        for (std::int32_t a : town.stock.amount)
            out.I32(a);
        for (std::int32_t w : town.weapons)
            out.I32(w);
        out.U16(town.sailors);
        out.U16(town.firstShip);
        out.U16(town.firstCaptain);
    }
    for (std::uint16_t c = 0; c < World::GetCaptainTableSize(); ++c)
        World::GetCaptain(c)->Save(out);
    return out.Data();
}

class ConvoyCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World::Reset();
        // Events left by tests of other fixtures would stand before the ones these tests look for.
        CEreignisListe::Get().Clear();
        CCommandTable::Instance().Clear();
        RegisterConvoyCommands(CCommandTable::Instance());
        // The issuers of a convoy put their commands into the outgoing packet of a session, so a
        // game is hosted before any test calls them. Tests that hand a record straight to
        // ExecuteCommand need the registered table.
        ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    }
    void TearDown() override
    {
        CCommandTable::Instance().Clear();
        CEreignisListe::Get().Clear();
        World::Reset();
    }

    // Follows the chain by table index, from firstShip through each ship's next. An index outside
    // the ship table ends it, so a convoy without ships gives an empty list.
    static std::vector<CSchiff*> Ships(const CKonvoi& k)
    {
        std::vector<CSchiff*> ships;
        // A chain that loops is cut after more ships than the table holds, so that the tests see it.
        for (std::uint16_t s = k.firstShip;
             s < World::GetSchiffTableSize() && ships.size() <= World::GetSchiffTableSize();
             s = World::GetSchiff(s)->next)
            ships.push_back(World::GetSchiff(s));
        return ships;
    }

    // Holds the issued commands in its outgoing packet until PumpCommands runs them. Between the
    // two a test can read the packet or change the world.
    CTestNetGame session;
};

// The road of a purchase: the convoy issues command 1, the packet carries it, the pump runs it, the handler
// buys at the town's staged price. GETREIDE at stock 1500 costs 140 for one unit; selling it back at stock 500
// fetches (1.8 x 500 + 1.525 x 500) x 0.08 = 133.
TEST_F(ConvoyCommandsTest, BuyAndSellThroughThePump)
{
    CStadt& town = AddTown();
    CHaendler& h = AddPlayer(1000);
    // Goods are counted in fractions of the traded unit: an amount of 1000 is the one unit whose
    // price is given above.
    town.stock.amount[GETREIDE] = 1500;
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_FLEUTE});

    k.IssueCargoIn(GETREIDE, 1000);
    // Checked with ASSERT because the next line reads slot 0.
    ASSERT_EQ(session.GetOutgoing().Count(), 1u);
    EXPECT_EQ(session.GetOutgoing().Slot(0), Make(CmdConvoyTradeGoods, k.index, 0, GETREIDE, 1000));
    EXPECT_EQ(k.cargo[GETREIDE], 0) << "nothing runs at once on the issuing machine";

    session.PumpCommands();
    EXPECT_EQ(k.cargo[GETREIDE], 1000);
    // 1000 - 140 for the unit bought. The sale below brings 133 back, so the purse ends at 993 and
    // the round trip costs 7.
    EXPECT_EQ(h.money, 860);
    EXPECT_EQ(town.stock.amount[GETREIDE], 500);

    k.IssueCargoOut(GETREIDE, 1000);
    // Selling is the same command with a negative amount, carried as its unsigned 32-bit pattern.
    // It stands in slot 0 again, since the pump has emptied the packet of the purchase.
    EXPECT_EQ(session.GetOutgoing().Slot(0).a4, static_cast<std::uint32_t>(-1000));
    session.PumpCommands();
    EXPECT_EQ(k.cargo[GETREIDE], 0);
    EXPECT_EQ(h.money, 993);
    EXPECT_EQ(town.stock.amount[GETREIDE], 1500);
}

TEST_F(ConvoyCommandsTest, AConvoyThatLeftTheTownBuysNothing)
{
    CStadt& town = AddTown();
    AddTown();
    CHaendler& h = AddPlayer(1000);
    town.stock.amount[GETREIDE] = 1500;
    // Both towns stock the ware, so a purchase made in the wrong town would go through and be
    // noticed.
    World::GetStadt(1)->stock.amount[GETREIDE] = 1500;
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_FLEUTE});

    k.IssueCargoIn(GETREIDE, 1000);
    k.town = 255; // sailed before the command ran
    k.state = AUF_SEE;
    // Taken after the convoy was moved by hand, so that the comparison covers what the pump does
    // and nothing else.
    const std::vector<std::uint8_t> before = Snapshot();
    session.PumpCommands();
    EXPECT_EQ(Snapshot(), before);

    // The convoy lies in town 0 again while the command is issued, so the command names town 0
    // although it runs when the convoy is in town 1.
    k.town = 0;
    k.IssueCargoIn(GETREIDE, 1000);
    k.town = 1; // now lying in another town
    session.PumpCommands();
    EXPECT_EQ(k.cargo[GETREIDE], 0);
    EXPECT_EQ(h.money, 1000);
    EXPECT_EQ(World::GetStadt(1)->stock.amount[GETREIDE], 1500);
}

TEST_F(ConvoyCommandsTest, WeaponsAndTransfersThroughTheirIssuers)
{
    CStadt& town = AddTown();
    town.population = 600;
    town.weapons[0] = 20;
    CHaendler& h = AddPlayer(1000);
    const auto owner = static_cast<std::uint8_t>(h.ownIndex);
    CKonvoi& a = AddConvoy(0, owner, {SCHIFF_FLEUTE});
    CKonvoi& b = AddConvoy(0, owner, {SCHIFF_FLEUTE});

    // Within the town's surplus of 10 steps: 5 x 40.
    a.IssueWeaponsIn(0, 5);
    // In a3 the bit 0x100 marks a weapon and the low byte gives its kind, here 0. The amount
    // counts whole weapons: 5 at 40 take 200 from the purse.
    EXPECT_EQ(session.GetOutgoing().Slot(0), Make(CmdConvoyTradeGoods, a.index, 0, 0x100, 5));
    session.PumpCommands();
    EXPECT_EQ(a.weapons[0], 5);
    EXPECT_EQ(h.money, 800);

    a.AddCargo(GETREIDE, 3000);
    a.IssueGoodsTransfer(b.index, GETREIDE, 2000);
    // In a2 the bit 0x20000 says that the trade partner is a convoy, whose index stands in the low
    // half. Without a flag the low half is the town.
    EXPECT_EQ(session.GetOutgoing().Slot(0).a2, 0x20000u | b.index);
    a.IssueWeaponTransfer(b.index, 0, 2);
    a.IssueGoodsTransfer(b.index, GETREIDE, -500); // a negative amount moves nothing
    // Runs all three commands in the order they were issued. Had the negative amount moved goods
    // back, the convoys would hold 1500 each instead of 1000 and 2000.
    session.PumpCommands();
    EXPECT_EQ(a.cargo[GETREIDE], 1000);
    EXPECT_EQ(b.cargo[GETREIDE], 2000);
    EXPECT_EQ(a.weapons[0], 3);
    EXPECT_EQ(b.weapons[0], 2);
}

// Commands whose indexes or states do not fit the world change nothing at all.
TEST_F(ConvoyCommandsTest, StaleAndForeignArgumentsChangeNothing)
{
    CStadt& town = AddTown();
    AddTown();
    // Goods, weapons, sailors and money are plentiful, so that a command below is refused for the
    // reason its row names and not because something has run out.
    town.stock.amount[GETREIDE] = 5000;
    town.weapons[5] = 10;
    town.sailors = 30;
    CHaendler& h = AddPlayer(5000);
    CHaendler& ai = AddComputerHouse(5000);
    const auto owner = static_cast<std::uint8_t>(h.ownIndex);
    // The convoys stand for one situation each: a is the sound one that most rows start from, full
    // has no berth left, atSea is outside any town and foreign belongs to a computer house.
    CKonvoi& a = AddConvoy(0, owner, {SCHIFF_FREGATTE, SCHIFF_PINASSE});
    CKonvoi& full = AddConvoy(0, owner, {SCHIFF_PINASSE});
    CKonvoi& atSea = AddConvoy(255, owner, {SCHIFF_BRIGG});
    CKonvoi& foreign = AddConvoy(0, static_cast<std::uint8_t>(ai.ownIndex), {SCHIFF_BRIGG}, CONVOY_AI_TRADER);
    // Sailors are handed to the spare pool, and UpdateShipStats then puts them aboard. The 30
    // given to the other convoy fill its Pinasse, which is why it can take no more.
    a.spareCrew = 40;
    a.AddCargo(GETREIDE, 2000);
    a.UpdateShipStats();
    full.spareCrew = 30;
    full.UpdateShipStats();
    atSea.spareCrew = 20;
    atSea.UpdateShipStats();
    CKonvoi& fighting = AddConvoy(255, owner, {SCHIFF_BRIGG});
    fighting.state = SEESCHLACHT;
    // Setting a course clears this flag, so the refused command has something it could wrongly
    // change.
    fighting.autoRoute = true;
    // The human trader has a point planned and the computer house has none. The rows for starting
    // a route can thus tell a wrong convoy from an empty plan.
    h.routePoints.Append(500, 500);
    // A ship in town that belongs to no convoy. Its owner has convoys already, which at rank 0
    // rules out another.
    const std::uint16_t loose = AddShip(0, owner, SCHIFF_PINASSE);
    // A convoy that is gone, a ship slot given back and a captain slot never handed out: indexes inside their
    // tables that name nothing alive.
    const std::uint32_t gone = AddConvoy(0, owner, {}).index;
    // The index was copied before, because the slot is given back here and the number is what the
    // rows need. They use it as a stale command would: inside the table but naming nothing.
    World::DeleteKonvoi(static_cast<std::uint16_t>(gone));
    const std::uint16_t freedShip = World::AddSchiff(0, owner, SCHIFF_BRIGG);
    World::DetachSchiff(freedShip);
    const std::uint16_t captain = World::AddCaptain();
    const auto freeCaptain = static_cast<std::uint16_t>(captain + 1); // the table holds 160, one handed out
    ASSERT_EQ(World::GetLiveCaptain(freeCaptain), nullptr);
    const std::uint32_t konvoiSize = World::GetKonvoiTableSize();
    const std::uint32_t shipSize = World::GetSchiffTableSize();
    const std::uint32_t aShip = a.firstShip;
    const std::uint32_t fullShip = full.firstShip;

    // Each row is a label and one command, mostly with a single argument out of order. For trades
    // a2 holds an index in its low half and the kind of partner above it: none is the town,
    // 0x10000 a trading post, 0x20000 a convoy. A repair packs three values into a3, the ship in
    // bits 0 to 15, the town in 16 to 23 and the trader from 24 up: ship 3 in town 1 for trader 2
    // is 0x02010003.
    const struct Case
    {
        const char* what;
        CommandRecord record;
    } cases[] = {
        {"course: in a sea battle", Make(0, fighting.index, 0)},
        {"course: no such convoy", Make(0, konvoiSize, 0)},
        {"form convoy: no such ship", Make(3, shipSize, 0)},
        {"form convoy: a ship sailing in a convoy", Make(3, aShip, captain)},
        {"form convoy: rank 0 and a convoy already", Make(3, loose, captain)},
        {"form convoy: no such captain", Make(3, aShip, 0xFFFF)},
        {"raider: a computer house's convoy", Make(5, foreign.index, 3, 1)},
        {"raider: no such convoy", Make(5, konvoiSize, 3, 1)},
        {"start route: another trader's convoy", Make(17, h.ownIndex, foreign.index)},
        {"start route: nothing planned", Make(17, ai.ownIndex, foreign.index)},
        {"start route: no such trader", Make(17, 0xFF, a.index)},
        {"start route: no such convoy", Make(17, h.ownIndex, konvoiSize)},
        {"recompute route: in a harbour", Make(19, a.index)},
        {"recompute route: a merchant at sea", Make(19, foreign.index)},
        {"trade: no such convoy", Make(1, konvoiSize, 0, GETREIDE, 1000)},
        {"trade: convoy index far out", Make(1, 0xFFFFFFFF, 0, GETREIDE, 1000)},
        {"trade: another town", Make(1, a.index, 1, GETREIDE, 1000)},
        {"trade: a convoy at sea", Make(1, atSea.index, 0, GETREIDE, 1000)},
        {"trade: trading post of another town", Make(1, a.index, 0x10001, GETREIDE, 1000)},
        {"trade: no trading post", Make(1, a.index, 0x10000, GETREIDE, 1000)},
        {"trade: no such partner", Make(1, a.index, 0x20000 | konvoiSize, GETREIDE, 1000)},
        {"trade: partner at sea", Make(1, a.index, 0x20000 | atSea.index, GETREIDE, 1000)},
        {"trade: partner of another owner", Make(1, a.index, 0x20000 | foreign.index, GETREIDE, 1000)},
        {"trade: both flags", Make(1, a.index, 0x30000, GETREIDE, 1000)},
        {"trade: flag beyond the known ones", Make(1, a.index, 0x40000, GETREIDE, 1000)},
        {"trade: ware 25", Make(1, a.index, 0, 25, 1000)},
        {"trade: weapon kind 9", Make(1, a.index, 0, 0x109, 5)},
        {"trade: weapon kind 9 sold", Make(1, a.index, 0, 0x109, static_cast<std::uint32_t>(-5))},
        {"hire: no such convoy", Make(2, konvoiSize, 10)},
        {"hire: at sea", Make(2, atSea.index, 10)},
        {"follow: no such target", Make(4, a.index, konvoiSize)},
        {"captain: no such convoy", Make(8, 0, konvoiSize)},
        {"captain: no such captain", Make(8, 5000, a.index)},
        {"add ship: index at the ship count", Make(9, a.index, shipSize)},
        {"add ship: another owner's ship", Make(9, a.index, foreign.firstShip)},
        {"remove ship: no such ship", Make(10, a.index, shipSize)},
        {"remove ship: another convoy's ship", Make(10, a.index, fullShip)},
        {"remove ship: no such convoy", Make(10, konvoiSize, aShip)},
        {"move ship: not in the giving convoy", Make(12, a.index, full.index, fullShip)},
        {"move ship: no such ship", Make(12, a.index, full.index, shipSize)},
        {"move ship: no such taker", Make(12, a.index, konvoiSize, aShip)},
        {"landing: not landing", Make(13, a.index, 0)},
        {"dismiss: at sea", Make(14, atSea.index, 5)},
        {"dismiss: no such convoy", Make(14, konvoiSize, 5)},
        {"transfer crew: taker fully manned", Make(15, a.index, full.index, 10)},
        {"transfer crew: no such taker", Make(15, a.index, konvoiSize, 10)},
        {"keep empty: no such convoy", Make(16, konvoiSize, 0)},
        {"keep empty: at sea", Make(16, atSea.index, 0)},
        {"ship flags: no such ship", Make(20, shipSize, 1, 1)},
        {"ship flags: neither flag below 2", Make(20, aShip, 2, 7)},
        {"repair: duration 7", Make(33, 100, 7, aShip | 0u << 16 | std::uint32_t{owner} << 24)},
        {"repair: no such trader", Make(33, 100, 100, aShip | 0xFFu << 24)},
        {"repair: ship in another town", Make(33, 100, 100, aShip | 1u << 16 | std::uint32_t{owner} << 24)},
        {"pay convoy: no such trader", Make(92, 0xFF, 100, a.index)},
        {"pay convoy: no such convoy", Make(92, owner, 100, konvoiSize)},
        {"trade: a deleted convoy", Make(1, gone, 0, GETREIDE, 1000)},
        {"trade: a deleted partner", Make(1, a.index, 0x20000 | gone, GETREIDE, 1000)},
        {"hire: a deleted convoy", Make(2, gone, 10)},
        {"follow: a deleted convoy", Make(4, gone, a.index)},
        {"follow: a deleted target", Make(4, a.index, gone)},
        {"captain: a slot on the free list", Make(8, freeCaptain, a.index)},
        {"captain: a deleted convoy", Make(8, captain, gone)},
        {"add ship: a freed ship", Make(9, a.index, freedShip)},
        {"add ship: a deleted convoy", Make(9, gone, aShip)},
        {"remove ship: a freed ship", Make(10, a.index, freedShip)},
        {"remove ship: a deleted convoy", Make(10, gone, aShip)},
        {"move ship: a freed ship", Make(12, a.index, full.index, freedShip)},
        {"move ship: a deleted giver", Make(12, gone, full.index, aShip)},
        {"move ship: a deleted taker", Make(12, a.index, gone, aShip)},
        {"landing: a deleted convoy", Make(13, gone, 0)},
        {"dismiss: a deleted convoy", Make(14, gone, 5)},
        {"transfer crew: a deleted giver", Make(15, gone, full.index, 10)},
        {"transfer crew: a deleted taker", Make(15, a.index, gone, 10)},
        {"keep empty: a1 is more than its u16", Make(16, 0x10000 | a.index, 0)},
        {"keep empty: a deleted convoy", Make(16, gone, 0)},
        {"ship flags: a freed ship", Make(20, freedShip, 1, 1)},
        {"repair: a freed ship", Make(33, 100, 100, freedShip | 0u << 16 | std::uint32_t{owner} << 24)},
        {"pay convoy: a deleted convoy", Make(92, owner, 100, gone)},
        {"type 137", Make(137, a.index, 0, GETREIDE, 1000)},
        {"empty record", Make(0xFFFFFFFF, a.index, 0, GETREIDE, 1000)},
    };
    // The world is not rebuilt between rows, so the picture is taken anew for each. A row that
    // does change something then fails under its own label and does not drag the later ones along
    // by the comparison.
    for (const Case& c : cases)
    {
        const std::vector<std::uint8_t> before = Snapshot();
        // A handler takes its record by a reference it may write through, and the rows are const,
        // so it gets a copy.
        CommandRecord record = c.record;
        ExecuteCommand(record);
        EXPECT_EQ(Snapshot(), before) << c.what;
    }
}

// The loss of morale is (dismissed + maximum crew - crew aboard) x 10.0 / maximum crew, where
// dismissed is at most the crew aboard. The third row gives (4 + 60) x 10.0 / 100 = 6.4 points,
// which leaves 43.6.
TEST_F(ConvoyCommandsTest, DismissingSailors)
{
    struct Case
    {
        const char* what;
        std::int16_t sailors;
        std::uint32_t dismissed;
        std::uint16_t crewAfter;
        std::int32_t moraleAfter; // 16.16
        std::uint16_t poolAfter;
    };
    // One Fregatte: maximum crew 100, minimum 10; morale 50.0; 5 sailors in the town's pool.
    const Case cases[] = {
        // Fully manned: 20 x 10.0 / 100 = 2.0 points.
        {"from a full crew", 100, 20, 80, 48 << 16, 25},
        // 40 aboard of 100: (40 + 100 - 40) x 10.0 / 100 = 10.0 points; only the 40 can go.
        {"more than aboard", 40, 100, 0, 40 << 16, 45},
        {"a few", 40, 4, 36, 50 * 65536 - (4 + 60) * 655360 / 100, 9},
    };
    for (const Case& c : cases)
    {
        // Every row starts from an empty world, since the town's pool and the crew left by the row
        // before would shift the expected numbers. The registered handlers are not part of the
        // world and stay.
        World::Reset();
        CStadt& town = AddTown();
        town.sailors = 5;
        CHaendler& h = AddPlayer(0);
        CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_FREGATTE});
        k.spareCrew = c.sailors;
        k.UpdateShipStats();
        // Set last, directly before the command, so that the loss is counted from exactly 50.0.
        k.morale = 50 << 16;
        CommandRecord record = Make(CmdConvoyDismissCrew, k.index, c.dismissed);
        ExecuteCommand(record);
        // The total of the convoy and the crew of its one ship must agree. In the second row both
        // reach 0, below the minimum crew of 10: dismissal does not stop at the minimum.
        EXPECT_EQ(k.crew, c.crewAfter) << c.what;
        EXPECT_EQ(Ships(k)[0]->crew, c.crewAfter) << c.what;
        EXPECT_EQ(k.morale, c.moraleAfter) << c.what;
        EXPECT_EQ(town.sailors, c.poolAfter) << c.what;
    }
}

TEST_F(ConvoyCommandsTest, DismissalTakesSpareSailorsFirstAndNeverDrivesMoraleBelowZero)
{
    CStadt& town = AddTown();
    CHaendler& h = AddPlayer(0);
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_PINASSE});
    k.spareCrew = 50; // 30 on the ship, 20 spare
    k.UpdateShipStats();
    ASSERT_EQ(k.spareCrew, 20);
    k.morale = 1 << 16;
    // 25 are to go: the 20 spare sailors first, then 5 of the 30 on the ship, which leaves 25
    // aboard. All 25 enter the town's pool.
    CommandRecord record = Make(CmdConvoyDismissCrew, k.index, 25);
    ExecuteCommand(record);
    EXPECT_EQ(k.spareCrew, 0);
    EXPECT_EQ(Ships(k)[0]->crew, 25);
    EXPECT_EQ(k.crew, 25);
    // Morale started at 1.0, less than the loss, so it is held at 0 instead of turning negative.
    EXPECT_EQ(k.morale, 0);
    EXPECT_EQ(town.sailors, 25);
}

TEST_F(ConvoyCommandsTest, MovingShipsBetweenConvoys)
{
    AddTown();
    CHaendler& h = AddPlayer(0);
    const auto owner = static_cast<std::uint8_t>(h.ownIndex);
    CKonvoi& a = AddConvoy(0, owner, {SCHIFF_FREGATTE, SCHIFF_PINASSE});
    CKonvoi& b = AddConvoy(0, owner, {SCHIFF_BRIGG});
    // The chain keeps the order of the list given to AddConvoy, so the first ship is the Fregatte
    // and the one behind it the Pinasse.
    const std::uint16_t fregatte = a.firstShip;
    const std::uint16_t brigg = b.firstShip;
    const std::uint16_t pinasse = World::GetSchiff(fregatte)->next;
    World::GetSchiff(fregatte)->cannons = 12;
    World::GetSchiff(fregatte)->crew = 30;

    // The last argument can name a ship to be given in return. Its low half is 0xFFFF here, which
    // names none, so this is a plain move.
    CommandRecord move = Make(CmdConvoyMoveShip, a.index, b.index, fregatte, 0xFFFFFFFF);
    ExecuteCommand(move);
    EXPECT_FALSE(a.HasShip(fregatte));
    EXPECT_TRUE(b.HasShip(fregatte));
    EXPECT_EQ(World::GetSchiff(fregatte)->convoy, b.index);
    // The capacity follows the ships at once: one Pinasse is left with 25 x 2000, while the taker
    // now counts its Brigg and the Fregatte together.
    EXPECT_EQ(a.capacity, 25u * 2000);
    EXPECT_EQ(b.capacity, (90u + 40u) * 2000);
    // Its cannons and sailors stayed with the giving convoy.
    EXPECT_EQ(a.weapons[5], 12);
    EXPECT_EQ(b.weapons[5], 0);

    // Swap: the Fregatte goes back and the taker gives its Pinasse for it. Only the u16 at 16 names the ship
    // given back.
    CommandRecord swap = Make(CmdConvoyMoveShip, b.index, a.index, fregatte, 0xABCD0000u | pinasse);
    // Afterwards a holds the Fregatte alone and b the Brigg and the Pinasse. The 0xABCD in the
    // upper half of the last argument must not disturb the lookup of the returned ship.
    ExecuteCommand(swap);
    EXPECT_TRUE(a.HasShip(fregatte));
    EXPECT_TRUE(b.HasShip(brigg));
    EXPECT_TRUE(b.HasShip(pinasse));
    EXPECT_EQ(World::GetSchiff(pinasse)->convoy, b.index);
    EXPECT_EQ(a.shipCount, 1);
    EXPECT_EQ(b.shipCount, 2);

    // The ship given back may be the moved ship itself: it comes straight back.
    CommandRecord back = Make(CmdConvoyMoveShip, a.index, b.index, fregatte, fregatte);
    // The Fregatte is the only ship of a at this point, so the command must also leave a in being
    // although it gives away its last ship.
    ExecuteCommand(back);
    EXPECT_TRUE(a.HasShip(fregatte));
    EXPECT_FALSE(b.HasShip(fregatte));
}

TEST_F(ConvoyCommandsTest, RemovingTheOnlyShipDismissesTheCrewAndDissolvesTheConvoy)
{
    CStadt& town = AddTown();
    CHaendler& h = AddPlayer(0);
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_PINASSE});
    k.spareCrew = 20;
    k.UpdateShipStats();
    // Index and ship are copied first, because the command dissolves the convoy and k then refers
    // to a slot that has been given back.
    const std::uint16_t index = k.index;
    const std::uint16_t ship = k.firstShip;
    CommandRecord record = Make(CmdConvoyRemoveShip, index, ship);
    ExecuteCommand(record);
    EXPECT_TRUE(World::IsKonvoiFree(index));
    // Nobody is lost with the convoy: its 20 sailors go to the town's pool, and the ship stays in
    // town, empty of crew and at the head of the town's chain.
    EXPECT_EQ(town.sailors, 20);
    EXPECT_EQ(town.firstShip, ship);
    EXPECT_EQ(World::GetSchiff(ship)->crew, 0);
}

TEST_F(ConvoyCommandsTest, TransferringSailors)
{
    AddTown();
    CHaendler& h = AddPlayer(0);
    const auto owner = static_cast<std::uint8_t>(h.ownIndex);
    CKonvoi& giver = AddConvoy(0, owner, {SCHIFF_FREGATTE});
    CKonvoi& taker = AddConvoy(0, owner, {SCHIFF_PINASSE});
    giver.spareCrew = 30;
    giver.UpdateShipStats();
    taker.spareCrew = 4;
    taker.UpdateShipStats();
    // 50 asked, 30 aboard, 26 berths free on the Pinasse.
    CommandRecord record = Make(CmdConvoyTransferCrew, giver.index, taker.index, 50);
    // The smallest of the three limits decides, here the 26 free berths. The Pinasse goes from 4
    // to 30, and the giver keeps 30 - 26 = 4.
    ExecuteCommand(record);
    EXPECT_EQ(taker.crew, 30);
    EXPECT_EQ(giver.crew, 4);
    EXPECT_EQ(Ships(giver)[0]->crew, 4) << "a human convoy short of sailors keeps what it has";
}

// Within one convoy the sailors go from its ships to its spare pool (ship 15, spare 15), and the closing stats
// step puts all 30 aboard again; nothing refuses the giver as its own taker.
TEST_F(ConvoyCommandsTest, TransferringSailorsWithinOneConvoy)
{
    AddTown();
    CHaendler& h = AddPlayer(0);
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_SCHALUPPE});
    CSchiff& ship = *Ships(k)[0];
    // The split of 20 aboard and 10 spare is written by hand with its total, since UpdateShipStats
    // would put all 30 aboard before the command runs.
    ship.crew = 20;
    k.spareCrew = 10;
    k.crew = 30;
    CommandRecord record = Make(CmdConvoyTransferCrew, k.index, k.index, 5);
    ExecuteCommand(record);
    EXPECT_EQ(ship.crew, 30) << "a Schaluppe takes 6 + ceil(34 x 24 / 34) of 30";
    EXPECT_EQ(k.spareCrew, 0);
    EXPECT_EQ(k.crew, 30);
}

// The flags of a ship that names a convoy whose chain no longer holds it (a sea battle unlinks ships) are set
// all the same; the convoy's chain and totals are its own ships'.
TEST_F(ConvoyCommandsTest, ShipFlagsOfAShipOutOfItsConvoysChain)
{
    AddTown();
    CHaendler& h = AddPlayer(0);
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_PINASSE, SCHIFF_BRIGG});
    const std::uint16_t brigg = World::GetSchiff(k.firstShip)->next;
    // Takes the ship out of the chain but leaves its convoy field alone, which the next check
    // confirms. The handler thus meets a ship that names a convoy which does not list it.
    ASSERT_TRUE(k.UnlinkShip(brigg));
    ASSERT_EQ(World::GetSchiff(brigg)->convoy, k.index);
    CommandRecord flags = Make(CmdShipSetFlags, brigg, 1, 1);
    ExecuteCommand(flags);
    EXPECT_TRUE(World::GetSchiff(brigg)->fullCannons);
    EXPECT_TRUE(World::GetSchiff(brigg)->fullCrew);
    // The update that follows the flags must not bring the ship back into the chain or count its
    // hold.
    ASSERT_EQ(Ships(k).size(), 1u);
    EXPECT_EQ(k.shipCount, 1);
    EXPECT_EQ(k.capacity, 25u * 2000) << "the Pinasse alone";
}

TEST_F(ConvoyCommandsTest, LandingChoice)
{
    AddTown();
    CHaendler& h = AddPlayer(0);
    CHaendler& ai = AddComputerHouse(0);
    CKonvoi& k = AddConvoy(255, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_PINASSE});
    CKonvoi& computer = AddConvoy(255, static_cast<std::uint8_t>(ai.ownIndex), {SCHIFF_PINASSE}, CONVOY_AI_TRADER);
    // Both convoys stand at landing step 2, the lowest at which choice 0 is accepted. What differs
    // is who owns them.
    for (CKonvoi* c : {&k, &computer})
    {
        c->state = LANDE_AN;
        c->stateCounter = 2;
    }
    // Choice 1 stays ashore and lowers the step from 2 to 1, which is what makes the next command
    // too early.
    CommandRecord stay = Make(CmdConvoyLandingChoice, k.index, 1);
    ExecuteCommand(stay);
    EXPECT_EQ(k.stateCounter, 1);
    EXPECT_EQ(k.state, LANDE_AN);
    CommandRecord again = Make(CmdConvoyLandingChoice, k.index, 0);
    ExecuteCommand(again);
    EXPECT_EQ(k.state, LANDE_AN) << "a landing step below 2";
    // The same record is run again with the step raised to 3. Now the convoy leaves, its step
    // starts again from 0, and its ship takes on the new state with it.
    k.stateCounter = 3;
    ExecuteCommand(again);
    EXPECT_EQ(k.state, LANDE_AB);
    EXPECT_EQ(k.stateCounter, 0);
    EXPECT_EQ(Ships(k)[0]->state, LANDE_AB);
    // The computer's convoy is still at step 2, so the choice is accepted, but it heads for a
    // harbour instead of taking the landing party back aboard state by state.
    CommandRecord ai13 = Make(CmdConvoyLandingChoice, computer.index, 0);
    ExecuteCommand(ai13);
    EXPECT_EQ(computer.state, ZUHAFEN);
}

TEST_F(ConvoyCommandsTest, KeepEmptyAndShipFlags)
{
    AddTown();
    CHaendler& h = AddPlayer(0);
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_PINASSE, SCHIFF_PINASSE});
    // The argument works the opposite way to the command's name: 0 sets the transfer flag and 1
    // clears it.
    CommandRecord keep = Make(CmdConvoySetKeepEmpty, k.index, 0);
    ExecuteCommand(keep);
    EXPECT_NE(k.flags & KONVOI_FLAG_IN_TRANSFER, 0u);
    CommandRecord release = Make(CmdConvoySetKeepEmpty, k.index, 1);
    ExecuteCommand(release);
    EXPECT_EQ(k.flags & KONVOI_FLAG_IN_TRANSFER, 0u);
    EXPECT_FALSE(World::IsKonvoiFree(k.index)) << "it still has ships";

    const std::uint16_t second = World::GetSchiff(k.firstShip)->next;
    // Ten cannons for two ships are too few to fill both, so the flag set below decides who gets
    // them.
    k.spareCannons = 10;
    k.UpdateShipStats();
    // The two arguments are judged separately: 1 switches the cannon flag on, while 5 is neither 0
    // nor 1 and leaves the crew flag as it was.
    CommandRecord flags = Make(CmdShipSetFlags, second, 1, 5);
    ExecuteCommand(flags);
    EXPECT_TRUE(World::GetSchiff(second)->fullCannons);
    EXPECT_FALSE(World::GetSchiff(second)->fullCrew) << "5 is not a flag value";
    // The ship marked for full cannons is served first and takes 8; the other one, although first
    // in the chain, gets the remaining 2.
    EXPECT_EQ(World::GetSchiff(second)->cannons, 8);
    EXPECT_EQ(World::GetSchiff(k.firstShip)->cannons, 2);
}

// A repair in the shipyard mends the hull every 8 ticks until its end time.
TEST_F(ConvoyCommandsTest, ShipRepairsAreScheduled)
{
    AddTown();
    CHaendler& h = AddPlayer(10000);
    const auto owner = static_cast<std::uint8_t>(h.ownIndex);
    const std::uint16_t ship = AddShip(0, owner, SCHIFF_BRIGG);
    CSchiff& s = *World::GetSchiff(ship);
    s.hull = 40 << 16; // 60 of 100 points missing
    World::SetGameTime(3000);
    // The town's price of 60 points, whatever the command says.
    const std::int32_t price = CStadt::RepairPrice(60 << 16, h.GetReputationLevelInTown(0));
    // These bounds keep the test meaningful: a price of 0 would hide a missing payment, and the
    // purse of 10000 must cover it.
    ASSERT_GT(price, 0);
    ASSERT_LT(price, 5000);
    // Shorter than one step of the event (the shipyard's offer has none): mended at once, with no event.
    CommandRecord tooShort = Make(CmdShipRepair, 100, 7, ship | std::uint32_t{owner} << 24);
    ExecuteCommand(tooShort);
    EXPECT_EQ(s.hull, s.maxHull);
    EXPECT_EQ(s.state, 0);
    EXPECT_EQ(h.money, 10000 - price);
    // The predicate accepts every repair event, so None means that the queue holds no repair at
    // all.
    EXPECT_EQ(CEreignisListe::Get().Find(EREIGNIS_SHIP_REPAIR, [](const CEreignis&) { return true; }),
              CEreignisListe::None);
    // Purse and hull are put back, so that the second repair starts from the same damage and must
    // cost the same.
    h.money = 10000;
    s.hull = 40 << 16;

    CommandRecord record = Make(CmdShipRepair, 100, 8, ship | std::uint32_t{owner} << 24);
    ExecuteCommand(record);
    EXPECT_EQ(h.money, 10000 - price);
    EXPECT_EQ(s.state, 3);
    const CEreignisListe& queue = CEreignisListe::Get();
    // An empty queue has a head outside the pool, so this also guards the access to the entry
    // below.
    ASSERT_LT(queue.GetHead(), queue.GetPoolSize());
    const CEreignis& e = *queue.GetEntry(queue.GetHead());
    EXPECT_EQ(e.type, EREIGNIS_SHIP_REPAIR);
    // The first step falls due one tick after the command at 3000, and the end time is 3000 + 8.
    EXPECT_EQ(e.due, 3001u);
    EXPECT_EQ(e.GetU32(0), 3008u);
    // Eight ticks make one step of eight, so the 60 missing points fall into that single step.
    EXPECT_EQ(e.GetU16(4), 60) << "one step mends the whole missing hull";
    EXPECT_EQ(e.GetU16(6), ship);
    EXPECT_EQ(e.GetU8(8), 0);
    EXPECT_EQ(s.GetRepairEndTime(ship), 3008u);

    // Over a day, 64 steps for 60 points: at least one point each.
    const std::uint16_t second = AddShip(0, owner, SCHIFF_BRIGG);
    World::GetSchiff(second)->hull = 40 << 16;
    // 512 ticks make 64 steps. 60 / 64 is 0 in whole numbers, and a step of 0 would never mend the
    // ship, so it is raised to 1.
    CommandRecord day = Make(CmdShipRepair, 100, 512, second | std::uint32_t{owner} << 24);
    ExecuteCommand(day);
    // Searched by ship, because the event of the first ship is still waiting in the same queue.
    const std::uint16_t found =
        queue.Find(EREIGNIS_SHIP_REPAIR, [second](const CEreignis& x) { return x.GetU16(6) == second; });
    ASSERT_NE(found, CEreignisListe::None);
    EXPECT_EQ(queue.GetEntry(found)->GetU16(4), 1);
    CEreignisListe::Get().Clear();
}

// The most negative amount has no opposite; it sells what is aboard rather than overflowing.
TEST_F(ConvoyCommandsTest, MostNegativeAmountSellsEverything)
{
    CStadt& town = AddTown();
    CHaendler& h = AddPlayer(0);
    town.stock.amount[GETREIDE] = 1500;
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_FLEUTE});
    k.AddCargo(GETREIDE, 1000);
    CommandRecord record = Make(CmdConvoyTradeGoods, k.index, 0, GETREIDE,
                                static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::min()));
    // The amount is -2147483648, and 2147483648 does not fit a signed 32-bit number. The sale must
    // be cut to the 1000 aboard without negating the amount as it stands.
    ExecuteCommand(record);
    EXPECT_EQ(k.cargo[GETREIDE], 0);
    // The town already holds 1500, so the unit fetches less than the 133 it brings at a stock of
    // 500.
    EXPECT_EQ(h.money, 85);
}
TEST_F(ConvoyCommandsTest, PlanningARoute)
{
    CStadt& harbour = AddTown();
    harbour.x = FixedPoint16::FromInt(500);
    harbour.y = FixedPoint16::FromInt(400);
    CHaendler& h = AddPlayer(0);
    CHaendler& other = AddPlayer(0);
    const auto owner = static_cast<std::uint8_t>(h.ownIndex);
    CKonvoi& a = AddConvoy(255, owner, {SCHIFF_PINASSE});
    CKonvoi& b = AddConvoy(255, owner, {SCHIFF_PINASSE});
    CKonvoi& foreign = AddConvoy(255, static_cast<std::uint8_t>(other.ownIndex), {SCHIFF_PINASSE});

    // Points at a harbour are passable.
    const struct Point
    {
        std::uint32_t convoy, x, y;
        std::int32_t countAfter;
    } points[] = {
        {a.index, 500, 400, 1},       {a.index, 500, 400, 2},
        {b.index, 500, 400, 1}, // planned for another convoy: the route starts afresh
        {foreign.index, 500, 400, 0}, {World::GetKonvoiTableSize(), 500, 400, 0},
    };
    // The rows run in order and build on one plan: it grows to 2 points, falls to 1 when the other
    // convoy of the trader is named, and is emptied by a convoy of another trader.
    for (const Point& p : points)
    {
        CommandRecord record = Make(CmdRouteAddPoint, h.ownIndex, p.convoy, p.x, p.y);
        ExecuteCommand(record);
        EXPECT_EQ(h.routePoints.Count(), p.countAfter) << p.convoy << " " << p.x;
    }
    // A point off the map starts the route.
    for (std::uint32_t y : {400u, 300u})
    {
        CommandRecord point = Make(CmdRouteAddPoint, h.ownIndex, a.index, 600, y);
        ExecuteCommand(point);
    }
    // The x of 9728 lies off the map. The plan is handed to the convoy as its route and then
    // emptied.
    CommandRecord end = Make(CmdRouteAddPoint, h.ownIndex, a.index, 9728, 400);
    ExecuteCommand(end);
    EXPECT_EQ(h.routePoints.Count(), 0);
    ASSERT_NE(a.route, nullptr);
    // The last point of the route is the last one planned on the map; the point that gave the
    // signal is not sailed to.
    EXPECT_EQ((*a.route)[a.route->Count() - 1], (SeaPoint{600, 300}));
    // The trader count itself is the first index that names no trader.
    CommandRecord noTrader = Make(CmdRouteAddPoint, World::GetHaendlerCount(), a.index, 500, 400);
    const std::vector<std::uint8_t> before = Snapshot();
    ExecuteCommand(noTrader);
    EXPECT_EQ(Snapshot(), before);
    // Checked separately, because the snapshot does not contain the planned points.
    EXPECT_EQ(h.routePoints.Count(), 0);
}
// Whatever the arguments, a convoy command leaves a world whose chains still hold together.
TEST_F(ConvoyCommandsTest, ArbitraryArgumentsNeverBreakTheWorld)
{
    CStadt& town = AddTown();
    AddTown();
    town.stock.amount[GETREIDE] = 5000;
    town.weapons[5] = 20;
    town.sailors = 100;
    CHaendler& h = AddPlayer(5000);
    CHaendler& ai = AddComputerHouse(5000);
    const auto owner = static_cast<std::uint8_t>(h.ownIndex);
    AddConvoy(0, owner, {SCHIFF_FREGATTE, SCHIFF_PINASSE});
    AddConvoy(0, owner, {SCHIFF_BRIGG});
    AddConvoy(255, owner, {SCHIFF_BRIGG});
    AddConvoy(0, static_cast<std::uint8_t>(ai.ownIndex), {SCHIFF_FLEUTE}, CONVOY_AI_TRADER);
    // Values at the edges the handlers test for: small indexes that exist, weapon kinds from
    // 0x100, the partner flags with and without an index, 16-bit and signed 32-bit limits, and
    // 0xFFFFFC18, which is -1000 as a signed amount.
    const std::uint32_t interesting[] = {
        0,       1,         2,          3,          5,          8,          19,   20,   0x100, 0x105,
        0x10000, 0x10001,   0x20000,    0x20001,    0x20003,    31,         32,   127,  128,   160,
        0xFFFF,  0x10000FF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFC18, 1000, 2500, 9728,  7680};
    const std::uint32_t types[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 31, 33, 92, 6};
    SimRandom random;
    // The fixed seed repeats the same numbers in every run of a build, so the command number in a
    // failure message leads back to the same command.
    random.Seed(99);
    auto pick = [&]() { return interesting[random.Next() % std::size(interesting)]; };
    for (int i = 0; i < 3000; ++i)
    {
        CommandRecord record = Make(types[random.Next() % std::size(types)], pick(), pick(), pick(), pick());
        // The world is kept from one command to the next, so later commands also meet deleted
        // convoys, moved ships and half-planned routes that earlier ones left behind.
        ExecuteCommand(record);
        // Every live convoy's ship chain ends, names the convoy, and holds at most ten ships.
        for (std::uint16_t k = 0; k < World::GetKonvoiTableSize(); ++k)
        {
            if (World::IsKonvoiFree(k))
                continue;
            const CKonvoi& c = *World::GetKonvoi(k);
            // A ship linked into the chains of two convoys can name just one of them, so the check
            // below fails at the other.
            const std::vector<CSchiff*> ships = Ships(c);
            ASSERT_LE(ships.size(), 10u) << "command " << i;
            for (const CSchiff* s : ships)
                ASSERT_EQ(s->convoy, k) << "command " << i << " type " << record.type;
        }
    }
}
} // namespace

namespace
{
// Copies the route into a vector that a test can compare whole. A convoy without a route gives an
// empty one, so a caller that takes the last point relies on a route being there.
std::vector<SeaPoint> RouteOf(const CKonvoi& k)
{
    std::vector<SeaPoint> points;
    for (std::int32_t i = 0; k.route != nullptr && i < k.route->Count(); ++i)
        points.push_back((*k.route)[i]);
    return points;
}
} // namespace

TEST_F(ConvoyCommandsTest, SettingACourse)
{
    CStadt& harbour = AddTown();
    harbour.PlaceAt(200, 200);
    CStadt& target = AddTown();
    target.PlaceAt(800, 600);
    CHaendler& h = AddPlayer(0);
    h.MarkTownKnown(1);
    const auto owner = static_cast<std::uint8_t>(h.ownIndex);
    CKonvoi& k = AddConvoy(0, owner, {SCHIFF_PINASSE});
    k.spareCrew = 10;
    k.UpdateShipStats();
    CKonvoi& prey = AddConvoy(255, 255, {SCHIFF_PINASSE}, CONVOY_TRANSPORT);
    // The follow target, the automatic route and the loop are set beforehand, because a new course
    // has to end all three.
    k.SetFollowTarget(prey.index);
    k.autoRoute = true;
    k.routeLoops = true;

    // To a town: the route ends there and does not loop; the estimate follows.
    CommandRecord toTown = Make(CmdConvoySetCourse, k.index, 1);
    ExecuteCommand(toTown);
    EXPECT_EQ(k.state, AUSLAUF);
    EXPECT_FALSE(k.autoRoute);
    EXPECT_FALSE(k.routeLoops);
    EXPECT_EQ(k.followTarget, 0xFFFF);
    EXPECT_EQ(RouteOf(k).back(), (SeaPoint{800, 600}));
    EXPECT_EQ(k.toTown, 1);
    // The time itself depends on speed and route, so the test asks just for an estimate other than
    // 0.
    EXPECT_NE(k.arrivalTime, 0u);

    // To a point: the town argument is none.
    CommandRecord toPoint = Make(CmdConvoySetCourse, k.index, 0xFF, 350, 420);
    ExecuteCommand(toPoint);
    EXPECT_EQ(RouteOf(k).back(), (SeaPoint{350, 420}));
    EXPECT_EQ(k.toTown, 255);
}

TEST_F(ConvoyCommandsTest, ARaiderLoopsItsRoute)
{
    CHaendler& h = AddPlayer(0);
    const auto owner = static_cast<std::uint8_t>(h.ownIndex);
    CKonvoi& k = AddConvoy(255, owner, {SCHIFF_FREGATTE});
    k.PlaceAt(100, 100);
    // A route of four points, heading for the third.
    k.route = new CRoutePoints(4);
    k.routeOwned = true;
    for (SeaPoint p : {SeaPoint{0, 0}, SeaPoint{200, 0}, SeaPoint{200, 200}, SeaPoint{0, 200}})
        k.route->Append(p);
    // Points 2 and 3 are still ahead, 0 and 1 are passed. The loop is therefore rebuilt in the
    // order 2, 3, 0, 1, with the position (100, 100) before and after it: six points in all.
    k.routeIndex = 2;
    // The second argument becomes the hostility, and the third switches the loop on with 1 and off
    // with 0.
    CommandRecord raider = Make(CmdConvoySetRaiderMode, k.index, 0x0B, 1);
    ExecuteCommand(raider);
    EXPECT_EQ(k.kind, CONVOY_PLAYER);
    EXPECT_EQ(k.hostility, 0x0B);
    EXPECT_TRUE(k.routeLoops);
    EXPECT_TRUE(k.repeatRoute);
    // From here: the points ahead, those passed, and back here.
    EXPECT_EQ(RouteOf(k), (std::vector<SeaPoint>{{100, 100}, {200, 200}, {0, 200}, {0, 0}, {200, 0}, {100, 100}}));

    // Switching the loop off keeps the route.
    CommandRecord plain = Make(CmdConvoySetRaiderMode, k.index, 0x0B, 0);
    ExecuteCommand(plain);
    EXPECT_FALSE(k.routeLoops);
    EXPECT_FALSE(k.repeatRoute);
    // The six points include the closing one back at the start; ending the loop does not cut it
    // off.
    EXPECT_EQ(RouteOf(k).size(), 6u);
}

TEST_F(ConvoyCommandsTest, StartingAndReplanningARoute)
{
    CHaendler& h = AddPlayer(0);
    const auto owner = static_cast<std::uint8_t>(h.ownIndex);
    CKonvoi& k = AddConvoy(255, owner, {SCHIFF_FREGATTE});
    k.PlaceAt(100, 100);
    h.routePoints.Append(300, 100);
    h.routePoints.Append(300, 300);
    // This command names the trader first, because the points come from his plan, and then the
    // convoy that is to sail them.
    CommandRecord start = Make(CmdConvoyStartRoute, h.ownIndex, k.index);
    ExecuteCommand(start);
    // The convoy's own position is put in front of the two planned points.
    EXPECT_EQ(RouteOf(k), (std::vector<SeaPoint>{{100, 100}, {300, 100}, {300, 300}}));
    EXPECT_EQ(h.routePoints.Count(), 2) << "the plan stays";

    // A raider at sea drops its route and plans again from where it is.
    CommandRecord again = Make(CmdConvoyRecomputeRoute, k.index);
    ExecuteCommand(again);
    // The route is gone, not merely emptied, and the repeat flag with it.
    EXPECT_EQ(k.route, nullptr);
    EXPECT_FALSE(k.repeatRoute);
}

TEST_F(ConvoyCommandsTest, AShipInTownBecomesAConvoyWithTheTavernCaptain)
{
    CStadt& town = AddTown();
    town.PlaceAt(300, 200);
    CHaendler& h = AddPlayer(0);
    const auto owner = static_cast<std::uint8_t>(h.ownIndex);
    const std::uint16_t ship = AddShip(0, owner, SCHIFF_BRIGG);
    const std::uint16_t second = AddShip(0, owner, SCHIFF_PINASSE);
    const std::uint16_t tavern = World::AddCaptain();
    World::GetCaptain(tavern)->SetTown(0);
    // Puts the captain at the head of the town's chain by hand. The old head must be saved in his
    // next before the town points to him, or the captains behind would be lost.
    World::GetCaptain(tavern)->next = town.firstCaptain;
    town.firstCaptain = tavern;

    CommandRecord form = Make(CmdShipFormConvoy, ship, tavern);
    ExecuteCommand(form);
    // The command returns no index, so the new convoy is looked up as the first one of its trader.
    CKonvoi* k = World::GetLiveKonvoi(h.firstKonvoi);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->kind, CONVOY_PLAYER);
    EXPECT_EQ(k->state, WARTEND);
    EXPECT_EQ(k->town, 0);
    // The convoy takes its place from the town in which the ship lay.
    EXPECT_EQ(k->WholePosition(), (SeaPoint{300, 200}));
    EXPECT_EQ(k->firstShip, ship);
    EXPECT_EQ(World::GetSchiff(ship)->convoy, k->index);
    EXPECT_EQ(k->captain, tavern);
    EXPECT_NE(town.firstCaptain, tavern) << "the captain left the tavern";
    EXPECT_EQ(town.firstKonvoi, k->index);
    // A house of rank 0 keeps to one convoy.
    const std::vector<std::uint8_t> before = Snapshot();
    // The second ship is still free in the same town, but the trader now has a convoy, so nothing
    // may change.
    CommandRecord again = Make(CmdShipFormConvoy, second, tavern);
    ExecuteCommand(again);
    EXPECT_EQ(Snapshot(), before);
}

namespace
{
// Command 92 pays from the trader's purse and cheers the convoy's crew, only when the purse holds the sum.
TEST_F(ConvoyCommandsTest, PayingForAConvoy)
{
    AddTown();
    CHaendler& h = AddPlayer(1000);
    const auto owner = static_cast<std::uint8_t>(h.ownIndex);
    CKonvoi& k = AddConvoy(0, owner, {SCHIFF_BRIGG});
    k.morale = 2 << 16;
    // One more than the purse holds, to meet the limit exactly. Neither money nor morale may move.
    CommandRecord refused = Make(92, owner, 1001, k.index);
    ExecuteCommand(refused);
    EXPECT_EQ(h.money, 1000);
    EXPECT_EQ(k.morale, 2 << 16);
    CommandRecord paid = Make(92, owner, 400, k.index);
    ExecuteCommand(paid);
    EXPECT_EQ(h.money, 600);
    // 0x58000 is 5.5 in 16.16, so 400 raised the morale from 2.0 by 3.5 points.
    EXPECT_EQ(k.morale, 0x58000) << "5.5";
}
} // namespace

namespace
{
// Command 18 divides the booty of a convoy in town; a word of the packet names the ship kept.
TEST_F(ConvoyCommandsTest, DividingTheLootByCommand)
{
    g_SaveGameInfo.setupRecord = 0; // difficulty 0
    AddTown();
    CHaendler& h = AddPlayer(10623);
    // The score is read through the pointer GetStatistics returns, so the statistics have to exist
    // before the loot is divided.
    h.CreateStatistics();
    CKonvoi& k = AddConvoy(0, 0, {SCHIFF_SCHALUPPE, SCHIFF_PINASSE});
    k.spareCrew = 10;
    k.UpdateShipStats();
    k.RecalcCapacity();
    const std::uint16_t kept = k.firstShip;
    CommandRecord r = Make(CmdConvoyDivideLoot, k.index);
    // Offset 8 is the low half of a2, which names the ship that the owner keeps.
    r.SetU16(8, kept);
    // A convoy that is no raider has no booty to divide.
    const std::vector<std::uint8_t> peaceful = Snapshot();
    ExecuteCommand(r);
    EXPECT_EQ(Snapshot(), peaceful);
    // A hostility other than 0 makes the convoy a raider. The identical record, refused a moment
    // ago, is now carried out.
    k.hostility = 0x0F;
    ExecuteCommand(r);
    // Just the kept ship is left, and the owner's money falls from 10623 to 10000.
    EXPECT_EQ(Ships(k).size(), 1u);
    EXPECT_EQ(h.money, 10000);
    EXPECT_EQ(h.GetStatistics()->score, 353);
    // The division ends the raid: the same command again mends nothing and pays nothing.
    EXPECT_EQ(k.hostility, 0);
    // Hull and money are set to new values, so that a second mending or payment would be visible
    // instead of repeating the old result.
    World::GetSchiff(kept)->hull = 1 << 16;
    h.money = 20000;
    ExecuteCommand(r);
    EXPECT_EQ(World::GetSchiff(kept)->hull, 1 << 16);
    EXPECT_EQ(h.money, 20000);
    EXPECT_EQ(h.GetStatistics()->score, 353);

    // Below zero the owner keeps his money, and the voyage still ends.
    CKonvoi& poor = AddConvoy(0, 0, {SCHIFF_SCHALUPPE, SCHIFF_PINASSE});
    poor.hostility = 0x0F;
    // With 5000 the settlement would take the owner below zero, so his money stays untouched while
    // the convoy is still reduced to the kept ship.
    h.money = 5000;
    CommandRecord again = Make(CmdConvoyDivideLoot, poor.index);
    again.SetU16(8, poor.firstShip);
    ExecuteCommand(again);
    EXPECT_EQ(Ships(poor).size(), 1u);
    EXPECT_EQ(h.money, 5000);
    // An invalid convoy changes nothing.
    const std::vector<std::uint8_t> before = Snapshot();
    CommandRecord invalid = Make(CmdConvoyDivideLoot, 999);
    ExecuteCommand(invalid);
    EXPECT_EQ(Snapshot(), before);
}

// Command 98 cheers the crew of the trader's first convoy, one point a sailor.
TEST_F(ConvoyCommandsTest, RaisingTheFirstConvoysMoraleByCommand)
{
    AddTown();
    CHaendler& h = AddPlayer(1000);
    const auto owner = static_cast<std::uint8_t>(h.ownIndex);
    CKonvoi& k = AddConvoy(0, owner, {SCHIFF_BRIGG});
    k.spareCrew = 20;
    k.UpdateShipStats();
    k.RecalcCapacity();
    // The command names a trader and no convoy, so the test first makes sure that this convoy is
    // the one it will reach.
    ASSERT_EQ(h.firstKonvoi, k.index);
    k.morale = 30 << 16;
    CommandRecord r = Make(CmdConvoyAddMorale, owner, 10);
    ExecuteCommand(r);
    // Ten points shared by 20 sailors raise the morale by 0.5, which is 1 << 15 in 16.16.
    EXPECT_EQ(k.morale, (30 << 16) + (1 << 15));
    const std::vector<std::uint8_t> before = Snapshot();
    // There is no trader 77 in this world, so the command has no first convoy to look up.
    CommandRecord invalid = Make(CmdConvoyAddMorale, 77, 10);
    ExecuteCommand(invalid);
    EXPECT_EQ(Snapshot(), before);
}
} // namespace
