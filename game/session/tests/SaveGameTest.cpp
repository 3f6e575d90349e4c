/*
 * Saves and loads whole games and checks what a failed attempt leaves behind. A save is a packed
 * image made of a version word, the information block, six timing words, the world and the further
 * sections, with the name registry last. Many tests unpack such an image, alter or cut it, pack it
 * again and load it. SaveGame and LoadGame work on process-wide state and on the current session,
 * and saving also needs a live controller. A file that cannot be unpacked leaves the game alone,
 * whereas a load that fails inside the image leaves it reset.
 */
#include "ByteWriter.h"
#include "CommandType.h"
#include "EreignisListe.h"
#include "FileCalls.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "LzBlockPacker.h"
#include "NachrichtenListe.h"
#include "Namensregister.h"
#include "Nation.h"
#include "Options.h"
#include "Paths.h"
#include "SafeWrite.h"
#include "SaveGameInfo.h"
#include "SessionFakes.h"
#include "TempFolder.h"
#include "World.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

namespace
{
// Gives tests the raw image, so that they can change single bytes before packing it again.
std::vector<std::uint8_t> Unpacked(const std::string& file)
{
    std::vector<std::uint8_t> image;
    EXPECT_TRUE(LzBlockPacker().UnpackAll(file.data(), static_cast<std::uint32_t>(file.size()), image));
    return image;
}

std::string Packed(const std::vector<std::uint8_t>& image)
{
    // LzPack gets a buffer four bytes larger than the image and returns the length it used, to
    // which the buffer is then trimmed.
    std::vector<std::uint8_t> packed(image.size() + 4);
    packed.resize(LzBlockPacker().LzPack(image.data(), packed.data(), static_cast<std::uint32_t>(image.size())));
    return std::string(packed.begin(), packed.end());
}

// A save file of the given version whose image holds the information block and then a few bytes.
std::string SaveFileOf(std::uint32_t version, const SaveGameInfo& info)
{
    CByteWriter image;
    image.U32(version);
    info.Serialize(image);
    // Stands in for the six timing words. No world follows, so such a file serves for reading the
    // information block and not for a full load.
    image.Zeros(24);
    return Packed(image.Take());
}

int CountGameLoaded(const CommandPacket& packet)
{
    int count = 0;
    // Looks at this one packet and not at any chained behind it.
    for (std::size_t i = 0; i < packet.Count(); ++i)
        count += packet.Slot(i).type == CmdGameLoaded;
    return count;
}

// A saved empty game as a version from 16 to 28 wrote it: one timing word where battle steps and base step
// length are now, the empty world in its old layout (the old island count in the header and an island table,
// nations without their two transport words, no distance matrix) and, before version 19, no name registry.
// The other sections of these versions have today's layout.
std::vector<std::uint8_t> OldImage(const std::vector<std::uint8_t>& current, std::uint32_t version,
                                   std::uint32_t reserved, std::uint32_t playTime)
{
    // The world is saved again just to learn its length and layout. It must therefore still be in
    // the state that the current image was made from, or the offsets into that image would be
    // wrong.
    CByteWriter worldWriter;
    World::Save(worldWriter);
    const std::vector<std::uint8_t> world = worldWriter.Take();
    std::size_t nations = 0;
    for (std::uint8_t n = 0; n < World::NationCount; ++n)
        nations += World::GetNation(n)->GetSaveSize();
    constexpr std::size_t ClosingsAfterNations = 14; // nations to the orders, and the distance matrix
    constexpr std::size_t IslandCountAt = 33;
    // What precedes the nations is found by subtracting the known parts from the end.
    const std::size_t header = world.size() - nations - ClosingsAfterNations;
    // The version word and the information block. g_SaveGameInfo must still be as large as it was
    // when the image was saved.
    const std::size_t infoEnd = 4 + g_SaveGameInfo.GetSize();

    CByteWriter old;
    old.U32(version);
    old.Bytes(current.data() + 4, infoEnd - 4);
    // The old layout has five words here where today's has six, so everything behind them moves up
    // by four bytes.
    old.U32(100);
    old.U32(25);
    old.U32(0xDEADBEEF); // skipped
    old.U32(reserved);
    old.U32(playTime);
    old.Bytes(world.data(), IslandCountAt);
    // Three bytes are slipped in at offset 33 for the old island count and table; the rest of the
    // header follows unchanged.
    old.Zeros(3);
    old.Bytes(world.data() + IslandCountAt, header - IslandCountAt);
    std::size_t at = header;
    for (std::uint8_t n = 0; n < World::NationCount; ++n)
    {
        const std::size_t size = World::GetNation(n)->GetSaveSize();
        // Leaves out the last eight bytes of each nation, its two transport words. The read
        // position still advances by the full size, because the source has today's layout.
        old.Bytes(world.data() + at, size - 8);
        at += size;
    }
    for (std::size_t i = 0; i < ClosingsAfterNations; ++i) // the island table's closing in place of the matrix
        old.U8('{');
    old.U8('{'); // after the world section
    // The first byte after the world section and its separator: information block, 24 bytes of
    // timing words, world, one byte.
    const std::size_t rest = infoEnd + 24 + world.size() + 1;
    // The registry and its separator are the end of the image, so an older version is made by
    // copying that much less. The size comes from the live registry, which must still match the
    // saved one.
    const std::size_t names = version < 19 ? CNamensregister::Get().GetSaveSize() + 1 : 0;
    old.Bytes(current.data() + rest, current.size() - rest - names);
    return old.Take();
}

// The safe writes fail after this many bytes while it lives.
struct CWriteFailure
{
    explicit CWriteFailure(std::size_t after) { NWin32::SetWriteFailureAfter(after); }
    ~CWriteFailure() { NWin32::ClearWriteFailure(); }
};

SaveGameInfo Described()
{
    SaveGameInfo info;
    info.firstName = u"Jan";
    info.houseName = u"Haus";
    info.money = 4711;
    return info;
}

// Starts each test with one house in an otherwise empty world, in a temporary current folder and
// with a session that is not yet hosted.
class SaveGameTest : public ::testing::Test
{
protected:
    SaveGameTest()
    {
        World::Reset();
        m_filled = World::AddHaendler();
    }
    ~SaveGameTest() override
    {
        World::Reset();
        // The option is shared by the process, and tests here change it.
        Options::Get().autoSave = 1;
    }
    // The house added by the fixture is still the only one. A load that got as far as resetting
    // the game would leave none.
    bool WorldUntouched() const { return World::GetHaendlerCount() == m_filled + 1; }

