/*
 * Checks the string table from its binary image up to the application's string functions. The
 * images are built here from their layout, including broken ones, so the parser is tested against
 * known bytes. The first group works on one table: filling placeholders, telling absent ids from
 * empty texts, refusing bad images, and loading from an archive with the reference returned
 * afterwards. The second group goes through the application, which asks several tables in turn and
 * copies into buffers of limited size. Archives, the resource manager and the application are
 * reached through globals, so each test has to let go of them in order.
 */
#include "Application.h"
#include "ByteWriter.h"
#include "FakeEngine.h"
#include "LibraryGlobals.h"
#include "StringTable.h"
#include "TempFolder.h"
#include "TestApplication.h"
#include "ZipFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace NK2dLib;

namespace
{
// A table image written out from its layout: the index of (id, offset, unused) words, then the texts.
std::string Image(const std::vector<std::pair<std::int32_t, std::u16string>>& entries)
{
    CByteWriter out;
    // The texts start right after the index of 12 bytes per entry, so the first offset also tells
    // the number of entries: 24 means two.
    std::uint32_t offset = static_cast<std::uint32_t>(entries.size() * 12);
    for (const auto& [id, text] : entries)
    {
        out.I32(id);
        out.U32(offset);
        out.U32(0);
        // Offsets count bytes, two for each UTF-16 unit, and no terminator is written. A text ends
        // where the next one begins, so an empty text has the same offset as its successor.
        offset += static_cast<std::uint32_t>(text.size() * 2);
    }
    for (const auto& entry : entries)
        for (char16_t c : entry.second)
            out.U16(c);
    return std::string(reinterpret_cast<const char*>(out.Data().data()), out.Size());
}

// An index written word by word, for images that lie about themselves.
std::string RawIndex(const std::vector<std::uint32_t>& words, std::size_t padding)
{
    CByteWriter out;
    for (std::uint32_t w : words)
        out.U32(w);
    // Padding stands in for the text area, so that an image is refused for the intended reason and
    // not merely for being short.
    out.Zeros(padding);
    return std::string(reinterpret_cast<const char*>(out.Data().data()), out.Size());
}

// The ids rise, as the table requires, and leave gaps such as 5 and 6 for the tests of absent ids.
// The negative id shows that they are compared as signed numbers.
const std::vector<std::pair<std::int32_t, std::u16string>> kTexts = {
    {-5, u"minus"},
    {1, u"%1 and %2"},
    {2, u"%1 twice %1"},
    {3, u"%10 before %1"},
    {4, u"only %2"},
    {7, u""},
    {9, u"%1: %3 %2"},
    {20, u"%2%1"},
};

class StringTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_pApplication = &m_application;
        // Swallows the archive code's log output during the test.
        NArchive::SetLogSink([](const std::string&) {});
        m_image = Image(kTexts);
        ASSERT_TRUE(m_table.SetData(static_cast<const void*>(m_image.data()), static_cast<std::uint32_t>(m_image.size())));
    }
    void TearDown() override
    {
        g_pApplication = nullptr;
        g_pResrcManager = nullptr;
        NArchive::SetLogSink(nullptr);
    }

    bool SetData(CStringTable& table, const std::string& bytes)
    {
        const void* data = bytes.data();
        return table.SetData(data, static_cast<std::uint32_t>(bytes.size()));
    }

    CTestApplication m_application;
    std::string m_image;
    CStringTable m_table;
};
} // namespace

