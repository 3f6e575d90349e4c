/*
 * Drives edit boxes through input-method compositions and candidate lists, and checks the text,
 * the caret, the list and the requests sent back. Records built by small helpers go either through
 * the static CInputHandler functions, which reach the focused box, or straight to a box as
 * CImeMessage. The scripted input method logs what the box asks of it, and Requests() turns that
 * log into short strings to compare. A test that needs a candidate list calls MakeTemplate before
 * its box is created, or hands the template to the box afterwards; without a template the box just
 * keeps the candidates.
 */
#include "EditBoxFixture.h"

#include "ListBox.h"
#include "ScriptedInputMethod.h"
#include "Slider.h"
#include "TextBox.h"
#include "W32IMHandler.h"
#include "Win32Window.h"
#include "WindowManager.h"

#include <algorithm>

using namespace NK2dLib;

namespace
{
// Edit boxes on the window manager with the focus, fed by the input-method handler over a scripted input
// method, which writes down the edit box's requests.
class EditBoxImeTest : public EditBoxFixture
{
protected:
    // Row colours differ from template to template, so a row's background tells which template it
    // was cloned from.
    static constexpr std::uint32_t kNormalColour = 0xFF203040u;
    static constexpr std::uint32_t kSelectedColour = 0xFFC08000u;

    void SetUp() override
    {
        // The scripted input method is installed before the handler is built, so the handler never
        // meets the system's own. The log is cleared last, which drops anything written during
        // construction.
        EditBoxFixture::SetUp();
        NWin32::SetInputMethod(&m_ime);
        g_pIMHandler = new CW32IMHandler(m_window);
        m_ime.calls.clear();
    }
    void TearDown() override
    {
        // Undoes SetUp from the top down: the boxes go while the template, the handler and the
        // input method still exist, then the template, then the handler. The global pointer is
        // nulled so that nothing later reaches the deleted handler.
        m_boxes.clear();
        m_template.reset();
        delete g_pIMHandler;
        g_pIMHandler = nullptr;
        NWin32::SetInputMethod(nullptr);
        EditBoxFixture::TearDown();
    }

    // Created on the window manager and given the focus.
    CEditBox& Focused(const std::u16string& text, std::uint32_t caret, const char* name = "eb")
    {
        // The vector owns the box through a pointer, so the returned reference stays good when the
        // vector grows. It ends when m_boxes is cleared.
        m_boxes.push_back(Make(text, 100, 20, name));
        CEditBox& box = *m_boxes.back();
        // Make leaves the caret at the end of the text; this moves it to where the test wants the
        // composition to begin.
        box.caretIndex = caret;
        box.Create();
        g_pWindowManager->UpdateFrame();
        box.SetFocus();
        return box;
    }

    // The template the candidate lists are cloned from: text boxes of rowHeight in column 0, the normal row in
    // template row 0 (and the alternate one in 1 when asked) and the selected row last; a vertical slider
    // 20 wide whose three buttons are 20 high each.
    void MakeTemplate(std::int32_t rowHeight = 20, bool alternate = false)
    {
        SListBoxRecord record;
        // The template grid is shaped like the entry grid: as many (empty) rows as template rows.
        record.columns = 1;
        // One row for each template: normal and selected make 2, the alternate one makes 3. The
        // selected template sits in the last row, so its index is 1 or 2.
        record.rows = alternate ? 3 : 2;
        record.templateColumns = 1;
        record.templateRows = record.rows;
        const auto cell = [&](std::int32_t row, const char* name, std::uint32_t colour)
        {
            STextBoxRecord own;
            own.font = "small.font";
            own.backgroundColour = colour;
            SListBoxCell made;
            made.row = row;
            made.drawable = TextBoxDrawable(name, 60, rowHeight, own, 13);
            record.templates.push_back(made);
        };
        cell(0, "normal", kNormalColour);
        if (alternate)
            cell(1, "alternate", 0xFF204040u);
        cell(alternate ? 2 : 1, "selected", kSelectedColour);
        // The slider stands right of the 60 pixel column. Its three 20 pixel buttons set the least
        // height of a candidate list, 60, which the padding tests rely on.
        record.verticalSlider.x = 60;
        record.verticalSlider.width = 20;
        record.verticalSlider.height = 100;
        record.verticalSliderRecord.flags = CSlider::kFlagVertical | CSlider::kFlagScrollButtons;
        record.verticalSliderRecord.maximum = 10;
        const char* name = "System_IMECandidateTemplate";
        // The record is written and read back with the same format number, 13, so the template
        // comes into being through the normal loading path. m_template takes ownership of the
        // loaded list.
        CMemoryChunkStream in(Record(WriteListBoxRecord(record, 13, name), 13, 80, 100), 13);
        m_template.reset(static_cast<CListBox*>(CListBox::LoadInstance(name, nullptr, &in)));
        // A failed ASSERT returns from this helper alone, and the calling test runs on.
        ASSERT_NE(m_template, nullptr);
        // Hidden before it is created, so the template itself does not show up on the screen; the
        // boxes show their own lists.
        m_template->SetVisible(false);
        m_template->Create();
    }

