// The game-start commands (pre-run steps, the players' houses, the reseeding and the world-ready report) against
// small worlds made here.
#include "GameStartCommands.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "ClockOnlyTickWork.h"
#include "CommandTable.h"
#include "CommandTestSupport.h"
#include "EreignisListe.h"
#include "GameSetup.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "MissionHandler.h"
#include "MissionInstance.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "Namensregister.h"
#include "Rand.h"
#include "SaveGameInfo.h"
#include "SessionFakes.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "World.h"

#include "../../missions/tests/MissionAssembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// The start ticks of the four start worlds: 1570, 1590, 1610 and 1630, each 1 January at 512 ticks a day.
constexpr GameTime StartTicks[4] = {1570u * 365 * 512, 1590u * 365 * 512, 1610u * 365 * 512, 1630u * 365 * 512};

// The C library generator of the host, written from its published form.
std::uint16_t ReferenceRand(std::uint32_t& state)
{
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The result is bits 16
    // to 30 of the new state, so it lies in 0 to 32767. From state 99 the new state is 99 x 214013
    // + 2531011 = 23718298, and the first number is 361. The caller's state is updated in place,
    // so a second call gives the next number of the same sequence.
    state = state * 214013u + 2531011u;
    return static_cast<std::uint16_t>((state >> 16) & 0x7FFF);
}

// Keeps each report in order of arrival, so that a test can tell no report at all from a report of
// false. A test only has to construct one for the command to reach it.
class CReadyController : public CFakeController
{
public:
    std::vector<bool> reports;
    void ReportWorldReady(bool allMachines) override { reports.push_back(allMachines); }
};

// Gives each test an empty world, a clock-only tick work, the four game-start commands and a
// hosted local session in which this machine is client 0. World, names, news, events, random state
// and save info are global, so SetUp clears or saves them and TearDown undoes that. The world and
// the mission handler hold pointers to members of this fixture, which is why TearDown takes those
// pointers back before the members are destroyed.
class GameStartCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before anything below can change them: the tests write set-up, names and player
        // into the save info, and the reseeding command replaces the world's random state.
        m_savedInfo = g_SaveGameInfo;
        m_savedRandom = SimRandom::GetWorld();
        World::Reset();
        World::SetTickWork(&m_clockOnly);
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        CNamensregister::Get().Clear();
        // The commands find the handler through this pointer, so it has to be set before a house
        // is made for this machine's player.
        MissionHandler::SetInstance(&missions);
        missions.Init();
        CCommandTable::Instance().Clear();
        RegisterGameStartCommands(CCommandTable::Instance());
        // A fatal failure here keeps the test body from running, while TearDown still runs and
        // puts the globals back.
        ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    }
    void TearDown() override
    {
        CCommandTable::Instance().Clear();
        missions.Clear();
        MissionHandler::SetInstance(nullptr);
        CNachrichtenListe::Get().Reset();
        CEreignisListe::Get().Clear();
        CNamensregister::Get().Clear();
        World::SetTickWork(nullptr);
        World::Reset();
        SimRandom::GetWorld() = m_savedRandom;
        g_SaveGameInfo = m_savedInfo;
    }

    // Towns of the given nations, one a map slot, as a start world makes them.
    static void MakeTowns(const std::vector<std::uint8_t>& nations)
    {
        // The position in the list is both the town's number and its map slot, so {0, 2, 1} makes
        // town 1 a town of nation 2. The 8-bit counter needs a list of at most 255 nations to come
        // to an end. Making towns also makes houses of their own, so tests read the house count
        // after this call and not before it.
        for (std::uint8_t i = 0; i < nations.size(); ++i)
        {
            World::CreateTown(i, 0, 0, 0, i, 0, nations[i], 1000u + i);
            World::GetStadt(i)->PlaceAt(static_cast<std::int16_t>(400 + 200 * i), 600);
        }
    }

    // Copies the records out of the outgoing packet, so the result stays valid when the session's
    // packet is cleared or filled again.
    std::vector<CommandRecord> Issued()
    {
        std::vector<CommandRecord> out;
        for (std::size_t i = 0; i < session.GetOutgoing().Count(); ++i)
            out.push_back(session.GetOutgoing().Slot(i));
        return out;
    }

    // Lays out the record as the last pre-run step issues it: client in byte 4, nation in 5, asked
    // town in 6, the two set-up values in 7 and 9, and a 16-bit random number from byte 10. Byte 8
    // is left as Make set it. The town is only a wish, since the command may choose another one of
    // the same nation.
    static CommandRecord PlayerHouse(std::uint8_t client, std::uint8_t nation, std::uint8_t town)
    {
        CommandRecord r = Make(CmdCreatePlayerTrader);
        r.SetU8(4, client);
        r.SetU8(5, nation);
        r.SetU8(6, town);
        r.SetU8(7, 1);
        r.SetU8(9, 1);
        r.SetU16(10, 777);
        return r;
    }

    // The tests use kind 0 for first names, 1 for family names and 2 for convoy names. Each kind
    // is numbered by itself, so a number means nothing without its kind.
    static std::u16string Name(std::uint32_t kind, std::uint32_t number)
    {
        std::u16string out;
        CNamensregister::Get().GetName(kind, number, out);
        return out;
    }

    CTestNetGame session;
    MissionHandler missions;
    SaveGameInfo m_savedInfo;
    SimRandom m_savedRandom;
    CClockOnlyTickWork m_clockOnly;
};

