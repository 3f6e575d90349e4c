/*
 * Tests the world's event queue, a growing pool of numbered entries in which each entry hangs in
 * one of two linked chains: the time chain, sorted by due time, or the chain of free entries. A
 * caller takes an entry for a due time, then gives it a type and parameter bytes; Dispatch runs
 * what is due through the handler set for the type, and the handler's outcome frees the entry or
 * queues it again. The queue, its handlers and the world clock are shared by the process, so the
 * fixture clears them before and after each test. The tests change the queue and then walk both
 * chains or compare its saved bytes.
 */
#include "EreignisListe.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "ExeptInfo.h"
#include "RecordBytes.h"
#include "TempFolder.h"
#include "World.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
using Outcome = CEreignisListe::Outcome;

class EreignisListeTest : public ::testing::Test
{
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }

    static void Clean()
    {
        CEreignisListe& queue = CEreignisListe::Get();
        queue.Clear();
        // Handlers made by the tests capture the fixture or local variables by reference. They
        // have to be dropped before those go, or a later Dispatch would call into dead objects.
        for (std::uint16_t t = 0; t < EREIGNIS_TYPE_COUNT; ++t)
            queue.SetHandler(t, nullptr);
        World::Reset();
    }

    // The saved bytes hold the header and the whole pool, free entries included, so two equal
    // results mean that no link, due time or parameter has changed.
    static std::vector<std::uint8_t> Saved()
    {
        CByteWriter out;
        CEreignisListe::Get().Save(out);
        return out.Data();
    }

    // Adds an entry of a type whose byte 0 tells it apart.
    static std::uint16_t AddTagged(GameTime due, std::uint16_t type, std::uint8_t tag)
    {
        // The entry is in the time chain from here on but has no type until the next lines set
        // one. GetEntry's result is used unchecked, so callers must stay below the pool's limit.
        const std::uint16_t index = CEreignisListe::Get().AddGetIndex(due);
        CEreignis* e = CEreignisListe::Get().GetEntry(index);
        e->type = type;
        e->SetU8(0, tag);
        return index;
    }

    // Every entry lies in exactly one of the two chains, and the time chain keeps its order.
    static void ExpectConsistent()
    {
        const CEreignisListe& q = CEreignisListe::Get();
        std::set<std::uint16_t> seen;
        std::uint32_t last = 0;
        // Comparing with the pool size ends both walks: the time chain closes with None, which
        // lies above any pool size, and the free chain closes with the pool size itself.
        for (std::uint16_t i = q.GetHead(); i < q.GetPoolSize(); i = q.GetEntry(i)->next)
        {
            // The assertion also stops the walk. With a looped chain an EXPECT would go on for
            // ever.
            ASSERT_TRUE(seen.insert(i).second) << "entry " << i << " twice";
            EXPECT_GE(q.GetEntry(i)->due, last);
            last = q.GetEntry(i)->due;
        }
        for (std::uint16_t i = q.GetFreeHead(); i < q.GetPoolSize(); i = q.GetEntry(i)->next)
        {
            ASSERT_TRUE(seen.insert(i).second) << "entry " << i << " twice";
            EXPECT_EQ(q.GetEntry(i)->type, EREIGNIS_NONE);
        }
        // No entry was met twice, so equal counts mean that none has dropped out of both chains.
        EXPECT_EQ(seen.size(), q.GetPoolSize());
    }

    std::vector<int> ran;
    CEreignisListe::Handler Record()
    {
        return [this](CEreignis& e, std::uint16_t)
        {
            ran.push_back(e.GetU8(0));
            return Outcome::Finish;
        };
    }
};
} // namespace

TEST_F(EreignisListeTest, EntriesOfOneTickRunInTheOrderTheyWereAdded)
{
    CEreignisListe& queue = CEreignisListe::Get();
    queue.SetHandler(EREIGNIS_SYSTEM_CONTROL, Record());
    // Two due times, each used twice and added in mixed order. Nothing is due at 9; at 20 the pair
    // for 10 runs first, 2 before 4, and then the pair for 20, 1 before 3. A new entry therefore
    // goes behind those with the same due time.
    AddTagged(20, EREIGNIS_SYSTEM_CONTROL, 1);
    AddTagged(10, EREIGNIS_SYSTEM_CONTROL, 2);
    AddTagged(20, EREIGNIS_SYSTEM_CONTROL, 3);
    AddTagged(10, EREIGNIS_SYSTEM_CONTROL, 4);
    queue.Dispatch(9);
    EXPECT_TRUE(ran.empty());
    queue.Dispatch(20);
    EXPECT_EQ(ran, (std::vector<int>{2, 4, 1, 3}));
    EXPECT_EQ(queue.GetHead(), CEreignisListe::None);
    ExpectConsistent();
}

