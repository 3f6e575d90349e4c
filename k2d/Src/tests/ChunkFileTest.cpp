/*
 * Checks CChunkFile against byte images made by CK2dFileWriter: reading tests write or mount such
 * an image, open it and pull values out in stored order, while writing tests compare the bytes
 * that reach the disk. A file begins with a 28-byte header holding the magic, the header size and
 * the version; values follow in little-endian order and strings carry a 32-bit length. Bad headers
 * make Open return false, whereas reading past the end or using a stream in the wrong direction
 * throws. Written data replaces an older file when the stream is finished or closed, and not
 * before.
 */
#include "ChunkFile.h"
#include "Application.h"
#include "K2dFileWriter.h"
#include "LibraryGlobals.h"
#include "SafeWrite.h"
#include "TempFolder.h"
#include "VersionedFileException.h"
#include "ZipFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace NK2dLib;

namespace
{
class ChunkFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_pApplication = &m_application;
        NArchive::SetLogSink([](const std::string&) {});
    }
    void TearDown() override
    {
        g_pApplication = nullptr;
        // A test that mounts an archive leaves it on the application, and it is released here. The
        // temporary folder is a member and goes later, with the fixture, so the container is let
        // go before its folder.
        if (m_application.GetArchive())
            arc_ReleaseContainer(m_application.GetArchive());
        NArchive::SetLogSink(nullptr);
    }

    CApplication m_application;
    CCurrentTempFolder m_folder{"chunk"};
};
} // namespace

TEST_F(ChunkFileTest, AnOlderVersionOpensAndReportsItself)
{
    // The writer's argument is the version to store. Without one the tests get a current header,
    // and the version a new CChunkFile reports is 13.
    m_folder.Write("old.screen", CK2dFileWriter(12).U32(7).Bytes());
    CChunkFile file;
    ASSERT_TRUE(file.Open("old.screen", CChunkStream::MODE_READ));
    EXPECT_EQ(file.GetVersion(), 12u);
    std::uint32_t value = 0;
    file >> value;
    EXPECT_EQ(value, 7u);
}

TEST_F(ChunkFileTest, ReadsFromTheMountedArchives)
{
    // Stored with capitals and a forward slash, opened below in lower case with a backslash: both
    // spellings have to name the same entry.
    m_application.SetArchive(MountZip("smain.cpr", {{"Scripts/Menu.screen", CK2dFileWriter().I32(-2).Bytes()}}));
    CChunkFile file;
    ASSERT_TRUE(file.Open("scripts\\menu.screen", CChunkStream::MODE_READ));
    std::int32_t value = 0;
    file >> value;
    EXPECT_EQ(value, -2);
}

TEST_F(ChunkFileTest, ShortOrForeignFilesDoNotOpenAndKeepTheVersion)
{
    // The full header is 28 bytes, so the 27 taken below are one too few. The two magic cases have
    // a whole header and differ in the seventh letter or in case alone.
    const std::string header = CK2dFileWriter(12).Bytes();
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"short.screen", header.substr(0, 27)},
        {"empty.screen", ""},
        {"magic.screen", CK2dFileWriter(12, "K2DFILX").Bytes()},
        {"lower.screen", CK2dFileWriter(12, "k2dfile").Bytes()},
    };
    for (const auto& c : cases)
    {
        m_folder.Write(c.name, c.bytes);
        CChunkFile file;
        EXPECT_FALSE(file.Open(c.name, CChunkStream::MODE_READ)) << c.name;
        // 13 is the value of an object that has read nothing; the 12 stored in the refused file
        // must not be taken over.
        EXPECT_EQ(file.GetVersion(), 13u) << c.name;
        EXPECT_FALSE(file.IsOpen()) << c.name;
    }
    CChunkFile missing;
    EXPECT_FALSE(missing.Open("nowhere.screen", CChunkStream::MODE_READ));

    // The reader compares seven bytes only: the eighth and the header size are not looked at.
    std::string lax = CK2dFileWriter(11).Bytes();
    // Offset 7 is the zero that ends K2DFILE, and offset 8 is the low byte of the header size,
    // normally 28.
    lax[7] = 'Z';
    lax[8] = 99;
    m_folder.Write("lax.screen", lax);
    CChunkFile file;
    EXPECT_TRUE(file.Open("lax.screen", CChunkStream::MODE_READ));
    EXPECT_EQ(file.GetVersion(), 11u);
}

