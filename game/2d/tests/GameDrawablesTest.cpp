// The game's classes in the drawable factory: names and ids, screen records by name and by id, creation by name,
// and the rows whose classes are still to come.
#include "k2d/Src/Messages.h"

#include "AnimWrapper.h"
#include "ColorStatic.h"
#include "DrawText.h"
#include "ExTooltipTextBoxEx.h"
#include "Font.h"
#include "GameFonts.h"
#include "GameRecords.h"
#include "GameWidgetFixture.h"
#include "NachrichtContainer.h"
#include "StretchBg.h"
#include "VersionedFileException.h"

#include <filesystem>
#include <fstream>
#include <memory>

using namespace NK2dLib;

namespace
{
// One expected pairing, checked in both directions. The id is unsigned for the lookup by id, while
// the lookup by name returns a signed number with -1 for an unknown name, so the tests cast before
// comparing.
struct SCatalogueRow
{
    std::uint32_t id;
    const char* name;
};

// The game's catalogue as the game's screens know it.
const SCatalogueRow kCatalogue[] = {
    {100, "CStretchBg"},
    {101, "CDrawText"},
    {102, "CSeekarte"},
    {103, "CSeekarteStadt"},
    {104, "CSeekarteSchiff"},
    {105, "CSeekarteRoute"},
    {106, "CSchiffListeSchiffDrag"},
    {107, "CSchiffsListeKapitaen"},
    {108, "CSchiffListeSchiff"},
    {109, "CSeekarteKreuz"},
    {110, "CNachrichtContainer"},
    {111, "CAnimWrapper"},
    {112, "CKonvoiZustand"},
    {113, "CHandelsRouteButton"},
    {114, "CSeaBattleView"},
    {115, "CWuerfel"},
    {116, "CMinimap"},
    {117, "CXPBar"},
    {118, "CDynamicImg"},
    {119, "CStormhelmDiagramm"},
    {120, "CTreasureMap"},
    {121, "CExTooltip"},
    {122, "CPolyTextButton"},
    {123, "CColorStatic"},
    {124, "CStadtSchlachtAnim"},
    {125, "CWerftSchiff"},
    {126, "CSoundButton1"},
    {127, "CSoundButton2"},
    {128, "CSoundButton3"},
    {129, "CSoundButton4"},
    {130, "CSoundButton5"},
    {131, "CSoundButton6"},
    {132, "CSoundButton7"},
    {133, "CSoundButton8"},
    {134, "CShipLoadProgress"},
    {136, "CSeekarteMiniSelection"},
    {137, "CTownBuilding"},
    {138, "CScrollObject"},
    {139, "CSeamapClouds"},
    {140, "CCenterButton"},
    {141, "CColorGradient"},
};

// Adds a parent drawable and a record loader to the widget fixture. The factory hands over a raw
// pointer that the caller's unique_ptr owns, so a test can load, inspect and drop a drawable
// within one expression.
class GameDrawablesTest : public GameWidgetFixture
{
protected:
    // One record of the class, loaded through the factory under the parent.
    std::unique_ptr<CDrawable> FromRecord(const std::string& className, std::uint32_t classId,
                                          const std::vector<std::uint8_t>& own, std::uint32_t version = 13)
    {
        // The version goes to the record writer and to the stream alike, since writer and reader
        // must agree on the layout. Version 10 is used for records whose class is found by id, 13
        // for those found by name.
        CMemoryChunkStream in(ClassRecord(className, classId, own, version), version);
        // A refused record gives an empty pointer here, while an exception from the load passes
        // through to the test.
        return std::unique_ptr<CDrawable>(g_pDrawableFactory->CreateFromFile(&m_parent, in));
    }

