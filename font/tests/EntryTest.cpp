/*
 * Checks the library's entry point and the factory it hands out, then what that factory makes:
 * glyph caches, faces and text cursors. A four-character tag goes into Initialize, which either
 * yields the one shared factory or, for a tag it does not know, shows a message box and ends the
 * process. The tests share that factory, so they delete the objects it makes but leave the factory
 * itself alone.
 */
#include "FontTestSupport.h"
#include "GanFontFace.h"
#include "GanFontFactory.h"
#include "GanGlyphCache.h"

#include <cstdio>

namespace
{
// Copies the four characters as they lie in memory, so the number depends on byte order: on a
// little-endian machine "3010" (bytes 33 30 31 30) becomes 0x30313033. The text must hold at least
// four bytes.
std::uint32_t TagValue(const char* text)
{
    std::uint32_t value;
    std::memcpy(&value, text, 4);
    return value;
}

// Tells the box on standard error, where the death test reads it.
class CStderrBoxes : public NWin32::IMessageSink
{
public:
    int MessageBox(HWND, std::string_view text, std::string_view caption, UINT type) override
    {
        // The views need not end in a null, so each is printed by its length. The death test
        // matches this exact layout: caption, text, then the type as a number.
        std::fprintf(stderr, "box [%.*s] [%.*s] %u\n", int(caption.size()), caption.data(), int(text.size()),
                     text.data(), type);
        return 1;
    }
    void DebugOutput(std::string_view) override {}
};

CStderrBoxes s_stderrBoxes;

FontFactory& EntryFactory()
{
    FontFactory* factory = nullptr;
    Initialize(&factory, TagValue("3010"));
    return *factory;
}
} // namespace

TEST(GanTypeEntryTest, KnownTagsHandOutTheOneFactory)
{
    EXPECT_EQ(0x30313033u, TagValue("3010")) << "the engine's tag";
    FontFactory* first = nullptr;
    ASSERT_EQ(1, Initialize(&first, TagValue("2010")));
    ASSERT_NE(nullptr, first);
    for (const char* tag : {"0010", "1010", "2010", "3010"})
    {
        FontFactory* factory = nullptr;
        EXPECT_EQ(1, Initialize(&factory, TagValue(tag))) << tag;
        EXPECT_EQ(first, factory) << tag;
    }
}

TEST(GanTypeEntryTest, FactoryLeavesItsSecondWordToTheLoader)
{
    FontFactory& factory = EntryFactory();
    // Reads the object as an array of pointers, so words[1] lies one pointer size from its start,
    // 8 bytes in a 64-bit build. Moving loaderWord to another offset would break the first check.
    void** words = reinterpret_cast<void**>(&factory);
    EXPECT_EQ(static_cast<void*>(&factory.loaderWord), static_cast<void*>(&words[1]));
    EXPECT_EQ(nullptr, words[1]) << "the library never writes it";
}

TEST(GanTypeEntryDeathTest, OtherTagsEndTheProcessAfterTheBox)
{
    // This style runs the test binary afresh for the child, so the child does not inherit threads
    // or state from tests that ran earlier.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* tag : {"4010", "3011", "0020"})
    {
        // The sink is set inside the statement, so it takes effect in the child process only. The
        // last argument is a regular expression, hence the escaped brackets; 16 is the box type as
        // the sink prints it.
        EXPECT_EXIT(
            {
                NWin32::SetMessageSink(&s_stderrBoxes);
                FontFactory* factory = nullptr;
                Initialize(&factory, TagValue(tag));
            },
            ::testing::ExitedWithCode(1), "box \\[Version Conflict\\] \\[Gantype-Version does not match\\] 16")
            << tag;
    }
}