// ---- Type 85

TEST_F(GameStartCommandsTest, APrerunStepRunsToItsTargetAndTheLastIssuesThePlayersHouse)
{
    // Offsets count from the start tick of the set-up's era. The step runs to the smaller of a1
    // (target) and a2 (whole length): 40000 against 30208 stops at 30208. The house is issued only
    // when this step itself brings the clock to the end. A clock already at or beyond the target
    // is never turned back and issues nothing, so a repeated last step can't make a second house.
    struct Case
    {
        std::uint8_t setup;
        std::uint32_t clockOffset, a1, a2;
        std::uint32_t expectedOffset;
        bool issues;
    } cases[] = {
        {0, 0, 10000, 30208, 10000, false},     {0, 0, 40000, 30208, 30208, true},
        {5, 5000, 30208, 30208, 30208, true},   // a 1590 set-up: its own start tick
        {14, 100, 30209, 30209, 30209, true},   // byte 8 keeps the low byte of the length
        {0, 20000, 10000, 30208, 20000, false}, // the clock stands beyond the target
        {9, 31000, 40000, 30208, 31000, false}, // ... even when finished
        {0, 30208, 30208, 30208, 30208, false}, // exactly at the target
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "set-up " << int(c.setup) << ", a1 " << c.a1 << ", clock +"
                                        << c.clockOffset);
        session.GetOutgoing().Clear();
        g_SaveGameInfo.setupRecord = c.setup;
        g_SaveGameInfo.setupA = 2;
        g_SaveGameInfo.setupB = 0;
        const GameTime start = StartTicks[GameSetupTable::Get(c.setup).era];
        World::SetGameTime(start + c.clockOffset);
        // A value none of the cases uses, so the check below shows that the command stores a2 as
        // the length even when the clock doesn't move.
        session.SetPrerunLength(1);
        // The host's generator and the reference start from the same seed in each case. The
        // house's number must then be the very first draw after seeding; one extra draw before it
        // would already make them differ.
        NWin32::SRand(99);
        std::uint32_t rand = 99;

        // The last two arguments carry recognisable patterns, because the issued record reuses
        // this one and overwrites only its type and bytes 4 to 11.
        CommandRecord step = Make(CmdPrerunWorld, c.a1, c.a2, 0xA3A3A3A3u, 0xA4A4A4A4u);
        ExecuteCommand(step);

        EXPECT_EQ(World::GetGameTime(), start + c.expectedOffset);
        EXPECT_EQ(session.GetPrerunLength(), c.a2);
        const std::vector<CommandRecord> issued = Issued();
        // Fatal on a wrong count, since the code below reads the first entry without a further
        // check.
        ASSERT_EQ(issued.size(), c.issues ? 1u : 0u);
        if (!c.issues)
            continue;
        const CommandRecord& house = issued[0];
        const GameSetup& setup = GameSetupTable::Get(c.setup);
        EXPECT_EQ(house.type, CmdCreatePlayerTrader);
        EXPECT_EQ(house.GetU8(4), 0) << "the host's client number";
        EXPECT_EQ(house.GetU8(5), setup.nation);
        EXPECT_EQ(house.GetU8(6), setup.homeTown);
        EXPECT_EQ(house.GetU8(7), 2);
        // The length isn't cleared from this byte: 30209 is 0x7601, so the fourth case leaves 1
        // here, while 30208 is 0x7600 and leaves 0.
        EXPECT_EQ(house.GetU8(8), c.a2 & 0xFF);
        EXPECT_EQ(house.GetU8(9), 0);
        EXPECT_EQ(house.GetU16(10), ReferenceRand(rand));
        EXPECT_EQ(house.a3, 0xA3A3A3A3u) << "the rest of the record goes along unchanged";
        EXPECT_EQ(house.a4, 0xA4A4A4A4u);
    }
}