    // A composition still being typed: cursor counts characters from the composition's start and
    // may be -1, before it.
    static SCompositionRecord Composing(const std::u16string& composition, std::int32_t cursor)
    {
        SCompositionRecord record;
        record.composition = composition;
        record.cursor = cursor;
        return record;
    }
    // A finished result together with the composition that follows it; the cursor belongs to that
    // following composition. The flag marks the result as present.
    static SCompositionRecord Result(const std::u16string& result, const std::u16string& composition,
                                     std::int32_t cursor)
    {
        SCompositionRecord record = Composing(composition, cursor);
        record.result = result;
        record.flags = SCompositionRecord::kResultPresent;
        return record;
    }
    // Makes the candidates "ca", "cb", "cc" and so on, so index 19 is "ct". Each is two
    // characters, 16 pixels in the fixed font, which fixes the list's width. A selection of -1
    // highlights no row.
    static SCandidateRecord Candidates(std::int32_t count, std::uint32_t pageSize = 9, std::int32_t selection = -1)
    {
        SCandidateRecord record;
        record.pageSize = pageSize;
        record.selection = selection;
        for (std::int32_t i = 0; i < count; ++i)
            record.candidates.push_back(u"c" + std::u16string(1, static_cast<char16_t>(u'a' + i)));
        return record;
    }
    static std::u16string CandidateText(CListBox& list, std::int32_t row)
    {
        auto* box = dynamic_cast<CTextBox*>(list.GetEntry(0, row));
        return box ? box->GetText() : u"<none>";
    }
    // Gives 0 when there is no text box at that row, a value none of the template colours has.
    static std::uint32_t RowColour(CListBox& list, std::int32_t row)
    {
        auto* box = dynamic_cast<CTextBox*>(list.GetEntry(0, row));
        return box ? box->GetBackgroundColor() : 0;
    }
    // The requests the input method got: "select <candidate>", "close <list>", "complete".
    std::vector<std::string> Requests() const
    {
        // Picks three kinds of notification out of the log and keeps their order. Other calls and
        // other notify actions are passed over, so comparing the result says nothing about those.
        std::vector<std::string> requests;
        for (const std::string& call : m_ime.calls)
        {
            unsigned action = 0;
            unsigned index = 0;
            unsigned value = 0;
            // All three numbers must be read, otherwise the call is not a notification. The
            // candidate's index comes in the third number, but the list's index and the completion
            // code come in the second.
            if (std::sscanf(call.c_str(), "Notify %u %u %u", &action, &index, &value) != 3)
                continue;
            if (action == NI_SELECTCANDIDATESTR)
                requests.push_back("select " + std::to_string(value));
            else if (action == NI_CLOSECANDIDATE)
                requests.push_back("close " + std::to_string(index));
            else if (action == NI_COMPOSITIONSTR && index == CPS_COMPLETE)
                requests.push_back("complete");
        }
        return requests;
    }

    // A made-up handle with no real window behind it; it just has to be passed along.
    HWND m_window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x42));
    NWin32::CScriptedInputMethod m_ime;
    std::unique_ptr<CListBox> m_template;
    std::vector<std::unique_ptr<CEditBox>> m_boxes;
};

