/*
 * Drives a list box with simulated mouse input and drawn frames, and checks its clipping, its
 * queue of entry events and its wheel filter. A mouse call on the window manager queues events in
 * the filter at once; the next Frame hands them out, and the listeners note them as text in
 * `signals`. The wheel filter is registered as soon as an entry or header is entered, but
 * withdrawn only when a frame hands out the leave. Many checks therefore depend on whether they
 * stand before or after Frame.
 */
#include "ListBoxFixture.h"

#include "TextBox.h"

using namespace NK2dLib;

namespace
{
// The example list box at (5, 6): entry (c, r) covers (5 + 40c, 26 + 20r) to 40 x 20 pixels on the screen, the
// headers the strip above y 26.
class ListboxFilterTest : public ListBoxFixture
{
protected:
    // Reads the queue without emptying it, so it must be called before Frame. Order and repeats
    // are kept, as the tests compare the whole sequence.
    static std::vector<std::uint32_t> QueuedTypes(const CListboxFilter& filter)
    {
        std::vector<std::uint32_t> types;
        for (const auto& event : filter.GetQueue())
            types.push_back(event.type);
        return types;
    }
};

TEST_F(ListboxFilterTest, EntriesAreClippedToTheAreaUnderTheHeader)
{
    const struct
    {
        // The clip rectangle in force before drawing, which is intersected with the entry area. A
        // zero right or bottom edge counts as no limit: {0, 0, 150, 0} keeps bottom 106. With
        // right edge 5 the overlap with an area starting at x 5 has no width, which gives the
        // one-pixel clip.
        RECT before;
        const char* clip;
    } cases[] = {
        // No limit before: the entry area.
        {{0, 0, 0, 0}, "ClipRect 5 26 205 106"},
        {{10, 30, 100, 80}, "ClipRect 10 30 100 80"},
        // A right edge but no bottom edge.
        {{0, 0, 150, 0}, "ClipRect 5 26 150 106"},
        // Wholly outside: nothing but one corner pixel.
        {{400, 400, 800, 600}, "ClipRect 0 0 1 1"},
        {{0, 0, 5, 0}, "ClipRect 0 0 1 1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.clip);
        auto listBox = MakeExample(10, "clip");
        ASSERT_NE(listBox, nullptr);
        Show(*listBox);
        m_renderer.SetClipRect(c.before);
        // Differs from the mode 1 used for the entries, so that restoring the old mode can be told
        // from leaving it changed.
        m_renderer.SetClipMode(3);
        const std::vector<std::string> calls = Frame(*listBox);
        const std::string restored = "ClipRect " + std::to_string(c.before.left) + " " + std::to_string(c.before.top) +
                                     " " + std::to_string(c.before.right) + " " + std::to_string(c.before.bottom);
        // Mode comes before rectangle both when setting and when restoring, and each is set
        // exactly twice in a frame.
        EXPECT_EQ(Only(calls, {"ClipMode", "ClipRect"}),
                  (std::vector<std::string>{"ClipMode 1", c.clip, "ClipMode 3", restored}));
        // Every entry is drawn between the clip and its restoring; the headers after it.
        const auto at = [&](const std::string& call)
        { return std::find(calls.begin(), calls.end(), call) - calls.begin(); };
        std::vector<std::ptrdiff_t> rects;
        // Collects the positions of the rectangle calls in drawing order; rfind from position 0 is
        // a prefix test. The count is the same for the one-pixel clips, since clipping does not
        // leave out draw calls.
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i].rfind("DrawRect ", 0) == 0)
                rects.push_back(static_cast<std::ptrdiff_t>(i));
        // Rows 0 to 3 of three cells, then the three headers.
        ASSERT_EQ(rects.size(), 15u);
        EXPECT_GT(rects.front(), at(c.clip));
        // Indices 0 to 11 are the 4 x 3 cells and 12 is the first header, so headers are drawn
        // under the caller's own clip.
        EXPECT_LT(rects[11], at("ClipMode 3"));
        EXPECT_GT(rects[12], at("ClipMode 3"));
        EXPECT_EQ(m_renderer.ClipMode(), 3);
        EXPECT_EQ(m_renderer.ClipRect().right, c.before.right);
        EXPECT_EQ(m_renderer.ClipRect().bottom, c.before.bottom);
    }
}

