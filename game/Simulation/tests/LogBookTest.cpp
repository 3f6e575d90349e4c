// The log book's own operations beyond taking messages in: hints, merging and replacing, removing, reading,
// ageing and the pool's save part.
#include "ByteReader.h"
#include "ByteWriter.h"
#include "ClockOnlyTickWork.h"
#include "ExeptInfo.h"
#include "Haendler.h"
#include "NullController.h"
#include "NachrichtenListe.h"
#include "RecordingNetGame.h"
#include "ScopedConnection.h"
#include "World.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
// Keeps the status hints it receives in their order, so that a test can count them and compare
// kind and flag. The tests construct it before they add messages and hand it to nobody themselves.
class CRecordingController : public CNullController
{
public:
    CRecordingController() { mode = 0; }

    void SetStatusHint(std::uint32_t kind, std::uint8_t flag) override { hints.emplace_back(kind, flag); }

    std::vector<std::pair<std::uint32_t, std::uint8_t>> hints;
};

// The pool and the world are shared by the whole process, so both are reset before and after each
// test. The session's local trader index decides whose log book counts as the local player's.
class LogBookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World::Reset();
        Pool().Reset();
    }
    void TearDown() override
    {
        Pool().Reset();
        World::Reset();
    }
    static CNachrichtenListe& Pool() { return CNachrichtenListe::Get(); }
    static CNachricht Message(std::uint16_t type, std::uint8_t a = 1, std::uint8_t b = 2)
    {
        CNachricht m;
        m.type = type;
        m.senderKind = 0;
        m.senderA = a;
        m.senderB = b;
        return m;
    }
    // The merge tests rest on these positions: the signed amount in bytes 4 to 7, the key in bytes
    // 8 and 9, the count in byte 12. All messages made here have the same sender unless a test
    // changes it.
    static CNachricht Amount(std::uint16_t key, std::int32_t amount, std::uint8_t count)
    {
        CNachricht m = Message(600);
        m.SetU32(4, static_cast<std::uint32_t>(amount));
        m.SetU16(8, key);
        m.parameters[12] = count;
        return m;
    }
    static std::uint16_t Player() { return World::AddHaendler(); }
    // Follows the links until an index has no record, which is how 65535 ends a chain. A walk
    // longer than the pool's capacity must have met a record twice, so it stops there instead of
    // growing without end.
    static std::vector<std::uint16_t> Chain(std::uint16_t head)
    {
        std::vector<std::uint16_t> chain;
        for (std::uint16_t i = head; const CNachricht* r = Pool().GetRecord(i); i = r->next)
        {
            chain.push_back(i);
            if (chain.size() > Pool().GetCapacity())
                break;
        }
        return chain;
    }
    static std::uint16_t Head(std::uint16_t trader) { return World::GetHaendler(trader)->logBookHead; }
    // Two of these snapshots compared byte for byte show that a refused call changed nothing in
    // the pool.
    static std::vector<std::uint8_t> Saved()
    {
        CByteWriter out;
        Pool().Save(out);
        return out.Take();
    }
    // The world's date moves only at a day's turn of the clock.
    static void SetDay(std::uint32_t dayNumber)
    {
        CClockOnlyTickWork quiet;
        World::SetTickWork(&quiet);
        // A day has 512 ticks. The clock is set to the last tick before the wanted day and then
        // ticked across the border: for day 10 from 5119 to 5120.
        World::SetGameTime(dayNumber * 512 - 1);
        World::Tick(dayNumber * 512, 0, 0);
        // The tick work is a local object, so the world must let go of its address before this
        // function returns.
        World::SetTickWork(nullptr);
    }

    CRecordingNetGame m_session;
};

// The types stand on both sides of the borders where the hint's kind changes: 8 and 9, 12 and 13,
// 101 and 102, 299 and 300. Types 9 and 12 give kind 2, types 100, 101 and 299 give kind 0, the
// others here kind 3.
TEST_F(LogBookTest, TheLocalPlayerIsHintedByType)
{
    CRecordingController controller;
    const std::uint16_t local = Player();
    const std::uint16_t other = Player();
    m_session.SetLocalTraderIndex(local);
    const std::pair<std::uint16_t, std::uint32_t> cases[] = {{9, 2},   {12, 2},  {8, 3},   {13, 3},  {100, 0},
                                                             {101, 0}, {102, 3}, {299, 0}, {300, 3}, {599, 3}};
    for (const auto& [type, kind] : cases)
    {
        controller.hints.clear();
        CNachricht m = Message(type);
        const std::uint16_t index = Pool().Add(local, m);
        ASSERT_NE(index, 65535);
        ASSERT_EQ(controller.hints.size(), 1u) << type;
        EXPECT_EQ(controller.hints[0], std::make_pair(kind, std::uint8_t{0})) << type;
        EXPECT_FALSE(Pool().IsRead(index)) << type;
    }
    controller.hints.clear();
    CNachricht elsewhere = Message(9);
    Pool().Add(other, elsewhere);
    EXPECT_TRUE(controller.hints.empty()) << "another player's log book";
}

