/*
 * Checks the text comparison used for names and the memory-mapped file class. The mode given to
 * CCaseTable decides what counts as equal, and its comparing, searching and wildcard tests share
 * that rule. The file tests work in a temporary folder and follow a mapping through opening,
 * writing, closing and opening again.
 */
#include "CaseTable.h"
#include "MappedFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(CaseTable, Compare)
{
    // Mode 0 compares bytes exactly, mode 1 ignores case, including Latin-1 letters such as 0xC4
    // and 0xE4, and mode 2 also treats both slashes as equal. Bytes order as unsigned values: "a"
    // (0x61) comes before 0xE9, which as a signed char would be negative.
    struct SCase
    {
        int mode;
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {1, "Mast", "MAST", 0},  {0, "Mast", "MAST", 1},         {2, "a\\b", "A/B", 0},
        {1, "a\\b", "A/B", 1},   {1, "ab", "abc", -1},           {1, "abc", "ab", 1},
        {1, "", "", 0},          {1, "\xC4rger", "\xE4RGER", 0}, {1, "\xD6l\xDC", "\xF6L\xFC", 0},
        {0, "\xC4", "\xE4", -1}, {1, "a", "\xE9", -1},           {2, "Ships\\Hull.vyr", "ships/hull.VYR", 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.expected, CCaseTable(c.mode).Compare(c.a, c.b)) << c.mode << " " << c.a << " " << c.b;
}

TEST(CaseTable, CompareN)
{
    CCaseTable table(1);
    EXPECT_EQ(0, table.CompareN("abcX", "ABCy", 3));
    EXPECT_EQ(-1, table.CompareN("abcX", "ABCy", 4));
    EXPECT_EQ(0, table.CompareN("x", "y", 0));
    // The count is only an upper limit; comparison also stops at the end of a text, and the
    // shorter one comes first.
    EXPECT_EQ(-1, table.CompareN("ab", "abc", 5));
    EXPECT_EQ(0, table.CompareN("ab", "ab", 5));
}

TEST(CaseTable, Find)
{
    CCaseTable table(1);
    EXPECT_EQ(2, table.Find("abcd", "cd"));
    EXPECT_EQ(2, table.Find("abCD", "cd"));
    EXPECT_EQ(-1, table.Find("abcd", "ce"));
    // An empty search text is never found, unlike with strstr, which returns the start.
    EXPECT_EQ(-1, table.Find("abcd", ""));
    EXPECT_EQ(-1, table.Find("ab", "abc"));
    EXPECT_EQ(0, table.Find("aab", "aab"));
    // The attempt at 0 matches "a" and fails on the second "a"; the search has to go on from 1,
    // not from behind the failed part.
    EXPECT_EQ(1, table.Find("aab", "ab"));
}

TEST(CaseTable, MatchWildcard)
{
    // A * at the end needs at least one character, so "Sail*" rejects "Sail", while one in the
    // middle may stand for none, as in "a*c" and "ac". A ? takes exactly one character, and a * in
    // the text is an ordinary character.
    struct SCase
    {
        int mode;
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {1, "Sail*", "Sail01", true},
        {1, "Sail*", "Sail", false},
        {1, "S?il", "sail", true},
        {0, "S?il", "sail", false},
        {1, "*", "", false},
        {1, "*", "x", true},
        {1, "", "", true},
        {1, "", "x", false},
        {1, "a*c", "abbbc", true},
        {1, "a*c", "ac", true},
        {1, "a*c", "abd", false},
        {1, "*mast*", "Hauptmast01", true},
        {1, "*mast*", "Hauptmast", false},
        {1, "a*", "a*", true},
        {1, "?", "", false},
        {1, "ab", "abc", false},
        {1, "abc", "ab", false},
        {1, "Flag*Top", "FLAG_1_top", true},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.match, CCaseTable(c.mode).MatchWildcard(c.pattern, c.text))
            << c.mode << " '" << c.pattern << "' '" << c.text << "'";
}

class MappedFileTest : public ::testing::Test
{
protected:
    CTempFolder m_folder{"mapped"};
};

TEST_F(MappedFileTest, MissingFileDoesNotOpen)
{
    // With true the constructor opens the file itself; failure shows only as null Data, not as an
    // exception.
    CMappedFile file((m_folder.Path() / "missing.wav").string().c_str(), true);
    EXPECT_EQ(nullptr, file.Data());
    EXPECT_FALSE(file.OpenRead());
    EXPECT_EQ(nullptr, file.Data());
}

TEST_F(MappedFileTest, CreateWritesAFileOfThatSizeAndReadsBack)
{
    const std::string name = (m_folder.Path() / "scene.xml").string();
    {
        CMappedFile file(name.c_str());
        ASSERT_TRUE(file.CreateReadWrite(100));
        ASSERT_NE(nullptr, file.Data());
        // 13 bytes leave out the terminator. The file still has all 100 bytes after Close, because
        // its size comes from CreateReadWrite.
        std::memcpy(file.Data(), "GantrovaScene", 13);
        file.Close();
        EXPECT_EQ(nullptr, file.Data());
    }
    EXPECT_EQ(100u, fs::file_size(name));
    CMappedFile reader(name.c_str(), true);
    ASSERT_NE(nullptr, reader.Data());
    EXPECT_EQ(0, std::memcmp(reader.Data(), "GantrovaScene", 13));
}

TEST_F(MappedFileTest, AClosedFileOpensAgainOnlyUnderANewName)
{
    const std::string name = (m_folder.Path() / "log.txt").string();
    // The temporary stream is destroyed at the end of the statement, so the text is in the file
    // before it is mapped.
    std::ofstream(name) << "entry";
    CMappedFile file(name.c_str(), true);
    ASSERT_NE(nullptr, file.Data());
    file.Close();
    EXPECT_FALSE(file.OpenRead());
    EXPECT_EQ(nullptr, file.Data());
    // The call to SetName is what counts: the same path is given again, and OpenRead works once
    // more.
    file.SetName(name.c_str());
    ASSERT_TRUE(file.OpenRead());
    EXPECT_EQ(0, std::memcmp(file.Data(), "entry", 5));
}

TEST_F(MappedFileTest, NamesGoThroughThePathLayer)
{
    fs::create_directories(m_folder.Path() / "sfx");
    std::ofstream(m_folder.Path() / "sfx" / "bell.wav") << "RIFF";
    // On a case-sensitive file system a plain open of this spelling would miss sfx/bell.wav; case
    // and backslash have to be resolved first.
    const std::string name = (m_folder.Path() / "SFX\\Bell.WAV").string();
    CMappedFile file(name.c_str(), true);
    ASSERT_NE(nullptr, file.Data());
    EXPECT_EQ(0, std::memcmp(file.Data(), "RIFF", 4));
}
