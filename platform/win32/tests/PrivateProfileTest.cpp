/*
 * Checks the ini reading calls against one small file held as text in this source. Number scanning
 * and name comparison are tested first on their own, because the profile calls follow the same
 * rules. The fixture then writes the text to a temporary file, and tables of section, key and
 * default run through the integer and string calls. The last tests cover a buffer of size zero and
 * the listing forms, which throw.
 */
#include "PrivateProfile.h"
#include "ProfileText.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace
{
// Windows-1252: 0xC4 is Ä, 0xE4 is ä, 0xDF is ß.
const char kIni[] = "; a comment before any section\n"
                    "[APP]\n"
                    "DefaultCursor=1\n"
                    "Hex=0x1F\n"
                    "Oct=017\n"
                    "Trail=12abc\n"
                    "Word=abc\n"
                    "Neg=-5\n"
                    "Empty=\n"
                    "Quoted=\"  padded  \"\n"
                    "Long=abcdefghij\n"
                    "Street=Stra\xDF"
                    "e\n"
                    "; Hidden=5\n"
                    "CrLf=crlf\r\n"
                    "  Spaced Key   =   spaced value   \n"
                    "[\xC4rger]\n"
                    "Key=found\n"
                    "[app]\n"
                    "Second=in the second section of that name\n";

class PrivateProfileTest : public ::testing::Test
{
protected:
    // The path is assigned in the body because m_file is declared before m_folder and so is
    // constructed before the folder exists.
    PrivateProfileTest() : m_folder("profile") { m_file = m_folder.Write("data/game.ini", kIni).string(); }

    std::string m_file;
    CTempFolder m_folder;
};
} // namespace

TEST(ScanInt, FollowsSscanfPercentI)
{
    // The base comes from the prefix and scanning stops at the first character that does not fit:
    // "08" is octal and gives 0, "1e5" gives 1. For "0x" without digits the C library in use sets
    // the expected answer.
    const char* const cases[] = {"0x1F",       "017",         "12abc",      "abc",        "",      "-",    "+",
                                 "0",          "0x",          "0xg",        "08",         "-0x10", "  +7", "\t42",
                                 "2147483647", "-2147483648", "4294967295", "0X7fffffff", "1e5"};
    for (const char* text : cases)
    {
        int reference = 0;
        // sscanf returns 0 when nothing matches and EOF for empty text; comparing with 1 turns
        // both into "no value".
        const bool converted = std::sscanf(text, "%i", &reference) == 1;
        const std::optional<std::int32_t> got = NWin32::ScanInt(text);
        // Has to be an ASSERT: the check below reads *got, which must not happen on an empty
        // optional.
        ASSERT_EQ(got.has_value(), converted) << '"' << text << '"';
        if (converted)
        {
            EXPECT_EQ(*got, reference) << '"' << text << '"';
        }
    }
    // Hand-worked values for the cases named by the ini rules.
    EXPECT_EQ(NWin32::ScanInt("0x1F"), 31);
    // Octal: 1 * 8 + 7 = 15.
    EXPECT_EQ(NWin32::ScanInt("017"), 15);
    EXPECT_EQ(NWin32::ScanInt("12abc"), 12);
    EXPECT_EQ(NWin32::ScanInt("abc"), std::nullopt);
    // Past the range of long: clamped to LONG_MAX / LONG_MIN, then the low 32 bits.
    EXPECT_EQ(NWin32::ScanInt("99999999999999999999"), -1);
    // With a 64-bit long, LONG_MIN is 0x8000000000000000 and its low 32 bits are 0. LONG_MAX is
    // 0x7FFFFFFFFFFFFFFF, whose low 32 bits are all ones and read as -1.
    EXPECT_EQ(NWin32::ScanInt("-99999999999999999999"), 0);
}

TEST(ProfileNames, FoldCaseForAsciiAndWindows1252)
{
    EXPECT_TRUE(NWin32::ProfileNamesEqual("DefaultCursor", "defaultcursor"));
    EXPECT_TRUE(NWin32::ProfileNamesEqual("\xC4rger", "\xE4RGER"));
    // This pair, Š and š, lies 0x10 apart, so the distance of 0x20 between Ä and ä does not cover
    // it.
    EXPECT_TRUE(NWin32::ProfileNamesEqual("\x8A", "\x9A"));
    // These are the signs × and ÷. They lie 0x20 apart like a pair of letters but must not be
    // folded.
    EXPECT_FALSE(NWin32::ProfileNamesEqual("\xD7", "\xF7"));
    EXPECT_FALSE(NWin32::ProfileNamesEqual("Key", "Key2"));
}