    // As a fixture member the parent outlives the loaded drawables, which are locals or
    // temporaries of the test body and point back to it.
    CDrawable m_parent{"Parent", nullptr, -1};
};

TEST_F(GameDrawablesTest, EveryRowIsRegisteredUnderItsNameAndId)
{
    // Ids 100 to 141 are 42 numbers, and 135 is left out, which gives 41 rows. A row added to or
    // dropped from the table above stops the test here.
    ASSERT_EQ(std::size(kCatalogue), 41u);
    for (const SCatalogueRow& row : kCatalogue)
    {
        SCOPED_TRACE(row.name);
        std::string name;
        // Asserted, because the comparison below means nothing without a name filled in.
        ASSERT_TRUE(g_pDrawableFactory->GetClassNameById(row.id, name));
        EXPECT_EQ(name, row.name);
        EXPECT_EQ(g_pDrawableFactory->GetClassIdByName(row.name), static_cast<std::int32_t>(row.id));
    }
    std::string nothing;
    EXPECT_FALSE(g_pDrawableFactory->GetClassNameById(135, nothing)) << "135 is not used";
    EXPECT_FALSE(g_pDrawableFactory->GetClassNameById(142, nothing));
    EXPECT_EQ(g_pDrawableFactory->GetClassIdByName("CExTooltipTextBoxEx"), -1) << "the tooltip goes by CExTooltip";
    // The library's own classes keep their ids below the game's.
    ASSERT_TRUE(g_pDrawableFactory->GetClassNameById(18, nothing));
    // The string is reused as the output of the lookup for id 18, so despite its name it holds a
    // class name here.
    EXPECT_EQ(nothing, "CTTipSimple");
}

TEST_F(GameDrawablesTest, ASecondRegistrationChangesNothing)
{
    RegisterGameDrawables(*g_pDrawableFactory);
    for (const SCatalogueRow& row : kCatalogue)
        EXPECT_EQ(g_pDrawableFactory->GetClassIdByName(row.name), static_cast<std::int32_t>(row.id)) << row.name;
    // The ids alone would not show a replaced creation function, so an object is made and its real
    // type checked.
    std::unique_ptr<CDrawable> wrapper(g_pDrawableFactory->CreateDrawable("CAnimWrapper", "Wrapper", nullptr));
    EXPECT_NE(dynamic_cast<CAnimWrapper*>(wrapper.get()), nullptr);

    // A name already taken keeps its class, and the game's row is left out with its id.
    CDrawableFactory taken;
    // Takes the name first with a different id and a plain CDrawable, so that both the id and the
    // type of a created object tell which registration won.
    ASSERT_TRUE(taken.RegisterDrawableClass("CAnimWrapper", 200, &LoadDrawableInstance<CDrawable>,
                                            &CreateDrawableInstance<CDrawable>));
    RegisterGameDrawables(taken);
    EXPECT_EQ(taken.GetClassIdByName("CAnimWrapper"), 200);
    std::string name;
    // The conflict is over the name only, yet id 111 must stay free too: a row is registered whole
    // or not at all.
    EXPECT_FALSE(taken.GetClassNameById(111, name));
    std::unique_ptr<CDrawable> plain(taken.CreateDrawable("CAnimWrapper", "Plain", nullptr));
    ASSERT_NE(plain, nullptr);
    // The pointer is not null, so a failed cast means that the first registration's creation
    // function ran.
    EXPECT_EQ(dynamic_cast<CAnimWrapper*>(plain.get()), nullptr);
    EXPECT_EQ(taken.GetClassIdByName("CStretchBg"), 100) << "the other rows are there";
}

TEST_F(GameDrawablesTest, AnOldRecordNamesItsClassById)
{
    // The record carries no bytes of the class's own, so the values checked below come from the
    // part common to every drawable.
    std::unique_ptr<CDrawable> loaded = FromRecord("", 111, {}, 10);
    ASSERT_NE(dynamic_cast<CAnimWrapper*>(loaded.get()), nullptr);
    EXPECT_EQ(loaded->GetParent(), &m_parent);
    EXPECT_EQ(loaded->GetWindowName(), "Loaded");
    // The rectangle starts at 0, 0 although the drawable stands at x = 5: the offset is kept in
    // the position, not in the rectangle.
    EXPECT_EQ(loaded->GetRect(), CScreenRect(0, 0, 80, 20));
    EXPECT_EQ(loaded->GetPosition().x, 5);
    EXPECT_TRUE(loaded->IsFactoryCreated());
    // The temporary drawable lives until the end of the statement, so the cast pointer is still
    // valid when it is compared.
    EXPECT_NE(dynamic_cast<CNachrichtContainer*>(FromRecord("", 110, {}, 10).get()), nullptr);
    EXPECT_EQ(FromRecord("", 135, {}, 10), nullptr) << "no class has id 135";
}

TEST_F(GameDrawablesTest, ATextDrawableComesOnlyFromCode)
{
    WriteGameFonts();
    const CResourceRef held = AcquireGameFont(kGameFont12);
    auto* font = static_cast<CFont*>(held.Get());
    ASSERT_NE(font, nullptr);
    // The reference in "held" is the only one. The counts below build on this 1, and "held" also
    // keeps the font pointer valid after the drawables are gone.
    ASSERT_EQ(font->GetRefCount(), 1u);

    // Both ways of naming the class in a record, by name and by id, must be refused.
    EXPECT_EQ(FromRecord("CDrawText", 101, {}), nullptr);
    EXPECT_EQ(FromRecord("", 101, {}, 10), nullptr);
    // A refused drawable must not stay behind in the parent's child list, where it would be a
    // dangling entry.
    EXPECT_EQ(m_parent.GetChildren(), nullptr);
    EXPECT_EQ(font->GetRefCount(), 1u) << "the refused drawables gave their font back";

    std::unique_ptr<CDrawable> made(g_pDrawableFactory->CreateDrawable("CDrawText", "Text", nullptr));
    auto* text = dynamic_cast<CDrawText*>(made.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetFont(), font);
    // One reference from "held" and one from the text drawable; destroying the drawable below
    // brings the count back to 1.
    EXPECT_EQ(font->GetRefCount(), 2u);
    EXPECT_TRUE(text->IsFactoryCreated());
    EXPECT_EQ(text->GetDefinitionId(), -1);
    CMemoryChunkStream out;
    EXPECT_FALSE(text->Save(out));
    EXPECT_TRUE(out.Bytes().empty());
    EXPECT_FALSE(text->LoadProperties("scripts/menu.ini"));
    made.reset();
    EXPECT_EQ(font->GetRefCount(), 1u);
}

TEST_F(GameDrawablesTest, ClassesReportTheirNamesOrTheDrawables)
{
    WriteGameFonts();
    // The last three classes report the base class's name, so GetClassName cannot be relied on to
    // tell which class the factory made.
    const struct
    {
        const char* className;
        const char* reported;
    } cases[] = {{"CStretchBg", "CStretchBg"}, {"CAnimWrapper", "CAnimWrapper"},     {"CColorStatic", "CColorStatic"},
                 {"CDrawText", "CDrawable"},   {"CNachrichtContainer", "CDrawable"}, {"CExTooltip", "CDrawable"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.className);
        std::unique_ptr<CDrawable> made(g_pDrawableFactory->CreateDrawable(c.className, c.className, nullptr));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetClassName(), c.reported);
        EXPECT_TRUE(made->IsFactoryCreated());
    }
}

