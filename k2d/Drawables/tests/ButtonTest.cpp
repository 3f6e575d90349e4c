/*
 * Drives CButton objects through loading, mouse messages, timers, drawing and saving, and compares
 * the outcome with literal expectations. The behaviour tests build a button from a record held in
 * memory, feed it events by short name, then check its state number, the log of emitted signals
 * and its repeat timer. The record, layout and text effect tests skip that event layer and call a
 * bare button directly. Time is advanced by hand through the fixture's timers, so delays can be
 * checked to the millisecond. The signal log is shared by the buttons connected to it within one
 * test, so a test that wants a fresh count must clear it.
 */
#include "Button.h"
#include "ControlFixture.h"
#include "TimerEntry.h"

#include <memory>

using namespace NK2dLib;

namespace
{
class ButtonTest : public ControlFixture
{
protected:
    // What a button needs beyond its record defaults. The defaults give a normal button without
    // transition images and without auto repeat, so a test sets just the field it is about.
    struct SSetup
    {
        std::int32_t type = CButton::TYPE_NORMAL;
        bool hoverIn = false;
        bool hoverOut = false;
        bool autoRepeat = false;
    };

    // A loaded button of 80 x 20 whose signals write into the log.
    std::unique_ptr<CButton> Make(const SSetup& setup, SButtonRecord record = SButtonRecord())
    {
        // The type in the setup replaces the one in the passed record, so callers choose the type
        // through the setup. Other fields, such as a font name, go through unchanged.
        record.type = setup.type;
        // The transition images decide the path taken on entering and leaving: with one, the
        // button first passes through state 4 or 5; without one it goes straight to 3 or 1.
        if (setup.hoverIn)
            record.images[CButton::STATE_HOVER_IN] = AnimationFile(2);
        if (setup.hoverOut)
            record.images[CButton::STATE_HOVER_OUT] = AnimationFile(2);
        CMemoryChunkStream in(Record(WriteButtonRecord(record, 13)));
        std::unique_ptr<CButton> button(static_cast<CButton*>(CButton::LoadInstance("b", nullptr, &in)));
        EXPECT_NE(button, nullptr);
        if (!button)
            return button;
        // Auto repeat is set on the loaded button, not through the record. Listening comes last,
        // so nothing done while loading or setting up can reach the log.
        button->SetAutoRepeat(setup.autoRepeat);
        Listen(*button);
        return button;
    }
    // The lambdas capture the fixture, so a connected button must not emit after the fixture is
    // gone; the tests ensure this by holding their buttons in locals. The flag passed to
    // ConnectClicked and ConnectPressed selects the right mouse button when true. Toggled logs its
    // argument, so the direction of a toggle can be checked too.
    void Listen(CButton& button)
    {
        button.ConnectClicked([this] { signals.push_back("Clicked"); }, false);
        button.ConnectClicked([this] { signals.push_back("RightClicked"); }, true);
        button.ConnectPressed([this] { signals.push_back("Pressed"); }, false);
        button.ConnectPressed([this] { signals.push_back("RightPressed"); }, true);
        button.ConnectToggled([this](bool on) { signals.push_back(on ? "Toggled(1)" : "Toggled(0)"); });
        button.ConnectEntered([this] { signals.push_back("Entered"); });
    }
    // Sends one message with its coordinates left at zero. Inside or outside is told by the over
    // flag alone, and the button mask uses 1 for left and 4 for right.
    static void Mouse(CButton& button, std::uint32_t type, std::uint32_t buttons, std::uint8_t over)
    {
        CMouseMessage message(type, buttons, 0, 0, 0, 0, 0, over);
        button.HandleMessage(message);
    }
    // Turns an event name from a test into one action. A "+L" ending means the left button is held
    // while the pointer crosses the edge, and "-out" means the release happens off the button. An
    // unknown name is reported as a failure, so a misspelt event can't quietly turn a case into a
    // weaker one.
    void Apply(CButton& button, const std::string& event)
    {
        if (event == "enter")
            Mouse(button, MSG_MOUSEENTER, 0, 1);
        else if (event == "enter+L")
            Mouse(button, MSG_MOUSEENTER, 1, 1);
        else if (event == "leave")
            Mouse(button, MSG_MOUSELEAVE, 0, 0);
        else if (event == "leave+L")
            Mouse(button, MSG_MOUSELEAVE, 1, 0);
        else if (event == "downL")
            Mouse(button, MSG_BUTTONDOWN, 1, 1);
        else if (event == "downR")
            Mouse(button, MSG_BUTTONDOWN, 4, 1);
        else if (event == "upL")
            Mouse(button, MSG_BUTTONUP, 1, 1);
        else if (event == "upL-out")
            Mouse(button, MSG_BUTTONUP, 1, 0);
        else if (event == "upR")
            Mouse(button, MSG_BUTTONUP, 4, 1);
        else if (event == "disable")
            button.SetEnabled(false);
        else if (event == "enable")
            button.SetEnabled(true);
        else if (event == "tick")
            m_timers.Update(1000);
        else if (event == "check")
            button.SetChecked(true);
        else if (event == "hover")
            button.SetState(CButton::STATE_HOVER);
        else if (event == "frames")
        {
            // Drawing starts the state's image; three frames of 100 ms each.
            Draw(button);
            // Three separate updates, one per frame, carry the animation past its last frame,
            // which is what ends a transition state.
            m_timers.Update(100);
            m_timers.Update(100);
            m_timers.Update(100);
        }
        else
            ADD_FAILURE() << "unknown event " << event;
    }
    // Keeps a timer that doesn't exist apart from one that is paused. Leaving a held button pauses
    // its timer for a later return, while a release or disabling removes it.
    static std::string TimerOf(const CButton& button)
    {
        if (!button.GetRepeatTimer())
            return "none";
        return button.GetRepeatTimer()->IsPaused() ? "paused" : "running";
    }

