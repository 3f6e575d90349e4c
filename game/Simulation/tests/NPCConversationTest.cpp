/*
 * Drives conversations between traders and the persons of a small made-up world and checks the
 * state, the spoken line and the side effects after each step. A conversation opens with Bind,
 * moves from dialogState to dialogState by AnswerYes and AnswerNo through ChooseNextState, and
 * closes with Leave. GetDialogLine reads the current state without changing it. The later tests go
 * through command records and CaptainHandle, where a call queues a record in the recording session
 * and nothing happens to the person until the command table runs it. The fixture joins these parts
 * through global state (world, event list, mission handler, random generator), so it resets them
 * around each test. The lockstep tests compare saved worlds byte for byte.
 */
#include "../../missions/tests/MissionAssembler.h"
#include "ByteWriter.h"
#include "Captain.h"
#include "CaptainHandle.h"
#include "CommandRecord.h"
#include "CommandTable.h"
#include "Ereignis.h"
#include "EreignisListe.h"
#include "FakeTextApplication.h"
#include "GameCommands.h"
#include "GameTime.h"
#include "HaendlerStatistik.h"
#include "Kontor.h"
#include "MissionHandler.h"
#include "MissionInstance.h"
#include "NPC.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "Namensregister.h"
#include "Nation.h"
#include "NpcCommands.h"
#include "PromotionThresholds.h"
#include "RecordingNetGame.h"
#include "Seamarker.h"
#include "SimRandom.h"
#include "TextFormatting.h"
#include "TradeWorld.h"
#include "UPReport.h"
#include "World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Keeps the events the persons send, and lets the instances have them too.
class CTalkEventLog : public MissionHandler
{
public:
    // The event passes three stations in a fixed order: the log, the test's callback, then the
    // real handler. When the instance gets the event, the callback may thus have changed the world
    // already, for example by making the person table grow.
    std::uint32_t SendEvent(std::uint16_t instance, const MissionEvent& event) override
    {
        // A copy is stored before anything reacts, so events raised while this one is handled come
        // after it in the log and the log reads in sending order.
        sent.push_back({instance, event});
        // Calling an empty std::function throws, and tests other than the completed deal leave the
        // callback unset.
        if (onSend)
            onSend(event);
        return MissionHandler::SendEvent(instance, event);
    }
    std::vector<std::pair<std::uint16_t, MissionEvent>> sent;
    // Stands for mission code that acts on the event, e.g. by making new persons.
    std::function<void(const MissionEvent&)> onSend;
};

// Each UTF-16 unit is cut down to a char, which is exact for the ASCII of the fake text table.
// Other characters lose their upper bits, U+0142 becoming 0x42 for instance, so where a name may
// occur both sides of a comparison are narrowed.
std::string Narrow(const std::u16string& s)
{
    return std::string(s.begin(), s.end());
}

// Expected lines take names from the same register as the tested code, so the tests don't depend
// on the actual names. The kinds used here are 0 for first names, 3 for family names, 4 for
// pirates, 5 for towns and 10 for nations.
std::u16string NameOf(std::uint32_t kind, std::uint32_t number)
{
    std::u16string name;
    CNamensregister::Get().GetName(kind, number, name);
    return name;
}

std::u16string TitleOf(std::uint32_t trader)
{
    std::u16string title;
    FormatTraderTitle(title, trader);
    return title;
}

// The amount goes through text 5368 with a number, as in the lines under test. An expected line
// must therefore nest this result and not the bare digits.
std::u16string AmountOf(std::int32_t amount)
{
    std::u16string text;
    FormatTextWithNumber(5368, text, amount);
    return text;
}

// A world of its own per test: towns, traders and persons made here, a mission handler with ten free slots,
// the local session recording what it is given, and the fake text table.
class ConversationTest : public ::testing::Test
{
protected:
    // Some tests call TearDown and SetUp again in the middle to get a fresh world per case, so the
    // pair must lead back to the same start, including the seed 77. The recording session is not
    // emptied here: its queued commands and notifications outlive such a rebuild, and a test that
    // counts them has to clear them itself.
    void SetUp() override
    {
        World::Reset();
        World::SetGameTime(0);
        CEreignisListe::Get().Clear();
        // The global handler must be the logging one before persons are made and bound, or their
        // events would go past the log.
        MissionHandler::SetInstance(&handler);
        handler.Init();
        SimRandom::GetWorld().Seed(77);
        RegisterGameCommands(table);
        net.SetLocalTraderIndex(0);
    }
    void TearDown() override
    {
        // The callback goes first. It may hold references to locals of a test body that has
        // already returned, and clearing the handler must not reach it.
        handler.onSend = nullptr;
        handler.sent.clear();
        handler.Clear();
        // The handler is a member of the fixture and dies with it, so the global pointer must not
        // outlive it.
        MissionHandler::SetInstance(nullptr);
        CEreignisListe::Get().Clear();
        World::Reset();
        World::SetGameTime(0);
        SimRandom::GetWorld().Seed(0);
    }

    // Town 0 of nation 1 with a trader of home nation 0: no promotion and no global offers come in the way.
    void MakeWorld(std::int32_t reputation = 35, std::int32_t money = 100000)
    {
        for (int t = 0; t < 2; ++t)
        {
            CStadt& town = TradeWorld::AddTown(1);
            // The population fixes the price of a celebration: 1,049 × 3 / 100 is 31 in whole
            // numbers, and in hundreds that is the 3,100 which the celebration tests expect.
            town.population = 1049;
        }
        // With 2 everywhere no nation is at war, so no letter of marque is offered. Tests that
        // want a war write 1 into the relations of nation 1.
        for (std::uint8_t n = 0; n < 4; ++n)
            World::GetNation(n)->relations = {2, 2, 2, 2};
        // The first player is trader 0, the local one, and alone gets statistics and the chosen
        // reputation. The second is trader 1, who plays the stranger in tests about busy persons
        // and foreign commands. The reference is not used after the second player is added.
        CHaendler& h = TradeWorld::AddPlayer(money);
        h.CreateStatistics();
        for (auto& r : h.reputation)
            r = FixedPoint16::FromInt(reputation);
        TradeWorld::AddPlayer(money);
    }

    // Returns a reference into the person table. That table can grow when more persons are made,
    // so tests that force this keep the index and fetch the record again.
    CNPC& AddPerson(std::uint8_t type, std::uint8_t nation = 1, std::uint8_t town = 0)
    {
        const std::uint16_t i = World::AddNPC();
        CNPC& p = *World::GetNPC(i);
        // EXPECT is used because a failing ASSERT returns without a value, which a function
        // returning a reference does not allow.
        EXPECT_TRUE(
            p.Create(type, 5, 6, type == NPC_TYPE_DAUGHTER, town, nation, CNPC::Never - 1, 0, NPC_LOCAT_TAVERN));
        // Moving the person enters it in the town's chain of persons. A governor has to be named
        // in the town's own field as well, which the next step does.
        World::MoveNPCToTown(i, town);
        if (type == NPC_TYPE_GOVERNOR)
            World::GetStadt(town)->governor = i;
        return p;
    }

    // An offer of the governor's chain (offer type 2) or of the global list (4); its slot.
    std::uint16_t Offer(std::uint16_t giver, std::uint32_t id, std::uint8_t offerType, std::uint8_t trader = 255)
    {
        // The new instance goes to the head of the giver's chain, so of two offers the later one
        // is met first. Trader 255 leaves the offer open to whoever takes it. Type 4 does not join
        // the governor's own chain but the handler's global list.
        CMissionAssembler p;
        p.Id(id).OfferType(offerType).Event("event").Main("main");
        p.Word(MissionProgram::WordInstanceLimit, 5);
        p.Label("event").Op(9);
        p.Label("main").Op(9);
        handler.AddProgram(p.Program());
        return handler.StartMission(giver, trader, static_cast<std::uint16_t>(id));
    }

    // The record is taken by value, so a test can go on changing its own copy and run it again
    // with one field altered.
    void Run(CommandRecord r) { table.Execute(r); }

    // Runs every command the screens queued, in order.
    void RunQueued()
    {
        // The queue is swapped out before anything runs. A command that queues another would
        // otherwise extend the vector being walked and make its iterators invalid; this way such a
        // command waits for the next call.
        std::vector<CommandRecord> queued;
        queued.swap(net.sent);
        for (CommandRecord& r : queued)
            table.Execute(r);
    }

    CFakeTextApplication texts;
    CRecordingNetGame net;
    CTalkEventLog handler;
    CCommandTable table;
};

// Bind puts the governor into NPC_TOPIC_END, which despite its name is the greeting. The first yes
// lets the chooser pass every topic without a cause: there is no killed pirate, no captive, no
// war, and a reputation of 35 needs no repair. The mission is then what is left, and after the
// refusal nothing remains.
TEST_F(ConversationTest, AGovernorWithNothingElseToSayOffersHisMissions)
{
    MakeWorld(35);
    CNPC& governor = AddPerson(NPC_TYPE_GOVERNOR);
    const std::uint16_t slot = Offer(governor.index, 40, 2);
    ASSERT_NE(slot, MissionHandler::None);
    governor.Bind(0);
    EXPECT_EQ(governor.dialogState, NPC_TOPIC_END);
    governor.AnswerYes(0); // the greeting
    EXPECT_EQ(governor.dialogState, NPC_TOPIC_MISSION);
    EXPECT_EQ(governor.instanceCursor, slot);
    governor.AnswerNo();
    EXPECT_EQ(governor.dialogState, NPC_TOPIC_NOTHING);
}

TEST_F(ConversationTest, AKilledPirateIsPaidOnceAndBooked)
{
    MakeWorld(35, 1000);
    CHaendler& h = *World::GetHaendler(0);
    // The report table is opened to its full size so that record 3 exists and can be filled by
    // hand.
    World::SetUPReportCount(World::UPReportCount);
    CKonvoi& pirate = TradeWorld::AddConvoy(255, 255, {0}, CONVOY_UNIQUE_PIRATE);
    CUPReport& report = *World::GetUPReportRecord(3);
    report.state = 3;
    report.konvoi = pirate.index;
    report.reward = 7500;
    report.town = 0;
    // One bit per report. Bit 3 belongs to the pirate set up above, while bit 7 has no finished
    // report behind it and must survive the conversation.
    h.reportBits = (1u << 3) | (1u << 7);
    CNPC& governor = AddPerson(NPC_TYPE_GOVERNOR);
    governor.Bind(0);
    governor.AnswerYes(0);
    EXPECT_EQ(governor.dialogState, NPC_TOPIC_PIRATE_KILLED);
    EXPECT_EQ(governor.proposalAmount, 7500);
    EXPECT_EQ(governor.loopCursor, 3);
    // The reward is booked when the state is entered, not when it is answered: 1,000 + 7,500 =
    // 8,500. Clearing bit 3 in the same step is what keeps a later visit from paying again.
    EXPECT_EQ(h.money, 8500);
    EXPECT_EQ(h.reportBits, 1u << 7);
    std::u16string line;
    EXPECT_EQ(governor.GetDialogLine(line), 1);
    EXPECT_EQ(line, u"T6401(" + TitleOf(0) + u"," + NameOf(4, 3) + u"," + AmountOf(7500) + u")");
}

