// The town's people and departure commands and the trader's purchases, sales, money and statistics commands,
// against a small world made here.
#include "ByteWriter.h"
#include "CommandTable.h"
#include "CommandTestSupport.h"
#include "EreignisListe.h"
#include "HaendlerStatistik.h"
#include "Kontor.h"
#include "NPC.h"
#include "NachrichtenListe.h"
#include "SessionFakes.h"
#include "TownCommands.h"

#include "../../Simulation/tests/TradeWorld.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace TradeWorld;

// Runs the commands for departures, purchases, sales, money and statistics and checks them in two
// ways: what a carried-out command changed, and that a refused one changed nothing. For the
// second, the world and the event queue are saved to bytes before and after and compared whole.
// SetUp registers the commands and hosts the session before it builds the world, because building
// the world also sets the session's local trader. Table tests call MakeWorld again for a fresh
// start, after which the town and house pointers are new and older references must not be used.
class TraderCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CCommandTable::Instance().Clear();
        RegisterTownCommands(CCommandTable::Instance());
        ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
        MakeWorld();
    }
    void TearDown() override
    {
        CCommandTable::Instance().Clear();
        ClearWorld();
    }

    // Also called at the start of MakeWorld, so a world can be built over an old one without its
    // events or messages staying behind.
    static void ClearWorld()
    {
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        World::Reset();
    }

    // Two towns, the local player's house with 1,000 and a computer house with 50,000.
    void MakeWorld()
    {
        ClearWorld();
        town = &AddTown(0);
        AddTown(1);
        player = &AddPlayer(1000);
        house = &AddComputerHouse(50000);
        session.SetLocalTraderIndex(player->ownIndex);
        World::SetGameTime(10 * 512);
    }

    // The world's save section and the event queue: what a refused command must leave as it was.
    static std::vector<std::uint8_t> Image()
    {
        // The queue is appended to the world's bytes, so a stray event shows up as well as a
        // changed field. The messages are not part of it.
        CByteWriter out;
        World::Save(out);
        CEreignisListe::Get().Save(out);
        return out.Take();
    }

    // A ship of the town's shipyard, for sale.
    std::uint16_t OfferedShip(std::uint8_t type)
    {
        // Owner 255 means no house. The new ship comes in at the head of the town's own ships,
        // which is why the next line can unlink it by moving the head to its successor.
        const std::uint16_t ship = World::AddSchiff(0, 255, type);
        town->firstShip = World::GetSchiff(ship)->next;
        // The ship's link must be read for the town's chain before it is overwritten here for the
        // shipyard's.
        World::GetSchiff(ship)->next = town->firstShipyardShip;
        town->firstShipyardShip = ship;
        return ship;
    }

    // The records and ship owners hold a house in one byte.
    std::uint8_t PlayerByte() const { return static_cast<std::uint8_t>(player->ownIndex); }

    CTestNetGame session;
    CFakeController controller;
    CStadt* town = nullptr;
    CHaendler* player = nullptr;
    CHaendler* house = nullptr;
};

// Two people in town 0, the first of whom has stayed past their end date.
TEST_F(TraderCommandsTest, PeopleWhoseTimeIsOverLeaveTheTown)
{
    std::vector<std::uint16_t> people;
    // The clock stands at 5120, so 100 is over and 50000 is still to come.
    for (const std::uint32_t endDate : {100u, 50000u})
    {
        const std::uint16_t n = World::AddNPC();
        CNPC& person = *World::GetNPC(n);
        ASSERT_TRUE(person.Create(NPC_TYPE_MISSION, 5, 6, 0, 0, 0, 50000, 0, NPC_LOCAT_TAVERN));
        person.index = n;
        person.endDate = endDate;
        person.missionHead = 0;
        people.push_back(n);
    }
    // Linked by hand in the order made, with 65535 as the end; the person to be removed is the
    // head, so the town's first entry has to move on.
    World::GetNPC(people[0])->next = people[1];
    World::GetNPC(people[1])->next = 65535;
    town->firstNPC = people[0];

    const auto before = Image();
    // 2 is the first index past the two towns. 0x100 has a low byte of 0, so a handler that read
    // just one byte would take it for town 0.
    for (const std::uint32_t noTown : {2u, 0x100u, 0xFFFFFFFFu})
    {
        CommandRecord r = Make(CmdTownRemoveExpiredPeople, noTown);
        ExecuteCommand(r);
        EXPECT_EQ(Image(), before) << noTown;
    }

    CommandRecord r = Make(CmdTownRemoveExpiredPeople, 0);
    ExecuteCommand(r);
    EXPECT_EQ(town->firstNPC, people[1]);
    // The one who stays keeps the end of the chain.
    EXPECT_EQ(World::GetNPC(people[1])->next, 65535);
}

