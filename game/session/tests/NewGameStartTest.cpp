// The new game of command 79: the reset, the navigation data and hideouts loaded again, and the stop without a
// start world or without navigation data.
#include "Archiver.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "CommandTable.h"
#include "CommandTestSupport.h"
#include "EreignisListe.h"
#include "GameCommands.h"
#include "GameSetup.h"
#include "GameStartCommands.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "MissionHandler.h"
#include "NachrichtenListe.h"
#include "Namensregister.h"
#include "NavData.h"
#include "NavWriter.h"
#include "Rand.h"
#include "RoutePoints.h"
#include "SaveGameInfo.h"
#include "SeaWorld.h"
#include "SessionFakes.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "StartWorld.h"
#include "Verstecke.h"
#include "World.h"

#include "../../Simulation/tests/LooseDataFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace
{
// Water all round an island, with four navigation nodes.
constexpr const char* SeaMask = "....................\n"
                                ".....N........N.....\n"
                                "....................\n"
                                "........####........\n"
                                "........####........\n"
                                "....................\n"
                                ".....N........N.....\n"
                                "....................\n";

// Makes SetStartWorld public so that a test can hand in a world of its own. The tests here don't
// delete the world they pass in; the destructor takes it away from the session by setting null.
class CNewGameSession : public CTestNetGame
{
public:
    using NetGame::SetStartWorld;
    ~CNewGameSession() override { SetStartWorld(nullptr); }
};

// A start world of one town, as its file would give it.
StartWorld* OneTownStartWorld()
{
    // The image is 205 bytes of header and one town record of 62 bytes, 267 in all. The header's
    // last byte, 204, is the town count, and the record starts right behind it, so the offsets
    // below are written as 205 plus the place in the record. What stays zero is left at that on
    // purpose.
    std::vector<std::uint8_t> data(205 + 62, 0);
    data[204] = 1;
    data[205 + 0] = 3; // site
    data[205 + 2] = 1; // nation
    // The caller takes over the raw pointer. The check on the next line is an EXPECT because an
    // ASSERT returns without a value and doesn't compile in a function that returns one.
    auto* world = new StartWorld;
    EXPECT_TRUE(world->Assign(data.data(), data.size()));
    return world;
}

// Two generators count as equal when both the state words and the number of unused values match.
// The words alone aren't enough, because a draw may change nothing but the count.
bool SameState(const SimRandom& a, const SimRandom& b)
{
    return std::equal(a.GetStateWords().begin(), a.GetStateWords().end(), b.GetStateWords().begin()) &&
           a.GetUnusedCount() == b.GetUnusedCount();
}

// Runs the new game on small hand-made files instead of the sample world. World, navigation data,
// missions, command table and world generator are global, so SetUp brings them to a known state
// and TearDown clears them for the next test.
class NewGameStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before the first ASSERT: googletest runs TearDown even after a fatal failure in
        // SetUp, and TearDown copies this back.
        m_savedRandom = SimRandom::GetWorld();
        CCommandTable::Instance().Clear();
        RegisterGameStartCommands(CCommandTable::Instance());
        ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
        // Two hideouts, the count that both tests expect in g_Verstecke after the new game.
        files.Write("Data/verstecke.ini", "[Positionen]\nAnzahl=2\nPos0=10,12,8\nPos1=30,14,2\n");
        // A game under way, which the new game replaces.
        World::Reset();
        // The time, the trader and the local index all differ from their values after a reset, so
        // the zeros and NoLocalTrader expected later show that the reset really ran.
        World::SetGameTime(5000);
        World::AddHaendler();
        session.SetLocalTraderIndex(0);
        // A known state with one value already drawn, so that a further draw or a new seeding
        // during the new game shows up in SameState.
        SimRandom::GetWorld().Seed(42);
        SimRandom::GetWorld().Next();
    }
    void TearDown() override
    {
        CCommandTable::Instance().Clear();
        NSeaWorld::Nav().Clear();
        MissionHandler::Get().Clear();
        World::Reset();
        SimRandom::GetWorld() = m_savedRandom;
    }

    // Writes to the current directory, where Nav().Load() finds the files and the second test
    // deletes the NavData folder. The four N marks of the mask are the four nodes that the first
    // test counts.
    static void WriteNavigationData() { CNavWriter::Write(CNavWriter::FromText(SeaMask).Build(), "."); }

    // Declared before the session, so the files are set up before it and outlive it.
    LooseDataFiles files{"vendral_new_game"};
    CNewGameSession session;
    SimRandom m_savedRandom;
};

