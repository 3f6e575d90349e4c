/*
 * Builds start-world images byte by byte, loads them through StartWorld and checks which file is
 * picked, what is taken from it and what is refused; the later tests check the commands that open
 * a new game. Image makes the unpacked bytes, StartWorldPacked or Stored turns them into a block,
 * and Mount or WriteDisk puts that where Load looks. The command tests seed the C library
 * generator and compare the outgoing packets with ExpectedCommands, which replays the same draws
 * on a generator of its own. Set-up number, object registry and hideouts are global state, so the
 * fixture resets them around every test that uses it.
 */
#include "StartWorld.h"
#include "ArchiveFixture.h"
#include "CommandType.h"
#include "LzBlockPacker.h"
#include "NamedObjectRegistry.h"
#include "Rand.h"
#include "SaveGameInfo.h"
#include "SessionFakes.h"
#include "Verstecke.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// The skipped word and the 50 header words come first: 4 + 50 * 4 = 204.
constexpr std::size_t CountAt = 204;
// The count is a single byte, so record t begins at 205 + 62 * t.
constexpr std::size_t TownsAt = 205;
constexpr std::size_t RecordSize = 62;

// The unpacked contents of a start-world file: a skipped word, 50 header words, the count and the records.
// Every town has its own bytes, so a record copied to the wrong place shows.
Bytes Image(std::size_t records, std::uint8_t count)
{
    // The number of records and the count byte are separate so that they can disagree: Image(9,
    // 10) ends one record short, Image(6, 4) carries two records too many.
    Bytes image(TownsAt + records * RecordSize, 0);
    // Not zero, so a loader that took the skipped word for the first header word would fail the
    // header comparison.
    image[0] = 0xEE;
    for (std::size_t w = 0; w < 50; ++w)
    {
        // Low byte w + 1 and high byte 0x80 give the word 0x80000000 | (w + 1), which shows both a
        // wrong position and a wrong byte order.
        image[4 + w * 4] = static_cast<std::uint8_t>(w + 1);
        image[4 + w * 4 + 3] = 0x80;
    }
    image[CountAt] = count;
    for (std::size_t t = 0; t < records; ++t)
    {
        std::uint8_t* record = image.data() + TownsAt + t * RecordSize;
        record[0] = static_cast<std::uint8_t>(t);
        record[1] = static_cast<std::uint8_t>(t & 1);
        // Stays within 0 to 3, because a record with nation 4 is refused.
        record[2] = static_cast<std::uint8_t>(t % 4);
        record[24 + t % 15] = 1;
        // Marks the last byte of the record, so a copy that stops short is noticed. Even record 64
        // gives 0xE0, so the value does not wrap.
        record[61] = static_cast<std::uint8_t>(0xA0 + t);
    }
    return image;
}
Bytes Image(std::size_t towns)
{
    return Image(towns, static_cast<std::uint8_t>(towns));
}

Bytes StartWorldPacked(const Bytes& image)
{
    // Room for the header word and the whole image; the length LzPack returns then cuts the block
    // to size.
    Bytes block(image.size() + 4);
    block.resize(LzBlockPacker().LzPack(image.data(), block.data(), static_cast<std::uint32_t>(image.size())));
    return block;
}