TEST_F(StringTableTest, PlaceholdersAreFilledInOrder)
{
    // Each argument fills only the first place with its number, so id 2 with "x" gives "x twice
    // %1". A place whose argument was not given stays as written, and "%10" is not taken for "%1"
    // followed by a zero.
    const struct
    {
        std::int32_t id;
        const char16_t* a1;
        const char16_t* a2;
        const char16_t* a3;
        std::u16string expected;
    } cases[] = {
        {1, u"x", u"y", nullptr, u"x and y"},
        {2, u"x", nullptr, nullptr, u"x twice %1"},
        {3, u"x", nullptr, nullptr, u"%10 before x"},
        {4, u"x", nullptr, nullptr, u"only %2"},
        {-5, u"x", nullptr, nullptr, u"minus"},
        {20, u"x", u"y", nullptr, u"yx"},
        // Arguments are never searched: a "%2" inside the first stays, and the table's own %2 is filled.
        {1, u"x%2", u"y", nullptr, u"x%2 and y"},
        {9, u"a%3", u"b", u"c", u"a%3: c b"},
    };
    // The first null ends the arguments. The last nullptr is needed for the rows that give all
    // three.
    for (const auto& c : cases)
        EXPECT_EQ(m_table.GetText(c.id, c.a1, c.a2, c.a3, nullptr), c.expected) << c.id;
}

TEST_F(StringTableTest, AbsentIdsAndEmptyEntriesGiveTheEmptyText)
{
    // One id below the smallest, two in gaps, and two above the largest, so the search is tried at
    // both ends and in between.
    for (const std::int32_t id : {-6, 0, 5, 21, 0x7FFFFFFF})
    {
        EXPECT_EQ(m_table.GetText(id, u"x", nullptr), u"") << id;
        EXPECT_FALSE(m_table.FindText(id).has_value()) << id;
    }
    // GetText gives an empty text in both cases; only FindText tells an existing empty entry from
    // an absent one.
    ASSERT_TRUE(m_table.FindText(7).has_value());
    EXPECT_EQ(*m_table.FindText(7), u"");

    CStringTable single;
    // The image is just its 12-byte index, and the only offset, 12, equals the image size. An
    // offset at the very end must be accepted for an empty last text.
    ASSERT_TRUE(SetData(single, Image({{42, u""}})));
    ASSERT_TRUE(single.FindText(42).has_value());
    EXPECT_EQ(single.GetText(42, nullptr), u"");

    CStringTable none;
    EXPECT_FALSE(none.FindText(1).has_value());
}

// Each case breaks one rule of the layout. A first offset of 36 claims three entries in an image
// of 16 bytes; offsets 36, 40, 38 lie within the 44 bytes, but would give the second text a length
// of -2 bytes.
TEST_F(StringTableTest, ImagesThatLieAboutThemselvesAreRefusedAndTheTableKeepsItsOwn)
{
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"shorter than one entry", RawIndex({12, 12}, 0).substr(0, 8)},
        {"index past the end", RawIndex({1, 36, 0}, 4)},
        {"first offset not a multiple of 12", RawIndex({1, 13, 0}, 8)},
        {"first offset 0", RawIndex({1, 0, 0}, 8)},
        {"offset outside the image", RawIndex({1, 24, 0, 2, 1000, 0}, 4)},
        {"offsets falling", RawIndex({1, 36, 0, 2, 40, 0, 3, 38, 0}, 8)},
        {"ids falling", RawIndex({5, 24, 0, 4, 24, 0}, 4)},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(SetData(m_table, c.bytes)) << c.what;
        // A refused image must not replace even part of the old one, so a text of the first image
        // is read after every attempt.
        EXPECT_EQ(m_table.GetText(1, u"x", u"y", nullptr), u"x and y") << c.what;
    }
    const void* none = nullptr;
    EXPECT_FALSE(m_table.SetData(none, 10));
    const void* some = m_image.data();
    EXPECT_FALSE(m_table.SetData(some, 0));
    EXPECT_TRUE(m_table.HasImage());
}