    CCurrentTempFolder m_folder{"savegame"};
    CTestNetGame m_session;
    std::uint16_t m_filled = 0;
};
} // namespace

// A dot is accepted inside a name but not at its start, and bytes above 0x7F pass while control
// characters do not. Separators of both kinds and the colon are refused.
TEST(SaveGameName, OnlyPlainNamesInsideTheFolderAreTaken)
{
    struct Case
    {
        const char* name;
        bool valid;
    };
    const Case cases[] = {
        {"Spiel 1", true}, {"AutoSave_3", true}, {"K\xf6nigin", true}, {"a.b", true},   {"", false},
        {"..\\x", false},  {"a/b", false},       {"a\\b", false},      {"c:x", false},  {".hidden", false},
        {"..", false},     {"tab\there", false}, {"new\nline", false}, {"\x7f", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidSaveName(c.name), c.valid) << c.name;
}

TEST_F(SaveGameTest, RefusedNamesTouchNoFile)
{
    CFakeController controller;
    // A valid save lies exactly where "../x" would lead, so the refusal must come from the name
    // and not from a missing or broken file.
    m_folder.Write("x.brq", SaveFileOf(502, Described()));
    m_folder.Write("Save/ok.brq", SaveFileOf(502, Described()));
    for (const char* name : {"../x", "..\\x", "a/b", "", "\x01"})
    {
        EXPECT_FALSE(SaveGame(name)) << name;
        EXPECT_FALSE(LoadGame(name)) << name;
        SaveGameInfo target;
        EXPECT_FALSE(ReadSaveGameInfo(name, target, 0)) << name;
        EXPECT_EQ(target.money, 0u);
    }
    EXPECT_TRUE(WorldUntouched());
    // This folder would have appeared if "a/b" had been used as a path.
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "Save" / "a"));
}