TEST_F(PrivateProfileTest, IntValues)
{
    struct SCase
    {
        const char* section;
        const char* key;
        INT defaultValue;
        UINT expected;
    };
    // A value that holds no number gives 0, as "Word" and "CrLf" do, while an empty or missing one
    // gives the default. Negative results come back as unsigned, so -5 is expected as 4294967291.
    const SCase cases[] = {
        {"APP", "Hex", 9, 31},
        {"APP", "Oct", 9, 15},
        {"APP", "Trail", 9, 12},
        {"APP", "Word", 9, 0},
        {"APP", "Neg", 9, static_cast<UINT>(-5)},
        {"APP", "Empty", 9, 9},
        {"APP", "Missing", 9, 9},
        {"APP", "Missing", -3, static_cast<UINT>(-3)},
        {"NoSuchSection", "Hex", 9, 9},
        {"app", "defaultcursor", 0, 1},
        {" APP ", "DEFAULTCURSOR", 0, 1},
        {"APP", "; Hidden", 9, 9},
        {"APP", "CrLf", 9, 0},
        // The first section of a name wins; the later "[app]" is not read.
        {"APP", "Second", 9, 9},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(GetPrivateProfileIntA(c.section, c.key, c.defaultValue, m_file.c_str()), c.expected)
            << c.section << "/" << c.key;
}

TEST_F(PrivateProfileTest, MissingFileGivesDefaults)
{
    const std::string missing = (m_folder.Path() / "none.ini").string();
    EXPECT_EQ(GetPrivateProfileIntA("APP", "DefaultCursor", 4, missing.c_str()), 4u);
    // Filled beforehand to show that the default replaces the old content.
    char buffer[16] = "junk";
    EXPECT_EQ(GetPrivateProfileStringA("APP", "Hex", "dflt", buffer, sizeof buffer, missing.c_str()), 4u);
    EXPECT_STREQ(buffer, "dflt");
}

TEST_F(PrivateProfileTest, FileFoundThroughThePathLayer)
{
    // The backslash is an ordinary character to std::filesystem here, so "Data\Game.INI" is joined
    // as a single part. The path layer has to split it and find data/game.ini.
    const std::string spelledAsTheGame = (m_folder.Path() / "Data\\Game.INI").string();
    EXPECT_EQ(GetPrivateProfileIntA("APP", "Hex", 0, spelledAsTheGame.c_str()), 31u);
}

TEST_F(PrivateProfileTest, StringValues)
{
    struct SCase
    {
        const char* section;
        const char* key;
        const char* defaultValue;
        DWORD size;
        const char* expected;
    };
    // "Long" has ten characters, so 11 is the smallest size that holds it whole and size 1 leaves
    // room for the terminator only. An empty value gives "" here and not the default, unlike the
    // integer call. Blanks around a plain value are dropped, but those inside quotes stay.
    const SCase cases[] = {
        {"APP", "Hex", "x", 32, "0x1F"},
        {"APP", "Quoted", "x", 32, "  padded  "},
        {"APP", "Spaced Key", "x", 32, "spaced value"},
        {"APP", "CrLf", "x", 32, "crlf"},
        {"APP", "Street", "x", 32,
         "Stra\xDF"
         "e"},
        {"\xE4RGER", "KEY", "x", 32, "found"},
        {"APP", "Empty", "x", 32, ""},
        // Truncation keeps size - 1 bytes and reports what was copied.
        {"APP", "Long", "x", 11, "abcdefghij"},
        {"APP", "Long", "x", 10, "abcdefghi"},
        {"APP", "Long", "x", 5, "abcd"},
        {"APP", "Long", "x", 1, ""},
        // Defaults: trailing blanks dropped, null read as empty, cut like a value.
        {"APP", "Missing", "dflt  ", 32, "dflt"},
        {"APP", "Missing", nullptr, 32, ""},
        {"APP", "Missing", "defaultvalue", 4, "def"},
        {"Nowhere", "Hex", "d", 32, "d"},
    };
    for (const SCase& c : cases)
    {
        char buffer[40];
        // The filler makes a write past the given size visible. The largest size in the table is
        // 32, so buffer[c.size] stays inside the 40 bytes.
        std::memset(buffer, '#', sizeof buffer);
        const DWORD length = GetPrivateProfileStringA(c.section, c.key, c.defaultValue, buffer, c.size, m_file.c_str());
        EXPECT_STREQ(buffer, c.expected) << c.section << "/" << c.key << " size " << c.size;
        // The result counts the copied characters without the terminator, also after a cut: size 5
        // gives "abcd" and 4.
        EXPECT_EQ(length, std::strlen(c.expected)) << c.section << "/" << c.key << " size " << c.size;
        EXPECT_EQ(buffer[c.size], '#') << "wrote past the buffer for " << c.key;
    }
}

TEST_F(PrivateProfileTest, ZeroSizeBufferIsLeftAlone)
{
    char buffer[4] = "abc";
    // With size 0 there is no room even for a terminator, so nothing may be written.
    EXPECT_EQ(GetPrivateProfileStringA("APP", "Hex", "", buffer, 0, m_file.c_str()), 0u);
    EXPECT_STREQ(buffer, "abc");
}

TEST_F(PrivateProfileTest, ListingIsRefusedLoudly)
{
    char buffer[64];
    // On Windows a null section asks for the section names and a null key for the keys of a
    // section. Both forms throw here instead of returning a plausible but wrong text.
    EXPECT_THROW(GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, m_file.c_str()),
                 std::invalid_argument);
    EXPECT_THROW(GetPrivateProfileStringA("APP", nullptr, "", buffer, sizeof buffer, m_file.c_str()),
                 std::invalid_argument);
}