TEST_F(LogBookTest, AType601MessageGivesNoHintAndNoUnreadMark)
{
    CRecordingController controller;
    const std::uint16_t local = Player();
    m_session.SetLocalTraderIndex(local);
    CNachricht m = Message(601);
    const std::uint16_t index = Pool().Add(local, m);
    ASSERT_NE(index, 65535);
    EXPECT_TRUE(controller.hints.empty());
    EXPECT_TRUE(Pool().IsRead(index));
}

// A type 600 message with the key and sender of an older one takes that one's amount and count
// into itself, and the older record leaves the chain. Key 7 gets 100 + 50 = 150, and key 8 keeps
// its own message, so two remain.
TEST_F(LogBookTest, MergedMessagesSumTheirAmountsAndCounts)
{
    CRecordingController controller;
    const std::uint16_t t = Player();
    m_session.SetLocalTraderIndex(t);
    CNachricht first = Amount(7, 100, 2);
    Pool().AddMerged(t, first);
    CNachricht otherKey = Amount(8, 40, 1);
    Pool().AddMerged(t, otherKey);
    // The count is a single byte; 255 is chosen so that the sum wraps round.
    CNachricht second = Amount(7, 50, 255);
    const std::uint16_t merged = Pool().AddMerged(t, second);
    const std::vector<std::uint16_t> chain = Chain(Head(t));
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0], merged);
    const CNachricht* r = Pool().GetRecord(merged);
    EXPECT_EQ(r->GetU32(4), 150u);
    EXPECT_EQ(r->parameters[12], 1) << "255 + 2, modulo 256";
    EXPECT_TRUE(Pool().IsRead(merged)) << "merged news come without the unread mark";
    // One hint for each of the three calls, the merging one included, although none of these
    // messages is marked unread.
    EXPECT_EQ(controller.hints.size(), 3u);
    EXPECT_EQ(controller.hints.back().first, 0u);

    CNachricht notMine = Amount(7, 1, 1);
    // The key is 7 again, so the changed sender byte alone keeps this message apart.
    notMine.senderB = 9;
    Pool().AddMerged(t, notMine);
    EXPECT_EQ(Chain(Head(t)).size(), 3u) << "other senders are not merged";
    CNachricht wrongType = Message(5);
    EXPECT_EQ(Pool().AddMerged(t, wrongType), 65535);
}

// The chain is sorted by falling amount as messages come in: 10, then 30 10, then 30 20 10, then
// 30 20 10 -5, and the second 30 goes in front of the first.
TEST_F(LogBookTest, MergedMessagesStandInTheOrderOfTheirAmounts)
{
    const std::uint16_t t = Player();
    CNachricht plain = Message(5);
    Pool().Add(t, plain);
    std::vector<std::uint16_t> indices;
    for (const auto& [key, amount] :
         std::vector<std::pair<std::uint16_t, std::int32_t>>{{1, 10}, {2, 30}, {3, 20}, {4, -5}, {5, 30}})
    {
        CNachricht m = Amount(key, amount, 1);
        indices.push_back(Pool().AddMerged(t, m));
    }
    std::vector<std::int32_t> amounts;
    std::vector<std::uint16_t> types;
    for (std::uint16_t i : Chain(Head(t)))
    {
        types.push_back(Pool().GetRecord(i)->type);
        amounts.push_back(static_cast<std::int32_t>(Pool().GetRecord(i)->GetU32(4)));
    }
    // Before the first amount not above its own; the plain message stays at the head.
    EXPECT_EQ(types, (std::vector<std::uint16_t>{5, 600, 600, 600, 600, 600}));
    // The leading 0 is only what the plain message holds in bytes 4 to 7. That -5 stands last
    // shows a signed comparison; read as unsigned it would be the largest of all.
    EXPECT_EQ(amounts, (std::vector<std::int32_t>{0, 30, 30, 20, 10, -5}));
    EXPECT_EQ(Chain(Head(t))[1], indices[4]) << "an equal amount goes before the older one";
}