TEST_F(NewGameStartTest, WithoutAStartWorldTheNewGameIsAResetWorldWithNavigationDataAndHideouts)
{
    WriteNavigationData();
    // A copy, not a reference, since the command works on the global generator itself.
    const SimRandom before = SimRandom::GetWorld();
    CommandRecord r = Make(CmdNewGame, 6);
    ExecuteCommand(r);

    EXPECT_EQ(World::GetHaendlerCount(), 0);
    EXPECT_EQ(World::GetTownCount(), 0);
    EXPECT_EQ(World::GetGameTime(), 0u);
    EXPECT_EQ(session.GetLocalTraderIndex(), NetGame::NoLocalTrader);
    EXPECT_TRUE(NSeaWorld::Nav().IsLoaded()) << NSeaWorld::Nav().LastError();
    EXPECT_EQ(NSeaWorld::Nav().NodeCount(), 4);
    EXPECT_EQ(g_Verstecke.count, 2u);
    EXPECT_TRUE(SameState(SimRandom::GetWorld(), before)) << "nothing was drawn or reseeded";
    EXPECT_FALSE(MissionHandler::Get().IsLoaded());
    // The command gives no result to look at, so StartNewGame is called directly: it returns false
    // without a start world, even though the reset and the loading were done.
    EXPECT_FALSE(session.StartNewGame(7));
}

TEST_F(NewGameStartTest, MissingNavigationDataStopsTheNewGameBeforeTheWorldIsMade)
{
    // Data of an earlier game: the reset empties it and nothing is there to load again.
    WriteNavigationData();
    // Has to succeed first. Otherwise the IsLoaded check at the end would pass without the reset
    // having emptied anything.
    ASSERT_TRUE(NSeaWorld::Nav().Load());
    std::filesystem::remove_all("NavData");
    // With a start world in place, the missing navigation data is the one reason left for the new
    // game to stop.
    session.SetStartWorld(OneTownStartWorld());
    const SimRandom before = SimRandom::GetWorld();

    EXPECT_FALSE(session.StartNewGame(6));

    EXPECT_FALSE(NSeaWorld::Nav().IsLoaded());
    EXPECT_NE(NSeaWorld::Nav().LastError().find("nav_matrix.dat"), std::string::npos) << NSeaWorld::Nav().LastError();
    EXPECT_EQ(World::GetTownCount(), 0) << "no towns over empty navigation data";
    EXPECT_EQ(World::GetHaendlerCount(), 0);
    EXPECT_EQ(session.GetLocalTraderIndex(), NetGame::NoLocalTrader);
    EXPECT_TRUE(SameState(SimRandom::GetWorld(), before));
    EXPECT_FALSE(MissionHandler::Get().IsLoaded());
    EXPECT_EQ(g_Verstecke.count, 2u) << "the hideouts are read all the same";
    EXPECT_NE(session.GetStartWorld(), nullptr) << "the start world stays for the next attempt";
}

