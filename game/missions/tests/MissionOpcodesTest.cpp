/*
 * Runs short programs of numbered mission instructions against a small world and checks what they
 * leave in the program's variables and in the world. A test hands a list of opcodes and operands
 * to Run, which wraps it into a program, starts it through the handler and returns the instance,
 * whose results are read from variable 20 upward. RunTable does the same for a list of rows and
 * rebuilds the world before each one. World, message list, event queue and random generator are
 * global, so seeding, set-up and recorder objects have to be in place before Run is called. A
 * second fixture puts a convoy on top of the same world.
 */
#include "ByteWriter.h"
#include "Captain.h"
#include "EreignisListe.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "InGameController.h"
#include "Kontor.h"
#include "Konvoi.h"
#include "MissionTestSupport.h"
#include "NPC.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "Nation.h"
#include "NetGame.h"
#include "SaveGameInfo.h"
#include "Schiff.h"
#include "Seamarker.h"
#include "SimRandom.h"
#include "SituationSoundPlayer.h"
#include "Stadt.h"
#include "UPReport.h"

#include "../../Simulation/tests/NullController.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{
using Code = std::vector<std::pair<std::uint32_t, std::vector<MissionOperand>>>;

// One row of RunTable. std::nullopt in results expects that no instance is left after the start;
// an empty vector expects a living instance but compares no variable, as the "mission byte" row
// does. Variables past the end of results are not compared, so a row may write more of them than
// it lists: "negative condition" writes 20 to 23 and checks 20 alone.
struct Case
{
    const char* name;
    Code code;
    // Variables 20, 21, ... after the code ran; none when the instance aborted.
    std::optional<std::vector<std::int32_t>> results;
    // Checks of the world afterwards, when the row changes it.
    std::function<void()> check = {};
};

// 1.0 in 16.16 fixed point. 25 * One + One / 2 is therefore 25.5, stored as 1671168, and a reward
// of 3 * One + 40 has 3 in its upper and 40 in its lower 16 bits.
constexpr std::int32_t One = 65536;

// A network game that records what the missions post, with its local trader and session mode set by the test.
class CRecordingNetGame : public NetGame
{
public:
    // The object makes itself the current net game for as long as it lives, so a test declares it
    // before the Run whose posts it wants to see. The destructor sets the current game to null
    // rather than back to an earlier one; two of these alive at once would leave none after the
    // first is gone.
    CRecordingNetGame() { SetNetGame(this); }
    ~CRecordingNetGame() override { SetNetGame(nullptr); }
    // Keeps kind, trader and the last value and drops the two values between them, so expected
    // entries have three numbers: opcode 403 with operands 1 and 77 is recorded as {4, 1, 77}.
    void PostMessage(std::uint8_t kind, std::uint8_t trader, std::uint32_t, std::uint32_t, std::uint32_t v) override
    {
        messages.push_back({kind, trader, v});
    }
    // Notifications are recorded whole, in the order of the parameters, which makes an expected
    // entry four numbers long.
    void PostNotification(std::uint8_t kind, std::uint32_t a, std::uint32_t b, std::uint32_t c) override
    {
        notifications.push_back({kind, a, b, c});
    }
    void Pause() override { ++pauses; }
    void Resume() override { ++resumes; }
    // Switches between a network session and a local one. The opcodes that read the screen depend
    // on it: in a network session they write 0 even when a controller exists.
    void Network(bool on) { SetSessionMode(on ? SessionNetwork : SessionLocal); }

    std::vector<std::vector<std::uint32_t>> messages;
    std::vector<std::vector<std::uint32_t>> notifications;
    int pauses = 0;
    int resumes = 0;
};

// Writes each interface call down as a word, with its flag as 1 or 0, so that one comparison of
// the list checks the calls, their arguments and their order. The tests do no more than create one
// to make the opcodes find a controller.
class CRecordingController : public CNullController
{
public:
    void OpenTutorial() override { calls.push_back("open"); }
    void CloseTutorial() override { calls.push_back("close"); }
    void ShowTutorialElement(bool on) override { calls.push_back(on ? "element 1" : "element 0"); }
    void EnableTutorialPrevButton(bool on) override { calls.push_back(on ? "prev 1" : "prev 0"); }
    void EnableTutorialNextButton(bool on) override { calls.push_back(on ? "next 1" : "next 0"); }
    void ShowPauseScreen() override { calls.push_back("pause"); }
    // Gives a fixed point whose two numbers differ and are not 0, so that swapped or unwritten
    // results of opcode 377 show up in the test.
    void GetSeaChartScreenPos(std::uint32_t, std::int32_t& x, std::int32_t& y) override
    {
        x = 321;
        y = 123;
    }
    std::vector<std::string> calls;
};

// Puts itself into the global player pointer on construction and clears the pointer on
// destruction. Before it is created the sound opcodes find no player, which the sound test uses
// for its first half.
class CRecordingSounds : public SituationSoundPlayer
{
public:
    CRecordingSounds() { g_pSituationSoundPlayer = this; }
    ~CRecordingSounds() override { g_pSituationSoundPlayer = nullptr; }
    // The call is recorded before the name is judged, so an empty name still leaves the entry
    // "play " although the result is false.
    bool PlayScriptMusic(const std::string& file) override
    {
        calls.push_back("play " + file);
        return !file.empty();
    }
    void BeginScriptMusic() override { calls.push_back("begin"); }
    void EndScriptMusic() override { calls.push_back("end"); }
    std::int32_t PlayBattleSound(std::uint32_t, std::uint32_t, std::uint32_t) override { return -2; }
    void PlayBoardingSound(std::uint32_t) override {}
    std::vector<std::string> calls;
};
} // namespace

// A small world: two player traders (0 and 2) and a computer house (1), three towns of nations 0, 0 and 1, a
// governor in town 0 and a trading post of trader 0 in town 0.
class MissionOpcodesTest : public MissionTest
{
protected:
    // Builds the world in order of dependence: traders before their statistics, and traders and
    // towns before the trading post that joins trader 0 to town 0. RunTable calls this again for
    // every row, so anything a row relies on must be set here or in prepare, not once in the test
    // body.
    void SetUp() override
    {
        MissionTest::SetUp();
        AddTraders({HAENDLER_KIND_PLAYER, HAENDLER_KIND_TOWN_HOUSE, HAENDLER_KIND_PLAYER});
        for (std::uint16_t t = 0; t < 3; ++t)
        {
            // Home nation 0 matters to the reputation rows: nation 0 is the home nation of trader
            // 0 and has a floor there, while nation 1 is foreign to him.
            Trader(t).homeNation = 0;
            Trader(t).money = 1000;
        }
        World::GetHaendler(0)->CreateStatistics();
        AddThreeTowns();
        // The four thresholds differ from each other, so a row reading one of them proves which
        // index was used: index 3 of ware 2 gives 400.
        for (std::uint8_t t = 0; t < 3; ++t)
            for (std::size_t w = 0; w < 20; ++w)
                Town(t).thresholds[w] = {100, 200, 300, 400};
        // The first person made in the fresh world has index 0, the number the "governor" row
        // expects. His nation is 1 although town 0 belongs to nation 0, so a reward credited
        // through him can be told from one credited through the town.
        governor = World::AddNPC();
        World::GetNPC(governor)->nation = 1;
        World::GetStadt(0)->governor = governor;
        World::GetKontor(0, 0, true);
        Trader(0).kontorRights |= 1;
        // Towns 0 and 1 are the two towns of nation 0, so its supply level for ware 2 comes out as
        // (250 + 50) / 2 = 150.
        Town(0).stock.amount[2] = 250;
        Town(1).stock.amount[2] = 50;
        // Consumption is the ware's number and production twice that, so a result tells both the
        // ware and the table it came from: production of ware 3 is 6, and consumption of wares 10
        // to 14 adds up to 10 + 11 + 12 + 13 + 14 = 60.
        for (std::uint32_t w = 0; w < 20; ++w)
        {
            World::GetNation(0)->consumption[w] = w;
            World::GetNation(0)->production[w] = 2 * w;
        }
        // Runs last so that it can overwrite the common values. A test assigns it after the
        // framework's own set-up has passed, so it takes effect through the set-ups that RunTable
        // makes.
        if (prepare)
            prepare();
    }

    // Wraps the code into a program of 32 variables and starts it. Variables 20 to 31 can hold
    // results, and an operand naming 32 aborts the instance. The closing opcode 9 makes the
    // program wait, so the instance is still there to be read. Null comes back both when the
    // handler refuses the start (65535) and when the instance ended while it ran. The offer type
    // and first are passed on for tests that need a giver.
    MissionInstance* Run(const Code& code, std::uint32_t offerType = 0, std::int16_t first = 0)
    {
        // Each call takes a fresh program id, beginning at 101, so that several runs in one test
        // do not replace each other's programs. Tests adding programs of their own use ids well
        // above the ones reached here.
        CMissionAssembler p = Program(++m_id);
        p.Variables(32).OfferType(offerType);
        for (const auto& [op, operands] : code)
            p.Op(op, operands);
        p.Op(9);
        Add(p);
        const std::uint16_t slot = handler.StartMission(first, 255, static_cast<std::uint16_t>(m_id));
        return slot == 65535 ? nullptr : At(slot);
    }

