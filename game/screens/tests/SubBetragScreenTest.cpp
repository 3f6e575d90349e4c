// The amount entry of a parchment: its binding to the parchment's controls, the range, the steps of its buttons
// (held ones repeat), what the player types, the limits of 32 bits and a parchment without some of its controls.

#include "ScreenTestKit.h"

#include "Button.h"
#include "ControlRecords.h"
#include "EditBox.h"
#include "SubBetragScreen.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;
using NScreenKit::Plain;

namespace
{
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// A test calls OpenParchment first and Entry second, because Bind takes its controls from the
// parchment that is open by then. Text, TypeIntoBox, ClearBox and Enabled go through m_entry to
// its controls without a null check, so they fit only an entry that got the box and both buttons.
class SubBetragScreenTest : public ScreenTestKit
{
protected:
    void TearDown() override
    {
        // The entry goes before the parchment whose controls it was bound to. Some tests have
        // closed the parchment themselves, so the Close below may be its second. The empty frame
        // then lets closed drawables go before the kit itself is torn down.
        m_entry.reset();
        if (m_parchment)
            m_parchment->Close();
        m_parchment.reset();
        Frame(0);
        ScreenTestKit::TearDown();
    }

    // The parchment with the entry's three controls, less those named; a control may come as another class.
    void OpenParchment(const std::vector<std::string>& without = {}, const std::string& editClass = "CEditBox")
    {
        SScreenDrawable parchment = Plain("CScreen", "Parchment", {0, 0, 400, 300});
        SButtonRecord button;
        SScreenDrawable dec = Plain("CButton", CSubBetragScreen::DecButtonName, {100, 200, 30, 30});
        dec.ownData = WriteButtonRecord(button, 13);
        SScreenDrawable edit = Plain(editClass, CSubBetragScreen::EditName, {140, 200, 120, 30});
        SEditBoxRecord record;
        record.font = NSampleWorld::GameFont(16);
        // The record has to match the class named in the layout: an edit box record for CEditBox,
        // a static one for the only other class used here, CStatic.
        edit.ownData = editClass == "CEditBox" ? WriteEditBoxRecord(record, 13) : WriteStaticRecord();
        SScreenDrawable inc = Plain("CButton", CSubBetragScreen::IncButtonName, {270, 200, 30, 30});
        inc.ownData = WriteButtonRecord(button, 13);
        // A control is left out by its window name. An empty name in the list matches none of the
        // three, so passing "" keeps them all.
        for (const SScreenDrawable& control : {dec, edit, inc})
            if (std::find(without.begin(), without.end(), control.windowName) == without.end())
                parchment.children.push_back(control);
        WriteLayout("Parchment.screen", parchment);
        m_parchment = std::make_unique<ScreenController>();
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_NE(m_parchment->LoadScreen(nullptr, "Parchment.screen"), nullptr);
    }
    // The entry as the controller makes it, bound to the open parchment.
    CSubBetragScreen& Entry()
    {
        // A second call destroys the entry of the first, so a reference kept from that one must
        // not be used again. The slot is connected after Bind, so m_slots records only what is
        // signalled from then on.
        m_entry = std::make_unique<CSubBetragScreen>();
        m_entry->Init(nullptr);
        m_entry->Bind();
        m_entry->valueChanged.connect(m_slots.Slot("changed"));
        return *m_entry;
    }
    std::u16string Text() const { return m_entry->GetEditBox()->text; }
    // The player clicks into the box and types; '\n' ends the edit.
    void TypeIntoBox(const std::string& keys)
    {
        // Typing adds to the text already in the box: "42" typed into a box showing 30 gives 3042.
        // Call ClearBox first where a fresh number is meant.
        ClickOn(*m_entry->GetEditBox());
        Type(keys);
    }
    void ClearBox()
    {
        ClickOn(*m_entry->GetEditBox());
        // The caret is put behind the last character so that each key press has one before it to
        // remove. The count is taken once, before the text shrinks: "100" gets three presses. The
        // edit is left open afterwards.
        m_entry->GetEditBox()->caretIndex = static_cast<std::uint32_t>(Text().size());
        for (std::size_t i = Text().size(); i > 0; --i)
        {
            g_pWindowManager->OnKeyDown(8, 1, 0);
            g_pWindowManager->OnKeyUp(8, 1, 0);
        }
    }
    // Gives "dec inc", "dec ", "inc" or "". The space after dec stays when inc is disabled, so an
    // expected text must have it too.
    std::string Enabled() const
    {
        return std::string(m_entry->GetDecButton()->IsEnabled() ? "dec " : "") +
               (m_entry->GetIncButton()->IsEnabled() ? "inc" : "");
    }