TEST_F(GameStartCommandsTest, APrerunStepForAWorldBeforeItsStartTickIsIgnored)
{
    // A clock of another start world, or of a world that was never generated.
    for (GameTime clock : {GameTime{0}, StartTicks[3] - 1})
    {
        // Both clocks lie before the 1630 start, the second by a single tick. The command must
        // give up before it stores the length, which is why the 500 set below has to survive along
        // with the clock.
        g_SaveGameInfo.setupRecord = 12; // a 1630 set-up
        World::SetGameTime(clock);
        session.SetPrerunLength(500);
        CommandRecord step = Make(CmdPrerunWorld, 40000, 30208);
        ExecuteCommand(step);
        EXPECT_EQ(World::GetGameTime(), clock);
        EXPECT_EQ(session.GetPrerunLength(), 500u);
        EXPECT_EQ(session.GetOutgoing().Count(), 0u);
    }
}

TEST_F(GameStartCommandsTest, ThePrerunProgressAndItsStepsCountFromTheChosenStartWorld)
{
    // The real world behind the session: sixty houses make the pre-run start.
    session.SetWorld(nullptr);
    // Fewer than sixty would hold the progress at 0 and no step would be asked for.
    for (int i = 0; i < 60; ++i)
        World::AddHaendler();
    for (std::uint8_t setup : {0, 7, 10, 15})
    {
        SCOPED_TRACE(testing::Message() << "set-up " << int(setup));
        g_SaveGameInfo.setupRecord = setup;
        const GameTime start = StartTicks[GameSetupTable::Get(setup).era];
        World::SetGameTime(start + 3000);
        session.ResetPrerun();
        session.GetOutgoing().Clear();

        // Reading the progress also issues the next step, which the pump then runs. In whole
        // numbers 3000 x 50 / 30208 is 4. The step adds 30208 / 49 = 616 ticks, and 3616 x 50 /
        // 30208 gives 5.
        EXPECT_EQ(session.PrerunProgress(), 3000u * 50 / 30208);
        session.PumpCommands();
        EXPECT_EQ(World::GetGameTime(), start + 3000 + 30208 / 49) << "the issued step ran from the same start";
        EXPECT_EQ(session.PrerunProgress(), (3000u + 30208 / 49) * 50 / 30208);
    }
}

// ---- Type 75

