/*
 * Checks the high-score list against real files in a temporary folder: defaults come from
 * scripts/menu.ini, saved entries from save/HallOfFame.dat. Load combines both sources and sorts
 * by score from high to low, while LoadFile reads the saved file alone and keeps its order.
 * AddEntry inserts by score, cuts the list to ten and saves it, so a later LoadFile in the same
 * test sees its result. The fixture points the library's two global pointers at its own members,
 * which must be in place before a test loads a list.
 */
#include "HallOfFame.h"
#include "Application.h"
#include "LibraryGlobals.h"
#include "LzBlockPacker.h"
#include "NamedObjectRegistry.h"
#include "SafeWrite.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
class HallOfFameTest : public ::testing::Test
{
protected:
    HallOfFameTest()
    {
        // Writing a placeholder creates the save folder, which AddEntry needs for its file; the
        // tests start with no HallOfFame.dat.
        m_folder.Write("save/.keep", "");
        NK2dLib::g_pNamedObjectRegistry = &m_registry;
        NK2dLib::g_pApplication = &m_application;
    }
    ~HallOfFameTest() override
    {
        // The globals point into this fixture and would dangle once its members are destroyed.
        NK2dLib::g_pNamedObjectRegistry = nullptr;
        NK2dLib::g_pApplication = nullptr;
        // A write failure set by one test would otherwise carry over into the next test's saves.
        NWin32::ClearWriteFailure();
    }

    void WriteMenu(const std::string& section) { m_folder.Write("scripts/menu.ini", section); }

    // The file as the format gives it: the body's length, then the body packed.
    void WriteFile(const std::vector<std::uint8_t>& body)
    {
        std::vector<std::uint8_t> packed(body.size() + 4);
        // LzPack returns the packed length, and the buffer is cut to it so that no unused bytes
        // end up in the file.
        packed.resize(LzBlockPacker().LzPack(body.data(), packed.data(), static_cast<std::uint32_t>(body.size())));
        std::string file(4, '\0');
        // The length goes in low byte first: a body of 10 bytes starts the file with 0A 00 00 00.
        for (int i = 0; i < 4; ++i)
            file[i] = static_cast<char>(body.size() >> (8 * i));
        file.append(packed.begin(), packed.end());
        m_folder.Write("save/HallOfFame.dat", file);
    }

    static std::vector<std::int32_t> Scores(const HallOfFame& hall)
    {
        std::vector<std::int32_t> scores;
        for (const HallOfFameEntry& e : hall.GetEntries())
            scores.push_back(e.score);
        return scores;
    }

    CCurrentTempFolder m_folder{"halloffame"};
    NK2dLib::NamedObjectRegistry m_registry;
    NK2dLib::CApplication m_application;
};
} // namespace

TEST_F(HallOfFameTest, NoFileAndNoSectionGiveAnEmptyList)
{
    HallOfFame hall;
    EXPECT_TRUE(hall.Load());
    EXPECT_TRUE(hall.GetEntries().empty());
    WriteMenu("[Andere]\r\nCount=3\r\n");
    EXPECT_TRUE(hall.Load());
    EXPECT_TRUE(hall.GetEntries().empty());
    // On an empty list the index is still 0, so a caller must check that there are entries before
    // using it.
    EXPECT_EQ(hall.IndexOfMaxValueA(), 0);
}

TEST_F(HallOfFameTest, DefaultsComeFromMenuIniSorted)
{
    // Werte holds score, valueA and valueB in that order. Entry 3 has no name key and only a
    // score, yet it counts as an entry.
    WriteMenu("[Ruhmeshalle]\r\nCount=3\r\nName_01=Jos\xe9\r\nWerte_01=100,1,70000\r\n"
              "Name_02=Anne\r\nWerte_02=300,5,2\r\nWerte_03=200\r\n");
    HallOfFame hall;
    hall.Load();
    ASSERT_EQ(hall.GetEntries().size(), 3u);
    EXPECT_EQ(Scores(hall), (std::vector<std::int32_t>{300, 200, 100}));
    EXPECT_EQ(hall.GetEntries()[0].name, u"Anne");
    EXPECT_EQ(hall.GetEntries()[1].name, u"");
    EXPECT_EQ(hall.GetEntries()[1].valueA, 0); // "200" alone leaves both values 0
    EXPECT_EQ(hall.GetEntries()[2].name, u"Jos\u00e9");
    // The value is kept in 16 bits: 70000 - 65536 = 4464, which is still the largest valueB and
    // puts its maximum at index 2.
    EXPECT_EQ(hall.GetEntries()[2].valueB, 70000 & 0xFFFF);
    EXPECT_EQ(hall.IndexOfMaxValueA(), 0);
    EXPECT_EQ(hall.IndexOfMaxValueB(), 2);
    EXPECT_EQ(hall.GetHighlight(), -1);
}

