/*
 * Checks the information block at the head of a save: its byte layout, the player picture that
 * travels inside it, and the refusal of damaged blocks. SaveGameInfo serializes itself into a
 * CByteWriter and parses itself from a CByteReader, while the picture is read from and written to
 * a bitmap in the run folder named after the client number. The tests run inside a temporary
 * current folder, so such relative paths end there. The last tests cover how the block is filled
 * from the world and how a chosen picture is copied.
 */
#include "SaveGameInfo.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "ExeptInfo.h"
#include "Haendler.h"
#include "SafeWrite.h"
#include "SessionFakes.h"
#include "TempFolder.h"
#include "World.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
std::vector<std::uint8_t> BlockOf(const SaveGameInfo& info)
{
    CByteWriter out;
    info.Serialize(out);
    return out.Take();
}

SaveGameInfo Sample(const std::string& pictureName)
{
    SaveGameInfo info;
    info.firstName = u"Abc";
    info.pictureName = pictureName;
    info.money = 12345;
    // The year sits in the low 16 bits, with one byte each for the other two parts above it: 1600,
    // 3 and 7 make 0x07030640.
    info.date = 1600 + (3u << 16) + (7u << 24);
    info.setupRecord = 9;
    return info;
}

// A block with the picture bytes in it, made by hand so that any picture name can be given.
std::vector<std::uint8_t> BlockWithPicture(const std::string& pictureName, const std::string& picture)
{
    // An empty picture name leaves a single zero length byte and brings in no file, so the offsets
    // below can be worked out by hand.
    SaveGameInfo info = Sample("");
    std::vector<std::uint8_t> block = BlockOf(info);
    // Replace the empty picture name and the zero picture size with the ones given.
    const std::size_t nameAt = 22 + 1 + 6 + 1; // L1, "Abc", L2 (empty house name)
    block.erase(block.begin() + nameAt, block.begin() + nameAt + 1);
    std::vector<std::uint8_t> name = {static_cast<std::uint8_t>(pictureName.size())};
    name.insert(name.end(), pictureName.begin(), pictureName.end());
    block.insert(block.begin() + nameAt, name.begin(), name.end());
    // Skips the name with its length byte, the setup record and seven more bytes. For the name "4"
    // that is 30 + 2 + 1 + 7 = 40, with the picture itself starting at 44.
    const std::size_t sizeAt = nameAt + name.size() + 1 + 7;
    // The size is stored with its low byte first and overwrites the four zero bytes already there;
    // only the picture bytes make the block longer.
    for (int i = 0; i < 4; ++i)
        block[sizeAt + i] = static_cast<std::uint8_t>(picture.size() >> (8 * i));
    block.insert(block.begin() + sizeAt + 4, picture.begin(), picture.end());
    return block;
}

class SaveGameInfoTest : public ::testing::Test
{
protected:
    // Write failures and the world outlive the test, so both are put back even when an assertion
    // ended it early.
    ~SaveGameInfoTest() override
    {
        World::Reset();
        NWin32::ClearWriteFailure();
    }
    CCurrentTempFolder m_folder{"gameinfo"};
};
} // namespace

// The sum is 22 bytes up front, 7 for "Abc" with its length, 1 for the empty house name, 2 for the
// picture name, 1 for the setup record, 7 more, 4 for the picture size and 5 for the marker. No
// picture file exists here, so the size is zero.
TEST_F(SaveGameInfoTest, AThreeCharacterNameAndNoPictureGiveFortyNineBytes)
{
    const SaveGameInfo info = Sample("3");
    EXPECT_EQ(info.GetSize(), 49u);
    const std::vector<std::uint8_t> block = BlockOf(info);
    ASSERT_EQ(block.size(), 49u);
    EXPECT_EQ(std::string(block.end() - 5, block.end()), "GIEnd");
    EXPECT_EQ(block[22], 3);
    EXPECT_EQ(block[23], 'A');
    EXPECT_EQ(block[29], 0); // house name
    EXPECT_EQ(block[30], 1);
    EXPECT_EQ(block[31], '3');
    EXPECT_EQ(block[32], 9); // setup record
}

TEST_F(SaveGameInfoTest, APictureFileTravelsInTheBlockAndComesBack)
{
    m_folder.Write("run/3.bmp", "BMpicture");
    const SaveGameInfo info = Sample("3");
    EXPECT_EQ(info.GetSize(), 49u + 9);
    const std::vector<std::uint8_t> block = BlockOf(info);
    ASSERT_EQ(block.size(), 58u);
    // With the folder gone, Parse has to create both it and the file again.
    std::filesystem::remove_all(m_folder.Path() / "run");

    SaveGameInfo read;
    read.autoSaveCounter = 2;
    CByteReader in(block);
    read.Parse(in, 502, 1);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(m_folder.Read("run/3.bmp"), "BMpicture");
    EXPECT_EQ(read.firstName, u"Abc");
    EXPECT_EQ(read.money, 12345u);
    EXPECT_EQ(read.date, info.date);
    EXPECT_EQ(read.setupRecord, 9);
    EXPECT_EQ(read.autoSaveCounter, 2); // not stored
    // Serializing again reads the restored picture from disk, so equal blocks prove the file as
    // well as the fields.
    EXPECT_EQ(BlockOf(read), block);
}