TEST_F(GameStartCommandsTest, TheHomeTownIsTheAskedOneOfTheNationOrOneCountedFromTheTop)
{
    // Nation 2 has the towns 2, 9 and 17; nation 3 none.
    std::vector<std::uint8_t> nations(18, 0);
    // With three towns, k is the asked number modulo 3, and counting starts at the highest town: k
    // = 0 is 17, k = 1 is 9, k = 2 is 2. An asked town that belongs to the nation is taken
    // directly, without this count.
    nations[2] = nations[9] = nations[17] = 2;
    for (std::uint8_t t : {1, 4, 6})
        nations[t] = 1;
    struct Case
    {
        std::uint8_t asked, expected;
    } cases[] = {
        {4, 9},   // another nation's town: k = 4 mod 3 = 1 skips town 17
        {9, 9},   // the nation's own town is kept
        {3, 17},  // k = 0
        {200, 2}, // not a town: k = 200 mod 3 = 2
        {17, 17},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "asked " << int(c.asked));
        World::Reset();
        MakeTowns(nations);
        // Houses are appended, so the count before the command is the index of the house it makes.
        // The towns' own houses take the lower indices.
        const std::uint16_t house = World::GetHaendlerCount();
        CommandRecord r = PlayerHouse(0, 2, c.asked);
        ExecuteCommand(r);
        ASSERT_EQ(World::GetHaendlerCount(), house + 1);
        EXPECT_EQ(World::GetHaendler(house)->startTown, c.expected);
        EXPECT_EQ(World::GetHaendler(house)->homeNation, 2);
        const CNachricht* news = CNachrichtenListe::Get().GetRecord(CNachrichtenListe::Get().GetChronicleHead());
        ASSERT_NE(news, nullptr);
        EXPECT_EQ(news->parameters[2], c.expected);
        // Empties the news, so that the chronicle head read in the next round can only come from
        // that round's house.
        CNachrichtenListe::Get().Reset();
    }
}

TEST_F(GameStartCommandsTest, ANationWithoutTownsGetsNoHouse)
{
    MakeTowns({0, 1, 2, 2});
    const std::uint16_t houses = World::GetHaendlerCount();
    // The record carries this machine's client number, so a made house would also have become the
    // local player and started missions. The checks below show that the command stops before any
    // of these effects, not merely before adding the house.
    CommandRecord r = PlayerHouse(0, 3, 1);
    ExecuteCommand(r);
    EXPECT_EQ(World::GetHaendlerCount(), houses);
    EXPECT_EQ(CNachrichtenListe::Get().GetChronicleHead(), CNachrichtenListe::NoRecord);
    EXPECT_EQ(session.GetLocalTraderIndex(), NetGame::NoLocalTrader);
    EXPECT_EQ(CNamensregister::Get().GetCustomCount(), 0);
    EXPECT_EQ(missions.GetRunningInstances(), 0);
}

