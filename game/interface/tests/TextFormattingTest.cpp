// The display texts of the interface, over a text table in which text n reads "n(%1,%2,%3,%4)", so that every
// result shows which text was taken and what filled it; the money separator is the real one, ",". Widths are
// measured in a bitmap font whose every character is 8 pixels wide.
#include "TextFormatting.h"
#include "Captain.h"
#include "FakeRenderer2D.h"
#include "Font.h"
#include "FontWriter.h"
#include "Haendler.h"
#include "K2dFileWriter.h"
#include "Konvoi.h"
#include "NPC.h"
#include "Namensregister.h"
#include "Rand.h"
#include "ResourceFixture.h"
#include "RoutePoints.h"
#include "Schiff.h"
#include "Stadt.h"
#include "TextIds.h"
#include "World.h"

#include "EngineRenderers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

// POSIX leaves it to the program to declare this variable. It has to stand outside the unnamed
// namespace, where it would be a variable of this file's own and not the C library's.
extern char** environ;

namespace
{
// Widens byte by byte, which is right for ASCII alone; a UTF-8 sequence would come out as several
// wrong characters.
std::u16string W(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// What the table gives for text id with the arguments filled in; the unfilled placeholders stay.
std::u16string T(std::uint32_t id, std::initializer_list<std::u16string> arguments = {})
{
    std::u16string text = W(std::to_string(id)) + u"(";
    std::size_t k = 0;
    for (const std::u16string& argument : arguments)
    {
        if (k++ > 0)
            text += u',';
        text += argument;
    }
    // The counter runs on from the arguments, so the first placeholder written is the first one
    // not filled. With one argument, T(4427, {u"40"}) gives 4427(40,%2,%3,%4).
    for (; k < 4; ++k)
    {
        if (k > 0)
            text += u',';
        text += W("%" + std::to_string(k + 1));
    }
    return text + u")";
}

// World and the name register are shared by the whole process, so both are emptied before and
// after each test. That is why a test can count on its first trader and first town having index 0.
class TextFormattingTest : public CResourceFixture
{
protected:
    void SetUp() override
    {
        CResourceFixture::SetUp();
        std::map<std::uint32_t, std::u16string> texts;
        for (const NTextIds::STextRun& run : NTextIds::Catalogue)
            for (std::uint32_t k = 0; k < run.count; ++k)
                texts[run.first + k] = W(std::to_string(run.first + k) + "(%1,%2,%3,%4)");
        // This has to follow the loop, which would otherwise put the pattern text back in its
        // place, and every grouped amount would carry that text between its digits.
        texts[NTextIds::MoneySeparator] = u",";
        CByteWriter out;
        // The table begins with one 12-byte record for each text, and the characters follow.
        // Offsets count from the start of the table, so with two texts the first would begin at
        // 24.
        std::uint32_t offset = static_cast<std::uint32_t>(texts.size() * 12);
        for (const auto& [id, text] : texts)
        {
            out.U32(id);
            out.U32(offset);
            out.U32(0);
            // Two bytes for each character and no terminator. Both loops walk the same map in
            // rising id order, so the offsets written in the first match the places the characters
            // take in the second.
            offset += static_cast<std::uint32_t>(text.size() * 2);
        }
        for (const auto& [id, text] : texts)
            for (char16_t c : text)
                out.U16(c);
        ASSERT_TRUE(
            m_application.LoadStringTableFromMemory("ids", out.Data().data(), static_cast<std::uint32_t>(out.Size())));
        World::Reset();
        CNamensregister::Get().Clear();
        m_renderer.measureAdvance = 8;
        NK2dLib::g_pRenderer2D = &m_renderer;
    }
    void TearDown() override
    {
        // The font goes back while the base fixture's registry still exists. It is deleted only
        // when Release reports that no count is left.
        if (m_font && m_registry->Release(m_font) == 0)
            delete m_font;
        m_font = nullptr;
        NK2dLib::g_pRenderer2D = nullptr;
        World::Reset();
        CNamensregister::Get().Clear();
        m_application.UnloadStringTableFromMemory("ids");
        CResourceFixture::TearDown();
    }

    // One glyph cell of 8 x 16; the renderer measures 8 pixels a character.
    NK2dLib::CFont* Font()
    {
        // Builds the font from three files, the glyph description, an image and the .font file
        // that names both, and loads it through the registry. Call it once in a test: a second
        // call would overwrite m_font, while TearDown gives back a single count.
        SBitmapFontCells cells;
        cells.cellWidth = 8;
        cells.cellHeight = 16;
        cells.glyphCount = 1;
        cells.sheet.assign(8 * 16, 0xFFFFFFFFu);
        const std::vector<std::uint8_t> description = WriteBitmapFontDescription(cells);
        WriteFile("fonts/fixed.fnt", std::string(description.begin(), description.end()));
        WriteFile("fonts/fixed.vyr", ImageStub());
        CK2dFileWriter font;
        // The fields are written in one fixed order without names, so adding, dropping or moving
        // one shifts all that follow. The type check below notices a font that did not load as a
        // bitmap font.
        font.U32(632).String("fonts\\fixed.vyr").String("fonts\\fixed.fnt").I32(0).I32(8).I32(16).U16(0);
        font.I32(12).I32(-4);
        WriteFile("fixed.font", font.Bytes());
        m_font = static_cast<NK2dLib::CFont*>(m_registry->Acquire(new NK2dLib::CFont, "fixed.font", 0));
        EXPECT_EQ(m_font->GetType(), NK2dLib::CFont::TYPE_BITMAP);
        return m_font;
    }

    // The names are indexes into runs of texts: first name 5 shows text 7060 + 5 = 7065, and
    // family name 9 shows 6241 + 9 = 6250. Tests below rely on this sum.
    static std::uint16_t Trader(std::uint8_t nation, std::uint8_t first, std::uint8_t family)
    {
        const std::uint16_t index = World::AddHaendler();
        CHaendler* h = World::GetHaendler(index);
        h->homeNation = nation;
        h->firstName = first;
        h->familyName = family;
        return index;
    }
    // In a fresh world the towns get the indexes from 0 up to count - 1, so count itself is the
    // first index without a town.
    static void Towns(int count)
    {
        for (int t = 0; t < count; ++t)
            World::AddStadt(new CStadt);
    }
    // The convoy's index: the table moves its records when it grows.
    static std::uint16_t Convoy(std::uint8_t owner, std::uint8_t kind)
    {
        // The ship comes first because a convoy is created around an existing ship.
        const std::uint16_t ship = World::AddSchiff(World::None8, owner, SCHIFF_FREGATTE);
        return World::AddKonvoi(100, 100, World::None8, owner, ship, kind);
    }

    CRecordingRenderer2D m_renderer;
    NK2dLib::CFont* m_font = nullptr;
};

// The process's numbers in a locale of its own that writes fractions with a comma; the locale's source is
// compiled into a folder of the test, which LOCPATH names while it is in use.
class CCommaLocale
{
public:
    // Any step that fails returns early and leaves m_active false, so a test has to ask IsActive
    // before it relies on the comma.
    explicit CCommaLocale(const std::filesystem::path& folder)
    {
        const std::filesystem::path source = folder / "comma.src";
        std::FILE* file = std::fopen(source.c_str(), "w");
        if (!file)
            return;
        std::fputs("LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n", file);
        std::fclose(file);
        const std::string target = (folder / "comma").string();
        // With -c localedef writes its output in spite of warnings, which this short source is
        // bound to cause. The null pointer ends the list, as posix_spawnp requires.
        const char* const argv[] = {"localedef",      "-c",           "-i",   source.c_str(), "-f",
                                    "ANSI_X3.4-1968", target.c_str(), nullptr};
        // It warns of every category the source leaves out.
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        // The child's standard output and error are opened on /dev/null; the test's own streams
        // stay as they are.
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        // The p variant searches PATH for localedef. It returns an error number and not -1, and a
        // non-zero result means there is no child to wait for.
        const int spawned = posix_spawnp(&child, "localedef", &quiet, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (spawned != 0)
            return;
        int status = 0;
        // The locale's files must be complete before setlocale looks for them. The exit status is
        // not examined: whether setlocale finds the locale decides.
        waitpid(child, &status, 0);
        // The value is copied because setenv may make the pointer from getenv invalid. The
        // optional keeps a variable that was unset apart from one that was empty.
        if (const char* previous = std::getenv("LOCPATH"))
            m_previousPath = previous;
        setenv("LOCPATH", folder.c_str(), 1);
        m_active = std::setlocale(LC_NUMERIC, "comma") != nullptr;
    }
    ~CCommaLocale()
    {
        // The numeric locale belongs to the whole process, so without this later tests would print
        // their fractions with a comma.
        std::setlocale(LC_NUMERIC, "C");
        if (m_previousPath)
            setenv("LOCPATH", m_previousPath->c_str(), 1);
        else
            unsetenv("LOCPATH");
    }
    bool IsActive() const { return m_active; }

private:
    std::optional<std::string> m_previousPath;
    bool m_active = false;
};
} // namespace

// The sign does not count as a digit: -5000 becomes -5,000. Each group after the first keeps its
// zeros, so 1001001 is 1,001,001 and not 1,1,1.
TEST_F(TextFormattingTest, MoneyInGroupsOfThreeDigits)
{
    struct SCase
    {
        std::int32_t amount;
        const char16_t* text;
    };
    const SCase cases[] = {
        {0, u"0"},
        {999, u"999"},
        {1000, u"1,000"},
        {-1, u"-1"},
        {-5000, u"-5,000"},
        {1234567, u"1,234,567"},
        {1001001, u"1,001,001"},
        {INT_MAX, u"2,147,483,647"},
        // The largest debt has no positive twin in 32 bits.
        {INT_MIN, u"-2,147,483,648"},
    };
    for (const SCase& c : cases)
    {
        std::u16string out;
        FormatMoney(out, c.amount);
        EXPECT_EQ(out, c.text) << c.amount;
    }
}

TEST_F(TextFormattingTest, PlainNumbers)
{
    std::u16string out;
    FormatNumberMax9999(out, 9999);
    EXPECT_EQ(out, u"9999");
    // 10000 is the first number above the cap, and it shows as 9999 without any sign that it was
    // cut.
    FormatNumberMax9999(out, 10000);
    EXPECT_EQ(out, u"9999");
    FormatInteger(out, -42);
    EXPECT_EQ(out, u"-42");
    FormatByteNumber(out, 255);
    EXPECT_EQ(out, u"255");
    FormatWordNumber(out, 65535);
    EXPECT_EQ(out, u"65535");
    FormatShortNumber(out, -32768);
    EXPECT_EQ(out, u"-32768");
    FormatNumberInParens(out, 7);
    EXPECT_EQ(out, u"(7)");
    FormatDecimal1(out, 12.345f);
    EXPECT_EQ(out, u"12.3");
    // Clock times are padded to two digits, while the play time further down is not: 3725 seconds
    // are 1 hour, 2 minutes and 5 seconds and read 1, 2, 5.
    FormatTimeHm(out, 5, 7);
    EXPECT_EQ(out, T(7243, {u"05", u"07"}));
    FormatTimeHms(out, 1, 2, 3);
    EXPECT_EQ(out, T(7241, {u"01", u"02", u"03"}));
    FormatPlayTime(out, 3725);
    EXPECT_EQ(out, T(5199, {u"1", u"2", u"5"}));
    const unsigned char bytes[4] = {192, 168, 0, 1};
    std::uint32_t address = 0;
    // The address is read in memory order. Copying the bytes builds a word whose first byte is 192
    // on any machine, where a written-out number would depend on the byte order.
    std::memcpy(&address, bytes, sizeof address);
    FormatIpAddress(out, address);
    EXPECT_EQ(out, u"192.168.0.1");
}

TEST_F(TextFormattingTest, AFractionKeepsItsPointUnderADecimalCommaLocale)
{
    const CCommaLocale locale(m_folder->Path());
    ASSERT_TRUE(locale.IsActive()) << "localedef could not make the test's locale";
    // A control: plain snprintf has to print the comma first. Without this check the test would
    // also pass if the locale had never taken effect.
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 12.345);
    ASSERT_STREQ(printed, "12,3") << "the locale is in force";
    std::u16string out;
    FormatDecimal1(out, 12.345f);
    EXPECT_EQ(out, u"12.3");
}

TEST_F(TextFormattingTest, TextsWithANumberAndTheirRules)
{
    struct SCase
    {
        // Formatters that take one number share this signature, so one table can run them all;
        // FormatText7171 takes two numbers and is called on its own below.
        void (*format)(std::u16string&, std::int32_t);
        std::int32_t value;
        std::u16string text;
    };
    // Certain values change the outcome. INT_MAX shows as a dash in text 6217, 0 switches 6663 to
    // text 6669, and -1 switches 5594 to 5591. For 6217, 5590 and 6215, -1 gives an empty text.
    const SCase cases[] = {
        {FormatText6217, INT_MAX, T(6217, {u"-"})},
        {FormatText6217, 4, T(6217, {u"4"})},
        {FormatText6217, -1, u""},
        {FormatText6663, 0, T(6669)},
        {FormatText6663, 1, T(6663, {u"1"})},
        {FormatText5594, -1, T(5591)},
        {FormatText5594, 0, T(5594, {u"0"})},
        {FormatText5590, -1, u""},
        {FormatText5590, 3, T(5590, {u"3"})},
        {FormatText6215, -1, u""},
        {FormatText6216, 9, T(6216, {u"9"})},
        {FormatText6664, 12, T(6664, {u"12"})},
        {FormatText6666, 8, T(6666, {u"8"})},
        {FormatText7170, 500, T(7170, {u"500"})},
    };
    for (const SCase& c : cases)
    {
        // The old content shows that an empty result is really written and not merely left over.
        std::u16string out = u"stale";
        c.format(out, c.value);
        EXPECT_EQ(out, c.text) << c.value;
    }
    std::u16string out;
    FormatText7171(out, 30, 200);
    EXPECT_EQ(out, T(7171, {u"30", u"200"}));
    FormatTextWithNumber(NTextIds::DiceLoss, out, -300);
    EXPECT_EQ(out, T(5568, {u"-300"}));
}

// The two sets differ in both the date pattern and the month texts. In each, month 12 lies two ids
// below month 1 (6145 and 6147, 6133 and 6135), so an id cannot be had by counting on from January
// through the whole year. The checked variant draws on the second set and leaves the output alone
// outside 1 to 12.
TEST_F(TextFormattingTest, MonthNamesOfBothSets)
{
    std::u16string out;
    FormatDateWithMonthName(out, 7, 1, 1580);
    EXPECT_EQ(out, T(5335, {u"7", T(6147), u"1580"}));
    FormatDateWithMonthName(out, 31, 12, 1580);
    EXPECT_EQ(out, T(5335, {u"31", T(6145), u"1580"}));
    FormatDateWithMonthNameAlt(out, 7, 1, 1580);
    EXPECT_EQ(out, T(5334, {u"7", T(6135), u"1580"}));
    FormatDateWithMonthNameAlt(out, 31, 12, 1580);
    EXPECT_EQ(out, T(5334, {u"31", T(6133), u"1580"}));
    FormatMonthNameChecked(out, 1);
    EXPECT_EQ(out, T(6135));
    FormatMonthNameChecked(out, 12);
    EXPECT_EQ(out, T(6133));
    out = u"kept";
    FormatMonthNameChecked(out, 13);
    EXPECT_EQ(out, u"kept");
    FormatMonthNameChecked(out, 0);
    EXPECT_EQ(out, u"kept");
}

TEST_F(TextFormattingTest, LevelsShipTypesNationsAndStates)
{
    std::u16string out;
    // Levels up to 9 have names, at 6674 + level, so 9 is text 6683. From 10 on the text carries
    // level - 9: 10 shows 1 and 255 shows 246.
    FormatLevelAndNumberText(out, 9);
    EXPECT_EQ(out, T(6683));
    FormatLevelAndNumberText(out, 10);
    EXPECT_EQ(out, T(6534, {u"1"}));
    FormatLevelAndNumberText(out, 255);
    EXPECT_EQ(out, T(6534, {u"246"}));

    // The names lie in two runs: types 0 to 9 at 6549 + type, the last being 6558, and types 10
    // and 11 at 4215 + type, which is 4225 and 4226.
    for (std::uint32_t type = 0; type <= 11; ++type)
    {
        std::u16string plain, checked;
        FormatShipTypeName(plain, type);
        FormatShipTypeNameChecked(checked, type);
        EXPECT_EQ(plain, checked) << type;
        EXPECT_EQ(plain, T(type <= 9 ? 6549 + type : 4215 + type)) << type;
    }
    // The checked variant has no name for 12 and 13 and leaves the output untouched, yet 14 has a
    // text again, so its range is not one unbroken run.
    for (std::uint32_t type : {12u, 13u})
    {
        out = u"kept";
        FormatShipTypeNameChecked(out, type);
        EXPECT_EQ(out, u"kept") << type;
    }
    FormatShipTypeNameChecked(out, 14);
    EXPECT_EQ(out, T(6665));

    // From here on each formatter is called at its last valid value and then beyond it. The answer
    // beyond differs: most write Invalid or Error, while 6459 and 6517 fall back to a text of the
    // table, 6463 for 200 and 6518 for 9.
    FormatNationName(out, 3);
    EXPECT_EQ(out, T(6225));
    FormatNationName(out, 4);
    EXPECT_EQ(out, u"Invalid");
    FormatThreeStateText(out, 2);
    EXPECT_EQ(out, T(6470));
    FormatThreeStateText(out, 3);
    EXPECT_EQ(out, u"Error");
    FormatReputationLevelText(out, 5);
    EXPECT_EQ(out, T(5121));
    FormatReputationLevelText(out, 6);
    EXPECT_EQ(out, u"Invalid");
    FormatReputationLevelTextB(out, 3);
    EXPECT_EQ(out, T(5390));
    FormatReputationLevelTextB(out, 4);
    EXPECT_EQ(out, u"Invalid");
    FormatText6459(out, 3);
    EXPECT_EQ(out, T(6462));
    FormatText6459(out, 200);
    EXPECT_EQ(out, T(6463));
    FormatText6517(out, 0);
    EXPECT_EQ(out, T(6517));
    FormatText6517(out, 9);
    EXPECT_EQ(out, T(6518));
}

// The six draws are predicted and then repeated from the same seed. This holds only while
// FormatText5554 takes exactly one number for each call; an extra draw would shift all later
// texts.
TEST_F(TextFormattingTest, TheBarredPlayersTextFollowsTheCLibrarysGenerator)
{
    NWin32::SRand(77);
    std::vector<int> draws;
    for (int i = 0; i < 6; ++i)
        draws.push_back(NWin32::Rand() % 3);
    NWin32::SRand(77);
    for (int draw : draws)
    {
        std::u16string out;
        FormatText5554(out);
        EXPECT_EQ(out, T(5554 + static_cast<std::uint32_t>(draw)));
    }
    // Seed 1 is the state a C program starts with, so later tests do not inherit the sequence from
    // 77.
    NWin32::SRand(1);
}

TEST_F(TextFormattingTest, ATraderThatIsNotThereHasNoTitleAndNoFamilyName)
{
    const std::uint16_t trader = Trader(1, 5, 9);
    std::u16string out = u"stale";
    FormatTraderTitle(out, trader);
    EXPECT_EQ(out, T(6219, {T(6524), T(7065), T(6250)}));
    FormatTraderFamilyName(out, trader);
    EXPECT_EQ(out, T(4423, {T(6250)}));
    // One trader exists at index 0, so 1 is the first free index; 255 and 65535 are the largest
    // values of a byte and of a word. The output is emptied for each, not left as it was.
    for (std::uint32_t missing : {1u, 255u, 65535u})
    {
        out = u"stale";
        FormatTraderTitle(out, missing);
        EXPECT_EQ(out, u"") << missing;
        out = u"stale";
        FormatTraderFamilyName(out, missing);
        EXPECT_EQ(out, u"") << missing;
    }
}

TEST_F(TextFormattingTest, AFoundedTownIsNamedAfterItsFounderAndHasNoNameWithoutOne)
{
    const std::uint16_t founder = Trader(0, 1, 2);
    // 62 towns give the indexes 0 to 61, so 60 and 61 can be turned into founded towns and 62 is
    // the first that does not exist.
    for (int t = 0; t < 62; ++t)
        World::AddStadt(new CStadt);
    CStadt* founded = World::GetStadt(60);
    founded->situation |= STADT_SITUATION_FOUNDED;
    founded->ownerTrader = founder;
    CStadt* orphan = World::GetStadt(61);
    orphan->situation |= STADT_SITUATION_FOUNDED;
    // The world holds a single trader, so owner 40 has no record and the town's name comes out
    // empty.
    orphan->ownerTrader = 40;
    std::u16string out;
    GetNameText(out, 60);
    // The founder's family name 2 is text 6241 + 2 = 6243, set into the pattern 4423. The next
    // formatter puts that finished name into a pattern of its own.
    EXPECT_EQ(out, T(4423, {T(6243)}));
    GetNameText(out, 61);
    EXPECT_EQ(out, u"");
    FormatNameText5406(out, 60);
    EXPECT_EQ(out, T(5406, {T(4423, {T(6243)})}));
    FormatPirateTownHeading(out, 2);
    EXPECT_EQ(out, T(4425, {T(6929)}));
    FormatPirateListTownText(out, 3);
    EXPECT_EQ(out, T(6435, {T(6930)}));
    // A town outside the world gets the stand-alone text 5012, not the pattern 6435 with an empty
    // name in it.
    FormatPirateListTownText(out, 62);
    EXPECT_EQ(out, T(5012));
}

TEST_F(TextFormattingTest, FittedNamesGiveWayToTheInitialAndThenToTheFamilyName)
{
    NK2dLib::CFont* font = Font();
    const std::u16string full = T(6220, {u"Anna", u"Jansen"});
    const std::u16string initial = T(6221, {u"A", u"Jansen"});
    // The measured width covers the whole pattern, not just the names. The full text has 23
    // characters, 184 pixels, and the one with the initial has 20, 160 pixels. A text fits at
    // exactly its own width and gives way one pixel below it.
    const auto width = [](const std::u16string& text) { return static_cast<std::int32_t>(text.size()) * 8; };
    struct SCase
    {
        std::int32_t width;
        NK2dLib::CFont* font;
        std::u16string text;
    };
    const SCase cases[] = {
        {width(full), font, full},
        {width(full) - 1, font, initial},
        {width(initial), font, initial},
        {width(initial) - 1, font, u"Jansen"},
        // Not even the family name fits: it is what is left.
        {8, font, u"Jansen"},
        {0, font, full},
        {-3, font, full},
        {8, nullptr, full},
    };
    for (const SCase& c : cases)
    {
        std::u16string out;
        FormatFittedText(out, u"Anna", u"Jansen", c.width, c.font);
        EXPECT_EQ(out, c.text) << c.width;
    }
    std::u16string out;
    // Without a person both name parts read Error, still set into the normal pattern, so the
    // output is filled in any case.
    FormatNpcName(out, nullptr, 0, font);
    EXPECT_EQ(out, T(6220, {u"Error", u"Error"}));
    CNPC person;
    person.firstName = 3;
    person.familyName = 4;
    FormatNpcName(out, &person, 0, font);
    EXPECT_EQ(out, T(6220, {T(7063), T(6245)}));
}

TEST_F(TextFormattingTest, AbbreviatedFirstNames)
{
    struct SCase
    {
        const char16_t* text;
        const char16_t* abbreviated;
    };
    // All before the first blank shrinks to its first character and a dot, and the blank stays.
    // Without a blank nothing changes. In the last case the blank is itself the first character,
    // so it is kept, the dot follows and the text becomes blank, dot, blank, x.
    const SCase cases[] = {{u"Jan van Dijk", u"J. van Dijk"}, {u"Anna", u"Anna"}, {u"", u""}, {u" x", u" . x"}};
    for (const SCase& c : cases)
    {
        std::u16string text = c.text;
        AbbreviateFirstName(text);
        EXPECT_EQ(text, c.abbreviated) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    }
}

TEST_F(TextFormattingTest, CaptainsAtTheBoundsOfTheirNameIndexes)
{
    // The pirates' convoys have no owner.
    const std::uint16_t buccaneer = Convoy(World::None8, CONVOY_BUCCANEER);
    const std::uint16_t unique = Convoy(World::None8, CONVOY_UNIQUE_PIRATE);
    const std::uint16_t flagged = Convoy(World::None8, CONVOY_BUCCANEER);
    // This flag takes a buccaneer convoy out of its special treatment: its captain gets the same
    // text 7054 as a trader's.
    World::GetKonvoi(flagged)->flags |= KONVOI_FLAG_OWNER_CLASS_8;
    const std::uint16_t trader = Convoy(World::None8, CONVOY_AI_TRADER);
    // Makes sure that the world kept the kind it was given, since the case for the unique pirate
    // depends on it.
    ASSERT_EQ(World::GetKonvoi(unique)->kind, CONVOY_UNIQUE_PIRATE);

    std::u16string out = u"kept";
    FormatCaptainName(out, nullptr, 0, nullptr);
    EXPECT_EQ(out, u"kept");

    struct SCase
    {
        std::uint8_t family;
        std::uint8_t first;
        std::uint16_t convoy;
        std::u16string text;
    };
    // First names also end at 102, so 102 shows 7060 + 102 = 7162 and 103 is no name. The text
    // then follows the captain's convoy: 5153 for a buccaneer, 6446 for the unique pirate, and
    // 7054 for all others and for a captain in no convoy. Family name 111 in a buccaneer convoy
    // takes text 5753 instead.
    const SCase cases[] = {
        // Family names end at 102: the 110th is no name.
        {110, 102, CCaptain::Nowhere, T(6220, {T(7162), u""})},
        {102, 0, CCaptain::Nowhere, T(6220, {T(7060), T(6343)})},
        {102, 110, CCaptain::Nowhere, T(7054)},
        {111, 0, buccaneer, T(5753)},
        {7, 103, buccaneer, T(5153)},
        {7, 103, unique, T(6446)},
        {7, 103, flagged, T(7054)},
        {7, 103, trader, T(7054)},
        {7, 103, CCaptain::Nowhere, T(7054)},
    };
    for (const SCase& c : cases)
    {
        CCaptain captain;
        captain.familyName = c.family;
        captain.firstName = c.first;
        captain.place = c.convoy;
        out.clear();
        FormatCaptainName(out, &captain, 0, nullptr);
        EXPECT_EQ(out, c.text) << int{c.family} << " " << int{c.first} << " " << c.convoy;
    }
}

TEST_F(TextFormattingTest, AConvoysPlaceByItsState)
{
    Towns(3);
    const std::uint16_t owner = Trader(0, 0, 0);
    // The reference stays good because no further convoy is added in this test.
    CKonvoi& k = *World::GetKonvoi(Convoy(owner, CONVOY_PLAYER));
    CRoutePoints course;
    struct SCase
    {
        std::uint8_t state;
        std::uint8_t town;
        std::uint8_t destination;
        bool hasCourse;
        std::u16string text;
    };
    // A town shows as 6927 + its index, so with three towns index 3 and 200 give a dash. AUSLAUF,
    // LANDE_AB and SEESCHLACHT show the destination, the last even without a course, while WARTEND
    // and REPAIRS show the town the convoy is in. AUF_SEE depends on the course: without one it
    // reads 4126, with one it shows the destination.
    const SCase cases[] = {
        {AUSLAUF, 0, 2, true, T(6929)},        {AUSLAUF, 0, 200, true, u"-"},        {LANDE_AB, 255, 1, true, T(6928)},
        {LANDE_AB, 255, 3, true, u"-"},        {WARTEND, 1, 2, false, T(6928)},      {REPAIRS, 2, 255, false, T(6929)},
        {AUF_SEE, 255, 255, false, T(4126)},   {AUF_SEE, 255, 255, true, u"-"},      {AUF_SEE, 255, 0, true, T(6927)},
        {SEESCHLACHT, 255, 1, false, T(6928)}, {SEESCHLACHT, 255, 255, false, u"-"},
    };
    for (const SCase& c : cases)
    {
        k.state = c.state;
        k.town = c.town;
        k.toTown = c.destination;
        k.route = c.hasCourse ? &course : nullptr;
        std::u16string out;
        FormatConvoyPlaceText(out, k);
        EXPECT_EQ(out, c.text) << int{c.state} << " " << int{c.destination};
    }
    // The course lives on this test's stack, so the convoy must let go of it before TearDown
    // resets the world.
    k.route = nullptr;
}

TEST_F(TextFormattingTest, AConvoysNationByItsFlagCode)
{
    const std::uint16_t owner = Trader(2, 0, 0);
    CKonvoi& k = *World::GetKonvoi(Convoy(owner, CONVOY_PLAYER));
    // Codes 0 to 4 name a nation directly, at 6222 + code. Code 5 stands for the owner's nation,
    // here 2, and so gives 6224 again. Code 6 leaves the output alone.
    const std::u16string texts[] = {T(6222), T(6223), T(6224), T(6225), T(6226), T(6224), u"kept"};
    for (std::uint8_t code = 0; code <= 6; ++code)
    {
        k.flagNation = code;
        std::u16string out = u"kept";
        FormatConvoyNationText(out, k);
        EXPECT_EQ(out, texts[code]) << int{code};
    }
    k.flagNation = 5;
    // With code 5 and an owner who does not exist the output is emptied, unlike an unknown code,
    // which keeps the old text.
    k.owner = 9;
    std::u16string out = u"stale";
    FormatConvoyNationText(out, k);
    EXPECT_EQ(out, u"") << "an owner the world does not hold";
}

TEST_F(TextFormattingTest, CostsTownGateTextsAndBattleSigns)
{
    std::u16string out;
    FormatCostHighlighted(out, 40, 0);
    EXPECT_EQ(out, T(4427, {u"40"}));
    // A second number other than 0 changes both pattern and content: the text then shows 12 within
    // its colour marks, and the 40 does not appear.
    FormatCostHighlighted(out, 40, 12);
    EXPECT_EQ(out, T(5101, {u"<o:0xFF000000><wc:0x64FFFF58><wt:SHADOW_OUTLINE>12<o:0xFF140A05><wc:0x41FDF1C8>"}));
    FormatBattleSignTooltip(out, u"");
    EXPECT_EQ(out, T(4227));
    FormatBattleSignTooltip(out, u"Havana");
    EXPECT_EQ(out, T(4228, {u"Havana"}));
    FormatTownGeneralInfo(out, 2, 1500, 4, u"the governor");
    EXPECT_EQ(out, T(4241, {T(7193), u"1500", u"4", u"the governor"}));
    // An empty name selects the shorter pattern 4242, which has no fourth part to fill. A negative
    // number is printed as it is and not raised to 0.
    FormatTownGeneralInfo(out, 0, -2, 1, u"");
    EXPECT_EQ(out, T(4242, {T(7191), u"-2", u"1"}));
    FormatPirateTownGeneralInfo(out, 4, 300);
    EXPECT_EQ(out, T(4426, {T(7195), u"300"}));
    FormatText5673(out, u"Jan", true);
    EXPECT_EQ(out, T(5673, {u"Jan", T(5124)}));
    FormatText5673(out, u"Jan", false);
    EXPECT_EQ(out, T(5673, {u"Jan", T(5122)}));
    FormatText6720(out, u"Jan", 3);
    EXPECT_EQ(out, T(6723, {u"Jan"}));
    out = u"kept";
    // Choices 0 to 3 would lie at 6720 + choice, as 3 does at 6723; 4 writes nothing.
    // FormatText6719 below differs: a value it does not know still fills its pattern with the word
    // Invalid.
    FormatText6720(out, u"Jan", 4);
    EXPECT_EQ(out, u"kept");
    FormatText6719(out, 7);
    EXPECT_EQ(out, T(6719, {u"Invalid"}));
    FormatText5413(out, u"a", u"b");
    EXPECT_EQ(out, T(5413, {u"a", u"b"}));
}

// Here -1 means that there is no text, both as input and as answer, so a caller must test for it
// before a look-up.
TEST_F(TextFormattingTest, TheTooltipTextIdsAtTheirBounds)
{
    EXPECT_EQ(GetIndexedTextId6800(-1), -1);
    EXPECT_EQ(GetIndexedTextId6800(0), 6800);
    EXPECT_EQ(GetIndexedTextId6800(5), 6805);
    EXPECT_EQ(GetBinaryTextId(-1), -1);
    // The two ids run against their values: 0 takes the higher id and 1 the lower.
    EXPECT_EQ(GetBinaryTextId(0), 6807);
    EXPECT_EQ(GetBinaryTextId(1), 6806);
    EXPECT_EQ(GetBinaryTextId(2), -1);
    EXPECT_EQ(GetTextId6782(-1), -1);
    EXPECT_EQ(GetTextId6782(0), 6782);
    EXPECT_EQ(GetTextId6782(17), 6799);
    // 18 is an exception inside the run. 6782 + 18 would be 6800, which GetIndexedTextId6800
    // returns for 0. At 19 the sum holds again with 6801.
    EXPECT_EQ(GetTextId6782(18), 6906);
    EXPECT_EQ(GetTextId6782(19), 6801);
}

TEST_F(TextFormattingTest, APlainTextTheTableLacksLeavesTheOutput)
{
    std::u16string out = u"kept";
    GetPlainText(NTextIds::ShipyardRefuses, out);
    EXPECT_EQ(out, T(7208));
    out = u"kept";
    // The table built in SetUp has no text 1, so the output keeps the caller's words; it is not
    // cleared first.
    GetPlainText(1, out);
    EXPECT_EQ(out, u"kept");
}

// One blank is dropped, the one at the split; later blanks stay in the rest. A leading blank
// therefore gives an empty first word, and without any blank the rest is empty.
TEST(SplitFirstWordTest, SplitsAtTheFirstBlankOnly)
{
    const struct
    {
        std::u16string text, first, rest;
    } cases[] = {
        {u"Juan de la Cosa", u"Juan", u"de la Cosa"},
        {u"Drake", u"Drake", u""},
        {u"", u"", u""},
        {u" lead", u"", u"lead"},
        {u"end ", u"end", u""},
    };
    for (const auto& c : cases)
    {
        std::u16string first = u"old";
        std::u16string rest = u"old";
        SplitFirstWord(c.text, first, rest);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(rest, c.rest);
    }
    std::u16string same = u"Henry Morgan";
    std::u16string rest;
    // Source and first output are the same string. The rest has to be taken before the first word
    // is written, or Morgan would already be lost.
    SplitFirstWord(same, same, rest);
    EXPECT_EQ(same, u"Henry");
    EXPECT_EQ(rest, u"Morgan");
}