// A count beyond the entries the section holds once hung the start, filling memory with empty entries.
TEST_F(HallOfFameTest, TheDefaultsEndAtTheFirstEntryWithNeitherKey)
{
    // Count is only an upper bound. In the gap case entries 1 and 2 have names, entry 3 has
    // neither key, so reading stops there and Werte_04 is never reached: two entries with score 0.
    // A key that is present but empty still counts as present, so the third case reads on to the
    // 7.
    const struct
    {
        const char* name;
        std::string menu;
        std::vector<std::int32_t> scores;
    } cases[] = {
        {"largest count",
         "[Ruhmeshalle]\r\nCount=2147483647\r\nName_01=A\r\nWerte_01=10,0,0\r\nWerte_02=20\r\n",
         {20, 10}},
        {"gap", "[Ruhmeshalle]\r\nCount=5\r\nName_01=A\r\nName_02=B\r\nWerte_04=40,0,0\r\n", {0, 0}},
        {"empty name counts", "[Ruhmeshalle]\r\nCount=3\r\nName_01=\r\nName_02=\r\nWerte_03=7,0,0\r\n", {7, 0, 0}},
        {"negative count", "[Ruhmeshalle]\r\nCount=-4\r\nName_01=A\r\n", {}},
    };
    for (const auto& c : cases)
    {
        WriteMenu(c.menu);
        HallOfFame hall;
        hall.Load();
        EXPECT_EQ(Scores(hall), c.scores) << c.name;
    }
}

TEST_F(HallOfFameTest, TwelveDefaultsStayUntilTheNextAddCutsToTen)
{
    std::string menu = "[Ruhmeshalle]\r\nCount=12\r\n";
    // The keys carry two digits, so 1 to 9 need a leading zero: Werte_09, then Werte_10.
    for (int i = 1; i <= 12; ++i)
        menu +=
            "Werte_" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "=" + std::to_string(i * 10) + ",0,0\r\n";
    WriteMenu(menu);
    HallOfFame hall;
    hall.Load();
    EXPECT_EQ(hall.GetEntries().size(), 12u);
    // Seven scores, 120 down to 60, are above 55, so the new entry lands at index 7. The list is
    // then 13 long, and the cut to ten drops 30, 20 and 10.
    EXPECT_EQ(hall.AddEntry({u"Neu", 55, 1, 1}), 7);
    EXPECT_EQ(Scores(hall), (std::vector<std::int32_t>{120, 110, 100, 90, 80, 70, 60, 55, 50, 40}));
}

TEST_F(HallOfFameTest, TheEleventhEntryDropsTheLowestScore)
{
    HallOfFame hall;
    hall.Load();
    for (int i = 1; i <= 10; ++i)
        EXPECT_GE(hall.AddEntry({u"P" + std::u16string(1, char16_t('0' + i % 10)), i * 100, 0, 0}), 0);
    // A score that falls below the tenth place gives -1 instead of an index, and the list stays as
    // it was.
    EXPECT_EQ(hall.AddEntry({u"Low", 50, 0, 0}), -1);
    EXPECT_EQ(hall.GetEntries().size(), 10u);
    EXPECT_EQ(hall.GetEntries().back().score, 100);
    // 5000 goes to the top and pushes out the 100, which leaves 200 as the lowest.
    EXPECT_EQ(hall.AddEntry({u"High", 5000, 0, 0}), 0);
    EXPECT_EQ(hall.GetEntries().back().score, 200);

    // What AddEntry wrote loads again in the same order.
    HallOfFame again;
    EXPECT_TRUE(again.LoadFile());
    EXPECT_EQ(again.GetEntries(), hall.GetEntries());
}