// The key of a type 601 message is the 16-bit value at byte 10. The third message has the key of
// the first, so the first disappears and the new one goes to the head, before the message with key
// 4.
TEST_F(LogBookTest, AReplacingMessageTakesThePlaceOfItsKey)
{
    const std::uint16_t t = Player();
    CNachricht a = Message(601);
    a.SetU16(10, 3);
    Pool().AddReplacing(t, a);
    CNachricht b = Message(601);
    b.SetU16(10, 4);
    const std::uint16_t kept = Pool().AddReplacing(t, b);
    CNachricht c = Message(601);
    c.SetU16(10, 3);
    c.parameters[0] = 99;
    const std::uint16_t fresh = Pool().AddReplacing(t, c);
    EXPECT_EQ(Chain(Head(t)), (std::vector<std::uint16_t>{fresh, kept}));
    EXPECT_EQ(Pool().GetRecord(fresh)->parameters[0], 99);
    EXPECT_TRUE(Pool().IsRead(fresh));
    CNachricht wrong = Message(600);
    EXPECT_EQ(Pool().AddReplacing(t, wrong), 65535);
    EXPECT_EQ(Pool().AddReplacing(7, c), 65535) << "no such trader";
}

TEST_F(LogBookTest, RemoveTakesARecordOutOfItsOwnChainOnly)
{
    const std::uint16_t local = Player();
    const std::uint16_t other = Player();
    m_session.SetLocalTraderIndex(local);
    std::vector<std::uint16_t> heard;
    // The slot holds a reference to the list of heard indices. The list is declared first, so it
    // is destroyed after the connection.
    SigC::ScopedConnection connection = Pool().removed.connect([&heard](std::uint16_t i) { heard.push_back(i); });
    CNachricht m = Message(10);
    const std::uint16_t a = Pool().Add(local, m);
    const std::uint16_t b = Pool().Add(local, m);
    CNachricht plain = Message(5);
    const std::uint16_t c = Pool().Add(local, plain);
    const std::uint16_t theirs = Pool().Add(other, m);
    CNachricht news = Message(300);
    const std::uint16_t chronicle = Pool().Add(CNachrichtenListe::Chronicle, news);

    // Four calls that must do nothing: a record of the other trader, the same the other way round,
    // a trader that does not exist and an index past the pool. A record is removed only through
    // the chain that holds it.
    Pool().Remove(local, theirs);
    Pool().Remove(other, a);
    Pool().Remove(5, a);
    Pool().Remove(local, 60000);
    EXPECT_EQ(Chain(Head(local)).size(), 3u);
    EXPECT_EQ(Chain(Head(other)).size(), 1u);
    EXPECT_TRUE(heard.empty());

    // The newest message stands at the head, so the chain is c, b, a and this takes out the middle
    // one; c must then link to a.
    Pool().Remove(local, b);
    EXPECT_EQ(Chain(Head(local)), (std::vector<std::uint16_t>{c, a}));
    // A freed record is marked by type 65535 and becomes the first one that the free list hands
    // out again.
    EXPECT_EQ(Pool().GetRecord(b)->type, 65535);
    EXPECT_EQ(Pool().GetFreeHead(), b);
    Pool().Remove(local, c);
    EXPECT_EQ(heard, (std::vector<std::uint16_t>{b})) << "only the types 9 to 12 are announced";
    Pool().Remove(other, theirs);
    EXPECT_EQ(heard.size(), 1u) << "only for the local player";
    Pool().Remove(CNachrichtenListe::Chronicle, chronicle);
    EXPECT_EQ(Pool().GetChronicleHead(), 65535);
}