// Runs each case's steps on a fresh focused box and compares the state after the last step. Cases
// may stop in the middle of a composition, so the composing and target flags are part of what is
// expected.
TEST_F(EditBoxImeTest, ScriptedCompositions)
{
    struct SStep
    {
        // 'S' start, 'C' composition, 'R' a result (in text) and the composition after it (in next), 'E' end,
        // 'F' forbid.
        char kind;
        std::u16string text;
        std::int32_t cursor;
        std::u16string next;
    };
    struct SCase
    {
        const char* name;
        std::u16string text;
        std::uint32_t caret;
        std::uint32_t maxLength;
        bool allowed;
        std::vector<SStep> steps;
        std::u16string expectedText;
        std::uint32_t expectedCaret;
        bool composing;
        bool target;
    };
    const std::uint32_t any = CEditBox::kNoLimit;
    // In the first case "xy" replaces "x" at index 2, then the result "XY" replaces both:
    // "abXYcd", caret 2 + 2 = 4. With a maximum of 5, "abcd" plus "XY" would be 6 characters, so
    // the result goes and the caret returns to 4. For the result "A" followed by "b" with cursor
    // 1, the caret is 1 + 1 = 2. A cursor of -1 at index 0 has to stop at 0, since the caret index
    // is unsigned.
    const SCase cases[] = {
        {"a result in the middle goes in at the caret",
         u"abcd",
         2,
         any,
         true,
         {{'S', u"", 0, u""}, {'C', u"x", 1, u""}, {'C', u"xy", 2, u""}, {'R', u"XY", 0, u""}, {'E', u"", 0, u""}},
         u"abXYcd",
         4,
         false,
         false},
        {"the composition shows inside the text with the caret at its cursor",
         u"abcd",
         2,
         any,
         true,
         {{'S', u"", 0, u""}, {'C', u"xyz", 1, u""}},
         u"abxyzcd",
         3,
         true,
         true},
        {"a result beyond the maximum length is taken out again",
         u"abcd",
         4,
         5,
         true,
         {{'S', u"", 0, u""}, {'C', u"xy", 2, u""}, {'R', u"XY", 0, u""}},
         u"abcd",
         4,
         true,
         true},
        {"a result followed by the next composition",
         u"",
         0,
         any,
         true,
         {{'S', u"", 0, u""}, {'C', u"ab", 2, u""}, {'R', u"A", 1, u"b"}},
         u"Ab",
         2,
         true,
         true},
        {"forbidden: nothing is processed and the box is no target",
         u"abcd",
         2,
         any,
         false,
         {{'S', u"x", 1, u""}, {'C', u"xy", 2, u""}, {'E', u"", 0, u""}},
         u"abcd",
         2,
         false,
         false},
        {"forbidding during a composition removes its characters",
         u"abcd",
         2,
         any,
         true,
         {{'S', u"", 0, u""}, {'C', u"xy", 2, u""}, {'F', u"", 0, u""}},
         u"abcd",
         2,
         false,
         true},
        {"a cursor before the composition puts the caret at the text's start",
         u"",
         0,
         any,
         true,
         {{'S', u"", 0, u""}, {'C', u"x", -1, u""}},
         u"x",
         0,
         true,
         true},
    };
    for (const SCase& c : cases)
    {
        // The previous case's box is destroyed first, so just one box named "eb" exists at a time.
        m_boxes.clear();
        CEditBox& box = Focused(c.text, c.caret);
        box.maxLength = c.maxLength;
        box.SetImeAllowed(c.allowed);
        for (const SStep& step : c.steps)
        {
            switch (step.kind)
            {
            case 'S':
                // The return value tells whether the composition was taken up, which happens
                // exactly when the box allows input methods.
                EXPECT_EQ(CInputHandler::OnStartComposition(Composing(step.text, step.cursor)), c.allowed) << c.name;
                break;
            case 'C':
                CInputHandler::OnComposition(Composing(step.text, step.cursor));
                break;
            case 'R':
                CInputHandler::OnComposition(Result(step.text, step.next, step.cursor));
                break;
            case 'E':
                CInputHandler::OnEndComposition(Composing(u"", 0));
                break;
            default:
                // Kind 'F' lands here. It forbids input with the composition still open: the box
                // drops the composed characters, yet stays the window manager's target.
                box.SetImeAllowed(false);
                break;
            }
        }
        EXPECT_EQ(box.text, c.expectedText) << c.name;
        EXPECT_EQ(box.caretIndex, c.expectedCaret) << c.name;
        EXPECT_EQ(box.IsComposing(), c.composing) << c.name;
        EXPECT_EQ(g_pWindowManager->GetImeTargetIndex() >= 0, c.target) << c.name;
        // The draw measures at the caret it finds, inside the text.
        Draw(box);
        EXPECT_LE(box.caretIndex, box.text.size()) << c.name;
        // Some cases leave a composition open and the box as target. Ending it before the focus is
        // cleared keeps that state out of the next case.
        CInputHandler::OnEndComposition(Composing(u"", 0));
        box.ClearFocus();
    }
}

