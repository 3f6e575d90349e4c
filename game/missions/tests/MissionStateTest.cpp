/*
 * Checks that the handler's state survives being written and read back, both alone and inside a
 * save game. Missions are started and ended to shape the slots and their free and active lists,
 * SaveState turns these into bytes, and LoadState rebuilds them. The sizes and offsets in the
 * tests follow the section's layout: a 10-byte header, the slots, then the pending activations.
 * Damaged sections must be refused without touching the handler.
 */
#include "ByteReader.h"
#include "ByteWriter.h"
#include "ExeptInfo.h"
#include "MissionTestSupport.h"
#include "NetGame.h"

#include "../../session/tests/SessionFakes.h"

namespace
{
constexpr std::uint16_t kNoInstance = 65535;

// The main code refers back to its own label, so an instance keeps its slot until EndInstance is
// called; the running counts below depend on that.
CMissionAssembler Waiting(std::uint32_t id, std::uint32_t variables)
{
    CMissionAssembler p;
    p.Id(id).Variables(variables).Event("event").Main("main");
    p.Label("event").Op(9);
    p.Label("main").Op(9).Op(1, {To("main")});
    return p;
}

std::vector<std::uint8_t> Section(const MissionHandler& handler)
{
    CByteWriter out;
    handler.SaveState(out);
    return out.Take();
}

// The whole section must be consumed, or whatever follows it in a save game would be read from the
// wrong place.
void Load(MissionHandler& handler, const std::vector<std::uint8_t>& bytes)
{
    CByteReader in(bytes);
    handler.LoadState(in, 502);
    EXPECT_EQ(in.Offset(), bytes.size());
}
} // namespace

class MissionStateTest : public MissionFolderTest
{
protected:
    void SetUp() override
    {
        // The base goes first because it makes the scratch folder the current directory. Its own
        // Init ran before these files existed, so another is needed.
        MissionFolderTest::SetUp();
        Waiting(1, 25).WriteTo("cms/global/one.cms");
        Waiting(2, 20).WriteTo("cms/tavern/two.cms");
        handler.Init();
    }
};

TEST_F(MissionStateTest, AFreshHandlerSaves212Bytes)
{
    // 10 header bytes, ten free slots of 20 bytes and a 2-byte pending count make 212.
    EXPECT_EQ(handler.GetSaveSize(), 212u);
    const std::vector<std::uint8_t> bytes = Section(handler);
    ASSERT_EQ(bytes.size(), 212u);
    Load(handler, bytes);
    EXPECT_EQ(Section(handler), bytes);
    EXPECT_EQ(handler.GetInstanceCount(), 10);
}

TEST_F(MissionStateTest, TheEventAreaIsSavedAsZero)
{
    const std::uint16_t slot = handler.StartMission(0, 3, 1);
    MissionInstance* instance = At(slot);
    ASSERT_NE(instance, nullptr);
    for (std::uint32_t i = 0; i < 25; ++i)
        instance->variables[i] = static_cast<std::int32_t>(1000 + i);
    const std::vector<std::uint8_t> bytes = Section(handler);
    EXPECT_EQ(bytes.size(), handler.GetSaveSize());
    // A used slot takes 24 bytes plus 4 for each variable in place of 20, here 316 in all.
    EXPECT_EQ(bytes.size(), 212u - 20 + 24 + 4 * 25);

    Load(handler, bytes);
    instance = At(slot);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->variables.size(), 25u);
    // Indexes 3 to 19 come back as zero, the others unchanged. Starting the values at 1000 makes a
    // wrongly cleared one visible.
    for (std::uint32_t i = 0; i < 25; ++i)
        EXPECT_EQ(instance->variables[i], i >= 3 && i < 20 ? 0 : static_cast<std::int32_t>(1000 + i)) << i;
    EXPECT_EQ(handler.GetRunningCount(1), 1);
}

