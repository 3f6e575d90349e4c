// The town, trader and naming commands against a small world made here.
#include "TownCommands.h"
#include "Captain.h"
#include "CommandTable.h"
#include "CommandTestSupport.h"
#include "Ereignis.h"
#include "EreignisListe.h"
#include "HaendlerStatistik.h"
#include "Kontor.h"
#include "MissionEvent.h"
#include "MissionHandler.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "Namensregister.h"
#include "Nation.h"
#include "SeaObject.h"
#include "SessionFakes.h"
#include "Ware.h"

#include "../../Simulation/tests/FakeTextApplication.h"
#include "../../Simulation/tests/TradeWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace TradeWorld;

// Each test writes a command record, sends it through the command table and compares towns,
// houses, the event queue and the chronicle with figures worked out by hand. The fixture starts
// each test from the same world: towns 0 and 1, one player's house with 1,000 and the clock at
// 5120, on which the expected due times rest. Make lays its arguments down as 32-bit words from
// byte 4 on, and the byte and word setters then overwrite parts of them, so they must follow Make.
void Exec(CommandRecord r)
{
    // The record is a copy, so a test can alter one field and send its own record again. What a
    // handler writes into the record is lost here; a test that reads it back calls ExecuteCommand
    // itself.
    ExecuteCommand(r);
}

// World, queue, chronicle and command table are global, so they are emptied both before and after
// each test; otherwise one test's entries would show up in the next one's counts.
class TownCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World::Reset();
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        CCommandTable::Instance().Clear();
        // The table was emptied just before, so only the town commands are known to it here.
        RegisterTownCommands(CCommandTable::Instance());
        ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
        town = &AddTown(2);
        AddTown(1);
        player = &AddPlayer(1000);
        // 5120 on the clock. Its low byte is 0, which the building variant relies on, and the town
        // event tests compare their times with it.
        World::SetGameTime(10 * 512);
    }
    void TearDown() override
    {
        CCommandTable::Instance().Clear();
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        World::Reset();
    }

    // The due times and types of the queue, in order.
    static std::vector<std::pair<GameTime, std::uint16_t>> Queue()
    {
        std::vector<std::pair<GameTime, std::uint16_t>> q;
        CEreignisListe& list = CEreignisListe::Get();
        // The chain ends at the first index without an entry. The limit of 100 keeps a chain that
        // runs in a circle from hanging the test.
        for (std::uint16_t i = list.GetHead(); list.GetEntry(i) != nullptr && q.size() < 100;
             i = list.GetEntry(i)->next)
            q.emplace_back(list.GetEntry(i)->due, list.GetEntry(i)->type);
        return q;
    }
    static const CNachricht* LastChronicle()
    {
        // Null while the chronicle is empty, which the tests use to show that a command wrote no
        // entry.
        return CNachrichtenListe::Get().GetRecord(CNachrichtenListe::Get().GetChronicleHead());
    }

    CTestNetGame session;
    CFakeController controller;
    // Both are set in SetUp and used after further towns and houses have been added, so the world
    // must not move the ones it already holds.
    CStadt* town = nullptr;
    CHaendler* player = nullptr;
};

// Follows the chain from the town's first building and gives type and variant in chain order. A
// slot that is allocated but not linked does not appear.
std::vector<std::pair<std::uint8_t, std::uint8_t>> BuildingTypes(const CStadt& t)
{
    std::vector<std::pair<std::uint8_t, std::uint8_t>> types;
    t.ForEachBuilding(t.firstBuilding, [&types](const BuildingEntry& e) { types.emplace_back(e.type, e.variant); });
    return types;
}