TEST_F(GameStartCommandsTest, TheHouseGetsItsNamesItsMachineAndItsChronicleEntry)
{
    // Town 1 is the only one of nation 2, and client 3 is not this machine. House, town, nation
    // and client thus have values that the checks below can tell apart.
    MakeTowns({0, 2, 1});
    g_SaveGameInfo.firstName = u"Ana";
    g_SaveGameInfo.houseName = u"Lopez";
    g_SaveGameInfo.playerTrader = 200;
    // The towns' own houses come first: houses the game made, with the host's number.
    const std::uint16_t index = World::GetHaendlerCount();
    ASSERT_GT(index, 0);
    CommandRecord r = PlayerHouse(3, 2, 1);
    ExecuteCommand(r);

    ASSERT_EQ(World::GetHaendlerCount(), index + 1);
    const CHaendler& house = *World::GetHaendler(index);
    EXPECT_EQ(house.clientNumber, 3);
    EXPECT_EQ(World::GetHaendler(0)->clientNumber, 0);
    EXPECT_EQ(house.settingC, 3) << "the house's picture and flag are its player's";
    EXPECT_EQ(house.rankPoints.Raw(), 0);
    EXPECT_EQ(Name(0, house.firstName), u"Ana");
    EXPECT_EQ(Name(1, house.familyName), u"Lopez");
    const CKonvoi* convoy = World::GetLiveKonvoi(house.firstKonvoi);
    ASSERT_NE(convoy, nullptr);
    // The test's text table shows a text as its number with the arguments in brackets. At 15
    // characters this one is short enough to be kept as the convoy's name.
    EXPECT_EQ(Name(2, convoy->name), u"6220(Ana,Lopez)");
    EXPECT_EQ(convoy->GetOwnerFlag(), 3) << "the convoy flies its player's flag";

    const CNachricht* news = CNachrichtenListe::Get().GetRecord(CNachrichtenListe::Get().GetChronicleHead());
    ASSERT_NE(news, nullptr);
    EXPECT_EQ(news->type, 303);
    EXPECT_EQ(news->parameters[0], index) << "the house";
    EXPECT_EQ(news->parameters[1], house.GetRank());
    EXPECT_EQ(news->parameters[2], 1) << "its home town";
    EXPECT_EQ(news->parameters[3], 2) << "its nation";
    EXPECT_EQ(news->parameters[4], house.firstName);
    EXPECT_EQ(news->parameters[5], house.familyName);

    // Another machine's house: this machine's player stays as it was.
    EXPECT_EQ(session.GetLocalTraderIndex(), NetGame::NoLocalTrader);
    EXPECT_EQ(g_SaveGameInfo.playerTrader, 200);
    EXPECT_EQ(missions.GetRunningInstances(), 0);

    // The machine's number goes with the world's save.
    CByteWriter out;
    World::Save(out);
    const std::vector<std::uint8_t> image = out.Take();
    // Emptying the world first makes sure that what is checked below came out of the saved image.
    // The reference to the house above must not be used from here on, so the houses are fetched
    // again by index.
    World::Reset();
    CByteReader in(image);
    World::Load(in, 502);
    ASSERT_EQ(World::GetHaendlerCount(), index + 1);
    EXPECT_EQ(World::GetHaendler(index)->clientNumber, 3);
    EXPECT_EQ(World::GetHaendler(index)->settingC, 3);
    EXPECT_EQ(World::GetHaendler(0)->clientNumber, 0);
}

// In a network game every machine names a house with what that house's machine sent, not with its own player's
// names; a machine whose names never arrived gets none.
TEST_F(GameStartCommandsTest, ANetworkHouseTakesTheNamesItsMachineSent)
{
    MakeTowns({0, 2, 1});
    g_SaveGameInfo.firstName = u"Ana";
    g_SaveGameInfo.houseName = u"Lopez";
    session.SetSessionMode(NetGame::SessionNetwork);
    // The second argument is the kind of name, 0 for the first name and 1 for the family name,
    // kept under client 3. They differ from the save info's names, so taking the wrong source
    // would show.
    session.KeepPlayerName(3, 0, u"Jan");
    session.KeepPlayerName(3, 1, u"Berg");
    const std::uint16_t index = World::GetHaendlerCount();
    CommandRecord r = PlayerHouse(3, 2, 1);
    ExecuteCommand(r);
    ASSERT_EQ(World::GetHaendlerCount(), index + 1);
    const CHaendler& house = *World::GetHaendler(index);
    EXPECT_EQ(Name(0, house.firstName), u"Jan");
    EXPECT_EQ(Name(1, house.familyName), u"Berg");
    session.SetSessionMode(NetGame::SessionLocal);
}