TEST_F(ListboxFilterTest, MovingToTheNextEntryWithinAFrameKeepsTheWheel)
{
    auto listBox = MakeExample();
    ASSERT_NE(listBox, nullptr);
    Show(*listBox);
    CListboxFilter& filter = *listBox->GetFilter();
    CListboxFilter2* wheel = listBox->GetWheelFilter();
    // Column (10 - 5) / 40 = 0, row (30 - 26) / 20 = 0.
    MouseTo(10, 30);
    EXPECT_EQ(filter.GetHoveredEntry(), listBox->GetEntry(0, 0));
    EXPECT_TRUE(wheel->IsRegistered());
    EXPECT_EQ(ApplicationFilters(wheel), 1u);
    Frame(*listBox);
    // The enter event is consumed too but gives no signal of its own.
    EXPECT_EQ(signals, (std::vector<std::string>{"move 0 0"}));
    EXPECT_TRUE(filter.GetQueue().empty());

    signals.clear();
    MouseTo(50, 30);
    // The leave of the old entry comes before the enter of the new one. Handing out that leave
    // must not withdraw the wheel filter, because another entry is hovered by then.
    EXPECT_EQ(QueuedTypes(filter), (std::vector<std::uint32_t>{MSG_MOUSELEAVE, MSG_MOUSEENTER, MSG_MOUSEMOVE}));
    EXPECT_EQ(filter.GetQueue().back().entry, listBox->GetEntry(1, 0));
    Frame(*listBox);
    EXPECT_TRUE(wheel->IsRegistered());
    // A second enter must not register the filter twice.
    EXPECT_EQ(ApplicationFilters(wheel), 1u);
    EXPECT_EQ(signals, (std::vector<std::string>{"move 1 0"}));

    // Off the entries, onto the list box itself: the wheel goes at the frame's end.
    MouseTo(150, 90);
    // The three columns end at x 5 + 3 * 40 = 125, so x 150 is past them. The hovered entry is
    // cleared at once, while the wheel filter waits for the frame.
    EXPECT_EQ(filter.GetHoveredEntry(), nullptr);
    EXPECT_TRUE(wheel->IsRegistered());
    Frame(*listBox);
    EXPECT_FALSE(wheel->IsRegistered());
    EXPECT_EQ(ApplicationFilters(wheel), 0u);
}

TEST_F(ListboxFilterTest, APressOnAnEntryEnteredInTheSameFrameIsOnePress)
{
    auto listBox = MakeExample();
    ASSERT_NE(listBox, nullptr);
    Show(*listBox);
    MouseTo(50, 50);
    g_pWindowManager->OnLeftButtonDown();
    g_pWindowManager->OnLeftButtonUp();
    g_pWindowManager->OnLeftButtonDoubleClick();
    EXPECT_EQ(
        QueuedTypes(*listBox->GetFilter()),
        (std::vector<std::uint32_t>{MSG_MOUSEENTER, MSG_MOUSEMOVE, MSG_BUTTONDOWN, MSG_BUTTONUP, MSG_DOUBLECLICK}));
    Frame(*listBox);
    // Five events give three signals: entering and releasing the button are silent.
    EXPECT_EQ(signals, (std::vector<std::string>{"move 1 1", "pressed 1 1", "double 1 1"}));
    signals.clear();
    Frame(*listBox);
    EXPECT_TRUE(signals.empty()) << "each event is handed out once";
}

