/*
 * Checks how messages are filed in the shared pool and which events of a trading house file them.
 * Add validates a message, stamps it with the date and puts it at the front of a chain, either a
 * trader's log book or the chronicle. Chains are made of pool indices: a head gives the newest
 * record, next leads to the older one and 65535 ends it. The later tests start from a house's rank
 * or letters of marque and read the resulting chain.
 */
#include "NachrichtenListe.h"
#include "ClockOnlyTickWork.h"
#include "Haendler.h"
#include "Nation.h"
#include "Stadt.h"
#include "World.h"

#include <gtest/gtest.h>

namespace
{
class NachrichtenListeTest : public ::testing::Test
{
protected:
    // The pool and the world are global and refer to each other by index: traders hold the head of
    // their log book, records hold their owner. Both are emptied together, so that neither keeps
    // indices into the other's old contents.
    void SetUp() override
    {
        World::Reset();
        CNachrichtenListe::Get().Reset();
    }
    void TearDown() override
    {
        CNachrichtenListe::Get().Reset();
        World::Reset();
    }
    // Gives a message that Add accepts, so a test for refusal has to spoil just one field.
    static CNachricht Message(std::uint16_t type)
    {
        CNachricht m;
        m.type = type;
        m.senderKind = 0;
        m.senderA = 1;
        return m;
    }
};

TEST_F(NachrichtenListeTest, EveryTraderGetsACopyButComputerHousesGetNone)
{
    const std::uint16_t a = World::AddHaendler();
    // Kind 5 makes the second trader, index 1, a computer house; its log book must stay empty.
    World::GetHaendler(World::AddHaendler())->kind = 5;
    const std::uint16_t c = World::AddHaendler();
    CNachricht m = Message(7);
    // Several records are filed, so there is no single index to return. 65535 is the normal result
    // here, although the same value means refusal for a single destination.
    EXPECT_EQ(CNachrichtenListe::Get().Add(CNachrichtenListe::AllTraders, m), 65535);
    const CNachrichtenListe& pool = CNachrichtenListe::Get();
    const CNachricht* first = pool.GetRecord(World::GetHaendler(a)->logBookHead);
    const CNachricht* third = pool.GetRecord(World::GetHaendler(c)->logBookHead);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(first->owner, a);
    EXPECT_EQ(third->owner, c);
    EXPECT_EQ(first->next, 65535);
    EXPECT_EQ(World::GetHaendler(1)->logBookHead, 65535);
    EXPECT_EQ(pool.GetChronicleHead(), 65535);
}

TEST_F(NachrichtenListeTest, ThePoolGrowsByTwoHundredAndKeepsItsIndices)
{
    CNachricht m = Message(300);
    const std::uint16_t first = CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, m);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(CNachrichtenListe::Get().GetCapacity(), 200);
    // With the first message this fills indices 0 to 199, exactly the first block. The next one
    // gets index 200 and makes the pool grow to 400.
    for (int i = 1; i < 200; ++i)
        CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, m);
    EXPECT_EQ(CNachrichtenListe::Get().GetCapacity(), 200);
    EXPECT_EQ(CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, m), 200);
    EXPECT_EQ(CNachrichtenListe::Get().GetCapacity(), 400);
    EXPECT_EQ(CNachrichtenListe::Get().GetRecord(0)->type, 300);
    EXPECT_EQ(CNachrichtenListe::Get().GetChronicleHead(), 200);
    // The newest record points to the one before it, so growing has not broken the chain.
    EXPECT_EQ(CNachrichtenListe::Get().GetRecord(200)->next, 199);
}