// The ransom is drawn from a generator seeded with the time and not from the world's stream.
// Leaving and coming back within the same 256 ticks therefore can't be used to roll a better
// price.
TEST_F(ConversationTest, TheRansomOfACaptiveStaysOneWithinA256TickSpan)
{
    MakeWorld(35);
    CKonvoi& convoy = TradeWorld::AddConvoy(0, 0, {0});
    const std::uint16_t c = World::AddCaptain();
    CCaptain& captive = *World::GetCaptain(c);
    captive.nation = 1;
    captive.familyName = 12;
    captive.SetConvoy(convoy.index);
    convoy.firstCaptive = c;
    CNPC& governor = AddPerson(NPC_TYPE_GOVERNOR);
    std::int32_t first = -1;
    // 1,280 and 1,535 are the first and last tick of one span, since both divided by 256 give 5.
    for (GameTime now : {5u * 256u, 5u * 256u + 255u})
    {
        World::SetGameTime(now);
        governor.Bind(0);
        ASSERT_EQ(governor.captives.size(), 1u);
        governor.AnswerYes(0);
        ASSERT_EQ(governor.dialogState, NPC_TOPIC_CAPTIVE);
        EXPECT_GE(governor.proposalAmount, 10000);
        EXPECT_LE(governor.proposalAmount, 20000);
        EXPECT_EQ(governor.proposalAmount % 1000, 0);
        if (first < 0)
            first = governor.proposalAmount;
        EXPECT_EQ(governor.proposalAmount, first);
        std::u16string line;
        EXPECT_EQ(governor.GetDialogLine(line), 3);
        EXPECT_EQ(line, u"T6363(" + AmountOf(first) + u"," + NameOf(3, 12) + u")");
        governor.Leave(0);
    }
    // Rebuilds the price on its own: the seed is 1,280 | 1 = 1,281 for both times. The remainder
    // by 11 runs from 0 to 10, so the price runs from 10,000 to 20,000 in steps of 1,000.
    SimRandom reference;
    reference.Seed(5u * 256u | 1u);
    EXPECT_EQ(first, static_cast<std::int32_t>((reference.Next() % 11 + 10) * 1000));

    // No: the cursor passes the only captive and the reputation is next.
    governor.Bind(0);
    governor.AnswerYes(0);
    ASSERT_EQ(governor.dialogState, NPC_TOPIC_CAPTIVE);
    governor.AnswerNo();
    // The cursor counts captives passed. With one captive in the list, 1 is past the end, so the
    // chooser goes on to other topics while the convoy keeps its captive.
    EXPECT_EQ(governor.captiveCursor, 1);
    EXPECT_NE(governor.dialogState, NPC_TOPIC_CAPTIVE);
    EXPECT_EQ(convoy.firstCaptive, c) << "a refused ransom frees nobody";
    governor.Leave(0);

    // Yes: the ransom is paid, the captive goes and his log-book entry with him.
    CNachricht taken;
    // The log-book entry carries the captive's family name, 12, as parameter 2. That ties it to
    // this captive, and it must be gone once he is freed.
    taken.type = 15;
    taken.parameters[2] = 12;
    CNachrichtenListe::Get().Add(0, taken);
    governor.Bind(0);
    governor.AnswerYes(0);
    const std::int32_t before = World::GetHaendler(0)->money;
    governor.AnswerYes(0);
    // The clock still stands at 1,535, inside the span of the loop above, so the amount paid is
    // the one first quoted.
    EXPECT_EQ(World::GetHaendler(0)->money, before + first);
    EXPECT_EQ(convoy.firstCaptive, 0xFFFF);
    EXPECT_EQ(CNachrichtenListe::Get().FindFirst(0, 15), 65535);
    EXPECT_NE(governor.dialogState, NPC_TOPIC_CAPTIVE);
}

// The two cases sit on either side of the limit. With exactly the price of 6,000 the offer is
// made; with one coin less the governor names the same amount but goes to the state for those who
// can't pay. Accepting takes the money down to 0 and lifts the reputation from 29 to 30.
TEST_F(ConversationTest, RestoringTheReputationCostsWhatTheTraderCanPay)
{
    struct Case
    {
        std::int32_t money;
        std::uint8_t state;
    };
    for (const Case c : {Case{6000, NPC_TOPIC_BAD_NATION_REP}, Case{5999, NPC_DIALOG_REP_UNAFFORDABLE}})
    {
        SCOPED_TRACE(c.money);
        // The test framework prepares the fixture once per test, so each case rebuilds it by hand.
        // World, trader and governor of the case before are gone after this.
        TearDown();
        SetUp();
        MakeWorld(29, c.money);
        CHaendler& h = *World::GetHaendler(0);
        h.rankPoints = FixedPoint16::FromInt(80);
        ASSERT_EQ(h.GetRank(), 2);
        CNPC& governor = AddPerson(NPC_TYPE_GOVERNOR);
        governor.Bind(0);
        governor.AnswerYes(0);
        EXPECT_EQ(governor.proposalAmount, 2 * 3 * 1000);
        EXPECT_EQ(governor.dialogState, c.state);
        if (c.state == NPC_TOPIC_BAD_NATION_REP)
        {
            governor.AnswerYes(0);
            EXPECT_EQ(h.money, 0);
            EXPECT_EQ(h.GetReputation(1), 30);
            EXPECT_EQ(governor.dialogState, NPC_TOPIC_NEW_NATION_REP);
        }
    }
}

// Each nation but one is ruled out for a different reason: against 0 the trader already holds a
// letter, 1 is the governor's own, and peace with 2 is already in the event list. Nation 3 is
// left, so the cursor must stop there.
TEST_F(ConversationTest, TheLetterOfMarqueIsOfferedAgainstTheFirstNationThatQualifies)
{
    MakeWorld(35);
    CHaendler& h = *World::GetHaendler(0);
    CNation& own = *World::GetNation(1);
    own.relations = {1, 2, 1, 1};                 // at war with 0, 2 and 3
    h.lettersOfMarque[1] = 1u << 0;               // a letter against 0 already
    World::GetNation(1)->transportExclusions = 0; // nothing barred
    CEreignis* peace = CEreignisListe::Get().Add(World::GetGameTime() + 100);
    peace->type = EREIGNIS_CREATEPEACE;
    // The event names the two nations in its first two bytes, here 2 and then 1. The governor's
    // nation stands second, so the check has to find it on either side.
    peace->SetU8(0, 2);
    peace->SetU8(1, 1); // peace between 1 and 2 is coming
    CNPC& governor = AddPerson(NPC_TYPE_GOVERNOR);
    governor.Bind(0);
    governor.AnswerYes(0);
    ASSERT_EQ(governor.dialogState, NPC_TOPIC_LOM);
    EXPECT_EQ(governor.loopCursor, 3);
    // The roll must give the same amount when it is repeated in an unchanged state, otherwise the
    // price asked and the price compared here would differ.
    EXPECT_EQ(governor.proposalAmount, static_cast<std::int32_t>(h.RollRankAmount()));
    std::u16string line;
    EXPECT_EQ(governor.GetDialogLine(line), 3);
    EXPECT_EQ(Narrow(line).substr(0, 6), "T4992(");
    const std::int32_t money = h.money;
    governor.AnswerYes(0);
    EXPECT_EQ(governor.dialogState, NPC_TOPIC_LOM_FEEDB);
    EXPECT_TRUE(h.HasLetterOfMarque(1, 3));
    EXPECT_EQ(h.money, money - governor.proposalAmount);
    // Every nation offered or barred: on to the offers.
    governor.AnswerYes(0);
    EXPECT_EQ(governor.dialogState, NPC_TOPIC_NOTHING);
}

// A day has 512 ticks, so bit 9 of the time is the lowest bit of the day number and flips from one
// day to the next. Days without it can bring the promotion, days with it the reminder of what is
// missing.
TEST_F(ConversationTest, PromotionStatesFollowBit9OfTheDay)
{
    MakeWorld(45);
    CHaendler& h = *World::GetHaendler(0);
    h.homeNation = 1;
    h.rankPoints = FixedPoint16::FromInt(40); // rank 1
    ASSERT_EQ(h.GetRank(), 1);
    // If rank 2 asked for nothing, no counter could fall short and the reminder case below would
    // prove nothing.
    ASSERT_TRUE(GetPromotionThresholdA(2) > 0 || GetPromotionThresholdB(2) > 0);
    CNPC& governor = AddPerson(NPC_TYPE_GOVERNOR);
    struct Case
    {
        GameTime now;
        std::int32_t reputation;
        std::uint8_t counters; // of every rank level
        std::uint8_t expected;
    };
    const Case cases[] = {
        {0, 45, 255, NPC_DIALOG_PROMOTION},         // requirements met, level 3, a day without bit 9
        {512, 25, 0, NPC_DIALOG_PROMOTION_MISSING}, // level 1, quotas short, a day with bit 9
        {512, 45, 255, NPC_TOPIC_NOTHING},          // nothing short on a day with bit 9: no promotion line
        {0, 25, 0, NPC_TOPIC_NOTHING},              // short on a day without bit 9: neither
    };
    for (const Case& c : cases)
    {
        // The sums differ for each case (300, 537, 812 and 25), so the trace tells which one
        // failed.
        SCOPED_TRACE(c.now + c.reputation + c.counters);
        World::SetGameTime(c.now);
        for (auto& r : h.reputation)
            r = FixedPoint16::FromInt(c.reputation);
        h.GetStatistics()->promotionA.fill(c.counters);
        h.GetStatistics()->promotionB.fill(c.counters);
        if (c.counters == 0)
        {
            // Makes sure that empty counters really leave a quota open before the conversation is
            // judged by it.
            ASSERT_GT(h.GetPromotionShortfallA() + h.GetPromotionShortfallB(), 0u);
        }
        governor.Bind(0);
        governor.AnswerYes(0);
        // In this table NPC_TOPIC_NOTHING stands for "neither promotion state". The conversation
        // may stop at some other topic, so the check excludes the two states and does not demand
        // an exact one.
        if (c.expected == NPC_TOPIC_NOTHING)
        {
            EXPECT_NE(governor.dialogState, NPC_DIALOG_PROMOTION);
            EXPECT_NE(governor.dialogState, NPC_DIALOG_PROMOTION_MISSING);
        }
        else
        {
            EXPECT_EQ(governor.dialogState, c.expected);
        }
        governor.Leave(0);
    }
}

// ChooseNextState returns the next state and leaves storing it to the caller, so the loop can try
// one bad value after another on the same person. State numbers without an entry end the
// conversation. So does a person with no trader, even when the state itself is in the table.
TEST_F(ConversationTest, AStateOutsideTheTableEndsTheConversation)
{
    MakeWorld();
    CNPC& governor = AddPerson(NPC_TYPE_GOVERNOR);
    governor.Bind(0);
    for (std::uint8_t state : {7, 11, 12, 17, 29, 30, 255})
    {
        governor.dialogState = state;
        EXPECT_EQ(governor.ChooseNextState(), NPC_DIALOG_OVER) << int(state);
    }
    governor.currentTrader = 255;
    governor.dialogState = 0;
    EXPECT_EQ(governor.ChooseNextState(), NPC_DIALOG_OVER);
}