// Reading is tied to the owner: the call for the second trader leaves the mark alone because the
// record is not in that trader's chain. An index without a record counts as not read.
TEST_F(LogBookTest, MarkReadIsReadAndCategories)
{
    const std::uint16_t t = Player();
    const std::uint16_t u = Player();
    CNachricht m = Message(5);
    const std::uint16_t index = Pool().Add(t, m);
    EXPECT_FALSE(Pool().IsRead(index));
    Pool().MarkRead(u, index);
    EXPECT_FALSE(Pool().IsRead(index)) << "not in that trader's chain";
    Pool().MarkRead(t, index);
    EXPECT_TRUE(Pool().IsRead(index));
    EXPECT_FALSE(Pool().IsRead(65000));

    // Types 9 and 12 fall in category 3, types from 100 to 299 in category 1 and from 300 on in
    // category 2. Type 102 is the exception inside its range and gives 0, as the remaining low
    // types do.
    const std::pair<std::uint16_t, std::uint8_t> categories[] = {{0, 0},   {9, 3},   {12, 3},  {13, 0}, {100, 1},
                                                                 {102, 0}, {299, 1}, {300, 2}, {601, 2}};
    for (const auto& [type, category] : categories)
    {
        CNachricht c = Message(type);
        EXPECT_EQ(Pool().GetCategory(Pool().Add(t, c)), category) << type;
    }
    // 255 is the answer for an index without a record.
    EXPECT_EQ(Pool().GetCategory(65000), 255);
}

TEST_F(LogBookTest, TouchBringsAMessageToTheHeadWithTodaysDate)
{
    const std::uint16_t t = Player();
    SetDay(10);
    CNachricht m = Message(5);
    const std::uint16_t old = Pool().Add(t, m);
    Pool().MarkRead(t, old);
    const std::uint16_t newer = Pool().Add(t, m);
    CNachricht news = Message(300);
    const std::uint16_t a = Pool().Add(CNachrichtenListe::Chronicle, news);
    const std::uint16_t b = Pool().Add(CNachrichtenListe::Chronicle, news);
    SetDay(40);
    // Touch gets only the index, so the chain to move the message in must follow from the record
    // itself; the chronicle's record below goes the same way.
    Pool().Touch(old);
    EXPECT_EQ(Chain(Head(t)), (std::vector<std::uint16_t>{old, newer}));
    // Days count from 0 at 1 January: 40 less the 31 days of January leaves 9, which is the 10th.
    EXPECT_EQ(Pool().GetRecord(old)->day, 10) << "10 February";
    EXPECT_EQ(Pool().GetRecord(old)->month, 2) << "still read";
    Pool().Touch(a);
    EXPECT_EQ(Chain(Pool().GetChronicleHead()), (std::vector<std::uint16_t>{a, b}));
    // The unread mark shares the month's byte, so a new date must carry it over. This message was
    // never read and keeps the mark; the one above was read and stays without it.
    EXPECT_EQ(Pool().GetRecord(a)->month, 2 | CNachricht::UnreadMark);
}

// At day 400 a year back is day 35, so the messages of days 20 and 30 go and the one of day 40
// stays.
TEST_F(LogBookTest, PurgeExpiredDropsTheChronicleOlderThanAYear)
{
    CNachricht news = Message(300);
    SetDay(20);
    const std::uint16_t oldest = Pool().Add(CNachrichtenListe::Chronicle, news);
    SetDay(30);
    const std::uint16_t old = Pool().Add(CNachrichtenListe::Chronicle, news);
    SetDay(40);
    const std::uint16_t kept = Pool().Add(CNachrichtenListe::Chronicle, news);
    World::SetGameTime(400 * 512);
    // The result is 1 although two records are freed, so it is no count of dropped messages. The
    // surviving message, unread until now, is marked read by the same call.
    EXPECT_EQ(Pool().PurgeExpired(), 1u);
    EXPECT_EQ(Chain(Pool().GetChronicleHead()), (std::vector<std::uint16_t>{kept}));
    EXPECT_TRUE(Pool().IsRead(kept));
    EXPECT_EQ(Pool().GetRecord(old)->type, 65535);
    EXPECT_EQ(Pool().GetRecord(oldest)->type, 65535);
    EXPECT_EQ(Pool().PurgeExpired(), 0u);
}

