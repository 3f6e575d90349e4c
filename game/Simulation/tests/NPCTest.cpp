/*
 * Exercises CNPC through its saved record, its creation rules, its deals and the commands that
 * drive a conversation. Deal tests share one path: a town is added, a person is created in the
 * world, currentTrader and dealMode are set, AddDealItem fills slots, and DealTransfer moves goods
 * or money between that trader and the person. The mode has to be set before items are added,
 * because a person without one takes none. World, the world's random generator, the name register
 * and the mission handler are global, so tests seed or replace what they depend on.
 */
#include "ByteReader.h"
#include "ByteWriter.h"
#include "CommandRecord.h"
#include "CommandTable.h"
#include "ExeptInfo.h"
#include "FakeTextApplication.h"
#include "GameCommands.h"
#include "HaendlerStatistik.h"
#include "Kontor.h"
#include "NPC.h"
#include "Namensregister.h"
#include "SimRandom.h"
#include "TradeWorld.h"
#include "WorldTestSupport.h"

#include <cstring>

namespace
{
// Keeps every event sent to an instance.
class CEventLog : public MissionHandler
{
public:
    // The event is copied into the log, so a test can inspect it after the call that raised it has
    // returned.
    std::uint32_t SendEvent(std::uint16_t instance, const MissionEvent& event) override
    {
        sent.push_back({instance, event});
        return 0;
    }
    // In order of arrival: first is the instance addressed, second the event itself.
    std::vector<std::pair<std::uint16_t, MissionEvent>> sent;
};

class NPCTest : public WorldTestBase
{
protected:
    // The person is made through World::AddNPC so that its index can be looked up later by
    // commands and reported in mission events. Callers add a town first, since Create refuses a
    // town number that does not exist. The end date 5000 lies ahead of the clock in the tests that
    // use this helper.
    CNPC& Person()
    {
        CNPC& p = *World::GetNPC(World::AddNPC());
        p.Create(NPC_TYPE_MISSION, 5, 6, 0, 0, 1, 5000, 1, NPC_LOCAT_TAVERN);
        return p;
    }
};

// A fresh writer for each call makes the result exactly one record, so two persons can be compared
// byte by byte.
std::vector<std::uint8_t> Saved(const CNPC& p)
{
    CByteWriter w;
    p.Save(w);
    return w.Data();
}
} // namespace

TEST_F(NPCTest, The86ByteRecordRoundTripsAndForgetsTheConversation)
{
    TradeWorld::AddTown();
    CNPC& p = Person();
    p.currentTrader = 3;
    p.boundTrader = 2;
    p.missionHead = 0x1234;
    p.flags = 0x80000005;
    p.dealMode = CNPC::DealGives;
    // The second value is the amount, the third an extra number stored with the slot. A negative
    // one is used here to show that the sign survives saving.
    p.AddDealItem(4, 7000, -9);
    p.AddDealItem(20, 500, 1);
    const std::vector<std::uint8_t> bytes = Saved(p);
    ASSERT_EQ(bytes.size(), 86u);
    EXPECT_EQ(bytes[6], p.portrait);
    // The low byte comes first: 0x34 at offset 12 and 0x12 at offset 13.
    EXPECT_EQ(bytes[12] | bytes[13] << 8, 0x1234);
    EXPECT_EQ(bytes[14], 3);
    EXPECT_EQ(bytes[32], 2); // deal count
    EXPECT_EQ(bytes[33], CNPC::DealGives);
    // Item numbers take one byte per slot, so offset 35 is the second slot, which holds item 20.
    EXPECT_EQ(bytes[35], 20);
    std::int32_t extra = 0;
    // Offset 70 is not a multiple of four, so the value is copied out instead of being read
    // through a cast pointer. Four 32-bit extras from here end exactly at byte 86.
    std::memcpy(&extra, bytes.data() + 70, 4);
    EXPECT_EQ(extra, -9);

    CNPC back;
    CByteReader r(bytes);
    // The second argument is the version of the saved game; 502 is above the old versions whose
    // names Load replaces.
    back.Load(r, 502);
    EXPECT_EQ(back.currentTrader, 255);
    // The record does hold the trader, in byte 14, but Load resets it to 255. Without putting 3
    // back, that one byte would differ in the comparison below.
    back.currentTrader = 3;
    EXPECT_EQ(Saved(back), bytes);
}