    // Every row gets a world of its own: the one standing is torn down and SetUp, which is
    // virtual, builds that of the actual fixture. A row can therefore spend money or stock without
    // touching the next one.
    void RunTable(const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
        {
            TearDown();
            SetUp();
            MissionInstance* instance = Run(c.code);
            // A wrong outcome here ends the whole table, since the assertion returns from
            // RunTable, while a wrong variable below is reported and the later rows still run.
            ASSERT_EQ(instance != nullptr, c.results.has_value()) << c.name;
            if (instance != nullptr)
            {
                for (std::size_t i = 0; i < c.results->size(); ++i)
                    EXPECT_EQ(instance->variables[20 + i], (*c.results)[i]) << c.name << ", variable " << 20 + i;
            }
            if (c.check)
                c.check();
        }
    }

    // Static, so that the check of a row can call it from a lambda without a capture. The result
    // is dereferenced at once: the index must be that of an existing trader or town.
    static CHaendler& Trader(std::uint16_t t) { return *World::GetHaendler(t); }
    static CStadt& Town(std::uint8_t t) { return *World::GetStadt(t); }

    std::uint16_t governor = 0;
    std::uint32_t m_id = 100;
    // Runs at the end of every set-up, for what a table needs beyond the common world.
    std::function<void()> prepare;
};

// Some rows show how operands are cut. 70000 is 65536 + 4464, so the reward counts 4464 and is
// capped at 3500. A reputation change of 200 is the signed byte -56: 60 - 56 = 4 towards nation 1,
// whereas the home nation's 18 - 56 = -38 ends at 21. Post index 256 has the low byte 0 and finds
// post 0. The mission counter gets 1 from opcode 336 and 2 from the low half of 0x10002, together
// 3.
TEST_F(MissionOpcodesTest, Traders)
{
    // The letter of marque row asks twice. The first request, with no reputation, is refused and
    // costs nothing; after 10 points the second is granted, and the money read last is 1000 - 100
    // = 900. In the row "zeros" variable 21 is set to 7 beforehand, so its 0 can only come from
    // the opcode.
    RunTable({
        {"money", {{119, {Imm(0), Imm(20)}}}, {{1000}}},
        {"money of an invalid trader", {{119, {Imm(9), Imm(20)}}}, {{0}}},
        {"pay takes money without a check", {{116, {Imm(0), Imm(-5000)}}, {119, {Imm(0), Imm(20)}}}, {{-4000}}},
        {"can afford", {{260, {Imm(0), Imm(1000), Imm(20)}}, {260, {Imm(0), Imm(1001), Imm(21)}}}, {{1, 0}}},
        {"rank", {{114, {Imm(0), Imm(20)}}, {114, {Imm(-1), Imm(21)}}}, {{0, -1}}},
        {"reward at rank 0 keeps the low 16 bits",
         {{118, {Imm(0), Imm(3 * One + 40)}}, {154, {Imm(0), Imm(20)}}},
         {{40}}},
        {"reward of 70000 gives 4464 base points, capped",
         {{118, {Imm(0), Imm(70000)}}, {154, {Imm(0), Imm(20)}}},
         {{3500}}},
        {"reward without a giver leaves the reputation",
         {{118, {Imm(0), Imm(70000)}}, {152, {Imm(0), Imm(1), Imm(20)}}},
         {{0}}},
        {"reputation of nation 4", {{152, {Imm(0), Imm(4), Imm(20)}}}, {{0}}},
        {"reputation 200 lowers by 56 and clamps",
         {{227, {Imm(0), Imm(1), Imm(60)}}, {227, {Imm(0), Imm(1), Imm(200)}}, {152, {Imm(0), Imm(1), Imm(20)}}},
         {{4}}},
        {"a home-nation player ends at 21",
         {{227, {Imm(0), Imm(0), Imm(18)}}, {227, {Imm(0), Imm(0), Imm(200)}}, {152, {Imm(0), Imm(0), Imm(20)}}},
         {{21}}},
        {"reputation in town", {{227, {Imm(0), Imm(1), Imm(30)}}, {151, {Imm(0), Imm(2), Imm(20)}}}, {{30}}},
        {"letter of marque needs 10 points",
         {{262, {Imm(0), Imm(1), Imm(2), Imm(100)}},
          {233, {Imm(0), Imm(1), Imm(2), Imm(20)}},
          {227, {Imm(0), Imm(1), Imm(10)}},
          {262, {Imm(0), Imm(1), Imm(2), Imm(100)}},
          {233, {Imm(0), Imm(1), Imm(2), Imm(21)}},
          {119, {Imm(0), Imm(22)}}},
         {{0, 1, 900}}},
        {"post in town by a byte index",
         {{344, {Imm(256), Imm(0), Imm(20)}}, {344, {Imm(0), Imm(1), Imm(21)}}},
         {{1, 0}}},
        {"mission counter", {{336, {Imm(0)}}, {361, {Imm(0), Imm(0x10002)}}, {150, {Imm(0), Imm(20)}}}, {{3}}},
        {"courted person none", {{363, {Imm(0), Imm(20)}}}, {{-1}}},
        {"home nation", {{396, {Imm(0), Imm(20)}}, {396, {Imm(7), Imm(21)}}}, {{0, 4}}},
        {"byte B of an invalid trader", {{192, {Imm(7), Imm(20)}}}, {{-1}}},
        {"statistics flags",
         {{295, {Imm(0), Imm(6)}},
          {294, {Imm(0), Imm(2), Imm(20)}},
          {300, {Imm(0), Imm(2), Imm(21)}},
          {294, {Imm(1), Imm(2), Imm(22)}}},
         {{1, 0, 0}}},
        {"first convoy none", {{236, {Imm(0), Imm(20)}}}, {{-1}}},
        {"zeros",
         {{2, {Imm(7), Imm(21)}}, {155, {Imm(0), Imm(21)}}, {247, {Imm(0), Imm(0), Imm(0), Imm(20)}}},
         {{0, 0}}},
        {"result past the variables aborts", {{119, {Imm(0), Imm(32)}}}, std::nullopt},
    });
}