TEST_F(TownCommandsTest, BuildingCodesNameTheKind)
{
    // Plenty of every ware, so that a lack of material cannot be what stops a building.
    for (std::uint32_t w = 0; w < NWare::Count; ++w)
        town->stock.amount[w] = 1000000;
    // Only low bytes matter to the variant expected below: 0x02 of the population, 0x34 of the
    // grain, 12 for y and 0 of the clock's 5120 make 2 + 52 + 12 + 0 = 66.
    town->stock.amount[NWare::GETREIDE] = 0x1234;
    town->population = 0x0102;
    const auto before = BuildingTypes(*town);
    CommandRecord r = Make(CmdTownConstructBuilding);
    r.SetU8(4, 0);
    r.SetU8(5, 255); // the town builds for itself
    r.SetU8(6, 70);  // no code
    r.SetU8(7, 10);
    r.SetU8(8, 12);
    r.SetU8(9, 3);
    r.SetU8(10, 1);
    Exec(r);
    EXPECT_EQ(BuildingTypes(*town), before);

    // One above the refused code, with every other field the same, so the code alone decides.
    r.SetU8(6, 71);
    Exec(r);
    auto after = BuildingTypes(*town);
    ASSERT_EQ(after.size(), before.size() + 1);
    // Kind 0; the variant is the byte sum of population, grain, y and the clock.
    const std::uint8_t variant = static_cast<std::uint8_t>(0x02 + 0x34 + 12 + (10 * 512));
    EXPECT_NE(std::find(after.begin(), after.end(), std::make_pair(std::uint8_t{0}, variant)), after.end());

    // The world has towns 0 and 1 only; the command must not fall back on another town, so town 0
    // keeps its count.
    r.SetU8(4, 7); // no town
    Exec(r);
    EXPECT_EQ(BuildingTypes(*town).size(), after.size());
}

TEST_F(TownCommandsTest, TheStandCodeBuildsAStandWithItsOwnVariant)
{
    // Starts from no buildings at all, so the list afterwards holds the new stand and nothing
    // else.
    town->ResetBuildings();
    std::fill(town->square.grid.begin(), town->square.grid.end(), 0); // open ground
    CommandRecord r = Make(CmdTownConstructBuilding);
    r.SetU8(4, 0);
    // Here a house is the owner, where the test above passes 255 for the town.
    r.SetU8(5, static_cast<std::uint8_t>(player->ownIndex));
    r.SetU8(6, 5); // the stand's code
    r.SetU8(7, 60);
    r.SetU8(8, 40);
    r.SetU8(9, 3);
    r.SetU8(10, 1);
    Exec(r);
    const auto after = BuildingTypes(*town);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0], std::make_pair(std::uint8_t{CStadt::StandType}, std::uint8_t{3}));
}

TEST_F(TownCommandsTest, ClearingAStandSlotFreesIt)
{
    const std::uint16_t slot = town->AllocBuilding();
    ASSERT_NE(slot, CStadt::NoEntry);
    BuildingEntry& e = town->buildings[slot];
    e.type = CStadt::StandType;
    e.row = 4;
    e.col = 6;
    e.owner = 0;
    // Linked by hand at the head of the chain, so that a look at firstBuilding tells whether the
    // slot is still in it.
    e.next = town->firstBuilding;
    town->firstBuilding = slot;
    CommandRecord r = Make(CmdTownClearBuildingSlot, 0, slot);
    // The record carries only town and slot, so the handler has to look up the type when it runs.
    // The same record is therefore refused with type 3 and carried out once the type is the
    // stand's again.
    e.type = 3;
    Exec(r);
    EXPECT_EQ(town->firstBuilding, slot) << "only stands";
    e.type = CStadt::StandType;
    Exec(r);
    EXPECT_NE(town->firstBuilding, slot);
    // The cleared slot goes to the head of the free list, and its type and row become 255.
    EXPECT_EQ(town->firstFreeEntry, slot);
    EXPECT_EQ(e.type, 255);
    EXPECT_EQ(e.row, 255);
    EXPECT_EQ(e.variant, 0);
}

// Records what the missions watching a town are told.
class CRecordingMissions : public MissionHandler
{
public:
    std::uint32_t SendEvent(std::uint16_t instance, const MissionEvent& event) override
    {
        // Copies the event's words, so they can be checked after the command has returned.
        sent.emplace_back(instance, event.words);
        return 0;
    }
    std::vector<std::pair<std::uint16_t, std::array<std::uint32_t, 17>>> sent;
};