TEST_F(SaveGameTest, ReadSaveGameInfoTakesOnlyTheCurrentVersion)
{
    m_folder.Write("Save/current.brq", SaveFileOf(502, Described()));
    m_folder.Write("Save/older.brq", SaveFileOf(501, Described()));
    SaveGameInfo target;
    // A value that differs from both the default and the saved 4711, so any write to the target
    // would show.
    target.money = 1;
    EXPECT_FALSE(ReadSaveGameInfo("older", target, 0));
    EXPECT_EQ(target.money, 1u);
    EXPECT_EQ(target.firstName, u"");
    EXPECT_FALSE(ReadSaveGameInfo("missing", target, 0));
    ASSERT_TRUE(ReadSaveGameInfo("current", target, 0));
    EXPECT_EQ(target.money, 4711u);
    EXPECT_EQ(target.houseName, u"Haus");
}

TEST_F(SaveGameTest, ABlockTheUnpackerRefusesLeavesTheGameUntouched)
{
    const std::string good = SaveFileOf(502, Described());
    struct Case
    {
        const char* name;
        std::string file;
    };
    // The second case is built with an explicit length because its bytes include zeros. Its first
    // four bytes, read low byte first, are 0x7FFFFFFF.
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"header above the limit", std::string("\xff\xff\xff\x7f\0\0\0\0", 8)},
        {"empty file", ""},
    };
    for (const Case& c : cases)
    {
        m_folder.Write("Save/bad.brq", c.file);
        SaveGameInfo target;
        EXPECT_FALSE(ReadSaveGameInfo("bad", target, 0)) << c.name;
        EXPECT_FALSE(LoadGame("bad")) << c.name;
        EXPECT_TRUE(WorldUntouched()) << c.name;
        // No loaded game may be announced when nothing was loaded.
        EXPECT_EQ(m_session.GetOutgoing().Count(), 0) << c.name;
    }
}

// Every section has its owner: a save loads back, the log book and the name registry as they were saved.
TEST_F(SaveGameTest, ASaveLoadsBackWithTheLogBookAndTheNames)
{
    CFakeController controller;
    CNachricht news;
    news.type = 300;
    news.senderKind = 0;
    const std::uint16_t index = CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, news);
    CNamensregister::Get().Clear();
    CNamensregister::Get().AddName(2, u"Hope");
    ASSERT_TRUE(SaveGame("new"));
    EXPECT_TRUE(std::filesystem::exists(m_folder.Path() / "Save" / "new.brq"));
    // Both lists are emptied between saving and loading, so whatever is found afterwards came from
    // the file.
    CNachrichtenListe::Get().Reset();
    CNamensregister::Get().Clear();
    ASSERT_TRUE(LoadGame("new"));
    EXPECT_EQ(CNachrichtenListe::Get().GetChronicleHead(), index);
    ASSERT_NE(CNachrichtenListe::Get().GetRecord(index), nullptr);
    EXPECT_EQ(CNachrichtenListe::Get().GetRecord(index)->type, 300);
    std::u16string name;
    CNamensregister::Get().GetName(2, 0, name);
    EXPECT_EQ(name, u"Hope");
    // These lists belong to the process, so later tests would otherwise find the entries.
    CNachrichtenListe::Get().Reset();
    CNamensregister::Get().Clear();
}

TEST_F(SaveGameTest, NoAutomaticSaveWhileTheOptionIsOff)
{
    CFakeController controller;
    Options::Get().autoSave = 0;
    const std::uint16_t counter = g_SaveGameInfo.autoSaveCounter;
    m_session.AutoSave();
    // The counter picks the next file name, so it must not move when no save is made.
    EXPECT_EQ(g_SaveGameInfo.autoSaveCounter, counter);
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "Save"));
}