TEST_F(MissionStateTest, AnInstanceWritesOnlyItsOwnVariables)
{
    const std::uint16_t slot = handler.StartMission(0, 3, 1);
    // Program 1 declares 25 variables; the shorter list shows that the size follows the instance.
    At(slot)->variables = {7, 8};
    const std::vector<std::uint8_t> bytes = Section(handler);
    EXPECT_EQ(bytes.size(), 212u - 20 + 24 + 8);
    EXPECT_EQ(bytes.size(), handler.GetSaveSize());
    CByteReader in(bytes);
    // Passes the header and the first 16 bytes of slot 0, which leaves the reader at the variable
    // count.
    in.Skip(10 + 16);
    EXPECT_EQ(in.U32(), 2u);
    EXPECT_EQ(in.I32(), 7);
    EXPECT_EQ(in.I32(), 8);
    EXPECT_EQ(in.U16(), kNoInstance) << "the list link follows";
}

TEST_F(MissionStateTest, ProgramsThatChangedOrWentAway)
{
    const std::uint16_t grown = handler.StartMission(0, 3, 1);
    const std::uint16_t gone = handler.StartMission(0, 3, 2);
    At(grown)->variables[24] = 55;
    At(gone)->variables[1] = 66;
    const std::vector<std::uint8_t> bytes = Section(handler);

    // No Init follows these changes, so LoadState itself has to read the programs again. The 25
    // saved values are kept and the five new variables start at zero.
    Waiting(1, 30).WriteTo("cms/global/one.cms");
    std::filesystem::remove("cms/tavern/two.cms");
    Load(handler, bytes);
    ASSERT_NE(At(grown), nullptr);
    ASSERT_EQ(At(grown)->variables.size(), 30u);
    EXPECT_EQ(At(grown)->variables[24], 55);
    EXPECT_EQ(At(grown)->variables[29], 0);
    EXPECT_EQ(At(gone), nullptr) << "its main code counts as ended";
    EXPECT_EQ(handler.GetRunningCount(2), 0);
    EXPECT_EQ(handler.GetRunningInstances(), 1);
}

TEST_F(MissionStateTest, TwentySlotsRoundTripWithTheirChains)
{
    std::vector<std::uint16_t> slots;
    for (int i = 0; i < 15; ++i)
        slots.push_back(handler.StartMission(0, 3, i % 2 == 0 ? 1 : 2));
    // Fifteen starts have outgrown the ten slots, making twenty. An ended slot goes to the front
    // of the free chain, so this order leaves 0, then 7, at its head, as the last two checks
    // expect.
    for (std::uint16_t s : {3, 11, 7, 0})
        handler.EndInstance(s);
    handler.ScheduleActivation(1, 2);
    handler.ScheduleActivation(2, 2);
    ASSERT_EQ(handler.GetInstanceCount(), 20);
    const std::vector<std::uint8_t> bytes = Section(handler);
    EXPECT_EQ(bytes.size(), handler.GetSaveSize());

    Load(handler, bytes);
    EXPECT_EQ(handler.GetInstanceCount(), 20);
    EXPECT_EQ(handler.GetFreeHead(), 0);
    EXPECT_EQ(handler.GetRunningInstances(), 11);
    EXPECT_TRUE(handler.IsActivationPending(1));
    EXPECT_TRUE(handler.IsActivationPending(2));
    EXPECT_EQ(handler.GetRunningCount(1) + handler.GetRunningCount(2), 11);
    // The pending ids come back in either order; everything before them byte for byte.
    const std::vector<std::uint8_t> again = Section(handler);
    ASSERT_EQ(again.size(), bytes.size());
    // The 4 bytes left out are the two 16-bit pending ids.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end() - 4, again.begin())) << "the same lists, slots and chains";
    EXPECT_EQ(handler.StartMission(0, 3, 1), 0) << "the free chain goes on where it was";
    EXPECT_EQ(handler.StartMission(0, 3, 1), 7);
}

