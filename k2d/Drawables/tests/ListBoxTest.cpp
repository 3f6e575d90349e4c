/*
 * Checks the list box from loading to mouse input: layout, scrolling, grid changes, making cells
 * from templates, copying, binary records and ini definitions. Most tests load a record through
 * the fixture, make the header from template row 0 and the entries from template row 1, then draw,
 * because drawing is what lays the cells out. Entries are children of the filter, headers are
 * children of the list box, and templates have no parent; the child counts and parent checks rest
 * on that split. Line steps of the slider follow one draw behind the layout, so tests that scroll
 * by lines draw twice first.
 */
#include "ListBoxFixture.h"

#include "Screen.h"

#include <stdexcept>

using namespace NK2dLib;

namespace
{
class ListBoxTest : public ListBoxFixture
{
};

// Three columns of ten rows of 20 pixels under a 20-pixel header, in a list box 100 pixels high.
TEST_F(ListBoxTest, TheExampleShowsTheRowsThatReachIntoItsArea)
{
    auto listBox = MakeExample();
    ASSERT_NE(listBox, nullptr);
    EXPECT_EQ(listBox->GetHeaderRow().height, 20);
    // The visible rows and cell positions checked below exist only after this pass; until then the
    // layout is still marked dirty.
    Draw(*listBox);
    EXPECT_EQ(listBox->GetFirstVisibleRow(), 0);
    // Row 3 ends at the bottom edge.
    EXPECT_EQ(listBox->GetLastVisibleRow(), 3);
    EXPECT_EQ(RowsShown(*listBox), "1111000000");
    EXPECT_EQ(listBox->GetFlags() & (CListBox::kFlagSizesDirty | CListBox::kFlagLayoutDirty), 0u);
    // Column 2 starts after two widths of 40, at 80; row 3 starts after the 20-pixel header and
    // three rows of 20, also at 80.
    EXPECT_EQ(listBox->GetEntry(2, 3)->GetPosition(), CScreenPoint(80, 80));
    EXPECT_EQ(listBox->GetHeader(1)->GetPosition(), CScreenPoint(40, 0));
    EXPECT_EQ(listBox->GetColumnWidths(), (std::vector<std::int32_t>{40, 40, 40}));

    CSlider& slider = *listBox->GetVerticalSlider();
    // 200 pixels of rows, 80 of them visible.
    EXPECT_EQ(slider.GetMaximum(), 119);
    // A page is the visible height without the header, 100 - 20 = 80. The maximum above is the
    // last offset counted from 0: 200 - 80 - 1 = 119.
    EXPECT_EQ(slider.GetPageStepBack(), 80);
    EXPECT_EQ(slider.GetPageStepForward(), 80);
    // The scroll bar is updated before the layout pass: the line steps come with the next draw.
    EXPECT_EQ(slider.GetLineStepBack(), 0);
    EXPECT_EQ(slider.GetLineStepForward(), 0);
    Draw(*listBox);
    EXPECT_EQ(slider.GetLineStepBack(), 20);
    EXPECT_EQ(slider.GetLineStepForward(), 20);
}

TEST_F(ListBoxTest, ADragEndsOnTheNearerRowBoundaryWithTheSnapFlag)
{
    const struct
    {
        // The columns give the dragged offset, the first row still visible, the distance to the
        // nearer row boundary, the rows shown and the offset after a release with snapping. At 30
        // the visible part covers pixels 30 to 110 of the rows, which touches rows 1 to 5.
        std::int32_t offset;
        std::int32_t first;
        std::int32_t snap;
        const char* shown;
        std::int32_t snapped;
    } cases[] = {
        {0, 0, 0, "1111000000", 0},
        // Half of row 1 is hidden: back to its start.
        {30, 1, -10, "0111110000", 20},
        // Three quarters of it: on to row 2.
        {35, 1, 5, "0111110000", 40},
    };
    for (const auto& c : cases)
        for (const bool snapping : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.offset << " " << snapping);
            auto listBox = MakeExample();
            ASSERT_NE(listBox, nullptr);
            // The other flags must survive, above all the one that shows the header: without it
            // the rows would not start at 20.
            if (snapping)
                listBox->SetFlags(listBox->GetFlags() | CListBox::kFlagSnapToRow);
            Draw(*listBox);
            // The handler is called directly, as the slider would call it during a drag. It moves
            // the list, while the slider's own value stays where it was.
            listBox->OnSliderMoving(c.offset);
            EXPECT_EQ(listBox->GetScrollOffset().y, c.offset);
            Draw(*listBox);
            EXPECT_EQ(listBox->GetFirstVisibleRow(), c.first);
            EXPECT_EQ(listBox->GetSnapOffset(), c.snap);
            EXPECT_EQ(RowsShown(*listBox), c.shown);
            // The row is placed by the offset: row 1 at 20 + 20 - offset.
            EXPECT_EQ(listBox->GetEntry(0, 1)->GetPosition().y, 40 - c.offset);
            // This ends the drag. With the flag set, the snap offset of the last layout is added:
            // 30 - 10 = 20 and 35 + 5 = 40, both multiples of the row height.
            listBox->OnSliderChanged(c.offset);
            const std::int32_t end = snapping ? c.snapped : c.offset;
            EXPECT_EQ(listBox->GetScrollOffset().y, end);
            // The slider was never moved here, so it still reads 0 unless snapping writes the
            // corrected offset back to it.
            EXPECT_EQ(listBox->GetVerticalSlider()->GetValue(), snapping ? end : 0);
            // There is no draw between the release and this check, so the release itself has to
            // place the cells again.
            EXPECT_EQ(listBox->GetEntry(0, 1)->GetPosition().y, 40 - end);
        }
}

TEST_F(ListBoxTest, ScrollingByLinesStepsTheSlider)
{
    auto listBox = MakeExample();
    ASSERT_NE(listBox, nullptr);
    // The first draw finds the visible rows, the second turns them into line steps. With one draw
    // the steps would still be 0 and ScrollDown would not move the slider.
    Draw(*listBox);
    Draw(*listBox);
    // With true the two calls only ask whether a step is possible; nothing moves, and no signal is
    // given.
    EXPECT_TRUE(listBox->ScrollDown(true));
    EXPECT_FALSE(listBox->ScrollUp(true));
    EXPECT_TRUE(signals.empty());

    EXPECT_TRUE(listBox->ScrollDown(false));
    EXPECT_EQ(listBox->GetVerticalSlider()->GetValue(), 20);
    EXPECT_EQ(listBox->GetScrollOffset().y, 20);
    // One step gives one signal. Its argument is 0 although the offset is now 20, so a listener
    // has to ask the list box for the offset.
    EXPECT_EQ(signals, (std::vector<std::string>{"scrolled 0"}));
    Draw(*listBox);
    EXPECT_EQ(listBox->GetFirstVisibleRow(), 1);
    // The answer comes from the first visible row of the last layout, which is 1 after the draw
    // above.
    EXPECT_TRUE(listBox->ScrollUp(true));
    // The first row of the last layout was 1: none above it once this step is done.
    EXPECT_FALSE(listBox->ScrollUp(false));
    EXPECT_EQ(listBox->GetScrollOffset().y, 0);

    // To the end: the slider's maximum; the last line step forward is 0 there.
    listBox->ScrollToEnd();
    EXPECT_EQ(listBox->GetScrollOffset().y, 119);
    // Again two draws: one to find row 9 as the last visible row, one to set the forward step to
    // 0.
    Draw(*listBox);
    Draw(*listBox);
    EXPECT_EQ(listBox->GetLastVisibleRow(), 9);
    EXPECT_FALSE(listBox->ScrollDown(true));
    EXPECT_EQ(listBox->GetVerticalSlider()->GetLineStepForward(), 0);
}