TEST_F(EreignisListeTest, ANewEntryIsPlainAndADueTimeInThePastIsNow)
{
    // With the clock at 500, a wish for 100 is raised to 500, so the entry still runs on the
    // current tick and the time chain never starts in the past.
    World::SetGameTime(500);
    CEreignis* e = CEreignisListe::Get().Add(100);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->due, 500u);
    EXPECT_EQ(e->type, EREIGNIS_NONE);
    for (std::uint8_t b : e->parameters)
        EXPECT_EQ(b, 5);
    e->type = EREIGNIS_SYSTEM_CONTROL;
    CEreignisListe::Get().SetHandler(EREIGNIS_SYSTEM_CONTROL, Record());
    CEreignisListe::Get().Dispatch(500);
    EXPECT_EQ(ran.size(), 1u);
}

TEST_F(EreignisListeTest, TheHundredTwentyNinthEntryGrowsThePoolAndKeepsEveryIndex)
{
    CEreignisListe& queue = CEreignisListe::Get();
    std::vector<CEreignis*> addresses;
    for (int i = 0; i < 128; ++i)
    {
        // Falling due times make the time order the reverse of the index order, so a mix-up of the
        // two would show. A cleared pool gives out its indexes from 0 upwards.
        ASSERT_EQ(AddTagged(1000 - i, EREIGNIS_SYSTEM_CONTROL, static_cast<std::uint8_t>(i)), i);
        addresses.push_back(queue.GetEntry(static_cast<std::uint16_t>(i)));
    }
    EXPECT_EQ(queue.GetPoolSize(), 128);
    EXPECT_EQ(queue.GetFreeHead(), 128) << "a full pool's free chain ends at its size";
    EXPECT_EQ(AddTagged(5000, EREIGNIS_SYSTEM_CONTROL, 200), 128);
    EXPECT_EQ(queue.GetPoolSize(), 256);
    EXPECT_EQ(queue.GetFreeHead(), 129);
    for (int i = 0; i < 128; ++i)
    {
        // The pool grows by 128 entries without moving the old ones. Callers hold pointers to
        // entries, and a handler holds a reference to its own while it adds others, so a move
        // would leave them dangling.
        EXPECT_EQ(queue.GetEntry(static_cast<std::uint16_t>(i)), addresses[i]);
        EXPECT_EQ(addresses[i]->GetU8(0), i);
        EXPECT_EQ(addresses[i]->due, static_cast<std::uint32_t>(1000 - i));
    }
    ExpectConsistent();
}

TEST_F(EreignisListeTest, StaleIndexesChangeNothing)
{
    CEreignisListe& queue = CEreignisListe::Get();
    AddTagged(10, EREIGNIS_SYSTEM_CONTROL, 1);
    // This one is in the time chain, but Remove goes by the type and takes an entry without one
    // for free. An owner therefore has to set the type before it can withdraw an entry.
    const std::uint16_t untyped = queue.AddGetIndex(20);
    const std::vector<std::uint8_t> before = Saved();
    queue.Remove(5);       // free, not in the time chain
    queue.Remove(300);     // beyond the pool
    queue.Remove(untyped); // not given a type yet
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(queue.GetEntry(queue.GetPoolSize()), nullptr);
    EXPECT_NE(queue.GetEntry(queue.GetPoolSize() - 1), nullptr);
}

