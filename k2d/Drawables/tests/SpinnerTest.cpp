/*
 * Drives a number spinner through its two step buttons, its edit box, saved records and a
 * definitions file, and checks the value, the shown text and the signals that come out. Spinners
 * come from the class's creator with a range from 0, or from a record built in memory. Signals of
 * the first kind land in the fixture's shared log, so a test clears the log before a step whose
 * signals it compares. Typed text is only reported at first and becomes the value on Enter, while
 * a button changes the value at once.
 */
#include "EditBoxFixture.h"

#include "Button.h"
#include "Spinner.h"
#include "Static.h"

#include <limits>

using namespace NK2dLib;

namespace
{
// Spinners made by the factory's creator and wired by their create message; their signals go to the log as
// "increased 3", "decreased 3" and "changed 3".
class SpinnerTest : public EditBoxFixture
{
protected:
    // From 0 to the highest value.
    std::unique_ptr<CSpinner> Make(std::int32_t highest, bool wrap = false, const char* name = "sp")
    {
        // The creator returns a base pointer that the caller owns, so it goes into the smart
        // pointer at once.
        std::unique_ptr<CSpinner> spinner(static_cast<CSpinner*>(CSpinner::CreateInstance(name, nullptr)));
        EXPECT_NE(spinner, nullptr);
        // EXPECT_NE does not end the function, and an ASSERT cannot be used in one that returns a
        // value, so null is handed back here before anything touches it.
        if (!spinner)
            return spinner;
        // The range and the flags follow the reset, so nothing it puts back can override them.
        spinner->ResetProperties();
        spinner->SetMaximum(highest);
        spinner->SetFlags(wrap ? CSpinner::kFlagWrapAround : 0);
        // Connected before the create message, so a signal sent while the spinner sets itself up
        // would show in the log too.
        Watch(*spinner);
        spinner->Create();
        return spinner;
    }
    // The lambdas hold this fixture's pointer, so a watched spinner must not signal after the
    // fixture is gone; the tests keep theirs in locals, which end first.
    void Watch(CSpinner& spinner)
    {
        spinner.Increased.connect([this](int v) { signals.push_back("increased " + std::to_string(v)); });
        spinner.Decreased.connect([this](int v) { signals.push_back("decreased " + std::to_string(v)); });
        spinner.ValueChanged.connect([this](int v) { signals.push_back("changed " + std::to_string(v)); });
    }
    // Builds the bytes and the stream for the same version, since both the layout and the reader
    // depend on it. The result is null when loading fails, so callers assert on it, and it is not
    // watched: its signals do not reach the log.
    std::unique_ptr<CSpinner> LoadRecord(const SSpinnerRecord& record, std::uint32_t version, const char* name = "sp")
    {
        CMemoryChunkStream in(Record(WriteSpinnerRecord(record, version, name), version, 100, 20), version);
        std::unique_ptr<CSpinner> spinner(static_cast<CSpinner*>(CSpinner::LoadInstance(name, nullptr, &in)));
        if (spinner)
        {
            EXPECT_EQ(in.Remaining(), 0u) << "every element is read";
        }
        return spinner;
    }
};

// One step sends exactly one signal, carrying the value after the step. A step blocked at an end
// still sends it, and "changed" does not appear even though the text is rewritten.
TEST_F(SpinnerTest, StepsStopAtTheEndsOrWrapAround)
{
    struct SCase
    {
        const char* name;
        bool wrap;
        std::int32_t start;
        bool increase;
        std::int32_t expected;
        const char* signal;
    };
    // All cases use the range 0 to 10. With wrapping, 10 plus one step gives 0 and the signal says
    // 0, not 11 or 10.
    const SCase cases[] = {
        {"up at the highest stays and still says so", false, 10, true, 10, "increased 10"},
        {"down at the lowest stays", false, 0, false, 0, "decreased 0"},
        {"up inside the range", false, 4, true, 5, "increased 5"},
        {"up at the highest wraps to the lowest", true, 10, true, 0, "increased 0"},
        {"down at the lowest wraps to the highest", true, 0, false, 10, "decreased 10"},
        {"down inside the range with wrapping", true, 4, false, 3, "decreased 3"},
    };
    for (const SCase& c : cases)
    {
        // The log is shared by all rounds, so the signal of the previous case has to go before the
        // new spinner is made.
        signals.clear();
        std::unique_ptr<CSpinner> spinner = Make(10, c.wrap);
        spinner->SetValue(c.start);
        EXPECT_TRUE(signals.empty()) << "setting the value says nothing";
        if (c.increase)
            spinner->Increase();
        else
            spinner->Decrease();
        EXPECT_EQ(spinner->GetValue(), c.expected) << c.name;
        // Decimal digits are plain ASCII, so widening them one by one gives the UTF-16 text the
        // edit box should hold.
        const std::string shown = std::to_string(c.expected);
        EXPECT_EQ(spinner->GetEditBox()->text, std::u16string(shown.begin(), shown.end())) << c.name;
        EXPECT_EQ(signals, (std::vector<std::string>{c.signal})) << c.name;
    }
    std::unique_ptr<CSpinner> spinner = Make(10);
    // SetValue clamps whatever the flags of a step would do: -5 becomes 0 and 99 becomes 10.
    spinner->SetValue(-5);
    EXPECT_EQ(spinner->GetValue(), 0);
    spinner->SetValue(99);
    EXPECT_EQ(spinner->GetValue(), 10);
}

TEST_F(SpinnerTest, TypedDigitsAreReportedAndEnterStoresThemInRange)
{
    std::unique_ptr<CSpinner> spinner = Make(50);
    CEditBox& edit = *spinner->GetEditBox();
    EXPECT_EQ(edit.refusedChars, CEditBox::GetNonNumericChars());
    spinner->SetValue(0);
    // SetValue(0) has put a "0" into the box; without emptying it and moving the caret back, the
    // typed digits would join that zero.
    edit.text.clear();
    edit.caretIndex = 0;
    Focus(edit, true);
    Type(edit, "1a2x3");
    EXPECT_EQ(edit.text, u"123");
    // Five keys give three signals, because the refused a and x change nothing. The reported
    // number is the raw one: 123 is announced although the highest value is 50.
    EXPECT_EQ(signals, (std::vector<std::string>{"changed 1", "changed 12", "changed 123"}));
    EXPECT_EQ(spinner->GetValue(), 0) << "typing stores nothing";
    signals.clear();
    // Enter parses "123", clamps it to 50, writes "50" back into the box and sends a single signal
    // with the stored value.
    Key(edit, 0x0D);
    EXPECT_EQ(spinner->GetValue(), 50);
    EXPECT_EQ(edit.text, u"50");
    EXPECT_EQ(signals, (std::vector<std::string>{"changed 50"}));
}

// The edit box takes as many digits as are typed; the number they make is held at the 32-bit limits.
TEST_F(SpinnerTest, AThirtyDigitNumberSaturatesAndIsClampedIntoTheRange)
{
    std::unique_ptr<CSpinner> spinner = Make(50);
    CEditBox& edit = *spinner->GetEditBox();
    Focus(edit, true);
    // Assigning the text directly sends no signal. These 29 digits plus the typed zero make
    // thirty, and only that last key is reported.
    edit.text = u"12345678901234567890123456789";
    edit.caretIndex = static_cast<std::uint32_t>(edit.text.size());
    Type(edit, "0");
    EXPECT_EQ(signals, (std::vector<std::string>{"changed " + std::to_string(std::numeric_limits<int>::max())}));
    signals.clear();
    // Two limits apply in turn: parsing stops at 2147483647, then storing brings that down to the
    // highest value, 50.
    Key(edit, 0x0D);
    EXPECT_EQ(spinner->GetValue(), 50);
    EXPECT_EQ(signals, (std::vector<std::string>{"changed 50"}));

    struct SCase
    {
        std::u16string text;
        std::int32_t value;
    };
    // Leading blanks are skipped, one sign is accepted and parsing ends at the first character
    // that is no digit, so "  42x" gives 42. Text without a leading number gives 0. 2147483648 is
    // one past the largest value and is held there, while -2147483648 still fits exactly.
    const SCase cases[] = {
        {u"", 0},
        {u"abc", 0},
        {u"  42x", 42},
        {u"\t-17", -17},
        {u"+8", 8},
        {u"2147483647", std::numeric_limits<std::int32_t>::max()},
        {u"2147483648", std::numeric_limits<std::int32_t>::max()},
        {u"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {u"-999999999999999999999999999999", std::numeric_limits<std::int32_t>::min()},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CSpinner::ParseValue(c.text), c.value) << std::string(c.text.begin(), c.text.end());
}

// The timer advances by the milliseconds given, so each threshold is tested just before and
// exactly on it: nothing at 999, a step at 1000, nothing at 1199, then steps at 1200 and 1400.
TEST_F(SpinnerTest, HoldingAButtonRepeatsAfterASecondAndThenEveryFifthOfOne)
{
    std::unique_ptr<CSpinner> spinner = Make(10);
    CButton& button = *spinner->GetIncreaseButton();
    CMouseMessage enter(MSG_MOUSEENTER, 0, 0, 0, 0, 0, 0, 1);
    button.HandleMessage(enter);
    CMouseMessage down(MSG_BUTTONDOWN, 1, 0, 0, 0, 0, 0, 1);
    button.HandleMessage(down);
    m_timers.Update(999);
    EXPECT_EQ(spinner->GetValue(), 0);
    m_timers.Update(1);
    EXPECT_EQ(spinner->GetValue(), 1);
    m_timers.Update(199);
    EXPECT_EQ(spinner->GetValue(), 1);
    m_timers.Update(1);
    EXPECT_EQ(spinner->GetValue(), 2);
    m_timers.Update(200);
    EXPECT_EQ(spinner->GetValue(), 3);
    // The release does two things: it steps from 3 to 4 and it ends the repeat, which is why
    // another 5000 milliseconds leave the value alone.
    CMouseMessage up(MSG_BUTTONUP, 1, 0, 0, 0, 0, 0, 1);
    button.HandleMessage(up);
    EXPECT_EQ(spinner->GetValue(), 4) << "the release steps once more";
    m_timers.Update(5000);
    EXPECT_EQ(spinner->GetValue(), 4);
    // The decrease button steps down.
    CButton& back = *spinner->GetDecreaseButton();
    // Without timer time between press and release only the release steps, so 4 becomes 3.
    back.HandleMessage(enter);
    back.HandleMessage(down);
    back.HandleMessage(up);
    EXPECT_EQ(spinner->GetValue(), 3);
    EXPECT_EQ(signals.back(), "decreased 3");
}

TEST_F(SpinnerTest, RecordsInBothElementOrders)
{
    // The four numbers of an element are x, y, width and height. Each value differs from a new
    // spinner's, so a field read from the wrong place shows up.
    SSpinnerRecord record;
    record.lowest = 2;
    record.highest = 30;
    record.flags = CSpinner::kFlagWrapAround;
    record.decrease = {0, 0, 20, 20};
    record.edit = {20, 0, 60, 24};
    record.increase = {80, 2, 20, 20};
    record.background = {0, 0, 300, 300};
    record.editRecord.maxLength = 4;
    // The versions lie on both sides of 7, where the layout changes: 13 and 7 are read one way, 6
    // and 3 the other.
    for (std::uint32_t version : {13u, 7u, 6u, 3u})
    {
        std::unique_ptr<CSpinner> spinner = LoadRecord(record, version);
        ASSERT_NE(spinner, nullptr) << version;
        EXPECT_EQ(spinner->GetLowest(), 2);
        EXPECT_EQ(spinner->GetHighest(), 30);
        EXPECT_EQ(spinner->GetFlags(), CSpinner::kFlagWrapAround);
        ASSERT_NE(spinner->GetDecreaseButton(), nullptr);
        ASSERT_NE(spinner->GetIncreaseButton(), nullptr);
        ASSERT_NE(spinner->GetEditBox(), nullptr);
        ASSERT_NE(spinner->GetBackground(), nullptr);
        // Element names are the spinner's own name plus a fixed suffix, so they follow the name
        // passed to the loader.
        EXPECT_EQ(spinner->GetDecreaseButton()->GetWindowName(), "sp_bde");
        EXPECT_EQ(spinner->GetIncreaseButton()->GetWindowName(), "sp_bin");
        EXPECT_EQ(spinner->GetEditBox()->GetWindowName(), "sp_eb");
        // This comes from the edit box's nested record, so it is right only if the elements before
        // it were read in the order of this version.
        EXPECT_EQ(spinner->GetEditBox()->maxLength, 4u);
        EXPECT_EQ(spinner->GetIncreaseButton()->GetPosition(), CScreenPoint(80, 2));
        EXPECT_EQ(spinner->GetBackground()->GetWindowName(), "sp_back");
        // Before version 7 the background is a new static, not the file's.
        EXPECT_EQ(spinner->GetBackground()->GetRect().Width(), version >= 7 ? 300 : 0) << version;
        // The background does not count: 80 + 20 wide, 24 high.
        spinner->FitToElements();
        EXPECT_EQ(spinner->GetRect(), CScreenRect(0, 0, 100, 24));
        // Only success is checked here. The temporary stream lives until the end of the full
        // expression, long enough for the save.
        EXPECT_TRUE(spinner->Save(*std::make_unique<CMemoryChunkStream>()));
    }

    // A highest value below the lowest keeps the one there was.
    SSpinnerRecord inverted = record;
    inverted.lowest = 5;
    inverted.highest = 3;
    std::unique_ptr<CSpinner> spinner = LoadRecord(inverted, 13);
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->GetLowest(), 5);
    // 3 is below the lowest value 5 and is dropped, leaving the 0 the spinner had before the
    // record was read.
    EXPECT_EQ(spinner->GetHighest(), 0);
    SSpinnerRecord negative = record;
    negative.lowest = -4;
    spinner = LoadRecord(negative, 13);
    EXPECT_EQ(spinner->GetLowest(), 0) << "a negative lowest value is not taken";
}

// A spinner whose elements are only partly read is not handed out; the loader returns null, so the
// caller has nothing to delete.
TEST_F(SpinnerTest, AFileThatEndsInsideTheElementsIsRefused)
{
    std::vector<std::uint8_t> bytes = Record(WriteSpinnerRecord(SSpinnerRecord(), 13, "sp"), 13, 100, 20);
    // One cut falls near the end and one much further in. The sizes are unsigned, so the record
    // must stay longer than 1500 bytes.
    for (std::size_t cut : {bytes.size() - 10, bytes.size() - 1500})
    {
        CMemoryChunkStream in(
            std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)), 13);
        EXPECT_EQ(CSpinner::LoadInstance("sp", nullptr, &in), nullptr) << cut;
    }
}