    // Signals in the order they were emitted. The tests compare the whole sequence, so an extra,
    // missing or reordered signal fails. GoogleTest builds a new fixture object for each test, so
    // the log starts empty there.
    std::vector<std::string> signals;
};

// Runs short event sequences against fresh buttons. In the expected numbers 0 is disabled, 1
// neutral, 2 pressed, 3 hover, 4 the hover-in transition and 5 the hover-out transition.
TEST_F(ButtonTest, StateTable)
{
    SSetup normal;
    SSetup check;
    check.type = CButton::TYPE_CHECK;
    SSetup hoverIn;
    hoverIn.hoverIn = true;
    SSetup hoverOut;
    hoverOut.hoverOut = true;
    SSetup repeat;
    repeat.autoRepeat = true;
    // One row: the setup, the events in order, then the state, the full signal log and the timer
    // text expected after the last event. States in between are not checked, so each step that
    // matters needs its own row.
    struct SCase
    {
        const char* name;
        SSetup setup;
        std::vector<std::string> events;
        std::int32_t state;
        std::vector<std::string> signals;
        const char* timer;
    };
    // Rules worth knowing before changing a row. Entering with the left button held gives state 2
    // if the press began on this normal button, but 3 if it began elsewhere. A press on a neutral
    // button emits Pressed yet leaves state 1, since only a hovered one goes down. A check button
    // emits Toggled before Clicked, while SetChecked emits nothing. A disabled button still emits
    // Entered and Clicked, and a toggle made while disabled shows as state 2 once it is enabled. A
    // release off the button emits no click and leaves state 2.
    const SCase cases[] = {
        {"enter", normal, {"enter"}, 3, {"Entered"}, "none"},
        {"enter with a hover-in image", hoverIn, {"enter"}, 4, {"Entered"}, "none"},
        {"enter again holding its press",
         normal,
         {"enter", "downL", "leave+L", "enter+L"},
         2,
         {"Entered", "Pressed", "Entered"},
         "none"},
        {"enter holding a press from elsewhere", normal, {"enter+L"}, 3, {"Entered"}, "none"},
        {"a check button entered again holding its press",
         check,
         {"enter", "downL", "leave+L", "enter+L"},
         3,
         {"Entered", "Pressed", "Entered"},
         "none"},
        {"a checked check button entered", check, {"check", "enter"}, 2, {"Entered"}, "none"},
        {"a disabled button entered", normal, {"disable", "enter"}, 0, {"Entered"}, "none"},
        {"leave", normal, {"enter", "leave"}, 1, {"Entered"}, "none"},
        {"leave with a hover-out image", hoverOut, {"enter", "leave"}, 5, {"Entered"}, "none"},
        {"a checked check button leaves its hover", check, {"check", "hover", "leave"}, 2, {}, "none"},
        {"left down in hover", normal, {"enter", "downL"}, 2, {"Entered", "Pressed"}, "none"},
        {"left down in neutral", normal, {"downL"}, 1, {"Pressed"}, "none"},
        {"right down in hover", normal, {"enter", "downR"}, 2, {"Entered", "RightPressed"}, "none"},
        {"right down in neutral", normal, {"downR"}, 1, {"RightPressed"}, "none"},
        {"up outside the button", normal, {"enter", "downL", "upL-out"}, 2, {"Entered", "Pressed"}, "none"},
        {"a check button clicked",
         check,
         {"enter", "downL", "upL"},
         2,
         {"Entered", "Pressed", "Toggled(1)", "Clicked"},
         "none"},
        {"a checked check button clicked", check, {"check", "upL"}, 1, {"Toggled(0)", "Clicked"}, "none"},
        {"a check button right-clicked", check, {"upR"}, 2, {"Toggled(1)", "RightClicked"}, "none"},
        {"a disabled check button toggled keeps its state for enabling",
         check,
         {"disable", "upL", "enable"},
         2,
         {"Toggled(1)", "Clicked"},
         "none"},
        {"clicked", normal, {"enter", "downL", "upL"}, 3, {"Entered", "Pressed", "Clicked"}, "none"},
        {"up over a neutral button", normal, {"upL"}, 1, {"Clicked"}, "none"},
        {"right-clicked", normal, {"enter", "downR", "upR"}, 3, {"Entered", "RightPressed", "RightClicked"}, "none"},
        {"last frame of the hover-in image", hoverIn, {"enter", "frames"}, 3, {"Entered"}, "none"},
        {"last frame of the hover-out image", hoverOut, {"enter", "leave", "frames"}, 1, {"Entered"}, "none"},
        {"disabled in hover, enabled", normal, {"enter", "disable", "enable"}, 1, {"Entered"}, "none"},
        {"disabled pressed, enabled",
         normal,
         {"enter", "downL", "disable", "enable"},
         2,
         {"Entered", "Pressed"},
         "none"},
        {"an unchecked check button enabled",
         check,
         {"enter", "downL", "disable", "enable"},
         1,
         {"Entered", "Pressed"},
         "none"},
        {"repeat tick", repeat, {"enter", "downL", "tick"}, 2, {"Entered", "Pressed", "Clicked"}, "running"},
        {"leaving pauses the repeat", repeat, {"enter", "downL", "leave+L"}, 1, {"Entered", "Pressed"}, "paused"},
        {"a paused repeat does not tick",
         repeat,
         {"enter", "downL", "leave+L", "tick"},
         1,
         {"Entered", "Pressed"},
         "paused"},
        {"entering resumes the repeat",
         repeat,
         {"enter", "downL", "leave+L", "enter+L"},
         2,
         {"Entered", "Pressed", "Entered"},
         "running"},
        {"up outside kills the repeat", repeat, {"enter", "downL", "upL-out"}, 2, {"Entered", "Pressed"}, "none"},
        {"disabling kills the repeat", repeat, {"enter", "downL", "disable"}, 0, {"Entered", "Pressed"}, "none"},
        {"a right press starts no repeat", repeat, {"enter", "downR"}, 2, {"Entered", "RightPressed"}, "none"},
    };
    for (const SCase& c : cases)
    {
        // Without this the signals of the previous row would stay in front of those of the current
        // one.
        signals.clear();
        std::unique_ptr<CButton> button = Make(c.setup);
        // A fatal check, because the events below dereference the button.
        ASSERT_NE(button, nullptr);
        for (const std::string& event : c.events)
            Apply(*button, event);
        // The three checks don't stop the loop, so one run reports every row that differs, each by
        // its name.
        EXPECT_EQ(button->GetButtonState(), c.state) << c.name;
        EXPECT_EQ(signals, c.signals) << c.name;
        EXPECT_EQ(TimerOf(*button), c.timer) << c.name;
    }
}

// Follows one button through both directions of a toggle: the first click takes it from state 1 to
// 2, the second back to 1. No enter event is sent, so this also shows that a click needs no hover
// first.
TEST_F(ButtonTest, ACheckButtonClickedTwiceTogglesOnAndOff)
{
    SSetup check;
    check.type = CButton::TYPE_CHECK;
    std::unique_ptr<CButton> button = Make(check);
    Apply(*button, "downL");
    Apply(*button, "upL");
    EXPECT_EQ(button->GetButtonState(), 2);
    EXPECT_TRUE(button->IsChecked());
    Apply(*button, "downL");
    Apply(*button, "upL");
    EXPECT_EQ(button->GetButtonState(), 1);
    EXPECT_FALSE(button->IsChecked());
    EXPECT_EQ(signals,
              (std::vector<std::string>{"Pressed", "Toggled(1)", "Clicked", "Pressed", "Toggled(0)", "Clicked"}));
    // Only a check button keeps a check.
    std::unique_ptr<CButton> normal = Make(SSetup());
    // On a normal button the call has no effect at all: the check stays off and the state stays 1,
    // not 2.
    normal->SetChecked(true);
    EXPECT_FALSE(normal->IsChecked());
    EXPECT_EQ(normal->GetButtonState(), 1);
}

// Traces the default delays of 1000 ms before the first repeated click and 200 ms between later
// ones. Each limit is approached from one millisecond below, so a timer that fires early is caught
// as well as one that fires late.
TEST_F(ButtonTest, HoldingAnAutoRepeatButtonClicksAfterTheStartDelayThenEveryRepeatDelay)
{
    SSetup repeat;
    repeat.autoRepeat = true;
    std::unique_ptr<CButton> button = Make(repeat);
    Apply(*button, "enter");
    Apply(*button, "downL");
    // Drops Entered and Pressed from the log; the counts below then build on each other until the
    // log is cleared again.
    signals.clear();
    const auto clicks = [&] { return std::count(signals.begin(), signals.end(), "Clicked"); };
    m_timers.Update(999);
    EXPECT_EQ(clicks(), 0);
    m_timers.Update(1);
    EXPECT_EQ(clicks(), 1);
    m_timers.Update(199);
    EXPECT_EQ(clicks(), 1);
    m_timers.Update(1);
    EXPECT_EQ(clicks(), 2);
    m_timers.Update(200);
    EXPECT_EQ(clicks(), 3);
    // Leaving with the button held pauses the repeat, so even 5000 ms add no click. On return the
    // next click comes after 200 ms: the start delay isn't served a second time.
    Apply(*button, "leave+L");
    m_timers.Update(5000);
    EXPECT_EQ(clicks(), 3);
    Apply(*button, "enter+L");
    m_timers.Update(200);
    EXPECT_EQ(clicks(), 4);
    // The release itself is the fifth click. The 5000 ms that follow would add 25 more if the
    // repeat timer were still alive.
    Apply(*button, "upL");
    m_timers.Update(5000);
    EXPECT_EQ(clicks(), 5) << "the release clicks once and the repeat stops";
    EXPECT_EQ(button->GetRepeatTimer(), nullptr);

    // Other delays, and a reset back to the defaults.
    button->SetRepeatStartDelay(300);
    button->SetRepeatDelay(50);
    Apply(*button, "downL");
    signals.clear();
    m_timers.Update(300);
    m_timers.Update(50);
    EXPECT_EQ(clicks(), 2);
    // The reset happens while the button is still held, so it has to remove a live repeat timer as
    // well as restore the delays and flags.
    button->ResetProperties();
    EXPECT_EQ(button->GetRepeatTimer(), nullptr);
    EXPECT_EQ(button->GetRepeatDelay(), 200);
    EXPECT_EQ(button->GetRepeatStartDelay(), 1000);
    EXPECT_EQ(button->GetFlags(), CButton::kFlagText | CButton::kFlagImage);
}

// Loads the same fields in layouts 1, 2, 3 and 13. Each layout has four text ids directly followed
// by the colours, so reading a fifth id would swallow the first colour and shift everything after
// it.
TEST_F(ButtonTest, OldRecordsReadFourTextIdsAndNeverAColourAsAnId)
{
    // Id 0 is a real entry, so zero must not be taken to mean "no text"; the negative ids in the
    // cases are what give an empty string. Id 13 exists to be noticed if a colour is ever looked
    // up as a text.
    LoadTexts("texts", {{0, u"zero"}, {10, u"ten"}, {11, u"eleven"}, {12, u"twelve"}, {13, u"colour"}});
    struct SCase
    {
        std::uint32_t version;
        std::array<std::int32_t, 4> ids;
        std::array<std::u16string, 4> texts;
    };
    const SCase cases[] = {
        {1, {10, 11, -5, 12}, {u"ten", u"eleven", u"", u"twelve"}},
        {2, {-2, 12, 11, 10}, {u"", u"twelve", u"eleven", u"ten"}},
        {3, {10, -1, 0, 11}, {u"ten", u"", u"zero", u"eleven"}},
        {13, {-1, 10, 11, 12}, {u"", u"ten", u"eleven", u"twelve"}},
    };
    for (const SCase& c : cases)
    {
        SButtonRecord record;
        record.textIds = c.ids;
        // The colour behind the ids: an id in the table, were it read as one.
        record.textColours = {13, 0xFF00FF00u, 0xFF0000FFu, 0xFFFF0000u, 0xFF123456u};
        record.effectColour = 0xFF654321u;
        record.type = CButton::TYPE_CHECK;
        record.horizontalAlignment = 1;
        record.verticalAlignment = 2;
        record.textEffect = 2;
        record.shadowDistance = 3;
        record.textOffsetX = 7;
        record.textOffsetY = -2;
        // The version goes into the record bytes, the surrounding record and the stream; the three
        // must agree for the button to read the layout that was written.
        CMemoryChunkStream in(Record(WriteButtonRecord(record, c.version), c.version), c.version);
        CButton button("b", nullptr, -1);
        ASSERT_TRUE(button.Load(in)) << c.version;
        // Nothing may be left over. A layout that reads too few fields could still get the early
        // values right and would be caught here.
        EXPECT_EQ(in.Remaining(), 0u) << c.version;
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_EQ(button.GetText(slot), c.texts[static_cast<std::size_t>(slot)]) << c.version << " " << slot;
        // Slot 4 has a colour but no id of its own, so its text stays empty. With a fifth id read,
        // it would hold "colour".
        EXPECT_EQ(button.GetText(4), u"") << c.version;
        EXPECT_EQ(button.GetTextColor(0), 13u) << c.version;
        EXPECT_EQ(button.GetTextColor(4), 0xFF123456u) << c.version;
        EXPECT_EQ(button.GetEffectColor(), 0xFF654321u) << c.version;
        EXPECT_EQ(button.GetType(), CButton::TYPE_CHECK) << c.version;
        EXPECT_EQ(button.GetHorizontalAlignment(), 1) << c.version;
        EXPECT_EQ(button.GetVerticalAlignment(), 2) << c.version;
        EXPECT_EQ(button.GetTextEffect(), 2) << c.version;
        EXPECT_EQ(button.GetShadowDistance(), 3) << c.version;
        EXPECT_EQ(button.GetTextOffset(), CScreenPoint(7, -2)) << c.version;
    }
}

// Loads three records into the same button, one after the other, because the point is what a later
// load leaves alone. The order matters: the first load sets the values that the second and third
// are expected to keep.
TEST_F(ButtonTest, VersionThreeKeepsTheCheckOverlayAndThePressedShift)
{
    SButtonRecord current;
    current.checkOverlay = 1;
    current.pressedShiftX = 4;
    current.pressedShiftY = 5;
    current.shadowDistance = 2;
    CMemoryChunkStream first(Record(WriteButtonRecord(current, 13)));
    CButton button("b", nullptr, -1);
    ASSERT_TRUE(button.Load(first));
    EXPECT_TRUE(button.GetCheckOverlay());
    EXPECT_EQ(button.GetPressedShift(), CScreenPoint(4, 5));

    SButtonRecord old;
    old.shadowDistance = -1; // a negative distance is not taken
    CMemoryChunkStream second(Record(WriteButtonRecord(old, 3), 3), 3);
    // A version 3 load changes neither the overlay flag nor the pressed shift, so the flag and (4,
    // 5) from the first load remain. The shadow distance is read but -1 is refused, which leaves
    // 2.
    ASSERT_TRUE(button.Load(second));
    EXPECT_TRUE(button.GetCheckOverlay());
    EXPECT_EQ(button.GetPressedShift(), CScreenPoint(4, 5));
    EXPECT_EQ(button.GetShadowDistance(), 2);

    // Versions 1 and 2 hold the overlay flag; only 1 turns it on.
    old.checkOverlay = 2;
    CMemoryChunkStream third(Record(WriteButtonRecord(old, 2), 2), 2);
    ASSERT_TRUE(button.Load(third));
    EXPECT_FALSE(button.GetCheckOverlay());
    EXPECT_EQ(button.GetPressedShift(), CScreenPoint(4, 5));

    // A record cut short fails the load.
    std::vector<std::uint8_t> cut = Record(WriteButtonRecord(current, 13));
    // One missing byte at the very end is enough, so the result must depend on the last read too,
    // not just on the first ones.
    cut.resize(cut.size() - 1);
    CMemoryChunkStream shortIn(cut);
    CButton other("o", nullptr, -1);
    EXPECT_FALSE(other.Load(shortIn));
}

// Loads a button, saves it and compares the output byte for byte with a freshly built version 13
// record. Nearly every field gets its own value, so two swapped fields would show up in the
// comparison.
TEST_F(ButtonTest, SaveWritesTheCurrentLayoutWithoutNames)
{
    LoadTexts("texts", {{10, u"ten"}});
    SButtonRecord record;
    record.textIds = {10, 10, 10, 10};
    record.font = "small.font";
    record.images[1] = AnimationFile(1);
    record.textColours = {1, 2, 3, 4, 5};
    record.effectColour = 6;
    record.type = 1;
    record.horizontalAlignment = 0;
    record.verticalAlignment = 1;
    record.textEffect = 1;
    record.shadowDistance = 4;
    record.checkOverlay = 1;
    record.pressedShiftX = -3;
    record.pressedShiftY = 2;
    record.textOffsetX = 9;
    record.textOffsetY = 8;
    CMemoryChunkStream in(Record(WriteButtonRecord(record, 13)));
    CButton button("b", nullptr, -1);
    ASSERT_TRUE(button.Load(in));
    EXPECT_TRUE(button.HasFont());
    EXPECT_TRUE(button.IsImageLoaded(1));
    EXPECT_FALSE(button.IsImageLoaded(0));

    CMemoryChunkStream out;
    ASSERT_TRUE(button.Save(out));
    // Numbers and colours come back as loaded, but the text ids are written as 0 and the font and
    // image names as "-none-". A saved button therefore can't restore its texts or files from the
    // record alone.
    SButtonRecord expected = record;
    expected.textIds = {0, 0, 0, 0};
    expected.font = "-none-";
    expected.images[1] = "-none-";
    // The first 304 bytes come before the button's own 3168 and are skipped in the comparison
    // below. The size check is fatal because that comparison offsets an iterator by 304, which is
    // valid only if the output is long enough.
    ASSERT_EQ(out.Bytes().size(), 304u + 3168u);
    EXPECT_EQ(std::vector<std::uint8_t>(out.Bytes().begin() + 304, out.Bytes().end()), WriteButtonRecord(expected, 13));
    CMemoryChunkStream failing;
    failing.failWrites = true;
    EXPECT_FALSE(button.Save(failing));
}

// Reads three sections that mix good, empty and malformed values. Section 1 is mostly well formed,
// section 2 mostly empty or wrong, and section 3 turns the images off with -1.
TEST_F(ButtonTest, DefinitionSections)
{
    WriteFile("scripts/default.ini", "[ANIM1]\nTimers=timers.ini\nTimerIDs=1\nCount=1\nFrame0=1 0 0 0 0 10 10 0\n");
    WriteFile("scripts/buttons.ini", "[Button1]\nDisable=-1\nNeutral=abc\nPressed=2\nPFile=scripts/anim.ini\n"
                                     "Hover=3\nHFile=scripts/missing.ini\nSize=50 22\nPos=7 8\nAlign=RIGHT\n"
                                     "Type= Check \nTextOffs=5\nTextCL=0xFF112233\n"
                                     "[Button2]\nDisable=\nNeutral=\nPressed=\nHover=\nSize=40\nPos=\nAlign=middle\n"
                                     "Type=PERMANENT\nTextOffs=x\nText=#12\n"
                                     "[Button3]\nDisable=-1\nNeutral=-1\nPressed=-1\nHover=-1\nSize=\nPos=1 2\n"
                                     "Align=Left\nType=checkbox\nTextOffs=5 6\n");
    // The images are in state order: disabled, neutral, pressed, hover. The colour is the one for
    // the neutral state, set by TextCL in section 1 and left white in the others.
    struct SCase
    {
        std::int32_t id;
        std::array<bool, 4> images;
        CScreenRect rect;
        CScreenPoint position;
        std::int32_t alignment;
        std::int32_t type;
        CScreenPoint offset;
        std::uint32_t neutralColour;
    };
    const SCase cases[] = {
        {1,
         {false, true, true, false},
         CScreenRect(0, 0, 50, 22),
         CScreenPoint(7, 8),
         1,
         1,
         CScreenPoint(5, 0),
         0xFF112233u},
        {2,
         {false, false, false, false},
         CScreenRect(0, 0, 30, 10),
         CScreenPoint(3, 3),
         2,
         0,
         CScreenPoint(0, 0),
         0xFFFFFFFFu},
        {3,
         {false, false, false, false},
         CScreenRect(0, 0, 30, 10),
         CScreenPoint(1, 2),
         0,
         0,
         CScreenPoint(5, 6),
         0xFFFFFFFFu},
    };
    for (const SCase& c : cases)
    {
        CButton button("b", nullptr, c.id);
        // Size, position and type get values that differ from the file, to tell "kept" from
        // "overwritten". "Size=40" lacks a second number, so 30 x 10 stays, and an empty "Pos"
        // keeps (3, 3). The type is always replaced: "checkbox" is not "check", so 5 becomes 0. A
        // single text offset is accepted, with "5" giving (5, 0).
        button.SetSize(30, 10);
        button.SetPosition(3, 3);
        button.SetType(5);
        ASSERT_TRUE(button.LoadProperties("scripts/buttons.ini")) << c.id;
        for (int state = 0; state < 4; ++state)
            EXPECT_EQ(button.GetImage(state).IsLoaded(), c.images[static_cast<std::size_t>(state)])
                << c.id << " " << state;
        EXPECT_EQ(button.GetRect(), c.rect) << c.id;
        EXPECT_EQ(button.GetPosition(), c.position) << c.id;
        EXPECT_EQ(button.GetHorizontalAlignment(), c.alignment) << c.id;
        EXPECT_EQ(button.GetType(), c.type) << c.id;
        EXPECT_EQ(button.GetTextOffset(), c.offset) << c.id;
        EXPECT_EQ(button.GetTextColor(1), c.neutralColour) << c.id;
        // The definition names no font, so nothing of it draws text.
        EXPECT_FALSE(button.HasFont()) << c.id;
        // The image-loaded flags belong to screen files.
        EXPECT_FALSE(button.IsImageLoaded(1)) << c.id;
    }
    // A missing value of "Neutral" takes the default file's first animation.
    char path[260] = {};
    EXPECT_TRUE(CResourceFileNames::EnsureAnimationFile("scripts/default.ini", 1, path));
    EXPECT_TRUE(std::filesystem::exists(path));

    // The returned pointer is owned by the caller, hence the unique_ptr. An absent definition file
    // gives null instead of a button with default values.
    std::unique_ptr<CDrawable> made(CButton::CreateWithProperties("made", nullptr, 1, "scripts/buttons.ini"));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsFactoryCreated());
    EXPECT_EQ(CButton::CreateWithProperties("none", nullptr, 1, "scripts/absent.ini"), nullptr);
}