    std::unique_ptr<ScreenController> m_parchment;
    std::unique_ptr<CSubBetragScreen> m_entry;
};
} // namespace

TEST_F(SubBetragScreenTest, TheEntryBindsTheParchmentsControlsAndShowsItsAmount)
{
    OpenParchment();
    CSubBetragScreen& entry = Entry();
    EXPECT_EQ(entry.GetScreen(), nullptr) << "no layout of its own";
    EXPECT_EQ(entry.GetStep(), 1);
    EXPECT_EQ(entry.GetMinimum(), 0);
    EXPECT_EQ(entry.GetMaximum(), 0);
    ASSERT_NE(entry.GetIncButton(), nullptr);
    ASSERT_NE(entry.GetDecButton(), nullptr);
    ASSERT_NE(entry.GetEditBox(), nullptr);
    for (CButton* button : {entry.GetIncButton(), entry.GetDecButton()})
    {
        EXPECT_TRUE(button->GetFlags() & CButton::kFlagAutoRepeat);
        EXPECT_EQ(button->GetRepeatDelay(), 70);
    }
    EXPECT_EQ(entry.GetEditBox()->acceptedChars, u"0123456789");
    EXPECT_EQ(Text(), u"0");
    EXPECT_EQ(Enabled(), "") << "the amount stands at both ends of (0, 0)";
    EXPECT_TRUE(m_sink.ControlLines().empty());

    entry.SetEmbedded(7);
    EXPECT_EQ(entry.GetEmbedded(), 7u);
    // The bound of 9 leaves room above the first step, so a button connected twice would show as 2
    // and not be cut back to 1.
    entry.SetRange(0, 9);
    ClickOn(*entry.GetIncButton());
    EXPECT_EQ(entry.GetValue(), 1) << "one step a click, however often the entry was bound";
    EXPECT_EQ(m_slots.Take(), std::vector<std::string>{"changed"});
}

TEST_F(SubBetragScreenTest, TheRangeIsOrderedAndTakesInTheAmount)
{
    OpenParchment();
    CSubBetragScreen& entry = Entry();
    entry.SetValue(12);
    // The bounds come in reversed and are swapped to 3 and 10; the 12 set before then drops to 10.
    entry.SetRange(10, 3);
    EXPECT_EQ(entry.GetMinimum(), 3);
    EXPECT_EQ(entry.GetMaximum(), 10);
    EXPECT_EQ(entry.GetValue(), 10);
    EXPECT_EQ(Text(), u"10");
    EXPECT_EQ(Enabled(), "dec ");
    // SetValue leaves the 1 below the range of 3 to 10; it is the next SetRange that lifts it to
    // 5.
    entry.SetValue(1);
    entry.SetRange(5, 20);
    EXPECT_EQ(entry.GetValue(), 5);
    EXPECT_EQ(Enabled(), "inc");
    EXPECT_TRUE(m_slots.Take().empty()) << "only the buttons signal";
}

TEST_F(SubBetragScreenTest, AStepStopsAtTheBoundAndDisablesItsButton)
{
    OpenParchment();
    CSubBetragScreen& entry = Entry();
    entry.SetRange(0, 10);
    entry.SetStep(5);
    entry.SetValue(8);
    EXPECT_EQ(Enabled(), "dec inc");
    // 8 + 5 would be 13, so the step is cut to 10 and still signals once.
    ClickOn(*entry.GetIncButton());
    EXPECT_EQ(entry.GetValue(), 10);
    EXPECT_EQ(Text(), u"10");
    EXPECT_EQ(Enabled(), "dec ");
    EXPECT_EQ(m_slots.Take(), std::vector<std::string>{"changed"});
    // The amount goes from 10 to 5 to 0, where the button is disabled.
    ClickOn(*entry.GetDecButton());
    ClickOn(*entry.GetDecButton());
    ClickOn(*entry.GetDecButton());
    EXPECT_EQ(entry.GetValue(), 0);
    EXPECT_EQ(Enabled(), "inc");
    EXPECT_EQ(m_slots.Take().size(), 2u) << "the third click met a disabled button";
}