// A client's house is made where the finished pre-run left the world, never later: a client that sends the
// creation once the game has moved on gets no house with starting money for nothing. The host's own stays as it
// was.
TEST_F(GameStartCommandsTest, AClientsHouseComesOnlyAtThePrerunsEnd)
{
    MakeTowns({0, 2, 1});
    session.SetSessionMode(NetGame::SessionNetwork);
    g_SaveGameInfo.setupRecord = 0;
    // A client's house is accepted at exactly this tick, start plus stored length; the cases one
    // tick later and one day earlier are both refused.
    const GameTime end = StartTicks[GameSetupTable::Get(0).era] + 30208;
    session.SetPrerunLength(30208);
    struct Case
    {
        const char* what;
        std::uint32_t sender;
        GameTime clock;
        bool made;
    } cases[] = {
        {"a client at the pre-run's end", 3, end, true},
        {"a client one tick later", 3, end + 1, false},
        {"a client a year later", 3, end + 365 * 512, false},
        {"a client before the pre-run ended", 3, end - 512, false},
        {"the host later", 0, end + 512, true},
    };
    for (const Case& c : cases)
    {
        World::SetGameTime(c.clock);
        const std::uint16_t houses = World::GetHaendlerCount();
        // The sender is kept apart from the record's own client byte, and the tick rule depends on
        // who sends. It goes back to 0 after each case, so that later commands run as the host's
        // again.
        SetCommandSender(c.sender);
        CommandRecord r = PlayerHouse(static_cast<std::uint8_t>(c.sender), 2, 1);
        ExecuteCommand(r);
        SetCommandSender(0);
        EXPECT_EQ(World::GetHaendlerCount(), houses + (c.made ? 1 : 0)) << c.what;
    }
    session.SetSessionMode(NetGame::SessionLocal);
}

TEST_F(GameStartCommandsTest, ALongConvoyNameFallsBackToTheHouseNameCutToTwentyCharacters)
{
    MakeTowns({0, 2});
    g_SaveGameInfo.firstName = u"Isabel";
    g_SaveGameInfo.houseName = u"Alvarez de Castilla y Mendoza"; // 29 characters
    // An entry already in the list beside the one the convoy's name takes.
    const std::uint16_t before = CNamensregister::Get().AddName(2, u"Hope");
    const std::uint16_t index = World::GetHaendlerCount();
    CommandRecord r = PlayerHouse(0, 2, 1);
    ExecuteCommand(r);
    ASSERT_EQ(World::GetHaendlerCount(), index + 1);
    const CKonvoi* convoy = World::GetLiveKonvoi(World::GetHaendler(index)->firstKonvoi);
    ASSERT_NE(convoy, nullptr);
    EXPECT_EQ(Name(2, convoy->name), u"Alvarez de Castilla ");
    EXPECT_EQ(Name(2, before), u"Hope");
    const std::uint16_t after = CNamensregister::Get().AddName(2, u"Fortune");
    EXPECT_EQ(Name(2, after), u"Fortune");
    EXPECT_EQ(Name(2, convoy->name), u"Alvarez de Castilla ") << "the next entry does not run into it";
}

TEST_F(GameStartCommandsTest, ThisMachinesHouseBecomesItsPlayerWithTheGamesMissions)
{
    struct Case
    {
        std::uint8_t setup;
        std::vector<std::uint32_t> programs;
    } cases[] = {
        {0, {1001, 1000, 1002, 1003, 1004, 1005}},
        {6, {1000, 1002, 1003, 1004, 1005}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "set-up " << int(c.setup));
        // World and mission programs start afresh in each round; instances left from the first
        // set-up would otherwise show up among those of the second.
        World::Reset();
        missions.Init();
        for (std::uint16_t id = 1000; id <= 1005; ++id)
        {
            // Programs that stay running, so that each start shows in its slot.
            CMissionAssembler p;
            p.Id(id).Event("event").Main("main");
            p.Label("event").Op(9);
            p.Label("main");
            missions.AddProgram(p.Program());
        }
        // The first round leaves its house here. Without this the second round's check could pass
        // on the old index, as both worlds have equally many houses.
        session.SetLocalTraderIndex(NetGame::NoLocalTrader);
        g_SaveGameInfo.setupRecord = c.setup;
        MakeTowns({0, 2, 2});
        const std::uint16_t index = World::GetHaendlerCount();
        CommandRecord r = PlayerHouse(0, 2, 2);
        ExecuteCommand(r);
        ASSERT_EQ(World::GetHaendlerCount(), index + 1);
        EXPECT_EQ(session.GetLocalTraderIndex(), index);
        EXPECT_EQ(g_SaveGameInfo.playerTrader, index);
        std::vector<std::uint32_t> started;
        // Walks the slots in order and skips empty ones, so the list shows the order of the starts
        // as well: set-up 0 starts 1001 ahead of 1000, and set-up 6 doesn't start 1001 at all.
        for (std::uint16_t slot = 0; slot < missions.GetInstanceCount(); ++slot)
            if (const MissionInstance* instance = missions.GetInstance(slot))
            {
                started.push_back(missions.GetInstanceProgram(slot)->Id());
                EXPECT_EQ(instance->GetTrader(), index);
            }
        EXPECT_EQ(started, c.programs);
    }
}