Bytes Word(std::uint32_t word)
{
    // Lowest byte first: 0x7FFFFFFF becomes FF FF FF 7F.
    return {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
            static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
}

// A stored block written by hand: the negated length, then the bytes.
Bytes Stored(const Bytes& image, std::uint32_t claimed)
{
    // Unsigned subtraction wraps, so a claim of 100 gives 0xFFFFFF9C, which is -100 as a signed
    // word. The claim is passed separately so that it can differ from the bytes that follow.
    Bytes block = Word(0u - claimed);
    block.insert(block.end(), image.begin(), image.end());
    return block;
}

std::string Text(const Bytes& bytes)
{
    // Built from a range rather than a C string, so zero bytes inside the image are kept.
    return std::string(bytes.begin(), bytes.end());
}

// The classic C library generator, written out here so the draws are checked against the published rule.
class CReferenceRand
{
public:
    explicit CReferenceRand(std::uint32_t seed) : m_state(seed) {}
    std::uint32_t Next()
    {
        // The state wraps at 32 bits and bits 16 to 30 are the draw, 0 to 32767. Seed 1 gives
        // 214013 + 2531011 = 2745024, and the first draw is 2745024 >> 16 = 41.
        m_state = m_state * 214013u + 2531011u;
        return (m_state >> 16) & 0x7FFF;
    }

private:
    std::uint32_t m_state;
};

class StartWorldTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        // The global points into this fixture, so TearDown has to clear it before the member is
        // destroyed.
        NK2dLib::g_pNamedObjectRegistry = &m_registry;
        g_SaveGameInfo.setupRecord = 0;
    }
    void TearDown() override
    {
        g_SaveGameInfo.setupRecord = 0;
        // Hideouts taken by one test would otherwise still count as taken in the next.
        g_Verstecke.ResetUsed();
        NK2dLib::g_pNamedObjectRegistry = nullptr;
        ArchiveFixture::TearDown();
    }

    static void WriteDisk(const char* name, const Bytes& file) { WriteFile(name, Text(file)); }

    static void WriteHideouts(unsigned count)
    {
        // Writes count entries that differ in their first number: for 5 they run from Pos0=10,20,6
        // to Pos4=14,20,6.
        std::string text = "[Positionen]\r\nAnzahl=" + std::to_string(count) + "\r\n";
        for (unsigned i = 0; i < count; ++i)
            text += "Pos" + std::to_string(i) + "=" + std::to_string(10 + i) + ",20,6\r\n";
        WriteFile("Data/verstecke.ini", text);
    }

    // Fills a world from unpacked bytes without a file. The refusal tests use it to have known
    // contents that a failed Load must not touch.
    static StartWorld Loaded(const Bytes& image)
    {
        StartWorld world;
        EXPECT_TRUE(world.Assign(image.data(), image.size()));
        return world;
    }

    NK2dLib::NamedObjectRegistry m_registry;
};
} // namespace

TEST(StartWorldFile, EveryChoiceNamesItsFile)
{
    // Choices 0 to 3 have a file each; 7 and 255 stand for numbers beyond them, which fall back to
    // the first file.
    const struct
    {
        std::uint8_t choice;
        const char* file;
    } cases[] = {{0, "maps\\1570.gmf"}, {1, "maps\\1600.gmf"}, {2, "maps\\1630.gmf"},
                 {3, "maps\\1660.gmf"}, {7, "maps\\1570.gmf"}, {255, "maps\\1570.gmf"}};
    for (const auto& c : cases)
        EXPECT_STREQ(StartWorld::FileName(c.choice), c.file) << int(c.choice);
}

TEST(StartWorldFile, ANewStartWorldHoldsEmptyRecords)
{
    const StartWorld world;
    EXPECT_EQ(world.GetTownCount(), 0u);
    EXPECT_EQ(world.GetHeader()[0], 0u);
    for (std::uint32_t t = 0; t < StartWorld::MaxTowns; ++t)
    {
        // An empty record is four bytes of 0xFF followed by zeros, not all zeros.
        const StartWorld::TownRecord& town = world.GetTown(t);
        EXPECT_TRUE(std::all_of(town.begin(), town.begin() + 4, [](std::uint8_t b) { return b == 0xFF; }));
        EXPECT_TRUE(std::all_of(town.begin() + 4, town.end(), [](std::uint8_t b) { return b == 0; }));
    }
}

TEST_F(StartWorldTest, EachSetUpReadsTheFileOfItsEra)
{
    // Each file has its own number of towns, so the count tells which one was read.
    Mount({{"maps/1570.gmf", Text(StartWorldPacked(Image(3)))},
           {"maps/1600.gmf", Text(StartWorldPacked(Image(4)))},
           {"maps/1630.gmf", Text(StartWorldPacked(Image(5)))},
           {"maps/1660.gmf", Text(StartWorldPacked(Image(6)))}});
    // The first and last set-up of each group of four, so the borders are pinned: 3 still reads
    // the first file and 4 already reads the second.
    const struct
    {
        std::uint8_t setup;
        std::uint32_t towns;
    } cases[] = {{0, 3}, {3, 3}, {4, 4}, {7, 4}, {8, 5}, {11, 5}, {12, 6}, {15, 6}};
    for (const auto& c : cases)
    {
        g_SaveGameInfo.setupRecord = c.setup;
        StartWorld world;
        ASSERT_TRUE(world.Load()) << int(c.setup);
        EXPECT_EQ(world.GetTownCount(), c.towns) << int(c.setup);
    }
}

TEST_F(StartWorldTest, TakesTheHeaderAndTheRecordsInOrder)
{
    // 64 towns is the largest count that loads; 65 is among the refused cases below.
    const Bytes image = Image(64);
    WriteDisk("maps/1570.gmf", StartWorldPacked(image));
    StartWorld world;
    ASSERT_TRUE(world.Load());
    ASSERT_EQ(world.GetTownCount(), 64u);
    for (std::size_t w = 0; w < 50; ++w)
        EXPECT_EQ(world.GetHeader()[w], 0x80000000u | std::uint32_t(w + 1)) << w;
    for (std::uint32_t t = 0; t < 64; ++t)
        EXPECT_TRUE(
            std::equal(world.GetTown(t).begin(), world.GetTown(t).end(), image.begin() + TownsAt + t * RecordSize))
            << t;
}