TEST_F(SpinnerTest, TheDefaultSpinnerComesFromTheSpinnerDefinitions)
{
    // The number in each section name becomes the definition id of its element: 17, 35 and 34.
    WriteFile("scripts/spinner.ini", "[Button17]\nPos=0 0\nSize=20 20\n[TextBox35]\nPos=20 0\nSize=60 20\n"
                                     "[Button34]\nPos=80 0\nSize=20 22\n");
    CSpinner spinner("default", nullptr, -1);
    // The path given is not used for this spinner; its elements come from scripts/spinner.ini.
    ASSERT_TRUE(spinner.LoadProperties("ignored.ini"));
    // This position is not in the definitions, which place only the elements.
    EXPECT_EQ(spinner.GetPosition(), CScreenPoint(100, 100));
    ASSERT_NE(spinner.GetDecreaseButton(), nullptr);
    ASSERT_NE(spinner.GetEditBox(), nullptr);
    ASSERT_NE(spinner.GetIncreaseButton(), nullptr);
    EXPECT_EQ(spinner.GetBackground(), nullptr);
    // Here the names are fixed and do not start with the spinner's name, unlike those of a loaded
    // spinner.
    EXPECT_EQ(spinner.GetDecreaseButton()->GetWindowName(), "b00_sadfasd");
    EXPECT_EQ(spinner.GetEditBox()->GetWindowName(), "b01_sadsdfgsdfgd");
    EXPECT_EQ(spinner.GetIncreaseButton()->GetWindowName(), "b023_s34gsdfgsd");
    EXPECT_EQ(spinner.GetDecreaseButton()->GetDefinitionId(), 17);
    EXPECT_EQ(spinner.GetEditBox()->GetDefinitionId(), 35);
    EXPECT_EQ(spinner.GetIncreaseButton()->GetDefinitionId(), 34);
    EXPECT_EQ(spinner.GetEditBox()->GetPosition(), CScreenPoint(20, 0));
    EXPECT_EQ(spinner.GetLowest(), 0);
    EXPECT_EQ(spinner.GetHighest(), 50);
    EXPECT_EQ(spinner.GetEditBox()->text, u"0");
    // The width is 80 + 20 from the right button, the height 22 from that button, the tallest
    // element.
    EXPECT_EQ(spinner.GetRect(), CScreenRect(0, 0, 100, 22));
}