TEST_F(TownCommandsTest, DiscoveringATownTellsItsWatchingMissionsAndRanksOnlyTheFirstTime)
{
    CRecordingMissions missions;
    // Must be in place before the first command, since the town's watches are told through this
    // instance.
    MissionHandler::SetInstance(&missions);
    town->eventWatches = new SeaEventWatch{0x2, 7, nullptr};
    // The new watch goes in front of the one for instance 7. Both hang on the same town, but only
    // the mask of instance 9 has the discovery bit, so one event is expected and not two.
    town->eventWatches = new SeaEventWatch{EVENT_TOWN_FOUND, 9, town->eventWatches};
    town->eventWatchCount = 2;
    const FixedPoint16 before = player->rankPoints;
    // The house's convoy lies in the town; the other town is far from it.
    AddConvoy(0, static_cast<std::uint8_t>(player->ownIndex), {SCHIFF_PINASSE});
    // Moved away so that the convoy lying in town 0 does not count as near town 1; the first
    // discovery is then refused.
    World::GetStadt(1)->PlaceAt(3000, 3000);
    Exec(Make(CmdTraderDiscoverTown, 1, player->ownIndex));
    EXPECT_FALSE(player->KnowsTown(1)) << "a town no convoy of the house came near";
    EXPECT_EQ(player->rankPoints.Raw(), before.Raw());

    Exec(Make(CmdTraderDiscoverTown, 0, player->ownIndex));
    EXPECT_TRUE(player->KnowsTown(0));
    EXPECT_NE(town->situation & STADT_SITUATION_KNOWN, 0u);
    // The difference is taken in raw fixed-point units, so the award has to be exact to the last
    // bit.
    EXPECT_EQ(player->rankPoints.Raw() - before.Raw(), 0x3333);
    ASSERT_EQ(missions.sent.size(), 1u) << "only the watch of the discovery bit";
    EXPECT_EQ(missions.sent[0].first, 9);
    // The event's words in order: its kind, the event bit, the town and the trader who found it.
    EXPECT_EQ(missions.sent[0].second[0], MissionEvent::KindWorldEvent);
    EXPECT_EQ(missions.sent[0].second[1], EVENT_TOWN_FOUND);
    EXPECT_EQ(missions.sent[0].second[2], 0u);
    EXPECT_EQ(missions.sent[0].second[3], player->ownIndex);

    Exec(Make(CmdTraderDiscoverTown, 0, player->ownIndex));
    EXPECT_EQ(missions.sent.size(), 2u) << "a known town still tells its missions";
    EXPECT_EQ(player->rankPoints.Raw() - before.Raw(), 0x3333) << "but adds no rank points";

    // No town 9 exists, so the count of events stays at 2.
    Exec(Make(CmdTraderDiscoverTown, 9, player->ownIndex));
    EXPECT_EQ(missions.sent.size(), 2u);
    MissionHandler::SetInstance(nullptr);
}