// Topics 11 to 16 are tried in a ring whose start moves with the time, and the first three with
// something to tell are kept. At tick 512 the start is 512 % 6 = 2, so the order is 13, 14, 15,
// 16, 11, 12. With 12, 14 and 15 having no cause in this world, 13, 16 and 11 remain.
TEST_F(ConversationTest, ADaughtersGossipHoldsAtMostThreeToldTopicsInTheirOrder)
{
    MakeWorld();
    // Town 1 starves; both towns are in recession (level 0) and town 0 has the most settlers waiting.
    World::GetStadt(0)->stock.amount[19] = 9000;
    World::GetStadt(0)->moodLevel = 0;
    World::GetStadt(1)->moodLevel = 0;
    World::SetUPReportCount(World::UPReportCount);
    CKonvoi& pirate = TradeWorld::AddConvoy(255, 255, {0}, CONVOY_UNIQUE_PIRATE);
    // The pirate is put at the head of the chain by hand. The old head has to be read into the new
    // link first, or the rest of the chain would be lost.
    pirate.nextOfOwner = World::GetKind5Chain();
    World::SetKind5Chain(pirate.index);
    const std::uint16_t captain = World::AddCaptain();
    World::GetCaptain(captain)->familyName = 4;
    pirate.captain = captain;
    CNPC& daughter = AddPerson(NPC_TYPE_DAUGHTER);
    for (GameTime now : {0u, 256u, 512u, 768u, 1024u, 1280u})
    {
        SCOPED_TRACE(now);
        World::SetGameTime(now);
        daughter.Bind(0);
        ASSERT_LE(daughter.gossip.size(), 3u);
        std::vector<std::uint8_t> expected;
        // The expected list stops at the size of the gossip found but never takes more than the
        // tellable topics. Gossip that holds an untold topic therefore fails either on the size or
        // on the order.
        for (std::uint32_t k = 0; k < 6 && expected.size() < daughter.gossip.size(); ++k)
        {
            const std::uint8_t topic = static_cast<std::uint8_t>(11 + (k + now % 6) % 6);
            if (topic != 12 && topic != 15 && topic != 14)
                expected.push_back(topic);
        }
        ASSERT_EQ(daughter.gossip.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(daughter.gossip[i].topic, expected[i]);
        EXPECT_EQ(daughter.dialogState, NPC_TOPIC_END);
        for (const SGossipEntry& e : daughter.gossip)
        {
            if (e.topic == NPC_TOPIC_INFO_PIRATE)
            {
                // What is told is the number in the captain's familyName, set to 4 above.
                EXPECT_EQ(e.value, 4u);
            }
            if (e.topic == NPC_TOPIC_INFO_RECESSION)
            {
                EXPECT_EQ(e.value, 0u);
            }
        }
        daughter.AnswerYes(0);
        EXPECT_EQ(daughter.dialogState, daughter.gossip[0].topic);
        daughter.Leave(0);
    }
}

// The celebrity starts with the offer itself, without a greeting before it. The money is first one
// coin under the price of 3,100, so the yes changes nothing and the offer stays open. With 5,000
// the same yes books the feast and leaves 1,900.
TEST_F(ConversationTest, ACelebrityOffersACelebrationOrTellsOfTheOneBooked)
{
    MakeWorld(35, 3099);
    World::SetGameTime(200 * 512);
    CNPC& celebrity = AddPerson(NPC_TYPE_CELEB);
    celebrity.endDate = World::GetGameTime() - 50 * 512;
    celebrity.Bind(0);
    EXPECT_EQ(celebrity.dialogState, NPC_TOPIC_MISSION);
    EXPECT_EQ(celebrity.celebrationCost, 3100);
    const std::uint32_t now = World::GetGameTime();
    // The date is drawn anew for the offer, between 66 and 74 days of 512 ticks ahead, so the test
    // checks the range here and compares with the stored date later.
    EXPECT_GE(celebrity.celebrationDate, now + 66 * 512);
    EXPECT_LE(celebrity.celebrationDate, now + 74 * 512);
    std::u16string line;
    EXPECT_EQ(celebrity.GetDialogLine(line), 1);
    EXPECT_NE(Narrow(line).find(",20)"), std::string::npos) << Narrow(line);
    celebrity.AnswerYes(0); // 3099 cannot pay 3100
    EXPECT_EQ(celebrity.dialogState, NPC_TOPIC_MISSION);
    EXPECT_EQ(celebrity.pendingEvent, 65535);

    World::GetHaendler(0)->money = 5000;
    celebrity.AnswerYes(0);
    EXPECT_EQ(celebrity.dialogState, NPC_TOPIC_MSTATE_FEEDB);
    EXPECT_EQ(World::GetHaendler(0)->money, 1900);
    EXPECT_EQ(celebrity.boundTrader, 0);
    EXPECT_EQ(celebrity.dealMode, CNPC::DealAsks);
    ASSERT_EQ(celebrity.dealCount, 4);
    const std::uint8_t items[] = {3, 1, 2, 4};
    for (std::uint8_t s = 0; s < 4; ++s)
    {
        EXPECT_EQ(celebrity.dealItems[s], items[s]);
        // The largest 32-bit signed number serves as the target of all four items, so the deal
        // sets no ordinary amount at which it would be complete.
        EXPECT_EQ(celebrity.dealTarget[s], 2147483647);
    }
    const CEreignis* feast = CEreignisListe::Get().GetEntry(celebrity.pendingEvent);
    ASSERT_NE(feast, nullptr);
    EXPECT_EQ(feast->type, EREIGNIS_TOWN_CELEBRATION);
    EXPECT_EQ(feast->due, celebrity.celebrationDate);
    // The predicate accepts any entry, so the search goes by event type alone.
    const std::uint16_t end = CEreignisListe::Get().Find(EREIGNIS_NPC_ENDDATE, [](const CEreignis&) { return true; });
    ASSERT_NE(end, CEreignisListe::None);
    // The person's own end is booked 10 ticks before the feast, and GetDate reports that earlier
    // time, not the date of the feast.
    EXPECT_EQ(CEreignisListe::Get().GetEntry(end)->due, celebrity.celebrationDate - 10);
    EXPECT_EQ(celebrity.GetDate(), celebrity.celebrationDate - 10);
    EXPECT_EQ(celebrity.GetDialogLine(line), 4);
    EXPECT_EQ(line, u"T6345()");
    // A new conversation finds the celebration booked.
    celebrity.Leave(0);
    celebrity.Bind(0);
    EXPECT_EQ(celebrity.dialogState, NPC_TOPIC_MSTATE_FEEDB);
}

// A person talks to one trader at a time. A second trader's Bind leaves trader and state alone but
// still sends the change signal, which lets that trader's screen learn that the person is taken.
TEST_F(ConversationTest, BindingAPersonTalkingToAnotherChangesNothingButIsAnnounced)
{
    MakeWorld();
    CNPC& governor = AddPerson(NPC_TYPE_GOVERNOR);
    governor.Bind(1);
    const std::uint8_t state = governor.dialogState;
    std::vector<std::uint16_t> heard;
    // The signal is global and the callback refers to a local vector. The scoped connection is
    // declared after that vector and so is destroyed before it, cutting the link in time.
    SigC::ScopedConnection c = NPCChanged.connect([&heard](std::uint16_t i) { heard.push_back(i); });
    governor.Bind(0);
    EXPECT_EQ(governor.currentTrader, 1);
    EXPECT_EQ(governor.dialogState, state);
    EXPECT_EQ(heard, std::vector<std::uint16_t>{governor.index});
    // Leaving counts just for the trader who holds the conversation, so trader 0 can't end the
    // talk of trader 1.
    governor.Leave(0);
    EXPECT_EQ(governor.currentTrader, 1);
    governor.Leave(1);
    EXPECT_EQ(governor.currentTrader, 255);
    // Leave writes the visit down: the days since the last visit start again at 0 and bit 2 (value
    // 4) of the event flags is set. The governor's greeting later chooses its words by these two.
    EXPECT_EQ(World::GetHaendler(1)->daysSinceVisit[0], 0);
    EXPECT_NE(World::GetHaendler(1)->eventFlags & 4u, 0u);
}

// Both flags are needed: the offer must be taken and the person marked to leave with it. The
// record is then freed, shown by type 255, and unlinked from the town. The index is saved
// beforehand because the record no longer describes a person afterwards.
TEST_F(ConversationTest, APersonWhoseOfferIsTakenLeavesTheWorldAtTheEndOfTheConversation)
{
    MakeWorld();
    CNPC& celebrity = AddPerson(NPC_TYPE_MISSION);
    const std::uint16_t index = celebrity.index;
    celebrity.Bind(0);
    celebrity.offerTaken = 1;
    celebrity.leavesWhenTaken = 1;
    celebrity.Leave(0);
    EXPECT_EQ(World::GetNPC(index)->type, 255);
    EXPECT_EQ(World::GetStadt(0)->firstNPC, 65535);
}

// The open mission was started last and so stands at the head of the chain with the finished one
// behind it. Removing the finished one therefore shows in the open mission's link becoming None.
TEST_F(ConversationTest, AGovernorsLeaveDetachesTheFinishedMissionsItGaveFeedbackOn)
{
    MakeWorld();
    CNPC& governor = AddPerson(NPC_TYPE_GOVERNOR);
    const std::uint16_t done = Offer(governor.index, 41, 2, 0);
    const std::uint16_t open = Offer(governor.index, 42, 2, 0);
    // Variable 0 of an instance holds its state, so writing it puts the mission at its end without
    // running its program.
    handler.GetInstance(done)->SetVariable(0, MSTATE_ACHIEVED);
    governor.Bind(0);
    governor.AnswerYes(0);
    EXPECT_EQ(governor.dialogState, NPC_TOPIC_MSTATE_FEEDB);
    EXPECT_EQ(governor.instanceCursor, done);
    EXPECT_NE(governor.dialogMarks & (1u << 18), 0u);
    ASSERT_FALSE(handler.sent.empty());
    EXPECT_EQ(handler.sent.back().second.words[1], EVENT_NPC_FEEDBACK);
    governor.Leave(0);
    EXPECT_EQ(governor.missionHead, open);
    EXPECT_EQ(handler.GetInstance(open)->GetOfferLink(), MissionHandler::None);
}

// The offer starts without a trader and takes trader 0 when it is accepted. A mission person would
// also be bound to that trader; a governor stays free because he has to serve the others too.
TEST_F(ConversationTest, AMissionIsAcceptedFromTheGovernor)
{
    MakeWorld();
    CNPC& governor = AddPerson(NPC_TYPE_GOVERNOR);
    const std::uint16_t slot = Offer(governor.index, 43, 2);
    governor.Bind(0);
    // Binding already tells the mission attached to the person that a talk begins, before any
    // offer is on screen.
    EXPECT_EQ(handler.sent.size(), 1u);
    EXPECT_EQ(handler.sent[0].second.words[1], EVENT_NPC_TALK);
    EXPECT_EQ(handler.sent[0].second.words[2], governor.index);
    governor.AnswerYes(0);
    ASSERT_EQ(governor.dialogState, NPC_TOPIC_MISSION);
    governor.AnswerYes(5);
    EXPECT_EQ(governor.dialogState, NPC_TOPIC_MISSION_FEEDB);
    EXPECT_EQ(handler.GetInstance(slot)->GetState(), MSTATE_RUNNING);
    EXPECT_EQ(handler.GetInstance(slot)->GetTrader(), 0);
    EXPECT_EQ(governor.boundTrader, 255) << "a governor is never bound";
    governor.AnswerYes(0);
    EXPECT_EQ(governor.dialogState, NPC_TOPIC_NOTHING);
}

// Programs 50 and 51 suit the governor's own chain. Program 52 is of type 4, which belongs to the
// global list, and the trader's home nation is not the governor's, so it must not be drawn.
TEST_F(ConversationTest, PreparingGovernorOffersStartsOneCandidateByTheWorldsDraw)
{
    MakeWorld(35);
    CNPC& governor = AddPerson(NPC_TYPE_GOVERNOR);
    for (std::uint32_t id : {50u, 51u, 52u})
    {
        CMissionAssembler p;
        p.Id(id).OfferType(id == 52 ? 4 : 2).Flags(1).Event("event").Main("main");
        p.Word(MissionProgram::WordInstanceLimit, 3);
        p.Label("event").Op(9);
        p.Label("main").Op(9);
        handler.AddProgram(p.Program());
    }
    // A copy of the world's generator, taken before the call, foretells the draw: an even number
    // starts program 50, an odd one program 51. Any additional draw before the choice would make
    // this expectation fail.
    SimRandom draws = SimRandom::GetWorld();
    EXPECT_TRUE(governor.PrepareGovernorOffers(0));
    const MissionInstance* started = handler.GetInstance(governor.missionHead);
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->programId, 50 + draws.Next() % 2);
    ASSERT_EQ(net.notifications.size(), 1u);
    EXPECT_EQ(net.notifications[0][0], 4u);
    EXPECT_EQ(net.notifications[0][1], 0u);
    EXPECT_EQ(net.notifications[0][2], governor.index);
    // The trader has an offer now: nothing more.
    const std::uint16_t head = governor.missionHead;
    handler.GetInstance(head)->SetVariable(2, 0);
    EXPECT_FALSE(governor.PrepareGovernorOffers(0));
    EXPECT_EQ(governor.missionHead, head);
    // Trader 1 has no offer yet, so one is started for him too. The count of notifications stays
    // at 1 because the message goes out for the local trader alone.
    EXPECT_TRUE(governor.PrepareGovernorOffers(1));
    EXPECT_EQ(net.notifications.size(), 1u) << "the other trader is not the local player";
    EXPECT_EQ(handler.GetInstance(governor.missionHead)->GetTrader(), 1);
}

TEST_F(ConversationTest, ADeclinedMarriageIsRememberedAndAcceptedOneMarries)
{
    MakeWorld(45);
    CNPC& governor = AddPerson(NPC_TYPE_GOVERNOR);
    governor.Bind(0);
    // The state is written directly, so the test needs none of the conditions under which a
    // marriage is proposed. The refusal then stores the current time, 4321, in the trader's
    // statistics.
    governor.dialogState = NPC_DIALOG_MARRIAGE;
    World::SetGameTime(4321);
    governor.AnswerNo();
    EXPECT_EQ(World::GetHaendler(0)->GetStatistics()->courtshipTime[0], 4321u);
    EXPECT_FALSE(World::GetHaendler(0)->CanCourtDaughter(0));
}