// An installed game runs from a folder the player cannot write: the options, the saves and their deletion all go to
// the per-user data folder, and are read back from there.
TEST_F(SaveGameTest, WhileTheProgramsFolderCannotBeWrittenOptionsAndSavesGoToThePerUserFolder)
{
    namespace fs = std::filesystem;
    CTempFolder home("savegame_home");
    CEnvironmentSetting data("XDG_DATA_HOME", (home.Path() / "data").c_str());
    const fs::path perUser = home.Path() / "data" / "vendral";
    // The mode bits alone would not stop a test run as root, so the layer is told as well.
    struct SReadOnlyFolder
    {
        // Takes away the write permission and also makes the file layer's own test answer no. The
        // destructor undoes both, which the second half of the test and the removal of the
        // temporary folder need.
        explicit SReadOnlyFolder(const fs::path& folder) : path(folder)
        {
            ::chmod(path.c_str(), 0555);
            NWin32::SetProgramFolderWritableTest([] { return false; });
        }
        ~SReadOnlyFolder()
        {
            ::chmod(path.c_str(), 0755);
            NWin32::SetProgramFolderWritableTest({});
        }
        fs::path path;
    };
    // Kept so that the end of the test can put the shared options back.
    const Options before = Options::Get();
    CFakeController controller;
    {
        SReadOnlyFolder readOnly(m_folder.Path());
        ASSERT_TRUE(SaveGame("installed"));
        EXPECT_TRUE(fs::exists(perUser / "Save" / "installed.brq"));
        Options options;
        options.musicVolume = 3;
        ASSERT_TRUE(options.Save());
        EXPECT_TRUE(fs::exists(perUser / "Save" / "options.sav"));
        // Not even an empty folder may be left in the program's folder.
        EXPECT_FALSE(fs::exists(m_folder.Path() / "Save"));

        ASSERT_TRUE(LoadGame("installed"));
        Options read;
        ASSERT_TRUE(read.Load());
        EXPECT_EQ(3, read.musicVolume);

        // Deleting follows the same redirection as writing. It takes the path with a backslash, as
        // the program uses it, and must hit the file in the per-user folder.
        EXPECT_TRUE(DeleteFileA(Options::FileName));
        EXPECT_TRUE(DeleteFileA("Save\\installed.brq"));
        EXPECT_FALSE(fs::exists(perUser / "Save" / "options.sav"));
        EXPECT_FALSE(fs::exists(perUser / "Save" / "installed.brq"));
        // After the deletion neither file may be found, so there is no second copy that the loads
        // could have been served from.
        EXPECT_FALSE(Options().Load());
        EXPECT_FALSE(LoadGame("installed"));
    }
    // With a folder that can be written, nothing goes elsewhere.
    ASSERT_TRUE(SaveGame("here"));
    Options options;
    ASSERT_TRUE(options.Save());
    EXPECT_TRUE(fs::exists(m_folder.Path() / "Save" / "here.brq"));
    EXPECT_TRUE(fs::exists(m_folder.Path() / "Save" / "options.sav"));
    EXPECT_TRUE(DeleteFileA(Options::FileName));
    EXPECT_FALSE(fs::exists(m_folder.Path() / "Save" / "options.sav"));
    EXPECT_FALSE(fs::exists(perUser / "Save" / "here.brq"));
    Options::Get() = before;
}

// The refusal must come before the folder is created, not just before the file is written.
TEST_F(SaveGameTest, NothingIsSavedWithoutAnInGameController)
{
    EXPECT_FALSE(SaveGame("game"));
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "Save"));
}