TEST_F(LogBookTest, ATextMessageIsSavedWithItsTexts)
{
    const std::uint16_t t = Player();
    CNachricht m = Message(101);
    m.text1 = u"abc";
    const std::uint16_t index = Pool().Add(t, m);
    ASSERT_EQ(index, 0);
    const std::vector<std::uint8_t> saved = Saved();
    // 8 bytes of header, then the first record with 12 fixed bytes, two four-byte lengths and
    // three characters of two bytes: 12 + 8 + 6 = 26. The other 199 records of the pool take 28
    // bytes each, with 16 parameter bytes in place of the texts.
    ASSERT_EQ(saved.size(), 8u + 26 + 199 * 28);
    EXPECT_EQ(Pool().GetSaveSize(), saved.size());
    CByteReader in(saved.data() + 8, 26);
    // Day, month and the two-byte year come before the type; the six bytes after it are the
    // sender's three, the owner and the link.
    in.Skip(4);
    EXPECT_EQ(in.U16(), 101);
    in.Skip(6);
    EXPECT_EQ(in.U32(), 3u);
    EXPECT_EQ(in.Utf16(3), u"abc");
    EXPECT_EQ(in.U32(), 0u);
    EXPECT_TRUE(in.AtEnd());

    Pool().Reset();
    CByteReader back(saved);
    Pool().Load(back, 502);
    EXPECT_TRUE(back.AtEnd());
    EXPECT_EQ(Saved(), saved);
    EXPECT_EQ(Pool().GetRecord(0)->text1, u"abc");
}

// In version 15 the type takes one byte, in version 502 two, which shifts all later fields by one.
// A loader that took the wrong width would read the sender's kind as part of the type and not end
// with the data.
TEST_F(LogBookTest, AVersion15RecordKeepsItsTypeInOneByte)
{
    CByteWriter out;
    out.U16(1); // capacity
    // A free head equal to the capacity means that no record is free.
    out.U16(1); // free head
    out.U16(0); // chronicle
    out.U16(0);
    out.U8(5);
    out.U8(3 | CNachricht::UnreadMark);
    out.I16(1600);
    out.U8(101); // the type
    out.U8(2);   // sender kind
    out.U8(7);
    out.U8(8);
    out.U8(255);
    out.U16(65535);
    out.U32(1);
    out.U16(u'x');
    out.U32(0);
    CByteReader in(out.Data());
    Pool().Load(in, 15);
    EXPECT_TRUE(in.AtEnd());
    const CNachricht* r = Pool().GetRecord(0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, 101);
    EXPECT_EQ(r->senderKind, 2);
    EXPECT_EQ(r->senderA, 7);
    EXPECT_EQ(r->senderB, 8);
    EXPECT_EQ(r->next, 65535);
    EXPECT_EQ(r->text1, u"x");
    EXPECT_EQ(r->year, 1600);
}

// A cut part, a text longer than the data and a pool larger than it can ever grow are refused, and the pool
// stays as it was.
TEST_F(LogBookTest, ADamagedPartIsRefusedAndChangesNothing)
{
    const std::uint16_t t = Player();
    CNachricht m = Message(102);
    m.text1 = u"left";
    m.text2 = u"right";
    Pool().Add(t, m);
    CNachricht plain = Message(5);
    Pool().Add(CNachrichtenListe::Chronicle, plain);
    const std::vector<std::uint8_t> good = Saved();

    // The pool now gets other contents than the good part, so that a load which took over even
    // some records before failing would show in the comparison.
    Pool().Reset();
    CNachricht mine = Message(7);
    Pool().Add(CNachrichtenListe::Chronicle, mine);
    const std::vector<std::uint8_t> before = Saved();

    std::vector<std::vector<std::uint8_t>> hostile;
    // Every field boundary of the header and of the two first records, and the end of every record.
    for (std::size_t cut : {0, 1, 2, 4, 6, 7, 8, 9, 12, 14, 19, 20, 23, 24, 27, 28, 37, 38, 40, 45, 55, 70})
        hostile.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    for (std::size_t cut = 70; cut < good.size(); cut += 28)
        hostile.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    hostile.emplace_back(good.begin(), good.end() - 1);
    // The header's 8 bytes and the record's 12 fixed ones put the first text's length at byte 20.
    // The changed bytes make it far larger than the data that follows.
    std::vector<std::uint8_t> longText = good;
    longText[20] = 0xFF; // text 1's length
    longText[22] = 0x7F;
    hostile.push_back(longText);
    // The first two bytes are the capacity; 65535 is above the limit of 65,400.
    std::vector<std::uint8_t> tooLarge = good;
    tooLarge[0] = 0xFF;
    tooLarge[1] = 0xFF;
    hostile.push_back(tooLarge);

    for (const std::vector<std::uint8_t>& bytes : hostile)
    {
        CByteReader in(bytes);
        try
        {
            Pool().Load(in, 502);
            ADD_FAILURE() << "accepted " << bytes.size() << " bytes";
        }
        catch (const CExeptInfo& e)
        {
            EXPECT_STREQ(e.GetSourceFile(), "Simulation\\Nachrichten");
            EXPECT_STREQ(e.GetMessage(), "Nachrichten");
        }
        EXPECT_EQ(Saved(), before) << bytes.size();
    }
}