// Hearing the gossip to its end gives the trader a marker for the pirate. An older marker for the
// same hideout is removed, so at no time should two of them show one pirate.
TEST_F(ConversationTest, TheGossipOfAPirateMovesItsMarkerToTheTrader)
{
    MakeWorld();
    World::SetGameTime(1000);
    World::SetUPReportCount(World::UPReportCount);
    CKonvoi& pirate = TradeWorld::AddConvoy(255, 255, {0}, CONVOY_UNIQUE_PIRATE);
    CUPReport& report = *World::GetUPReportRecord(4);
    report.state = 4;
    report.konvoi = pirate.index;
    const std::uint16_t old = World::AddSeamarker();
    World::GetSeamarker(old)->kind = 1;
    World::GetSeamarker(old)->hideout = 4;
    CNPC& daughter = AddPerson(NPC_TYPE_DAUGHTER);
    daughter.Bind(0);
    // Gossip and position are set by hand in place of what Bind gathered, so the topic met next is
    // certain.
    daughter.gossip = {{NPC_TOPIC_INFO_PIRATE, 4}};
    daughter.gossipPosition = 0;
    daughter.AnswerYes(0);
    ASSERT_EQ(daughter.dialogState, NPC_TOPIC_INFO_PIRATE);
    std::u16string line;
    EXPECT_EQ(daughter.GetDialogLine(line), 1);
    EXPECT_EQ(line, u"T6348(" + NameOf(4, 4) + u"," + NameOf(5, World::NearestTownToConvoy(pirate.index)) + u")");
    daughter.AnswerYes(0);
    EXPECT_EQ(daughter.dialogState, NPC_TOPIC_NOTHING);
    std::vector<const CSeamarker*> kindOne;
    for (std::uint16_t m = 0; m < World::GetSeamarkerTableSize(); ++m)
    {
        const CSeamarker* k = World::GetSeamarker(m);
        if (k != nullptr && k->kind == 1)
            kindOne.push_back(k);
    }
    std::vector<std::uint16_t> chain;
    // The length limit stops the walk if a broken chain runs in a circle, and the check inside the
    // loop stops it before a bad index is followed.
    for (std::uint16_t m = World::GetSeamarkerUsedChain(); m != 65535 && chain.size() <= 300;
         m = World::GetSeamarker(m)->nextMarker)
    {
        ASSERT_LT(m, World::GetSeamarkerTableSize());
        chain.push_back(m);
    }
    EXPECT_EQ(chain, std::vector<std::uint16_t>{0});
    ASSERT_EQ(kindOne.size(), 1u) << "the old marker is gone, one new one placed";
    EXPECT_EQ(kindOne[0]->hideout, 4);
    // The marker lasts 5,120 ticks from the current time, which is ten days of 512.
    EXPECT_EQ(kindOne[0]->expiry, 1000u + 5120u);
    EXPECT_EQ(kindOne[0]->discovererCount, 1);
    EXPECT_EQ(kindOne[0]->discoverers[0], 0);

    // With every marker slot taken the gossip of a pirate without a marker places none, and the conversation
    // goes on.
    const std::uint16_t placed = kindOne[0]->id;
    kindOne.clear(); // not needed below
    while (World::AddSeamarker() != 65535)
    {
    }
    const std::uint16_t used = World::GetSeamarkerUsedChain();
    daughter.gossip = {{NPC_TOPIC_INFO_PIRATE, 5}};
    // The position already stands behind the single entry and the current gossip is set to match,
    // as if the chooser had just presented it. The answer must then try to place a marker, fail
    // for want of a slot and still move on.
    daughter.gossipPosition = 1;
    daughter.currentGossip = daughter.gossip[0];
    daughter.dialogState = NPC_TOPIC_INFO_PIRATE;
    daughter.AnswerYes(0);
    EXPECT_EQ(daughter.dialogState, NPC_TOPIC_NOTHING);
    EXPECT_EQ(World::GetSeamarkerUsedChain(), used);
    EXPECT_EQ(World::GetSeamarker(placed)->hideout, 4);
    EXPECT_EQ(World::GetSeamarker(placed)->kind, 1);
}

// An answer to feedback goes to the instance under the cursor, not to the whole chain. Word 4 of
// the event tells yes (1) from no (0) and word 5 carries the argument of AnswerYes, here 77. Then
// the cursor moves to the next mission, the one started earlier.
TEST_F(ConversationTest, FeedbackAnswersReachTheInstanceAndMoveTheCursor)
{
    MakeWorld();
    CNPC& governor = AddPerson(NPC_TYPE_GOVERNOR);
    const std::uint16_t second = Offer(governor.index, 44, 2, 0);
    const std::uint16_t first = Offer(governor.index, 45, 2, 0);
    handler.GetInstance(first)->SetVariable(0, MSTATE_RUNNING);
    handler.GetInstance(second)->SetVariable(0, MSTATE_FAILED);
    governor.Bind(0);
    governor.AnswerYes(0);
    ASSERT_EQ(governor.dialogState, NPC_TOPIC_MSTATE_FEEDB);
    ASSERT_EQ(governor.instanceCursor, first);
    // The log is emptied so that entry 0 is the answer itself. Moving on to the next mission may
    // add further events behind it, which is why the size is checked as a minimum.
    handler.sent.clear();
    governor.AnswerYes(77);
    ASSERT_GE(handler.sent.size(), 1u);
    const MissionEvent& e = handler.sent[0].second;
    EXPECT_EQ(handler.sent[0].first, first);
    EXPECT_EQ(e.words[0], MissionEvent::KindWorldEvent);
    EXPECT_EQ(e.words[1], EVENT_NPC_TOPIC_PCR);
    EXPECT_EQ(e.words[2], governor.index);
    EXPECT_EQ(e.words[3], 0u);
    EXPECT_EQ(e.words[4], 1u);
    EXPECT_EQ(e.words[5], 77u);
    EXPECT_EQ(governor.dialogState, NPC_TOPIC_MSTATE_FEEDB) << "the second finished mission";
    EXPECT_EQ(governor.instanceCursor, second);
    handler.sent.clear();
    governor.AnswerNo();
    ASSERT_GE(handler.sent.size(), 1u);
    EXPECT_EQ(handler.sent[0].first, second);
    EXPECT_EQ(handler.sent[0].second.words[4], 0u);
    EXPECT_EQ(governor.dialogState, NPC_TOPIC_NOTHING);
}

// A mission person begins with the offer and has no other topics, so after the accepted offer the
// next answer ends the talk. Accepting also binds the person to the trader and marks the offer
// taken.
TEST_F(ConversationTest, AMissionPersonsConversationEndsAfterTheAcceptedOffer)
{
    MakeWorld();
    CNPC& mission = AddPerson(NPC_TYPE_MISSION);
    mission.leavesWhenTaken = 1;
    const std::uint16_t slot = Offer(mission.index, 46, 1);
    ASSERT_EQ(mission.missionHead, slot);
    mission.Bind(0);
    EXPECT_EQ(mission.dialogState, NPC_TOPIC_MISSION);
    mission.AnswerYes(3);
    EXPECT_EQ(mission.dialogState, NPC_TOPIC_MISSION_FEEDB);
    EXPECT_EQ(mission.boundTrader, 0);
    EXPECT_EQ(mission.offerTaken, 1);
    mission.AnswerYes(0);
    EXPECT_EQ(mission.dialogState, NPC_DIALOG_OVER);
    // A new conversation hears of the running mission (had the person left with the offer taken, it would be
    // gone from the world).
    mission.leavesWhenTaken = 0;
    mission.Leave(0);
    handler.sent.clear();
    mission.Bind(0);
    EXPECT_EQ(mission.dialogState, NPC_TOPIC_MSTATE_FEEDB);
    // The log was cleared before this Bind, so the two entries show its order: first the mission
    // hears that a talk starts, then that its feedback is being shown.
    ASSERT_EQ(handler.sent.size(), 2u);
    EXPECT_EQ(handler.sent[0].second.words[1], EVENT_NPC_TALK);
    EXPECT_EQ(handler.sent[1].second.words[1], EVENT_NPC_FEEDBACK);
}

// Three things open the global list here: the governor's nation is the trader's home nation, a
// program of type 4 is in that list, and the reputation is at level 1, where these offers come
// first.
TEST_F(ConversationTest, AGlobalOfferIsAcceptedFromTheGovernorOfTheHomeNation)
{
    MakeWorld();
    World::GetHaendler(0)->homeNation = 1;
    World::GetHaendler(0)->rankPoints = FixedPoint16::FromInt(40);
    for (auto& r : World::GetHaendler(0)->reputation)
        r = FixedPoint16::FromInt(25); // level 1 at rank 1: the global offers come first
    CNPC& governor = AddPerson(NPC_TYPE_GOVERNOR);
    const std::uint16_t slot = Offer(governor.index, 47, 4);
    ASSERT_EQ(handler.GetGlobalListHead(), slot);
    governor.Bind(0);
    governor.dialogEnds = 1;
    governor.dialogState = NPC_DIALOG_MARRIAGE; // past the reputation offer
    // The chooser is started from the marriage state so that the earlier topics are out of the
    // way. It returns the state for the caller to store, but moves instanceCursor itself.
    governor.dialogState = governor.ChooseNextState();
    ASSERT_EQ(governor.dialogState, NPC_DIALOG_GLOBAL_MISSION);
    EXPECT_EQ(governor.instanceCursor, slot);
    governor.AnswerYes(0);
    EXPECT_EQ(governor.dialogState, NPC_DIALOG_GLOBAL_ACCEPTED);
    EXPECT_EQ(handler.GetInstance(slot)->GetState(), MSTATE_RUNNING);
}

// Marrying makes a new person, the bride. If this enlarges the person table, the governor's record
// may move while his own answer is still being handled, and the new state must still reach the
// right record.
TEST_F(ConversationTest, AMarriageThatGrowsThePersonTableStillEndsMarried)
{
    MakeWorld(45);
    CNPC* governor = &AddPerson(NPC_TYPE_GOVERNOR);
    const std::uint16_t index = governor->index;
    // Fills the table to its last slot and stops before it grows, so the pointer to the governor
    // holds up to the answer below. After that answer he is fetched by index.
    while (World::GetNPCFreeHead() < World::GetNPCTableSize())
        World::AddNPC();
    governor->Bind(0);
    governor->dialogState = NPC_DIALOG_MARRIAGE;
    const std::uint16_t size = World::GetNPCTableSize();
    governor->AnswerYes(0);
    ASSERT_GT(World::GetNPCTableSize(), size) << "the bride needed a new block of the table";
    EXPECT_EQ(World::GetNPC(index)->dialogState, NPC_DIALOG_MARRIED);
    EXPECT_NE(World::GetHaendler(0)->spouse, 65535);
}

// The state before the call lies just ahead of the marriage in the chooser's order, so the result
// depends on the courting rule alone. That rule is checked beside it, which shows a changed
// threshold apart from a broken chooser.
TEST_F(ConversationTest, TheMarriageIsProposedOnlyWhenTheTraderMayCourt)
{
    MakeWorld(45);
    CHaendler& h = *World::GetHaendler(0);
    CNPC& governor = AddPerson(NPC_TYPE_GOVERNOR);
    for (bool may : {false, true})
    {
        SCOPED_TRACE(may);
        h.GetStatistics()->score = may ? 1000000 : 0;
        World::SetGameTime(may ? 50000000u : 0u);
        governor.Bind(0);
        governor.dialogEnds = 1;
        governor.dialogState = NPC_TOPIC_NEW_NATION_REP;
        const std::uint8_t next = governor.ChooseNextState();
        EXPECT_EQ(h.CanCourtDaughter(0), may);
        EXPECT_EQ(next == NPC_DIALOG_MARRIAGE, may);
        governor.Leave(0);
    }
}

// ---- Lines