TEST_F(StartWorldTest, AFileInTheArchivesAndOnDiskIsReadFromTheArchives)
{
    // Three towns in the archive against nine on disk: the count tells which copy was read.
    Mount({{"maps/1570.gmf", Text(StartWorldPacked(Image(3)))}});
    WriteDisk("maps/1570.gmf", StartWorldPacked(Image(9)));
    StartWorld world;
    ASSERT_TRUE(world.Load());
    EXPECT_EQ(world.GetTownCount(), 3u);
}

TEST_F(StartWorldTest, AFileTheArchivesLackIsReadFromDisk)
{
    // The archive holds only another era's file, so the lookup there has to fail before the disk
    // is tried.
    Mount({{"maps/1600.gmf", Text(StartWorldPacked(Image(3)))}});
    WriteDisk("maps/1570.gmf", StartWorldPacked(Image(9)));
    StartWorld mounted;
    ASSERT_TRUE(mounted.Load());
    EXPECT_EQ(mounted.GetTownCount(), 9u);

    // With no application there are no archives to ask, and the disk must still be read.
    NK2dLib::g_pApplication = nullptr;
    StartWorld noApplication;
    ASSERT_TRUE(noApplication.Load());
    EXPECT_EQ(noApplication.GetTownCount(), 9u);
}

TEST_F(StartWorldTest, AMissingFileLeavesTheWorldAsItWas)
{
    StartWorld world = Loaded(Image(5));
    const StartWorld before = world;
    EXPECT_FALSE(world.Load());
    EXPECT_TRUE(world == before);
}

TEST_F(StartWorldTest, ABrokenFileIsRefusedAndChangesNothing)
{
    const Bytes image10 = Image(10);
    Bytes truncatedPacked = StartWorldPacked(image10);
    // Packed, not stored: the cut falls inside the bit stream.
    ASSERT_EQ(Bytes(truncatedPacked.begin(), truncatedPacked.begin() + 4), Word(std::uint32_t(image10.size())));
    truncatedPacked.resize(truncatedPacked.size() / 2);
    // Promises nearly 2 GB of unpacked data, followed by a valid bit stream for only two towns.
    Bytes huge = Word(0x7FFFFFFF);
    const Bytes body = StartWorldPacked(Image(2));
    huge.insert(huge.end(), body.begin() + 4, body.end());
    // 0x80000000 is its own negation in 32 bits, so negating it does not yield a usable positive
    // length.
    Bytes mostNegative = Word(0x80000000);
    mostNegative.insert(mostNegative.end(), image10.begin(), image10.end());
    const struct
    {
        const char* what;
        Bytes file;
    } cases[] = {
        {"an empty file", {}},
        {"a file shorter than its header word", {0x10, 0x00}},
        {"an empty block", Word(0)},
        {"a packed block cut in half", truncatedPacked},
        {"a stored block shorter than its header word says",
         Stored(image10, static_cast<std::uint32_t>(image10.size() + 1))},
        {"data shorter than its town count", StartWorldPacked(Image(9, 10))},
        {"data that ends inside the header", StartWorldPacked(Bytes(100, 1))},
        {"65 towns", StartWorldPacked(Image(65))},
        {"a town count of 255", StartWorldPacked(Image(64, 255))},
        {"a huge header word", huge},
        {"the most negative header word", mostNegative},
    };
    // Each case starts from a fresh world of seven towns, so a load that fails halfway but has
    // already written something shows up in the comparison.
    for (const auto& c : cases)
    {
        WriteDisk("maps/1570.gmf", c.file);
        StartWorld world = Loaded(Image(7));
        const StartWorld before = world;
        EXPECT_FALSE(world.Load()) << c.what;
        EXPECT_TRUE(world == before) << c.what;
    }
}

TEST_F(StartWorldTest, ATownOfAnUnknownNationIsRefused)
{
    Bytes image = Image(3);
    // Byte 2 of the third record, offset 205 + 124 + 2 = 331, is its nation. 3 is the last one
    // accepted, and the 4 set below must refuse the whole file.
    image[TownsAt + 2 * RecordSize + 2] = 3;
    WriteDisk("maps/1570.gmf", StartWorldPacked(image));
    StartWorld lastNation;
    EXPECT_TRUE(lastNation.Load());

    image[TownsAt + 2 * RecordSize + 2] = 4;
    WriteDisk("maps/1570.gmf", StartWorldPacked(image));
    StartWorld world = Loaded(Image(7));
    const StartWorld before = world;
    EXPECT_FALSE(world.Load());
    EXPECT_TRUE(world == before);
}