TEST_F(EditBoxImeTest, CompositionMessagesAreProcessedAndCandidateMessagesAreNot)
{
    std::unique_ptr<CEditBox> box = Make(u"ab");
    // The message is marked as processed before the box sees it, so a false answer proves that the
    // box itself took the mark away. Returns the mark as the box left it.
    const auto processed = [&](std::uint32_t type)
    {
        // Relies on the order of the message numbers: the composition messages come up to
        // MSG_IME_ENDCOMPOSITION, the candidate messages after it. The two groups carry different
        // records.
        if (type <= MSG_IME_ENDCOMPOSITION)
        {
            CImeMessage message(type, Composing(u"x", 1));
            message.SetProcessed();
            box->HandleMessage(message);
            return message.IsProcessed();
        }
        CImeMessage message(type, Candidates(2));
        message.SetProcessed();
        box->HandleMessage(message);
        return message.IsProcessed();
    };
    EXPECT_TRUE(processed(MSG_IME_STARTCOMPOSITION));
    EXPECT_TRUE(processed(MSG_IME_COMPOSITION));
    EXPECT_FALSE(processed(MSG_IME_OPENCANDIDATE));
    EXPECT_FALSE(processed(MSG_IME_CHANGECANDIDATE));
    EXPECT_FALSE(processed(MSG_IME_CLOSECANDIDATE));
    EXPECT_EQ(box->GetCandidates().size(), 2u) << "without a list the candidates are kept";
    EXPECT_TRUE(processed(MSG_IME_ENDCOMPOSITION));
    EXPECT_FALSE(box->IsComposing());
    // -1 stands for no composition; 0 would be a valid start.
    EXPECT_EQ(box->GetCompositionStart(), -1);
}

TEST_F(EditBoxImeTest, TheCompositionIsHighlightedOverItsCharacters)
{
    CEditBox& box = Focused(u"abcd", 2);
    // Left alignment puts the first character at x 0, so an index times 8 is its pixel position.
    box.SetHorizontalAlignment(CEditBox::ALIGN_LEFT);
    CInputHandler::OnStartComposition(Composing(u"", 0));
    CInputHandler::OnComposition(Composing(u"xy", 1));
    const std::vector<std::string> calls = Draw(box);
    // The composition's two characters start 16 pixels in; the caret stands after its first character.
    const std::vector<std::string> fills = Only(calls, {"DrawRect", "Color 780000C8"});
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[0], "Color 780000C8");
    EXPECT_EQ(fills[1], "DrawRect 16 0 16 20");
    EXPECT_EQ(fills[2], "DrawRect 24 0 1 20");
    EXPECT_EQ(box.GetCompositionRect(), CScreenRect(16, 0, 16, 20));
}