TEST_F(ListBoxTest, TheDownQueryAnswersTrueWhenAllRowsFit)
{
    auto few = MakeExample(3);
    ASSERT_NE(few, nullptr);
    Draw(*few);
    // All three rows, 60 pixels, fit into the 80 visible ones. The last visible row is then -1,
    // not 2, so it must not be used as an index unchecked.
    EXPECT_EQ(few->GetLastVisibleRow(), -1);
    EXPECT_TRUE(few->ScrollDown(true));
    EXPECT_FALSE(few->ScrollUp(true));

    // No row at all: nothing below.
    auto none = MakeExample(3, "none");
    ASSERT_NE(none, nullptr);
    // Shrinking to no rows drops the entries but leaves three columns, so the layout still has
    // columns to walk and no row to look up.
    none->SetDimensions(3, 0, true);
    EXPECT_FALSE(none->ScrollDown(true));
    // An empty grid lays out to nothing.
    Draw(*none);
    Draw(*none);
    EXPECT_EQ(none->GetFirstVisibleRow(), -1);
    EXPECT_EQ(none->GetVerticalSlider()->GetLineStepForward(), 0);
    EXPECT_EQ(none->GetContentHeight(), 0);
}

TEST_F(ListBoxTest, RowsOutsideTheGridAreNotRemoved)
{
    auto listBox = MakeExample();
    ASSERT_NE(listBox, nullptr);
    CDrawable* last = listBox->GetEntry(0, 9);
    // One index just below and one just past the ten rows. Both must report the error and leave
    // the row count and the last cell as they were.
    for (const std::int32_t row : {-1, 10})
    {
        SCOPED_TRACE(row);
        EXPECT_EQ(listBox->RemoveRow(row), CListBox::kResultBadRow);
        EXPECT_EQ(listBox->GetRowCount(), 10);
        EXPECT_EQ(listBox->GetEntry(0, 9), last);
    }
    // Ten rows of three cells. Headers do not count here, because they hang under the list box and
    // not under its filter.
    EXPECT_EQ(ChildCount(listBox->GetFilter()), 30u);
    // A row inside goes with its cells; the later rows move up.
    EXPECT_EQ(listBox->RemoveRow(2), CListBox::kResultOk);
    EXPECT_EQ(listBox->GetRowCount(), 9);
    EXPECT_EQ(listBox->GetEntry(0, 8), last);
    EXPECT_EQ(ChildCount(listBox->GetFilter()), 27u);
    // Nine rows are left, so 10 lies beyond the end. The refused call must not add a row, or the
    // last cell would not be found at index 9 below.
    EXPECT_EQ(listBox->InsertRow(10, 5), CListBox::kResultBadRow);
    EXPECT_EQ(listBox->InsertRow(0, 5), CListBox::kResultOk);
    // An inserted row has one empty slot per column and takes the height it was given, since there
    // is no cell to measure.
    EXPECT_EQ(listBox->GetRows().front().cells, (std::vector<CDrawable*>(3, nullptr)));
    EXPECT_EQ(listBox->GetRows().front().height, 5);
    EXPECT_EQ(listBox->GetEntry(0, 9), last);
}

TEST_F(ListBoxTest, AnEmptyHeaderSlotShiftsTheLaterHeadersLeft)
{
    SListBoxRecord record = Example(2);
    record.spacingX = 5;
    // Header templates in columns 0 and 2 only; the entries 40, 60 and 30 wide.
    record.templates = {Cell(0, 0, "h0", 40, 20), Cell(2, 0, "h2", 30, 20), Cell(0, 1, "e0", 40, 20),
                        Cell(1, 1, "e1", 60, 20), Cell(2, 1, "e2", 30, 20)};
    auto listBox = Load(record);
    ASSERT_NE(listBox, nullptr);
    listBox->CreateHeaderFromTemplate(0, true);
    listBox->CreateEntryFromTemplate(1, 0, 1, true);
    EXPECT_EQ(listBox->GetHeader(1), nullptr);
    Draw(*listBox);
    EXPECT_EQ(listBox->GetHeader(0)->GetPosition(), CScreenPoint(0, 0));
    // The empty header slot adds neither a width nor a gap: header 2 starts at 40 + 5 = 45, while
    // entry column 2 starts at 40 + 5 + 60 + 5 = 110.
    EXPECT_EQ(listBox->GetHeader(2)->GetPosition(), CScreenPoint(45, 0));
    // Entry columns use the full column widths, so column 1 starts at 45. The y value of 20 is the
    // height of the header.
    EXPECT_EQ(listBox->GetEntry(1, 0)->GetPosition(), CScreenPoint(45, 20));
    EXPECT_EQ(listBox->GetEntry(2, 1)->GetPosition(), CScreenPoint(110, 40));
}

TEST_F(ListBoxTest, TheHeaderFlagIsSetButNeverClearedByDimensions)
{
    auto listBox = MakeExample(3);
    ASSERT_NE(listBox, nullptr);
    Draw(*listBox);
    // Passing false does not hide a header that is already shown; a caller who wants that has to
    // clear the flag.
    listBox->SetDimensions(2, 4, false);
    EXPECT_NE(listBox->GetFlags() & CListBox::kFlagHeaderShown, 0u);
    EXPECT_EQ(listBox->GetColumnCount(), 2);
    EXPECT_EQ(listBox->GetRowCount(), 4);
    // The old cells are gone; the header slots stay, empty.
    EXPECT_EQ(ChildCount(listBox->GetFilter()), 0u);
    // The slots shrink to the new column count and are emptied. With no cells left, the column
    // widths fall back to 0 as well.
    EXPECT_EQ(listBox->GetHeaderRow().cells, (std::vector<CDrawable*>(2, nullptr)));
    EXPECT_EQ(listBox->GetColumnWidths(), (std::vector<std::int32_t>{0, 0}));

    // All flags are cleared first, so whatever is found afterwards was set by SetDimensions: the
    // header flag and both dirty flags.
    listBox->SetFlags(0);
    listBox->SetDimensions(2, 4, true);
    EXPECT_EQ(listBox->GetFlags() &
                  (CListBox::kFlagHeaderShown | CListBox::kFlagLayoutDirty | CListBox::kFlagSizesDirty),
              CListBox::kFlagHeaderShown | CListBox::kFlagLayoutDirty | CListBox::kFlagSizesDirty);
}

TEST_F(ListBoxTest, ScrollingToARowTakesTheHeightsBeforeIt)
{
    SListBoxRecord record = Example();
    record.spacingY = 4;
    // 40 pixels of a 236-pixel column visible: the maximum is 195.
    auto listBox = Load(record, kFormat, "lb", 200, 60);
    ASSERT_NE(listBox, nullptr);
    listBox->CreateHeaderFromTemplate(0, true);
    listBox->CreateEntryFromTemplate(1, 0, 9, true);
    Listen(*listBox);
    Draw(*listBox);
    // Ten rows of 20 and nine gaps of 4 make 236 pixels; 60 - 20 = 40 are visible, and 236 - 40 -
    // 1 = 195. The offsets below stay under this limit, so the slider does not cut them off.
    ASSERT_EQ(listBox->GetVerticalSlider()->GetMaximum(), 195);
    const struct
    {
        std::int32_t row;
        // Row heights are summed without the gaps: row 3 gives 3 * 20 = 60. The last row comes out
        // one gap lower, at 180 - 4 = 176.
        std::int32_t offset;
    } cases[] = {{9, 9 * 20 - 4}, {3, 60}, {0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.row);
        // Signals from the previous case are dropped, so that each jump is seen to give exactly
        // one.
        signals.clear();
        listBox->ScrollToRow(c.row);
        EXPECT_EQ(listBox->GetVerticalSlider()->GetValue(), c.offset);
        EXPECT_EQ(listBox->GetScrollOffset().y, c.offset);
        EXPECT_EQ(signals, (std::vector<std::string>{"scrolled 0"}));
    }
    EXPECT_THROW(listBox->ScrollToRow(11), std::out_of_range);
}