TEST_F(StartWorldTest, BytesAfterTheLastRecordAreIgnored)
{
    const Bytes image = Image(6, 4);
    // Six records but a count of 4. The town after the last counted one must still equal an empty
    // record, so the spare bytes were not taken in.
    WriteDisk("maps/1570.gmf", Stored(image, static_cast<std::uint32_t>(image.size())));
    StartWorld world;
    ASSERT_TRUE(world.Load());
    EXPECT_EQ(world.GetTownCount(), 4u);
    EXPECT_EQ(world.GetTown(4), StartWorld().GetTown(4));
}

TEST_F(StartWorldTest, TheSampleWorldsLoad)
{
    const std::filesystem::path sample = VENDRAL_SAMPLE_WORLD;
    ArcContainer* container = arc_CreateContainerEx("Sarnoth", 4);
    ASSERT_EQ(arc_AppendArchive(container, (sample / "smain.cpr").c_str()), 1);
    m_application.SetArchive(container);
    // The first set-up of each group of four, so each of the four files is loaded once.
    for (std::uint8_t setup : {0, 4, 8, 12})
    {
        g_SaveGameInfo.setupRecord = setup;
        StartWorld world;
        ASSERT_TRUE(world.Load()) << int(setup);
        EXPECT_EQ(world.GetTownCount(), 60u);
        for (std::uint32_t t = 0; t < world.GetTownCount(); ++t)
            EXPECT_LE(world.GetTown(t)[2], 3) << t;
    }
}

// ---------------------------------------------------------------------------------------------------------
// The new game's commands

namespace
{
// What a host issues for a seed, derived from the rule: 79 with the first draw, then (second & 7) + 8
// islands, each with a hideout picked among the free ones in ascending order and its own value.
std::vector<CommandRecord> ExpectedCommands(std::uint32_t seed, unsigned hideouts, std::uint32_t& nextDraw)
{
    CReferenceRand rand(seed);
    std::vector<CommandRecord> commands;
    CommandRecord record;
    record.Reset();
    record.type = CmdNewGame;
    record.a1 = rand.Next();
    commands.push_back(record);
    // The mask leaves 0 to 7, so there are 8 to 15 islands.
    const std::uint32_t islands = (rand.Next() & 7) + 8;
    std::vector<std::uint8_t> free;
    for (unsigned i = 0; i < hideouts; ++i)
        free.push_back(static_cast<std::uint8_t>(i));
    record.type = CmdAddPirateIsland;
    for (std::uint32_t i = 0; i < islands; ++i)
    {
        // Drawn even when no hideout is free, so the number of draws depends only on the number of
        // islands.
        const std::uint32_t pick = rand.Next();
        std::uint8_t hideout = 255;
        if (!free.empty())
        {
            // The draw is an index into what is still free, not a hideout number: with 0 to 4
            // free, a draw of 41 picks index 41 % 5 = 1, and 0, 2, 3, 4 remain in order for the
            // next island.
            hideout = free[pick % free.size()];
            free.erase(free.begin() + static_cast<std::ptrdiff_t>(pick % free.size()));
        }
        record.SetU8(9, hideout);
        record.SetU8(8, 0);
        // The island's own value comes after its hideout draw; swapping the two would change every
        // later command.
        record.a1 = rand.Next();
        commands.push_back(record);
    }
    // One draw beyond the last command, so a caller can tell whether the code under test used more
    // or fewer numbers.
    nextDraw = rand.Next();
    return commands;
}

std::vector<CommandRecord> Issued(NetGame& session)
{
    std::vector<CommandRecord> records;
    // Commands may spill into overflow packets, so the whole chain is read in order. Nothing is
    // removed; a test that starts a second game has to clear the packet itself.
    for (CommandPacket* packet = &session.GetOutgoing(); packet; packet = packet->Overflow())
        for (std::size_t i = 0; i < packet->Count(); ++i)
            records.push_back(packet->Slot(i));
    return records;
}

// Pumps one start-game command through the session.
void StartGame(CTestNetGame& session)
{
    CommandRecord start;
    start.Reset();
    start.type = SysCmdStartGame;
    session.EnqueueCommand(start);
    session.PumpCommands();
}
} // namespace