TEST_F(TownCommandsTest, AFoundedTownWithoutANameAsksItsFounderForOne)
{
    CHaendler& other = AddPlayer(0);
    // The founder and the flag for a wanted name decide about the trading post: both must fit.
    // With both fitting, the local trader index decides about the signal: 1 raises it, 0 does not,
    // though the post is made either way.
    struct Case
    {
        const char* name;
        std::uint8_t founder;
        bool wantsName;
        std::uint32_t local;
        bool wantPost, wantSignal;
    };
    const Case cases[] = {
        {"the founder, local player 1", 0, true, 1, true, true},
        {"the founder, local player 0", 0, true, 0, true, false},
        {"named already", 0, false, 1, false, false},
        {"another founder", static_cast<std::uint8_t>(other.ownIndex), true, 1, false, false},
    };
    for (const Case& c : cases)
    {
        CStadt& founded = AddTown(1);
        // Each turn adds a town of its own, so a post made for one case cannot satisfy the next;
        // the new town is the last index.
        const auto index = static_cast<std::uint8_t>(World::GetTownCount() - 1);
        founded.ownerTrader = c.founder;
        founded.situation =
            STADT_SITUATION_FOUNDED | (c.wantsName ? static_cast<std::uint32_t>(STADT_SITUATION_EVENT_20) : 0u);
        session.SetLocalTraderIndex(c.local);
        std::vector<std::uint32_t> entered;
        // The slot writes to a vector that lives for this turn only, so it is disconnected before
        // the turn ends.
        SigC::Connection connection =
            World::Signals().traderEnteredTown.connect([&entered](std::uint32_t t) { entered.push_back(t); });
        Exec(Make(CmdTraderEnterTown, index, player->ownIndex));
        connection.disconnect();
        // With false the lookup only finds a post and does not make one, so the check cannot
        // create what it looks for.
        EXPECT_EQ(World::GetKontor(static_cast<std::uint16_t>(player->ownIndex), index, false) != nullptr, c.wantPost)
            << c.name;
        EXPECT_EQ(entered, c.wantSignal ? std::vector<std::uint32_t>{index} : std::vector<std::uint32_t>{}) << c.name;
    }
}

TEST_F(TownCommandsTest, ATradingPostKeepsItsLastOffice)
{
    CKontor* post = World::GetKontor(static_cast<std::uint16_t>(player->ownIndex), 0, true);
    ASSERT_NE(post, nullptr);
    std::uint16_t offices[2] = {};
    for (std::uint16_t& slot : offices)
    {
        slot = town->AllocBuilding();
        ASSERT_NE(slot, CStadt::NoEntry);
        BuildingEntry& e = town->buildings[slot];
        e.type = CKontor::OfficeType;
        e.owner = static_cast<std::uint8_t>(player->ownIndex);
        e.row = 3;
        // The reference's distance from the array's start is its index, so the offices stand in
        // columns 4 and 6.
        e.col = static_cast<std::uint8_t>(4 + 2 * (&slot - offices));
        e.daysLeft = 0;
        // Each office goes in front of the last, so the chain begins with offices[1] and leads on
        // to offices[0].
        e.next = post->firstOffice;
        post->firstOffice = slot;
    }
    // The offices were linked by hand, so the storage must be worked out anew: two offices at 400
    // each give 800.
    post->Recalculate();
    ASSERT_EQ(post->storageCapacity + post->storageInBuilding, 800);
    auto remove = [&](std::uint16_t slot)
    { Exec(Make(CmdTownRemoveBuilding, 0, slot, post->ownIndex, player->ownIndex)); };
    // Takes the head of the chain first: 800 is more than one office's 400, so it may go, and
    // offices[0] becomes the head.
    remove(offices[1]);
    EXPECT_EQ(post->firstOffice, offices[0]);
    EXPECT_EQ(post->storageCapacity + post->storageInBuilding, 400);
    remove(offices[0]);
    EXPECT_EQ(post->firstOffice, offices[0]) << "400 is not more than one office";
    EXPECT_EQ(town->buildings[offices[0]].type, CKontor::OfficeType);
}

TEST_F(TownCommandsTest, CaptainOwner)
{
    CHaendler& house = AddComputerHouse(0);
    const std::uint16_t c = World::AddCaptain();
    // Owner 255 is a captain without a house. Only a player's house can take such a captain; one
    // who has an owner is not handed to another house, but can be released, and then the value of
    // the command is stored as it is, here 200.
    struct
    {
        const char* name;
        std::uint8_t owner;
        std::uint32_t a2;
        std::uint8_t want;
    } cases[] = {
        {"joins a player", 255, player->ownIndex, static_cast<std::uint8_t>(player->ownIndex)},
        {"not a computer house", 255, house.ownIndex, 255},
        {"already owned", static_cast<std::uint8_t>(house.ownIndex), player->ownIndex,
         static_cast<std::uint8_t>(house.ownIndex)},
        {"released", static_cast<std::uint8_t>(player->ownIndex), 200, 200},
    };
    for (auto k : cases)
    {
        // Sets the starting owner directly, so no case depends on how the one before it ended.
        World::GetCaptain(c)->owner = k.owner;
        Exec(Make(CmdCaptainSetOwner, c, k.a2));
        EXPECT_EQ(World::GetCaptain(c)->owner, k.want) << k.name;
    }
}

