// The ship list entry: what it draws for its states, bar values and cannonballs, its ship types and their
// tooltips, the mended type past the table, its copy, its mouse handling and its size on creation.
#include "k2d/Src/Messages.h"

#include "SchiffListeSchiff.h"

#include "ControlRecords.h"
#include "EntriesFixture.h"
#include "PartMapperException.h"

#include <memory>

using namespace NK2dLib;

namespace
{
// Draws single entries without a parent and compares the renderer's calls as text. The tests rely
// on the order of those calls and pick them by index.
class SchiffListeSchiffTest : public EntriesFixture
{
protected:
    // The draw's colour, blits and clip changes, from a renderer clipping nothing to (1, 2, 3, 4).
    std::vector<std::string> Drawn(CSchiffListeSchiff& entry, std::int32_t x, std::int32_t y)
    {
        m_renderer.SetClipMode(0);
        m_renderer.SetClipRect(1, 2, 3, 4);
        // With this filter a draw gives the colour at index 0, the background at 1, the ship at 2
        // and the green bar at 3. Red bar calls or cannonballs start at 4.
        const std::vector<std::string> calls = Only(Draw(entry, x, y), {"Color", "BlitRect", "ClipMode", "ClipRect"});
        EXPECT_EQ(m_renderer.ClipMode(), 0) << "the clip mode goes back";
        // SetClipRect takes edges, but CScreenRect takes a corner and a size: the edges 1, 2, 3, 4
        // are the rectangle at (1, 2) that is 2 wide and 2 high.
        EXPECT_EQ(CScreenRect(m_renderer.ClipRect()), CScreenRect(1, 2, 2, 2)) << "the clip rectangle goes back";
        return calls;
    }
    // A draw with too few calls makes at() throw, which fails the test instead of reading past the
    // end.
    static std::vector<std::string> Background(const std::vector<std::string>& calls) { return {calls.at(1)}; }
};

TEST_F(SchiffListeSchiffTest, ANewEntryDrawsTheFirstTypeANormalBackgroundAndAFullGreenBar)
{
    CSchiffListeSchiff entry("SM_SchiffsListe_Schiff_00", nullptr, -1);
    EXPECT_EQ(entry.GetBarValue(), 100);
    EXPECT_EQ(entry.GetBarMaximum(), 100);
    EXPECT_EQ(entry.GetRedLength(), 0);
    EXPECT_EQ(entry.GetInfoValue(), 0);
    EXPECT_TRUE(entry.IsLayoutPending());
    // The picture stands on the base line 37: at (10, 37 - 12).
    const std::vector<std::string> expected = {"Color FFFFFFFF", PartBlit(PART_NORMAL, 20, 30), ShipBlit(0, 30, 55),
                                               PartBlit(PART_GREEN, 121, 37, 10, 31)};
    // For the entry at (20, 30) the picture lands at (20 + 10, 30 + 25) and the bar at (20 + 101,
    // 30 + 7). Nothing follows the green bar, as a full bar has no red part.
    EXPECT_EQ(Drawn(entry, 20, 30), expected);
    EXPECT_FALSE(entry.IsLayoutPending());
    // Read after the draw, because the draw is what settles the pending layout.
    EXPECT_EQ(entry.GetPicturePosition(), CScreenPoint(10, 25));
}

TEST_F(SchiffListeSchiffTest, TheBackgroundFollowsSelectionBeforeHover)
{
    const struct
    {
        bool selected;
        bool hover;
        std::size_t part;
    } cases[] = {{true, true, PART_PRESSED},
                 {true, false, PART_PRESSED},
                 {false, true, PART_HOVER},
                 {false, false, PART_NORMAL}};
    // One entry goes through all the rows, so the later ones also show that a selection or hover
    // that was set can be taken back.
    CSchiffListeSchiff entry("Entry", nullptr, -1);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.selected) + " " + std::to_string(c.hover));
        entry.SetSelected(c.selected);
        entry.SetHover(c.hover);
        EXPECT_EQ(Background(Drawn(entry, 5, 6)), (std::vector<std::string>{PartBlit(c.part, 5, 6)}));
    }
}