TEST_F(StartWorldTest, SetupNewGameIssuesTheNewGameAndItsIslandsFromTheHostsDraws)
{
    WriteHideouts(5);
    for (std::uint32_t seed : {1u, 2u, 99u, 12345u, 0xDEADBEEFu})
    {
        CTestNetGame session;
        // Seeded right before the call, since any draw in between would shift the whole expected
        // sequence.
        NWin32::SRand(seed);
        SetupNewGame();
        std::uint32_t nextDraw = 0;
        const std::vector<CommandRecord> expected = ExpectedCommands(seed, 5, nextDraw);
        const std::vector<CommandRecord> issued = Issued(session);
        EXPECT_EQ(issued, expected) << seed;
        // One new-game command and 8 to 15 islands make 9 to 16 in all.
        ASSERT_GE(issued.size(), 9u);
        EXPECT_LE(issued.size(), 16u);
        // Islands 6 and later find no free hideout.
        for (std::size_t i = 1; i < issued.size(); ++i)
            EXPECT_EQ(issued[i].GetU8(9) == 255, i > 5) << seed << " island " << i;
        // 2 + 2 x islands draws, no more.
        EXPECT_EQ(static_cast<std::uint32_t>(NWin32::Rand()), nextDraw) << seed;
    }
}

TEST_F(StartWorldTest, SetupNewGameFreesTheHideoutsTakenBefore)
{
    WriteHideouts(20);
    ASSERT_TRUE(g_Verstecke.Load());
    // Uses up all 20 hideouts. At most 15 islands are issued, so the expected commands contain no
    // 255 and match only if the set-up frees the hideouts first.
    for (int i = 0; i < 20; ++i)
        g_Verstecke.TakeFree(0);
    CTestNetGame session;
    NWin32::SRand(7);
    SetupNewGame();
    std::uint32_t nextDraw = 0;
    EXPECT_EQ(Issued(session), ExpectedCommands(7, 20, nextDraw));
}

TEST_F(StartWorldTest, StartingAGameOnTheHostLoadsTheStartWorldAndIssuesTheNewGame)
{
    Mount({{"maps/1570.gmf", Text(StartWorldPacked(Image(12)))}});
    WriteHideouts(5);
    CTestNetGame session;
    ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    // Seeded after hosting, so draws made while hosting do not count. The match below also shows
    // that loading the start world takes no number from this generator.
    NWin32::SRand(4242);
    StartGame(session);
    ASSERT_NE(session.GetStartWorld(), nullptr);
    EXPECT_EQ(session.GetStartWorld()->GetTownCount(), 12u);
    std::uint32_t nextDraw = 0;
    EXPECT_EQ(Issued(session), ExpectedCommands(4242, 5, nextDraw));
    session.GetOutgoing().Clear();
}

TEST_F(StartWorldTest, WithoutAStartWorldTheHostIssuesNothing)
{
    WriteHideouts(5);
    CTestNetGame session;
    // Hosting succeeds but no start-world file was mounted or written, so the load is what stops
    // the start.
    ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    StartGame(session);
    EXPECT_EQ(session.GetStartWorld(), nullptr);
    EXPECT_TRUE(Issued(session).empty());
}

TEST_F(StartWorldTest, AStartWhoseFileIsGoneDropsThePreviousStartWorld)
{
    WriteDisk("maps/1570.gmf", StartWorldPacked(Image(12)));
    WriteHideouts(5);
    CTestNetGame session;
    ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    StartGame(session);
    ASSERT_NE(session.GetStartWorld(), nullptr);
    // Drops the first start's commands; otherwise the final check for an empty packet would find
    // them.
    session.GetOutgoing().Clear();

    std::filesystem::remove("maps/1570.gmf");
    StartGame(session);
    EXPECT_EQ(session.GetStartWorld(), nullptr);
    EXPECT_TRUE(Issued(session).empty());
}

TEST_F(StartWorldTest, AMachineThatIsNotTheHostLoadsTheStartWorldButIssuesNothing)
{
    WriteDisk("maps/1570.gmf", StartWorldPacked(Image(12)));
    WriteHideouts(5);
    CTestNetGame session;
    ASSERT_FALSE(session.IsHost());
    CommandRecord start;
    start.Reset();
    start.type = SysCmdStartGame;
    // Put straight into the incoming packet instead of going through StartGame, so the test itself
    // adds nothing to the outgoing packet that is checked for being empty.
    ASSERT_TRUE(session.GetIncoming().Append(start));
    session.PumpCommands();
    ASSERT_NE(session.GetStartWorld(), nullptr);
    EXPECT_EQ(session.GetStartWorld()->GetTownCount(), 12u);
    EXPECT_TRUE(Issued(session).empty());
}