TEST_F(TownCommandsTest, ALoanIsPaidAndItsPayoffQueued)
{
    // The words lie at 4, 8, 12 and 16. The term of 3 and the trader's byte at 15 then go into the
    // third word, which was passed as 0.
    CommandRecord r = Make(CmdTakeLoan, 5000, 0x11223344, 0, 0xAABBCCDD);
    r.SetU16(12, 3);
    r.SetU8(15, static_cast<std::uint8_t>(player->ownIndex));
    Exec(r);
    EXPECT_EQ(player->money, 6000);
    const auto q = Queue();
    ASSERT_EQ(q.size(), 1u);
    // The term counts in steps of 15360: 5120 + 3 * 15360 = 51200.
    EXPECT_EQ(q[0], std::make_pair(GameTime{10 * 512 + 3 * 15360}, std::uint16_t{EREIGNIS_LOAN_PAYOFF}));
    const CEreignis& e = *CEreignisListe::Get().GetEntry(CEreignisListe::Get().GetHead());
    EXPECT_EQ(e.GetU32(0), 5000u);
    EXPECT_EQ(e.GetU32(4), 0x11223344u);
    EXPECT_EQ(e.GetU8(11), player->ownIndex);
    EXPECT_EQ(e.GetU8(13), 0);
    // Only the low byte of 0xAABBCCDD reaches the payoff event.
    EXPECT_EQ(e.GetU8(12), 0xDD);
}

TEST_F(TownCommandsTest, TownEventsQueueTheNextOne)
{
    // The next event is due at the time given, but at the earliest one tick after now: 100 and
    // 5120 both become 5121, 9000 stays. The stock is cleared only in the row that has a duration,
    // a real town and kind 3; with no duration, no town or kind 2 the command just queues.
    struct
    {
        const char* name;
        std::uint32_t at, duration;
        std::uint8_t kind, town;
        GameTime wantDue;
        bool wantStockCleared;
    } cases[] = {
        {"in the past", 100, 0, 3, 0, 10 * 512 + 1, false},
        {"now", 10 * 512, 50, 3, 0, 10 * 512 + 1, true},
        {"later, no duration", 9000, 0, 3, 0, 9000, false},
        {"no town", 9000, 50, 3, 255, 9000, false},
        {"kind 2", 9000, 50, 2, 0, 9000, false},
    };
    for (auto c : cases)
    {
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        // Filled again for each case, since the case named "now" empties five of the wares.
        for (std::uint32_t w = 0; w < NWare::Count; ++w)
            town->stock.amount[w] = 500;
        CommandRecord r = Make(CmdScheduleTownEvent, c.at, c.duration);
        r.SetU8(12, c.kind);
        r.SetU8(13, c.town);
        Exec(r);
        const auto q = Queue();
        ASSERT_EQ(q.size(), 1u) << c.name;
        EXPECT_EQ(q[0], std::make_pair(c.wantDue, std::uint16_t{EREIGNIS_CONTROLEREIGNIS})) << c.name;
        const CEreignis& e = *CEreignisListe::Get().GetEntry(CEreignisListe::Get().GetHead());
        // The queued event carries kind and town on unchanged, even town 255.
        EXPECT_EQ(e.GetU8(0), c.kind) << c.name;
        EXPECT_EQ(e.GetU8(1), c.town) << c.name;
        const std::int32_t want = c.wantStockCleared ? 0 : 500;
        for (std::uint8_t w : {NWare::TABAK, NWare::WEIN, NWare::EISEN, NWare::KERAMIK, NWare::KLEIDUNG})
            EXPECT_EQ(town->stock.amount[w], want) << c.name << " ware " << int(w);
        // Rum is not among the wares this event takes; the raid of kind 4 is the one that does.
        EXPECT_EQ(town->stock.amount[NWare::RUM], 500) << c.name;
        const CNachricht* m = LastChronicle();
        if (c.wantStockCleared)
        {
            ASSERT_NE(m, nullptr) << c.name;
            EXPECT_EQ(m->type, 311) << c.name;
            EXPECT_EQ(m->senderA, 0) << c.name;
            EXPECT_EQ(m->senderB, 2) << c.name;
        }
        else
            EXPECT_EQ(m, nullptr) << c.name;
    }
}