TEST_F(StringTableTest, LoadsTheUserResourceAndGivesItBack)
{
    CCurrentTempFolder folder("strings");
    const std::string other = Image({{1, u"from the archive"}});
    // Stored with capitals and forward slashes but asked for in lower case with backslashes, so
    // the lookup has to ignore both differences.
    m_application.SetArchive(MountZip("sloca.cpr", {{"Scripts/Global.res", other}, {"Scripts/Bad.res", "junk"}}));
    CRecordingResrcManager manager;
    g_pResrcManager = &manager;
    manager.SetArchive(m_application.GetArchive());

    EXPECT_FALSE(m_table.Load("scripts\\missing.res"));
    // Text 4 exists only in the table from the fixture, so it shows which image is in use; after
    // the successful load it comes back empty.
    EXPECT_EQ(m_table.GetText(4, u"x", nullptr), u"only %2") << "a missing file leaves the table as it was";
    EXPECT_FALSE(m_table.Load("scripts\\bad.res"));
    EXPECT_EQ(m_table.GetText(4, u"x", nullptr), u"only %2") << "a refused image leaves the table as it was";
    EXPECT_EQ(manager.released.size(), 1u) << "the refused resource went back";
    EXPECT_FALSE(manager.IsLoaded("scripts\\bad.res"));

    ASSERT_TRUE(m_table.Load("scripts\\global.res"));
    EXPECT_EQ(m_table.GetText(1, nullptr), u"from the archive");
    EXPECT_EQ(m_table.GetText(4, u"x", nullptr), u"");
    EXPECT_TRUE(manager.IsLoaded("scripts\\global.res"));
    m_table.Clear();
    EXPECT_FALSE(manager.IsLoaded("scripts\\global.res")) << "the table held the one reference";
    EXPECT_FALSE(m_table.HasImage());
    // The manager drops the container before it is released, and the application's pointer is
    // cleared last, so neither is left with a freed archive.
    manager.SetArchive(nullptr);
    arc_ReleaseContainer(m_application.GetArchive());
    m_application.SetArchive(nullptr);
}

TEST_F(StringTableTest, AnEngineFailureDuringTheLoadLeavesTheTableClearedAndIsDeleted)
{
    CCurrentTempFolder folder("strings");
    m_application.SetArchive(MountZip("sloca.cpr", {{"Scripts/Global.res", Image({{1, u"a"}})}}));
    CRecordingResrcManager manager;
    g_pResrcManager = &manager;
    int deletes = 0;
    // Thrown by address and counted instead of freed: the loader has to call its delete exactly
    // once, though the object lives on the stack here.
    CRecordingException failure;
    failure.deletes = &deletes;
    manager.throwOnGetResource = &failure;
    EXPECT_FALSE(m_table.Load("scripts\\global.res"));
    EXPECT_EQ(deletes, 1);
    // Differs from a missing file or a refused image, which leave the old texts in place: here the
    // earlier image is gone.
    EXPECT_FALSE(m_table.HasImage());
    arc_ReleaseContainer(m_application.GetArchive());
    m_application.SetArchive(nullptr);
}

TEST_F(StringTableTest, TheApplicationsStringServicesAskItsTables)
{
    CCurrentTempFolder folder("strings");
    m_application.SetArchive(MountZip("sloca.cpr", {{"Scripts/Global.res", Image({{1, u"Hello %1"}, {2, u""}})}}));
    CRecordingResrcManager manager;
    g_pResrcManager = &manager;
    manager.SetArchive(m_application.GetArchive());
    // Startup is what loads the global table, so the archive and the manager must be in place
    // before it; Shutdown gives the table back.
    ASSERT_TRUE(m_application.Startup());
    EXPECT_TRUE(m_application.HasTable("scripts\\global.res"));
    EXPECT_EQ(m_application.FormatString(1, u"Anne", nullptr), u"Hello Anne");
    char16_t buffer[4] = {u'z', u'z', u'z', u'z'};
    EXPECT_FALSE(m_application.LoadString(99, buffer, 4));
    EXPECT_EQ(buffer[0], u'\0') << "an unknown id leaves an empty buffer";
    EXPECT_TRUE(m_application.LoadString(1, buffer, 4));
    // Four units hold three characters and the terminator, so "Hello %1" is cut to "Hel" and the
    // call still counts as a success.
    EXPECT_EQ(std::u16string(buffer), u"Hel");
    m_application.Shutdown();
    EXPECT_FALSE(m_application.HasTable("scripts\\global.res"));
    EXPECT_FALSE(manager.IsLoaded("scripts\\global.res"));
    manager.SetArchive(nullptr);
    arc_ReleaseContainer(m_application.GetArchive());
    m_application.SetArchive(nullptr);
}