TEST_F(ListBoxTest, ContentHeightsCountEachCellAndItsGap)
{
    SListBoxRecord record = Example(3);
    record.spacingY = 7;
    record.entries = {Cell(0, 0, "a", 40, 20), Cell(0, 2, "b", 40, 25)};
    auto listBox = Load(record);
    ASSERT_NE(listBox, nullptr);
    // Row 1 has no cell in this column, so it adds neither a height nor a gap: two cells and the
    // one gap between them make 52.
    EXPECT_EQ(listBox->GetColumnContentHeight(0), 20 + 7 + 25);
    // One gap is taken off the sum in the end, which leaves -7 for a column without cells. Callers
    // have to expect a negative value.
    EXPECT_EQ(listBox->GetColumnContentHeight(1), -7);
    // The content height is that of the tallest column, here column 0.
    EXPECT_EQ(listBox->GetContentHeight(), 52);
    EXPECT_THROW(listBox->GetColumnContentHeight(3), std::out_of_range);
    // New dimensions empty the grid. The total is then 0, although a single empty column would
    // report a negative height.
    listBox->SetDimensions(3, 2, true);
    EXPECT_EQ(listBox->GetContentHeight(), 0);
}

TEST_F(ListBoxTest, CellsAreFoundOnlyAmongTheEntries)
{
    auto listBox = MakeExample(4);
    ASSERT_NE(listBox, nullptr);
    // The result is a point of column and row, not a pixel position. Headers, templates and null
    // are answered with -1 -1.
    EXPECT_EQ(listBox->FindCell(listBox->GetEntry(2, 3)), CScreenPoint(2, 3));
    EXPECT_EQ(listBox->FindCell(listBox->GetHeader(0)), CScreenPoint(-1, -1));
    EXPECT_EQ(listBox->FindCell(listBox->GetTemplate(0, 1)), CScreenPoint(-1, -1));
    EXPECT_EQ(listBox->FindCell(nullptr), CScreenPoint(-1, -1));
    // Reading a cell outside the grid gives null, unlike the height and width calls, which throw
    // for a bad index.
    EXPECT_EQ(listBox->GetEntry(3, 0), nullptr);
    EXPECT_EQ(listBox->GetEntry(0, -1), nullptr);
}

TEST_F(ListBoxTest, RowHeightsResizeTheirCellsAndIndexErrorsReachTheCaller)
{
    auto listBox = MakeExample(3);
    ASSERT_NE(listBox, nullptr);
    Draw(*listBox);
    listBox->SetRowHeight(1, 30);
    // Setting the height of a row resizes its cells at once and keeps their width; moving the rows
    // below waits for the next layout, hence the dirty flag.
    EXPECT_EQ(listBox->GetEntry(2, 1)->GetRect(), CScreenRect(0, 0, 40, 30));
    EXPECT_NE(listBox->GetFlags() & CListBox::kFlagLayoutDirty, 0u);
    EXPECT_THROW(listBox->SetRowHeight(3, 30), std::out_of_range);
    EXPECT_THROW(listBox->UpdateColumnWidth(3), std::out_of_range);
    // A row outside the grid gives 0 here, whereas SetRowHeight and UpdateColumnWidth throw for
    // the same index.
    EXPECT_EQ(listBox->UpdateRowHeight(3), 0);
    Draw(*listBox);
    EXPECT_EQ(listBox->GetEntry(0, 2)->GetPosition().y, 20 + 20 + 30);
}

// The scroll bar's line steps come from the last layout; rows removed since then must not be looked up.
TEST_F(ListBoxTest, LineStepsAfterTheVisibleRowsWereRemoved)
{
    auto listBox = MakeExample();
    ASSERT_NE(listBox, nullptr);
    Draw(*listBox);
    // Row 5 covers pixels 100 to 120 of the rows, so at offset 119 its last pixel still shows and
    // it counts as the first visible row.
    listBox->OnSliderMoving(119);
    Draw(*listBox);
    ASSERT_EQ(listBox->GetFirstVisibleRow(), 5);
    // Two rows remain while the list box still remembers row 5 from the last layout. The next draw
    // updates the slider before the layout, so it meets this stale index.
    listBox->SetDimensions(3, 2, true);
    EXPECT_NO_THROW(Draw(*listBox));
    EXPECT_EQ(listBox->GetVerticalSlider()->GetLineStepBack(), 0);
    EXPECT_EQ(listBox->GetVerticalSlider()->GetMaximum(), 0);
}

// A cell whose size lies past what a display can show is refused with its list box; a spacing at the end of the
// range makes sums that saturate instead of overflowing.
TEST_F(ListBoxTest, HugeCellsSaturateTheSumsOfTheirSizes)
{
    SListBoxRecord refused = Example(3);
    refused.entries = {Cell(0, 0, "a", 0x7FFFFFFF, 0x7FFFFFFF), Cell(1, 0, "b", -0x7FFFFFFF, 10),
                       Cell(0, 1, "c", 10, 0x7FFFFFFF)};
    EXPECT_EQ(Load(refused), nullptr);

    SListBoxRecord record = Example(3);
    // A gap this large makes the sum pass the 32-bit range as soon as a cell height is added.
    // Signed overflow is undefined in C++, so the sums have to stop at the limit.
    record.spacingY = 0x7FFFFFFF;
    record.entries = {Cell(0, 0, "a", 32767, 32767), Cell(1, 0, "b", -32767, 10), Cell(0, 1, "c", 10, 32767)};
    auto listBox = Load(record);
    ASSERT_NE(listBox, nullptr);
    // Two cells of 32767 and the gap would exceed 0x7FFFFFFF, so the sum stays at that value.
    EXPECT_EQ(listBox->GetColumnContentHeight(0), 0x7FFFFFFF);
    Draw(*listBox);
    Draw(*listBox);
    // Row 1 starts at the limit, far below the visible area, which leaves row 0 as both the first
    // and the last visible row.
    EXPECT_EQ(listBox->GetEntry(0, 1)->GetPosition().y, 0x7FFFFFFF);
    EXPECT_EQ(listBox->GetFirstVisibleRow(), 0);
    EXPECT_EQ(listBox->GetLastVisibleRow(), 0);
}

TEST_F(ListBoxTest, TheScrollBarShowsAndHides)
{
    auto listBox = MakeExample(3);
    ASSERT_NE(listBox, nullptr);
    CSlider& slider = *listBox->GetVerticalSlider();
    // The flag is set beforehand so that its absence after Create proves that the list box cleared
    // it.
    slider.SetFlags(slider.GetFlags() | CSlider::kFlagSnapOnRelease);
    listBox->Create();
    // Created visible: the vertical slider shows without its own snapping, the horizontal one is hidden.
    EXPECT_TRUE(slider.IsVisible());
    EXPECT_EQ(slider.GetFlags() & CSlider::kFlagSnapOnRelease, 0u);
    EXPECT_NE(listBox->GetFlags() & CListBox::kFlagScrollbarShown, 0u);
    EXPECT_FALSE(listBox->GetHorizontalSlider()->IsVisible());
    EXPECT_EQ(listBox->GetHorizontalSlider()->GetRect(), CScreenRect(0, 0, 0, 0));
    // Hiding has to change two things together: the visibility of the slider and the list box's
    // own flag.
    listBox->ShowScrollbar(false);
    EXPECT_FALSE(slider.IsVisible());
    EXPECT_EQ(listBox->GetFlags() & CListBox::kFlagScrollbarShown, 0u);
    listBox->ShowHScrollbar(true);
    EXPECT_NE(listBox->GetFlags() & CListBox::kFlagHScrollbarShown, 0u);
}

// ---------------------------------------------------------------------------------------------------------------
// Templates and entries.