// The town's mood is its allowed quality of life (8.8), its mood class the situation level, the class hold the
// marker.
TEST_F(TownCommandsTest, TownEventsMoveTheMoodAndQueueTheirEnd)
{
    // Moods are in 1/256 points. Demand adds 11 points, 30.5 to 41.5 and -3 to 8, and leaves the
    // level. Want takes 15.5 to 5.5, but 25.5 only to 20 with the hold set, and 10.0 stays. Want
    // also lowers levels 4 and 3 to 2 in the first two rows, while level 0 stays 0.
    struct Case
    {
        const char* name;
        std::uint8_t kind;
        std::int16_t mood;
        std::uint8_t level;
        std::int16_t wantMood;
        std::uint8_t wantLevel, wantHold;
        std::uint32_t wantFlag, wantMessage;
    };
    const Case cases[] = {
        {"demand", 0, 30 * 256 + 128, 4, 41 * 256 + 128, 4, 0, STADT_SITUATION_DEMAND, 301},
        {"demand from below", 0, -3 * 256, 0, 8 * 256, 0, 0, STADT_SITUATION_DEMAND, 301},
        {"want at 25.5", 1, 25 * 256 + 128, 4, 20 * 256, 2, 1, STADT_SITUATION_EVENT_2, 300},
        {"want at 15.5", 1, 15 * 256 + 128, 3, 5 * 256 + 128, 2, 0, STADT_SITUATION_EVENT_2, 300},
        {"want at 15.5, level 0", 1, 15 * 256 + 128, 0, 5 * 256 + 128, 0, 0, STADT_SITUATION_EVENT_2, 300},
        {"want at 10.0", 1, 10 * 256, 3, 10 * 256, 3, 0, STADT_SITUATION_EVENT_2, 300},
    };
    for (const Case& c : cases)
    {
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        // Cleared for each case, so that the whole situation word can be compared with the single
        // flag expected.
        town->situation = 0;
        town->mood = c.mood;
        town->moodLevel = c.level;
        town->levelHold = 0;
        CommandRecord r = Make(CmdScheduleTownEvent, 9000, 700);
        r.SetU8(12, c.kind);
        r.SetU8(13, 0);
        Exec(r);
        EXPECT_EQ(town->mood, c.wantMood) << c.name;
        EXPECT_EQ(town->moodLevel, c.wantLevel) << c.name;
        EXPECT_EQ(town->levelHold, c.wantHold) << c.name;
        EXPECT_EQ(town->situation, c.wantFlag) << c.name;
        const auto q = Queue();
        ASSERT_EQ(q.size(), 2u) << c.name;
        // The end of the event is due at 5120 + 700 = 5820 and so stands before the next event at
        // 9000. Kinds 3 and 4 queue no such end in the other tests.
        EXPECT_EQ(q[0], std::make_pair(GameTime{10 * 512 + 700}, std::uint16_t{EREIGNIS_RESETSTADTSITUATION}))
            << c.name;
        EXPECT_EQ(q[1], std::make_pair(GameTime{9000}, std::uint16_t{EREIGNIS_CONTROLEREIGNIS})) << c.name;
        const CEreignis& reset = *CEreignisListe::Get().GetEntry(CEreignisListe::Get().GetHead());
        // The end event names the flag to clear in its first four bytes and the town in the byte
        // after them.
        EXPECT_EQ(reset.GetU32(0), c.wantFlag) << c.name;
        EXPECT_EQ(reset.GetU8(4), 0) << c.name;
        const CNachricht* m = LastChronicle();
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(m->type, c.wantMessage) << c.name;
    }
}