TEST_F(NachrichtenListeTest, RefusalsAndTheDate)
{
    // The date comes from the clock at a day's turn; nothing else of the tick matters here.
    CClockOnlyTickWork quiet;
    World::SetTickWork(&quiet);
    // One tick before the turn of the day, so that the single Tick below crosses it and the
    // calendar date is worked out anew.
    World::SetGameTime(FirstTickOfYear(1600) + 41 * 512 - 1);
    // Days count from 0: after January's 31 days, 41 - 31 = 10 is the eleventh day of February.
    World::Tick(FirstTickOfYear(1600) + 41 * 512, 0, 0); // day 41 of the year: 11 February 1600
    // Detached as soon as the clock has moved, because the object lives only as long as this test.
    World::SetTickWork(nullptr);
    CNachricht tooHigh = Message(602);
    CNachricht badSender = Message(5);
    badSender.senderKind = 5;
    EXPECT_EQ(CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, tooHigh), 65535);
    EXPECT_EQ(CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, badSender), 65535);
    CNachricht noTrader = Message(5);
    // No trader has been added, so destination 3 does not exist.
    EXPECT_EQ(CNachrichtenListe::Get().Add(3, noTrader), 65535);
    // A refusal comes before the pool allocates its first block.
    EXPECT_EQ(CNachrichtenListe::Get().GetCapacity(), 0) << "nothing was taken";

    CNachricht ok = Message(5);
    const std::uint16_t index = CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, ok);
    const CNachricht* r = CNachrichtenListe::Get().GetRecord(index);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->year, 1600);
    // The month byte also carries the unread mark, so code that wants the plain month has to mask
    // it out.
    EXPECT_EQ(r->month, static_cast<std::uint8_t>(2 | CNachricht::UnreadMark));
    EXPECT_EQ(r->day, 11);
}

// A player's house that rises a rank makes the chronicle's news (message 305).
TEST_F(NachrichtenListeTest, RankRiseIsNews)
{
    CHaendler* h = World::GetHaendler(World::AddHaendler());
    h->homeNation = 2;
    h->firstName = 4;
    h->familyName = 9;
    // Enough points to lift a new house by a rank, which files the message without any call to Add
    // here.
    h->AddRankPoints(FixedPoint16::FromInt(80));
    const CNachricht* r = CNachrichtenListe::Get().GetRecord(CNachrichtenListe::Get().GetChronicleHead());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, 305);
    EXPECT_EQ(r->senderA, 2);
    EXPECT_EQ(r->senderKind, 3);
    // The house is named by its first and family name numbers, not by text.
    EXPECT_EQ(r->parameters[0], 4);
    EXPECT_EQ(r->parameters[1], 9);
    EXPECT_EQ(r->parameters[2], 2);
}

// Each revoked letter is noted in the house's log book, the last one first, with the issuer's highest colonial
// town above index 0.
TEST_F(NachrichtenListeTest, RevokedLettersAreNoted)
{
    // Towns 0 to 2 belong to nation 1 and start as colonial; town 3 belongs to nation 0 and is
    // not.
    for (std::uint8_t nation : {1, 1, 1, 0})
    {
        auto* town = new CStadt;
        town->nation = nation;
        town->situation = nation == 1 ? std::uint32_t{STADT_SITUATION_COLONIAL} : 0u;
        World::AddStadt(town);
    }
    // With town 2 no longer colonial, the highest colonial town of nation 1 is town 1.
    World::GetStadt(2)->situation = 0;
    for (std::uint8_t a = 0; a < 4; ++a)
        World::GetNation(a)->relations = {2, 2, 2, 2};
    CHaendler* h = World::GetHaendler(World::AddHaendler());
    h->reputation = {FixedPoint16::FromInt(5), FixedPoint16::FromInt(30), FixedPoint16::FromInt(30),
                     FixedPoint16::FromInt(30)};
    // The array index is the issuing nation and the bit is the nation the letter is aimed at:
    // nation 0 against 3, and nation 1 against 2. Those targets come back in parameter 1.
    h->lettersOfMarque = {1 << 3, 1 << 2, 0, 0};
    h->ReviewLettersOfMarque();
    EXPECT_EQ(h->lettersOfMarque[0], 0);
    EXPECT_EQ(h->lettersOfMarque[1], 0);
    const CNachrichtenListe& pool = CNachrichtenListe::Get();
    const CNachricht* head = pool.GetRecord(h->logBookHead);
    ASSERT_NE(head, nullptr);
    const CNachricht* second = pool.GetRecord(head->next);
    ASSERT_NE(second, nullptr);
    // Noted: England (reputation) then France (peace); added last first, so England's is the newest.
    EXPECT_EQ(head->senderA, 0);
    // Parameter 0 tells the two grounds apart: 0 for lost reputation, 127 for peace.
    EXPECT_EQ(head->parameters[0], 0);
    EXPECT_EQ(head->parameters[1], 3);
    EXPECT_EQ(head->parameters[2], 0) << "England has no colonial town";
    EXPECT_EQ(second->type, 13);
    EXPECT_EQ(second->senderA, 1);
    EXPECT_EQ(second->parameters[0], 127);
    EXPECT_EQ(second->parameters[1], 2);
    EXPECT_EQ(second->parameters[2], 1) << "town 2 is not colonial, town 0 is never chosen";
}
} // namespace