TEST_F(SpinnerTest, CopiesTakeTheRangeTheValueAndTheElements)
{
    std::unique_ptr<CSpinner> source = Make(40);
    source->SetValue(33);
    source->GetEditBox()->maxLength = 3;
    // The target gets no range of its own before the copy, so 40 can only have come from the
    // source.
    std::unique_ptr<CSpinner> target(static_cast<CSpinner*>(CSpinner::CreateInstance("copy", nullptr)));
    ASSERT_NE(target, nullptr);
    source->CopyTo(target.get());
    EXPECT_EQ(target->GetHighest(), 40);
    EXPECT_EQ(target->GetValue(), 33);
    EXPECT_EQ(target->GetEditBox()->maxLength, 3u);
    EXPECT_EQ(target->GetEditBox()->text, u"33");
}

TEST_F(SpinnerTest, TheFactoryMakesSpinners)
{
    std::unique_ptr<CDrawable> made(g_pDrawableFactory->CreateDrawable("CSpinner", "made", nullptr));
    // Only a view for the checks; the smart pointer above stays the owner. The cast gives null if
    // the factory made another class.
    auto* spinner = dynamic_cast<CSpinner*>(made.get());
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->GetClassName(), "CSpinner");
    EXPECT_NE(spinner->GetBackground(), nullptr);
    EXPECT_TRUE(made->IsFactoryCreated());
}
} // namespace