TEST_F(ListBoxTest, ATemplateRowWiderThanTheGridMakesOneEntryPerColumn)
{
    // Format 7 is needed: it takes the template grid from the block, so four template columns can
    // stand beside three entry columns. From format 8 the entry grid would decide.
    SListBoxRecord record = Example(2);
    record.templateColumns = 4;
    record.templateRows = 1;
    record.templates.clear();
    for (std::int32_t column = 0; column < 4; ++column)
        record.templates.push_back(Cell(column, 0, "t" + std::to_string(column), 40, 20, 7));
    auto listBox = Load(record, 7);
    ASSERT_NE(listBox, nullptr);
    ASSERT_NE(listBox->GetTemplate(3, 0), nullptr);
    EXPECT_EQ(listBox->CreateEntryFromTemplate(0, 0, 1, false), CListBox::kResultOk);
    EXPECT_EQ(ChildCount(listBox->GetFilter()), 6u);
    // The fourth template has no column in the grid and is skipped, which leaves 3 * 2 = 6
    // entries. Numbering starts at 0, so the last cell is number 5.
    EXPECT_EQ(listBox->GetEntryCounter(), 6u);
    EXPECT_EQ(listBox->GetEntry(2, 1)->GetWindowName(), "lb_e_5");
    EXPECT_EQ(listBox->GetEntry(2, 1)->GetParent(), listBox->GetFilter());
    // Out of the template grid or the rows: the caller learns of it.
    EXPECT_THROW(listBox->CreateEntryFromTemplate(1, 0, 1, false), std::out_of_range);
    // The grid has rows 0 and 1. The end row is inclusive, so asking for 0 to 2 reaches one too
    // far.
    EXPECT_THROW(listBox->CreateEntryFromTemplate(0, 0, 2, false), std::out_of_range);
}

TEST_F(ListBoxTest, EntriesAreMadeAgainOnlyWithTheReplaceFlag)
{
    auto listBox = MakeExample(2);
    ASSERT_NE(listBox, nullptr);
    // Three headers, then six entries.
    EXPECT_EQ(listBox->GetEntryCounter(), 9u);
    CDrawable* first = listBox->GetEntry(0, 0);
    // Headers and entries share one counter. The headers took 0 to 2, so the first entry is number
    // 3.
    EXPECT_EQ(first->GetWindowName(), "lb_e_3");
    // Without the replace flag an occupied cell is kept, and the counter does not advance for it.
    listBox->CreateEntryFromTemplate(1, 0, 1, false);
    EXPECT_EQ(listBox->GetEntry(0, 0), first);
    EXPECT_EQ(listBox->GetEntry(0, 0)->GetWindowName(), "lb_e_3");
    EXPECT_EQ(listBox->GetEntryCounter(), 9u);
    EXPECT_EQ(ChildCount(listBox->GetFilter()), 6u);
    listBox->CreateEntryFromTemplate(1, 0, 1, true);
    // Six new entries take the numbers 9 to 14; the old ones are removed from the filter, so its
    // child count stays at six.
    EXPECT_EQ(listBox->GetEntryCounter(), 15u);
    EXPECT_EQ(listBox->GetEntry(0, 0)->GetWindowName(), "lb_e_9");
    EXPECT_EQ(ChildCount(listBox->GetFilter()), 6u);
    // Headers likewise.
    CDrawable* header = listBox->GetHeader(1);
    listBox->CreateHeaderFromTemplate(0, false);
    EXPECT_EQ(listBox->GetHeader(1), header);
    listBox->CreateHeaderFromTemplate(0, true);
    // The three new headers take 15, 16 and 17. Numbers are never reused here, so a remade cell
    // gets a new window name.
    EXPECT_EQ(listBox->GetHeader(1)->GetWindowName(), "lb_e_16");
    // A bad template row is reported by a result code here, while CreateEntryFromTemplate throws.
    EXPECT_EQ(listBox->CreateHeaderFromTemplate(2, true), CListBox::kResultBadRow);
    EXPECT_EQ(listBox->CreateHeaderFromTemplate(-1, true), CListBox::kResultBadRow);
}

TEST_F(ListBoxTest, HeadersAndEntriesAreCreatedLikeTheListBox)
{
    auto listBox = MakeExample(2);
    ASSERT_NE(listBox, nullptr);
    CDrawable* header = listBox->GetHeader(0);
    // Making a header from a template does not create it as long as the list box itself is not
    // created; Create then passes on to headers and entries.
    EXPECT_FALSE(header->IsCreated());
    listBox->Create();
    EXPECT_TRUE(header->IsCreated());
    EXPECT_TRUE(listBox->GetEntry(2, 1)->IsCreated());
    // Made after the creation, they are created at once and hidden with a hidden list box.
    listBox->SetVisible(false);
    // The list box is already created, so these cells cannot wait for its Create. They must become
    // known to the window manager by name, yet stay hidden like their owner.
    listBox->CreateHeaderFromTemplate(0, true);
    listBox->CreateEntryFromTemplate(1, 1, 1, true);
    for (CDrawable* made : {listBox->GetHeader(0), listBox->GetEntry(0, 1)})
    {
        EXPECT_TRUE(made->IsCreated());
        EXPECT_FALSE(made->IsVisible());
        EXPECT_EQ(g_pWindowManager->FindDrawable(made->GetWindowName()), made);
    }
}

TEST_F(ListBoxTest, SetEntryChecksTheCellAndTheParent)
{
    auto listBox = MakeExample(2);
    ASSERT_NE(listBox, nullptr);
    // An entry must be a child of the filter. The second text box hangs directly under the list
    // box and is refused for that reason, although its cell is valid.
    auto* own = new CTextBox("own", listBox->GetFilter(), -1);
    auto* wrong = new CTextBox("wrong", listBox.get(), -1);
    CDrawable* before = listBox->GetEntry(1, 1);
    const struct
    {
        std::int32_t column;
        std::int32_t row;
        CDrawable* drawable;
        std::int32_t result;
    } cases[] = {
        {3, 0, own, CListBox::kResultBadEntry},        {-1, 0, own, CListBox::kResultBadEntry},
        {0, 2, own, CListBox::kResultBadEntry},        {1, 1, wrong, CListBox::kResultWrongParent},
        {1, 1, nullptr, CListBox::kResultWrongParent},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.column << " " << c.row);
        EXPECT_EQ(listBox->SetEntry(c.column, c.row, c.drawable), c.result);
        EXPECT_EQ(listBox->GetEntry(1, 1), before);
    }
    own->SetSize(70, 33);
    EXPECT_EQ(listBox->SetEntry(1, 1, own), CListBox::kResultOk);
    EXPECT_EQ(listBox->GetEntry(1, 1), own);
    // The one it replaced is neither deleted nor taken away from the filter.
    EXPECT_EQ(before->GetParent(), listBox->GetFilter());
    // The row grows from 20 to 33 and the column from 40 to 70 at once, with no draw in between.
    EXPECT_EQ(listBox->GetRows()[1].height, 33);
    EXPECT_EQ(listBox->GetColumnWidths()[1], 70);
}

TEST_F(ListBoxTest, SetHeaderChecksTheColumnAndTheParent)
{
    auto listBox = MakeExample(2);
    ASSERT_NE(listBox, nullptr);
    // The parent rule is the reverse of that for entries: a header must be a child of the list box
    // itself, and one under the filter is refused.
    auto* own = new CTextBox("own", listBox.get(), -1);
    auto* second = new CTextBox("second", listBox.get(), -1);
    auto* wrong = new CTextBox("wrong", listBox->GetFilter(), -1);
    own->SetSize(10, 26);
    EXPECT_EQ(listBox->SetHeader(5, own), CListBox::kResultBadHeaderColumn);
    EXPECT_EQ(listBox->SetHeader(-1, own), CListBox::kResultBadHeaderColumn);
    EXPECT_EQ(listBox->SetHeader(0, wrong), CListBox::kResultWrongParent);
    EXPECT_EQ(listBox->SetHeader(0, nullptr), CListBox::kResultWrongParent);
    EXPECT_NE(listBox->GetHeader(0), own);
    EXPECT_EQ(listBox->SetHeader(0, own), CListBox::kResultOk);
    EXPECT_EQ(listBox->GetHeader(0), own);
    // The new header is 26 high and the other two are 20, so the row takes the tallest.
    EXPECT_EQ(listBox->GetHeaderRow().height, 26);
    // A hidden header has no height.
    listBox->SetFlags(listBox->GetFlags() & ~CListBox::kFlagHeaderShown);
    EXPECT_EQ(listBox->SetHeader(1, second), CListBox::kResultOk);
    EXPECT_EQ(listBox->GetHeaderRow().height, 0);
}