// The sample world's archives, mounted as the program mounts them, and its first start world.
class SampleWorldNewGameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedRandom = SimRandom::GetWorld();
        m_savedInfo = g_SaveGameInfo;
        const std::filesystem::path sample = VENDRAL_SAMPLE_WORLD;
        m_container = arc_CreateContainerEx("Sarnoth", 4);
        ASSERT_EQ(arc_AppendArchive(m_container, (sample / "smain.cpr").c_str()), 1);
        ASSERT_EQ(arc_AppendArchive(m_container, (sample / "sloca.cpr").c_str()), 1);
        // The application gets a bare pointer to the container, and the two globals below point at
        // members of this fixture. TearDown has to undo all of these before the members go.
        m_application.SetArchive(m_container);
        NK2dLib::g_pApplication = &m_application;
        NK2dLib::g_pNamedObjectRegistry = &m_registry;
        CCommandTable::Instance().Clear();
        RegisterGameStartCommands(CCommandTable::Instance());
        ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    }
    void TearDown() override
    {
        CCommandTable::Instance().Clear();
        // The resets come first, while application, registry and archives are still in place.
        // After that the globals are set to null, and the application lets go of the container
        // before it is released.
        session.ResetGame();
        NSeaWorld::Nav().Clear();
        MissionHandler::Get().Clear();
        CNamensregister::Get().Clear();
        World::Reset();
        World::StartNewWorld(0);
        NK2dLib::g_pNamedObjectRegistry = nullptr;
        NK2dLib::g_pApplication = nullptr;
        m_application.SetArchive(nullptr);
        arc_ReleaseContainer(m_container);
        SimRandom::GetWorld() = m_savedRandom;
        g_SaveGameInfo = m_savedInfo;
    }

    // A machine's new game from the seed: the start world read afresh, command 79, and then the world's save,
    // its event queue and the world generator's state.
    std::vector<std::uint8_t> NewGame(std::uint32_t seed, std::uint8_t setup = 0)
    {
        // Set before PrepareStart, which provides the start world for the chosen set-up.
        g_SaveGameInfo.setupRecord = setup;
        // What an earlier game left behind must not matter.
        SimRandom::GetWorld().Seed(seed * 31 + 5);
        CNamensregister::Get().Clear();
        session.PrepareStart();
        EXPECT_NE(session.GetStartWorld(), nullptr);
        CommandRecord r = Make(CmdNewGame, seed);
        ExecuteCommand(r);
        CByteWriter out;
        World::Save(out);
        CEreignisListe::Get().Save(out);
        // With the generator's state in the result, two games that look alike but would draw
        // different numbers from here on compare as different.
        const SimRandom& random = SimRandom::GetWorld();
        for (std::uint32_t word : random.GetStateWords())
            out.U32(word);
        out.I32(random.GetUnusedCount());
        return out.Take();
    }

    ArcContainer* m_container = nullptr;
    NK2dLib::CApplication m_application;
    NK2dLib::NamedObjectRegistry m_registry;
    CNewGameSession session;
    SimRandom m_savedRandom;
    SaveGameInfo m_savedInfo;
};

TEST_F(SampleWorldNewGameTest, OneSeedMakesOneWorldOnEveryMachine)
{
    const std::vector<std::uint8_t> first = NewGame(6);
    // These checks look at the world of the first NewGame call, so they must stand before the
    // calls below, which replace it.
    EXPECT_EQ(World::GetTownCount(), session.GetStartWorld()->GetTownCount());
    EXPECT_EQ(World::GetGameTime(), GameSetupTable::StartTick(0));
    EXPECT_EQ(World::GetYear(), 1570);
    EXPECT_TRUE(NSeaWorld::Nav().IsLoaded()) << NSeaWorld::Nav().LastError();
    EXPECT_TRUE(MissionHandler::Get().IsLoaded());
    EXPECT_EQ(session.GetLocalTraderIndex(), NetGame::NoLocalTrader) << "the player's house comes with command 75";
    std::uint32_t convoys = 0;
    for (std::uint16_t k = 0; k < World::GetKonvoiTableSize(); ++k)
        convoys += World::GetLiveKonvoi(k) != nullptr;
    EXPECT_GT(convoys, 0u) << "the start convoys";

    EXPECT_EQ(NewGame(6), first) << "the same seed on another machine";
    // 6 and 7 both become 7 once the lowest bit is set, while 8 becomes 9. The helper left the
    // generator seeded with 191 before game 6 and with 222 before game 7, so equal results also
    // show that the earlier state has no influence.
    EXPECT_EQ(NewGame(7), first) << "the lowest bit of the seed is set before seeding";
    EXPECT_NE(NewGame(8), first);
}