TEST_F(ButtonTest, LayoutTextForEveryAlignment)
{
    // 80 x 20, offset (3, 2), text 30 wide; the font's top 12 and bottom -4.
    const std::int32_t xs[4] = {3, 53, 28, 28};
    // With the y offset of 2, top gives 12 + 2 = 14. Centred, (20 + 12) / 2 + 2, and bottom, 20 -
    // 4 + 2, both come to 18 with these numbers, so this test can't tell them apart. For the
    // unknown value 3 the y stays 0, without the offset.
    const std::int32_t ys[4] = {18, 14, 18, 0};
    MeasureAs(30);
    for (int horizontal = 0; horizontal < 4; ++horizontal)
        for (int vertical = 0; vertical < 4; ++vertical)
            for (bool pressed : {false, true})
            {
                CButton button("b", nullptr, -1);
                button.SetSize(80, 20);
                button.SetFont(Font());
                button.SetText(u"Go");
                button.SetTextOffset(CScreenPoint(3, 2));
                button.SetPressedShift(CScreenPoint(4, -1));
                button.SetHorizontalAlignment(horizontal);
                button.SetVerticalAlignment(vertical);
                button.SetState(pressed ? CButton::STATE_PRESSED : CButton::STATE_NEUTRAL);
                button.LayoutText();
                // The pressed shift is added after alignment and offset, and in the pressed state
                // only. Right-aligned at 53, for example, becomes 57. It applies to the unknown
                // vertical value too, where 0 becomes -1.
                const CScreenPoint expected(xs[horizontal] + (pressed ? 4 : 0), ys[vertical] + (pressed ? -1 : 0));
                EXPECT_EQ(button.GetTextPosition(), expected) << horizontal << " " << vertical << " " << pressed;
            }
}