// Checks the order in which places are tried: above the box, below it, to its left, to its right.
// Above, the first box gives 300 - 180 + 2 = 122. The second would start at 100 - 180, off the
// screen, so its list goes below: 100 + 20 + 2 = 122.
TEST_F(EditBoxImeTest, CandidateListsOpenWhereTheyFit)
{
    MakeTemplate();
    struct SCase
    {
        CScreenPoint box;
        std::int32_t height;
        std::int32_t width;
        CScreenPoint expected;
    };
    // Nine rows of 20 and a list 20 + 16 + 10 = 46 wide, on the 800 x 600 screen; shown at 2, 2 from its place.
    const SCase cases[] = {
        {{100, 300}, 20, 100, {102, 122}}, // above
        {{100, 100}, 20, 100, {102, 122}}, // not above: below
        {{100, 150}, 300, 100, {56, 212}}, // neither: left of the box
        {{20, 150}, 300, 100, {122, 212}}, // no room on the left: right of it
        {{20, 150}, 300, 740, {739, 212}}, // past the right edge: shifted back by half the list
        {{20, 150}, 300, 770, {756, 212}}, // still past it: against the edge
    };
    // The 300 high boxes fit no list above (150 - 180) or below (450 + 180 = 630). Beside the box
    // the list is centred on it: 150 + 150 - 90 + 2 = 212. On the left x is 100 - 46 + 2 = 56. At
    // width 740 the right place, 760, would end at 806, so half the list comes off: 760 - 23 + 2 =
    // 739. At width 770, 790 - 23 = 767 still ends at 813, so it becomes 800 - 46 + 2 = 756.
    for (const SCase& c : cases)
    {
        m_boxes.clear();
        m_boxes.push_back(Make(u"ab", c.width, c.height));
        CEditBox& box = *m_boxes.back();
        box.SetPosition(c.box.x, c.box.y);
        box.Create();
        ASSERT_NE(box.GetCandidateList(), nullptr);
        // This box is created but not given the focus, so the composition and the message go to it
        // directly, not through the input handler.
        box.StartComposition(false, u"", 0);
        CImeMessage open(MSG_IME_OPENCANDIDATE, Candidates(12));
        box.HandleMessage(open);
        CListBox& list = *box.GetCandidateList();
        EXPECT_EQ(list.GetRect(), CScreenRect(0, 0, 46, 180)) << c.box.x << " " << c.box.y;
        EXPECT_EQ(list.GetPosition(), c.expected) << c.box.x << " " << c.box.y << " " << c.width;
        EXPECT_TRUE(list.IsVisible());
        EXPECT_EQ(box.GetOptions() & CEditBox::kOptionCandidatesShown, CEditBox::kOptionCandidatesShown);
    }
}

TEST_F(EditBoxImeTest, TwentyCandidatesOnPagesOfNineMakeAListOfNineRowsHigh)
{
    MakeTemplate();
    CEditBox& box = Focused(u"ab", 2);
    ASSERT_NE(box.GetCandidateList(), nullptr);
    EXPECT_EQ(box.GetCandidateList()->GetWindowName(), "eb_CandidateList");
    EXPECT_FALSE(box.GetCandidateList()->IsVisible());
    CInputHandler::OnStartComposition(Composing(u"c", 1));
    CInputHandler::OnOpenCandidate(Candidates(20, 9, 0));
    CListBox& list = *box.GetCandidateList();
    // Height is a page of rows, 9 * 20, not all twenty candidates; the rest are reached by the
    // slider. The sign of the height does not matter here.
    EXPECT_EQ(std::abs(list.GetRect().Height()), 180);
    // The list's user value carries the page size.
    EXPECT_EQ(list.GetUserValue(), 9);
    EXPECT_EQ(list.GetRowCount(), 20);
    EXPECT_EQ(CandidateText(list, 0), u"ca");
    EXPECT_EQ(CandidateText(list, 19), u"ct");
    EXPECT_EQ(RowColour(list, 0), kSelectedColour);
    EXPECT_EQ(RowColour(list, 1), kNormalColour);
    CSlider* slider = list.GetVerticalSlider();
    ASSERT_NE(slider, nullptr);
    // The slider starts behind the text: 16 pixels for two characters plus 10 is 26, and its own
    // 20 make the list 46 wide.
    EXPECT_EQ(slider->GetPosition().x, 26);
    EXPECT_EQ(std::abs(slider->GetRect().Height()), 180);
    EXPECT_TRUE(slider->IsVisible());

    // Highlighting another row makes the previous one again from its normal template, with its text.
    CInputHandler::OnChangeCandidate(Candidates(20, 9, 4));
    EXPECT_EQ(box.GetHighlightedRow(), 4);
    // Sends the row that is already highlighted once more; the later move to row 6 must still find
    // row 4 as the one to restore.
    CImeMessage again(MSG_IME_CHANGECANDIDATE, Candidates(20, 9, 4));
    box.HandleMessage(again);
    box.HighlightCandidate(6);
    EXPECT_EQ(RowColour(list, 4), kNormalColour);
    EXPECT_EQ(CandidateText(list, 4), u"ce");
    EXPECT_EQ(RowColour(list, 6), kSelectedColour);
    EXPECT_EQ(CandidateText(list, 6), u"cg");

    // A short list is padded with empty rows to its height; the closing message hides it.
    CInputHandler::OnOpenCandidate(Candidates(3, 9, -1));
    // Three rows of 20 are 60 high, just what the slider's buttons need, so no empty row is added
    // to these three.
    EXPECT_EQ(list.GetRowCount(), 3);
    CInputHandler::OnCloseCandidate(Candidates(0));
    EXPECT_FALSE(list.IsVisible());
    EXPECT_EQ(box.GetOptions() & CEditBox::kOptionCandidatesShown, 0);
}