// A save made in the middle of a battle could not bring the battle back: the house's own battles refuse it, in a
// game on this machine as in a network game.
TEST_F(SaveGameTest, NothingIsSavedWhileTheLocalHouseFightsABattle)
{
    CFakeController controller;
    ASSERT_EQ(m_session.HostGame(1, u"SinglePlayerGame"), 1u);
    const auto player = static_cast<std::uint8_t>(m_filled);
    const auto other = static_cast<std::uint8_t>(World::AddHaendler());
    const std::uint16_t mine =
        World::AddKonvoi(500, 500, World::None8, player, World::AddSchiff(World::None8, player, 1), CONVOY_PLAYER);
    const std::uint16_t theirs =
        World::AddKonvoi(510, 500, World::None8, other, World::AddSchiff(World::None8, other, 1), CONVOY_PLAYER);
    const std::uint16_t battle = World::CreateSeaBattle(mine, theirs, World::None16);
    ASSERT_NE(battle, World::None16);
    // The local house is the second party in the battle, so the refusal cannot depend on having
    // been the first convoy passed to CreateSeaBattle.
    m_session.SetLocalTraderIndex(other);
    std::string why;
    EXPECT_FALSE(SaveGame("battle", &why));
    EXPECT_EQ(why, "your house is in a battle");
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "Save" / "battle.brq"));

    // Ending the battle is the one change before the second attempt, so its success shows that the
    // battle was the reason for the refusal.
    World::DeleteBattle(battle);
    EXPECT_TRUE(SaveGame("battle", &why)) << why;
    EXPECT_TRUE(std::filesystem::exists(m_folder.Path() / "Save" / "battle.brq"));
}

// A fresh game comes back from its save as it was: saved again, the file is the same byte for byte.
TEST_F(SaveGameTest, AFreshGameLoadsBackAndIsAnnouncedOnce)
{
    CFakeController controller;
    ASSERT_EQ(m_session.HostGame(1, u"SinglePlayerGame"), 1u);
    // Removes the house that the fixture added, so the saved game has exactly one.
    m_session.ResetGame();
    World::AddHaendler();
    m_session.clock.now = 1000;
    m_session.PlayTime();
    // 125 seconds after the first PlayTime call; the load must bring this figure back.
    m_session.clock.now = 1000 + 125000;
    ASSERT_TRUE(SaveGame("fresh"));
    const std::string saved = m_folder.Read("Save/fresh.brq");

    // The house count and the clock both move on after saving, so the load has to restore them and
    // not just leave them as they are.
    World::AddHaendler();
    m_session.clock.now = 900000;
    // Earlier steps may have queued commands, so the check is for one more command, found at this
    // index.
    const std::size_t before = m_session.GetOutgoing().Count();
    ASSERT_TRUE(LoadGame("fresh"));
    EXPECT_EQ(World::GetHaendlerCount(), 1);
    EXPECT_EQ(m_session.PlayTime(), 125u);
    const CommandPacket& outgoing = m_session.GetOutgoing();
    ASSERT_EQ(outgoing.Count(), before + 1);
    EXPECT_EQ(CountGameLoaded(outgoing), 1);
    const CommandRecord& loaded = outgoing.Slot(before);
    EXPECT_EQ(loaded.type, CmdGameLoaded);
    EXPECT_EQ(loaded.a1, m_session.GetOwnNumber());
    EXPECT_EQ(loaded.a2, 255u);

    // The clock stands still between the load and this save. If it moved, the stored play time
    // would differ and with it the file.
    ASSERT_TRUE(SaveGame("again"));
    EXPECT_EQ(m_folder.Read("Save/again.brq"), saved);
}