// Checks position, colour and order of each text run. Order matters because later runs cover
// earlier ones: the effect copies come first and the text itself last.
TEST_F(ButtonTest, OutlineAndShadowCopies)
{
    MeasureAs(30);
    CButton button("b", nullptr, -1);
    button.SetSize(80, 20);
    button.SetFont(Font());
    button.SetText(u"Go");
    button.SetTextColor(1, 0xFF222222u);
    button.SetEffectColor(0xFF111111u);
    // Centred: x = (80 - 30) / 2 = 25, y = (20 + 12) / 2 = 16; drawn from the origin (100, 50).
    button.SetTextEffect(1);
    EXPECT_EQ(TextRuns(Draw(button, 100, 50)),
              (std::vector<std::string>{"125 65 FF111111", "126 65 FF111111", "126 66 FF111111", "126 67 FF111111",
                                        "125 67 FF111111", "124 67 FF111111", "124 66 FF111111", "124 65 FF111111",
                                        "125 66 FF222222"}));
    button.SetTextEffect(2);
    // A distance of 3 gives three copies, not one: offsets 3, 2 and 1 to the lower right, drawn
    // from the farthest inwards.
    button.SetShadowDistance(3);
    EXPECT_EQ(TextRuns(Draw(button, 100, 50)),
              (std::vector<std::string>{"128 69 FF111111", "127 68 FF111111", "126 67 FF111111", "125 66 FF222222"}));
    // Text only in states 0 to 3 and with the text flag.
    button.SetState(CButton::STATE_HOVER_IN);
    EXPECT_TRUE(TextRuns(Draw(button)).empty());
    button.SetState(CButton::STATE_NEUTRAL);
    // The state is back to neutral, so the missing text flag is now the only reason for drawing
    // nothing.
    button.SetFlags(CButton::kFlagImage);
    EXPECT_TRUE(TextRuns(Draw(button)).empty());

    // A button without a font draws no text, whatever its texts and flags.
    CButton bare("bare", nullptr, -1);
    bare.SetSize(80, 20);
    bare.SetText(u"Go");
    bare.SetTextEffect(1);
    const std::vector<std::string> calls = Draw(bare);
    EXPECT_TRUE(Only(calls, {"PrintW", "Pen", "BitmapFont"}).empty());
}