TEST_F(ChunkFileTest, TheWrittenHeaderAndValues)
{
    {
        // The file has to leave this block before it is read back: nothing calls Finish here, so
        // its destructor completes the writing.
        CChunkFile file;
        ASSERT_TRUE(file.Open("out.screen", CChunkStream::MODE_WRITE));
        EXPECT_EQ(file.GetVersion(), 13u);
        file << std::uint32_t{0x01020304} << std::uint16_t{0xA1B2} << std::int32_t{-1} << "ab" << "";
    }
    // Eight bytes of magic, 0x1c for a header size of 28, 0x0d for version 13 and twelve zeros
    // make up the header. Then 0x01020304 appears as 04 03 02 01, "ab" as the length 2 and two
    // letters without a terminator, and the empty string as a bare length of 0. The explicit
    // counts are needed because the literals contain zero bytes.
    const std::string expected = std::string("K2DFILE\0", 8) + std::string("\x1c\0\0\0\x0d\0\0\0", 8) +
                                 std::string(12, '\0') + std::string("\x04\x03\x02\x01\xb2\xa1\xff\xff\xff\xff", 10) +
                                 std::string("\x02\0\0\0ab", 6) + std::string(4, '\0');
    EXPECT_EQ(m_folder.Read("out.screen"), expected);
}

TEST_F(ChunkFileTest, StringsAndPointsRoundTrip)
{
    {
        CChunkFile file;
        ASSERT_TRUE(file.Open("round.screen", CChunkStream::MODE_WRITE));
        file << "" << "Button_7";
        // Written as two separate integers and read back below as one CScreenPoint, which shows
        // that a point is stored as x and then y with nothing between.
        file << std::int32_t{-3} << std::int32_t{640};
    }
    CChunkFile file;
    ASSERT_TRUE(file.Open("round.screen", CChunkStream::MODE_READ));
    // Filled with letters, so the terminator found later must have come from the reader.
    char empty[4] = {'x', 'x', 'x', 'x'};
    char name[9];
    CScreenPoint point;
    file >> empty >> name >> point;
    EXPECT_STREQ(empty, "") << "an empty string is terminated";
    EXPECT_STREQ(name, "Button_7") << "eight characters fit nine bytes with the terminator";
    EXPECT_EQ(point, CScreenPoint(-3, 640));
}

TEST_F(ChunkFileTest, AStoredLengthBeyondTheBufferIsRefusedBeforeAnythingIsStored)
{
    // A crafted file whose string claims far more than the reader's buffer holds.
    m_folder.Write("crafted.screen", CK2dFileWriter().U32(0x7FFFFFFF).Bytes("AAAAAAAAAAAAAAAA", 16).Bytes());
    m_folder.Write("exact.screen", CK2dFileWriter().String("12345678").Bytes());
    CChunkFile file;
    ASSERT_TRUE(file.Open("crafted.screen", CChunkStream::MODE_READ));
    // The known text shows whether a refused read touched the buffer. The length is checked
    // against the array's own size, 8 here, before any character is copied.
    char buffer[8] = {'k', 'e', 'e', 'p', '\0', '\0', '\0', '\0'};
    try
    {
        file >> buffer;
        ADD_FAILURE() << "a length beyond the buffer taken";
    }
    catch (const CExceptionEof& error)
    {
        EXPECT_EQ(error.GetFile(), "crafted.screen");
    }
    EXPECT_STREQ(buffer, "keep");

    CChunkFile exact;
    ASSERT_TRUE(exact.Open("exact.screen", CChunkStream::MODE_READ));
    EXPECT_THROW(exact >> buffer, CExceptionEof) << "eight characters and a terminator do not fit eight bytes";
    EXPECT_STREQ(buffer, "keep");
}

TEST_F(ChunkFileTest, ARecordLongerThanWhatIsLeftThrowsEof)
{
    m_folder.Write("short.screen", CK2dFileWriter().Zeros(100).Bytes());
    CChunkFile file;
    ASSERT_TRUE(file.Open("short.screen", CChunkStream::MODE_READ));
    // 0x130 is 304 bytes, while 100 follow the header.
    unsigned char record[0x130];
    try
    {
        file.Read(record, sizeof record);
        ADD_FAILURE() << "a short file read whole";
    }
    catch (const CExceptionEof& error)
    {
        EXPECT_EQ(error.GetFile(), "short.screen") << "the error names the file that ended";
    }
    EXPECT_TRUE(file.IsOpen()) << "the stream stays open for the caller to close";
}