TEST_F(ListboxFilterTest, TheWheelScrollsByLinesWhileAnEntryIsHovered)
{
    const struct
    {
        // Only the sign counts, not the size: above zero scrolls up one 20-pixel row, zero or
        // below scrolls down one. From offset 20, a delta of 1 gives 0 just as 120 does, and 0
        // gives 40 just as -120 does.
        std::int16_t delta;
        std::int32_t offset;
    } cases[] = {{0, 40}, {-120, 40}, {120, 0}, {1, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.delta);
        auto listBox = MakeExample(10, "wheel");
        ASSERT_NE(listBox, nullptr);
        Show(*listBox);
        // Scrolled by one row; the line steps from the frame after.
        listBox->GetVerticalSlider()->SetValue(20, true);
        listBox->OnSliderMoving(20);
        Frame(*listBox);
        Frame(*listBox);
        // Not over an entry once the frame has handed out the leave: the wheel scrolls nothing.
        MouseTo(150, 90);
        Frame(*listBox);
        ASSERT_FALSE(listBox->GetWheelFilter()->IsRegistered());
        g_pWindowManager->OnMouseWheel(c.delta);
        EXPECT_EQ(listBox->GetScrollOffset().y, 20);
        MouseTo(10, 50);
        // No frame is needed here: entering registers the filter at once, and the wheel then
        // scrolls within the call itself.
        ASSERT_TRUE(listBox->GetWheelFilter()->IsRegistered());
        g_pWindowManager->OnMouseWheel(c.delta);
        EXPECT_EQ(listBox->GetScrollOffset().y, c.offset);
        EXPECT_EQ(listBox->GetVerticalSlider()->GetValue(), c.offset);
        EXPECT_EQ(signals.back(), "scrolled 0");
    }
}

TEST_F(ListboxFilterTest, AHoveredHeaderTakesTheWheelButGivesNoCellSignals)
{
    auto listBox = MakeExample();
    ASSERT_NE(listBox, nullptr);
    Show(*listBox);
    MouseTo(10, 10);
    EXPECT_EQ(listBox->GetFilter()->GetHoveredEntry(), listBox->GetHeader(0));
    EXPECT_TRUE(listBox->GetWheelFilter()->IsRegistered());
    g_pWindowManager->OnLeftButtonDown();
    g_pWindowManager->OnLeftButtonUp();
    Frame(*listBox);
    // Not even a move is reported, although the header is hovered and pressed.
    EXPECT_TRUE(signals.empty());
    EXPECT_TRUE(listBox->GetWheelFilter()->IsRegistered());
}

TEST_F(ListboxFilterTest, EntriesNotMadeFromTemplatesGiveNoCellSignals)
{
    // The three ways an entry gets into a cell without a template: handed over, read from a
    // record, or copied from another list box.
    enum EWay
    {
        SET,
        LOADED,
        COPIED
    };
    for (const EWay way : {SET, LOADED, COPIED})
    {
        SCOPED_TRACE(way);
        signals.clear();
        SListBoxRecord record = Example();
        if (way == LOADED)
            record.entries = {Cell(0, 0, "loaded", 40, 20)};
        std::unique_ptr<CListBox> listBox;
        std::unique_ptr<CListBox> source;
        if (way == COPIED)
        {
            source = MakeExample(10, "source");
            ASSERT_NE(source, nullptr);
            listBox.reset(static_cast<CListBox*>(CListBox::CreateInstance("lb", nullptr)));
            ASSERT_NE(listBox, nullptr);
            source->CopyTo(listBox.get());
            signals.clear();
            Listen(*listBox);
        }
        else
        {
            listBox = Load(record);
            ASSERT_NE(listBox, nullptr);
            Listen(*listBox);
        }
        if (way == SET)
        {
            auto* given = new CTextBox("given", listBox->GetFilter(), -1);
            given->SetSize(40, 20);
            ASSERT_EQ(listBox->SetEntry(0, 0, given), CListBox::kResultOk);
        }
        CDrawable* entry = listBox->GetEntry(0, 0);
        ASSERT_NE(entry, nullptr);
        // Holds for the text box as well, although it was constructed with the list box's filter.
        // Without a message filter on the entry, its mouse events never reach the queue.
        EXPECT_EQ(entry->GetMessageFilters(), nullptr);
        Show(*listBox);
        CScreenPoint at(5, 5);
        entry->LocalToScreen(at);
        MouseTo(at.x, at.y);
        // Proves that the mouse really is over the entry; otherwise the missing signals below
        // would show nothing.
        EXPECT_EQ(g_pWindowManager->GetHoveredIndex(),
                  static_cast<std::int32_t>(
                      std::find(g_pWindowManager->GetZOrder().begin(), g_pWindowManager->GetZOrder().end(), entry) -
                      g_pWindowManager->GetZOrder().begin()));
        g_pWindowManager->OnLeftButtonDown();
        g_pWindowManager->OnLeftButtonUp();
        Frame(*listBox);
        EXPECT_TRUE(signals.empty());
        EXPECT_FALSE(listBox->GetWheelFilter()->IsRegistered());
        EXPECT_EQ(listBox->FindCell(entry), CScreenPoint(0, 0));
    }
}