TEST_F(SchiffListeSchiffTest, TheRedPartCoversTheTopRowsOfTheBarClippedToTheScreen)
{
    // The red length is not limited to the bar. Value 1 gives 31 x 99 / 100 = 30.69, so 30, and
    // value 130 gives 31 x -30 / 100 = -9.3, which truncates towards zero to -9 and draws nothing.
    const struct
    {
        std::int32_t value;
        std::int32_t x, y;
        // The red rows 31 x (100 - value) / 100, truncated, and the clip rectangle on the 800 x 600 screen.
        std::int32_t red;
        bool drawn;
        // Edges of the clip, not a size. At (695, 570) the bar starts at (796, 577) and would end
        // at (806, 608), which the screen cuts to (800, 600). At x 700 it starts at 801 and is
        // gone. At y -20 it runs from -13 to 18, so the top becomes 0.
        std::int32_t left, top, right, bottom;
    } cases[] = {
        {100, 20, 30, 0, false, 0, 0, 0, 0},
        {50, 20, 30, 15, true, 121, 37, 131, 52},
        {0, 20, 30, 31, true, 121, 37, 131, 68},
        {1, 20, 30, 30, true, 121, 37, 131, 67},
        {130, 20, 30, -9, false, 0, 0, 0, 0},
        // Past the right and bottom edges the rectangle shrinks; wholly beyond them it draws no red.
        {0, 695, 570, 31, true, 796, 577, 800, 600},
        {0, 700, 570, 31, false, 0, 0, 0, 0},
        {0, 20, -20, 31, true, 121, 0, 131, 18},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.value) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        CSchiffListeSchiff entry("Entry", nullptr, -1);
        entry.SetBarValue(c.value);
        EXPECT_EQ(entry.GetRedLength(), c.red);
        const std::vector<std::string> calls = Drawn(entry, c.x, c.y);
        // The ranges below start at the fifth call, so a shorter list has to stop the test here.
        ASSERT_GE(calls.size(), 4u);
        EXPECT_EQ(calls[3], PartBlit(PART_GREEN, c.x + 101, c.y + 7, 10, 31));
        std::vector<std::string> red(calls.begin() + 4, calls.end());
        std::vector<std::string> expected;
        // The red part is blitted at its full 31 rows and the clip alone cuts it to length. The
        // old rectangle goes back before the old mode, and comparing the whole tail also catches a
        // clip that is set when no red is due.
        if (c.drawn)
            expected = {"ClipMode 1",
                        "ClipRect " + std::to_string(c.left) + " " + std::to_string(c.top) + " " +
                            std::to_string(c.right) + " " + std::to_string(c.bottom),
                        PartBlit(PART_RED, c.x + 101, c.y + 7, 10, 31), "ClipRect 1 2 3 4", "ClipMode 0"};
        EXPECT_EQ(red, expected);
    }
}