TEST_F(MissionOpcodesTest, AGovernorsRewardChangesTheReputationByTheLowByte)
{
    // 70000 has the low byte 0x70: 112 points, clamped to 60.
    Trader(0).reputation[1] = FixedPoint16::FromInt(0);
    // Offer type 2 with the governor as giver is what leads the reward to nation 1, his nation.
    // The table's row without a giver makes the same reward and leaves that reputation at 0.
    MissionInstance* instance =
        Run({{118, {Imm(0), Imm(70000)}}, {152, {Imm(0), Imm(1), Imm(20)}}}, 2, static_cast<std::int16_t>(governor));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[20], 60);
    // At rank 4 the factor is 3: 10 points become 30.
    Trader(2).rankPoints = FixedPoint16::FromInt(200);
    // The reward is added to the points already there, 200 + 10 * 3 = 230, which is far enough
    // under the cap of 3500 for the factor to show.
    instance = Run({{118, {Imm(2), Imm(10)}}, {154, {Imm(2), Imm(20)}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[20], 230);
}

// A second generator with the same seed runs beside the world's one. As long as both give the same
// next number, the opcode has drawn exactly as often as the test did on the copy, which is how the
// number of draws is checked here and in later tests.
TEST_F(MissionOpcodesTest, RandomPlayerTrader)
{
    // Two player traders: one draw of the world generator.
    SimRandom::GetWorld().Seed(77);
    SimRandom copy;
    copy.Seed(77);
    MissionInstance* instance = Run({{107, {Imm(20)}}});
    ASSERT_NE(instance, nullptr);
    // The draw picks among the player traders in table order: an even number gives trader 0, an
    // odd one trader 2, because the computer house at index 1 is not counted.
    EXPECT_EQ(instance->variables[20], copy.Next() % 2 == 0 ? 0 : 2);
    // The comparison itself takes one number from each generator, so the two stay in step for the
    // case that follows.
    EXPECT_EQ(SimRandom::GetWorld().Next(), copy.Next());

    // One player trader: returned without a draw.
    Trader(2).kind = HAENDLER_KIND_TOWN_HOUSE;
    instance = Run({{107, {Imm(20)}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[20], 0);
    EXPECT_EQ(SimRandom::GetWorld().Next(), copy.Next());

    // None: -1.
    Trader(0).kind = HAENDLER_KIND_TOWN_HOUSE;
    instance = Run({{107, {Imm(20)}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[20], -1);
}

// Rows with several opcodes follow one value through the world. Stock 50 less 80 stops at 0
// instead of -30. -3 stored in a byte reads 253. Situation 0x40 is found with the mask 0x41, so
// one common bit is enough. Nation 4 counts as all nations in opcode 288, 2 + 1 = 3 towns, but has
// 0 towns of its own in opcode 184.
TEST_F(MissionOpcodesTest, Towns)
{
    // Invalid towns, nations and wares do not abort the program; they give a fixed answer that
    // differs by opcode, -1 for some and 0 for others. Where the answer is 0, the row for the
    // invalid town's 8.8 value first puts 5 into the variable to prove that the opcode wrote it.
    RunTable({
        {"town count", {{157, {Imm(20)}}}, {{3}}},
        {"position", {{327, {Imm(1), Imm(20), Imm(21)}}}, {{200, 100}}},
        {"stock of ware 20", {{183, {Imm(0), Imm(20), Imm(20)}}}, {{-1}}},
        {"stock never below 0",
         {{182, {Imm(0), Imm(3), Imm(50)}},
          {182, {Imm(0), Imm(3), Imm(-80)}},
          {183, {Imm(0), Imm(3), Imm(20)}},
          {182, {Imm(0), Imm(4), Imm(30)}},
          {183, {Imm(0), Imm(4), Imm(21)}}},
         {{0, 30}}},
        {"threshold of ware 19",
         {{298, {Imm(0), Imm(19), Imm(0), Imm(20)}}, {298, {Imm(0), Imm(2), Imm(3), Imm(21)}}},
         {{-1, 400}}},
        {"first 8.8 value round trip",
         {{388, {Imm(0), Imm(25 * One + One / 2)}}, {386, {Imm(0), Imm(20)}}, {174, {Imm(0), Imm(21)}}},
         {{25 * One + One / 2, 2}}},
        {"8.8 of an invalid town", {{2, {Imm(5), Imm(20)}}, {387, {Imm(9), Imm(20)}}}, {{0}}},
        {"nation", {{144, {Imm(2), Imm(20)}}}, {{1}}},
        {"mission byte",
         {{230, {Imm(0), Imm(-3)}}},
         std::vector<std::int32_t>{},
         [] { EXPECT_EQ(Town(0).spareByte, 253); }},
        {"situation",
         {{351, {Imm(0), Imm(0x40)}},
          {171, {Imm(0), Imm(0x41), Imm(20)}},
          {352, {Imm(0), Imm(0x40)}},
          {171, {Imm(0), Imm(0x40), Imm(21)}}},
         {{1, 0}}},
        {"governor", {{350, {Imm(0), Imm(20)}}, {350, {Imm(1), Imm(21)}}, {350, {Imm(9), Imm(22)}}}, {{0, -1, -1}}},
        {"distance of an invalid town", {{210, {Imm(0), Imm(9), Imm(20)}}}, {{0}}},
        {"nation towns", {{184, {Imm(0), Imm(20)}}, {184, {Imm(1), Imm(21)}}, {184, {Imm(4), Imm(22)}}}, {{2, 1, 0}}},
        {"nation 4 sums the plain town counts", {{288, {Imm(4), Imm(20)}}}, {{3}}},
        {"relation of an invalid nation",
         {{172, {Imm(0), Imm(4), Imm(20)}}, {172, {Imm(4), Imm(0), Imm(21)}}},
         {{-1, -1}}},
        {"relation 4 stores 1",
         {{349, {Imm(0), Imm(1), Imm(4), Imm(0)}}, {172, {Imm(0), Imm(1), Imm(20)}}, {172, {Imm(1), Imm(0), Imm(21)}}},
         {{1, 1}}},
        {"statistic index 20 mode 2 sums 10 to 14", {{196, {Imm(0), Imm(0), Imm(2), Imm(20), Imm(20)}}}, {{60}}},
        {"statistic mode -1 leaves -1", {{196, {Imm(0), Imm(1), Imm(-1), Imm(20), Imm(20)}}}, {{-1}}},
        {"statistic entry",
         {{196, {Imm(0), Imm(1), Imm(0), Imm(3), Imm(20)}}, {366, {Imm(0), Imm(19), Imm(21)}}},
         {{6, -1}}},
        {"supply level", {{197, {Imm(0), Imm(2), Imm(20)}}, {197, {Imm(0), Imm(20), Imm(21)}}}, {{150, -1}}},
        {"supply level without towns", {{197, {Imm(2), Imm(2), Imm(20)}}}, {{0}}},
        {"trading post",
         {{310, {Imm(0), Imm(0), Imm(20)}},
          {310, {Imm(0), Imm(1), Imm(21)}},
          {310, {Imm(0), Imm(-1), Imm(22)}},
          {310, {Imm(9), Imm(0), Imm(23)}}},
         {{0, -1, 0, -1}}},
        {"post town", {{313, {Imm(0), Imm(20)}}, {313, {Imm(-1), Imm(21)}}}, {{0, -1}}},
        {"post stock", {{315, {Imm(0), Imm(2), Imm(-5), Imm(0)}}, {347, {Imm(0), Imm(2), Imm(20)}}}, {{0}}},
        {"business ratio without a business", {{153, {Imm(0), Imm(0), Imm(3), Imm(20)}}}, {{100}}},
        {"prices of an invalid town", {{401, {Imm(9), Imm(0), Imm(0), Imm(10), Imm(20)}}}, {{0}}},
    });
}

// The relation is stored on both sides, so both are preset to 2 and the opcode then asks for 2
// again. What differs is its last operand: 1 sets the alliance bit beside the value, 0 takes it
// away and leaves the plain 2.
TEST_F(MissionOpcodesTest, AnUnchangedRelationChangesOnlyTheAllianceBits)
{
    World::GetNation(0)->relations[1] = 2;
    World::GetNation(1)->relations[0] = 2;
    // Adding a message would take the first free record and move this head, so an unchanged head
    // shows that none was added.
    const std::uint16_t before = CNachrichtenListe::Get().GetFreeHead();
    ASSERT_NE(Run({{349, {Imm(0), Imm(1), Imm(2), Imm(1)}}}), nullptr);
    EXPECT_EQ(World::GetNation(0)->relations[1], 2 | CNation::AllianceBit);
    EXPECT_EQ(World::GetNation(1)->relations[0], 2 | CNation::AllianceBit);
    EXPECT_EQ(CNachrichtenListe::Get().GetFreeHead(), before) << "no relation message";
    ASSERT_NE(Run({{349, {Imm(0), Imm(1), Imm(2), Imm(0)}}}), nullptr);
    EXPECT_EQ(World::GetNation(0)->relations[1], 2);
}

TEST_F(MissionOpcodesTest, WorldTime)
{
    // Set through prepare and not directly, because RunTable rebuilds the world before each row
    // and a time set here would be lost. At 1000 ticks the frame clock reads 120000, that is 120
    // milliseconds a tick.
    prepare = [] { World::SetGameTime(1000); };
    RunTable({
        {"game time", {{100, {Imm(20)}}}, {{1000}}},
        {"the frame clock is the game time in milliseconds", {{101, {Imm(20)}}}, {{120000}}},
        {"no game end queued", {{399, {Imm(20)}}}, {{0}}},
        {"report count", {{198, {Imm(20)}}}, {{0}}},
        {"invalid report",
         {{199, {Imm(0), Imm(20), Imm(21), Imm(22), Imm(23), Imm(24), Imm(25)}}},
         {{-1, -1, -1, -1, -1, -1}}},
        {"travel days to an invalid town", {{128, {Imm(0), Imm(9), Imm(65535), Imm(20)}}}, {{-1}}},
        {"pick with min above max", {{127, {Imm(0), Imm(5), Imm(2), Imm(2), Imm(20)}}}, {{-1}}},
        {"travel time to an invalid town", {{284, {Imm(0), Imm(9), Imm(1), Imm(20)}}}, {{-1}}},
        {"marker position of none", {{268, {Imm(3), Imm(20), Imm(21)}}}, {{-1, -1}}},
        {"hideout position of none", {{319, {Imm(0), Imm(20), Imm(21)}}}, {{-1, -1}}},
    });
}

TEST_F(MissionOpcodesTest, TheWorldIndexIsTheHeadOfTheNamedPiratesChain)
{
    MissionInstance* instance = Run({{296, {Imm(20)}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[20], -1) << "an empty chain's 65535 reads as -1";

    // Two named pirates: the later one heads the chain, and the next-of-owner row walks on to the first.
    std::uint16_t pirates[2] = {};
    // Each convoy is made as a mission convoy and then changed to the named-pirate kind; it is
    // that change which links it at the head of the chain.
    for (std::uint16_t& k : pirates)
    {
        k = World::AddKonvoi(100, 100, 255, 255, World::AddSchiff(255, 255, SCHIFF_BRIGG), CONVOY_MISSION);
        World::SetKonvoiKind(k, CONVOY_UNIQUE_PIRATE);
    }
    // An ordinary pirate made after the two named ones: if he were linked into the same chain, he
    // would be its head and the first result would be his index.
    World::SetKonvoiKind(World::AddKonvoi(100, 100, 255, 255, World::AddSchiff(255, 255, SCHIFF_BRIGG), CONVOY_MISSION),
                         CONVOY_PIRATE);
    // Each step feeds the next through a variable: 296 gives the head, 237 its follower, and a
    // second 237 the end of the chain as -1. Expected are the second pirate, the first, then -1.
    instance = Run({{296, {Imm(20)}}, {237, {Var(20), Imm(21)}}, {237, {Var(21), Imm(22)}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[20], pirates[1]);
    EXPECT_EQ(instance->variables[21], pirates[0]);
    EXPECT_EQ(instance->variables[22], -1);
}

TEST_F(MissionOpcodesTest, TheSpecialChainCountsThePiratesAndTheMissionsPirateFleets)
{
    // The variable holds 7 first, so the 0 of an empty chain is seen to be written and not left
    // over.
    MissionInstance* instance = Run({{2, {Imm(7), Imm(20)}}, {391, {Imm(20)}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[20], 0);

    const auto ship = [] { return World::AddSchiff(255, 255, SCHIFF_BRIGG); };
    for (int i = 0; i < 2; ++i)
        World::SetKonvoiKind(World::AddKonvoi(100, 100, 255, 255, ship(), CONVOY_MISSION), CONVOY_PIRATE);
    // Made last and with its kind given at creation, so it is the head of the chain that the
    // assertion below looks for. With the two pirates the chain has three members.
    const std::uint16_t fleet = World::AddKonvoi(100, 100, 255, 255, ship(), CONVOY_PLAYER_PIRATE);
    // Neither a named pirate nor a mission convoy is on it.
    World::SetKonvoiKind(World::AddKonvoi(100, 100, 255, 255, ship(), CONVOY_MISSION), CONVOY_UNIQUE_PIRATE);
    World::AddKonvoi(100, 100, 255, 255, ship(), CONVOY_MISSION);
    ASSERT_EQ(World::GetKind38Chain(), fleet);
    instance = Run({{391, {Imm(20)}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[20], 3);

    // A chain that comes round to its head again ends its count instead of the tick.
    std::uint16_t last = fleet;
    // Walks to the last member by looking one convoy ahead, because its link is the one to be bent
    // back to the head.
    while (World::GetLiveKonvoi(World::GetLiveKonvoi(last)->nextOfOwner) != nullptr)
        last = World::GetLiveKonvoi(last)->nextOfOwner;
    World::GetLiveKonvoi(last)->nextOfOwner = fleet;
    instance = Run({{391, {Imm(20)}}});
    ASSERT_NE(instance, nullptr);
    // How often a closed chain is counted is left open; the count has to cover the three members
    // and stop by the size of the convoy table, the longest a sound chain could be.
    EXPECT_GE(instance->variables[20], 3);
    EXPECT_LE(instance->variables[20], World::GetKonvoiTableSize());
    // Cuts the ring open again, so that whatever walks the chain after this finds an end.
    World::GetLiveKonvoi(last)->nextOfOwner = World::None16;
}

// Bit n of a word stands for nation n. The first word decides before the second: nation 1 is in
// both and gives 2, nation 0 is in the second alone and gives 1, nation 2 is in neither. Nation 17
// must give 0, though 17 modulo 16 is 1 and a wrapped bit number would find nation 1.
TEST_F(MissionOpcodesTest, TheNationStateReadsTheTownsTwoNationWords)
{
    prepare = []
    {
        // Nation 1 in both words, nation 0 in the second only.
        Town(0).nationWords = {0x0002, 0x0003};
    };
    RunTable({
        {"first word", {{355, {Imm(0), Imm(1), Imm(20)}}}, {{2}}},
        {"second word", {{355, {Imm(0), Imm(0), Imm(20)}}}, {{1}}},
        {"neither", {{355, {Imm(0), Imm(2), Imm(20)}}}, {{0}}},
        {"a town whose words are unset", {{355, {Imm(1), Imm(1), Imm(20)}}}, {{0}}},
        {"an invalid town writes 0", {{2, {Imm(7), Imm(20)}}, {355, {Imm(9), Imm(1), Imm(20)}}}, {{0}}},
        {"a negative nation", {{2, {Imm(7), Imm(20)}}, {355, {Imm(0), Imm(-1), Imm(20)}}}, {{0}}},
        {"a bit past the word", {{355, {Imm(0), Imm(17), Imm(20)}}}, {{0}}},
        {"result past the variables aborts", {{355, {Imm(0), Imm(1), Imm(32)}}}, std::nullopt},
    });
}

// The town is saved once with its words as set up and once with all their bits set. Equal bytes
// and an equal size show that the words stay out of the save format, so a change to them cannot
// shift what follows in a saved game.
TEST_F(MissionOpcodesTest, TheTownsNationWordsAddNoSavedByte)
{
    CByteWriter before;
    const std::uint32_t size = Town(0).GetSaveSize();
    Town(0).Save(before);
    Town(0).nationWords = {0xFFFF, 0xFFFF};
    CByteWriter after;
    Town(0).Save(after);
    EXPECT_EQ(Town(0).GetSaveSize(), size);
    EXPECT_EQ(after.Data(), before.Data());
}

TEST_F(MissionOpcodesTest, TheDifficultySettingIsTheFirstByteOfTheChosenSetUp)
{
    // This record is global and not part of the world, so the value found here is put back at the
    // end.
    const std::uint8_t saved = g_SaveGameInfo.setupRecord;
    // The era of set-ups 0, 6, 10 and 13; set-up 13 and set-up 0 differ in difficulty as well.
    const std::pair<std::uint8_t, std::int32_t> rows[] = {{0, 0}, {6, 1}, {10, 2}, {13, 3}};
    for (const auto& [setup, era] : rows)
    {
        g_SaveGameInfo.setupRecord = setup;
        MissionInstance* instance = Run({{398, {Imm(20)}}});
        ASSERT_NE(instance, nullptr);
        // The set-up number is turned into an int for the message, since an 8-bit value would be
        // printed as a character.
        EXPECT_EQ(instance->variables[20], era) << "set-up " << int{setup};
    }
    g_SaveGameInfo.setupRecord = saved;
}

TEST_F(MissionOpcodesTest, AMarkerIsTriggeredWhenAConvoyReachesIt)
{
    // The event code asks for the marker of a trigger event; the main code places a marker known to all and asks
    // at once.
    CMissionAssembler p;
    // The event code compares variable 4 with 0x100 and jumps to the end when they differ, so
    // other events, the start among them, leave variable 24 alone. For the trigger event variable
    // 5 holds the marker, and the answer of opcode 376 is kept in 24. The main code writes 20 and
    // 21, so the two parts do not disturb each other.
    p.Id(500).Variables(32).Event("event").Main("main");
    p.Label("event").Op(0, {Var(4), Imm(2), Imm(0x100), Imm(25)}).Op(10, {Var(25), To("done")});
    p.Op(376, {Var(5), Imm(24)}).Label("done").Op(9);
    p.Label("main").Op(408, {Imm(3), Imm(100), Imm(100), Imm(9999), Imm(20)}).Op(376, {Var(20), Imm(21)}).Op(9);
    Add(p);
    MissionInstance* instance = At(handler.StartMission(0, 255, 500));
    ASSERT_NE(instance, nullptr);
    const std::int32_t marker = instance->variables[20];
    ASSERT_GE(marker, 0);
    EXPECT_EQ(instance->variables[21], 0) << "not reached yet";

    // Two units from the marker at (100, 100), well within the radius of 15 that a marker of kind
    // 3 gets.
    World::AddKonvoi(102, 100, 255, 0, World::AddSchiff(255, 0, SCHIFF_BRIGG), CONVOY_PLAYER);
    // Called directly instead of through a world tick. The event code runs inside this call, so
    // variable 24 can be read on the next line.
    World::GetSeamarker(static_cast<std::uint16_t>(marker))->TickAtSea();
    EXPECT_EQ(instance->variables[24], 1) << "the trigger event sees the marker reached";

    // The marker is gone after its event; its free slot, a negative index and one past the table read 0.
    instance = Run({{2, {Imm(7), Imm(20)}},
                    {376, {Imm(marker), Imm(20)}},
                    {2, {Imm(7), Imm(21)}},
                    {376, {Imm(-1), Imm(21)}},
                    {2, {Imm(7), Imm(22)}},
                    {376, {Imm(World::GetSeamarkerTableSize()), Imm(22)}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[20], 0);
    EXPECT_EQ(instance->variables[21], 0);
    EXPECT_EQ(instance->variables[22], 0);
}

TEST_F(MissionOpcodesTest, AMarkerThatStaysWhenReachedStaysTriggered)
{
    // A treasure whose map bit is clear stays where its owner's convoy reaches it.
    const std::uint16_t id = World::AddSeamarker();
    // The treasure is built by hand: kind 2 at (100, 100), known to trader 0, whose convoy is then
    // put one unit away.
    CSeamarker& treasure = *World::GetSeamarker(id);
    treasure.Init(2, 100, 100, 9999);
    treasure.AddDiscoverer(0);
    World::AddKonvoi(101, 100, 255, 0, World::AddSchiff(255, 0, SCHIFF_BRIGG), CONVOY_PLAYER);
    treasure.TickAtSea();
    // The kind still being 2 shows that the marker is still in its slot after being reached, which
    // makes the 1 read afterwards an answer about a living marker and not about a free slot.
    ASSERT_EQ(treasure.kind, 2);
    MissionInstance* instance = Run({{376, {Imm(id), Imm(20)}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[20], 1);
}

TEST_F(MissionOpcodesTest, TravelTimeCountsSpeed0AsSpeed1)
{
    std::vector<std::uint16_t> distances(9, 0);
    // The table is 3 by 3, row by row, so entry 1 is the way from town 0 to town 1 and entry 3 the
    // way back.
    distances[1] = distances[3] = 300;
    World::SetTownDistances(distances.data());
    MissionInstance* instance = Run({{284, {Imm(0), Imm(1), Imm(0), Imm(20)}},
                                     {284, {Imm(0), Imm(1), Imm(1), Imm(21)}},
                                     {284, {Imm(0), Imm(1), Imm(2), Imm(22)}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[20], instance->variables[21]);
    // 300 units at 9984/65536 a tick: about 1969 ticks, 3.85 days in 16.16.
    EXPECT_EQ(instance->variables[21], NMissionFixed::DivideByInt(NMissionFixed::Divide(300 * One, 9984), 512));
    // With a tolerance of 0 the whole days must be exactly 3; the fraction was checked by the
    // equality before.
    EXPECT_NEAR(instance->variables[21] >> 16, 3, 0);
    // Twice the speed halves the time. One unit of the last fixed-point place is allowed, because
    // the two values are rounded separately.
    EXPECT_NEAR(instance->variables[22], instance->variables[21] / 2, 1);
}

// The opcode seeds its draw with the game time, so the test can work out the first choice itself
// from the same list of 26. It then excludes exactly that town and expects another one. Excluding
// 7, which lies in the gap between 6 and 8, must leave the choice as it was. Times 1 to 197 in
// steps of 7 give 29 different seeds.
TEST_F(MissionOpcodesTest, RandomTownFromTheListNeverGivesTheExcludedTown)
{
    for (GameTime t = 1; t < 200; t += 7)
    {
        World::SetGameTime(t);
        SimRandom first;
        first.Seed(t);
        const std::int32_t drawn =
            std::vector<std::int32_t>{0,  1,  2,  3,  4,  5,  6,  8,  9,  10, 21, 22, 23,
                                      24, 27, 44, 45, 46, 47, 48, 50, 51, 52, 53, 54, 59}[first.Next() % 26];
        MissionInstance* instance = Run({{194, {Imm(drawn), Imm(20)}}, {194, {Imm(7), Imm(21)}}});
        ASSERT_NE(instance, nullptr);
        EXPECT_NE(instance->variables[20], drawn);
        EXPECT_EQ(instance->variables[21], drawn) << "7 is not listed: the first draw stands";
    }
}

// The scheduled event carries the instance's slot at byte 0, the code 3 at byte 2 and the value
// 512 from byte 4 on. Opcode 206 subscribes to the bits 0x30 and 207 takes 0x10 away again, which
// leaves 0x20 on the list.
TEST_F(MissionOpcodesTest, ScheduledEventsAndWorldSubscriptions)
{
    MissionInstance* instance =
        Run({{102, {Imm(5000), Imm(3), Imm(512), Imm(20)}}, {206, {Imm(0x30)}}, {207, {Imm(0x10)}}});
    ASSERT_NE(instance, nullptr);
    const CEreignis* entry = CEreignisListe::Get().GetEntry(static_cast<std::uint16_t>(instance->variables[20]));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->type, EREIGNIS_MISSION_EVENT);
    EXPECT_EQ(entry->due, 5000u);
    EXPECT_EQ(entry->GetU16(0), instance->slotId);
    EXPECT_EQ(entry->GetU8(2), 3);
    EXPECT_EQ(entry->GetU32(4), 512u);
    ASSERT_NE(World::GetFlagListHead(), nullptr);
    EXPECT_EQ(World::GetFlagListHead()->flags, 0x20u);
}

TEST_F(MissionOpcodesTest, Messages)
{
    CRecordingNetGame net;
    // The machine plays trader 2. Opcode 265 is called for traders 0 and 2, and the single
    // notification expected below is the one for trader 2.
    net.SetLocalTraderIndex(2);
    MissionInstance* instance = Run({{320, {Imm(0), Imm(2), Imm(0x1234), Imm(-2), Imm(7), Imm(8), Imm(20)}},
                                     {271, {Imm(0), Imm(1), Imm(1), Imm(1), Imm(9), Imm(21)}},
                                     {373, {Imm(4), Imm(22)}},
                                     {395, {Imm(0), Imm(23)}},
                                     {395, {Imm(9), Imm(24)}},
                                     {265, {Imm(0), Imm(5)}},
                                     {265, {Imm(2), Imm(5)}},
                                     {403, {Imm(1), Imm(77)}}});
    ASSERT_NE(instance, nullptr);
    const CNachricht* message = CNachrichtenListe::Get().GetRecord(static_cast<std::uint16_t>(instance->variables[20]));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->type, 12);
    EXPECT_EQ(message->senderKind, 2);
    // The 16-bit sender 0x1234 is split into two bytes, the low one 0x34 first and the high one
    // 0x12 after it.
    EXPECT_EQ(message->senderA, 0x34);
    EXPECT_EQ(message->senderB, 0x12);
    // The parameter -2 keeps its bit pattern when it is read back as an unsigned number.
    EXPECT_EQ(message->GetU32(0), 0xFFFFFFFEu);
    EXPECT_EQ(message->GetU16(4), 7);
    EXPECT_EQ(message->GetU16(6), 8);
    EXPECT_EQ(instance->variables[21], -1) << "an invalid marker adds nothing";
    const CNachricht* news = CNachrichtenListe::Get().GetRecord(static_cast<std::uint16_t>(instance->variables[22]));
    ASSERT_NE(news, nullptr);
    EXPECT_EQ(news->type, 314);
    EXPECT_EQ(news->parameters[0], 4);
    EXPECT_EQ(instance->variables[23], -1) << "no news of the town";
    EXPECT_EQ(instance->variables[24], -1);
    // 265 only on the machine of trader 2.
    ASSERT_EQ(net.messages.size(), 2u);
    EXPECT_EQ(net.messages[0], (std::vector<std::uint32_t>{0x14, 2, 0xFFFF}));
    EXPECT_EQ(net.messages[1], (std::vector<std::uint32_t>{4, 1, 77}));
    ASSERT_EQ(net.notifications.size(), 1u);
    EXPECT_EQ(net.notifications[0], (std::vector<std::uint32_t>{0x17, instance->slotId, 2, 5}));
}

TEST_F(MissionOpcodesTest, TownNewsOfTypes311And312)
{
    CNachricht message;
    message.type = 312;
    message.senderKind = 0;
    message.parameters[0] = 1;
    // The message is put on the chronicle directly, with town 1 in its first parameter. Opcode 395
    // finds it for town 1 and gives -1 for town 0, which no entry names.
    CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, message);
    MissionInstance* instance = Run({{395, {Imm(1), Imm(20)}}, {395, {Imm(0), Imm(21)}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[20], 1);
    EXPECT_EQ(instance->variables[21], -1);
}

TEST_F(MissionOpcodesTest, TypeSevenMessagesFollowThePoolsRulesForTheTrader)
{
    // -2 is a detached entry, -1 an entry for every trader; neither aborts the mission.
    const std::uint16_t chronicle = CNachrichtenListe::Get().GetChronicleHead();
    ASSERT_NE(Run({{160, {Imm(-2), Imm(5), Imm(3)}}, {160, {Imm(-1), Imm(5), Imm(3)}}}), nullptr);
    const CNachricht* entry = CNachrichtenListe::Get().GetRecord(CNachrichtenListe::Get().GetChronicleHead());
    // The entry for every trader becomes the new head of the chronicle, so a changed head proves
    // that it was linked; its fields are checked after that. The operands 5 and 3 end up as sender
    // and first parameter.
    ASSERT_NE(CNachrichtenListe::Get().GetChronicleHead(), chronicle);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->type, 7);
    EXPECT_EQ(entry->senderA, 5);
    EXPECT_EQ(entry->parameters[0], 3);
}

TEST_F(MissionOpcodesTest, InterfaceOpcodesAreLocalAndSkippedWithoutAController)
{
    CRecordingNetGame net;
    // A local session first, because the opcodes that read the screen give 0 in a network session
    // anyway and the missing controller would not be what is tested.
    net.Network(false);
    // No controller: nothing is called and the results are 0.
    MissionInstance* instance = Run({{328, {Imm(20)}}, {377, {Imm(21), Imm(22)}}, {323, {Imm(1), Imm(1)}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[20], 0);
    EXPECT_EQ(instance->variables[21], 0);
    EXPECT_EQ(instance->variables[22], 0);

    CRecordingController controller;
    controller.mode = 2;
    instance = Run({{328, {Imm(20)}},
                    {377, {Imm(21), Imm(22)}},
                    {323, {Imm(1), Imm(1)}},
                    {324, {Imm(0), Imm(1)}},
                    {323, {Imm(0), Imm(0)}},
                    {410, {Imm(1)}},
                    {410, {Imm(0)}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[20], 1);
    EXPECT_EQ(instance->variables[21], 321);
    EXPECT_EQ(instance->variables[22], 123);
    // The trace of the run: 323 with 1, 1 opens the tutorial and shows its element, 324 with 0, 1
    // sets the two buttons, 323 with 0, 0 closes without a further element call, and 410 with 1
    // shows the pause screen. 410 with 0 adds no call here and is seen in the count of resumes.
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"open", "element 1", "prev 0", "next 1", "close", "pause"}));
    EXPECT_EQ(net.pauses, 1);
    EXPECT_EQ(net.resumes, 1);

    // A network game keeps the machine's view out of the shared variables.
    net.Network(true);
    // The controller is still alive and in the same mode, so the zeros come from the session kind
    // alone.
    instance = Run({{328, {Imm(20)}}, {377, {Imm(21), Imm(22)}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[20], 0);
    EXPECT_EQ(instance->variables[21], 0);
    EXPECT_EQ(instance->variables[22], 0);
}

TEST_F(MissionOpcodesTest, SituationSounds)
{
    // Without a player the sound opcodes do nothing.
    ASSERT_NE(Run({{325, {Imm(1)}}, {329, {}}, {330, {}}}), nullptr);
    CRecordingSounds sounds;
    // The catalogue is empty here: every tutorial entry is an empty name (the shell's tests play real ones).
    ASSERT_NE(Run({{329, {}}, {325, {Imm(1)}}, {330, {}}}), nullptr);
    EXPECT_EQ(sounds.calls, (std::vector<std::string>{"begin", "play ", "end"}));
}

// A convoy of a Linienschiff and a Brigg at sea, owned by trader 0, with a captain.
class MissionConvoyOpcodesTest : public MissionOpcodesTest
{
protected:
    // Adds the convoy after the common world exists, since its owner is trader 0. The Linienschiff
    // founds the convoy and the Brigg joins it afterwards; the newer ship heads the ship list, so
    // opcode 281 gives the Brigg first and 282 leads on to the Linienschiff.
    void SetUp() override
    {
        MissionOpcodesTest::SetUp();
        prepare = nullptr;
        big = World::AddSchiff(255, 0, SCHIFF_LINIENSCHIFF);
        small = World::AddSchiff(255, 0, SCHIFF_BRIGG);
        convoy = World::AddKonvoi(10, 20, 255, 0, big, CONVOY_PLAYER);
        Convoy().AddSchiff(small);
        captain = World::AddCaptain();
        Convoy().AddCaptain(captain);
        // The three skills are all different, so a row reading one of them shows which attribute
        // number stands for which: number 1 gives 4. Their sum is what opcode 257 reports.
        World::GetCaptain(captain)->skill0 = 1;
        World::GetCaptain(captain)->skill1 = 4;
        World::GetCaptain(captain)->skill2 = 2;
        // Maximum and present hull are both 280.0 in 16.16, a ship in full condition. The rows for
        // a condition too high or below 0 expect it to stop at this value and at 0.
        World::GetSchiff(big)->maxHull = 28 * 10 * One;
        World::GetSchiff(big)->hull = 28 * 10 * One;
    }

    CKonvoi& Convoy() { return *World::GetKonvoi(convoy); }

    std::uint16_t big = 0, small = 0, convoy = 0, captain = 0;
};

TEST_F(MissionConvoyOpcodesTest, ConvoysShipsAndCaptains)
{
    // These operands, like the expected indices, are worked out while the table is being built,
    // before RunTable rebuilds the world for its first row. They stay right because each set-up
    // creates ships, convoy and captain in the same order and so gets the same indices; a set-up
    // that varied would break every row.
    const auto c = [this] { return Imm(convoy); };
    const auto b = [this] { return Imm(big); };
    const auto k = [this] { return Imm(captain); };
    // A few rows traced: the attributes are set to -3 and 9 and kept at 0 and 5, so with the
    // untouched 2 the sum is 7. Flags 0x30 less 0x10 leave 0x20. The name code 111 * 256 + 102
    // comes back as 102, its upper part reset to 0. A task added with 3 and 7 is found by both
    // numbers and removed by the 7.
    RunTable({
        {"owner and kind",
         {{168, {c(), Imm(20)}}, {293, {c(), Imm(21)}}, {293, {Imm(999), Imm(22)}}},
         {{0, CONVOY_PLAYER, -1}}},
        {"the convoy's captain only", {{2, {Imm(7), Imm(21)}}, {238, {c(), Imm(20)}}}, {{captain, 7}}},
        {"cargo of ware 20", {{201, {c(), Imm(20), Imm(20)}}}, {{0}}},
        {"ship count and biggest class",
         {{200, {c(), Imm(20)}}, {382, {c(), Imm(21)}}, {307, {c(), Imm(22)}}},
         {{2, SCHIFF_LINIENSCHIFF, 250}}},
        {"a full Linienschiff is worth 255000",
         {{283, {b(), Imm(20), Imm(21), Imm(22), Imm(23)}}},
         {{SCHIFF_LINIENSCHIFF, 28 * 10 * One, 14, 255000}}},
        {"ship data of none", {{283, {Imm(-1), Imm(20), Imm(21), Imm(22), Imm(23)}}}, {{-1, -1, -1, -1}}},
        {"attribute 3 gives 0", {{302, {k(), Imm(3), Imm(20)}}, {302, {k(), Imm(1), Imm(21)}}}, {{0, 4}}},
        {"attribute of none", {{302, {Imm(999), Imm(0), Imm(20)}}}, {{-1}}},
        {"attributes stay within 0 to 5",
         {{276, {k(), Imm(0), Imm(-3)}},
          {276, {k(), Imm(1), Imm(9)}},
          {302, {k(), Imm(0), Imm(20)}},
          {302, {k(), Imm(1), Imm(21)}},
          {257, {k(), Imm(22)}}},
         {{0, 5, 7}}},
        {"condition above the maximum",
         {{362, {b(), Imm(1 << 30)}}, {283, {b(), Imm(21), Imm(20), Imm(22), Imm(23)}}},
         {{28 * 10 * One}}},
        {"negative condition", {{362, {b(), Imm(-5)}}, {283, {b(), Imm(21), Imm(20), Imm(22), Imm(23)}}}, {{0}}},
        {"name code limits", {{291, {k(), Imm(111 * 256 + 102)}}, {290, {k(), Imm(20)}}}, {{102}}},
        {"flags",
         {{208, {c(), Imm(0x30)}},
          {400, {c(), Imm(0x10)}},
          {370, {c(), Imm(0x10), Imm(20)}},
          {370, {c(), Imm(0x20), Imm(21)}}},
         {{0, 1}}},
        {"tasks",
         {{131, {c(), Imm(3), Imm(99), Imm(7)}},
          {167, {c(), Imm(3), Imm(7), Imm(20)}},
          {132, {c(), Imm(7)}},
          {167, {c(), Imm(3), Imm(7), Imm(21)}},
          {167, {Imm(999), Imm(3), Imm(7), Imm(22)}}},
         {{1, 0, -1}}},
        {"position", {{384, {c(), Imm(20), Imm(21)}}, {384, {Imm(999), Imm(22), Imm(23)}}}, {{10, 20, 0, 0}}},
        {"first and next ship",
         {{281, {c(), Imm(20)}}, {282, {Var(20), Imm(21)}}, {282, {Var(21), Imm(22)}}},
         {{small, big, -1}}},
        {"ships of a type",
         {{195, {Imm(-1), Imm(SCHIFF_BRIGG), Imm(20)}}, {195, {Imm(-1), Imm(-1), Imm(21)}}},
         {{1, 2}}},
        {"no treasure fleet", {{202, {Imm(20)}}, {204, {Imm(21)}}}, {{-1, -1}}},
    });
}

TEST_F(MissionConvoyOpcodesTest, LoadingStopsAtTheFreeCapacity)
{
    // The ships were joined by hand, so the capacity is counted anew before the free room is taken
    // as the expected value.
    Convoy().RecalcCapacity();
    const std::int32_t free = Convoy().GetFreeCapacity();
    ASSERT_GT(free, 0);
    // Loading 5000 more than fits must stop at the free room and not be refused as a whole. Taking
    // 1000 off then starts from that full hold, which gives free - 1000.
    MissionInstance* instance = Run({{275, {Imm(convoy), Imm(3), Imm(free + 5000)}},
                                     {201, {Imm(convoy), Imm(3), Imm(20)}},
                                     {275, {Imm(convoy), Imm(3), Imm(-1000)}},
                                     {201, {Imm(convoy), Imm(3), Imm(21)}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[20], free);
    EXPECT_EQ(instance->variables[21], free - 1000);
}

// Opcode 111 draws even when there is a single convoy to choose from, unlike opcode 107 with its
// single player trader. With no convoy it gives -1 and leaves the generator alone, so the two
// calls together use up one number.
TEST_F(MissionConvoyOpcodesTest, ARandomConvoyOfATraderWithoutConvoysDrawsNothing)
{
    SimRandom::GetWorld().Seed(5);
    SimRandom copy;
    copy.Seed(5);
    MissionInstance* instance = Run({{111, {Imm(2), Imm(20)}}, {111, {Imm(0), Imm(21)}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[20], -1);
    EXPECT_EQ(instance->variables[21], convoy) << "the one convoy of trader 0";
    copy.Next();
    EXPECT_EQ(SimRandom::GetWorld().Next(), copy.Next()) << "one draw, for trader 0 only";
}

// The order rows pack their operands into the order's bytes: words, then bytes, then the deadline.
TEST_F(MissionConvoyOpcodesTest, OrdersArePackedAndGiven)
{
    World::SetGameTime(100);
    // Layout of an order of kind 3: three 16-bit words at bytes 0, 2 and 4, two single bytes at 6
    // and 7, and the 32-bit deadline at 8.
    ASSERT_NE(Run({{379, {Imm(convoy), Imm(300), Imm(400), Imm(65534), Imm(7), Imm(2), Imm(5000)}}}), nullptr);
    EXPECT_EQ(Convoy().order.kind, 3);
    EXPECT_EQ(Convoy().order.GetU16(0), 300);
    EXPECT_EQ(Convoy().order.GetU16(2), 400);
    EXPECT_EQ(Convoy().order.GetU16(4), 65534);
    EXPECT_EQ(Convoy().order.GetU8(6), 7);
    EXPECT_EQ(Convoy().order.GetU8(7), 2);
    EXPECT_EQ(Convoy().order.GetU32(8), 5000u);
    // Kind 2 has a fourth word, which moves its two bytes to 8 and 9. The deadline stands at 12
    // and not at 10, so that it still begins on a multiple of four.
    ASSERT_NE(Run({{381, {Imm(convoy), Imm(50), Imm(60), Imm(20), Imm(65534), Imm(3), Imm(1), Imm(6000)}}}), nullptr);
    EXPECT_EQ(Convoy().order.kind, 2);
    EXPECT_EQ(Convoy().order.GetU16(4), 20);
    EXPECT_EQ(Convoy().order.GetU8(9), 1);
    EXPECT_EQ(Convoy().order.GetU32(12), 6000u);
    ASSERT_NE(Run({{409, {Imm(convoy)}}}), nullptr);
    EXPECT_EQ(Convoy().order.kind, 0);
    EXPECT_NE(Run({{409, {Imm(999)}}}), nullptr) << "no convoy, nothing to order";
}

TEST_F(MissionConvoyOpcodesTest, APrivateerPatrolIsQueuedForATown)
{
    World::AddStadt(new CStadt);
    // 0xFFFF means that no event is pending, so an index found here afterwards must come from
    // opcode 358.
    Convoy().pendingEvent = 0xFFFF;
    MissionInstance* instance = Run({{358, {Imm(convoy), Imm(0), Imm(0), Imm(512), Imm(0), Imm(20)}},
                                     {358, {Imm(convoy), Imm(2), Imm(0), Imm(512), Imm(0), Imm(21)}}});
    ASSERT_NE(instance, nullptr);
    // The field is unsigned and the variable holds -1 for none. Read as a signed 16-bit number,
    // 0xFFFF would be that same -1.
    EXPECT_EQ(instance->variables[20], static_cast<std::int16_t>(Convoy().pendingEvent));
    EXPECT_GE(instance->variables[20], 0);
    EXPECT_EQ(instance->variables[21], -1) << "other modes do nothing";
    // The queued event belongs to this test's convoy, so it is taken out before that convoy's
    // world goes.
    CEreignisListe::Get().Clear();
}

TEST_F(MissionOpcodesTest, SeaMarkers)
{
    MissionInstance* instance = Run({{408, {Imm(3), Imm(40), Imm(60), Imm(9999), Imm(20)}},
                                     {268, {Var(20), Imm(21), Imm(22)}},
                                     {374, {Imm(70), Imm(80), Imm(9999), Imm(23)}}});
    ASSERT_NE(instance, nullptr);
    const CSeamarker* marker = World::GetSeamarker(static_cast<std::uint16_t>(instance->variables[20]));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->kind, 3);
    EXPECT_EQ(marker->radius, 15);
    EXPECT_EQ(marker->discoverers[0], CSeamarker::KnownToAll);
    ASSERT_NE(marker->eventWatches, nullptr);
    // The mask contains 0x100, the event code that a program sees in variable 4 when a convoy
    // reaches the marker.
    EXPECT_EQ(marker->eventWatches->mask, 0x400100u);
    EXPECT_EQ(marker->eventWatches->instance, instance->slotId);
    EXPECT_EQ(instance->variables[21], 40);
    EXPECT_EQ(instance->variables[22], 60);
    const CSeamarker* seven = World::GetSeamarker(static_cast<std::uint16_t>(instance->variables[23]));
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->kind, 7);
    EXPECT_EQ(seven->WholeX(), 70);
}

// Both opcodes fail to find a place and answer -1 instead of aborting the program. The head of the
// used chain is compared before and after, because a marker left behind would have become the new
// head.
TEST_F(MissionOpcodesTest, AMarkerThatCannotBePlacedIsRemovedAgain)
{
    // No free hideout (none are loaded); a route to a town that does not exist.
    const std::uint16_t active = World::GetSeamarkerUsedChain();
    MissionInstance* instance = Run({{215, {Imm(0), Imm(1), Imm(0), Imm(0), Imm(9999), Imm(20)}},
                                     {218, {Imm(0), Imm(1), Imm(0), Imm(9), Imm(50), Imm(10), Imm(9999), Imm(21)}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[20], -1);
    EXPECT_EQ(instance->variables[21], -1);
    EXPECT_EQ(World::GetSeamarkerUsedChain(), active) << "no marker stays active";
}

TEST_F(MissionOpcodesTest, ANewStormAlwaysTakesThreeNumbers)
{
    SimRandom::GetWorld().Seed(31);
    SimRandom copy;
    copy.Seed(31);
    MissionInstance* instance = Run({{326, {Imm(20), Imm(21), Imm(500)}}});
    ASSERT_NE(instance, nullptr);
    // Moves the copy on by the three numbers the storm has to take; the next number of both
    // generators then agrees.
    for (int i = 0; i < 3; ++i)
        copy.Next();
    EXPECT_EQ(SimRandom::GetWorld().Next(), copy.Next());
    ASSERT_GT(World::GetUnwetterCount(), 0);
    EXPECT_NE(World::GetUnwetter(0), nullptr);
}

// Opcode 340 takes class, town and trader, and 316 takes town and class. Trader 255 is none, so
// that ship goes to the shipyard list, as do those of 316, while a ship of trader 0 heads the
// town's ordinary list. Class 14 and town 9 do not exist and give -1 without ending the program.
TEST_F(MissionOpcodesTest, NewShipsOfNoTraderWaitOnTheTownsSecondList)
{
    MissionInstance* instance = Run({{340, {Imm(SCHIFF_BRIGG), Imm(1), Imm(255), Imm(20)}},
                                     {340, {Imm(SCHIFF_BRIGG), Imm(1), Imm(0), Imm(21)}},
                                     {316, {Imm(2), Imm(SCHIFF_FLEUTE), Imm(22)}},
                                     {340, {Imm(14), Imm(1), Imm(0), Imm(23)}},
                                     {316, {Imm(9), Imm(SCHIFF_FLEUTE), Imm(24)}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(Town(1).firstShipyardShip, instance->variables[20]);
    EXPECT_EQ(Town(1).firstShip, instance->variables[21]);
    EXPECT_EQ(Town(2).firstShipyardShip, instance->variables[22]);
    EXPECT_EQ(World::GetSchiff(static_cast<std::uint16_t>(instance->variables[22]))->town, 2);
    EXPECT_EQ(instance->variables[23], -1);
    EXPECT_EQ(instance->variables[24], -1);
}

// Every opcode that draws numbers draws the same ones in the same order on every machine, whatever its interface
// shows.
TEST_F(MissionOpcodesTest, DrawsDoNotDependOnTheInterface)
{
    // Opcodes that draw are mixed with some that ask or change the screen. A draw skipped or added
    // by one of those would shift the numbers of the ones after it.
    const Code code = {{107, {Imm(20)}},
                       {328, {Imm(21)}},
                       {111, {Imm(0), Imm(22)}},
                       {377, {Imm(23), Imm(24)}},
                       {326, {Imm(25), Imm(26), Imm(9)}},
                       {213, {Imm(27)}},
                       {323, {Imm(1), Imm(1)}},
                       {104, {Imm(1000), Imm(28)}},
                       {194, {Imm(0), Imm(29)}}};
    // Runs the same code in a rebuilt world, with or without a controller. Seed and time are set
    // after the set-up, so both runs start from the same state whatever the set-up did. The
    // variables are copied out, because the next run tears this world down.
    const auto run = [&](bool withController)
    {
        TearDown();
        SetUp();
        CRecordingNetGame net;
        // In a network session the screen opcodes write 0 whether or not there is a controller, so
        // their variables can be compared along with the rest.
        net.Network(true);
        std::optional<CRecordingController> controller;
        if (withController)
            controller.emplace();
        SimRandom::GetWorld().Seed(99);
        World::SetGameTime(4321);
        MissionInstance* instance = Run(code);
        EXPECT_NE(instance, nullptr);
        std::vector<std::int32_t> seen =
            instance ? std::vector<std::int32_t>(instance->variables.begin() + 20, instance->variables.end())
                     : std::vector<std::int32_t>{};
        // One more number from the generator is added to the result. It differs if a run drew more
        // or fewer numbers, even where no variable shows it.
        seen.push_back(static_cast<std::int32_t>(SimRandom::GetWorld().Next()));
        return seen;
    };
    EXPECT_EQ(run(false), run(true));
}

TEST_F(MissionOpcodesTest, PersonsAndOtherMissions)
{
    World::GetNPC(governor)->type = NPC_TYPE_GOVERNOR;
    World::GetNPC(governor)->endDate = 77;
    World::GetNPC(governor)->location = 0;
    // A child program that keeps its giver in variable 20 and waits.
    CMissionAssembler child = Program(900);
    // Variable 1 holds the giver at the start. The child copies it to 20 so that the parent can
    // read it from outside with opcode 263.
    child.Op(2, {Var(1), Imm(20)}).Op(9);
    Add(child);
    const auto g = [this] { return Imm(governor); };
    MissionInstance* instance = Run({
        {285, {Imm(20)}},
        {267, {Imm(900), Imm(0), Imm(21)}},
        {240, {Imm(9), Imm(22)}},
        {249, {Imm(9), Imm(23)}},
        {250, {Imm(9), Imm(24)}},
        {263, {Imm(9), Imm(0), Imm(25)}},
        {263, {Var(21), Imm(24), Imm(26)}},
        {263, {Var(21), Imm(20), Imm(27)}},
        {368, {g(), Imm(0)}},
        {188, {g()}},
        {211, {g()}},
        {367, {g(), Imm(28)}},
        {393, {Imm(0), Imm(0), Imm(29)}},
        {407, {Imm(0), Imm(0), Imm(30)}},
        {124, {Imm(999), Imm(31)}},
    });
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[20], instance->slotId);
    ASSERT_GE(instance->variables[21], 0);
    EXPECT_EQ(instance->variables[22], -1) << "a free slot";
    EXPECT_EQ(instance->variables[23], -1);
    EXPECT_EQ(instance->variables[24], -1);
    EXPECT_EQ(instance->variables[25], -1);
    EXPECT_EQ(instance->variables[26], -1) << "index equal to the variable count";
    EXPECT_EQ(instance->variables[27], instance->slotId) << "the child's giver is its parent's slot";
    EXPECT_EQ(World::GetNPC(governor)->missionHead, 65535) << "368 sets only a daughter's field";
    EXPECT_EQ(instance->variables[28], 77) << "188 and 211 leave a governor alone";
    EXPECT_EQ(instance->variables[29], 0);
    EXPECT_EQ(instance->variables[30], 0);
    EXPECT_EQ(instance->variables[31], -1);
}

// The instance is started on its own, outside the handler's table, and its interpreter is called
// directly. Without a slot its id stays 65535, and opcode 285 gives that as -1, where an instance
// in a slot gets its own number.
TEST_F(MissionOpcodesTest, ATemporaryInstanceHasNoSlot)
{
    CMissionAssembler p = Program(950);
    p.Op(285, {Imm(20)}).Op(9);
    Add(p);
    MissionInstance temporary;
    ASSERT_TRUE(temporary.Start(0, -1, 950, nullptr, false));
    EXPECT_EQ(temporary.slotId, 65535);
    temporary.MissionScriptInterpreter();
    EXPECT_EQ(temporary.variables[20], -1);
}

// One instance is offered to the governors of towns 0 and 1, whose chains begin with x and y. An
// instance has a single link to its follower, so after both offers it points to y, the head met
// last. Withdrawing therefore gives both governors y as their head, and x is no longer in the
// first chain.
TEST_F(MissionOpcodesTest, OfferingToGovernorsTwiceAndWithdrawing)
{
    const std::uint16_t second = World::AddNPC();
    World::GetStadt(1)->governor = second;
    CMissionAssembler waiting = Program(960);
    waiting.Op(9);
    Add(waiting);
    const std::uint16_t x = handler.StartMission(0, 255, 960);
    const std::uint16_t y = handler.StartMission(0, 255, 960);
    World::GetNPC(governor)->missionHead = x;
    World::GetNPC(second)->missionHead = y;
    const std::uint16_t s = handler.StartMission(0, 255, 960);
    ASSERT_LT(s, handler.GetInstanceCount());

    // Each call wraps the opcode in a new waiting program, so the instances it adds are not the
    // offered one. The assertion returns from this lambda alone, and the checks after a failed
    // call still run.
    const auto run = [&](std::uint32_t op) { ASSERT_NE(Run({{op, {Imm(0), Imm(s)}}}), nullptr); };
    run(342);
    EXPECT_EQ(World::GetNPC(governor)->missionHead, s);
    EXPECT_EQ(World::GetNPC(second)->missionHead, s);
    EXPECT_EQ(At(s)->offerLink, y) << "the last governor's old head";
    // Again: both chains hold the slot already, so none of them is linked into itself.
    run(342);
    EXPECT_EQ(At(s)->offerLink, y);
    EXPECT_EQ(World::GetNPC(second)->missionHead, s);

    run(343);
    EXPECT_EQ(World::GetNPC(governor)->missionHead, y) << "the second unlink still knows what followed the slot";
    EXPECT_EQ(World::GetNPC(second)->missionHead, y);
    EXPECT_EQ(At(s)->offerLink, 65535);
}

// Opcode 177 makes an array of 4 values and puts its handle in variable 20; 179 and 178 write and
// read element 2 through that handle. Sending to slot 9, where no instance runs, gives 0 and lets
// the program go on.
TEST_F(MissionOpcodesTest, HandlerArraysAndMessagesToOtherMissions)
{
    MissionInstance* instance = Run({{177, {Imm(4), Imm(20)}},
                                     {179, {Var(20), Imm(2), Imm(-7)}},
                                     {178, {Var(20), Imm(2), Imm(21)}},
                                     {335, {Imm(22)}},
                                     {254, {Imm(9), Imm(0), Imm(1), Imm(23)}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[21], -7);
    EXPECT_EQ(instance->variables[22], 1);
    EXPECT_EQ(instance->variables[23], 0) << "no instance in slot 9";
}

// The first topic, added before a mode is set, is not among those read back; index 0 is the one
// added after mode 1. Mode 1 stores 0 in place of the 50 and the 60, and the later request for
// mode 2 changes nothing. Opcode 186 clears topics and mode together, after which mode 2 is
// accepted and keeps the 70.
TEST_F(MissionOpcodesTest, TopicsOfAPerson)
{
    const auto g = [this] { return Imm(governor); };
    MissionInstance* instance = Run({{141, {g(), Imm(3), Imm(50), Imm(1)}},
                                     {142, {g(), Imm(1)}},
                                     {141, {g(), Imm(3), Imm(50), Imm(1)}},
                                     {142, {g(), Imm(2)}},
                                     {141, {g(), Imm(4), Imm(60), Imm(1)}},
                                     {185, {g(), Imm(0), Imm(20)}},
                                     {185, {g(), Imm(1), Imm(21)}},
                                     {186, {g()}},
                                     {142, {g(), Imm(2)}},
                                     {141, {g(), Imm(5), Imm(70), Imm(1)}},
                                     {185, {g(), Imm(0), Imm(22)}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[20], 0) << "added after mode 1: its first value is 0";
    EXPECT_EQ(instance->variables[21], 0) << "the mode was set once, so the second topic is a mode-1 topic too";
    EXPECT_EQ(instance->variables[22], 70) << "cleared, then mode 2";
}