// A copy binds its transition images as a loaded button does: without that, a cloned button stays in its
// hover-in state, which draws no text, after the image's last frame.
TEST_F(ButtonTest, ACloneReturnsFromItsHoverInImageAndShowsItsText)
{
    MeasureAs(30);
    SSetup setup;
    setup.hoverIn = true;
    SButtonRecord record;
    // The final check counts a text run, and a button without a font draws none, so the record has
    // to name one.
    record.font = "small.font";
    std::unique_ptr<CButton> source = Make(setup, record);
    source->SetText(u"Go");
    std::unique_ptr<CDrawable> clone(g_pDrawableFactory->CloneDrawable("CButton", "copy", nullptr, source.get()));
    ASSERT_NE(clone, nullptr);
    auto& copy = static_cast<CButton&>(*clone);
    EXPECT_TRUE(copy.IsImageLoaded(CButton::STATE_HOVER_IN));
    Apply(copy, "enter");
    EXPECT_EQ(copy.GetButtonState(), CButton::STATE_HOVER_IN);
    // Draws and advances the copy, not the source. The copy can reach state 3 only if the last
    // frame of its own image reports back to it.
    Apply(copy, "frames");
    EXPECT_EQ(copy.GetButtonState(), CButton::STATE_HOVER);
    EXPECT_EQ(TextRuns(Draw(copy)).size(), 1u);
    // The source's own image is its own: it did not move.
    EXPECT_EQ(source->GetButtonState(), CButton::STATE_NEUTRAL);
}

// Fills the name fields with no terminating zero anywhere. A reader that looked for one would run
// on into the next field, and the requested name would come out longer than 256 characters.
TEST_F(ButtonTest, NamesWithoutTerminatorEndAtTheirField)
{
    std::vector<std::uint8_t> own = WriteButtonRecord(SButtonRecord(), 13);
    // The font field and every image field filled to their ends.
    std::fill(own.begin() + 1080, own.begin() + 3128, 'N');
    std::vector<std::string> asked;
    // Records each name the resource manager is asked for. The lambda refers to a local vector, so
    // it is removed again right after the load, before that vector goes out of scope.
    m_manager->onRequest = [&](const char* name, unsigned, void*) { asked.push_back(name); };
    CMemoryChunkStream in(Record(own));
    CButton button("b", nullptr, -1);
    EXPECT_TRUE(button.Load(in));
    m_manager->onRequest = nullptr;
    for (const std::string& name : asked)
        EXPECT_EQ(name, std::string(256, 'N'));
    // The loop above would also pass on an empty list; the count proves that the names were really
    // requested.
    EXPECT_EQ(asked.size(), 7u);
    EXPECT_FALSE(button.HasFont());
}
} // namespace