TEST_F(ChunkFileTest, TheRecordShapesOfTheTestWriterReadBack)
{
    CK2dFileWriter writer;
    // Each size counts its whole record, itself included: 8 for the tag, 4 for the size and 4 for
    // the value give 16, and the untagged record is 4 + 2 = 6. Tagged puts the tag before the
    // size, SizeFirst after it, and the reads below follow that order.
    writer.Tagged("SH_DWB", [](CK2dFileWriter& w) { w.U32(5); })
        .Untagged([](CK2dFileWriter& w) { w.U16(9); })
        .SizeFirst("TTIPSIM", [](CK2dFileWriter& w) { w.I32(-1); });
    m_folder.Write("shapes.screen", writer.Bytes());
    CChunkFile file;
    ASSERT_TRUE(file.Open("shapes.screen", CChunkStream::MODE_READ));
    char tag[8];
    std::uint32_t size = 0;
    std::uint32_t value = 0;
    file.Read(tag, 8);
    file >> size >> value;
    EXPECT_EQ(std::string(tag, 8), std::string("SH_DWB\0\0", 8));
    EXPECT_EQ(size, 16u);
    std::uint16_t shortValue = 0;
    file >> size >> shortValue;
    EXPECT_EQ(size, 6u);
    std::int32_t last = 0;
    file >> size;
    file.Read(tag, 8);
    file >> last;
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(std::string(tag, 7), "TTIPSIM");
    EXPECT_EQ(last, -1);
}

TEST_F(ChunkFileTest, EachDirectionNeedsItsOwnFile)
{
    m_folder.Write("in.screen", CK2dFileWriter().U32(1).Bytes());
    CChunkFile reading;
    ASSERT_TRUE(reading.Open("in.screen", CChunkStream::MODE_READ));
    // Using an open file in the wrong direction throws the same type as using a closed one, so a
    // caller cannot tell the two apart by the type.
    EXPECT_THROW(reading << std::uint32_t{1}, CExceptionFileNotOpen);

    CChunkFile writing;
    ASSERT_TRUE(writing.Open("out.screen", CChunkStream::MODE_WRITE));
    std::uint32_t value = 0;
    EXPECT_THROW(writing >> value, CExceptionFileNotOpen);

    CChunkFile closed;
    EXPECT_THROW(closed >> value, CExceptionFileNotOpen);
    writing.Close();
    // A second close must do nothing; an exception from it would fail the test.
    writing.Close();
    EXPECT_THROW(writing << std::uint32_t{1}, CExceptionFileNotOpen);
}

namespace
{
// Lifts the write limit on every way out of the block, including the early return of a failed
// ASSERT. A limit left in place would make later tests fail.
struct SChunkWriteFailureGuard
{
    ~SChunkWriteFailureGuard() { NWin32::ClearWriteFailure(); }
};
} // namespace

// The file was written in place and its close not looked at: a full disk left a cut file, destroyed the older
// one and still reported success.
TEST_F(ChunkFileTest, AWriteThatFailsLeavesTheOlderFileAndSaysSo)
{
    m_folder.Write("kept.screen", "the older file");
    {
        const SChunkWriteFailureGuard guard;
        // 20 bytes are fewer than the 28 of the header, so the file cannot be written whole.
        NWin32::SetWriteFailureAfter(20);
        CChunkFile file;
        ASSERT_TRUE(file.Open("kept.screen", CChunkStream::MODE_WRITE));
        // The insertion gives no sign of trouble. The failure appears as the result of Finish,
        // which closes the stream even so.
        file << "a text long enough to pass the room there is";
        EXPECT_FALSE(file.Finish());
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(m_folder.Read("kept.screen"), "the older file");

    // Nothing reaches the disk before the file is finished, and an abandoned one never does.
    CChunkFile abandoned;
    ASSERT_TRUE(abandoned.Open("kept.screen", CChunkStream::MODE_WRITE));
    abandoned << std::uint32_t{7};
    EXPECT_EQ(m_folder.Read("kept.screen"), "the older file");
    abandoned.Abandon();
    // Closing normally completes a written file, so this checks that Abandon has really dropped
    // the data.
    abandoned.Close();
    EXPECT_EQ(m_folder.Read("kept.screen"), "the older file");

    CChunkFile finished;
    ASSERT_TRUE(finished.Open("kept.screen", CChunkStream::MODE_WRITE));
    finished << std::uint32_t{7};
    EXPECT_TRUE(finished.Finish());
    EXPECT_EQ(m_folder.Read("kept.screen").size(), CChunkFile::kHeaderSize + 4);
    EXPECT_FALSE(finished.Finish()) << "nothing is open any more";
    EXPECT_FALSE(CChunkFile().Finish());
}