// Inside a scroll object the clip of the scroller is in force: the red part set a clip of its own in its place
// and was drawn outside the scroller's rectangle.
TEST_F(SchiffListeSchiffTest, TheRedPartOnlyNarrowsAClipInForce)
{
    // The red clip is the bar's rectangle cut with the one in force. The scroller in the first row
    // spans 40 to 60 vertically and the bar 37 to 68, which leaves 40 to 60. In the last row the
    // mode is 0, so the rectangle that is set must have no effect.
    const struct
    {
        const char* what;
        std::int32_t mode;
        CScreenRect inForce;
        std::int32_t x, y;
        // The red part's clip, empty for none.
        std::string clip;
    } cases[] = {
        {"the scroller's top edge cuts the bar", 1, CScreenRect(100, 40, 200, 20), 20, 30, "121 40 131 60"},
        {"the bar inside the scroller", 1, CScreenRect(0, 0, 800, 600), 20, 30, "121 37 131 68"},
        {"the bar wholly above the scroller", 1, CScreenRect(0, 100, 800, 100), 20, 30, ""},
        {"the bar left of the scroller", 1, CScreenRect(200, 0, 100, 600), 20, 30, ""},
        {"no clip in force", 0, CScreenRect(0, 100, 800, 100), 20, 30, "121 37 131 68"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CSchiffListeSchiff entry("Entry", nullptr, -1);
        entry.SetBarValue(0);
        // Set here and drawn with Draw, because Drawn would put its own clip in place of the one
        // under test.
        m_renderer.SetClipMode(c.mode);
        m_renderer.SetClipRect(c.inForce.left, c.inForce.top, c.inForce.right, c.inForce.bottom);
        // The colour is not in this filter, so the red part's calls start at index 3 here and not
        // at 4.
        const std::vector<std::string> calls = Only(Draw(entry, c.x, c.y), {"BlitRect", "ClipMode", "ClipRect"});
        EXPECT_EQ(m_renderer.ClipMode(), c.mode);
        EXPECT_EQ(CScreenRect(m_renderer.ClipRect()), c.inForce);
        ASSERT_GE(calls.size(), 3u);
        const std::vector<std::string> red(calls.begin() + 3, calls.end());
        const std::string inForce = "ClipRect " + std::to_string(c.inForce.left) + " " + std::to_string(c.inForce.top) +
                                    " " + std::to_string(c.inForce.right) + " " + std::to_string(c.inForce.bottom);
        std::vector<std::string> expected;
        // Mode 1 is set even where it is already in force, and both the rectangle and the mode are
        // put back to what the row started with.
        if (!c.clip.empty())
            expected = {"ClipMode 1", "ClipRect " + c.clip, PartBlit(PART_RED, c.x + 101, c.y + 7, 10, 31), inForce,
                        "ClipMode " + std::to_string(c.mode)};
        EXPECT_EQ(red, expected);
    }
}

TEST_F(SchiffListeSchiffTest, CannonballsStackUpwardOverlappingByTwo)
{
    CSchiffListeSchiff entry("Entry", nullptr, -1);
    entry.SetInfoValue(4);
    const std::vector<std::string> calls = Drawn(entry, 0, 0);
    // The four fixed calls plus one for each ball. The bar is full, so no red calls stand between
    // them.
    ASSERT_EQ(calls.size(), 8u);
    // Tops at 37 - (k + 1) x (10 - 2).
    const std::vector<std::string> balls(calls.begin() + 4, calls.end());
    // The first ball is the lowest, at 37 - 8 = 29, and each next one is 8 higher: 21, 13 and 5.
    EXPECT_EQ(balls, (std::vector<std::string>{PartBlit(PART_BALL, 90, 29), PartBlit(PART_BALL, 90, 21),
                                               PartBlit(PART_BALL, 90, 13), PartBlit(PART_BALL, 90, 5)}));
    entry.SetInfoValue(0);
    EXPECT_EQ(Drawn(entry, 0, 0).size(), 4u);
}

TEST_F(SchiffListeSchiffTest, EachTypeShowsItsPictureAndTooltipAndOnePastTheTableChangesNothing)
{
    CSchiffListeSchiff entry("Entry", nullptr, -1);
    for (int type = 0; type < 14; ++type)
    {
        SCOPED_TRACE(type);
        entry.SetShip(type);
        EXPECT_TRUE(entry.IsLayoutPending());
        EXPECT_EQ(entry.GetTooltipId(), 4289u + static_cast<std::uint32_t>(type));
        ASSERT_NE(entry.GetTooltipText(), nullptr);
        const std::string tip = ShipTooltip(type);
        // The expected tooltip is plain text of one byte per character, so it is widened character
        // by character for the comparison.
        EXPECT_EQ(*entry.GetTooltipText(), std::u16string(tip.begin(), tip.end()));
        // Types 12 and 13 have the first type's picture.
        const int picture = type < 12 ? type : 0;
        EXPECT_EQ(Drawn(entry, 0, 0).at(2), ShipBlit(picture, 10, 37 - ShipPictureHeight(picture)));
    }

    entry.SetShip(4);
    // This draw clears the pending layout. Only then does a false IsLayoutPending below show that
    // the refused type changed nothing.
    Draw(entry);
    CResource* page = entry.GetShipPage();
    // The first number past the 14 types, its neighbour, a negative one and a large one. Type 4
    // has to stay in place with its picture and its tooltip 4289 + 4 = 4293.
    for (int type : {14, 15, -1, 1000})
    {
        SCOPED_TRACE(type);
        entry.SetShip(type);
        EXPECT_FALSE(entry.IsLayoutPending());
        EXPECT_EQ(entry.GetShipPage(), page);
        EXPECT_EQ(entry.GetTooltipId(), 4293u);
        EXPECT_EQ(Drawn(entry, 0, 0).at(2), ShipBlit(4, 10, 37 - ShipPictureHeight(4)));
    }
}

TEST_F(SchiffListeSchiffTest, ACopyTakesAllButHoverAndSelection)
{
    CSchiffListeSchiff source("Source", nullptr, -1);
    source.SetShip(6);
    source.SetBarValue(40);
    source.SetInfoValue(3);
    source.SetSelected(true);
    source.SetHover(true);
    source.SetSize(116, 42);
    CSchiffListeSchiff target("Target", nullptr, -1);
    // Selected beforehand while its hover stays false. A copy that took over the source's hover,
    // or reset the target's selection, would be noticed.
    target.SetSelected(true);
    source.CopyTo(&target);
    EXPECT_FALSE(target.IsHover()) << "the target keeps its own hover";
    EXPECT_TRUE(target.IsSelected()) << "the target keeps its own selection";
    EXPECT_EQ(target.GetShipPage(), source.GetShipPage());
    EXPECT_EQ(target.GetShipPart(), source.GetShipPart());
    EXPECT_EQ(target.GetBarValue(), 40);
    // 31 x 60 / 100.
    EXPECT_EQ(target.GetRedLength(), 18);
    EXPECT_EQ(target.GetInfoValue(), 3);
    EXPECT_EQ(target.GetTooltipId(), 4295u);
    EXPECT_EQ(target.GetRect(), CScreenRect(0, 0, 116, 42));

    CSchiffListeSchiff fresh("Fresh", nullptr, -1);
    source.CopyTo(&fresh);
    // The source loses its states only after the copy was made. The two draws can then be equal
    // only if neither state came along.
    source.SetSelected(false);
    source.SetHover(false);
    EXPECT_EQ(Drawn(fresh, 3, 4), Drawn(source, 3, 4)) << "the copy draws as the source without its states";
}

TEST_F(SchiffListeSchiffTest, ALeftReleaseClicksAndThePointerSetsTheHover)
{
    CSchiffListeSchiff entry("Entry", nullptr, -1);
    int clicks = 0;
    entry.Clicked.connect([&] { ++clicks; });
    // The buttons are a bit set in which 1 is the left one. 5 holds it together with another and
    // clicks, 4 and 0 do not. No press is sent first, so the release alone is enough for a click.
    const struct
    {
        std::uint32_t buttons;
        int clicks;
    } releases[] = {{1, 1}, {4, 0}, {5, 1}, {0, 0}};
    for (const auto& release : releases)
    {
        clicks = 0;
        CMouseMessage up(MSG_BUTTONUP, release.buttons, 0, 0, 0, 0, 0, 0);
        SendLibraryMessage(&entry, up);
        EXPECT_EQ(clicks, release.clicks) << release.buttons;
    }
    CMessage enter(MSG_MOUSEENTER);
    SendLibraryMessage(&entry, enter);
    EXPECT_TRUE(entry.IsHover());
    CMessage leave(MSG_MOUSELEAVE);
    SendLibraryMessage(&entry, leave);
    EXPECT_FALSE(entry.IsHover());
}

TEST_F(SchiffListeSchiffTest, CreationSizesTheEntry)
{
    CSchiffListeSchiff entry("Entry", nullptr, -1);
    // A size unlike the final one, so that the test shows Create replacing it with 116 x 42 and
    // not merely keeping it.
    entry.SetSize(30, 10);
    entry.Create();
    EXPECT_EQ(entry.GetRect(), CScreenRect(0, 0, 116, 42));
}

// Each of the five classes by name and from a screen record, by name and by id.
TEST_F(SchiffListeSchiffTest, TheClassesComeFromTheirCatalogueRows)
{
    // The name asked for and the name reported differ for the scroller, which reports CDrawable.
    const struct
    {
        const char* name;
        std::uint32_t id;
        const char* reported;
    } rows[] = {{"CSchiffListeSchiffDrag", 106, "CSchiffListeSchiffDrag"},
                {"CSchiffsListeKapitaen", 107, "CSchiffsListeKapitaen"},
                {"CSchiffListeSchiff", 108, "CSchiffListeSchiff"},
                {"CWuerfel", 115, "CWuerfel"},
                {"CScrollObject", 138, "CDrawable"}};
    // Declared before the loaded objects that become its children, so it is destroyed after them.
    CDrawable parent("Parent", nullptr, -1);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::unique_ptr<CDrawable> made(g_pDrawableFactory->CreateDrawable(row.name, "Made", nullptr));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetClassName(), row.reported);
        EXPECT_TRUE(made->IsFactoryCreated());
        // The two versions take the two ways of finding a class: from 11 on the record carries the
        // name, and in version 10 the name is empty and the id has to do.
        for (std::uint32_t version : {13u, 10u})
        {
            std::vector<std::uint8_t> own;
            // The captain reads the text box's record.
            if (row.id == 107)
                own = WriteTextBoxRecord(STextBoxRecord{}, version);
            CMemoryChunkStream in(ClassRecord(version >= 11 ? row.name : "", row.id, own, version, 116, 42), version);
            std::unique_ptr<CDrawable> loaded(g_pDrawableFactory->CreateFromFile(&parent, in));
            ASSERT_NE(loaded, nullptr) << version;
            EXPECT_EQ(loaded->GetClassName(), row.reported);
            EXPECT_EQ(loaded->GetParent(), &parent);
            // A record has to be read to its last byte, or whatever follows it in a stream would
            // be read from the wrong place.
            EXPECT_EQ(in.Remaining(), 0u);
        }
    }
    CMemoryChunkStream out;
    std::unique_ptr<CDrawable> scroller(g_pDrawableFactory->CreateDrawable("CScrollObject", "Scroller", nullptr));
    EXPECT_FALSE(scroller->Save(out)) << "a scroller is not saved";
    EXPECT_TRUE(out.Bytes().empty());
}

// Built on GameWidgetFixture and not on EntriesFixture, so the entries' pictures are absent.
class EntryPartsMissingTest : public GameWidgetFixture
{
};

// Without their pictures the classes are not made, and leave nothing under their parent.
TEST_F(EntryPartsMissingTest, AMissingPictureStopsTheEntriesAndTheDie)
{
    CDrawable parent("Parent", nullptr, -1);
    for (const char* name : {"CSchiffListeSchiff", "CSchiffListeSchiffDrag", "CSchiffsListeKapitaen", "CWuerfel"})
    {
        SCOPED_TRACE(name);
        // The delete matters only if nothing is thrown: the object is then freed and the test
        // still fails.
        EXPECT_THROW(delete g_pDrawableFactory->CreateDrawable(name, "Made", &parent), CPartMapperException);
        // A null list, not just an empty one: the failed object must not stay behind as a child
        // that the parent would later touch.
        EXPECT_EQ(parent.GetChildren(), nullptr);
    }
    std::unique_ptr<CDrawable> scroller(g_pDrawableFactory->CreateDrawable("CScrollObject", "Scroller", &parent));
    EXPECT_NE(scroller, nullptr) << "the scroller has no pictures";
}
} // namespace
