// The game start on the session of the program over the sample world: a new game of set-up 0 and a saved game,
// the counter's run with its intervals, the wheel and the music's fade, and the errors that end it.

#include "FrontEndFixture.h"

#include "ByteWriter.h"
#include "CommandRecord.h"
#include "CommandTable.h"
#include "CommandType.h"
#include "GameCommands.h"
#include "GameStartScreen.h"
#include "Haendler.h"
#include "HeadlessTexts.h"
#include "HauptmenuScreen.h"
#include "LzBlockPacker.h"
#include "MissionHandler.h"
#include "NavData.h"
#include "PergamentAllgemeinScreen.h"
#include "SeaWorld.h"
#include "TimerEntry.h"
#include "World.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
class GameStartScreenTest : public FrontEndFixture
{
protected:
    void SetUp() override
    {
        FrontEndFixture::SetUp();
        CCommandTable::Instance().Clear();
        RegisterGameCommands(CCommandTable::Instance());
        World::Reset();
        m_texts = std::make_unique<CHeadlessTexts>(m_application);
        GetNetGame().SetMessageTexts(m_texts.get());
    }
    void TearDown() override
    {
        controller.reset();
        GetNetGame().CloseSession();
        CCommandTable::Instance().Clear();
        NSeaWorld::Nav().Clear();
        MissionHandler::Get().Clear();
        World::Reset();
        GetNetGame().SetMessageTexts(nullptr);
        m_texts.reset();
        FrontEndFixture::TearDown();
    }
    std::unique_ptr<CHeadlessTexts> m_texts;

    // A frame of the program: the session's commands, then the library's frame with its timers.
    void Step(std::uint32_t milliseconds)
    {
        GetNetGame().PumpCommands();
        Frame(milliseconds);
    }
    CGameStartScreen* Start() const
    {
        return Navigator() ? Navigator()->GetGameStart() : nullptr;
    }
    static std::uint32_t Interval(const CGameStartScreen& start)
    {
        return start.GetTimer() ? start.GetTimer()->interval : 0;
    }

    // The progress at each change of the timer's interval (0 while the counter waits), as "progress:interval",
    // frame by frame of the program until the screen goes or the limit.
    std::vector<std::string> RunToTheEnd(int limit)
    {
        std::vector<std::string> changes;
        std::uint32_t last = 0;
        for (int frame = 0; frame < limit && Start(); ++frame)
        {
            GetNetGame().PumpCommands();
            const CGameStartScreen* start = Start();
            if (!start)
                break;
            const std::uint32_t interval = start->IsWaitingForLoad() ? 0 : Interval(*start);
            if (interval != last)
            {
                changes.push_back(std::to_string(start->GetProgress()) + ":" + std::to_string(interval));
                last = interval;
            }
            EXPECT_EQ(start->GetWheelFrame(), (start->GetProgress() / 5) % 5);
            Frame(start->GetTimer() ? start->GetTimer()->interval : 16);
        }
        return changes;
    }

    // The new game of set-up 0 as the new-game screens leave it, from the single-player session on.
    void StartNewGame()
    {
        ASSERT_EQ(HostGame(1, u"SinglePlayerGame"), 1u);
        g_SaveGameInfo.setupRecord = 0;
        g_SaveGameInfo.firstName = u"Anne";
        g_SaveGameInfo.houseName = u"Bonny";
        g_PendingGameKind = 1;
        OpenFrontEnd(10);
        ASSERT_NE(Start(), nullptr);
    }

    // A saved game's file of that version holding only the information block.
    static void WriteSaveOfVersion(const std::string& name, std::uint32_t version)
    {
        CByteWriter image;
        image.U32(version);
        SaveGameInfo().Serialize(image);
        image.Zeros(24);
        const std::vector<std::uint8_t> data = image.Take();
        std::vector<std::uint8_t> packed(data.size() + 4);
        packed.resize(LzBlockPacker().LzPack(data.data(), packed.data(), static_cast<std::uint32_t>(data.size())));
        std::filesystem::create_directories("Save");
        std::ofstream("Save/" + name + ".brq", std::ios::binary)
            .write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
    }
};