TEST_F(ConversationTest, LinesForOtherTradersAndTheLateComer)
{
    MakeWorld();
    CNPC& mission = AddPerson(NPC_TYPE_MISSION);
    mission.Bind(1);
    // A filled string tells a line left untouched from one set to empty.
    std::u16string line = u"kept";
    // Lines are made for the local trader, who is 0. While trader 1 holds the conversation, trader
    // 0 gets a line naming both the person and the other trader, with kind 0.
    EXPECT_EQ(mission.GetDialogLine(line), 0);
    std::u16string name;
    std::u16string other;
    mission.FormatName(name);
    World::GetHaendler(1)->FormatDisplayName(other);
    EXPECT_EQ(line, u"T5413(" + name + u"," + other + u")");
    mission.Leave(1);
    mission.boundTrader = 1;
    EXPECT_EQ(mission.GetDialogLine(line), 0);
    EXPECT_EQ(line, u"Ihr kommt leider zu spät. Mein Anliegen hat bereits ein offenes Ohr gefunden.");
    // Free again and bound to nobody, the person has nothing to say to someone not in a
    // conversation, so the string stays as it was.
    mission.boundTrader = 255;
    line = u"kept";
    EXPECT_EQ(mission.GetDialogLine(line), 0);
    EXPECT_EQ(line, u"kept");
}

// Each case sets the fields a line depends on after Bind, since Bind chooses a state of its own.
// The daughter's greeting changes between 5 and 6 days since the trader's time stamp and is
// another again at 21. The closing lines depend on whether anything was answered before.
TEST_F(ConversationTest, LinesByStateAndPersonType)
{
    MakeWorld(45);
    CNPC& governor = AddPerson(NPC_TYPE_GOVERNOR);
    CNPC& daughter = AddPerson(NPC_TYPE_DAUGHTER);
    CHaendler& h = *World::GetHaendler(0);
    World::SetGameTime(100 * 512);
    struct Case
    {
        CNPC* person;
        std::uint8_t state;
        std::uint8_t answers;
        std::uint32_t stamp; // days back of the trader's time stamp
        std::string text;
        std::uint8_t kind;
    };
    const std::u16string title = TitleOf(0);
    const std::u16string first = NameOf(0, h.firstName);
    const Case cases[] = {
        {&daughter, NPC_TOPIC_END, 0, 6, "T6358(" + Narrow(first) + ")", 1},
        {&daughter, NPC_TOPIC_END, 0, 21, "T6360(" + Narrow(first) + ")", 1},
        {&daughter, NPC_TOPIC_END, 0, 5, "T6357(" + Narrow(first) + ")", 1},
        {&daughter, NPC_TOPIC_NOTHING, 0, 0, "T6355()", 0},
        {&daughter, NPC_TOPIC_NOTHING, 1, 0, "T6356()", 0},
        {&governor, NPC_TOPIC_NOTHING, 0, 0, "T6398()", 0},
        {&governor, NPC_TOPIC_NOTHING, 2, 0, "T6395()", 0},
        {&governor, NPC_TOPIC_NEW_NATION_REP, 0, 0, "T4996()", 1},
        {&governor, NPC_DIALOG_LOM_LOST, 0, 0, "T6370()", 1},
        {&governor, NPC_DIALOG_PROMOTION, 0, 0, "T4997()", 1},
        {&governor, NPC_DIALOG_PROMOTION_MISSING, 0, 0, "T4998()", 1},
        {&governor, NPC_DIALOG_MARRIED, 0, 0, "T4993()", 1},
        {&governor, NPC_TOPIC_START, 0, 0, "", 1},
        {&governor, NPC_TOPIC_CAPTIVE_FEEDB, 0, 0, "", 1},
        {&governor, NPC_TOPIC_MISSION, 0, 0, "", 1}, // no running instance
        {&governor, NPC_TOPIC_MISSION_FEEDB, 0, 0, "", 1},
        {&governor, NPC_DIALOG_GLOBAL_FEEDB, 0, 0, "", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text + " state " + std::to_string(c.state));
        c.person->Bind(0);
        c.person->dialogState = c.state;
        c.person->answerCount = c.answers;
        // With no instance under the cursor the mission states have nobody to ask for a text. They
        // give an empty line but still report kind 1, so the conversation can go on.
        c.person->instanceCursor = 65535;
        // The stamp is counted back from day 100: 21 days make 51,200 − 10,752 = 40,448.
        h.timeStamp = World::GetGameTime() - c.stamp * 512;
        std::u16string line;
        EXPECT_EQ(c.person->GetDialogLine(line), c.kind);
        EXPECT_EQ(Narrow(line), c.text);
        c.person->Leave(0);
    }
}

// After 3 days the greeting is 5004. At 255 days the event flag decides between 5006 without it
// and 5005 with it; this is the flag that Leave sets. The line is worked out anew on each call, so
// changing the fields in the middle of a conversation is enough.
TEST_F(ConversationTest, TheGovernorsGreetingAtLevel3)
{
    MakeWorld(45);
    CNPC& governor = AddPerson(NPC_TYPE_GOVERNOR);
    CHaendler& h = *World::GetHaendler(0);
    governor.Bind(0);
    governor.dialogState = NPC_TOPIC_END;
    std::u16string line;
    h.daysSinceVisit[0] = 3;
    EXPECT_EQ(governor.GetDialogLine(line), 1);
    EXPECT_EQ(line, u"T5004(" + TitleOf(0) + u")");
    h.daysSinceVisit[0] = 255;
    h.eventFlags = 0;
    governor.GetDialogLine(line);
    EXPECT_EQ(line, u"T5006(" + TitleOf(0) + u")");
    h.eventFlags = 4;
    governor.GetDialogLine(line);
    EXPECT_EQ(line, u"T5005(" + TitleOf(0) + u")");
}

// One of ten lines is chosen by a generator seeded with the current tick, so asking twice gives
// the same words. The world's generator is left alone, which matters because the line is asked for
// on one machine and not on the others.
TEST_F(ConversationTest, TheMarriageLineIsOneWithinATick)
{
    MakeWorld(45);
    CNPC& governor = AddPerson(NPC_TYPE_GOVERNOR);
    governor.Bind(0);
    governor.dialogState = NPC_DIALOG_MARRIAGE;
    for (GameTime now : {0u, 1u, 777u, 123456u})
    {
        World::SetGameTime(now);
        std::u16string a;
        std::u16string b;
        EXPECT_EQ(governor.GetDialogLine(a), 3);
        governor.GetDialogLine(b);
        EXPECT_EQ(a, b);
        // The text has the form T6371(…), so the four characters after the T are the number.
        const int id = std::stoi(Narrow(a).substr(1, 4));
        EXPECT_GE(id, 6371);
        EXPECT_LE(id, 6380);
        SimRandom reference;
        reference.Seed(now);
        // The remainder by 10 runs from 0 to 9, which gives the ten texts 6371 to 6380.
        EXPECT_EQ(id, static_cast<int>(6371 + reference.Next() % 10));
    }
}

// ---- Faults

TEST_F(ConversationTest, AnEndedCelebrationEndsTheConversationOnEveryMachineWithoutTheLine)
{
    MakeWorld(35, 10000);
    World::SetGameTime(200 * 512);
    CNPC& celebrity = AddPerson(NPC_TYPE_CELEB);
    celebrity.Bind(0);
    celebrity.AnswerYes(0);
    ASSERT_EQ(celebrity.dialogState, NPC_TOPIC_MSTATE_FEEDB);
    // The line asked for after the event's entry went back to the pool: nothing said, nothing changed.
    CEreignisListe::Get().Remove(celebrity.pendingEvent);
    std::u16string line = u"kept";
    // Reading a line must not change the person even when the event behind it is gone. Ending the
    // conversation here would happen just on the machine whose screen asked, so that step is left
    // to EndCelebration.
    EXPECT_EQ(celebrity.GetDialogLine(line), 0);
    EXPECT_EQ(line, u"kept");
    EXPECT_EQ(celebrity.dialogState, NPC_TOPIC_MSTATE_FEEDB);
    celebrity.EndCelebration();
    EXPECT_EQ(celebrity.dialogState, NPC_DIALOG_OVER);
}

// The celebration's end comes as a world event on every machine; only one machine's screen asks for the line.
TEST_F(ConversationTest, TwoMachinesReachTheEndOfAnEndedCelebrationAlike)
{
    std::uint8_t states[2] = {0, 0};
    std::vector<std::uint8_t> saves[2];
    // Both passes start from the same rebuilt world with the same seed. They differ in one thing:
    // machine 0 asks for the line after each step and machine 1 never does.
    for (int machine = 0; machine < 2; ++machine)
    {
        TearDown();
        SetUp();
        MakeWorld(35, 10000);
        World::SetGameTime(200 * 512);
        CNPC& celebrity = AddPerson(NPC_TYPE_CELEB);
        const auto run = [&](CommandType type, std::uint8_t shownState)
        {
            CommandRecord r;
            r.Reset();
            r.type = type;
            r.SetU16(4, celebrity.index);
            r.SetU8(6, 0);
            // The record names the state its sender had on screen, and a record for a state that
            // is no longer current is passed over. The Continue below therefore carries
            // NPC_DIALOG_OVER, the state after the celebration has ended.
            r.SetU8(7, shownState);
            table.Execute(r);
            if (machine == 0)
            {
                std::u16string line;
                celebrity.GetDialogLine(line);
            }
        };
        run(CmdNpcAttach, 0);
        run(CmdNpcAnswer, NPC_TOPIC_MISSION);
        ASSERT_EQ(celebrity.dialogState, NPC_TOPIC_MSTATE_FEEDB);
        celebrity.EndCelebration();
        if (machine == 0)
        {
            std::u16string line;
            celebrity.GetDialogLine(line);
        }
        states[machine] = celebrity.dialogState;
        run(CmdNpcContinue, NPC_DIALOG_OVER);
        run(CmdNpcRelease, 0);
        // Both worlds are saved after the release, so any trace that asking for lines left in the
        // saved data would show as a difference in the bytes.
        CByteWriter out;
        World::Save(out);
        saves[machine] = out.Take();
    }
    EXPECT_EQ(states[0], NPC_DIALOG_OVER);
    EXPECT_EQ(states[1], NPC_DIALOG_OVER);
    EXPECT_EQ(saves[0], saves[1]);
}

// Each answer record carries the state it was given in. The first one pays and moves the person
// on; the second still names the old state, no longer matches and is dropped. Without this check a
// double click could pay twice or answer a question not yet read.
TEST_F(ConversationTest, ASecondAnswerQueuedInOneStateChangesThePersonOnce)
{
    MakeWorld(29, 100000);
    CNPC& governor = AddPerson(NPC_TYPE_GOVERNOR);
    Run(
        [&]
        {
            CommandRecord r;
            r.Reset();
            r.type = CmdNpcAttach;
            r.SetU16(4, governor.index);
            r.SetU8(6, 0);
            return r;
        }());
    ASSERT_EQ(governor.dialogState, NPC_TOPIC_END);
    IssueNpcAnswer(governor.index, 0);
    RunQueued();
    ASSERT_EQ(governor.dialogState, NPC_TOPIC_BAD_NATION_REP);
    const std::int32_t money = World::GetHaendler(0)->money;
    IssueNpcAnswer(governor.index, 0);
    IssueNpcAnswer(governor.index, 0); // the second click, before the first ran
    ASSERT_EQ(net.sent.size(), 2u);
    EXPECT_EQ(net.sent[0].GetU8(6), 0);
    EXPECT_EQ(net.sent[0].GetU8(7), NPC_TOPIC_BAD_NATION_REP);
    RunQueued();
    EXPECT_EQ(governor.dialogState, NPC_TOPIC_NEW_NATION_REP);
    // One answer for the greeting and one for the payment; the dropped record isn't counted.
    EXPECT_EQ(governor.answerCount, 2);
    EXPECT_EQ(World::GetHaendler(0)->money, money - governor.proposalAmount);
}