// Every entry of a town event names the town it befell, in the words for the town's nation, and the town sends
// it: town 2, French, here.
TEST_F(TownCommandsTest, TownEventEntriesNameTheirTownAndItsNation)
{
    // The fake gives each text as its number with its arguments in brackets, so the expected
    // strings show which text was chosen and what was put into it.
    CFakeTextApplication texts;
    AddTown(1);
    const struct
    {
        std::uint8_t kind;
        std::uint16_t type;
        const char16_t* body;
    } cases[] = {
        {0, 301, u"T5201(T6929())"},
        {1, 300, u"T5211(T6929())"},
        {3, 311, u"T4662(T6929())"},
        {4, 312, u"T4666(T6929())"},
    };
    for (const auto& c : cases)
    {
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        CommandRecord r = Make(CmdScheduleTownEvent, 9000, 700);
        r.SetU8(12, c.kind);
        r.SetU8(13, 2);
        Exec(r);
        const CNachricht* m = LastChronicle();
        ASSERT_NE(m, nullptr) << int(c.kind);
        EXPECT_EQ(m->type, c.type);
        std::u16string body, sender;
        m->FormatText(body);
        m->FormatSender(sender);
        EXPECT_EQ(body, c.body) << int(c.kind);
        EXPECT_EQ(sender, u"T6929()") << int(c.kind);
    }
}

TEST_F(TownCommandsTest, ARaidHalvesTheStrengthAndTakesTheCashAndTheRum)
{
    // An odd level, to show the rounding: 9 halves to 4.
    town->strengthLevel = 9;
    town->cash = 12345;
    // The reserve is kept apart from the cash, and the raid leaves it alone.
    town->cashReserve = 200;
    town->stock.amount[NWare::RUM] = 8000;
    town->stock.amount[NWare::WEIN] = 8000;
    CommandRecord r = Make(CmdScheduleTownEvent, 9000, 1);
    r.SetU8(12, 4);
    r.SetU8(13, 0);
    Exec(r);
    EXPECT_EQ(town->strengthLevel, 4);
    EXPECT_EQ(town->cash, 0u);
    EXPECT_EQ(town->cashReserve, 200u);
    EXPECT_EQ(town->stock.amount[NWare::RUM], 0);
    EXPECT_EQ(town->stock.amount[NWare::WEIN], 8000);
    ASSERT_NE(LastChronicle(), nullptr);
    EXPECT_EQ(LastChronicle()->type, 312);
    EXPECT_EQ(Queue().size(), 1u);
}

TEST_F(TownCommandsTest, NationRelationTakesTheRemainderAndTheLowBits)
{
    // The 5 is the relation; it is stored as 2, the remainder of 5 divided by 3.
    CommandRecord r = Make(CmdSetNationRelation, 0, 5);
    // 5 is beyond the nations; its two low bits give nation 1.
    r.SetU8(6, 4 + 1); // nation 1
    r.SetU8(7, 2);
    Exec(r);
    EXPECT_EQ(World::GetNation(1)->relations[2], 2);
    // The relation is kept with both nations, so both entries must change together.
    EXPECT_EQ(World::GetNation(2)->relations[1], 2);
    const CNachricht* m = LastChronicle();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->type, 304);
    EXPECT_EQ(m->parameters[0], 1);
    EXPECT_EQ(m->parameters[1], 2);
    EXPECT_EQ(m->parameters[2], 2);
    // Peace between France and Holland, which France sends.
    CFakeTextApplication texts;
    std::u16string body, sender;
    m->FormatText(body);
    m->FormatSender(sender);
    EXPECT_EQ(body, u"T5208(T6223(),T6224())");
    EXPECT_EQ(sender, u"T6223()");
}