// A town-to-town route is saved without its points; the load searches it again once the world's towns and
// navigation data are back.
TEST_F(SampleWorldNewGameTest, ALoadedGameKeepsItsConvoysTownToTownRoutes)
{
    NewGame(6);
    ASSERT_TRUE(NSeaWorld::Nav().IsLoaded()) << NSeaWorld::Nav().LastError();
    ASSERT_GE(World::GetTownCount(), 2);
    CKonvoi* convoy = nullptr;
    for (std::uint16_t k = 0; k < World::GetKonvoiTableSize() && convoy == nullptr; ++k)
        convoy = World::GetLiveKonvoi(k);
    ASSERT_NE(convoy, nullptr);
    // The convoy pointer can't be used after ResetGame, so the convoy is found again by its index.
    const std::uint16_t index = convoy->index;
    CRoutePoints points(2);
    points.Append(World::GetStadt(0)->WholePosition());
    points.Append(World::GetStadt(1)->WholePosition());
    convoy->SetRoute(points);
    ASSERT_NE(convoy->route, nullptr);
    ASSERT_FALSE(convoy->routeOwned) << "the route of the town pair, which the save does not write";
    ASSERT_EQ(convoy->fromTown, 0);
    ASSERT_EQ(convoy->toTown, 1);
    // A copy of the points, because the route they come from belongs to the world that is reset
    // below.
    const CRoutePoints live(*convoy->route);
    ASSERT_GE(live.Count(), 2);

    CByteWriter image;
    session.SerializeGame(image);
    session.ResetGame();
    CByteReader in(image.Data());
    session.ParseGame(in, 1);
    // The load must use up the whole image; bytes left over would mean that reading and writing
    // disagree.
    EXPECT_TRUE(in.AtEnd());

    const CKonvoi* loaded = World::GetLiveKonvoi(index);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->route, nullptr);
    EXPECT_EQ(loaded->fromTown, 0);
    EXPECT_EQ(loaded->toTown, 1);
    // An ASSERT, because the loop below indexes the loaded route with the live route's count.
    ASSERT_EQ(loaded->route->Count(), live.Count());
    for (std::int32_t i = 0; i < live.Count(); ++i)
        EXPECT_TRUE((*loaded->route)[i] == live[i]) << i;
    // A fresh world's free ship slots are put in their unused state by the first load; from then on a load and a
    // save give back the bytes they came from.
    CByteWriter first;
    World::Save(first);
    CByteWriter image2;
    session.SerializeGame(image2);
    session.ResetGame();
    CByteReader in2(image2.Data());
    session.ParseGame(in2, 1);
    ASSERT_NE(World::GetLiveKonvoi(index)->route, nullptr);
    CByteWriter again;
    World::Save(again);
    EXPECT_TRUE(again.Data() == first.Data());
}

TEST_F(SampleWorldNewGameTest, TheLaterStartWorldsStartAtTheirOwnTick)
{
    for (std::uint8_t setup : {4, 8, 12})
    {
        // The cast makes the set-up print as a number; a std::uint8_t would be printed as a
        // character.
        SCOPED_TRACE(testing::Message() << "set-up " << int(setup));
        NewGame(41, setup);
        EXPECT_EQ(World::GetGameTime(), GameSetupTable::StartTick(GameSetupTable::Get(setup).era));
        EXPECT_EQ(World::GetTownCount(), session.GetStartWorld()->GetTownCount());
    }
}

TEST_F(SampleWorldNewGameTest, TheHostsStartEndsWithThePlayersHouseAfterThePrerun)
{
    // Replaces the start commands from SetUp with the full game commands, because this test goes
    // from the host's start command through the queue to the player's house.
    CCommandTable::Instance().Clear();
    RegisterGameCommands(CCommandTable::Instance());
    session.SetWorld(nullptr); // the game's own world behind the session
    g_SaveGameInfo.setupRecord = 2; // Frankreich in 1570
    g_SaveGameInfo.firstName = u"Jean";
    g_SaveGameInfo.houseName = u"Ango";
    // A fixed seed for the C-style generator keeps the run repeatable.
    NWin32::SRand(1);
    CommandRecord start = Make(SysCmdStartGame);
    session.EnqueueCommand(start);
    session.PumpCommands();
    session.PumpCommands();
    ASSERT_GT(World::GetTownCount(), 0) << "the new game ran";
    // Taken before the loop below, whose PrerunProgress calls move the game time on.
    const GameTime startTick = World::GetGameTime();
    EXPECT_EQ(startTick, GameSetupTable::StartTick(0));

    std::uint32_t frames = 0;
    // PrerunProgress stands first because the call itself steps the pre-run; the trader is asked
    // for once it reports 50. The frame count stops a start that doesn't finish: after 200 pumps
    // the test against 200 fails and still increments, so the message then says 201.
    while (!(session.PrerunProgress() == 50 && session.GetPlayerTrader() != nullptr) && frames++ < 200)
        session.PumpCommands();
    ASSERT_NE(session.GetPlayerTrader(), nullptr) << "after " << frames << " frames";
    EXPECT_EQ(World::GetGameTime(), startTick + NetGame::PrerunLengthDefault);
    const CHaendler& house = *session.GetPlayerTrader();
    const GameSetup& setup = GameSetupTable::Get(2);
    EXPECT_EQ(house.clientNumber, 0);
    EXPECT_EQ(house.homeNation, setup.nation);
    // Beyond the house's own nation, its start town must belong to that nation as well.
    EXPECT_EQ(World::GetStadt(static_cast<std::uint8_t>(house.startTown))->nation, setup.nation);
    EXPECT_EQ(g_SaveGameInfo.playerTrader, session.GetLocalTraderIndex());
    std::u16string name;
    // The first argument picks the kind of name: these tests use 0 for first names, 1 for family
    // names and 2 for convoys.
    CNamensregister::Get().GetName(1, house.familyName, name);
    EXPECT_EQ(name, u"Ango");
    std::uint32_t players = 0;
    for (std::uint16_t h = 0; h < World::GetHaendlerCount(); ++h)
        players += World::GetHaendler(h)->IsPlayerHouse() ? 1 : 0;
    EXPECT_EQ(players, 1u) << "one machine, one house";
}