// Only a player's convoy that is ready to sail leaves; every other case changes nothing.
TEST_F(TraderCommandsTest, APlayersReadyConvoySailsOutOfTheTown)
{
    CKonvoi& own = AddConvoy(0, PlayerByte(), {SCHIFF_BRIGG});
    own.GetShips()[0]->crew = CSchiff::TypeValues(SCHIFF_BRIGG).maxCrew;
    // The crew was set on the ship directly, so the convoy's own figures have to be worked out
    // again before it counts as ready.
    own.UpdateShipStats();
    // Just as ready as the player's convoy and in the same town, so only its owner being a
    // computer house can keep it there.
    CKonvoi& computers = AddConvoy(0, static_cast<std::uint8_t>(house->ownIndex), {SCHIFF_FLEUTE}, CONVOY_AI_TRADER);
    computers.GetShips()[0]->crew = CSchiff::TypeValues(SCHIFF_FLEUTE).maxCrew;
    computers.UpdateShipStats();
    AddConvoy(1, PlayerByte(), {SCHIFF_BRIGG}); // no crew: not ready

    struct Refused
    {
        const char* what;
        std::uint32_t town, trader;
    };
    const Refused refused[] = {
        {"no such town", 2, player->ownIndex},
        {"no such trader", 0, 7},
        {"a computer house", 0, house->ownIndex},
        {"a convoy without crew", 1, player->ownIndex},
        {"no convoy of the trader in the town", 1, house->ownIndex},
    };
    // One image serves all the cases, since none of them may change the world.
    const auto before = Image();
    for (const Refused& c : refused)
    {
        CommandRecord r = Make(CmdTownTraderAction, c.town, c.trader);
        ExecuteCommand(r);
        EXPECT_EQ(Image(), before) << c.what;
    }

    CommandRecord r = Make(CmdTownTraderAction, 0, player->ownIndex);
    ExecuteCommand(r);
    EXPECT_EQ(own.state, AUF_SEE);
    EXPECT_EQ(own.nextInTown, 65535);
    std::vector<std::uint16_t> harbour;
    // Walks the town's convoys by their links; the limit of 10 ends the walk if the chain runs in
    // a circle.
    for (std::uint16_t k = town->firstKonvoi; k != 65535 && harbour.size() < 10; k = World::GetKonvoi(k)->nextInTown)
        harbour.push_back(k);
    EXPECT_EQ(harbour, std::vector<std::uint16_t>{computers.index});
}

