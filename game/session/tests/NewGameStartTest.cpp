// The new game of command 79: the reset, the navigation data and hideouts loaded again, and the stop without a
// start world or without navigation data.
#include "CommandTable.h"
#include "CommandTestSupport.h"
#include "GameStartCommands.h"
#include "MissionHandler.h"
#include "NavData.h"
#include "NavWriter.h"
#include "SeaWorld.h"
#include "SessionFakes.h"
#include "SimRandom.h"
#include "StartWorld.h"
#include "Verstecke.h"
#include "World.h"

#include "../../Simulation/tests/LooseDataFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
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

class CNewGameSession : public CTestNetGame
{
public:
    using NetGame::SetStartWorld;
    ~CNewGameSession() override { SetStartWorld(nullptr); }
};

// A start world of one town, as its file would give it.
StartWorld* OneTownStartWorld()
{
    std::vector<std::uint8_t> data(205 + 62, 0);
    data[204] = 1;
    data[205 + 0] = 3; // site
    data[205 + 2] = 1; // nation
    auto* world = new StartWorld;
    EXPECT_TRUE(world->Assign(data.data(), data.size()));
    return world;
}

bool SameState(const SimRandom& a, const SimRandom& b)
{
    return std::equal(a.GetStateWords().begin(), a.GetStateWords().end(), b.GetStateWords().begin()) &&
           a.GetUnusedCount() == b.GetUnusedCount();
}

class NewGameStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedRandom = SimRandom::GetWorld();
        CCommandTable::Instance().Clear();
        RegisterGameStartCommands(CCommandTable::Instance());
        ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
        files.Write("Data/verstecke.ini", "[Positionen]\nAnzahl=2\nPos0=10,12,8\nPos1=30,14,2\n");
        // A game under way, which the new game replaces.
        World::Reset();
        World::SetGameTime(5000);
        World::AddHaendler();
        session.SetLocalTraderIndex(0);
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

    static void WriteNavigationData() { CNavWriter::Write(CNavWriter::FromText(SeaMask).Build(), "."); }

    LooseDataFiles files{"vendral_new_game"};
    CNewGameSession session;
    SimRandom m_savedRandom;
};

TEST_F(NewGameStartTest, WithoutAStartWorldTheNewGameIsAResetWorldWithNavigationDataAndHideouts)
{
    WriteNavigationData();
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
    EXPECT_FALSE(session.StartNewGame(7));
}

TEST_F(NewGameStartTest, MissingNavigationDataStopsTheNewGameBeforeTheWorldIsMade)
{
    // Data of an earlier game: the reset empties it and nothing is there to load again.
    WriteNavigationData();
    ASSERT_TRUE(NSeaWorld::Nav().Load());
    std::filesystem::remove_all("NavData");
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
} // namespace