TEST_F(SubBetragScreenTest, WhatThePlayerTypesCountsAtTheEndOfTheEdit)
{
    OpenParchment();
    CSubBetragScreen& entry = Entry();
    entry.SetRange(0, 100);
    entry.SetValue(30);

    TypeIntoBox("4a2");
    EXPECT_EQ(Text(), u"3042") << "only digits";
    ClearBox();
    TypeIntoBox("42");
    EXPECT_EQ(entry.GetValue(), 42) << "read before the edit ended";
    ClearBox();
    // The line end closes the edit, and only then is the typed number brought into the range: 250
    // becomes 100 in the amount and in the box.
    TypeIntoBox("250\n");
    EXPECT_EQ(entry.GetValue(), 100);
    EXPECT_EQ(Text(), u"100");
    EXPECT_EQ(Enabled(), "dec ");

    ClearBox();
    TypeIntoBox("\n");
    EXPECT_EQ(entry.GetValue(), 100) << "an empty text keeps the amount";
    EXPECT_EQ(Text(), u"100") << "and shows it again";

    ClearBox();
    TypeIntoBox("7\n");
    EXPECT_EQ(entry.GetValue(), 7);
    EXPECT_EQ(Enabled(), "dec inc") << "the buttons follow a typed amount";
    EXPECT_TRUE(m_slots.Take().empty()) << "typing does not signal";
}

TEST_F(SubBetragScreenTest, ASetAmountIsKeptOutsideTheRangeAndATypedOneIsRead)
{
    OpenParchment();
    CSubBetragScreen& entry = Entry();
    entry.SetRange(50, 100);
    entry.SetValue(500);
    EXPECT_EQ(entry.GetValue(), 500);
    EXPECT_EQ(Text(), u"500");
    // A button is disabled when the amount stands exactly at its bound, not when it lies past it,
    // so 500 over a maximum of 100 leaves both enabled.
    EXPECT_EQ(Enabled(), "dec inc");
    ClearBox();
    TypeIntoBox("42");
    EXPECT_EQ(entry.GetValue(), 42) << "outside the range, not yet ended";
}

TEST_F(SubBetragScreenTest, AHeldButtonRepeatsEverySeventyMilliseconds)
{
    OpenParchment();
    CSubBetragScreen& entry = Entry();
    entry.SetRange(0, 1000);
    // The button is held from here to the Release. The first repeat comes after 1000 ms, the next
    // ones every 70 ms: 1 at 1000, 4 at 1210, still 4 at 1279 and 5 at 1280.
    Press(Middle(*entry.GetIncButton()));
    Frame(999);
    EXPECT_EQ(entry.GetValue(), 0) << "the repeat waits for its start";
    Frame(1);
    EXPECT_EQ(entry.GetValue(), 1);
    for (int k = 0; k < 3; ++k)
        Frame(70);
    EXPECT_EQ(entry.GetValue(), 4);
    Frame(69);
    EXPECT_EQ(entry.GetValue(), 4);
    Frame(1);
    EXPECT_EQ(entry.GetValue(), 5);
    Release(Middle(*entry.GetIncButton()));
    EXPECT_EQ(entry.GetValue(), 6) << "the release is a click";
    Frame(500);
    EXPECT_EQ(entry.GetValue(), 6);
    // Five repeats and the click of the release, each with its own signal.
    EXPECT_EQ(m_slots.Take().size(), 6u);
}

TEST_F(SubBetragScreenTest, NumbersBeyondThirtyTwoBitsReadAsTheLimitAndStepsDoNotOverflow)
{
    // Signs, blanks and letters can be tried only on ReadNumber itself, since the box takes
    // nothing but digits. Leading blanks are skipped and reading stops at the first character that
    // is no digit, so "  12x" gives 12; without a single digit the read fails.
    const struct
    {
        const char16_t* text;
        bool read;
        std::int32_t number;
    } cases[] = {
        {u"", false, 0},
        {u"abc", false, 0},
        {u"-", false, 0},
        {u"  12x", true, 12},
        {u"+7", true, 7},
        {u"-5", true, -5},
        {u"2147483647", true, kMax},
        {u"2147483648", true, kMax},
        {u"99999999999", true, kMax},
        {u"-2147483648", true, kMin},
        {u"-99999999999", true, kMin},
    };
    for (const auto& c : cases)
    {
        std::int32_t number = 0;
        EXPECT_EQ(CSubBetragScreen::ReadNumber(c.text, number), c.read) << "case " << &c - cases;
        // The number is compared only after a successful read; what a failed one leaves in it is
        // not laid down here.
        if (c.read)
        {
            EXPECT_EQ(number, c.number);
        }
    }

    OpenParchment();
    CSubBetragScreen& entry = Entry();
    entry.SetRange(0, 100);
    // The digits join the 0 already shown, which leaves the number beyond the limit. While the
    // edit is open GetValue gives the 32-bit limit, even above the range; the line end brings it
    // down to 100.
    TypeIntoBox("99999999999");
    EXPECT_EQ(entry.GetValue(), kMax);
    Type("\n");
    EXPECT_EQ(entry.GetValue(), 100);

    entry.SetRange(0, kMax);
    entry.SetValue(2147483640);
    entry.SetStep(100);
    // 2147483640 + 100 lies 93 above the largest 32-bit number. Signed overflow is undefined in
    // C++, so the step must find the bound without forming that sum in 32 bits.
    ClickOn(*entry.GetIncButton());
    EXPECT_EQ(entry.GetValue(), kMax);
    EXPECT_EQ(Text(), u"2147483647");
    EXPECT_EQ(Enabled(), "dec ");

    entry.SetRange(kMin, 0);
    entry.SetValue(kMin + 5);
    // The step is still 100 and only 5 are left above the lowest number, so this is the same limit
    // from the other side.
    ClickOn(*entry.GetDecButton());
    EXPECT_EQ(entry.GetValue(), kMin);
    EXPECT_EQ(Text(), u"-2147483648");
}