// Two kinds of wrong records are tried: one from trader 1 with the right state, and one from
// trader 0 with a state that isn't shown. Neither may move the conversation, so the answer count
// stays at the one given to the greeting.
TEST_F(ConversationTest, AnswersAndTransfersFromAnotherTraderAreIgnored)
{
    MakeWorld(29, 100000);
    CNPC& governor = AddPerson(NPC_TYPE_GOVERNOR);
    governor.Bind(0);
    governor.AnswerYes(0);
    ASSERT_EQ(governor.dialogState, NPC_TOPIC_BAD_NATION_REP);
    const std::int32_t money = World::GetHaendler(0)->money;
    for (CommandType type : {CmdNpcAnswer, CmdNpcContinue})
    {
        CommandRecord r;
        r.Reset();
        r.type = type;
        r.SetU16(4, governor.index);
        r.SetU8(6, 1);
        r.SetU8(7, NPC_TOPIC_BAD_NATION_REP);
        Run(r);
        r.SetU8(6, 0);
        r.SetU8(7, NPC_TOPIC_CAPTIVE); // a state not shown
        Run(r);
    }
    EXPECT_EQ(governor.dialogState, NPC_TOPIC_BAD_NATION_REP);
    EXPECT_EQ(governor.answerCount, 1);
    governor.dealMode = CNPC::DealAsks;
    // An open deal for 5,000 gives the foreign transfer something it could fulfil, so its
    // rejection must come from the trader and not from a missing deal.
    governor.AddDealItem(CNPC::ItemMoney, 5000, 0);
    CKonvoi& convoy = TradeWorld::AddConvoy(0, 1, {0});
    CommandRecord transfer;
    transfer.Reset();
    transfer.type = CmdNpcSelectTopic;
    transfer.SetU16(4, governor.index);
    // A transfer uses the bytes differently from an answer: byte 6 is the item and byte 7 the
    // trader, where an answer has the trader in byte 6 and the shown state in byte 7.
    transfer.SetU8(6, CNPC::ItemMoney);
    transfer.SetU8(7, 1);
    transfer.a2 = 5000;
    transfer.SetU16(12, convoy.index);
    Run(transfer);
    EXPECT_EQ(World::GetHaendler(0)->money, money);
    EXPECT_EQ(World::GetHaendler(1)->money, 100000);
    EXPECT_EQ(governor.dealProgress[0], 0);
}

// ---- Handles

TEST_F(ConversationTest, AnUnboundHandleAnswersWithItsDefaults)
{
    MakeWorld();
    AddPerson(NPC_TYPE_GOVERNOR);
    CaptainHandle handle;
    EXPECT_EQ(handle.GetKind(), 1);
    // The table size is one past the last index, so the handle must refuse it and queue nothing.
    EXPECT_FALSE(handle.Bind(0, 0, World::GetNPCTableSize()));
    EXPECT_TRUE(net.sent.empty());
    EXPECT_EQ(handle.IsActive(), 0);
    EXPECT_EQ(handle.GetTrader(), 65535);
    EXPECT_EQ(handle.GetTown(), 65535);
    std::u16string out = u"kept";
    EXPECT_EQ(handle.GetLine(out), 0u);
    // GetLine leaves its argument alone when the handle is unbound, while GetNote further down
    // does empty it.
    EXPECT_EQ(out, u"kept");
    EXPECT_EQ(handle.GetDealCount(), 9);
    EXPECT_EQ(handle.GetFirstName(), 65535);
    EXPECT_EQ(handle.GetNation(), 255);
    EXPECT_EQ(handle.GetPortrait(), 255);
    EXPECT_EQ(handle.GetBridePortrait(), 255);
    EXPECT_EQ(handle.TransferDeal(3, 500, 0), 0);
    EXPECT_EQ(handle.GetEndDate(), 0u);
    EXPECT_EQ(handle.Reset(0), 65535);
    EXPECT_TRUE(net.sent.empty());
    handle.GetDefaultText(out);
    EXPECT_EQ(out, u"T7181()");
    handle.GetNote(out);
    EXPECT_EQ(out, u"");
}

// Binding the handle sets its reference at once but just queues the attach command. The person
// knows the trader only after the queue has run, and the same holds for the release.
TEST_F(ConversationTest, ABoundHandleQueuesTheConversationAndReads)
{
    MakeWorld();
    CNPC& governor = AddPerson(NPC_TYPE_GOVERNOR);
    governor.seed = 1234;
    CaptainHandle handle;
    ASSERT_TRUE(handle.Bind(0, 0, governor.index));
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(net.sent[0].type, CmdNpcAttach);
    EXPECT_EQ(net.sent[0].GetU16(4), governor.index);
    EXPECT_EQ(net.sent[0].GetU8(6), 0);
    EXPECT_EQ(handle.GetReference(), governor.index);
    RunQueued();
    EXPECT_EQ(governor.currentTrader, 0);
    EXPECT_EQ(handle.GetBridePortrait(), 255);
    governor.dialogState = NPC_DIALOG_MARRIAGE;
    EXPECT_EQ(handle.GetBridePortrait(), 43);
    // The returned 500 is the amount asked for, not proof that anything moved. The transfer is
    // still a queued record and is thrown away below without being run.
    EXPECT_EQ(handle.TransferDeal(3, 500, 7), 500);
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(net.sent[0].type, CmdNpcSelectTopic);
    EXPECT_EQ(net.sent[0].GetU8(7), 0);
    net.sent.clear();
    std::u16string title;
    EXPECT_TRUE(handle.GetTitle(title));
    EXPECT_EQ(title, u"T5406(" + NameOf(5, 0) + u")");
    std::u16string label;
    handle.GetAnswerText(1, label);
    EXPECT_EQ(label, u"T5114()");
    governor.dialogState = NPC_TOPIC_NOTHING; // a closing line: kind 0
    handle.GetAnswerText(0, label);
    EXPECT_EQ(label, u"T5115()");
    EXPECT_EQ(handle.GetLine(label), 1u);
    governor.dialogState = NPC_DIALOG_MARRIED;
    // The answer kind is turned into a line code: kind 0 gives 1, kind 1 gives 0x1001 and kind 3
    // gives 0x2001. The upper bits thus tell the screen what sort of answer is wanted.
    EXPECT_EQ(handle.GetLine(label), 0x1001u);
    governor.dialogState = NPC_TOPIC_BAD_NATION_REP;
    EXPECT_EQ(handle.GetLine(label), 0x2001u);
    EXPECT_EQ(handle.Reset(0), 65535);
    EXPECT_EQ(handle.GetReference(), 4294967295u);
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(net.sent[0].type, CmdNpcRelease);
    EXPECT_EQ(net.sent[0].GetU8(6), 0);
    RunQueued();
    EXPECT_EQ(governor.currentTrader, 255);
}

// The label of the first button depends on the chain head for a mission person: at 299 it is the
// closing word and at 300 it isn't. The heads are plain numbers here with no missions behind them.
// A button number without a label leaves the string as it was.
TEST_F(ConversationTest, AnswerLabelsByPersonType)
{
    MakeWorld();
    CNPC& mission = AddPerson(NPC_TYPE_MISSION);
    CNPC& daughter = AddPerson(NPC_TYPE_DAUGHTER);
    struct Case
    {
        CNPC* person;
        std::uint16_t head;
        std::uint8_t which;
        std::string label;
    };
    const Case cases[] = {
        {&mission, 300, 0, "T5114()"},    {&mission, 299, 0, "T5115()"},    {&mission, 300, 1, "T5106()"},
        {&daughter, 65535, 0, "T5114()"}, {&daughter, 65535, 1, "T5106()"}, {&daughter, 65535, 2, "kept"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label + " " + std::to_string(c.which));
        CaptainHandle handle;
        ASSERT_TRUE(handle.Bind(0, 0, c.person->index));
        c.person->missionHead = c.head;
        std::u16string label = u"kept";
        handle.GetAnswerText(c.which, label);
        EXPECT_EQ(Narrow(label), c.label);
        handle.Reset(0);
    }
    net.sent.clear();
}

// A yes that takes money names the price on its button before it is clicked; one that costs nothing keeps its
// word, and the no never changes.
TEST_F(ConversationTest, AYesThatCostsMoneySaysItsPriceInItsCaption)
{
    // The same yes button gets a different caption by state. A celebrity's price is kept in
    // celebrationCost and a governor's in proposalAmount. For an offer the trader can't pay, the
    // amount is set but the caption stays without a price, since the yes takes no money there.
    MakeWorld(29);
    CHaendler& h = *World::GetHaendler(0);
    h.rankPoints = FixedPoint16::FromInt(80);
    CNPC& governor = AddPerson(NPC_TYPE_GOVERNOR);
    CNPC& celebrity = AddPerson(NPC_TYPE_CELEB);
    // The governor's own way to his offer of standing: 2 × 3 × 1,000.
    governor.Bind(0);
    governor.AnswerYes(0);
    ASSERT_EQ(governor.dialogState, NPC_TOPIC_BAD_NATION_REP);
    ASSERT_EQ(governor.proposalAmount, 6000);
    struct Case
    {
        const char* what;
        CNPC* person;
        std::uint8_t state;
        std::int32_t price;
        std::uint8_t which;
        std::u16string label;
    };
    const Case cases[] = {
        {"standing", &governor, NPC_TOPIC_BAD_NATION_REP, 6000, 0, u"T9845(" + AmountOf(6000) + u")"},
        {"standing, declined", &governor, NPC_TOPIC_BAD_NATION_REP, 6000, 1, u"T5114()"},
        {"letter of marque", &governor, NPC_TOPIC_LOM, 11000, 0, u"T9845(" + AmountOf(11000) + u")"},
        {"standing too dear", &governor, NPC_DIALOG_REP_UNAFFORDABLE, 6000, 0, u"T5114()"},
        {"nothing to sell", &governor, NPC_TOPIC_NOTHING, 0, 0, u"T5115()"},
        {"celebration", &celebrity, NPC_TOPIC_MISSION, 2500, 0, u"T9845(" + AmountOf(2500) + u")"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CaptainHandle handle;
        ASSERT_TRUE(handle.Bind(0, 0, c.person->index));
        c.person->dialogState = c.state;
        // The price is written straight into the field the caption reads, so the letter of marque
        // needs no war and the celebration no booking.
        if (c.person == &celebrity)
            celebrity.celebrationCost = c.price;
        else
            governor.proposalAmount = c.price;
        std::u16string label;
        handle.GetAnswerText(c.which, label);
        EXPECT_EQ(Narrow(label), Narrow(c.label));
        handle.Reset(0);
    }
    net.sent.clear();
}

// Answer kinds that only mission programs give, through a text of their own.
class CKindInstance : public MissionInstance
{
public:
    // Gives a fixed text and whatever answer kind the test has set, so kinds can be tried without
    // a mission program producing them.
    std::uint32_t GetDialogText(std::uint32_t, std::uint16_t, std::uint8_t, std::u16string& out) override
    {
        out = u"offer";
        return kind;
    }
    std::uint32_t kind = 0;
};

// Answers for slot 0 alone and gives null for the rest, as a handler with a single mission would.
class CKindHandler : public MissionHandler
{
public:
    MissionInstance* GetInstance(std::uint16_t slot) override { return slot == 0 ? &instance : nullptr; }
    std::uint16_t GetInstanceCount() const override { return 1; }
    CKindInstance instance;
};

TEST_F(ConversationTest, EveryAnswerKindGivesItsLineCode)
{
    MakeWorld();
    CNPC& mission = AddPerson(NPC_TYPE_MISSION);
    CKindHandler kinds;
    MissionHandler::SetInstance(&kinds);
    mission.missionHead = 0;
    mission.currentTrader = 0;
    mission.dialogState = NPC_TOPIC_MISSION;
    mission.instanceCursor = 0;
    CaptainHandle handle;
    ASSERT_TRUE(handle.Bind(0, 0, mission.index));
    struct Case
    {
        std::uint32_t kind;
        std::uint32_t code;
        std::uint8_t shipList;
    };
    // Kinds 8, 16 and 32 share the line code 3. Only 32 also raises the ship list flag, which
    // later makes the handle collect ships and not convoys.
    for (const Case c : {Case{0, 1, 0}, Case{1, 0x1001, 0}, Case{3, 0x2001, 0}, Case{4, 4, 0}, Case{8, 3, 0},
                         Case{16, 3, 0}, Case{32, 3, 1}})
    {
        kinds.instance.kind = c.kind;
        std::u16string line;
        EXPECT_EQ(handle.GetLine(line), c.code) << c.kind;
        EXPECT_EQ(handle.GetShipListFlag(), c.shipList) << c.kind;
        EXPECT_EQ(line, u"offer");
    }
    MissionHandler::SetInstance(&handler);
}

// Without the ship list flag the handle offers the trader's own convoys in the person's town that
// follow no automatic route. The routed convoy, the one in the other town and the one of trader 1
// each miss one of these conditions.
TEST_F(ConversationTest, ShipsAndConvoysTheHandleCollects)
{
    MakeWorld();
    CNPC& mission = AddPerson(NPC_TYPE_MISSION);
    CKonvoi& waiting = TradeWorld::AddConvoy(0, 0, {0});
    CKonvoi& routed = TradeWorld::AddConvoy(0, 0, {0});
    routed.autoRoute = true;
    TradeWorld::AddConvoy(1, 0, {0}); // another town
    TradeWorld::AddConvoy(0, 1, {0}); // another trader
    const std::uint16_t loose = TradeWorld::AddShip(0, 255, 0);
    CaptainHandle handle;
    ASSERT_TRUE(handle.Bind(0, 0, mission.index));
    std::vector<std::uint16_t> ships;
    // The number 999 already in the list shows that results are appended and the caller's entries
    // are kept.
    std::vector<std::uint16_t> convoys{999};
    handle.CollectShips(ships, convoys);
    EXPECT_TRUE(ships.empty());
    EXPECT_EQ(convoys, (std::vector<std::uint16_t>{999, waiting.index}));
    // A line that asks for one of the town's ships.
    CKindHandler kinds;
    kinds.instance.kind = 32;
    MissionHandler::SetInstance(&kinds);
    mission.currentTrader = 0;
    mission.dialogState = NPC_TOPIC_MISSION;
    mission.instanceCursor = 0;
    std::u16string line;
    // This call is needed for its effect: the handle remembers the ship list flag from the last
    // line read. The real handler can then be put back before anything is collected.
    handle.GetLine(line);
    MissionHandler::SetInstance(&handler);
    convoys.clear();
    handle.CollectShips(ships, convoys);
    EXPECT_TRUE(convoys.empty());
    std::vector<std::uint16_t> inTown;
    // The expected list follows the town's ship chain in its own order, ending at the first index
    // outside the table. It includes the ship that belongs to no convoy.
    for (std::uint16_t s = World::GetStadt(0)->firstShip; s < World::GetSchiffTableSize();
         s = World::GetSchiff(s)->next)
        inTown.push_back(s);
    EXPECT_EQ(ships, inTown);
    EXPECT_NE(std::find(ships.begin(), ships.end(), loose), ships.end());
}

// The index in the signal is not compared with the handle's person. Every bound handle answers any
// change with its own reference, so 12345, which neither handle refers to, wakes both. A handle
// without a person stays silent.
TEST_F(ConversationTest, OneChangeOfAnyPersonMakesEveryBoundHandleAnnounceItself)
{
    MakeWorld();
    CNPC& a = AddPerson(NPC_TYPE_MISSION);
    CNPC& b = AddPerson(NPC_TYPE_DAUGHTER);
    std::vector<std::uint32_t> heard;
    CaptainHandle first;
    CaptainHandle second;
    CaptainHandle unbound;
    for (CaptainHandle* h : {&first, &second, &unbound})
        h->changed.connect([&heard](std::uint32_t reference) { heard.push_back(reference); });
    ASSERT_TRUE(first.Bind(0, 0, a.index));
    ASSERT_TRUE(second.Bind(0, 0, b.index));
    NPCChanged.emit(12345);
    // The order in which handles hear the signal is not part of the rule, so the list is sorted
    // before it is compared.
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::uint32_t>{a.index, b.index}));
    heard.clear();
    first.Reset(0);
    NPCChanged.emit(a.index);
    EXPECT_EQ(heard, std::vector<std::uint32_t>{b.index});
    second.Reset(0);
}