TEST_F(EditBoxImeTest, AShortPageIsPaddedToTheSlidersHeight)
{
    MakeTemplate();
    CEditBox& box = Focused(u"", 0);
    CInputHandler::OnStartComposition(Composing(u"c", 1));
    // Two rows would be 40 high; the slider's buttons need 60, which holds three rows.
    CInputHandler::OnOpenCandidate(Candidates(2, 2));
    CListBox& list = *box.GetCandidateList();
    EXPECT_EQ(std::abs(list.GetRect().Height()), 60);
    EXPECT_EQ(list.GetRowCount(), 3);
    EXPECT_EQ(CandidateText(list, 2), u"");
}

// A template without height has no rows to pad with.
TEST_F(EditBoxImeTest, ACandidateTemplateOfHeightZeroPadsNothing)
{
    MakeTemplate(0);
    CEditBox& box = Focused(u"", 0);
    CInputHandler::OnStartComposition(Composing(u"c", 1));
    CInputHandler::OnOpenCandidate(Candidates(2, 9));
    CListBox& list = *box.GetCandidateList();
    // Two rows of height 0 add up to nothing, so the slider's 60 pixels alone decide the height,
    // and the row count stays at the two candidates.
    EXPECT_EQ(std::abs(list.GetRect().Height()), 60) << "the slider's buttons";
    EXPECT_EQ(list.GetRowCount(), 2);
}

// Without a selection the rows take turns: even rows use the normal template, odd ones the
// alternate. The selected template moves to row 2 and must not be mistaken for the alternate one.
TEST_F(EditBoxImeTest, AlternateRowsTakeTheSecondTemplate)
{
    MakeTemplate(20, true);
    CEditBox& box = Focused(u"", 0);
    CInputHandler::OnStartComposition(Composing(u"c", 1));
    CInputHandler::OnOpenCandidate(Candidates(4, 9));
    CListBox& list = *box.GetCandidateList();
    EXPECT_EQ(RowColour(list, 0), kNormalColour);
    EXPECT_EQ(RowColour(list, 1), 0xFF204040u);
    EXPECT_EQ(RowColour(list, 2), kNormalColour);
}