TEST_F(SaveGameTest, FourAutomaticSavesCycleThroughThreeNames)
{
    CFakeController controller;
    Options::Get().autoSave = 1;
    const std::uint16_t counter = g_SaveGameInfo.autoSaveCounter;
    // Starting from 0, the four saves go to the names 1, 2, 3 and again 1, which leaves 1 in the
    // low byte of the counter.
    g_SaveGameInfo.autoSaveCounter = 0;
    for (int i = 0; i < 3; ++i)
        m_session.AutoSave();
    std::string first = m_folder.Read("Save/AutoSave_1.brq");
    const std::string second = m_folder.Read("Save/AutoSave_2.brq");
    const std::string third = m_folder.Read("Save/AutoSave_3.brq");
    EXPECT_FALSE(first.empty());
    EXPECT_FALSE(second.empty());
    EXPECT_FALSE(third.empty());

    // Changes the game, so that a rewritten first file can be told from the old one.
    World::AddHaendler();
    m_session.AutoSave();
    EXPECT_NE(m_folder.Read("Save/AutoSave_1.brq"), first);
    EXPECT_EQ(m_folder.Read("Save/AutoSave_2.brq"), second);
    EXPECT_EQ(m_folder.Read("Save/AutoSave_3.brq"), third);
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "Save" / "AutoSave_4.brq"));
    // Counts everything in the folder, which would also reveal a leftover temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.Path() / "Save"), {}), 3);
    EXPECT_EQ(g_SaveGameInfo.autoSaveCounter & 0xFF, 1);
    g_SaveGameInfo.autoSaveCounter = counter;
}

TEST_F(SaveGameTest, AWriteThatFailsPartWayKeepsThePreviousSave)
{
    CFakeController controller;
    ASSERT_TRUE(SaveGame("keep"));
    const std::string previous = m_folder.Read("Save/keep.brq");
    // The game now differs from the saved one, so a partial or complete overwrite would be
    // noticed.
    World::AddHaendler();
    // Breaks off before the first byte, shortly after the start and in the middle of the file.
    for (const std::size_t after : {std::size_t{0}, std::size_t{5}, previous.size() / 2})
    {
        const CWriteFailure failure(after);
        EXPECT_FALSE(SaveGame("keep")) << after;
        EXPECT_EQ(m_folder.Read("Save/keep.brq"), previous) << after;
        // Nothing of the failed write is left beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.Path() / "Save"), {}), 1) << after;
    }
}

// An image cut short anywhere, from the information block to the last section's separator, fails the load;
// the game is then reset and nothing announces a loaded game.
TEST_F(SaveGameTest, AnImageThatEndsEarlyFailsTheLoadAndLeavesTheGameReset)
{
    CFakeController controller;
    CNamensregister::Get().Clear();
    // Gives the last section some content, so that the cuts close to the end fall into real data.
    CNamensregister::Get().AddName(2, u"Hope");
    ASSERT_TRUE(SaveGame("whole"));
    const std::vector<std::uint8_t> image = Unpacked(m_folder.Read("Save/whole.brq"));
    ASSERT_GT(image.size(), 100u);
    const std::size_t infoEnd = 4 + g_SaveGameInfo.GetSize();
    // The cuts fall in the version word, twice in the information block, in the timing words, in
    // the world, at the halfway point, and twice at the very end, where the last one removes a
    // single byte.
    for (const std::size_t length : {std::size_t{2}, std::size_t{10}, infoEnd - 1, infoEnd + 10, infoEnd + 40,
                                     image.size() / 2, image.size() - 3, image.size() - 1})
    {
        m_folder.Write("Save/cut.brq", Packed({image.begin(), image.begin() + static_cast<std::ptrdiff_t>(length)}));
        // The failed load of the round before left no house, so one is added; a count of zero then
        // proves a new reset.
        World::AddHaendler();
        const std::size_t before = m_session.GetOutgoing().Count();
        EXPECT_FALSE(LoadGame("cut")) << length;
        EXPECT_EQ(World::GetHaendlerCount(), 0) << length;
        EXPECT_EQ(m_session.GetOutgoing().Count(), before) << length;
    }
    CNamensregister::Get().Clear();
}