TEST_F(EreignisListeTest, RemoveFreesTheEntryAndKeepsTheRestInOrder)
{
    CEreignisListe& queue = CEreignisListe::Get();
    queue.SetHandler(EREIGNIS_SYSTEM_CONTROL, Record());
    AddTagged(10, EREIGNIS_SYSTEM_CONTROL, 1);
    const std::uint16_t middle = AddTagged(20, EREIGNIS_SYSTEM_CONTROL, 2);
    AddTagged(30, EREIGNIS_SYSTEM_CONTROL, 3);
    queue.Remove(middle);
    // The freed entry goes to the front of the free chain, so its index is the next to be given
    // out. An index kept after Remove may soon name another event.
    EXPECT_EQ(queue.GetFreeHead(), middle);
    EXPECT_EQ(queue.GetEntry(middle)->due, CEreignis::FreeTime);
    ExpectConsistent();
    queue.Dispatch(100);
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

TEST_F(EreignisListeTest, MissionAndCaptainEntriesAreRemovedByTheirOwner)
{
    CEreignisListe& queue = CEreignisListe::Get();
    auto add = [&](std::uint16_t type, std::uint16_t owner)
    {
        const std::uint16_t i = queue.AddGetIndex(10);
        queue.GetEntry(i)->type = type;
        queue.GetEntry(i)->SetU16(0, owner);
        return i;
    };
    add(EREIGNIS_MISSION_EVENT, 3);
    const std::uint16_t otherMission = add(EREIGNIS_MISSION_EVENT, 4);
    add(EREIGNIS_MISSION_EVENT, 3);
    // The same number as the mission being removed, but under another type: RemoveMissionEvents
    // has to look at the type as well as the owner, so this entry stays.
    const std::uint16_t levelUp = add(EREIGNIS_WORLD_CAPTAIN_LEVELUP, 3);
    const std::uint16_t secondLevelUp = add(EREIGNIS_WORLD_CAPTAIN_LEVELUP, 7);
    const std::uint16_t thirdLevelUp = add(EREIGNIS_WORLD_CAPTAIN_LEVELUP, 7);
    queue.RemoveMissionEvents(3);
    queue.RemoveCaptainLevelUp(7);
    std::vector<std::uint16_t> left;
    for (std::uint16_t i = queue.GetHead(); i < queue.GetPoolSize(); i = queue.GetEntry(i)->next)
        left.push_back(i);
    // All entries of mission 3 are gone, but only the first of captain 7's two: the one call
    // clears every match, the other stops at the first.
    EXPECT_EQ(left, (std::vector<std::uint16_t>{otherMission, levelUp, thirdLevelUp}));
    EXPECT_NE(secondLevelUp, thirdLevelUp);
    ExpectConsistent();
}

TEST_F(EreignisListeTest, AnEmptyPoolSavesAsSixBytes)
{
    EXPECT_EQ(CEreignisListe::Get().GetSaveSize(), 6u);
    // The header alone, as three little-endian 16-bit numbers: the time chain's head (None), the
    // free chain's head (0) and the pool size (0).
    EXPECT_EQ(Saved(), (std::vector<std::uint8_t>{0xFF, 0xFF, 0, 0, 0, 0}));
}

TEST_F(EreignisListeTest, SaveLoadAndSaveAgainGiveTheSameBytes)
{
    CEreignisListe& queue = CEreignisListe::Get();
    // 130 entries push the pool past its first 128, so 256 are saved and the size is 6 + 24 * 256
    // = 6150 bytes. The due times repeat every 11 entries, which puts many equal ones into the
    // chain.
    for (int i = 0; i < 130; ++i)
        AddTagged(static_cast<GameTime>(7 * (i % 11)), static_cast<std::uint16_t>(i % 40),
                  static_cast<std::uint8_t>(i));
    queue.Remove(3);
    queue.Remove(77);
    const std::vector<std::uint8_t> first = Saved();
    ASSERT_EQ(first.size(), 6u + 24u * 256u);
    // The first entry as saved: due time, next, type, then the parameters.
    const CEreignis& head = *queue.GetEntry(queue.GetHead());
    const std::size_t at = 6 + 24 * static_cast<std::size_t>(queue.GetHead());
    EXPECT_EQ(first[at], head.due & 0xFF);
    EXPECT_EQ(first[at + 4], head.next & 0xFF);
    EXPECT_EQ(first[at + 6], head.type & 0xFF);
    EXPECT_EQ(first[at + 8], head.parameters[0]);

    // Emptied first, so that the second save can only agree if Load rebuilt everything from the
    // bytes.
    queue.Clear();
    CByteReader in(first.data(), first.size());
    queue.Load(in);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(Saved(), first);
    ExpectConsistent();
}

TEST_F(EreignisListeTest, InvalidTypesAreLoggedAndFinished)
{
    // The queue writes its error log into the current folder; the temporary one keeps it apart and
    // starts without a log.
    CCurrentTempFolder folder("events");
    CEreignisListe& queue = CEreignisListe::Get();
    const std::uint16_t forty = AddTagged(10, 40, 0);
    const std::uint16_t six = AddTagged(10, 6, 0);
    bool otherRan = false;
    queue.SetHandler(EREIGNIS_SYSTEM_CONTROL,
                     [&](CEreignis&, std::uint16_t)
                     {
                         otherRan = true;
                         return Outcome::Finish;
                     });
    AddTagged(11, EREIGNIS_SYSTEM_CONTROL, 0);
    queue.Dispatch(11);
    const std::string logged = "Invalid event detected : ID:" + std::to_string(forty) +
                               " ( 40 )\nInvalid event detected : ID:" + std::to_string(six) + " ( 6 )\n";
    EXPECT_EQ(folder.Read("PR_EventError.txt"), logged);
    EXPECT_TRUE(otherRan) << "the queue goes on behind them";
    EXPECT_EQ(queue.GetHead(), CEreignisListe::None);
    ExpectConsistent();

    // A type without a handler is finished without a word.
    AddTagged(12, EREIGNIS_SPIELENDE, 0);
    queue.Dispatch(12);
    EXPECT_EQ(queue.GetHead(), CEreignisListe::None);
    // The log still holds just the two old lines: a valid type that nobody handles is no error.
    EXPECT_EQ(folder.Read("PR_EventError.txt"), logged);
}

TEST_F(EreignisListeTest, AHandlerThatRemovesItsOwnEntryAndAddsOthersLeavesTheQueueWhole)
{
    CEreignisListe& queue = CEreignisListe::Get();
    World::SetGameTime(100);
    queue.SetHandler(EREIGNIS_MISSION_EVENT,
                     [&](CEreignis& e, std::uint16_t)
                     {
                         ran.push_back(e.GetU16(0));
                         // The instance ends: its events go, this one included; then it schedules others.
                         queue.RemoveMissionEvents(e.GetU16(0));
                         AddTagged(100, EREIGNIS_SYSTEM_CONTROL, 9);
                         AddTagged(150, EREIGNIS_SYSTEM_CONTROL, 8);
                         return Outcome::Finish;
                     });
    queue.SetHandler(EREIGNIS_SYSTEM_CONTROL, Record());
    for (std::uint16_t instance : {2, 2})
    {
        const std::uint16_t i = queue.AddGetIndex(100);
        queue.GetEntry(i)->type = EREIGNIS_MISSION_EVENT;
        queue.GetEntry(i)->SetU16(0, instance);
    }
    AddTagged(100, EREIGNIS_SYSTEM_CONTROL, 1);
    queue.Dispatch(100);
    // The second mission entry went with the first; the entry added for now runs behind the one already due.
    EXPECT_EQ(ran, (std::vector<int>{2, 1, 9}));
    ASSERT_LT(queue.GetHead(), queue.GetPoolSize());
    EXPECT_EQ(queue.GetEntry(queue.GetHead())->due, 150u);
    ExpectConsistent();
}

TEST_F(EreignisListeTest, AHandlerMayPutANewEntryBeforeItsOwnAndRequeueIt)
{
    CEreignisListe& queue = CEreignisListe::Get();
    World::SetGameTime(10);
    int runs = 0;
    queue.SetHandler(EREIGNIS_SYSTEM_CONTROL,
                     [&](CEreignis& e, std::uint16_t)
                     {
                         ++runs;
                         // Requeue keeps the due time that the handler wrote. The entry added next
                         // is due at 20, before 500, so Dispatch cannot count on finding its own
                         // entry at the head when the handler returns.
                         e.due = 500;
                         AddTagged(20, EREIGNIS_SPIELENDE, 0);
                         return Outcome::Requeue;
                     });
    const std::uint16_t own = AddTagged(10, EREIGNIS_SYSTEM_CONTROL, 0);
    queue.Dispatch(10);
    EXPECT_EQ(runs, 1);
    ASSERT_LT(queue.GetHead(), queue.GetPoolSize());
    EXPECT_EQ(queue.GetEntry(queue.GetHead())->type, EREIGNIS_SPIELENDE);
    EXPECT_EQ(queue.GetEntry(queue.GetHead())->next, own);
    EXPECT_EQ(queue.GetEntry(own)->due, 500u);
    ExpectConsistent();
}

TEST_F(EreignisListeTest, ARequeuedEntryThatDoesNotMoveWaitsForTheNextTick)
{
    CEreignisListe& queue = CEreignisListe::Get();
    int runs = 0;
    queue.SetHandler(EREIGNIS_CREATEPEACE,
                     [&](CEreignis&, std::uint16_t)
                     {
                         ++runs;
                         return Outcome::Requeue;
                     });
    const std::uint16_t i = AddTagged(40, EREIGNIS_CREATEPEACE, 0);
    AddTagged(41, EREIGNIS_SPIELENDE, 0);
    queue.Dispatch(40);
    EXPECT_EQ(runs, 1);
    // Left at 40, the entry would still be due and Dispatch(40) would never end, so an unmoved
    // entry is pushed on by one tick.
    EXPECT_EQ(queue.GetEntry(i)->due, 41u);
    // Behind the entry already due at 41.
    EXPECT_EQ(queue.GetEntry(queue.GetHead())->type, EREIGNIS_SPIELENDE);
    queue.Dispatch(41);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(queue.GetEntry(i)->due, 42u);
    ExpectConsistent();
}

TEST_F(EreignisListeTest, AFullPoolRefusesAndChangesNothing)
{
    CEreignisListe& queue = CEreignisListe::Get();
    // Falling due times put each entry at the head, so filling the pool stays quick.
    for (std::uint32_t i = 0; i < CEreignisListe::MaxEntries; ++i)
        ASSERT_NE(queue.Add(100000 - i), nullptr) << i;
    EXPECT_EQ(queue.GetPoolSize(), CEreignisListe::MaxEntries);
    const std::uint16_t head = queue.GetHead();
    EXPECT_EQ(queue.Add(5), nullptr);
    // A full pool answers in two ways: Add gives null and AddGetIndex gives None. A caller that
    // uses either unchecked would touch an entry that does not exist.
    EXPECT_EQ(queue.AddGetIndex(5), CEreignisListe::None);
    EXPECT_EQ(queue.GetPoolSize(), CEreignisListe::MaxEntries);
    EXPECT_EQ(queue.GetHead(), head);
    EXPECT_EQ(queue.GetFreeHead(), CEreignisListe::MaxEntries);
}

TEST_F(EreignisListeTest, DamagedPoolsAreRefusedAndTheQueueStaysAsItWas)
{
    CEreignisListe& queue = CEreignisListe::Get();
    AddTagged(10, EREIGNIS_SYSTEM_CONTROL, 1);
    const std::vector<std::uint8_t> before = Saved();

    // A pool of 128 entries: entry i at 6 + 24 i, its next link at + 4.
    auto pool = [](std::uint16_t head, std::uint16_t freeHead)
    {
        RecordBytes r(6 + 24 * 128);
        r.U16(0, head).U16(2, freeHead).U16(4, 128);
        for (std::uint16_t i = 0; i < 128; ++i)
            r.U32(6 + 24 * i, 0xFFFFFFFF).U16(6 + 24 * i + 4, i + 1).U16(6 + 24 * i + 6, 0xFFFF);
        return r;
    };
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        RecordBytes r = pool(0, 1);
        r.U16(6 + 4, 0); // the time chain's only entry points at itself
        cases.push_back({"time chain loops", r.Bytes()});
    }
    {
        RecordBytes r = pool(0, 1);
        r.U16(6 + 4, 5); // the time chain runs into the free chain
        cases.push_back({"chains share an entry", r.Bytes()});
    }
    {
        RecordBytes r = pool(0xFFFF, 0);
        r.U16(6 + 24 * 127 + 4, 3); // the free chain comes round again
        cases.push_back({"free chain loops", r.Bytes()});
    }
    {
        RecordBytes r = pool(0xFFFF, 0);
        r.U16(4, 100);
        cases.push_back({"a pool that is not whole steps", r.Bytes()});
    }
    {
        RecordBytes r(6);
        r.U16(0, 0xFFFF).U16(2, 0).U16(4, 65535);
        cases.push_back({"a pool beyond the limit", r.Bytes()});
    }
    {
        std::vector<std::uint8_t> r = pool(0xFFFF, 0).Bytes();
        r.resize(r.size() - 1);
        cases.push_back({"a pool cut short", r});
    }
    cases.push_back({"three bytes", {0xFF, 0xFF, 0}});
    for (const Case& c : cases)
    {
        CByteReader in(c.bytes.data(), c.bytes.size());
        try
        {
            queue.Load(in);
            ADD_FAILURE() << c.what << " was accepted";
        }
        catch (const CExeptInfo& e)
        {
            EXPECT_STREQ(e.GetSourceFile(), "Simulation\\EreignisListe") << c.what;
        }
        // Load has to check the whole pool before it replaces anything; one that filled the queue
        // while reading would fail here even though it threw.
        EXPECT_EQ(Saved(), before) << c.what;
    }
    // The untouched pool is taken.
    const std::vector<std::uint8_t> good = pool(0xFFFF, 0).Bytes();
    CByteReader in(good.data(), good.size());
    queue.Load(in);
    EXPECT_EQ(queue.GetPoolSize(), 128);
    ExpectConsistent();
}