TEST_F(ListboxFilterTest, TheDestructorWithdrawsTheWheelFilter)
{
    // Counts are compared with this start value, so filters registered elsewhere do not matter.
    const std::size_t before = LiveApplicationFilters();
    auto listBox = MakeExample();
    ASSERT_NE(listBox, nullptr);
    Show(*listBox);
    MouseTo(10, 30);
    ASSERT_TRUE(listBox->GetWheelFilter()->IsRegistered());
    EXPECT_EQ(LiveApplicationFilters(), before + 1);
    // No frame runs in between, so the destructor itself has to withdraw the filter without a
    // leave being handed out.
    listBox.reset();
    EXPECT_EQ(LiveApplicationFilters(), before);
    // A wheel after it reaches no list box.
    g_pWindowManager->OnMouseWheel(120);
}

// The filter kept raw pointers of entries the list box deleted: a drawable made later at the same address was
// taken for the old one.
TEST_F(ListboxFilterTest, TheEventsOfADeletedEntryAreDropped)
{
    enum EDeletion
    {
        REMOVE_ROW,
        CLEAR_ENTRIES,
        REPLACED,
        CLEAR_CELLS,
        DIMENSIONS
    };
    for (const EDeletion deletion : {REMOVE_ROW, CLEAR_ENTRIES, REPLACED, CLEAR_CELLS, DIMENSIONS})
    {
        SCOPED_TRACE(deletion);
        signals.clear();
        auto listBox = MakeExample(10, "gone");
        ASSERT_NE(listBox, nullptr);
        Show(*listBox);
        CListboxFilter& filter = *listBox->GetFilter();
        MouseTo(10, 50);
        // No frame follows before the deletion, so the enter, move and press of entry (0, 1) are
        // still queued, row (50 - 26) / 20 = 1.
        g_pWindowManager->OnLeftButtonDown();
        CDrawable* pressed = listBox->GetEntry(0, 1);
        ASSERT_EQ(filter.GetHoveredEntry(), pressed);
        ASSERT_EQ(filter.GetQueue().back().entry, pressed);
        switch (deletion)
        {
        case REMOVE_ROW:
            listBox->RemoveRow(1);
            break;
        case CLEAR_ENTRIES:
            listBox->ClearEntries();
            break;
        case REPLACED:
            listBox->CreateEntryFromTemplate(1, 1, 1, true);
            break;
        case CLEAR_CELLS:
            listBox->ClearCells(true);
            break;
        case DIMENSIONS:
            listBox->SetDimensions(3, 10, true);
            break;
        }
        // The filter forgets the entry during the deletion, not at the next frame.
        EXPECT_EQ(filter.GetHoveredEntry(), nullptr);
        // The old pointer is only compared, never followed. This has to come before the cells are
        // refilled, when a new entry may get the same address.
        for (const auto& event : filter.GetQueue())
            EXPECT_NE(event.entry, pressed);
        // New entries in every cell, one of them perhaps where the old one lay in memory.
        listBox->SetDimensions(3, 10, true);
        listBox->CreateEntryFromTemplate(1, 0, 9, true);
        Frame(*listBox);
        EXPECT_TRUE(signals.empty());
        // Ends the press, as the window manager is shared with the next case.
        g_pWindowManager->OnLeftButtonUp();
    }
}

// Deleting the header under the mouse leaves the filter nothing of it either.
TEST_F(ListboxFilterTest, ADeletedHeaderIsForgotten)
{
    auto listBox = MakeExample();
    ASSERT_NE(listBox, nullptr);
    Show(*listBox);
    MouseTo(50, 10);
    ASSERT_EQ(listBox->GetFilter()->GetHoveredEntry(), listBox->GetHeader(1));
    listBox->CreateHeaderFromTemplate(0, true);
    // The hover does not pass to the new header, though the mouse has not moved.
    EXPECT_EQ(listBox->GetFilter()->GetHoveredEntry(), nullptr);
    // The old header's enter and move were still queued when it was deleted, so this frame would
    // touch it if they had been kept.
    EXPECT_NO_THROW(Frame(*listBox));
}
} // namespace