TEST_F(GameDrawablesTest, AStretchBgRecordCutShortLeavesNothingAndTheEndReachesTheCaller)
{
    const SSolidPage page = WriteSolidPage("panel", {{"corner", 10, 10, 0xFFFF0000u}});
    std::array<std::string, 9> pages;
    pages[0] = page.file;
    // Slice 0 uses part 0 of the page; -1 leaves the other eight slices without a part.
    std::array<std::int32_t, 9> parts{0, -1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<std::uint8_t> bytes = ClassRecord("CStretchBg", 100, WriteStretchBgRecord(pages, parts));
    // Cutting 100 bytes off the end makes the data run out while the record is being read.
    bytes.resize(bytes.size() - 100);
    CMemoryChunkStream in(bytes);
    EXPECT_THROW(g_pDrawableFactory->CreateFromFile(&m_parent, in), CExceptionEof);
    EXPECT_EQ(m_parent.GetChildren(), nullptr);
    // Nothing is passed to load into, so a null result shows that the page is not already held in
    // the registry.
    EXPECT_EQ(g_pNamedObjectRegistry->Acquire(nullptr, page.file.c_str(), 0), nullptr)
        << "no page was taken before the record ended";

    // Whole, it loads with its corner.
    CMemoryChunkStream whole(ClassRecord("CStretchBg", 100, WriteStretchBgRecord(pages, parts)));
    std::unique_ptr<CDrawable> loaded(g_pDrawableFactory->CreateFromFile(&m_parent, whole));
    auto* panel = dynamic_cast<CStretchBg*>(loaded.get());
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(panel->GetSlicePage(0), nullptr);
    EXPECT_EQ(panel->GetSlicePart(0), 0);
    // The loader must consume exactly its own record; in a stream of several records, leftover
    // bytes would be read as the start of the next one.
    EXPECT_EQ(whole.Remaining(), 0u);
}
} // namespace