TEST_F(GameStartScreenTest, TheMusicFadesWithTheCounterAtDoubleWidth)
{
    struct SCase
    {
        std::uint8_t step;
        std::int32_t progress;
        std::uint32_t volume;
    };
    const SCase cases[] = {{9, 0, 126}, {9, 50, 63}, {9, 99, 1}, {5, 0, 70}, {5, 50, 35}, {5, 99, 0}, {0, 0, 0},
                           {9, 100, 0}};
    for (const SCase& c : cases)
        EXPECT_EQ(CGameStartScreen::MusicFadeVolume(c.step, c.progress), c.volume)
            << "step " << int(c.step) << " at " << c.progress;
}

TEST_F(GameStartScreenTest, ANewGameRunsTheCounterThroughTheRunUpIntoTheGame)
{
    Options::Get().musicVolume = 9;
    StartNewGame();
    EXPECT_EQ(Start()->GetKind(), 1);
    EXPECT_EQ(Navigator()->GetNextMenu(), 11);
    EXPECT_EQ(Interval(*Start()), 200u);
    const std::vector<std::string> changes = RunToTheEnd(5000);
    EXPECT_EQ(Start(), nullptr) << "the counter reached 100";
    // Steps of 200 ms until the world is ready (the sample world is ready long before 31), then the run-up's
    // 50 points at 150 ms, then 50 ms to 100.
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0], "0:200");
    const std::int32_t ready = std::stoi(changes[1]);
    EXPECT_LE(ready, 31);
    EXPECT_EQ(changes[1], std::to_string(ready) + ":150");
    EXPECT_EQ(changes[2], std::to_string(ready + 50) + ":50");
    EXPECT_EQ(std::count(m_music.streamVolumes.begin(), m_music.streamVolumes.end(), 63u) > 0, true);
    EXPECT_EQ(Navigator(), nullptr) << "menu 11 finished the front end";
    EXPECT_EQ(controller->GetInterfaceState(), 7);
    const std::uint32_t trader = GetNetGame().GetLocalTraderIndex();
    const CHaendler* house = World::GetHaendler(static_cast<std::uint16_t>(trader));
    ASSERT_NE(house, nullptr);
    EXPECT_TRUE(house->IsPlayerHouse());
}

TEST_F(GameStartScreenTest, ASavedGameIsLoadedIntoANewSessionAndRunsToTheGame)
{
    StartNewGame();
    RunToTheEnd(5000);
    ASSERT_EQ(Start(), nullptr);
    const std::uint32_t trader = GetNetGame().GetLocalTraderIndex();
    ASSERT_TRUE(SaveGame("frontend"));
    controller->ResetSession();

    g_PendingGameKind = 2;
    g_PendingGameName = "frontend";
    OpenFrontEnd(10);
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(Interval(*Start()), 80u);
    EXPECT_TRUE(Navigator()->IsLoading());
    EXPECT_LT(GetNetGame().GetOwnNumber(), 8u) << "the session of its own";
    const std::vector<std::string> changes = RunToTheEnd(5000);
    EXPECT_EQ(Start(), nullptr);
    // 0 to 20 at 80 ms, the load (whose game-loaded command comes in the next frame), 21 to 40 at 150 ms, then 50.
    EXPECT_EQ(changes, (std::vector<std::string>{"0:80", "21:150", "41:50"}));
    EXPECT_EQ(GetNetGame().GetLocalTraderIndex(), trader);
    EXPECT_EQ(Navigator(), nullptr);
}