// Each control missing in turn, and the edit box as another class: the entry names what it did not get, and its
// setters, its buttons and its close run on what it has.
TEST_F(SubBetragScreenTest, AParchmentWithoutAControlIsReportedAndStillWorks)
{
    const struct
    {
        std::string missing;
        std::string editClass;
        std::string line;
        // After a click on each button there is, from 4 in steps of 3.
        std::int32_t after;
    } cases[] = {
        {CSubBetragScreen::IncButtonName, "CEditBox", "(CSubBetragScreen): control S0000_Sub_Betrag_Inc_Btn missing",
         1},
        {CSubBetragScreen::DecButtonName, "CEditBox", "(CSubBetragScreen): control S0000_Sub_Betrag_Dec_Btn missing",
         7},
        {CSubBetragScreen::EditName, "CEditBox", "(CSubBetragScreen): control S0000_Sub_Betrag_Edit missing", 4},
        {"", "CStatic", "(CSubBetragScreen): control S0000_Sub_Betrag_Edit is not a CEditBox", 4},
    };
    for (const auto& c : cases)
    {
        // Each round must see only the line of its own parchment, not those of the rounds before.
        m_sink.Clear();
        OpenParchment({c.missing}, c.editClass);
        CSubBetragScreen& entry = Entry();
        EXPECT_EQ(m_sink.ControlLines(), std::vector<std::string>{c.line}) << c.missing;
        entry.SetRange(0, 10);
        entry.SetStep(3);
        entry.SetValue(4);
        // With both buttons but no usable box, 4 goes up to 7 and back to 4. Without Inc only 4 -
        // 3 = 1 happens, without Dec only 4 + 3 = 7.
        if (CButton* inc = entry.GetIncButton())
            ClickOn(*inc);
        if (CButton* dec = entry.GetDecButton())
            ClickOn(*dec);
        EXPECT_EQ(entry.GetValue(), c.after) << c.missing;
        // Entry and parchment are both gone before the next round opens a parchment with the same
        // control names.
        entry.Close();
        m_entry.reset();
        m_parchment->Close();
        Frame(0);
    }
}

TEST_F(SubBetragScreenTest, ClosingEndsTheEditAndForgetsTheControls)
{
    OpenParchment();
    CSubBetragScreen& entry = Entry();
    entry.SetEmbedded(1);
    entry.SetRange(0, 100);
    ClearBox();
    TypeIntoBox("250");
    // The 250 is still an open edit here, so Close has to read the box and apply the range before
    // it lets go of the controls.
    entry.Close();
    EXPECT_EQ(entry.GetValue(), 100) << "the open edit was ended";
    EXPECT_EQ(entry.GetEditBox(), nullptr);
    EXPECT_EQ(entry.GetIncButton(), nullptr);
    EXPECT_EQ(entry.GetDecButton(), nullptr);
    EXPECT_EQ(entry.GetEmbedded(), 0u);
    // The parchment's buttons no longer reach it.
    entry.SetRange(0, 1000);
    // The parchment is still open, but the entry no longer hands out its button, so the click
    // looks it up by window name.
    ClickOn(*g_pWindowManager->FindDrawable(CSubBetragScreen::IncButtonName));
    EXPECT_EQ(entry.GetValue(), 100);
    EXPECT_TRUE(m_slots.Take().empty());
}

// The parchment may be closed and its drawables deleted while its entry lives on.
TEST_F(SubBetragScreenTest, AnEntryOutlivesItsParchment)
{
    OpenParchment();
    CSubBetragScreen& entry = Entry();
    entry.SetRange(0, 10);
    m_parchment->Close();
    Frame(0);
    // The getters must give null once the drawables are deleted, or the entry would keep pointers
    // to freed controls.
    EXPECT_EQ(entry.GetEditBox(), nullptr);
    EXPECT_EQ(entry.GetIncButton(), nullptr);
    EXPECT_EQ(entry.GetDecButton(), nullptr);
    // With no box to show or read, the amount is kept in the entry itself.
    entry.SetValue(5);
    EXPECT_EQ(entry.GetValue(), 5);
    entry.Close();
}