// The title menu's buttons stayed blank: its layout loads font 16 by the compiled file's name, which nothing had
// compiled. Each pass compiles all three before its first screen.
TEST_F(GameDrawablesTest, TheGameFontsAreCompiledUnderTheNamesTheLayoutsLoad)
{
    WriteGameFonts();
    // Kept as a string of its own, so the comparison is with the name as it was before the
    // compilation.
    const std::string before = g_pResourceFileNames->GetFontBaseName();
    ASSERT_TRUE(CompileGameFonts());
    EXPECT_EQ(g_pResourceFileNames->GetFontBaseName(), before) << "the library's list is put back";
    // The compiled name is the list's path, a dot and the font's number padded to eight digits:
    // font 12 gives "fonts.ini.00000012".
    for (const char* compiled : {"scripts/fonts.ini.00000012", "scripts/fonts.ini.00000013", "scripts/fonts.ini.00000016"})
    {
        EXPECT_TRUE(std::filesystem::is_regular_file(compiled)) << compiled;
        const CResourceRef held(g_pNamedObjectRegistry->AcquireAs<CFont>(compiled, 0));
        auto* font = static_cast<CFont*>(held.Get());
        ASSERT_NE(font, nullptr) << compiled;
        EXPECT_GT(font->GetHeight(), 0) << compiled;
    }
}

// A list naming a ".fnt" that is not there loses that font only: the others are compiled, the library's list is
// put back and nothing leaves the compilation as the engine's exception.
TEST_F(GameDrawablesTest, AFontWhoseMetricFileIsMissingIsLeftOut)
{
    WriteGameFonts();
    // Replaces the list just written by the fixture, with only font 13 pointing to a missing file.
    // The temporary stream closes at the end of the statement, so the list is complete on disk
    // before it is compiled.
    std::ofstream("scripts/fonts.ini", std::ios::binary)
        << ("[Font12]\nFont=fonts\\block12.vyr\nFntFile=fonts\\block12.fnt\n"
            "[Font13]\nFont=fonts\\block13.vyr\nFntFile=fonts\\gone.fnt\n"
            "[Font16]\nFont=fonts\\block16.vyr\nFntFile=fonts\\block16.fnt\n");
    const std::string before = g_pResourceFileNames->GetFontBaseName();
    // Starts as true so that the check for false passes only if the call returned and reported the
    // failure.
    bool compiled = true;
    EXPECT_NO_THROW(compiled = CompileGameFonts());
    EXPECT_FALSE(compiled);
    EXPECT_EQ(g_pResourceFileNames->GetFontBaseName(), before);
    EXPECT_TRUE(std::filesystem::is_regular_file("scripts/fonts.ini.00000012"));
    EXPECT_TRUE(std::filesystem::is_regular_file("scripts/fonts.ini.00000016"));
    // Declared outside the macro, because the result is checked after the statement that must not
    // throw.
    CResourceRef missing;
    EXPECT_NO_THROW(missing = AcquireGameFont(kGameFont13));
    EXPECT_EQ(missing.Get(), nullptr);
    EXPECT_EQ(g_pResourceFileNames->GetFontBaseName(), before);
    // Font 16 comes after the broken one in the list and must still load, even after the failed
    // request for font 13.
    EXPECT_NE(AcquireGameFont(kGameFont16).Get(), nullptr);
}
