// A beaten buccaneer's captain taken captive aboard the victor's convoy, and his release when his time is up.
#include "Captain.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "NachrichtenListe.h"
#include "RecordingNetGame.h"
#include "Schiff.h"
#include "SimRandom.h"
#include "World.h"

#include <gtest/gtest.h>

namespace
{
// Checks how a convoy takes a beaten buccaneer's captain captive and lets him go. Each test starts
// from a fresh world with a trader's convoy and a buccaneer of nation 2, then calls TakeCaptive or
// ReleaseCaptives and reads the captive chain, the captain's record and the trader's messages.
// World, message list and random generator are global, so SetUp puts them in a known state and
// TearDown empties the first two again.
class KonvoiCaptiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World::Reset();
        CNachrichtenListe::Get().Reset();
        World::SetGameTime(1000 * 512);
        // A fixed seed makes the captivity's length the same on every run.
        SimRandom::GetWorld().Seed(77);
        trader = World::AddHaendler();
        victor = World::AddKonvoi(100, 100, 255, static_cast<std::uint8_t>(trader),
                                  World::AddSchiff(255, static_cast<std::uint8_t>(trader), SCHIFF_FREGATTE),
                                  CONVOY_PLAYER);
        World::GetKonvoi(victor)->AddCaptain(0xFFFF);
        pirate = Buccaneer(2);
    }
    void TearDown() override
    {
        CNachrichtenListe::Get().Reset();
        World::Reset();
    }

    // The 255 passed where the victor passes its trader leaves the convoy without a house. The
    // flag nation is set by hand because the captive's nation is checked against it.
    static std::uint16_t Buccaneer(std::uint8_t nation)
    {
        const std::uint16_t k = World::AddKonvoi(120, 100, 255, 255, World::AddSchiff(255, 255, SCHIFF_BRIGG),
                                                 CONVOY_BUCCANEER);
        CKonvoi* c = World::GetKonvoi(k);
        c->flagNation = nation;
        c->AddCaptain(0xFFFF);
        return k;
    }

    // The most recent message of the type in the trader's log book.
    const CNachricht* Message(std::uint16_t type) const
    {
        // The tests count on null when the trader has no message of the type.
        return CNachrichtenListe::Get().GetRecord(CNachrichtenListe::Get().FindFirst(trader, type));
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, so it outlives
    // every call a test makes.
    CRecordingNetGame session;
    std::uint16_t trader = 0, victor = 0, pirate = 0;
};
} // namespace

TEST_F(KonvoiCaptiveTest, TheCaptainComesAboardForThirtyToFortyNineDays)
{
    CKonvoi& w = *World::GetKonvoi(victor);
    const std::uint16_t captain = World::GetKonvoi(pirate)->captain;
    ASSERT_NE(World::GetLiveCaptain(captain), nullptr);
    // A copy, taken before the capture, foretells the draw without advancing the world's
    // generator.
    SimRandom expected = SimRandom::GetWorld();
    // The remainder is 0 to 19, so 7 would mean 37 days and a release at tick 1037 * 512 = 530944.
    const std::uint32_t days = expected.Next() % 20 + 30;

    w.TakeCaptive(captain);

    const CCaptain& c = *World::GetCaptain(captain);
    EXPECT_EQ(w.firstCaptive, captain);
    EXPECT_EQ(c.GetConvoy(), victor);
    EXPECT_EQ(c.nation, 2) << "the pirate's flag";
    EXPECT_EQ(World::GetKonvoi(pirate)->captain, 0xFFFF);
    EXPECT_EQ(c.date, 1000u * 512 + days * 512);
    // Both generators have moved on by one draw, so their next values agree only if the capture
    // drew once.
    EXPECT_EQ(SimRandom::GetWorld().Next(), expected.Next()) << "one draw of the world generator";
    const CNachricht* m = Message(15);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->parameters[0], 2);
    EXPECT_EQ(m->parameters[1], c.firstName);
    EXPECT_EQ(m->parameters[2], c.familyName);
    EXPECT_EQ(m->senderKind, 2) << "an unnamed convoy is named by its captain";
    EXPECT_EQ(m->senderA, World::GetCaptain(w.captain)->firstName);

    // A second captive goes to the head of the chain.
    const std::uint16_t other = Buccaneer(1);
    const std::uint16_t second = World::GetKonvoi(other)->captain;
    w.TakeCaptive(second);
    EXPECT_EQ(w.firstCaptive, second);
    // The earlier captive stays reachable through the new head's next link.
    EXPECT_EQ(World::GetCaptain(second)->next, captain);
}

TEST_F(KonvoiCaptiveTest, OnlyTheCommanderOfAPlainBuccaneerIsTaken)
{
    struct Case
    {
        const char* what;
        std::uint8_t kind;
        std::uint32_t flags;
    };
    for (const Case& k : {Case{"a pirate of kind 3", CONVOY_PIRATE, 0},
                          Case{"a buccaneer under the pirates' flag", CONVOY_BUCCANEER, KONVOI_FLAG_OWNER_CLASS_8}})
    {
        // The same pirate serves both cases, since a refusal leaves his captain in place; kind and
        // flags are both set anew each time.
        CKonvoi& p = *World::GetKonvoi(pirate);
        p.kind = k.kind;
        p.flags = k.flags;
        const std::uint16_t captain = p.captain;
        World::GetKonvoi(victor)->TakeCaptive(captain);
        EXPECT_EQ(World::GetKonvoi(victor)->firstCaptive, 0xFFFF) << k.what;
        EXPECT_EQ(p.captain, captain) << k.what;
        EXPECT_EQ(World::GetCaptain(captain)->GetConvoy(), pirate) << k.what;
    }
    World::GetKonvoi(victor)->TakeCaptive(World::GetKonvoi(victor)->captain);
    World::GetKonvoi(victor)->TakeCaptive(0xFFFF);
    World::GetKonvoi(victor)->TakeCaptive(World::AddCaptain());
    EXPECT_EQ(World::GetKonvoi(victor)->firstCaptive, 0xFFFF) << "his own, none, or a captain who is nowhere";
    EXPECT_EQ(Message(15), nullptr);
}

TEST_F(KonvoiCaptiveTest, TheReleaseForgetsTheCapture)
{
    CKonvoi& w = *World::GetKonvoi(victor);
    const std::uint16_t captain = World::GetKonvoi(pirate)->captain;
    w.TakeCaptive(captain);
    const GameTime due = World::GetCaptain(captain)->date;
    // One tick short of the date nobody leaves; the due tick itself already counts.
    World::SetGameTime(due - 1);
    w.ReleaseCaptives();
    EXPECT_EQ(w.firstCaptive, captain) << "not yet";
    World::SetGameTime(due);
    w.ReleaseCaptives();
    EXPECT_EQ(w.firstCaptive, 0xFFFF);
    // The capture message, type 15, goes with the release, and type 16 takes its place.
    EXPECT_EQ(Message(15), nullptr);
    EXPECT_NE(Message(16), nullptr);
}