TEST(FactoryTest, GlyphCacheIsRefusedForWhatCannotBeCached)
{
    CRecordingSink sink;
    FontFactory& factory = EntryFactory();
    FontFace* face = factory.FaceFromFile(kDejaVuSans, 0);
    ASSERT_NE(nullptr, face);
    CMemoryPage first, second;
    NGanType::CCharsetBitmap* pages[] = {&first, &second};
    NGanType::CCharsetBitmap* withHole[] = {&first, nullptr};
    struct SCase
    {
        const char* what;
        FontFace* face;
        NGanType::SGlyphSize size;
        NGanType::CCharsetBitmap** pages;
        std::int32_t count, width, height;
    };
    // Each row spoils one argument of a call that is otherwise acceptable. In the last two rows a
    // 24 pixel glyph meets a page of 16 in one direction, while the other direction has room with
    // 256.
    const SCase cases[] = {
        {"no face", nullptr, {16, 16, 0}, pages, 2, 256, 256},
        {"no pages", face, {16, 16, 0}, nullptr, 2, 256, 256},
        {"no page count", face, {16, 16, 0}, pages, 0, 256, 256},
        {"a missing page", face, {16, 16, 0}, withHole, 2, 256, 256},
        {"width 0", face, {0, 16, 0}, pages, 2, 256, 256},
        {"height 0", face, {16, 0, 0}, pages, 2, 256, 256},
        {"negative width", face, {-4, 16, 0}, pages, 2, 256, 256},
        {"wider than a page", face, {24, 24, 0}, pages, 2, 16, 256},
        {"higher than a page", face, {24, 24, 0}, pages, 2, 256, 16},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(nullptr, factory.CreateGlyphCache(c.face, &c.size, c.pages, c.count, c.width, c.height)) << c.what;
    const NGanType::SGlyphSize size{16, 16, 0};
    EXPECT_EQ(nullptr, factory.CreateGlyphCache(face, nullptr, pages, 2, 256, 256)) << "no size";
    EXPECT_EQ(0, first.creates + second.creates) << "a refused cache touches no page";

    GlyphCache* cache = factory.CreateGlyphCache(face, &size, pages, 2, 16, 16);
    ASSERT_NE(nullptr, cache) << "a size as large as the page fits";
    cache->Delete();
    face->Delete();
}

// Each face has a FreeType instance of its own, so one going takes nothing from the other.
TEST(FactoryTest, TwoFacesFromOneFileAreIndependent)
{
    CRecordingSink sink;
    CCountingFreeType freeType;
    NGanType::CGanFontFace* first = NGanType::CGanFontFace::FromFile(kDejaVuSans, 0, freeType);
    NGanType::CGanFontFace* second = NGanType::CGanFontFace::FromFile(kDejaVuSans, 0, freeType);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);
    ASSERT_EQ(2u, freeType.libraries.size());
    EXPECT_NE(freeType.libraries[0], freeType.libraries[1]);

    // One counter serves both faces, so it reads 1 here and 2 after the second is gone. In
    // between, the second must still answer and load a glyph.
    first->Delete();
    EXPECT_EQ(1, freeType.doneLibraries);
    EXPECT_STREQ("DejaVu Sans", second->FamilyName());
    NGanType::SGlyphMetrics metrics;
    EXPECT_TRUE(second->GlyphMetrics('A', metrics));
    EXPECT_GT(metrics.advance, 0);
    second->Delete();
    EXPECT_EQ(2, freeType.doneLibraries);
    EXPECT_EQ(2, freeType.doneFaces);
}

TEST(FactoryTest, FactoryMakesFacesFromFilesAndMemoryAndSeparateCursors)
{
    CRecordingSink sink;
    FontFactory& factory = EntryFactory();
    const Bytes font = ReadFileBytes(kDejaVuSans);
    ASSERT_FALSE(font.empty());
    FontFace* fromMemory = factory.FaceFromMemory(font.data(), std::int32_t(font.size()), 0);
    FontFace* fromFile = factory.FaceFromFile(kDejaVuSans, 0);
    ASSERT_NE(nullptr, fromMemory);
    ASSERT_NE(nullptr, fromFile);
    EXPECT_STREQ(fromFile->StyleName(), fromMemory->StyleName());
    fromMemory->Delete();
    fromFile->Delete();

    TextCursor* first = factory.CreateTextCursor();
    TextCursor* second = factory.CreateTextCursor();
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);
    first->SetPosition(3, 4);
    // Starting at -1 makes the zeros below proof that GetPosition wrote them, and that moving the
    // first cursor to (3, 4) did not reach the second.
    std::int32_t x = -1, y = -1;
    second->GetPosition(&x, &y);
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);
    first->Delete();
    second->Delete();
}