namespace
{
// The application's own string services, without an archive: tables given from memory.
TEST(ApplicationStringsTest, TablesAreAskedInKeyOrderAndTheFirstNonEmptyTextIsTaken)
{
    CApplication application;
    const std::string a = Image({{1, u""}, {2, u"a2 %1"}, {3, u"a3"}});
    const std::string b = Image({{1, u"b1"}, {2, u"b2 %1"}, {4, u"%2-%1"}});
    // Loaded as b, then a, but asked as a, then b. Id 2 is in both tables, and the answer "a2 x"
    // shows that key order decides, not load order.
    ASSERT_TRUE(application.LoadStringTableFromMemory("b", b.data(), static_cast<std::uint32_t>(b.size())));
    ASSERT_TRUE(application.LoadStringTableFromMemory("a", a.data(), static_cast<std::uint32_t>(a.size())));
    // The key carries a type prefix in front of the name given when loading, and HasStringTable
    // expects the full key.
    EXPECT_TRUE(application.HasStringTable("RESTYPE_BIN:a"));
    EXPECT_EQ(application.GetString(1), u"b1") << "a's empty text is passed over";
    EXPECT_EQ(application.GetString(3), u"a3");
    EXPECT_EQ(application.FormatString(2, u"x", nullptr), u"a2 x");
    EXPECT_EQ(application.FormatString(4, u"x", u"y", nullptr), u"y-x");
    // Starts with old content to show that a failed lookup empties the text and does not leave the
    // previous value.
    std::u16string text = u"old";
    EXPECT_FALSE(application.LoadString(99, text));
    EXPECT_EQ(text, u"");
    char16_t buffer[3] = {u'z', u'z', u'z'};
    EXPECT_TRUE(application.FormatString(2, buffer, 3, u"x", nullptr));
    EXPECT_EQ(std::u16string(buffer), u"a2");
    EXPECT_FALSE(application.LoadString(3, nullptr, 3));
    // Into a text: its arguments reach the table whole, and an unknown id empties it.
    EXPECT_TRUE(application.FormatString(4, text, u"x", u"y", nullptr));
    EXPECT_EQ(text, u"y-x");
    EXPECT_FALSE(application.FormatString(99, text, u"x", nullptr));
    EXPECT_EQ(text, u"");

    application.UnloadStringTableFromMemory("b");
    // With b gone, only a's empty entry for id 1 remains, so the result is empty.
    EXPECT_EQ(application.GetString(1), u"");
    EXPECT_FALSE(application.LoadStringTableFromMemory("c", nullptr, 0));
    EXPECT_FALSE(application.HasStringTable("RESTYPE_BIN:c"));
}

TEST(ApplicationStringsTest, ALookedUpTextIsReadThroughABufferOf2048Characters)
{
    CApplication application;
    const std::string image = Image({{5, std::u16string(3000, u'q')}});
    ASSERT_TRUE(application.LoadStringTableFromMemory("long", image.data(), static_cast<std::uint32_t>(image.size())));
    // One of the 2048 places goes to the terminator, so 2047 of the 3000 characters arrive and the
    // rest is cut without an error.
    EXPECT_EQ(application.GetString(5).size(), 2047u);
}

TEST(ApplicationStringsTest, AnEmptyNameOrAMissingFileLoadsNoTable)
{
    CApplication application;
    EXPECT_FALSE(application.LoadStringTable(""));
    EXPECT_FALSE(application.LoadStringTable(nullptr));
    EXPECT_FALSE(application.LoadStringTable(std::string(300, 'n').c_str())) << "a path of more than 259 characters";
}
} // namespace