// Each new game starts with an empty name registry, as every other part of a save starts empty: the ninth game of
// one program run names its player's house as the first did, with the ids a machine that never played gives.
TEST_F(SampleWorldNewGameTest, NineNewGamesInOneRunEachNameThePlayersHouse)
{
    CCommandTable::Instance().Clear();
    RegisterGameCommands(CCommandTable::Instance());
    session.SetWorld(nullptr);
    g_SaveGameInfo.setupRecord = 2;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> ids;
    // Nine is the first count that goes past the sixteen custom slots: at two names a game, eight
    // games fill 16 and the ninth would need 18. The loop doesn't clear the registry itself, so
    // the new game has to.
    for (int game = 1; game <= 9; ++game)
    {
        SCOPED_TRACE(testing::Message() << "game " << game);
        const std::u16string first = u"Anne";
        // Gives Bonny1 to Bonny9. The digit is a single character, so this works for up to nine
        // games.
        const std::u16string house = u"Bonny" + std::u16string(1, static_cast<char16_t>(u'0' + game));
        g_SaveGameInfo.firstName = first;
        g_SaveGameInfo.houseName = house;
        // Another seed for each game, while the name ids must stay the same.
        NWin32::SRand(static_cast<unsigned>(game));
        CommandRecord start = Make(SysCmdStartGame);
        session.EnqueueCommand(start);
        session.PumpCommands();
        session.PumpCommands();
        // The game-start screen asks for the pre-run's progress every frame, which steps it on.
        std::uint32_t frames = 0;
        while (!(session.PrerunProgress() == 50 && session.GetPlayerTrader() != nullptr) && frames++ < 200)
            session.PumpCommands();
        const CHaendler* player = session.GetPlayerTrader();
        ASSERT_NE(player, nullptr) << "after " << frames << " frames";
        std::u16string name;
        CNamensregister::Get().GetName(0, player->firstName, name);
        EXPECT_EQ(name, first);
        CNamensregister::Get().GetName(1, player->familyName, name);
        EXPECT_EQ(name, house);
        const CKonvoi* convoy = World::GetLiveKonvoi(player->firstKonvoi);
        ASSERT_NE(convoy, nullptr);
        // The convoy's name contains the house name but need not equal it, hence the search
        // instead of a comparison.
        CNamensregister::Get().GetName(2, convoy->name, name);
        EXPECT_NE(name.find(house), std::u16string::npos) << "the convoy carries the house's name";
        ids.emplace_back(player->firstName, player->familyName);
    }
    ASSERT_EQ(ids.size(), 9u);
    for (const auto& id : ids)
        EXPECT_EQ(id, ids.front()) << "every game numbers its names as the first";
    // The first two of the sixteen custom slots, which first and family names share: first name 111 + 0, family
    // name 103 + 1.
    EXPECT_EQ(ids.front(), (std::pair<std::uint8_t, std::uint8_t>{111, 104}));
}
} // namespace