TEST_F(GameStartScreenTest, ASaveOfAnOlderVersionEndsInTheLoadMessageThatNamesIt)
{
    WriteSaveOfVersion("older", 501);
    g_PendingGameKind = 2;
    g_PendingGameName = "older";
    OpenFrontEnd(10);
    ASSERT_NE(Start(), nullptr);
    RunToTheEnd(25);
    ASSERT_NE(Start(), nullptr);
    EXPECT_TRUE(Start()->IsErrorShown());
    EXPECT_EQ(Start()->GetTimer(), nullptr);
    EXPECT_EQ(Start()->GetProgress(), 20);
    CPergamentAllgemeinScreen* parchment = controller->GetPergamentDialog();
    ASSERT_NE(parchment, nullptr);
    // The message names the save, so that a player with many knows which one does not load.
    EXPECT_EQ(parchment->GetText(), u"<c>5479\n\"older\"");
    EXPECT_EQ(parchment->GetHeadline(), u"5476");

    // A later game-loaded report and another timer's message change nothing.
    Start()->OnGameLoaded();
    EXPECT_EQ(Start()->GetTimer(), nullptr);
    CTimerMessage other(nullptr, 0xFFFFFFFFu);
    Start()->OnTimer(other);
    EXPECT_EQ(Start()->GetProgress(), 20);
}

TEST_F(GameStartScreenTest, AFailedSessionEndsInTheSessionMessage)
{
    // Kind 1 without a session of its own.
    g_PendingGameKind = 1;
    OpenFrontEnd(10);
    ASSERT_NE(Start(), nullptr);
    Step(200);
    Step(200);
    ASSERT_NE(Start(), nullptr);
    EXPECT_TRUE(Start()->IsErrorShown());
    EXPECT_EQ(Start()->GetProgress(), 1) << "the first tick found the failure";
    ASSERT_NE(controller->GetPergamentDialog(), nullptr);
    EXPECT_EQ(controller->GetPergamentDialog()->GetText(), u"<c>5478");
}

// From the title menu there is no game to return to: the confirmation closes the session and brings the title
// menu back.
TEST_F(GameStartScreenTest, ConfirmingAFailedStartFromTheTitleMenuReturnsToTheTitleMenu)
{
    WriteSaveOfVersion("older", 501);
    g_PendingGameKind = 2;
    g_PendingGameName = "older";
    OpenFrontEnd(10);
    RunToTheEnd(25);
    ASSERT_NE(Start(), nullptr);
    ASSERT_NE(controller->GetPergamentDialog(), nullptr);
    controller->GetPergamentDialog()->okSignal.emit();
    ASSERT_NE(Navigator(), nullptr);
    EXPECT_EQ(Start(), nullptr);
    EXPECT_NE(Navigator()->GetMainMenu(), nullptr);
    EXPECT_GE(GetNetGame().GetOwnNumber(), 8u) << "the session went";
    EXPECT_EQ(controller->GetPergamentDialog(), nullptr);
    EXPECT_NE(controller->GetInterfaceState(), 7);

    // Over a running game the confirmation returns to it.
    controller->CloseMenuNavigator();
    OpenFrontEnd(0);
    Navigator()->SetInGame(true);
    Navigator()->ShowMenu(10);
    ASSERT_NE(Start(), nullptr);
    RunToTheEnd(25);
    ASSERT_NE(Start(), nullptr);
    controller->GetPergamentDialog()->okSignal.emit();
    EXPECT_EQ(Navigator(), nullptr) << "menu 11";
}

// A session that fails while the counter waits for the game-loaded command is still reported.
TEST_F(GameStartScreenTest, ASessionFailingWhileTheCounterWaitsIsReported)
{
    ASSERT_EQ(HostGame(1, u"SinglePlayerGame"), 1u);
    g_PendingGameKind = 1;
    OpenFrontEnd(10);
    ASSERT_NE(Start(), nullptr);
    // The start command never runs: the counter stops at 31 and waits.
    for (int tick = 0; tick < 40 && !Start()->IsWaitingForLoad(); ++tick)
        Frame(200);
    ASSERT_TRUE(Start()->IsWaitingForLoad());
    EXPECT_EQ(Start()->GetProgress(), 31);
    Frame(200);
    EXPECT_EQ(Start()->GetProgress(), 31) << "waiting moves nothing";
    EXPECT_FALSE(Start()->IsErrorShown());
    GetNetGame().CloseSession();
    Frame(200);
    EXPECT_TRUE(Start()->IsErrorShown());
    EXPECT_EQ(Start()->GetProgress(), 31);
}
} // namespace