TEST_F(HallOfFameTest, ABodyOfOneEntryWithAnEmptyNameIsTenBytes)
{
    HallOfFame hall;
    hall.AddEntry({u"", -5, 7, 8});
    const std::vector<std::uint8_t> body = hall.BuildBody();
    // Two bytes of name length, four of score, two for each value, low byte first and with no
    // entry count in front: -5 becomes FB FF FF FF, and 2 + 4 + 2 + 2 = 10.
    EXPECT_EQ(body, (std::vector<std::uint8_t>{0, 0, 0xFB, 0xFF, 0xFF, 0xFF, 7, 0, 8, 0}));
    // This replaces the file AddEntry saved, so LoadFile is tested on a block built by the
    // fixture.
    WriteFile(body);
    HallOfFame again;
    ASSERT_TRUE(again.LoadFile());
    ASSERT_EQ(again.GetEntries().size(), 1u);
    EXPECT_EQ(again.GetEntries()[0], (HallOfFameEntry{u"", -5, 7, 8}));
}

TEST_F(HallOfFameTest, ADamagedEntryKeepsTheEntriesBeforeItAndAppendsTheDefaults)
{
    WriteMenu("[Ruhmeshalle]\r\nCount=1\r\nName_01=Default\r\nWerte_01=150,0,0\r\n");
    // Two whole entries (scores 100 and 200), then a name that claims more characters than follow.
    std::vector<std::uint8_t> body = {1,   0, 'A', 0, 100, 0, 0, 0, 0, 0, 0, 0, 1,   0,
                                      'B', 0, 200, 0, 0,   0, 0, 0, 0, 0, 9, 0, 'C', 0};
    WriteFile(body);
    HallOfFame hall;
    // The last name claims nine characters but only one follows. LoadFile reports the failure, yet
    // keeps the two entries it had read, in file order.
    EXPECT_FALSE(hall.LoadFile());
    EXPECT_EQ(Scores(hall), (std::vector<std::int32_t>{100, 200}));
    // Load starts over instead of adding to what LoadFile left; otherwise 100 and 200 would appear
    // twice.
    hall.Load();
    EXPECT_EQ(Scores(hall), (std::vector<std::int32_t>{200, 150, 100}));
}

TEST_F(HallOfFameTest, AFileWhoseBlockIsRefusedIsNotRead)
{
    struct Case
    {
        const char* name;
        std::string file;
    };
    // The explicit sizes keep the zero bytes, at which a plain literal would end. In the third
    // case the length word says 5 while the block holds four bytes; in the last, two of the four
    // promised bytes are absent.
    const Case cases[] = {
        {"shorter than its length word", std::string("\x0a\x00", 2)},
        {"length above the limit", std::string("\xff\xff\xff\x7f\xff\xff\xff\x7f", 8)},
        {"length other than the block's", std::string("\x05\x00\x00\x00\xfc\xff\xff\xff\x01\x02\x03\x04", 12)},
        {"truncated stored block", std::string("\x04\x00\x00\x00\xfc\xff\xff\xff\x01\x02", 10)},
    };
    for (const Case& c : cases)
    {
        m_folder.Write("save/HallOfFame.dat", c.file);
        HallOfFame hall;
        EXPECT_FALSE(hall.LoadFile()) << c.name;
        EXPECT_TRUE(hall.GetEntries().empty()) << c.name;
    }
}

TEST_F(HallOfFameTest, AFailedWriteLeavesTheOldFile)
{
    HallOfFame hall;
    hall.AddEntry({u"Erster", 10, 1, 2});
    const std::string old = m_folder.Read("save/HallOfFame.dat");
    // The failure stays in force after AddEntry's own save, so the explicit SaveFile below fails
    // too.
    NWin32::SetWriteFailureAfter(3);
    hall.AddEntry({u"Zweiter", 20, 1, 2});
    EXPECT_FALSE(hall.SaveFile());
    EXPECT_EQ(m_folder.Read("save/HallOfFame.dat"), old);
    // Only the file keeps its old state; the list in memory holds the new entry although it was
    // not saved.
    EXPECT_EQ(hall.GetEntries().size(), 2u);
}