// Each purchase or sale reads its fields where the record puts them; upper bytes of those words do not count.
TEST_F(TraderCommandsTest, PurchasesAndSalesTakeTheirFieldsFromTheRecord)
{
    // Make prepares the world and returns the command, check looks at the result. Both reach the
    // fixture's pointers through the fixture itself, so they see the world built for their own
    // case and not the one that stood when the table was written.
    struct Case
    {
        const char* what;
        std::function<CommandRecord()> make; // the world for the case and its command
        std::function<void()> check;
    };
    // Shared by the two halves of a case: make stores the ship and the town's price, check reads
    // them.
    std::uint16_t ship = 65535;
    std::uint32_t offer = 0;
    const Case cases[] = {
        {"a letter of marque",
         [&] { return Make(CmdBuyLetterOfMarque, player->ownIndex, 0xAB00 | 2, 0xCD00 | 3, 300); },
         [&]
         {
             EXPECT_TRUE(player->HasLetterOfMarque(2, 3));
             EXPECT_EQ(player->money, 700);
         }},
        {"a ship of the shipyard",
         [&]
         {
             ship = OfferedShip(SCHIFF_BRIGG);
             // The upper half of the ship's word and the upper byte of the town's are filled with
             // other values; the handler must still find this ship and town 0.
             return Make(CmdBuyShip, player->ownIndex, 0x12340000u | ship, 0xEF00, 400);
         },
         [&]
         {
             EXPECT_EQ(World::GetSchiff(ship)->owner, player->ownIndex);
             EXPECT_EQ(player->firstShip, ship);
             EXPECT_EQ(town->firstShipyardShip, 65535);
             EXPECT_EQ(player->money, 600);
         }},
        {"a ship of the trader's",
         [&]
         {
             ship = AddShip(0, PlayerByte(), SCHIFF_BRIGG);
             // Asked before the sale, while the ship still belongs to the trader.
             offer = town->GetShipSalePrice(ship, PlayerByte());
             return Make(CmdSellShip, player->ownIndex, 0x12340000u | ship, 0xEF00, 2500);
         },
         [&]
         {
             EXPECT_EQ(World::GetSchiff(ship)->owner, 255);
             EXPECT_EQ(player->firstShip, 65535);
             EXPECT_EQ(town->firstShipyardShip, ship);
             // The town pays no more than its own price: the lower of the 2500 asked and that
             // price is added to the 1000.
             EXPECT_EQ(player->money, 1000 + std::min<std::int32_t>(2500, static_cast<std::int32_t>(offer)));
         }},
        {"a trading post sold to a computer house",
         [&]
         {
             // With true the post is made if the house has none there; the lookups after the sale
             // pass false so as not to make one.
             EXPECT_NE(World::GetKontor(player->ownIndex, 0, true), nullptr);
             player->SetKontorRight(0);
             CommandRecord r = Make(CmdSellKontor, 0, 20000);
             // Seller, town and buyer are single bytes in the first word; the price of 20000 stays
             // in the second.
             r.SetU8(4, PlayerByte());
             r.SetU8(5, 0);
             r.SetU8(6, static_cast<std::uint8_t>(house->ownIndex));
             return r;
         },
         [&]
         {
             EXPECT_EQ(player->money, 21000);
             EXPECT_EQ(house->money, 30000);
             EXPECT_EQ(World::GetKontor(player->ownIndex, 0, false), nullptr);
             EXPECT_NE(World::GetKontor(house->ownIndex, 0, false), nullptr);
             EXPECT_FALSE(player->HasKontorIn(0));
             const CEreignis* check = CEreignisListe::Get().GetEntry(CEreignisListe::Get().GetHead());
             ASSERT_NE(check, nullptr);
             EXPECT_EQ(check->type, EREIGNIS_TRADER_AI_LICENCE_TRANSFER_CHECK);
             // A sale to a computer house also queues a check of the licence, 1024 ticks after the
             // sale.
             EXPECT_EQ(check->due, World::GetGameTime() + 1024);
         }},
        {"a free trading-post right",
         [&]
         {
             CommandRecord r = Make(CmdBuyKontorRight, 0, 0);
             r.SetU8(4, PlayerByte());
             r.SetU8(5, 1);
             return r;
         },
         [&]
         {
             EXPECT_TRUE(player->HasKontorIn(1));
             EXPECT_EQ(player->money, 1000);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Must come before make, which puts its ships and posts into the current world.
        MakeWorld();
        CommandRecord r = c.make();
        ExecuteCommand(r);
        c.check();
    }
}

// The sale the trader issues itself goes through the pump with the fields the handler reads.
TEST_F(TraderCommandsTest, AShipSaleTheTraderIssuesSellsTheShipOnThePump)
{
    const std::uint16_t ship = AddShip(0, PlayerByte(), SCHIFF_BRIGG);
    // Only issues the command; the ship changes hands when the session delivers it.
    player->IssueSellShip(0, ship, 2500);
    EXPECT_EQ(World::GetSchiff(ship)->owner, player->ownIndex) << "nothing happens before the pump";
    session.Deliver();
    EXPECT_EQ(World::GetSchiff(ship)->owner, 255);
    // The full 2500 is paid on top of the 1000, so the price asked was not above the town's own
    // here.
    EXPECT_EQ(player->money, 3500);
}

// Refusals of the purchase and sale commands: the checks of the record and those of the trader's own
// operations. The no-money sound is the only trace a refusal may leave, and only for the local trader.
TEST_F(TraderCommandsTest, RefusedPurchasesAndSalesLeaveTheWorldAsItWas)
{
    const std::uint16_t offered = OfferedShip(SCHIFF_BRIGG);
    const std::uint16_t own = AddShip(0, PlayerByte(), SCHIFF_BRIGG);
    // The post and the right are there, so each refused sale of the post fails for the field its
    // row changes.
    ASSERT_NE(World::GetKontor(player->ownIndex, 0, true), nullptr);
    player->SetKontorRight(0);
    // Takes the record by value and overwrites the first three bytes of its first word, leaving
    // the amount in the second word alone.
    const auto bytes = [](CommandRecord r, std::uint8_t b4, std::uint8_t b5, std::uint8_t b6)
    {
        r.SetU8(4, b4);
        r.SetU8(5, b5);
        r.SetU8(6, b6);
        return r;
    };
    const std::uint8_t p = PlayerByte();
    const auto h = static_cast<std::uint8_t>(house->ownIndex);
    struct Case
    {
        const char* what;
        CommandRecord record;
        std::uint32_t sounds;
    };
    // The limits are tested one coin apart: 1000 passes the player's money check and 1001 fails,
    // and 50001 is one more than the computer house has. The sound comes only when the local
    // player fails a money check or cannot pay for a right; a ship beyond the money is refused in
    // silence, and so is a computer house's failed check.
    const Case cases[] = {
        {"a letter from no trader", Make(CmdBuyLetterOfMarque, 9, 2, 3, 300), 0},
        {"a letter from nation 4", Make(CmdBuyLetterOfMarque, player->ownIndex, 4, 3, 300), 0},
        {"a ship bought by no trader", Make(CmdBuyShip, 9, offered, 0, 400), 0},
        {"a ship bought in no town", Make(CmdBuyShip, player->ownIndex, offered, 2, 400), 0},
        {"a ship beyond the money", Make(CmdBuyShip, player->ownIndex, offered, 0, 1001), 0},
        {"a ship the shipyard does not offer", Make(CmdBuyShip, player->ownIndex, own, 0, 400), 0},
        {"a ship sold by no trader", Make(CmdSellShip, 9, own, 0, 400), 0},
        {"a ship sold in another town", Make(CmdSellShip, player->ownIndex, own, 1, 400), 0},
        {"a money check of no trader", bytes(Make(CmdTraderCheckMoney, 0, 0, 5000), 9, 0, 0), 0},
        {"a money check the trader passes", bytes(Make(CmdTraderCheckMoney, 0, 0, 1000), p, 0, 0), 0},
        {"a money check of a computer house", bytes(Make(CmdTraderCheckMoney, 0, 0, 60000), h, 0, 0), 0},
        {"a money check the player fails", bytes(Make(CmdTraderCheckMoney, 0, 0, 1001), p, 0, 0), 1},
        {"a right bought by no trader", bytes(Make(CmdBuyKontorRight, 0, 0), 9, 1, 0), 0},
        {"a right in no town", bytes(Make(CmdBuyKontorRight, 0, 0), p, 2, 0), 0},
        {"a right beyond the money", bytes(Make(CmdBuyKontorRight, 0, 1001), p, 1, 0), 1},
        {"a right beyond the houses' limit", bytes(Make(CmdBuyKontorRight, 0, 500), p, 1, 0), 0},
        {"a post sold by no trader", bytes(Make(CmdSellKontor, 0, 100), 9, 0, h), 0},
        {"a post sold in no town", bytes(Make(CmdSellKontor, 0, 100), p, 2, h), 0},
        {"a post sold to no trader", bytes(Make(CmdSellKontor, 0, 100), p, 0, 9), 0},
        {"a post beyond the buyer's money", bytes(Make(CmdSellKontor, 0, 50001), p, 0, h), 0},
    };
    const auto before = Image();
    for (const Case& c : cases)
    {
        // Set to zero for each row, so that the count is that of a single command.
        controller.noMoneySounds = 0;
        CommandRecord r = c.record;
        ExecuteCommand(r);
        EXPECT_EQ(Image(), before) << c.what;
        EXPECT_EQ(controller.noMoneySounds, c.sounds) << c.what;
    }
}

// The statistics block starts over but keeps the byte that marks the selected house.
TEST_F(TraderCommandsTest, ResettingTheStatisticsKeepsTheSlot)
{
    player->CreateStatistics();
    CHaendlerStatistik& stats = *player->GetStatistics();
    stats.Reset(2);
    // The byte to be kept is set after Reset, and the fields after it get values that differ from
    // their starting ones, so the command has something to undo.
    stats.slotByte = 1;
    stats.sailorPool[0] = 3;
    stats.promotionA[4] = 5;
    stats.townsTaken = 4;
    stats.visitLevel[7] = 2;

    const auto before = Image();
    // A computer house, which has no statistics, and an index without a trader are both refused.
    for (const std::uint32_t trader : {std::uint32_t{house->ownIndex}, std::uint32_t{9}})
    {
        CommandRecord r = Make(CmdResetTraderStatistics, trader);
        ExecuteCommand(r);
        EXPECT_EQ(Image(), before) << trader;
    }
    EXPECT_EQ(house->GetStatistics(), nullptr) << "a computer house gets no block";

    CommandRecord r = Make(CmdResetTraderStatistics, player->ownIndex);
    ExecuteCommand(r);
    EXPECT_EQ(stats.slotByte, 1);
    // The starting values are not all zero: this pool begins at 250 and a visit level at 255.
    EXPECT_EQ(stats.sailorPool[0], 250);
    EXPECT_EQ(stats.promotionA[4], 0);
    EXPECT_EQ(stats.townsTaken, 0);
    EXPECT_EQ(stats.visitLevel[7], 255);
}

// Money of the games of chance: a signed amount that wraps in 32 bits, booked for a house with statistics.
TEST_F(TraderCommandsTest, AddedMoneyIsBookedAsGambling)
{
    player->CreateStatistics();
    CHaendlerStatistik& stats = *player->GetStatistics();
    struct Case
    {
        std::int32_t money, amount, after, booked;
    };
    // Money is set anew in each row, but the booking runs on through them: 250, then 250 - 1000 =
    // -750, then -750 + 1 = -749. The last row adds 1 to the largest value, and the money wraps to
    // the smallest.
    const Case cases[] = {
        {1000, 250, 1250, 250},
        {500, -1000, -500, -750},
        {INT_MAX, 1, INT_MIN, -749},
    };
    for (const Case& c : cases)
    {
        player->money = c.money;
        CommandRecord r = Make(CmdTraderAddMoney, player->ownIndex, static_cast<std::uint32_t>(c.amount));
        ExecuteCommand(r);
        EXPECT_EQ(player->money, c.after) << c.amount;
        EXPECT_EQ(stats.CounterAt(CHaendlerStatistik::GamblingBooking), c.booked) << c.amount;
    }
    // The week's copy follows the booking like the others.
    stats.WeeklyProjection(3);
    // The week's copy lies one place before the counter it belongs to.
    EXPECT_EQ(stats.CounterAt(CHaendlerStatistik::GamblingBooking - 1), -749);

    // A computer house keeps the money and no books; no trader, nothing.
    CommandRecord toHouse = Make(CmdTraderAddMoney, house->ownIndex, static_cast<std::uint32_t>(-1000));
    ExecuteCommand(toHouse);
    // 50000 - 1000: the money moves, though there is no statistics block to book it in.
    EXPECT_EQ(house->money, 49000);
    EXPECT_EQ(house->GetStatistics(), nullptr);
    const auto before = Image();
    CommandRecord toNobody = Make(CmdTraderAddMoney, 9, 100);
    ExecuteCommand(toNobody);
    EXPECT_EQ(Image(), before);
}

// The dice game's money: from the largest stake paid to five of a kind on a doubled largest stake, by the house's
// rank as the command runs; one coin beyond either changes nothing.
TEST_F(TraderCommandsTest, AddedMoneyKeepsWithinWhatOneDiceGameMoves)
{
    // The lowest and a high rank give limits of 1000 and 10000, so amounts from -1000 to 6000 and
    // from -10000 to 60000 are taken.
    for (const std::uint32_t rank : {0u, 9u})
    {
        player->rankPoints = FixedPoint16::FromInt(static_cast<std::int16_t>(CHaendler::RankThresholds[rank]));
        // The limit is worked out from the rank, so the points must really give it before the
        // amounts mean anything.
        ASSERT_EQ(player->GetRank(), rank);
        const std::int32_t limit = static_cast<std::int32_t>(rank + 1) * 1000;
        const struct
        {
            std::int32_t amount;
            // Both ends of the range are taken and the next coin beyond each is not. The upper end
            // is six times the limit: a doubled stake paid threefold.
            bool taken;
        } amounts[] = {{-limit, true}, {6 * limit, true}, {-limit - 1, false}, {6 * limit + 1, false}, {0, true}};
        for (const auto& a : amounts)
        {
            // More than the largest loss of 10000, so the balance stays positive and the amount's
            // range alone decides.
            player->money = 100000;
            CommandRecord r = Make(CmdTraderAddMoney, player->ownIndex, static_cast<std::uint32_t>(a.amount));
            ExecuteCommand(r);
            EXPECT_EQ(player->money, a.taken ? 100000 + a.amount : 100000) << rank << " " << a.amount;
        }
    }
}
} // namespace