TEST_F(GameStartCommandsTest, ANewHouseNeedsTheTextTableBeforeAnythingIsMade)
{
    MakeTowns({0, 2});
    const std::uint16_t houses = World::GetHaendlerCount();
    // The convoy's name is made from a text, so the command asks for the table first. Failing
    // later would leave a house or name entries behind, which the two counts below rule out. The
    // session belongs to this one test, so the table needn't be put back.
    session.SetMessageTexts(nullptr);
    CommandRecord r = PlayerHouse(0, 2, 1);
    EXPECT_THROW(ExecuteCommand(r), std::logic_error);
    EXPECT_EQ(World::GetHaendlerCount(), houses);
    EXPECT_EQ(CNamensregister::Get().GetCustomCount(), 0);
}

// ---- Type 87

TEST_F(GameStartCommandsTest, ReseedingSetsTheLowestBitOfTheSeed)
{
    // Seeding and drawing once leaves a partly used state, so the unused count of 0 below must
    // come from the command.
    SimRandom::GetWorld().Seed(1);
    SimRandom::GetWorld().Next();
    CommandRecord r = Make(CmdSeedRandom, 4356);
    ExecuteCommand(r);
    const SimRandom& world = SimRandom::GetWorld();
    // 4356 is even, and setting its lowest bit gives 4357. The next word is the one before it
    // times 69069, modulo 2^32. These words are checked ahead of the draw below, because drawing
    // replaces the state.
    EXPECT_EQ(world.GetStateWords()[0], 4357u);
    EXPECT_EQ(world.GetStateWords()[1], 4357u * 69069u);
    EXPECT_EQ(world.GetUnusedCount(), 0) << "the next draw regenerates the whole state";
    SimRandom expected;
    expected.Seed(4357);
    EXPECT_EQ(SimRandom::GetWorld().Next(), expected.Next());
}

// ---- Type 136

TEST_F(GameStartCommandsTest, TheGameStartScreenLearnsWhichWorldsAreReady)
{
    // With a player's number, a machine reports only if a1 is its own number and a2 is 255, and
    // then passes false. Without one it reports whatever a1 and a2 are in the case here, and
    // passes true.
    struct Case
    {
        bool hosted;
        std::uint32_t a1, a2;
        std::vector<bool> reports;
    } cases[] = {
        {true, 0, 255, {false}}, // this machine's world
        {true, 0, 0, {}},        // no marker
        {true, 1, 255, {}},      // another machine's world
        {false, 5, 0, {true}},   // a machine without a player's number hears of every world
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "hosted " << c.hosted << ", a1 " << c.a1 << ", a2 " << c.a2);
        // Takes the fixture session's place as the current net game. Left unhosted, it has no
        // player's number, which is the last case.
        CTestNetGame machine;
        if (c.hosted)
        {
            ASSERT_EQ(machine.HostGame(1, u"SinglePlayerGame"), 1u);
        }
        CReadyController controller;
        CommandRecord r = Make(CmdGameLoaded, c.a1, c.a2);
        ExecuteCommand(r);
        EXPECT_EQ(controller.reports, c.reports);
    }
    // The machines of the loop took the current net game with them when they were destroyed, so
    // the fixture's session is set again before the next command. The controllers are gone too,
    // which is the state this last check needs.
    SetNetGame(&session);
    CommandRecord r = Make(CmdGameLoaded, 0, 255);
    EXPECT_NO_THROW(ExecuteCommand(r)) << "without a controller nothing is told";
}
} // namespace