TEST_F(SaveGameTest, OlderImagesTakeTheirTimingWordsAndNamesByVersion)
{
    CFakeController controller;
    ASSERT_EQ(m_session.HostGame(1, u"SinglePlayerGame"), 1u);
    m_session.ResetGame();
    CNamensregister::Get().Clear();
    CNamensregister::Get().AddName(2, u"Hope");
    ASSERT_TRUE(SaveGame("current"));
    const std::vector<std::uint8_t> current = Unpacked(m_folder.Read("Save/current.brq"));
    for (const std::uint32_t version : {27u, 18u})
    {
        m_folder.Write("Save/old.brq", Packed(OldImage(current, version, 250000, 7000)));
        // A name that is not in the image. The load must remove it, whether it brings its own
        // registry or, before version 19, none at all. For the second round this also restores the
        // registry whose size OldImage relies on.
        CNamensregister::Get().AddName(2, u"Grace");
        ASSERT_TRUE(LoadGame("old")) << version;
        EXPECT_EQ(m_session.GetNormalTickLength(), 100u) << version;
        EXPECT_EQ(m_session.GetFastForwardTickLength(), 25u) << version;
        // The filler word in the old image does not show up here; both battle values come out as
        // 40, and their product is the 1600 of the world tick.
        EXPECT_EQ(m_session.GetBattleStepsPerWorldTick(), 40u) << version;
        EXPECT_EQ(m_session.GetBaseBattleStepLength(), 40u) << version;
        EXPECT_EQ(m_session.GetBattleStepLength(), 40u) << version;
        EXPECT_EQ(m_session.GetBattleWorldTickLength(), 1600u) << version;
        // The image holds 7000 milliseconds.
        EXPECT_EQ(m_session.PlayTime(), 7u) << version;
        std::u16string name;
        CNamensregister::Get().GetName(2, 0, name);
        if (version >= 19)
        {
            EXPECT_EQ(CNamensregister::Get().GetListCount(), 1) << version;
            EXPECT_EQ(name, u"Hope") << version;
        }
        else
        {
            EXPECT_EQ(CNamensregister::Get().GetListCount(), 0) << version;
            EXPECT_EQ(name, u"") << version;
        }
    }
    CNamensregister::Get().Clear();
}

// The session's clock divides by the saved tick lengths: a save with a zero length is refused, and a refused
// image leaves the clock the session had.
TEST_F(SaveGameTest, ARefusedImageKeepsTheSessionsClock)
{
    CFakeController controller;
    m_session.SetGameSpeeds(1, 1, 1);
    ASSERT_TRUE(SaveGame("clock"));
    const std::vector<std::uint8_t> image = Unpacked(m_folder.Read("Save/clock.brq"));
    // The timing words begin right after the version word and the information block: normal tick,
    // fast-forward tick, battle steps and battle step length, four bytes each.
    const std::size_t timing = 4 + g_SaveGameInfo.GetSize();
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
    // The last case is different: 7 is an acceptable length, and the cut comes 16 bytes into the
    // world, after the timing words were read without error. The 7 must still not stay in the
    // session.
    const Case cases[] = {
        {"normal tick length 0", [&](auto& b) { put32(b, timing, 0); }},
        {"fast-forward tick length 0", [&](auto& b) { put32(b, timing + 4, 0); }},
        {"battle steps 0", [&](auto& b) { put32(b, timing + 8, 0); }},
        {"battle step length 0", [&](auto& b) { put32(b, timing + 12, 0); }},
        {"other lengths, then a cut world", [&](auto& b) { put32(b, timing, 7), b.resize(timing + 40); }},
    };
    // Taken before the first refused load, as the values that each case must leave in place.
    const std::uint32_t normal = m_session.GetNormalTickLength();
    const std::uint32_t fastForward = m_session.GetFastForwardTickLength();
    const std::uint32_t battle = m_session.GetBattleWorldTickLength();
    ASSERT_NE(normal, 0u);
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> bad = image;
        c.craft(bad);
        m_folder.Write("Save/bad.brq", Packed(bad));
        EXPECT_FALSE(LoadGame("bad")) << c.name;
        EXPECT_EQ(m_session.GetNormalTickLength(), normal) << c.name;
        EXPECT_EQ(m_session.GetFastForwardTickLength(), fastForward) << c.name;
        EXPECT_EQ(m_session.GetBattleWorldTickLength(), battle) << c.name;
    }
    // The same image without changes is accepted, so the refusals above come from the crafted
    // bytes.
    EXPECT_TRUE(LoadGame("clock")) << "the good image still loads";
}