TEST_F(ListBoxTest, ACopyRenamesItsDrawablesAfterTheTarget)
{
    SListBoxRecord record = Example(2);
    record.spacingX = 3;
    record.spacingY = 4;
    record.userValue = 17;
    record.flags |= CListBox::kFlagSnapToRow;
    auto source = Load(record);
    ASSERT_NE(source, nullptr);
    source->CreateHeaderFromTemplate(0, true);
    source->CreateEntryFromTemplate(1, 0, 1, true);
    // Gives the slider a range to move in. Nothing has been drawn yet, so no layout has set one,
    // and the copy has to take this value over.
    source->GetVerticalSlider()->SetMaximum(50);
    std::unique_ptr<CListBox> target(static_cast<CListBox*>(CListBox::CreateInstance("listbox2", nullptr)));
    ASSERT_NE(target, nullptr);
    source->CopyTo(target.get());
    ASSERT_EQ(target->GetRowCount(), 2);
    ASSERT_EQ(target->GetColumnCount(), 3);
    // The part of the name after the source's own name is kept, so "lb_e_3" becomes "listbox2_e_3"
    // with its number unchanged.
    EXPECT_EQ(target->GetEntry(0, 0)->GetWindowName(), "listbox2_e_3");
    EXPECT_EQ(target->GetEntry(2, 1)->GetWindowName(), "listbox2_e_8");
    EXPECT_EQ(target->GetHeader(1)->GetWindowName(), "listbox2_e_1");
    EXPECT_EQ(target->GetTemplate(2, 1)->GetWindowName(), "listbox2_template[2][1]");
    // The copies must hang in the target's own tree: entries under its filter, headers under the
    // target, templates under nothing. A parent left over from the source would tie the two list
    // boxes together.
    EXPECT_EQ(target->GetEntry(0, 0)->GetParent(), target->GetFilter());
    EXPECT_EQ(target->GetHeader(0)->GetParent(), target.get());
    EXPECT_EQ(target->GetTemplate(0, 0)->GetParent(), nullptr);
    EXPECT_EQ(target->GetHeaderRow().height, 20);
    EXPECT_EQ(target->GetRows()[1].height, 20);
    EXPECT_EQ(target->GetUserValue(), 17);
    EXPECT_EQ(target->GetSpacing(), CScreenPoint(3, 4));
    // The layout-dirty flag is masked out on both sides because it tells of pending work and is no
    // setting that a copy must share.
    EXPECT_EQ(target->GetFlags() & ~CListBox::kFlagLayoutDirty, source->GetFlags() & ~CListBox::kFlagLayoutDirty);
    EXPECT_EQ(target->GetVerticalSlider()->GetMaximum(), 50);
    // The copied slider moves the copy.
    target->GetVerticalSlider()->StepForward();
    // The line step is still 0 before this call, so the step above moves nothing. The one below
    // adds 6, which is the whole offset expected.
    target->GetVerticalSlider()->SetLineSteps(6);
    target->GetVerticalSlider()->StepForward();
    EXPECT_EQ(target->GetScrollOffset().y, 6);
    // The source must stay at 0: the copied slider reports to the target alone.
    EXPECT_EQ(source->GetScrollOffset().y, 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Loading.

TEST_F(ListBoxTest, EveryFormatFromFiveLoadsItsBlockAndSliders)
{
    for (const std::uint32_t version : {5u, 6u, 7u, 8u, 13u})
    {
        SCOPED_TRACE(version);
        SListBoxRecord record = Example(4, version);
        record.spacingX = 2;
        record.spacingY = 3;
        record.userValue = -5;
        record.entries = {Cell(1, 2, "given", 50, 22, version)};
        auto listBox = Load(record, version);
        ASSERT_NE(listBox, nullptr);
        EXPECT_EQ(listBox->GetColumnCount(), 3);
        EXPECT_EQ(listBox->GetRowCount(), 4);
        EXPECT_EQ(listBox->GetSpacing(), CScreenPoint(2, 3));
        EXPECT_EQ(listBox->GetUserValue(), -5);
        EXPECT_EQ(listBox->GetEntry(1, 2)->GetWindowName(), "given");
        EXPECT_EQ(listBox->GetEntry(1, 2)->GetParent(), listBox->GetFilter());
        EXPECT_EQ(listBox->GetRows()[2].height, 22);
        // The single entry is 50 wide and sits in column 1; the columns without a cell have no
        // width.
        EXPECT_EQ(listBox->GetColumnWidths(), (std::vector<std::int32_t>{0, 50, 0}));
        // Loading brings the header templates but makes no headers from them, so the header row
        // has no height even though its flag is set.
        EXPECT_EQ(listBox->GetHeaderRow().height, 0);
        EXPECT_EQ(listBox->GetTemplates()[1].height, 20);
        EXPECT_EQ(listBox->GetTemplate(2, 0)->GetWindowName(), "lb_template[2][0]");
        ASSERT_NE(listBox->GetVerticalSlider(), nullptr);
        EXPECT_EQ(listBox->GetVerticalSlider()->GetWindowName(), "lb_vsl");
        EXPECT_EQ(listBox->GetVerticalSlider()->GetParent(), listBox.get());
        ASSERT_NE(listBox->GetHorizontalSlider(), nullptr);
        EXPECT_EQ(listBox->GetHorizontalSlider()->GetWindowName(), "lb_hsl");
        EXPECT_EQ(listBox->GetFilter()->GetWindowName(), "lb_filter");
        EXPECT_EQ(listBox->GetWheelFilter()->GetWindowName(), "lb_filter2");
        EXPECT_TRUE(listBox->IsFactoryCreated());
        // The record gives the slider no range or line step. Both are set here, so that a single
        // step shows whether the loaded slider is connected to the list.
        listBox->GetVerticalSlider()->SetMaximum(50);
        listBox->GetVerticalSlider()->SetLineSteps(9);
        listBox->GetVerticalSlider()->StepForward();
        EXPECT_EQ(listBox->GetScrollOffset().y, 9) << "the loaded slider scrolls the list";
    }
}

TEST_F(ListBoxTest, OldFormatsTakeTheTemplateGridFromTheBlock)
{
    SListBoxRecord record = Example(0, 7);
    // The entry grid of this record has no rows, so a 2 by 2 template grid can only come from the
    // block.
    record.templateColumns = 2;
    record.templateRows = 2;
    record.templates = {Cell(1, 0, "loaded", 40, 20, 7)};
    auto listBox = Load(record, 7);
    ASSERT_NE(listBox, nullptr);
    ASSERT_EQ(listBox->GetTemplates().size(), 2u);
    EXPECT_EQ(listBox->GetTemplates()[0].cells.size(), 2u);
    CDrawable* loaded = listBox->GetTemplates()[0].cells[1];
    ASSERT_NE(loaded, nullptr);
    // A loaded template drops its written name for one made of the list box's name and its column
    // and row.
    EXPECT_EQ(loaded->GetWindowName(), "lb_template[1][0]");
    EXPECT_EQ(loaded->GetClassName(), "CTextBox");
    EXPECT_EQ(loaded->GetParent(), nullptr);

    // From format 8 the grid is the entry grid's, whatever the block says.
    SListBoxRecord newer = Example(5);
    newer.templateColumns = 9;
    newer.templateRows = 9;
    // The templates go because they were written for format 13, while this record is read as
    // format 8. An empty grid is enough to see its shape: 5 rows of 3 cells.
    newer.templates.clear();
    auto shaped = Load(newer, 8);
    ASSERT_NE(shaped, nullptr);
    ASSERT_EQ(shaped->GetTemplates().size(), 5u);
    for (const CListBoxRow& row : shaped->GetTemplates())
        EXPECT_EQ(row.cells.size(), 3u);
}

TEST_F(ListBoxTest, ATakenTemplateCellKeepsTheFirstBeforeFormatEightAndTheLastFrom)
{
    for (const std::uint32_t version : {7u, 13u})
    {
        SCOPED_TRACE(version);
        SListBoxRecord record = Example(2, version);
        record.templates = {Cell(0, 0, "first", 40, 20, version), Cell(0, 0, "second", 40, 33, version)};
        // Two entries claim cell (1, 1) as well. For entries the first is kept in both formats,
        // and the second does not stay behind as a child of the filter.
        record.entries = {Cell(1, 1, "one", 40, 20, version), Cell(1, 1, "two", 40, 20, version)};
        auto listBox = Load(record, version);
        ASSERT_NE(listBox, nullptr);
        // The two templates differ in height, 20 against 33, so the height of the row tells which
        // one was kept.
        EXPECT_EQ(listBox->GetTemplates()[0].height, version < 8 ? 20 : 33);
        EXPECT_EQ(listBox->GetEntry(1, 1)->GetWindowName(), "one");
        EXPECT_EQ(ChildCount(listBox->GetFilter()), 1u);
    }
}

TEST_F(ListBoxTest, AFormatBeforeFiveIsRefusedAfterTheFiltersWereMade)
{
    CDrawable parent("p", nullptr, -1);
    SListBoxRecord record = Example(2, 4);
    CMemoryChunkStream in(Record(WriteListBoxRecord(record, 4, "lb"), 4), 4);
    EXPECT_EQ(CListBox::LoadInstance("lb", &parent, &in), nullptr);
    // An id of -1 means an unknown name. Both classes are known although the load failed, since
    // they are registered before the format is checked.
    EXPECT_NE(g_pDrawableFactory->GetClassIdByName("CListboxFilter"), -1);
    EXPECT_NE(g_pDrawableFactory->GetClassIdByName("CListboxFilter2"), -1);
    EXPECT_EQ(ChildCount(&parent), 0u);
}

TEST_F(ListBoxTest, TheFilterClassesAreRegisteredOnceUnderFreeIds)
{
    // The next free id must be read before the first list box exists, because making one registers
    // the two filter classes.
    const std::uint32_t free = g_pDrawableFactory->GetFreeClassId();
    auto first = MakeExample(2);
    auto second = MakeExample(2, "other");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The ids stay the first two free ones after a second list box, so that one did not register
    // the classes again.
    EXPECT_EQ(g_pDrawableFactory->GetClassIdByName("CListboxFilter"), static_cast<std::int32_t>(free));
    EXPECT_EQ(g_pDrawableFactory->GetClassIdByName("CListboxFilter2"), static_cast<std::int32_t>(free + 1));
    // The class name an instance reports differs from the name it is registered under, so it
    // cannot be used to look up the class id.
    EXPECT_EQ(first->GetFilter()->GetClassName(), "CListBox::filter");
    EXPECT_EQ(first->GetWheelFilter()->GetClassName(), "CListBox::filter2");
    // No loading creator: a file naming the filter makes nothing.
    CMemoryChunkStream in;
    EXPECT_EQ(g_pDrawableFactory->CreateAndLoad("CListboxFilter", "x", nullptr, in), nullptr);
}

TEST_F(ListBoxTest, ATruncatedRecordLeavesNothingBehind)
{
    SListBoxRecord record = Example(3);
    record.entries = {Cell(0, 0, "a", 40, 20)};
    const std::vector<std::uint8_t> whole = Record(WriteListBoxRecord(record, kFormat, "lb"), kFormat);
    // The length of a record without any list box data, used to place the cuts below relative to
    // the start of that data.
    const std::size_t common = Record({}, kFormat).size();
    // The cuts fall within the 64-byte block, shortly after it, further into the data and one byte
    // before the end. At every one the load must fail and leave the parent without a child.
    for (const std::size_t size : {common + 10, common + 64 + 4, common + 64 + 8 + 100, whole.size() - 1})
    {
        SCOPED_TRACE(size);
        CMemoryChunkStream in(std::vector<std::uint8_t>(whole.begin(), whole.begin() + size), kFormat);
        CDrawable parent("p", nullptr, -1);
        EXPECT_EQ(CListBox::LoadInstance("lb", &parent, &in), nullptr);
        EXPECT_EQ(ChildCount(&parent), 0u);
    }
}

TEST_F(ListBoxTest, ARecordWithoutItsSlidersIsRefused)
{
    // The vertical slider's record names a class that is no slider.
    SListBoxRecord record = Example(2);
    std::vector<std::uint8_t> bytes = WriteListBoxRecord(record, kFormat, "lb");
    // The same record is written without cells to measure its tail, that is everything behind the
    // first 64 bytes. The cells before that tail stay untouched in the full record.
    const std::vector<std::uint8_t> sliders = [&]
    {
        SListBoxRecord bare = record;
        bare.entries.clear();
        bare.templates.clear();
        std::vector<std::uint8_t> all = WriteListBoxRecord(bare, kFormat, "lb");
        return std::vector<std::uint8_t>(all.begin() + 64, all.end());
    }();
    // The tail is cut off and replaced by two plain drawables. They can be read as drawables, so
    // it is their class that makes the load fail and not missing data.
    bytes.resize(bytes.size() - sliders.size());
    SScreenDrawable plain;
    plain.windowName = "plain";
    for (int i = 0; i < 2; ++i)
    {
        const std::vector<std::uint8_t> written = WriteDrawable(plain, kFormat);
        bytes.insert(bytes.end(), written.begin(), written.end());
    }
    CDrawable parent("p", nullptr, -1);
    CMemoryChunkStream in(Record(bytes, kFormat), kFormat);
    EXPECT_EQ(CListBox::LoadInstance("lb", &parent, &in), nullptr);
    EXPECT_EQ(ChildCount(&parent), 0u);
}

TEST_F(ListBoxTest, AGridBeyondTheLimitIsRefused)
{
    // Negative counts and counts that are too large. 65536 * 65536 is 2 to the power of 32, which
    // becomes 0 in 32 bits, so the product has to be checked in a wider type.
    const struct
    {
        std::int32_t columns;
        std::int32_t rows;
    } cases[] = {{-1, 2}, {3, -4}, {1 << 16, 1 << 16}, {0x7FFFFFFF, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
        SListBoxRecord record = Example(2);
        // Without templates, the size of the grid is the one thing left that can cause the
        // refusal.
        record.templates.clear();
        record.columns = c.columns;
        record.rows = c.rows;
        CDrawable parent("p", nullptr, -1);
        CMemoryChunkStream in(Record(WriteListBoxRecord(record, kFormat, "lb"), kFormat), kFormat);
        EXPECT_EQ(CListBox::LoadInstance("lb", &parent, &in), nullptr);
        EXPECT_EQ(ChildCount(&parent), 0u);
    }
}

TEST_F(ListBoxTest, TheFactoryMakesListBoxesWithFiltersAndSliders)
{
    std::unique_ptr<CDrawable> made(g_pDrawableFactory->CreateDrawable("CListBox", "f", nullptr));
    auto* listBox = dynamic_cast<CListBox*>(made.get());
    ASSERT_NE(listBox, nullptr);
    EXPECT_EQ(listBox->GetClassName(), "CListBox");
    EXPECT_EQ(listBox->GetFilter()->GetWindowName(), "f_filter");
    EXPECT_EQ(listBox->GetFilter()->GetParent(), listBox);
    EXPECT_EQ(listBox->GetWheelFilter()->GetWindowName(), "f_filter2");
    EXPECT_EQ(listBox->GetVerticalSlider()->GetWindowName(), "f_vsl");
    EXPECT_EQ(listBox->GetHorizontalSlider()->GetWindowName(), "f_hsl");
    EXPECT_TRUE(listBox->IsFactoryCreated());
    // -1 stands for "no row" as long as nothing has been laid out.
    EXPECT_EQ(listBox->GetFirstVisibleRow(), -1);
    EXPECT_EQ(listBox->GetLastVisibleRow(), -1);
    EXPECT_EQ(listBox->GetFlags(), 0u);
    EXPECT_EQ(listBox->GetColumnCount(), 0);
    // List boxes are never written; the property reset changes nothing.
    CMemoryChunkStream out;
    // Saving reports success although it writes nothing, so a caller cannot take true as a sign
    // that data follows.
    EXPECT_TRUE(listBox->Save(out));
    EXPECT_TRUE(out.Bytes().empty());
    listBox->SetUserValue(3);
    listBox->ResetProperties();
    EXPECT_EQ(listBox->GetUserValue(), 3);
}

// ---------------------------------------------------------------------------------------------------------------
// Definitions.

TEST_F(ListBoxTest, TheDefinitionSetsSizePlaceGridAndSpacing)
{
    WriteFile("scripts/lists.ini",
              "[TEXTBOX4]\nSize=30 12\n[SLIDER2]\nSize=16 80\nVertical=true\n"
              "[LISTBOX1]\nSize=-250 120\nPos=7 8\nLayout=3 10\nHeaderTemplate=4\n"
              "HeaderTemplateFile= scripts/lists.ini\nEntryTemplate=4\n"
              "EntryTemplateFile=scripts/lists.ini\n"
              "[LISTBOX2]\nLayout=2 5\nGrid=4 6\nScroll=TRUE\nScrollbar=2\nSBFile=scripts/lists.ini\n"
              "[LISTBOX3]\nScroll= true \nScrollbar=2\nSBFile= scripts/lists.ini\n"
              "[LISTBOX4]\nScroll=true\nSBFile=scripts/lists.ini\n"
              "[LISTBOX5]\nLayout=70000 70000\n");
    std::unique_ptr<CListBox> listBox(
        static_cast<CListBox*>(CListBox::CreateWithProperties("ini", nullptr, 1, "scripts/lists.ini")));
    ASSERT_NE(listBox, nullptr);
    // The width is given as -250 and comes out as 250.
    EXPECT_EQ(listBox->GetRect(), CScreenRect(0, 0, 250, 120));
    EXPECT_EQ(listBox->GetPosition(), CScreenPoint(7, 8));
    EXPECT_EQ(listBox->GetColumnCount(), 3);
    EXPECT_EQ(listBox->GetRowCount(), 10);
    EXPECT_NE(listBox->GetFlags() & CListBox::kFlagHeaderShown, 0u);
    EXPECT_EQ(listBox->GetSpacing(), CScreenPoint(0, 0));
    EXPECT_EQ(listBox->GetDefinitionId(), 1);
    EXPECT_TRUE(listBox->IsFactoryCreated());
    // The definition's text boxes leave nothing in the list box; no slider was asked for.
    EXPECT_EQ(listBox->GetVerticalSlider(), nullptr);
    EXPECT_EQ(listBox->GetHeader(0), nullptr);
    EXPECT_EQ(listBox->GetTemplates().size(), 0u);
    EXPECT_EQ(ChildCount(listBox.get()), 2u) << "the two filters";

    // Sections 2 and 3 both name slider 2 and its file and differ in how Scroll is spelt: "TRUE"
    // is not accepted, while " true " is, with its blanks. Section 4 has a proper Scroll but no
    // Scrollbar number, so it gets no slider either.
    const struct
    {
        std::int32_t id;
        bool slider;
    } cases[] = {{2, false}, {3, true}, {4, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        std::unique_ptr<CListBox> other(
            static_cast<CListBox*>(CListBox::CreateWithProperties("ini", nullptr, c.id, "scripts/lists.ini")));
        ASSERT_NE(other, nullptr);
        ASSERT_EQ(other->GetVerticalSlider() != nullptr, c.slider);
        if (c.slider)
        {
            EXPECT_EQ(other->GetVerticalSlider()->GetWindowName(), "ini_sl");
            EXPECT_EQ(other->GetVerticalSlider()->GetRect(), CScreenRect(0, 0, 16, 80));
            EXPECT_TRUE(other->GetVerticalSlider()->IsVertical());
            // Section 3 gives no size or layout, so these are the defaults: 200 by 200 pixels, one
            // column and four rows.
            EXPECT_EQ(other->GetRect(), CScreenRect(0, 0, 200, 200));
            EXPECT_EQ(other->GetColumnCount(), 1);
            EXPECT_EQ(other->GetRowCount(), 4);
        }
    }
    std::unique_ptr<CListBox> spaced(
        static_cast<CListBox*>(CListBox::CreateWithProperties("ini", nullptr, 2, "scripts/lists.ini")));
    ASSERT_NE(spaced, nullptr);
    // The Grid key sets the spacing between cells; the number of columns and rows comes from
    // Layout.
    EXPECT_EQ(spaced->GetSpacing(), CScreenPoint(4, 6));
    EXPECT_EQ(spaced->GetColumnCount(), 2);

    // 70000 * 70000 cells are beyond the limit, so a definition is refused for its grid just as a
    // binary record is.
    EXPECT_EQ(CListBox::CreateWithProperties("ini", nullptr, 5, "scripts/lists.ini"), nullptr);
    EXPECT_EQ(CListBox::CreateWithProperties("ini", nullptr, 1, "scripts/missing.ini"), nullptr);
    EXPECT_EQ(nullptr, g_pNamedObjectRegistry->Acquire(nullptr, "scripts/lists.ini", 0)) << "the reader went back";
}

TEST_F(ListBoxTest, AnEmptyFileNameBuildsTheDefaultListBox)
{
    // The pass without a slider has to come first: the file written in the second pass stays
    // there, and a later pass would find it.
    for (const bool withSlider : {false, true})
    {
        SCOPED_TRACE(withSlider);
        if (withSlider)
            WriteFile("scripts/listbox.ini", "[SLIDER19]\nSize=18 150\nPos=280 30\n");
        std::unique_ptr<CListBox> listBox(
            static_cast<CListBox*>(CListBox::CreateWithProperties("default", nullptr, 1, "")));
        ASSERT_NE(listBox, nullptr);
        EXPECT_EQ(listBox->GetRect(), CScreenRect(0, 0, 300, 200));
        EXPECT_EQ(listBox->GetPosition(), CScreenPoint(10, 10));
        EXPECT_EQ(listBox->GetColumnCount(), 2);
        EXPECT_EQ(listBox->GetRowCount(), 40);
        EXPECT_EQ(listBox->GetColumnWidths(), (std::vector<std::int32_t>{200, 250}));
        EXPECT_EQ(listBox->GetHeaderRow().height, 35);
        EXPECT_EQ(listBox->GetRows()[39].height, 25);
        EXPECT_EQ(listBox->GetSpacing(), CScreenPoint(10, 10));
        EXPECT_EQ(listBox->GetUserValue(), 6);
        EXPECT_EQ(listBox->GetFlags() & CListBox::kFlagHeaderShown, 0u);
        EXPECT_NE(listBox->GetFlags() & CListBox::kFlagLayoutDirty, 0u);
        // Building this list box also sets the shared font base name, an effect that reaches
        // beyond the object itself.
        EXPECT_EQ(g_pResourceFileNames->GetFontBaseName(), "scripts/fonts.ini");
        ASSERT_EQ(listBox->GetVerticalSlider() != nullptr, withSlider);
        if (withSlider)
        {
            EXPECT_EQ(listBox->GetVerticalSlider()->GetWindowName(), "slidafurlb");
            EXPECT_EQ(listBox->GetVerticalSlider()->GetPosition(), CScreenPoint(280, 30));
            // The slider section has no Vertical line, so the list box itself must have turned the
            // slider.
            EXPECT_TRUE(listBox->GetVerticalSlider()->IsVertical());
        }
    }
}

TEST_F(ListBoxTest, AScreenDefinitionCreatesItsSlidersAndListBoxes)
{
    WriteFile("scripts/screen.ini", "[SCREEN4]\nSize=320 200\n[SLIDER2]\nPos=30 40\nSize=150 18\n"
                                    "[LISTBOX3]\nPos=12 14\nSize=180 90\nLayout=2 3\n");
    CScreen screen("Menu", nullptr, 4);
    ASSERT_TRUE(screen.LoadProperties("scripts/screen.ini"));
    // The two filters are children of the list box, so the screen counts just the slider and the
    // list box.
    ASSERT_EQ(ChildCount(&screen), 2u);
    auto* slider = dynamic_cast<CSlider*>(screen.GetChildren()->front());
    auto* listBox = dynamic_cast<CListBox*>(screen.GetChildren()->back());
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(listBox, nullptr);
    EXPECT_EQ(slider->GetPosition(), CScreenPoint(30, 40));
    EXPECT_EQ(slider->GetRect(), CScreenRect(0, 0, 150, 18));
    EXPECT_EQ(listBox->GetWindowName(), "scripts/screen.iniLISTBOX3");
    EXPECT_EQ(listBox->GetPosition(), CScreenPoint(12, 14));
    EXPECT_EQ(listBox->GetRect(), CScreenRect(0, 0, 180, 90));
    EXPECT_EQ(listBox->GetColumnCount(), 2);
    EXPECT_EQ(listBox->GetRowCount(), 3);
    EXPECT_NE(listBox->GetFilter(), nullptr);
}

// ---------------------------------------------------------------------------------------------------------------
// Mended faults.

// A cell point from the file indexed the grid unchecked.
TEST_F(ListBoxTest, ACellPointOutsideItsGridIsReportedAndTheLoadGoesOn)
{
    for (const std::uint32_t version : {7u, 13u})
    {
        SCOPED_TRACE(version);
        SListBoxRecord record = Example(2, version);
        // The grid is 3 by 2. One entry lies right of it, one above and one below, and the valid
        // one comes last, so it is found only if loading continues past the bad ones.
        record.entries = {Cell(3, 0, "wide", 40, 20, version), Cell(0, -1, "above", 40, 20, version),
                          Cell(0, 2, "below", 40, 20, version), Cell(2, 1, "kept", 40, 20, version)};
        // The templates are tested the same way. Their grid is 3 by 2 in both formats: format 7
        // reads it from the block, and format 13 takes the entry grid.
        record.templates = {Cell(0, 2, "deep", 40, 20, version), Cell(-3, 0, "left", 40, 20, version),
                            Cell(1, 1, "template", 40, 20, version)};
        auto listBox = Load(record, version);
        ASSERT_NE(listBox, nullptr);
        EXPECT_EQ(listBox->GetEntry(2, 1)->GetWindowName(), "kept");
        EXPECT_EQ(ChildCount(listBox->GetFilter()), 1u);
        EXPECT_EQ(listBox->GetTemplate(1, 1)->GetWindowName(), "lb_template[1][1]");
        std::size_t templates = 0;
        for (const CListBoxRow& row : listBox->GetTemplates())
            templates += static_cast<std::size_t>(
                std::count_if(row.cells.begin(), row.cells.end(), [](CDrawable* cell) { return cell != nullptr; }));
        // Counting the occupied cells shows that no rejected template ended up in some other cell.
        EXPECT_EQ(templates, 1u);
        EXPECT_NE(listBox->GetVerticalSlider(), nullptr) << "what follows the bad cells was read";
    }
}

// The combo box and ini screens make their list boxes from definitions; their entries need the filter.
TEST_F(ListBoxTest, EntriesOfADefinedListBoxAreClippedAndSignalled)
{
    WriteFile("scripts/lists.ini", "[LISTBOX1]\nLayout=3 2\nSize=200 100\nPos=5 6\n");
    std::unique_ptr<CListBox> listBox(
        static_cast<CListBox*>(CListBox::CreateWithProperties("defined", nullptr, 1, "scripts/lists.ini")));
    ASSERT_NE(listBox, nullptr);
    ASSERT_NE(listBox->GetFilter(), nullptr);
    ASSERT_NE(listBox->GetWheelFilter(), nullptr);
    // Its templates come from a copy, as the combo box gives them.
    auto source = Load(Example(2));
    ASSERT_NE(source, nullptr);
    // The definition gave a grid but no templates; the copy brings them. The entries are made
    // afterwards, so they are attached to the target's own filter.
    source->CopyTo(listBox.get());
    listBox->SetPosition(5, 6);
    listBox->CreateHeaderFromTemplate(0, true);
    ASSERT_EQ(listBox->CreateEntryFromTemplate(1, 0, 1, true), CListBox::kResultOk);
    CDrawable* entry = listBox->GetEntry(1, 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetParent(), listBox->GetFilter());
    EXPECT_FALSE(entry->IsTopLevel());
    ASSERT_NE(entry->GetMessageFilters(), nullptr);
    // The filter has to be the first to see an entry's messages, as the cell signals checked at
    // the end depend on it.
    EXPECT_EQ(entry->GetMessageFilters()->front(), listBox->GetFilter());
    Listen(*listBox);
    Show(*listBox);
    const std::vector<std::string> clips = Only(Frame(*listBox), {"ClipMode", "ClipRect"});
    ASSERT_GE(clips.size(), 2u);
    EXPECT_EQ(clips[0], "ClipMode 1");
    // The clip covers the entries without the header: x from 5 to 5 + 200, y from 6 + 20 = 26 to 6
    // + 100 = 106.
    EXPECT_EQ(clips[1], "ClipRect 5 26 205 106");
    // Entry (1, 1) lies at (45, 46) on the screen.
    MouseTo(50, 50);
    g_pWindowManager->OnLeftButtonDown();
    Frame(*listBox);
    // Moving onto the cell and pressing the button each give one signal, with column and row as
    // its argument and not the mouse position.
    EXPECT_EQ(signals, (std::vector<std::string>{"move 1 1", "pressed 1 1"}));
    g_pWindowManager->OnLeftButtonUp();
}

// A copied drawable whose name does not begin with the source's name was renamed out of range.
TEST_F(ListBoxTest, ACopiedDrawableWithAShortOrForeignNameKeepsItsWholeName)
{
    auto source = MakeExample(2, "longname");
    ASSERT_NE(source, nullptr);
    // "x" is shorter than the source's name and "other_cell" does not begin with it, so there is
    // no prefix to strip from either.
    auto* given = new CTextBox("x", source->GetFilter(), -1);
    auto* foreign = new CTextBox("other_cell", source->GetFilter(), -1);
    ASSERT_EQ(source->SetEntry(0, 0, given), CListBox::kResultOk);
    ASSERT_EQ(source->SetEntry(1, 0, foreign), CListBox::kResultOk);
    std::unique_ptr<CListBox> target(static_cast<CListBox*>(CListBox::CreateInstance("t", nullptr)));
    ASSERT_NE(target, nullptr);
    source->CopyTo(target.get());
    // The target's name is put in front of the whole name, which gives "t" + "x". In
    // "longname_e_5" the prefix is replaced instead, which gives "t_e_5".
    EXPECT_EQ(target->GetEntry(0, 0)->GetWindowName(), "tx");
    EXPECT_EQ(target->GetEntry(1, 0)->GetWindowName(), "tother_cell");
    EXPECT_EQ(target->GetEntry(2, 0)->GetWindowName(), "t_e_5");
    EXPECT_EQ(target->GetTemplate(0, 1)->GetWindowName(), "t_template[0][1]");
}

// A list box from a format before 8 may hold more template rows than entry rows.
TEST_F(ListBoxTest, ACopyKeepsTemplatesOutsideTheEntryGrid)
{
    SListBoxRecord record = Example(0, 7);
    // The template grid is now 4 by 2 while the entry grid is 3 by 0, so no template lies inside
    // the entry grid. A copy that walked the entry grid would lose them all.
    record.templateColumns = 4;
    record.templates.push_back(Cell(3, 1, "wide", 40, 20, 7));
    auto source = Load(record, 7);
    ASSERT_NE(source, nullptr);
    std::unique_ptr<CListBox> target(static_cast<CListBox*>(CListBox::CreateInstance("t", nullptr)));
    ASSERT_NE(target, nullptr);
    ASSERT_NO_THROW(source->CopyTo(target.get()));
    EXPECT_EQ(target->GetTemplate(3, 1)->GetWindowName(), "t_template[3][1]");
    EXPECT_EQ(target->GetTemplate(0, 0)->GetWindowName(), "t_template[0][0]");
    EXPECT_EQ(target->GetTemplates()[1].height, 20);
    // The copy has no rows yet, so it needs some before entries can be made. Template column 3 has
    // no entry column, which leaves 3 * 2 = 6 entries.
    target->SetDimensions(3, 2, true);
    EXPECT_EQ(target->CreateEntryFromTemplate(1, 0, 1, true), CListBox::kResultOk);
    EXPECT_EQ(ChildCount(target->GetFilter()), 6u);
}
} // namespace