// ---- Lockstep

TEST_F(ConversationTest, TwoMachinesRunningOneConversationStreamKeepOneWorld)
{
    // Everything that shapes the world is rebuilt in the same order, so the four persons get the
    // same indices on both machines and the recorded commands fit.
    const auto build = [this]
    {
        TearDown();
        SetUp();
        MakeWorld(29, 50000);
        World::SetGameTime(300 * 512);
        CNPC& governor = AddPerson(NPC_TYPE_GOVERNOR);
        Offer(governor.index, 60, 2);
        AddPerson(NPC_TYPE_DAUGHTER);
        AddPerson(NPC_TYPE_CELEB);
        CNPC& mission = AddPerson(NPC_TYPE_MISSION);
        Offer(mission.index, 61, 1);
    };
    // Each machine answers what it shows; machine 0 asks for the lines, machine 1 never does.
    std::vector<CommandRecord> stream;
    std::vector<std::uint8_t> saves[2];
    for (int machine = 0; machine < 2; ++machine)
    {
        build();
        // The local trader differs between the machines on purpose: whose screen it is must not
        // leak into the world.
        net.SetLocalTraderIndex(machine);
        const auto say = [&](CommandRecord r)
        {
            if (machine == 0)
            {
                // Machine 0 asks all four persons for their line before each command, not just the
                // one being talked to, to bring out any reading that changes the world.
                for (std::uint16_t p = 0; p < 4; ++p)
                {
                    std::u16string line;
                    World::GetNPC(p)->GetDialogLine(line);
                }
            }
            table.Execute(r);
        };
        const auto flush = [&]
        {
            std::vector<CommandRecord> queued;
            // The queue is emptied before its commands run, so whatever they queue waits for the
            // next flush. Each record is noted in the stream before it runs, in exactly the order
            // machine 1 will replay.
            queued.swap(net.sent);
            for (CommandRecord& r : queued)
            {
                stream.push_back(r);
                say(r);
            }
        };
        if (machine == 0)
        {
            for (std::uint16_t p = 0; p < 4; ++p)
            {
                IssueNpcAttach(p, 0);
                flush();
                for (int step = 0; step < 4; ++step)
                {
                    if (step % 2 == 0)
                        IssueNpcAnswer(p, 1);
                    else
                        IssueNpcContinue(p);
                    // A transfer is sent in every step whatever state the person is in, so the
                    // stream also holds commands that find no matching deal.
                    IssueNpcDealTransfer(p, 3, 1000, 0);
                    flush();
                }
                IssueNpcRelease(p, 0);
                flush();
            }
        }
        else
        {
            for (const CommandRecord& r : stream)
                say(r);
        }
        CByteWriter out;
        World::Save(out);
        saves[machine] = out.Take();
    }
    // Without this check an empty stream would make both worlds equal and the comparison below
    // meaningless.
    EXPECT_FALSE(stream.empty());
    EXPECT_EQ(saves[0], saves[1]);
}
// The governor of the trader's own nation offers a mission of the global list for the promotion quota that
// falls short: type 4 programs while quota A does, else type 5 programs while quota B does, and none while a
// global mission is open.
TEST_F(ConversationTest, TheHomeGovernorStartsAProgramForTheQuotaThatFallsShort)
{
    // Says what stands in the global list before the governor is asked: nothing, a mission under
    // way, or an offer whose time has run out.
    enum Other
    {
        NoOther,
        RunningGlobal,
        ExpiredGlobal
    };
    struct Case
    {
        const char* what;
        std::uint8_t countersA, countersB;
        std::uint8_t homeNation;
        Other other;
        std::uint32_t started; // the program started, 0 for none
    };
    const Case cases[] = {
        {"quota A short", 0, 0, 1, NoOther, 60},
        {"quota A met, quota B short", 255, 0, 1, NoOther, 61},
        {"both quotas met", 255, 255, 1, NoOther, 0},
        {"a trader of another nation", 0, 0, 0, NoOther, 0},
        {"a global mission is running", 0, 0, 1, RunningGlobal, 0},
        {"an expired global offer is detached first", 0, 0, 1, ExpiredGlobal, 60},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // The notifications belong to the recording session, which the rebuild above does not
        // empty, so those of the case before would be counted again.
        net.notifications.clear();
        MakeWorld(25); // level 1: the governor's own chain offers nothing
        CHaendler& h = *World::GetHaendler(0);
        h.homeNation = c.homeNation;
        h.rankPoints = FixedPoint16::FromInt(200); // rank 4: both quotas count
        h.GetStatistics()->promotionA.fill(c.countersA);
        h.GetStatistics()->promotionB.fill(c.countersB);
        // Checks that the counters really produce the shortfall the case is named after, so a
        // change of the quotas fails here and not in a misleading place below.
        if (c.countersA == 0)
        {
            ASSERT_GT(h.GetPromotionShortfallA(), 0u);
        }
        else if (c.countersB == 0)
        {
            ASSERT_EQ(h.GetPromotionShortfallA(), 0u);
            ASSERT_GT(h.GetPromotionShortfallB(), 0u);
        }
        else
        {
            ASSERT_EQ(h.GetPromotionShortfallA() + h.GetPromotionShortfallB(), 0u);
        }
        CNPC& governor = AddPerson(NPC_TYPE_GOVERNOR);
        const std::uint16_t me = governor.index;
        // Program 62 fits the governor's own chain and must not start at this reputation. Program
        // 63 is the one started beforehand where a case wants a mission in the global list
        // already.
        for (const auto& [id, offerType] : {std::pair{60u, 4u}, {61u, 5u}, {62u, 2u}, {63u, 5u}})
        {
            CMissionAssembler p;
            p.Id(id).OfferType(offerType).Flags(1).Lifetime(1).Event("event").Main("main");
            p.Word(MissionProgram::WordInstanceLimit, 3);
            p.Label("event").Op(9);
            p.Label("main").Op(9);
            handler.AddProgram(p.Program());
        }
        std::uint16_t other = MissionHandler::None;
        if (c.other != NoOther)
        {
            other = handler.StartMission(me, 255, 63);
            ASSERT_EQ(handler.GetGlobalListHead(), other);
            if (c.other == RunningGlobal)
                handler.GetInstance(other)->SetVariable(0, MSTATE_RUNNING);
            else
            {
                // The offer lives for one day, so on day 3 it has expired. It must be taken out of
                // the list before it can block a new one.
                World::SetGameTime(3 * 512);
                ASSERT_TRUE(handler.GetInstance(other)->IsExpired());
            }
        }
        const bool started = World::GetNPC(me)->PrepareGovernorOffers(0);
        EXPECT_EQ(World::GetNPC(me)->missionHead, MissionHandler::None) << "nothing of the governor's own chain";
        std::vector<std::uint32_t> global;
        // The loop ends when the handler has no instance for the link. The limit of ten stops a
        // chain that runs in a circle.
        for (std::uint16_t i = handler.GetGlobalListHead(); const MissionInstance* m = handler.GetInstance(i);
             i = m->GetOfferLink())
        {
            global.push_back(m->programId);
            ASSERT_LE(global.size(), 10u);
        }
        std::vector<std::uint32_t> expected;
        if (c.started != 0)
            expected.push_back(c.started);
        if (c.other == RunningGlobal)
            expected.push_back(63);
        EXPECT_EQ(global, expected);
        EXPECT_EQ(started, c.started != 0);
        if (c.started != 0)
        {
            EXPECT_EQ(handler.GetInstance(handler.GetGlobalListHead())->GetTrader(), 0);
            ASSERT_EQ(net.notifications.size(), 1u);
            // The notification names the trader in its second word and the governor in its third,
            // so the local player learns where the offer waits.
            EXPECT_EQ(net.notifications[0], (std::array<std::uint32_t, 4>{4, 0, me, 0}));
        }
        else
        {
            EXPECT_TRUE(net.notifications.empty());
        }
    }
}