TEST_F(TownCommandsTest, AFiveCharacterNameEndsAtItsZero)
{
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(player->ownIndex), {SCHIFF_FLEUTE});
    CommandRecord r = Make(CmdSetName);
    const std::u16string text = u"Adler";
    // Two bytes a character from byte 4: five characters fill bytes 4 to 13, and the closing zero
    // at 14 is the last place before the convoy's index at 16.
    for (std::size_t i = 0; i < text.size(); ++i)
        r.SetU16(4 + 2 * i, text[i]);
    r.SetU16(14, 0);
    r.SetU16(16, k.index);
    r.SetU8(18, 1);
    r.SetU8(19, 0);
    // Not through Exec, because the next check reads the record after the handler has run.
    ExecuteCommand(r);
    EXPECT_EQ(r.GetU16(16), 0);
    ASSERT_NE(k.name, 0xFFFF);
    std::u16string name;
    CNamensregister::Get().GetName(2, k.name, name);
    EXPECT_EQ(name, u"Adler");
}

TEST_F(TownCommandsTest, NamingAFoundedTownResumesAndClearsItsWish)
{
    town->situation |= STADT_SITUATION_FOUNDED | STADT_SITUATION_EVENT_20;
    CommandRecord r = Make(CmdSetName);
    r.SetU16(4, u'N');
    r.SetU16(6, u'o');
    r.SetU16(8, u'v');
    r.SetU16(10, u'a');
    r.SetU16(16, 0);
    // Kind 2 names a town, where the convoy above has kind 1; the index at byte 16 is then the
    // town's.
    r.SetU8(18, 2);
    ExecuteCommand(r);
    EXPECT_EQ(town->situation & STADT_SITUATION_EVENT_20, 0u);
    ASSERT_NE(town->nameIndex, 65535);
    std::u16string name;
    CNamensregister::Get().GetName(2, town->nameIndex, name);
    EXPECT_EQ(name, u"Nova");
}

TEST_F(TownCommandsTest, SelectingATraderMarksItAlone)
{
    // The mark of the selected house lies in its statistics, so both players need a block before
    // the command runs.
    player->CreateStatistics();
    player->GetStatistics()->Reset(1);
    CHaendler& second = AddPlayer(10);
    second.CreateStatistics();
    second.GetStatistics()->Reset(2);
    CHaendler& house = AddComputerHouse(0);
    session.SetLocalTraderIndex(second.ownIndex);

    // A computer house cannot be selected: no restart is recorded.
    Exec(Make(CmdTraderSelect, house.ownIndex));
    EXPECT_TRUE(controller.restarts.empty());
    Exec(Make(CmdTraderSelect, second.ownIndex));
    EXPECT_EQ(player->GetStatistics()->slotByte, 0);
    EXPECT_EQ(second.GetStatistics()->slotByte, 1);
    Exec(Make(CmdTraderSelect, player->ownIndex));
    EXPECT_EQ(player->GetStatistics()->slotByte, 1);
    EXPECT_EQ(second.GetStatistics()->slotByte, 0);
    // One entry for each selection that was carried out: true for the local trader, false for the
    // other player. The refused computer house left none.
    EXPECT_EQ(controller.restarts, (std::vector<bool>{true, false}));

    // The slot is set out of range on the house about to be selected, so the mark must stay with
    // the first player.
    second.GetStatistics()->slotByte = 4;
    Exec(Make(CmdTraderSelect, second.ownIndex));
    EXPECT_EQ(player->GetStatistics()->slotByte, 1) << "a slot of 4 or more is not selectable";
}

TEST_F(TownCommandsTest, NoTownIsFoundedBeyondSixtyFour)
{
    // Fills the world exactly to the limit, so the command below would make town 65.
    while (World::GetTownCount() < 64)
        AddTown();
    CommandRecord r = Make(CmdFoundTown, 0x00640064);
    r.SetU8(8, 0);
    r.SetU8(9, static_cast<std::uint8_t>(player->ownIndex));
    Exec(r);
    EXPECT_EQ(World::GetTownCount(), 64);
}
} // namespace
