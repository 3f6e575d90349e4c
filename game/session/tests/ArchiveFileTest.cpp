/*
 * Checks how ArchiveFile finds, reads and gives back a file, using small archives and disk files
 * made in the fixture's scratch folder. Calls made while nothing is open are covered too.
 */
#include "ArchiveFile.h"

#include "ArchiveFixture.h"

#include <string>

class ArchiveFileTest : public ArchiveFixture
{
};

TEST_F(ArchiveFileTest, ReadsAnArchiveEntry)
{
    Mount({{"NavData/nav_vec.dat", "0123456789abcdef"}});
    ArchiveFile file;
    // The request differs from the stored name in case and slash direction and must still find it.
    ASSERT_NE(file.Open("navdata\\NAV_VEC.DAT"), nullptr);
    EXPECT_EQ(file.GetLength(), 16u);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 10), 10u);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    // Ten of the 16 bytes are already read, so a request for ten more yields six.
    EXPECT_EQ(file.Read(buffer, 10), 6u) << "the rest, as the library reports it";
    EXPECT_EQ(std::string(buffer, 6), "abcdef");
    file.Close();
    EXPECT_EQ(file.GetLength(), 0u);
    EXPECT_EQ(file.Read(buffer, 4), 0u);
}

TEST_F(ArchiveFileTest, ReadsTheDiskWithoutAContainerAndForNamesNoArchiveHolds)
{
    WriteFile("Collisionmaps/Town3.raw", "raw!");
    ArchiveFile file;
    ASSERT_NE(file.Open("collisionmaps\\town3.raw"), nullptr) << "no container: the disk";
    EXPECT_EQ(file.GetLength(), 4u);
    file.Close();

    Mount({{"other.txt", "x"}});
    ASSERT_NE(file.Open("Collisionmaps/Town3.raw"), nullptr) << "not in the archive: the disk";
    EXPECT_EQ(file.GetLength(), 4u);
    file.Close();
}

TEST_F(ArchiveFileTest, FailsWhereNothingIsOpen)
{
    Mount({{"a.txt", "a"}});
    ArchiveFile file;
    EXPECT_EQ(file.GetLength(), 0u);
    char buffer[4];
    EXPECT_EQ(file.Read(buffer, 4), 0u);
    EXPECT_EQ(file.Open("missing.txt"), nullptr);
    EXPECT_EQ(file.GetLength(), 0u);
    EXPECT_EQ(file.Open(nullptr), nullptr);
    // Closing with nothing open, even twice in a row, must do no harm.
    file.Close();
    file.Close();
}

TEST_F(ArchiveFileTest, OpeningAgainReplacesTheOpenFile)
{
    Mount({{"a.txt", "aaaa"}, {"b.txt", "bb"}});
    ArchiveFile file;
    ASSERT_NE(file.Open("a.txt"), nullptr);
    ASSERT_NE(file.Open("b.txt"), nullptr);
    // A length of two rather than four shows that the second file took the first one's place.
    EXPECT_EQ(file.GetLength(), 2u);
    // Left open on purpose: the destructor gives it back (the sanitizer build reports a leak otherwise).
}