// Chains as a damaged save may hold them: a loop through the chronicle and through a trader's log book. Every
// walk ends.
TEST_F(LogBookTest, LoopingChainsCannotHoldTheGame)
{
    const std::uint16_t t = Player();
    CByteWriter out;
    out.U16(4);
    out.U16(4); // no free record
    out.U16(0); // the chronicle: 0 -> 1 -> 0
    out.U16(0);
    const std::uint16_t links[4] = {1, 0, 3, 2};
    for (std::uint16_t i = 0; i < 4; ++i)
    {
        out.U8(1);
        out.U8(1 | CNachricht::UnreadMark);
        out.I16(0);
        out.U16(600);
        out.U8(0);
        out.U8(1);
        out.U8(2);
        // The owner byte: 255 for the chronicle's two records, 0 for the trader added above.
        out.U8(i < 2 ? 255 : 0);
        out.U16(links[i]);
        out.Zeros(16);
    }
    CByteReader in(out.Data());
    Pool().Load(in, 502);
    // The head of a trader's chain is kept with the trader and not in the pool's part, so it is
    // set by hand.
    World::GetHaendler(t)->logBookHead = 2; // 2 -> 3 -> 2

    // The first three calls look for a record that is not in the given chain, so the search goes
    // round the loop without a hit. A walk that did not end would hang the test, which is why no
    // result is compared.
    Pool().Remove(CNachrichtenListe::Chronicle, 3);
    Pool().Remove(t, 0);
    Pool().MarkRead(t, 1);
    Pool().Touch(2);
    World::SetGameTime(10 * 512);
    Pool().PurgeExpired();
    // The loaded records have this sender and, from their zero bytes, key 0, so the merge finds
    // partners inside the loop.
    CNachricht merged = Amount(0, 5, 1);
    Pool().AddMerged(t, merged);
    CNachricht replacing = Message(601);
    Pool().AddReplacing(t, replacing);
    SUCCEED() << "every walk ended";
}

// 65535 means no record, so the pool stops at 65,400 records; every kind of add then refuses and changes
// nothing, also after the full pool was saved and loaded.
TEST_F(LogBookTest, AFullPoolRefusesEveryAdd)
{
    CRecordingController controller;
    const std::uint16_t t = Player();
    m_session.SetLocalTraderIndex(t);
    CNachricht key = Amount(7, 10, 1);
    // This record goes in before the chronicle fills the rest, so that the trader has a message to
    // merge with at the end.
    ASSERT_NE(Pool().AddMerged(t, key), 65535);
    CNachricht news = Message(300);
    while (Pool().Add(CNachrichtenListe::Chronicle, news) != 65535)
    {
    }
    EXPECT_EQ(Pool().GetCapacity(), 65400);

    // The first round tests the pool as it grew, the second the same pool after the load at the
    // end of the first.
    for (int round = 0; round < 2; ++round)
    {
        const std::vector<std::uint8_t> full = Saved();
        controller.hints.clear();
        CNachricht plain = Message(5);
        EXPECT_EQ(Pool().Add(t, plain), 65535);
        EXPECT_EQ(Pool().Add(CNachrichtenListe::Chronicle, plain), 65535);
        CNachricht otherKey = Amount(8, 10, 1);
        EXPECT_EQ(Pool().AddMerged(t, otherKey), 65535);
        CNachricht replacing = Message(601);
        EXPECT_EQ(Pool().AddReplacing(t, replacing), 65535);
        EXPECT_EQ(Saved(), full);
        EXPECT_TRUE(controller.hints.empty()) << "a refused message is not announced";

        CByteReader in(full);
        Pool().Reset();
        Pool().Load(in, 502);
    }
    // A merge frees the record it needs.
    CNachricht sameKey = Amount(7, 5, 1);
    // The old message's record is given back before the new one is stored, so a full pool still
    // takes a merge: 10 + 5 = 15 with unchanged capacity. It also shows that the trader's chain is
    // still found after the reload.
    const std::uint16_t merged = Pool().AddMerged(t, sameKey);
    ASSERT_NE(merged, 65535);
    EXPECT_EQ(Pool().GetRecord(merged)->GetU32(4), 15u);
    EXPECT_EQ(Pool().GetCapacity(), 65400);
}
} // namespace