TEST_F(SaveGameInfoTest, PictureFlagZeroSkipsThePictureAndWritesNoFile)
{
    const std::vector<std::uint8_t> block = BlockWithPicture("4", "BMxyz");
    SaveGameInfo read;
    CByteReader in(block);
    read.Parse(in, 502, 0);
    // The picture must still be stepped over, or the reader would stop in front of its five bytes.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(read.pictureName, "4");
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "run"));
}

// A bad name does not fail the parse: the block is read to its end and the name kept, but no file
// is written. "04" shows that a number with a leading zero does not pass either.
TEST_F(SaveGameInfoTest, OnlyAClientNumberNamesAPictureFile)
{
    for (const char* name : {"../x", "8", "", "04", "a", "..\\x", "/tmp/x"})
    {
        const std::vector<std::uint8_t> block = BlockWithPicture(name, "BMevil");
        SaveGameInfo read;
        CByteReader in(block);
        read.Parse(in, 502, 1);
        EXPECT_TRUE(in.AtEnd()) << name;
        EXPECT_EQ(read.pictureName, name);
        EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "run")) << name;
        EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "x.bmp")) << name;
        // 42 is the size with all names empty and 6 is "Abc" in two-byte characters; the rest is
        // the picture name, with no picture bytes added.
        EXPECT_EQ(read.GetSize(), 42u + 6 + std::string(name).size()) << name; // nothing read for it either
    }
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path().parent_path() / "x.bmp"));
}

TEST_F(SaveGameInfoTest, ABlockWithoutItsMarkerOrCutShortFailsAndChangesNothing)
{
    const std::vector<std::uint8_t> good = BlockWithPicture("1", "BM");
    std::vector<std::uint8_t> noMarker(good.begin(), good.end() - 1);
    noMarker.push_back('x');
    std::vector<std::vector<std::uint8_t>> bad = {noMarker};
    // The block is 51 bytes long. The cuts leave nothing, part of the leading fields, everything
    // before the picture name, one of the two picture bytes, and a marker lacking its last letter.
    for (std::size_t cut : {std::size_t(0), std::size_t(10), std::size_t(30), good.size() - 6, good.size() - 1})
        bad.emplace_back(good.begin(), good.begin() + cut);
    // A picture size beyond the block.
    std::vector<std::uint8_t> hugePicture = BlockOf(Sample("1"));
    // This is the low byte of the picture size. It now claims 255 bytes where the five of the
    // marker are all that is left.
    hugePicture[hugePicture.size() - 9] = 0xFF;
    bad.push_back(hugePicture);
    for (const std::vector<std::uint8_t>& block : bad)
    {
        SaveGameInfo read = Sample("7");
        read.money = 77;
        CByteReader in(block);
        EXPECT_THROW(read.Parse(in, 502, 1), CExeptInfo) << block.size();
        EXPECT_EQ(read.money, 77u);
        EXPECT_EQ(read.pictureName, "7");
        // In the first bad block the picture is complete and its name is valid, so a file here
        // would mean that it was written before the marker was checked.
        EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "run"));
    }
}

TEST_F(SaveGameInfoTest, FillSummarisesThePlayerHouseAndThePlayTime)
{
    CTestNetGame session;
    session.clock.now = 1000;
    session.PlayTime();
    // 100 minutes and 30 seconds after the first PlayTime call, which Fill turns into 1 hour and
    // 40 minutes, dropping the seconds.
    session.clock.now = 1000 + (100 * 60 + 30) * 1000;

    World::Reset();
    World::SetYear(1630);
    const std::uint16_t trader = World::AddHaendler();
    World::GetHaendler(trader)->money = 5000;
    // Fill takes the picture name from this setting, hence the "2" below.
    World::GetHaendler(trader)->settingC = 2;

    SaveGameInfo info;
    info.playerTrader = static_cast<std::uint8_t>(trader);
    info.Fill();
    EXPECT_EQ(info.playHours, 1);
    EXPECT_EQ(info.playMinutes, 40);
    EXPECT_EQ(info.money, 5000u);
    EXPECT_EQ(info.pictureName, "2");
    EXPECT_EQ(info.ships, 0);
    EXPECT_EQ(info.convoyTown, 255);
    EXPECT_EQ(info.date & 0xFFFF, 1630u);

    info.playerTrader = 200; // no such house
    // The same object is filled again, so the old 5000 and "2" must be overwritten and not merely
    // left unset.
    info.Fill();
    EXPECT_EQ(info.money, 0u);
    EXPECT_EQ(info.pictureName, "");
}

TEST_F(SaveGameInfoTest, SetPlayerPictureCopiesOnlyForAClientAndReportsTheCopy)
{
    m_folder.Write("chosen.bmp", "BMchosen");
    {
        CTestNetGame session; // no session: no client number
        EXPECT_FALSE(SetPlayerPicture("chosen.bmp"));
        EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "run"));
    }
    CTestNetGame session;
    ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    EXPECT_TRUE(SetPlayerPicture("chosen.bmp"));
    // The hosting machine is client 0, which gives the file its name.
    EXPECT_EQ(m_folder.Read("run/0.bmp"), "BMchosen");
    EXPECT_FALSE(SetPlayerPicture("missing.bmp"));
    // The copy breaks off after 2 of the 7 bytes of the new picture, and the earlier picture must
    // still be whole.
    NWin32::SetWriteFailureAfter(2);
    m_folder.Write("other.bmp", "BMother");
    EXPECT_FALSE(SetPlayerPicture("other.bmp"));
    EXPECT_EQ(m_folder.Read("run/0.bmp"), "BMchosen");
}