// Each case damages one aspect of a good record. Load must check the whole record before it writes
// to the person, since a caller that catches the exception still holds the object.
TEST_F(NPCTest, HostileRecordsAreRefusedAndChangeNothing)
{
    TradeWorld::AddTown();
    const std::vector<std::uint8_t> good = Saved(Person());
    struct Case
    {
        const char* what;
        std::size_t offset; // 0: the record is cut short instead
        std::uint8_t value;
    };
    // A person has four deal slots, so a count of 5 is the first one too many.
    const Case cases[] = {{"deal count 5", 32, 5}, {"deal count 255", 32, 255}, {"deal mode 3", 33, 3}, {"short", 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = good;
        if (c.offset == 0)
            bytes.resize(85);
        else
            bytes[c.offset] = c.value;
        CNPC target;
        // The good record carries first name 5, so 77 surviving proves that not even the early
        // fields were written.
        target.firstName = 77;
        CByteReader r(bytes);
        try
        {
            target.Load(r, 502);
            ADD_FAILURE() << "accepted";
        }
        catch (const CExeptInfo& e)
        {
            EXPECT_STREQ(e.GetMessage(), "NPCs");
        }
        EXPECT_EQ(target.firstName, 77);
        EXPECT_EQ(target.dealCount, 0);
    }
}

// Up to version 99 a daughter's stored first name is replaced by 134 + clock mod 30, here 134 + 10
// = 144. The family name comes from the trader whose spouse is her index. From version 100 on the
// stored name 3 is kept.
TEST_F(NPCTest, AVersion99DaughterGetsAFemaleNameAndHerHusbandsFamily)
{
    TradeWorld::AddTown();
    CHaendler& husband = TradeWorld::AddPlayer(0);
    husband.familyName = 42;
    CNPC daughter;
    daughter.index = 7;
    daughter.type = NPC_TYPE_DAUGHTER;
    daughter.firstName = 3;
    husband.spouse = 7;
    World::SetGameTime(1000); // 1000 mod 30 = 10
    const std::vector<std::uint8_t> bytes = Saved(daughter);
    CNPC loaded;
    CByteReader r(bytes);
    loaded.Load(r, 99);
    EXPECT_EQ(loaded.firstName, 144);
    EXPECT_EQ(loaded.familyName, 42);
    CNPC current;
    CByteReader again(bytes);
    current.Load(again, 100);
    EXPECT_EQ(current.firstName, 3);
}

TEST_F(NPCTest, CreateRefusesBeforeDrawing)
{
    TradeWorld::AddTown();
    World::SetGameTime(1000);
    SimRandom::GetWorld().Seed(9);
    // A copy of the seeded generator. If a refused Create had drawn even once, the two would give
    // different next numbers.
    SimRandom untouched = SimRandom::GetWorld();
    CNPC p;
    EXPECT_FALSE(p.Create(NPC_TYPE_CELEB, 1, 2, 0, 0, 0, 2000, 0, 3));
    // The end date 999 is already past at clock 1000. The accepted call at the end differs only in
    // the date 1000, so a date equal to the clock is still allowed.
    EXPECT_FALSE(p.Create(NPC_TYPE_MISSION, 1, 2, 0, 0, 0, 999, 0, 0));
    // Only town 0 exists, so town 1 is refused although the date is fine.
    EXPECT_FALSE(p.Create(NPC_TYPE_MISSION, 1, 2, 0, 1, 0, 2000, 0, 0));
    EXPECT_EQ(SimRandom::GetWorld().Next(), untouched.Next());
    EXPECT_EQ(p.type, 255);
    EXPECT_TRUE(p.Create(NPC_TYPE_MISSION, 1, 2, 0, 0, 0, 1000, 0, 0));
}

TEST_F(NPCTest, CreateSetsPlaceAndDateByType)
{
    TradeWorld::AddTown();
    World::SetGameTime(1000);
    CNPC celeb;
    // The date, the tavern and the wish to leave when taken are all passed in, yet a celebrity
    // ends up with end date 0, the market and no leaving. A day has 512 ticks, so the date given
    // is a year ahead.
    ASSERT_TRUE(celeb.Create(NPC_TYPE_CELEB, 1, 100, 0, 0, 2, 1000 + 365 * 512, 1, NPC_LOCAT_TAVERN));
    EXPECT_EQ(celeb.endDate, 0u);
    EXPECT_EQ(celeb.location, NPC_LOCAT_MARKET);
    EXPECT_EQ(celeb.leavesWhenTaken, 0);
    EXPECT_EQ(celeb.portrait, 38);
    World::SetGameTime(10 * 365 * 512);
    EXPECT_FALSE(celeb.ShouldLeave()); // a celebrity never leaves by date
    CNPC governor;
    // The date given is the current clock, but a governor stores Never and is placed in the palace
    // whatever the caller asked for.
    ASSERT_TRUE(governor.Create(NPC_TYPE_GOVERNOR, 1, 2, 0, 0, 3, World::GetGameTime(), 1, NPC_LOCAT_TAVERN));
    EXPECT_EQ(governor.endDate, CNPC::Never);
    EXPECT_EQ(governor.location, NPC_LOCAT_PALACE);
    EXPECT_EQ(governor.portrait, 7);
    CNPC daughter;
    ASSERT_TRUE(daughter.Create(NPC_TYPE_DAUGHTER, 140, 2, 1, 0, 3, CNPC::Never, 0, NPC_LOCAT_PALACE));
    // A daughter's portrait is drawn, so the test can check just the range of ten, 39 to 48.
    EXPECT_GE(daughter.portrait, 39);
    EXPECT_LE(daughter.portrait, 48);
}

// Names of 230 and above are drawn: a pick of the nation with the seed's low byte, a woman's first name from
// the female range with one more draw, and a family name alone from the nation's block by the seed.
TEST_F(NPCTest, CreatePicksTheNamesItIsNotGiven)
{
    TradeWorld::AddTown();
    World::SetGameTime(1000);
    // The global register is emptied to match the newly made reference, so both should pick the
    // same name from the same seed byte.
    CNamensregister::Get().Clear();
    CNamensregister reference;
    SimRandom::GetWorld().Seed(21);
    // This copy must be stepped once for each draw Create makes. The man takes two (seed,
    // portrait), the woman three (seed, first name, portrait) and the last person two; the final
    // check fails if the number of draws ever changes.
    SimRandom draws = SimRandom::GetWorld();

    CNPC man;
    ASSERT_TRUE(man.Create(NPC_TYPE_MISSION, 255, 255, 0, 0, 1, 5000, 0, NPC_LOCAT_TAVERN));
    const std::uint32_t seed = draws.Next();
    EXPECT_EQ(man.seed, seed);
    std::uint8_t first = 0;
    std::uint8_t family = 0;
    reference.PickPersonName(first, family, seed & 0xFF, 1);
    EXPECT_EQ(man.firstName, first);
    EXPECT_EQ(man.familyName, family);
    draws.Next(); // the portrait

    CNPC woman;
    ASSERT_TRUE(woman.Create(NPC_TYPE_MISSION, 230, 255, 1, 0, 1, 5000, 0, NPC_LOCAT_TAVERN));
    draws.Next();
    // Female first names run from 134 to 163, thirty in all.
    EXPECT_EQ(woman.firstName, draws.Next() % 30 + 134);
    draws.Next();

    CNPC named;
    ASSERT_TRUE(named.Create(NPC_TYPE_MISSION, 7, 240, 0, 0, 2, 5000, 0, NPC_LOCAT_TAVERN));
    EXPECT_EQ(named.firstName, 7);
    // Nation 2's block of 25 family names starts at 2 * 25 = 50. The seed itself picks within it,
    // so no extra draw is spent.
    EXPECT_EQ(named.familyName, 50 + draws.Next() % 25);
    draws.Next();
    EXPECT_EQ(SimRandom::GetWorld().Next(), draws.Next());
}

TEST_F(NPCTest, DealItemsThatDoNotFitChangeNothing)
{
    CNPC p;
    p.AddDealItem(1, 10, 0); // mode 0
    EXPECT_EQ(p.dealCount, 0);
    p.dealMode = CNPC::DealAsks;
    p.AddDealItem(24, 10, 0);
    EXPECT_EQ(p.dealCount, 0);
    // The fifth item finds no free slot and is dropped, leaving items 0 to 3 in the order they
    // were added.
    for (std::uint8_t item = 0; item < 5; ++item)
        p.AddDealItem(item, 10, 0);
    EXPECT_EQ(p.dealCount, 4);
    EXPECT_EQ(p.dealItems[3], 3);
    EXPECT_EQ(p.flags & 1u, 1u);
    std::int32_t target = 0;
    // Outputs the caller does not need may be null. Slot 3 is the last one filled, and slot 4
    // reports false.
    EXPECT_TRUE(p.GetDealSlot(3, nullptr, nullptr, &target, nullptr));
    EXPECT_EQ(target, 10);
    EXPECT_FALSE(p.GetDealSlot(4, nullptr, nullptr, &target, nullptr));
}

TEST_F(NPCTest, AnAskingDealCompletesWhenEveryTargetIsReached)
{
    CEventLog log;
    MissionHandler::SetInstance(&log);
    TradeWorld::AddTown();
    CHaendler& trader = TradeWorld::AddPlayer(0);
    CKonvoi& convoy = TradeWorld::AddConvoy(0, static_cast<std::uint8_t>(trader.ownIndex), {3});
    convoy.AddCargo(0, 15000);
    CNPC& p = Person();
    // The completion event goes to this instance, which is why the log is checked for 4.
    p.missionHead = 4;
    p.currentTrader = static_cast<std::uint8_t>(trader.ownIndex);
    p.dealMode = CNPC::DealAsks;
    p.AddDealItem(0, 10000, 0);
    // A target of 0 counts as reached from the start, so this slot does not hold up completion.
    p.AddDealItem(22, 0, 0);
    EXPECT_EQ(p.DealTransfer(0, 4000, convoy.index), 4000);
    EXPECT_TRUE(log.sent.empty());
    // 4000 of 10000 is already delivered, so a request for 9000 is cut to 6000. The convoy keeps
    // 15000 - 10000 = 5000, and reaching the last target sends a single event.
    EXPECT_EQ(p.DealTransfer(0, 9000, convoy.index), 6000);
    EXPECT_EQ(convoy.cargo[0], 5000);
    ASSERT_EQ(log.sent.size(), 1u);
    EXPECT_EQ(log.sent[0].first, 4);
    EXPECT_EQ(log.sent[0].second.words[0], 6u);
    EXPECT_EQ(log.sent[0].second.words[1], p.index);
    EXPECT_EQ(p.offerTaken, 1);
}

TEST_F(NPCTest, AGivingDealFillsAConvoyOnlyToItsFreeCapacityInWholeUnits)
{
    TradeWorld::AddTown();
    CHaendler& trader = TradeWorld::AddPlayer(0);
    CKonvoi& convoy = TradeWorld::AddConvoy(0, static_cast<std::uint8_t>(trader.ownIndex), {0});
    // Leaves room for 2500, of which the transfer uses 2000; the broken remainder of 500 stays
    // unloaded.
    convoy.AddCargo(1, convoy.GetFreeCapacity() - 2500);
    CNPC& p = Person();
    p.currentTrader = static_cast<std::uint8_t>(trader.ownIndex);
    p.dealMode = CNPC::DealGives;
    p.AddDealItem(5, 9000, 0);
    EXPECT_EQ(p.DealTransfer(5, 9000, convoy.index), 2000);
    EXPECT_EQ(convoy.cargo[5], 2000);
    // In a giving deal progress counts down what is still to be handed over, 9000 - 2000 = 7000,
    // whereas an asking deal counts up from 0. The index is the slot, not the item number.
    EXPECT_EQ(p.dealProgress[0], 7000);
}

TEST_F(NPCTest, MoneyAskedForIsPaidOnlyWhenTheTraderCanAffordIt)
{
    TradeWorld::AddTown();
    CHaendler& trader = TradeWorld::AddPlayer(3000);
    CKonvoi& convoy = TradeWorld::AddConvoy(0, static_cast<std::uint8_t>(trader.ownIndex), {3});
    CNPC& p = Person();
    p.currentTrader = static_cast<std::uint8_t>(trader.ownIndex);
    p.dealMode = CNPC::DealAsks;
    p.AddDealItem(CNPC::ItemMoney, 5000, 0);
    p.AddDealItem(22, 1, 0);
    EXPECT_EQ(p.DealTransfer(CNPC::ItemMoney, 2000, convoy.index), 2000);
    EXPECT_EQ(trader.money, 1000);
    EXPECT_EQ(p.dealProgress[0], 2000);
    // The 3000 is exactly what is still owed, so the target does not reduce it. The purse holds
    // 1000, and the payment is refused whole instead of being cut to that.
    EXPECT_EQ(p.DealTransfer(CNPC::ItemMoney, 3000, convoy.index), 0) << "more than the purse holds";
    EXPECT_EQ(trader.money, 1000);
    EXPECT_EQ(p.dealProgress[0], 2000);
}

TEST_F(NPCTest, ATransferThroughAnotherTradersConvoyOrPostMovesNothing)
{
    TradeWorld::AddTown();
    CHaendler& trader = TradeWorld::AddPlayer(0);
    CHaendler& other = TradeWorld::AddPlayer(0);
    CKonvoi& foreign = TradeWorld::AddConvoy(0, static_cast<std::uint8_t>(other.ownIndex), {3});
    foreign.AddCargo(0, 5000);
    const std::uint16_t post = World::AddKontor(other.ownIndex, 0);
    // Convoy and post both hold the full 5000 asked for, so ownership is what makes the transfers
    // below return 0.
    World::GetKontorByIndex(post)->AddGoodsAtNoCost(0, 5000);
    CNPC& p = Person();
    p.currentTrader = static_cast<std::uint8_t>(trader.ownIndex);
    p.dealMode = CNPC::DealAsks;
    p.AddDealItem(0, 5000, 0);
    EXPECT_EQ(p.DealTransfer(0, 5000, foreign.index), 0);
    // The top bit of the place number selects a trading post, with its index in the lower bits.
    // Without that bit the number means a convoy, and 0x7FFF names one that does not exist.
    EXPECT_EQ(p.DealTransfer(0, 5000, static_cast<std::uint16_t>(0x8000 | post)), 0);
    EXPECT_EQ(p.DealTransfer(0, 5000, 0x7FFF), 0);
    EXPECT_EQ(foreign.cargo[0], 5000);
    EXPECT_EQ(World::GetKontorByIndex(post)->stock.amount[0], 5000);
    EXPECT_EQ(p.dealProgress[0], 0);
    p.currentTrader = 255;
    EXPECT_EQ(p.DealTransfer(0, 5000, foreign.index), 0);
}

TEST_F(NPCTest, NobodyLeavesWhileATraderTalksToThem)
{
    TradeWorld::AddTown();
    TradeWorld::AddPlayer(0);
    World::SetGameTime(100);
    for (std::uint8_t type : {0, 1, 2, 3, 4})
    {
        CNPC p;
        p.type = type;
        // Both fields are needed for a person to leave on account of a taken offer. With trader 0
        // attached that is held back; once released, governors and daughters still stay while the
        // other types go.
        p.offerTaken = p.leavesWhenTaken = 1;
        p.currentTrader = 0;
        EXPECT_FALSE(p.ShouldLeave()) << int(type);
        p.currentTrader = 255;
        EXPECT_EQ(p.ShouldLeave(), type != NPC_TYPE_GOVERNOR && type != NPC_TYPE_DAUGHTER) << int(type);
    }
}

TEST_F(NPCTest, TheConversationCommandsRunThroughTheDispatcher)
{
    CCommandTable table;
    RegisterGameCommands(table);
    TradeWorld::AddTown();
    CHaendler& trader = TradeWorld::AddPlayer(0);
    CKonvoi& convoy = TradeWorld::AddConvoy(0, static_cast<std::uint8_t>(trader.ownIndex), {3});
    CNPC& p = Person();
    p.dealMode = CNPC::DealGives;
    p.AddDealItem(2, 3000, 0);
    // Attaching has to come first: the transfer works for the person's current trader and moves
    // nothing while that is 255.
    CommandRecord bind;
    bind.type = CmdNpcAttach;
    bind.SetU16(4, p.index);
    bind.SetU8(6, static_cast<std::uint8_t>(trader.ownIndex));
    table.Execute(bind);
    EXPECT_EQ(p.currentTrader, trader.ownIndex);
    // Here byte 6 is the item and a2 the amount, while the attach command uses byte 6 for the
    // trader. The place in bytes 12 and 13 is numbered as for DealTransfer.
    CommandRecord transfer;
    transfer.type = CmdNpcSelectTopic;
    transfer.SetU16(4, p.index);
    transfer.SetU8(6, 2);
    transfer.a2 = 3000;
    transfer.SetU16(12, convoy.index);
    table.Execute(transfer);
    EXPECT_EQ(convoy.cargo[2], 3000);
    CommandRecord leave;
    leave.type = CmdNpcRelease;
    leave.SetU16(4, p.index);
    table.Execute(leave);
    EXPECT_EQ(p.currentTrader, 255);
}

// A person's name is its first and family name with one space between; without a family name the first alone.
TEST_F(NPCTest, TheNameOfAPerson)
{
    CFakeTextApplication texts;
    std::u16string first, family;
    CNamensregister::Get().GetName(8, 5, first);
    CNamensregister::Get().GetName(9, 6, family);
    // An empty first name would let the comparisons below pass without proving much.
    ASSERT_FALSE(first.empty());
    CNPC p;
    p.firstName = 5;
    p.familyName = 6;
    // Old text in the output shows that FormatName replaces it and does not append.
    std::u16string name = u"stale";
    p.FormatName(name);
    EXPECT_EQ(name, first + u" " + family);
    // Number 100 has no family name, so the result must also be free of a trailing space.
    p.familyName = 100;
    p.FormatName(name);
    EXPECT_EQ(name, first);
}