// A letter of marque refused is offered once more against the next nation at war with the words of an ending
// dialog; one whose war ended before the answer is no longer possible and costs nothing, and one the trader
// cannot pay stays on offer.
TEST_F(ConversationTest, ALetterOfMarqueOfferedOnceMoreOrNoLongerPossible)
{
    MakeWorld(35);
    CHaendler& h = *World::GetHaendler(0);
    CNation& own = *World::GetNation(1);
    own.relations = {2, 2, 1, 1}; // at war with 2 and 3
    own.transportExclusions = 0;
    CNPC& governor = AddPerson(NPC_TYPE_GOVERNOR);
    governor.Bind(0);
    governor.AnswerYes(0);
    ASSERT_EQ(governor.dialogState, NPC_TOPIC_LOM);
    ASSERT_EQ(governor.loopCursor, 2);
    std::u16string line;
    EXPECT_EQ(governor.GetDialogLine(line), 3);
    // The text gets five values: the enemy nation, the price, the governor's own nation twice and
    // the enemy again.
    EXPECT_EQ(line, u"T4992(" + NameOf(10, 2) + u"," + AmountOf(governor.proposalAmount) + u"," + NameOf(10, 1) + u"," +
                        NameOf(10, 1) + u"," + NameOf(10, 2) + u")");

    // Too little money: the offer stands, nothing is bought.
    const std::int32_t price = governor.proposalAmount;
    ASSERT_GT(price, 0);
    // One coin under the price, so the yes must leave state, money and letters as they are and the
    // offer can be answered again.
    h.money = price - 1;
    governor.AnswerYes(0);
    EXPECT_EQ(governor.dialogState, NPC_TOPIC_LOM);
    EXPECT_EQ(h.money, price - 1);
    EXPECT_FALSE(h.HasLetterOfMarque(1, 2));
    h.money = 100000;

    // Refused: the next nation at war, as the dialog's last word.
    governor.AnswerNo();
    ASSERT_EQ(governor.dialogState, NPC_TOPIC_LOM);
    EXPECT_EQ(governor.loopCursor, 3);
    // A refusal brings one more offer, marked as the last word of the dialog. That mark changes
    // the text from 4992 to the shorter 6369.
    EXPECT_EQ(governor.dialogEnds, 1);
    line = u"before";
    EXPECT_EQ(governor.GetDialogLine(line), 3);
    EXPECT_EQ(line, u"T6369(" + NameOf(10, 3) + u"," + AmountOf(governor.proposalAmount) + u"," + NameOf(10, 1) + u")");

    // Peace with 3 before the answer, and a new war with 0.
    own.relations = {1, 2, 1, 2};
    governor.AnswerYes(0);
    EXPECT_EQ(governor.dialogState, NPC_DIALOG_LOM_LOST);
    EXPECT_EQ(h.money, 100000);
    EXPECT_FALSE(h.HasLetterOfMarque(1, 3));
    line.clear();
    EXPECT_EQ(governor.GetDialogLine(line), 1);
    EXPECT_EQ(line, FakeText(6370));

    // From there the offers go on with the nation not yet offered, not as an ending dialog.
    governor.AnswerYes(0);
    ASSERT_EQ(governor.dialogState, NPC_TOPIC_LOM);
    // The search goes round from 3 to 0, and the mark for an ending dialog is taken back, so the
    // full text 4992 returns.
    EXPECT_EQ(governor.loopCursor, 0);
    EXPECT_EQ(governor.dialogEnds, 0);
    EXPECT_EQ(governor.GetDialogLine(line), 3);
    EXPECT_EQ(line.substr(0, 6), u"T4992(");
    governor.AnswerYes(0);
    EXPECT_EQ(governor.dialogState, NPC_TOPIC_LOM_FEEDB);
    EXPECT_TRUE(h.HasLetterOfMarque(1, 0));
}

// A person of type 4 books celebrations as a celebrity does, but has no celebration line of its own to offer,
// and tells a late comer the fixed line.
TEST_F(ConversationTest, APersonOfTypeFourBooksACelebration)
{
    MakeWorld();
    CHaendler& h = *World::GetHaendler(0);
    World::SetGameTime(40 * 512);
    CNPC& person = AddPerson(4);
    const std::uint16_t me = person.index;
    person.Bind(0);
    ASSERT_EQ(person.dialogState, NPC_TOPIC_MISSION);
    EXPECT_EQ(person.celebrationCost, 3100); // 1,049 × 3 ÷ 100, in hundreds
    std::u16string line = u"as given";
    EXPECT_EQ(person.GetDialogLine(line), 1);
    EXPECT_EQ(line, u"as given") << "no mission at the cursor, and no celebration line of a celebrity";

    // Too little money: the offer stands.
    h.money = 3099;
    person.AnswerYes(0);
    EXPECT_EQ(person.dialogState, NPC_TOPIC_MISSION);
    EXPECT_FALSE(person.HasPendingEvent());
    EXPECT_EQ(h.money, 3099);

    h.money = 10000;
    const std::uint32_t date = person.celebrationDate;
    person.AnswerYes(0);
    ASSERT_EQ(person.dialogState, NPC_TOPIC_MSTATE_FEEDB);
    EXPECT_EQ(h.money, 10000 - 3100);
    ASSERT_TRUE(person.HasPendingEvent());
    EXPECT_EQ(CEreignisListe::Get().GetEntry(person.pendingEvent)->type, EREIGNIS_TOWN_CELEBRATION);
    // As with a celebrity, the person's date lies 10 ticks before the feast.
    EXPECT_EQ(person.GetDate(), date - 10);
    EXPECT_EQ(person.boundTrader, 0);
    EXPECT_EQ(person.GetDialogLine(line), 4);
    EXPECT_EQ(line, FakeText(6345));
    person.AnswerYes(0);
    EXPECT_EQ(person.dialogState, NPC_TOPIC_START) << "after any other state the chooser starts over";
    person.Leave(0);

    // Free of any trader but bound to one: the fixed line, where a celebrity would name the date.
    line.clear();
    // The local trader is the very one the person is bound to and still gets the line for late
    // comers, because after Leave no conversation is open.
    EXPECT_EQ(World::GetNPC(me)->GetDialogLine(line), 0);
    EXPECT_EQ(line, u"Ihr kommt leider zu spät. Mein Anliegen hat bereits ein offenes Ohr gefunden.");

    // A new conversation tells of the celebration booked.
    World::GetNPC(me)->Bind(0);
    EXPECT_EQ(World::GetNPC(me)->dialogState, NPC_TOPIC_MSTATE_FEEDB);
}

// The settlers' gossip names a town of level above 3 whose trading posts, taken together, have more than 20
// free places and more than a tenth of their places free; of several such towns the world's draw picks one.
TEST_F(ConversationTest, TheSettlersGossipNamesATownWithFreeHousing)
{
    // Each town but two fails the rule by a narrow margin, so a changed comparison shows up as an
    // additional candidate. Free places are housing places plus capacity minus residents, summed
    // over the posts: town 2 has 100 + 50 − 100 = 50, and town 6 has 10 + 30 = 40 of 110.
    MakeWorld();
    struct Town
    {
        std::uint8_t level;
        std::vector<std::array<std::uint16_t, 3>> posts; // places, capacity, residents
    };
    // Towns 0 and 1 have no posts; these are towns 2 to 8.
    const Town towns[] = {
        {4, {{100, 50, 100}}},            // 2: 50 free of 150
        {4, {{200, 0, 185}}},             // 3: 15 free, too few
        {3, {{100, 100, 0}}},             // 4: all free, but level 3
        {5, {{1000, 0, 905}}},            // 5: 95 free of 1000, under a tenth
        {4, {{60, 0, 50}, {40, 10, 20}}}, // 6: 10 and 30 free, 40 of 110 together
        {4, {{210, 0, 189}}},             // 7: 21 free of 210, a tenth exactly
        {4, {{100, 0, 80}}},              // 8: 20 free of 100, not more than 20
    };
    for (const Town& t : towns)
    {
        CStadt& town = TradeWorld::AddTown(1);
        town.moodLevel = t.level;
        // The town just added is the last one, so its index is the town count less one.
        const std::uint8_t at = static_cast<std::uint8_t>(World::GetTownCount() - 1);
        for (const auto& [places, capacity, residents] : t.posts)
        {
            const std::uint16_t k = World::AddKontor(0, at);
            ASSERT_NE(k, 65535);
            CKontor& post = *World::GetKontorByIndex(k);
            post.housingPlaces = places;
            post.housingCapacity = capacity;
            post.residents = residents;
        }
    }
    CNPC& daughter = AddPerson(NPC_TYPE_DAUGHTER);
    const std::uint16_t me = daughter.index;
    // At 512 the topics are tried as 13, 14, 15, 16, 11, 12, and the settlers' draw is the first of the world's.
    World::SetGameTime(512);
    // Returns 65535 when the gossip holds no settlers' topic, a value that none of the towns here
    // has as its index.
    const auto settlers = [me]() -> std::uint32_t
    {
        const CNPC& p = *World::GetNPC(me);
        EXPECT_LE(p.gossip.size(), 3u);
        for (const SGossipEntry& e : p.gossip)
            if (e.topic == NPC_TOPIC_INFO_SETTLERS)
                return e.value;
        return 65535;
    };
    for (std::uint32_t seed : {1u, 2u, 3u, 4u})
    {
        SCOPED_TRACE(seed);
        SimRandom::GetWorld().Seed(seed);
        // A copy of the freshly seeded generator foretells the pick between the two candidates: an
        // even draw means town 2, an odd one town 6.
        SimRandom draws = SimRandom::GetWorld();
        const std::uint32_t expected = draws.Next() % 2 == 0 ? 2u : 6u;
        World::GetNPC(me)->Bind(0);
        EXPECT_EQ(settlers(), expected);
        World::GetNPC(me)->Leave(0);
    }

    // Town 2 down to level 3: town 6 is the one left, and no draw is made for it.
    World::GetStadt(2)->moodLevel = 3;
    SimRandom untouched = SimRandom::GetWorld();
    World::GetNPC(me)->Bind(0);
    EXPECT_EQ(settlers(), 6u);
    // Both generators stand at the same point if Bind drew nothing, so their next numbers must
    // agree.
    EXPECT_EQ(SimRandom::GetWorld().Next(), untouched.Next());

    // The line names the town.
    CNPC& p = *World::GetNPC(me);
    // Four answers are enough to meet the topic: one passes the greeting and the gossip has at
    // most three entries.
    for (int answers = 0; answers < 4 && p.dialogState != NPC_TOPIC_INFO_SETTLERS; ++answers)
        p.AnswerYes(0);
    ASSERT_EQ(p.dialogState, NPC_TOPIC_INFO_SETTLERS);
    std::u16string line;
    EXPECT_EQ(p.GetDialogLine(line), 1);
    EXPECT_EQ(line, u"T6350(" + NameOf(5, 6) + u")");
    p.Leave(0);

    // Town 6 down to level 3 as well: no town is told of.
    World::GetStadt(6)->moodLevel = 3;
    World::GetNPC(me)->Bind(0);
    EXPECT_EQ(settlers(), 65535u);
}

// A deal whose last transfer completes it runs mission code, which may make persons and move the person table;
// the offer is still marked taken on the person's record and the change is announced with its index.
TEST_F(ConversationTest, ACompletedDealThatGrowsThePersonTableStillMarksTheOfferTaken)
{
    // The transfer of 500 meets the whole target at once, so the completion event is sent from
    // inside the command. The callback then makes a person at a moment when the table is full, and
    // any reference the command still held to the record would point to the old place.
    MakeWorld();
    CKonvoi& convoy = TradeWorld::AddConvoy(0, 0, {0});
    const std::uint16_t reference = convoy.index;
    CNPC& person = AddPerson(NPC_TYPE_MISSION);
    const std::uint16_t me = person.index;
    Offer(me, 49, 1);
    person.Bind(0);
    person.ResetDeal();
    person.dealMode = CNPC::DealGives;
    person.AddDealItem(CNPC::ItemMoney, 500, 0);
    // Uses up the free slots without making the table grow, so that the growth happens inside the
    // callback.
    while (World::GetNPCFreeHead() < World::GetNPCTableSize())
        World::AddNPC();
    const std::uint16_t size = World::GetNPCTableSize();
    std::uint32_t completed = 0;
    // The other events of the conversation also pass through here, so the kind is checked and the
    // table grows at the completion alone.
    handler.onSend = [&completed](const MissionEvent& e)
    {
        if (e.words[0] == MissionEvent::KindDealCompleted)
        {
            ++completed;
            World::AddNPC();
        }
    };
    std::vector<std::uint16_t> heard;
    SigC::ScopedConnection c = NPCChanged.connect([&heard](std::uint16_t i) { heard.push_back(i); });
    const std::int32_t money = World::GetHaendler(0)->money;
    IssueNpcDealTransfer(me, CNPC::ItemMoney, 500, reference);
    RunQueued();
    ASSERT_EQ(completed, 1u);
    ASSERT_GT(World::GetNPCTableSize(), size) << "the mission's person needed a new block of the table";
    // Fetched again by index, since the reference from before the transfer may no longer point to
    // the record.
    const CNPC& after = *World::GetNPC(me);
    EXPECT_EQ(after.offerTaken, 1);
    EXPECT_EQ(after.leavesWhenTaken, 1);
    EXPECT_EQ(World::GetHaendler(0)->money, money + 500);
    // Exactly one announcement is expected, with the index of the dealing person and not that of
    // the one just made.
    EXPECT_EQ(heard, std::vector<std::uint16_t>{me});
}

} // namespace