// The section travels inside a whole save game: saved with the game, loaded back as it was.
TEST_F(MissionStateTest, TheStateComesBackThroughTheSaveGame)
{
    CTestNetGame session;
    CFakeController controller;
    for (int i = 0; i < 12; ++i)
        handler.StartMission(0, 3, i % 2 == 0 ? 1 : 2);
    for (std::uint16_t s : {4, 9})
        handler.EndInstance(s);
    At(0)->variables[24] = 4711;
    handler.ScheduleActivation(2, 3);
    ASSERT_EQ(handler.GetInstanceCount(), 20);
    const std::vector<std::uint8_t> saved = Section(handler);
    ASSERT_TRUE(SaveGame("missions"));

    // Emptied first, so that what is found afterwards can only come from the save game.
    handler.Clear();
    handler.Init();
    ASSERT_TRUE(LoadGame("missions"));
    // Just one activation is pending, so no order can vary and the sections are compared whole.
    EXPECT_EQ(Section(handler), saved);
    ASSERT_NE(At(0), nullptr);
    EXPECT_EQ(At(0)->variables[24], 4711);
    EXPECT_TRUE(handler.IsActivationPending(2));
    EXPECT_EQ(handler.GetRunningInstances(), 10);
    EXPECT_EQ(handler.StartMission(0, 3, 1), 9) << "the free chain goes on where it was";
}

// Each crafted section is refused with the loader's exception, and the handler keeps what it had.
TEST_F(MissionStateTest, HostileSectionsAreRefused)
{
    handler.StartMission(0, 3, 1);
    handler.StartMission(0, 3, 2);
    const std::vector<std::uint8_t> good = Section(handler);
    // Offsets: header 0..9; slot 0 (used by program 1, 25 variables) from 10, slot 1 (program 2) after it.
    const std::size_t slot0 = 10;
    const std::size_t slot0Links = slot0 + 20 + 4 * 25;
    const std::size_t slot1 = slot0Links + 4;
    const std::size_t slot1Links = slot1 + 20 + 4 * 20;
    const std::size_t slot2 = slot1Links + 4;
    const auto put16 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v)
    {
        b[at] = static_cast<std::uint8_t>(v);
        b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    const auto put32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    struct Case
    {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> craft;
    };
    // The good active list runs from slot 1 to slot 0, so a link from 0 to 1 closes a loop and one
    // from 0 to 2 leads into a free slot. With ten slots, 10 is the first index out of range.
    // 0x40000000 variables of 4 bytes are 2^32 bytes, which wraps to 0 in 32 bits, so the length
    // check needs a wider type or a division.
    const Case cases[] = {
        {"slot count past the section", [&](auto& b) { put16(b, 0, 4000); }},
        {"variable count past the section", [&](auto& b) { put32(b, slot0 + 16, 0x40000000); }},
        {"running count off", [&](auto& b) { put16(b, 2, 3); }},
        {"free head out of range", [&](auto& b) { put16(b, 4, 500); }},
        {"active head out of range", [&](auto& b) { put16(b, 6, 12); }},
        {"global head out of range", [&](auto& b) { put16(b, 8, 10); }},
        {"active list loops", [&](auto& b) { put16(b, slot0Links, 1); }},
        {"free list shares an active slot", [&](auto& b) { put16(b, 4, 1); }},
        {"slot id of another slot", [&](auto& b) { put16(b, slot1, 0); }},
        {"free slot on the active list", [&](auto& b) { put16(b, slot0Links, 2); }},
        {"offer link out of range", [&](auto& b) { put16(b, slot2 + 18, 10); }},
        {"free list loops", [&](auto& b) { put16(b, slot2 + 16, 2); }},
        {"pending count past the section", [&](auto& b) { put16(b, b.size() - 2, 3); }},
        {"cut short", [&](auto& b) { b.resize(b.size() - 1); }},
    };
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> bytes = good;
        c.craft(bytes);
        CByteReader in(bytes);
        EXPECT_THROW(handler.LoadState(in, 502), CExeptInfo) << c.name;
        // The handler is not reset between cases, so a refused section that changed anything would
        // fail here and in the cases after it.
        EXPECT_EQ(Section(handler), good) << c.name;
        EXPECT_EQ(handler.GetProgramTableSize(), 2) << c.name;
    }
    Load(handler, good);
    EXPECT_EQ(Section(handler), good);
}