// A click just records the candidate; the request goes out when the box handles the start of the
// next draw pass.
TEST_F(EditBoxImeTest, AClickedCandidateGoesToTheInputMethodAtTheNextDrawPass)
{
    MakeTemplate();
    CEditBox& box = Focused(u"ab", 2);
    CInputHandler::OnStartComposition(Composing(u"c", 1));
    CInputHandler::OnOpenCandidate(Candidates(9));
    m_ime.calls.clear();
    CListBox& list = *box.GetCandidateList();
    // Row 12 lies beyond the nine candidates, so the click must leave nothing pending.
    list.CellPressed.emit(CScreenPoint(0, 12));
    EXPECT_EQ(box.GetPendingCandidate(), -1) << "a padding row is no candidate";
    list.CellPressed.emit(CScreenPoint(0, 3));
    EXPECT_EQ(box.GetPendingCandidate(), 3);
    EXPECT_TRUE(Requests().empty());
    CRenderData context(&m_renderer, nullptr, nullptr, 0, 0);
    CDrawMessage begin(MSG_DRAWBEGIN, &context);
    box.HandleMessage(begin);
    // The choice has to reach the input method before the list is closed.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"select 3", "close 0"}));
    EXPECT_EQ(box.GetPendingCandidate(), -1);
    // The pending candidate was reset to -1 by the first pass, so a second pass sends nothing and
    // the count stays at two.
    box.HandleMessage(begin);
    EXPECT_EQ(Requests().size(), 2u);
}

TEST_F(EditBoxImeTest, TheFocusStaysWhileTheListIsShownAndCompletesTheCompositionWithout)
{
    MakeTemplate();
    CEditBox& box = Focused(u"ab", 2);
    CInputHandler::OnStartComposition(Composing(u"c", 1));
    CInputHandler::OnComposition(Composing(u"c", 1));
    CInputHandler::OnOpenCandidate(Candidates(3));
    // Cleared just before the step under test, so that the requests compared afterwards come from
    // the focus change alone.
    m_ime.calls.clear();
    box.ClearFocus();
    EXPECT_EQ(g_pWindowManager->GetFocusIndex() >= 0, true) << "refused while the list is shown";
    EXPECT_TRUE(box.IsEditing());
    EXPECT_TRUE(Requests().empty());

    // With the list closed the same ClearFocus succeeds, ends the editing and asks for completion
    // exactly once.
    CInputHandler::OnCloseCandidate(Candidates(0));
    box.ClearFocus();
    EXPECT_LT(g_pWindowManager->GetFocusIndex(), 0);
    EXPECT_FALSE(box.IsEditing());
    EXPECT_EQ(Requests(), (std::vector<std::string>{"complete"}));

    // Hiding the box while composing hides the list and completes the composition too.
    box.SetFocus();
    CInputHandler::OnStartComposition(Composing(u"d", 1));
    CInputHandler::OnOpenCandidate(Candidates(3));
    m_ime.calls.clear();
    // Here the candidate list is still open: unlike clearing the focus, hiding the box is not
    // refused because of it.
    box.SetVisible(false);
    EXPECT_FALSE(box.GetCandidateList()->IsVisible());
    EXPECT_EQ(Requests(), (std::vector<std::string>{"complete"}));
}

TEST_F(EditBoxImeTest, TheTemplatesDestructionLeavesTheBoxWithoutOne)
{
    MakeTemplate();
    CEditBox& box = Focused(u"ab", 2);
    EXPECT_EQ(box.GetCandidateTemplate(), m_template.get());
    // Destroy comes before the object is freed, so the box can drop its pointer while the template
    // still exists; the reset below then leaves nothing dangling.
    m_template->Destroy();
    EXPECT_EQ(box.GetCandidateTemplate(), nullptr);
    m_template.reset();
    // A new template makes a new list; the list that was shown is filled and shown again.
    MakeTemplate();
    // The candidates arrive before the box has been given the new template, so it must hold on to
    // them until a list can be made.
    box.StartComposition(false, u"", 0);
    CImeMessage open(MSG_IME_OPENCANDIDATE, Candidates(3));
    box.HandleMessage(open);
    // The box was created before this template, so it is handed over explicitly. That alone must
    // build the list, fill it with the kept candidates and show it, with no further message.
    box.SetCandidateTemplate(m_template.get());
    ASSERT_NE(box.GetCandidateList(), nullptr);
    EXPECT_TRUE(box.GetCandidateList()->IsVisible());
    EXPECT_EQ(CandidateText(*box.GetCandidateList(), 2), u"cc");
}
} // namespace
