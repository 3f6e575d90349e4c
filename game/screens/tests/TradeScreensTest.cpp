// The town's trading screens over the sample world's layouts: the goods and harbour trade, the market-place
// centre with its rail and the mission goods with their cloned rows.

#include "ScreenTestKit.h"

#include "Button.h"
#include "ButtonGroup.h"
#include "HafenHandelScreen.h"
#include "MarktplatzWarenScreen.h"
#include "MarktplatzZentraleScreen.h"
#include "Static.h"
#include "TextBox.h"
#include "TextBoxEx.h"
#include "TextFormatting.h"
#include "TextTable.h"
#include "WarenHandelScreen.h"
#include "WindowManager.h"

#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
using NScreenKit::Numbered;

// Shared ground for the goods and harbour tests and base of the two fixtures further down. Tests
// build their screens as locals, act through the helpers and read the outcome back from controls
// by name. Connected signals land as strings in m_slots, in the order they fire, and Take hands
// over that list and empties it, so a check covers only what happened since the last Take.
class TradeScreensTest : public ScreenTestKit
{
protected:
    void SetUp() override
    {
        ScreenTestKit::SetUp();
        // A fatal assertion leaves only the function it stands in, so a failed base setup would
        // otherwise run on into mounting and loading.
        if (HasFatalFailure())
            return;
        MountSampleWorld();
        // The ids are those the tests compare against. The first loop adds 5449 to 5467, nineteen
        // names for the nineteen goods rows; the second adds the tooltips 6913 to 6917.
        std::vector<STestText> texts = {{4690, 1}, {6431}, {6432}, {6836}, {6837}, {7170, 1}, {7171, 2}};
        for (std::uint32_t id = 5449; id <= 5467; ++id)
            texts.push_back({id});
        for (std::uint32_t id = 6913; id <= 6917; ++id)
            texts.push_back({id});
        LoadTexts(texts);
    }

    // Tries the plain text box first and the extended one second, so a test need not know which
    // type the layout uses. If neither exists the test fails and goes on with a question mark,
    // which matches no expected text here.
    static std::u16string TextOf(const ScreenController& screen, const std::string& name)
    {
        if (auto* box = screen.FindControl<CTextBox>(name))
            return box->GetText();
        if (auto* rich = screen.FindControl<CTextBoxEx>(name))
            return rich->GetText();
        ADD_FAILURE() << "no text box " << name;
        return u"?";
    }
    // A missing control records a failure as well as returning false. Without that, a check that
    // something is hidden would pass on a misspelt name.
    static bool Shown(const ScreenController& screen, const std::string& name)
    {
        CDrawable* drawable = screen.FindControl(name);
        EXPECT_NE(drawable, nullptr) << name;
        return drawable && drawable->IsVisible();
    }
    // An empty result means either that the control has no tooltip or that no such control was
    // found; unlike Shown, this records no failure.
    static std::u16string TooltipOf(const ScreenController& screen, const std::string& name)
    {
        CDrawable* drawable = screen.FindControl(name);
        const std::u16string* tip = drawable ? drawable->GetTooltipText() : nullptr;
        return tip ? *tip : std::u16string();
    }
    static CButton& ButtonOf(const ScreenController& screen, const std::string& name)
    {
        auto* button = screen.FindControl<CButton>(name);
        EXPECT_NE(button, nullptr) << name;
        // The function returns a reference, so a missing button needs something to refer to. This
        // one object, built on first use and shared by later calls, lets the test run on after the
        // failure is recorded.
        static CButton none("none", nullptr, -1);
        return button ? *button : none;
    }
    void ClickButton(const ScreenController& screen, const std::string& name)
    {
        // The frame passes zero milliseconds, so a click made here does not move the clock that
        // the repeat timing depends on.
        Frame(0);
        ClickOn(ButtonOf(screen, name));
    }
    static std::u16string Text(std::uint32_t id) { return NTextTable::Get(id); }

    // The goods screen loaded in a mode, its signals recorded.
    void OpenGoods(CWarenHandelScreen& goods, std::int32_t mode)
    {
        // Init comes first because it creates the screen and the controls; the mode is then set on
        // a loaded screen. Setting the mode before Init is a path with a test of its own.
        goods.Init(nullptr);
        ASSERT_NE(goods.GetScreen(), nullptr);
        goods.SetMode(mode);
        // Both arrow signals carry the zero-based row and the step in force, recorded for example
        // as "left 0 10" for the first row at step ten.
        goods.ConnectLeftArrow([this](std::int32_t row, std::int32_t step) {
            m_slots.calls.push_back("left " + std::to_string(row) + " " + std::to_string(step));
        });
        goods.ConnectRightArrow([this](std::int32_t row, std::int32_t step) {
            m_slots.calls.push_back("right " + std::to_string(row) + " " + std::to_string(step));
        });
        goods.ConnectStepChanged(m_slots.Slot1<std::int32_t>("step"));
    }
};

// ---------------------------------------------------------------------------------------------------------------
// The goods trade

TEST_F(TradeScreensTest, TheSampleLayoutsHoldEveryControlTheTradingScreensBind)
{
    // Each call passes a factory instead of a finished screen, so creating the object is left to
    // the kit's check.
    ExpectCompleteLayout([] { return new CWarenHandelScreen(1); });
    ExpectCompleteLayout([] { return new CHafenHandelScreen(1); });
    ExpectCompleteLayout([] { return new CMarktplatzZentraleScreen(1); });
    ExpectCompleteLayout([] { return new CMarktplatzWarenScreen(1); });
}

TEST_F(TradeScreensTest, GoodsAmountsAndAveragesBelowOneShowNoText)
{
    // The cases sit around the limit of one: 0 and negative numbers give empty texts, 1 is the
    // first number written. The average follows the same limit and is put in parentheses, so 57
    // reads (57).
    const struct
    {
        std::int32_t left, right, average;
        const char16_t *leftText, *rightText, *averageText;
    } cases[] = {
        {0, 0, 0, u"", u"", u""},
        {-3, 1, -1, u"", u"1", u""},
        {12, 0, 57, u"12", u"", u"(57)"},
        {1, 250, 1, u"1", u"250", u"(1)"},
    };
    CWarenHandelScreen goods(1);
    OpenGoods(goods, 0);
    for (const auto& c : cases)
    {
        // Rows count from zero and control names from one with two digits, so row 2 fills the
        // controls ending in 03. The arguments run in left and right pairs: amounts, arrow
        // captions, hover money; then come the average and the two text colours.
        EXPECT_TRUE(goods.SetWareRow(2, c.left, c.right, 5, 6, 50, 60, c.average, 0xFFFF7878u, 0xFFFDF1C8u));
        EXPECT_EQ(TextOf(goods, "Warenhandel_Anzahl_Links_03"), c.leftText) << c.left;
        EXPECT_EQ(TextOf(goods, "Warenhandel_Anzahl_Rechts_03"), c.rightText) << c.right;
        EXPECT_EQ(TextOf(goods, "Warenhandel_Durchschnitt_03"), c.averageText) << c.average;
    }
    EXPECT_EQ(goods.FindControl<CTextBox>("Warenhandel_Anzahl_Links_03")->GetTextColor(), 0xFFFF7878u);
    EXPECT_EQ(goods.FindControl<CTextBox>("Warenhandel_Anzahl_Rechts_03")->GetTextColor(), 0xFFFDF1C8u);
    // Captions are stored per button state. One state is read on each arrow, 0 on the left and 4
    // on the right, to show that the value is not written to the normal state alone.
    EXPECT_EQ(ButtonOf(goods, "Warenhandel_Links_03").GetText(0), u"5") << "the caption values on the arrows";
    EXPECT_EQ(ButtonOf(goods, "Warenhandel_Rechts_03").GetText(4), u"6");
    goods.Close();
}

TEST_F(TradeScreensTest, GoodsRowNineteenIsNoRow)
{
    CWarenHandelScreen goods(1);
    OpenGoods(goods, 0);
    // Row 18 is the last valid one and shows in the controls ending in 19. It gets small numbers
    // and the refused calls get tenfold ones, so a write that slipped through to this row would be
    // seen.
    ASSERT_TRUE(goods.SetWareRow(18, 7, 8, 1, 2, 3, 4, 9, 0xFF000000u, 0xFF000000u));
    EXPECT_FALSE(goods.SetWareRow(19, 70, 80, 10, 20, 30, 40, 90, 0xFF000000u, 0xFF000000u));
    EXPECT_FALSE(goods.SetWareRow(-1, 70, 80, 10, 20, 30, 40, 90, 0xFF000000u, 0xFF000000u));
    // The setters without a return value must ignore both bad rows too. The controls of row 18 are
    // checked afterwards because a row 19 clamped to the end, or mistaken for the one-based
    // number, would land there.
    for (std::int32_t row : {19, -1})
    {
        goods.SetRowButtonsEnabled(row, false, false);
        goods.ShowRowAverage(row, false);
        goods.SetRowIconEnabled(row, false);
        goods.ShowRowAmounts(row, false, false);
    }
    EXPECT_EQ(TextOf(goods, "Warenhandel_Anzahl_Links_19"), u"7");
    // Four is the right hover value given to row 18 above; the refused calls carried 40 in that
    // place.
    EXPECT_EQ(goods.GetRowValues(18).rightHover, 4);
    EXPECT_TRUE(ButtonOf(goods, "Warenhandel_Links_19").IsEnabled());
    EXPECT_TRUE(Shown(goods, "Warenhandel_Durchschnitt_19"));
    EXPECT_TRUE(Shown(goods, "Warenhandel_WarenIcon_19"));
    EXPECT_TRUE(Shown(goods, "Warenhandel_Anzahl_Rechts_19"));
    goods.Close();
}

TEST_F(TradeScreensTest, GoodsRowSettersSwitchTheirControls)
{
    CWarenHandelScreen goods(1);
    OpenGoods(goods, 0);
    // Left and right get opposite values here and in ShowRowAmounts, so swapped sides would fail
    // the checks.
    goods.SetRowButtonsEnabled(6, false, true);
    goods.SetRowIconEnabled(6, false);
    goods.ShowRowAverage(6, false);
    goods.ShowRowAmounts(6, true, false);
    EXPECT_FALSE(ButtonOf(goods, "Warenhandel_Links_07").IsEnabled());
    EXPECT_TRUE(ButtonOf(goods, "Warenhandel_Rechts_07").IsEnabled());
    // A row has two icon drawables on which SetRowIconEnabled works as a switch: one is shown
    // while the other is hidden. Both directions are checked, since showing one without hiding the
    // other would leave them overlaid.
    EXPECT_FALSE(Shown(goods, "Warenhandel_WarenIcon_07"));
    EXPECT_TRUE(Shown(goods, "S0000_Warenhandel_WarenIcon_Disabled_07"));
    EXPECT_FALSE(Shown(goods, "Warenhandel_Durchschnitt_07"));
    EXPECT_TRUE(Shown(goods, "Warenhandel_Anzahl_Links_07"));
    EXPECT_FALSE(Shown(goods, "Warenhandel_Anzahl_Rechts_07"));
    goods.SetRowIconEnabled(6, true);
    EXPECT_TRUE(Shown(goods, "Warenhandel_WarenIcon_07"));
    EXPECT_FALSE(Shown(goods, "S0000_Warenhandel_WarenIcon_Disabled_07"));
    goods.Close();
}

TEST_F(TradeScreensTest, AGoodsArrowReportsItsRowAndTheStepAndRepeatsWhileHeld)
{
    CWarenHandelScreen goods(1);
    OpenGoods(goods, 0);
    goods.SetAmountStep(10);
    ClickButton(goods, "Warenhandel_Rechts_05");
    ClickButton(goods, "Warenhandel_Links_01");
    // The button names end in 05 and 01, the reported rows are 4 and 0: signals use the zero-based
    // row, like the setters.
    EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{"right 4 10", "left 0 10"}));

    CButton& held = ButtonOf(goods, "Warenhandel_Links_12");
    Frame(0);
    Press(Middle(held));
    // Taking the list also empties it, so each count covers only the frames since the previous
    // check.
    const auto calls = [this] { return m_slots.Take().size(); };
    // Counted from the press, the checks fall at 249, 250, 319, 320 and 390 ms. Repeats are due at
    // 250, 320 and 390, so the one-millisecond frames pin both the first delay and the interval to
    // their exact limits.
    Frame(249);
    EXPECT_EQ(calls(), 0u) << "no repeat before 250 ms";
    Frame(1);
    EXPECT_EQ(calls(), 1u) << "the first repeat at 250 ms";
    Frame(69);
    EXPECT_EQ(calls(), 0u);
    Frame(1);
    EXPECT_EQ(calls(), 1u) << "then every 70 ms";
    Frame(70);
    EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{"left 11 10"}));
    Release(Middle(held));
    // Had the button still been held, 500 ms would bring seven repeats at 70 ms each. The single
    // call allowed leaves room for a click reported by the release itself.
    Frame(500);
    EXPECT_LE(calls(), 1u) << "nothing repeats once released";
    goods.Close();
}

TEST_F(TradeScreensTest, HoveringAGoodsArrowShowsItsMoneyInModeZero)
{
    CWarenHandelScreen goods(1);
    OpenGoods(goods, 0);
    // The left arrow's money is 155 and the right one's 330, both different from the captions 31
    // and 33, so the box cannot pass by showing a caption.
    goods.SetWareRow(3, 40, 5, 31, 33, 155, 330, 20, 0xFF000000u, 0xFF000000u);
    Frame(0);
    EXPECT_FALSE(Shown(goods, "S0000_Warenhandel_Betrag")) << "hidden while no arrow is hovered";
    MoveMouse(Middle(ButtonOf(goods, "Warenhandel_Rechts_04")));
    std::u16string money;
    FormatText7170(money, 330);
    EXPECT_TRUE(Shown(goods, "S0000_Warenhandel_Betrag"));
    EXPECT_EQ(TextOf(goods, "S0000_Warenhandel_Betrag"), money);
    // Column 1 stands for the right arrow. The row is the zero-based 3, although the button's name
    // ends in 04.
    EXPECT_EQ(goods.GetHoverColumn(), 1);
    EXPECT_EQ(goods.GetHoverRow(), 3);
    MoveMouse(Middle(ButtonOf(goods, "Warenhandel_Links_04")));
    FormatText7170(money, 155);
    EXPECT_EQ(TextOf(goods, "S0000_Warenhandel_Betrag"), money);
    MoveMouse({790, 590});
    EXPECT_FALSE(Shown(goods, "S0000_Warenhandel_Betrag"));
    // Leaving the arrows resets the hovered row to -1 as well as hiding the box, so no stale row
    // remains to be priced.
    EXPECT_EQ(goods.GetHoverRow(), -1);
    goods.Close();
}

TEST_F(TradeScreensTest, InModeOneTheMoneyBoxKeepsTheTextTheControllerSet)
{
    CWarenHandelScreen goods(1);
    OpenGoods(goods, 1);
    goods.SetAmountText(u"12 of 300 loaded");
    goods.SetWareRow(0, 4, 5, 0, 0, 0, 0, 0, 0xFF000000u, 0xFF000000u);
    EXPECT_TRUE(Shown(goods, "S0000_Warenhandel_Betrag"));
    // The pointer passes over an arrow and away again. In mode 0 this would replace the text and
    // then hide the box; in mode 1 neither may happen, because the text belongs to whoever called
    // SetAmountText.
    MoveMouse(Middle(ButtonOf(goods, "Warenhandel_Rechts_01")));
    MoveMouse({790, 590});
    EXPECT_TRUE(Shown(goods, "S0000_Warenhandel_Betrag"));
    EXPECT_EQ(TextOf(goods, "S0000_Warenhandel_Betrag"), u"12 of 300 loaded");
    // In this mode the arrows carry fixed texts from the table instead of the caption values,
    // which were given as 0 in the row above.
    EXPECT_EQ(ButtonOf(goods, "Warenhandel_Links_01").GetText(2), Text(6431));
    EXPECT_EQ(ButtonOf(goods, "Warenhandel_Rechts_01").GetText(3), Text(6432));
    goods.Close();
}

TEST_F(TradeScreensTest, AnyGoodsStepIsStoredAndSentButOnlyOneTenAndAHundredPressAButton)
{
    CWarenHandelScreen goods(1);
    OpenGoods(goods, 0);
    goods.SetAmountStep(10);
    // The group's buttons are numbered by place: index 0 for step 1, index 1 for 10 and index 2
    // for 100.
    ASSERT_EQ(goods.GetStepGroup().GetSelected(), 1);
    // The stored step and the pressed button are separate state. With 5 or -1 the button for ten
    // stays pressed, yet an arrow reports the stored number, so code that needs the step must read
    // GetAmountStep and not the selection.
    for (std::int32_t step : {5, -1})
    {
        goods.SetAmountStep(step);
        EXPECT_EQ(goods.GetAmountStep(), step);
        EXPECT_EQ(goods.GetStepGroup().GetSelected(), 1) << "the selection stays with " << step;
        ClickButton(goods, "Warenhandel_Rechts_02");
        EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{"right 1 " + std::to_string(step)}));
    }
    goods.SetAmountStep(100);
    EXPECT_EQ(goods.GetStepGroup().GetSelected(), 2);
    EXPECT_TRUE(m_slots.Take().empty()) << "the setter tells nobody";
    goods.Close();
}

TEST_F(TradeScreensTest, TheSpaceBarCyclesTheGoodsStep)
{
    CWarenHandelScreen goods(1);
    OpenGoods(goods, 0);
    ASSERT_EQ(goods.GetAmountStep(), 1);
    std::vector<std::int32_t> steps;
    // Key 32 is the space bar, and the step changes on its release. From the initial 1 three
    // releases give 10, 100 and 1 again. Unlike SetAmountStep, the key also sends the step signal.
    for (int i = 0; i < 3; ++i)
    {
        KeyUp(32);
        steps.push_back(goods.GetAmountStep());
    }
    EXPECT_EQ(steps, (std::vector<std::int32_t>{10, 100, 1}));
    EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{"step 10", "step 100", "step 1"}));
    goods.Close();
}

TEST_F(TradeScreensTest, TheGoodsModeSetBeforeInitAppliesWhenInitEnds)
{
    CWarenHandelScreen goods(1);
    // No controls exist yet, so SetMode can only store the number; Init has to apply it once the
    // layout is loaded. The checks below cover visibility and a tooltip, because both depend on
    // the mode.
    goods.SetMode(1);
    EXPECT_EQ(goods.GetMode(), 1);
    goods.Init(nullptr);
    ASSERT_NE(goods.GetScreen(), nullptr);
    EXPECT_TRUE(Shown(goods, "WarenhandelSchiffLinks"));
    EXPECT_FALSE(Shown(goods, "WarenhandelStadtLinks"));
    EXPECT_EQ(TooltipOf(goods, "Warenhandel_Links_01"), Text(6913));
    goods.Close();
}

TEST_F(TradeScreensTest, TheGoodsModesShowTheirColumnsMoneyBoxAndTooltips)
{
    const struct
    {
        std::int32_t mode;
        bool townLeft, convoyLeft, convoyRight, money;
        std::uint32_t leftTip, rightTip;
    } cases[] = {
        {0, true, false, true, false, 6837, 6836},
        {1, false, true, true, false, 6913, 6913},
        {2, false, true, true, false, 0, 0},
    };
    for (const auto& c : cases)
    {
        CWarenHandelScreen goods(1);
        // Mode 2 is entered from mode 1, whose arrows carry tooltip 6913. The empty tooltips
        // expected afterwards therefore show that mode 2 removes the old ones, which a screen that
        // never had any could not prove.
        OpenGoods(goods, c.mode == 2 ? 1 : c.mode);
        goods.SetMode(c.mode);
        goods.SetWareRow(0, 1, 1, 1, 1, 1, 1, 1, 0xFF000000u, 0xFF000000u);
        EXPECT_EQ(Shown(goods, "WarenhandelStadtLinks"), c.townLeft) << c.mode;
        EXPECT_EQ(Shown(goods, "WarenhandelSchiffLinks"), c.convoyLeft) << c.mode;
        EXPECT_EQ(Shown(goods, "WarenhandelSchiffRechts"), c.convoyRight) << c.mode;
        // Mode 0 hides the box until an arrow is hovered; the others keep it shown.
        EXPECT_EQ(Shown(goods, "S0000_Warenhandel_Betrag"), c.mode != 0) << c.mode;
        // The first and the last row stand for the loop over the rows; a loop that starts late or
        // ends early misses one of them.
        for (int row : {1, 19})
        {
            EXPECT_EQ(TooltipOf(goods, Numbered("Warenhandel_Links_%02d", row)), c.leftTip ? Text(c.leftTip) : u"")
                << c.mode;
            EXPECT_EQ(TooltipOf(goods, Numbered("Warenhandel_Rechts_%02d", row)),
                      c.rightTip ? Text(c.rightTip) : u"")
                << c.mode;
        }
        goods.Close();
    }
}

TEST_F(TradeScreensTest, TheGoodsIconsNameTheirWares)
{
    CWarenHandelScreen goods(1);
    OpenGoods(goods, 0);
    for (int row = 0; row < 19; ++row)
    {
        CDrawable* icon = goods.FindControl(Numbered("Warenhandel_WarenIcon_%02d", row + 1));
        ASSERT_NE(icon, nullptr);
        // Row and text id rise together: row 0 has 5449 and row 18 has 5467, the last id of the
        // range loaded in SetUp.
        EXPECT_EQ(icon->GetTooltipId(), 5449u + static_cast<std::uint32_t>(row));
    }
    goods.Close();
}

TEST_F(TradeScreensTest, AGoodsCapacityTextIsLaidOutOnlyWhenItChanges)
{
    CWarenHandelScreen goods(1);
    // Mode 1 is needed because the amount box is one of the two boxes tested, and there it keeps
    // the text set from outside.
    OpenGoods(goods, 1);
    for (const char* name : {"S0000_Warenhandel_Kapazitaet", "S0000_Warenhandel_Betrag"})
    {
        auto* box = goods.FindControl<CTextBox>(name);
        ASSERT_NE(box, nullptr);
        // Sends the text through the screen's own setter for the box under test, so that both
        // setters go through the same sequence.
        const auto set = [&](const std::u16string& text) {
            if (std::string(name) == "S0000_Warenhandel_Kapazitaet")
                goods.SetCapacityText(text);
            else
                goods.SetAmountText(text);
        };
        set(u"3 of 40 loaded");
        EXPECT_EQ(box->GetText(), u"3 of 40 loaded");
        EXPECT_TRUE(box->IsLayoutValid()) << name;
        // The box's own setter drops the layout; the same text through the screen does not make it again.
        box->SetText(u"3 of 40 loaded");
        // The next check means something only if the layout is invalid at this point; otherwise a
        // valid layout could be left over from the first call.
        ASSERT_FALSE(box->IsLayoutValid());
        set(u"3 of 40 loaded");
        EXPECT_FALSE(box->IsLayoutValid()) << name;
        set(u"4 of 40 loaded");
        EXPECT_TRUE(box->IsLayoutValid()) << name;
    }
    goods.Close();
}

// ---------------------------------------------------------------------------------------------------------------
// The harbour trade

TEST_F(TradeScreensTest, HarbourRowsOneAndSixAndTheCrewRowOfTwoConvoysKeepTheirLooks)
{
    // Where switches is false, the setters must leave the row as it was: row 1 in all five modes,
    // row 6 in the modes listed and row 0 in mode 0 alone. The other entries show that
    // neighbouring rows, and row 0 in modes 1 and 2, do react.
    const struct
    {
        std::int32_t mode, row;
        bool switches;
    } cases[] = {{0, 1, false}, {1, 1, false}, {2, 1, false}, {3, 1, false}, {4, 1, false}, {0, 6, false},
                 {1, 6, false}, {3, 6, false}, {0, 0, false}, {1, 0, true},  {2, 0, true},  {1, 3, true},
                 {0, 7, true}};
    for (const auto& c : cases)
    {
        CHafenHandelScreen harbour(1);
        harbour.Init(nullptr);
        ASSERT_NE(harbour.GetScreen(), nullptr);
        harbour.SetMode(c.mode);
        const int n = c.row + 1;
        const std::string names[] = {Numbered("Hafen_Anzahl_Links_%02d", n), Numbered("Hafen_Anzahl_Rechts_%02d", n),
                                     Numbered("Hafen_Ware_%02d", n), Numbered("S0000_Hafen_Ware_Disabled_%02d", n)};
        // The row is enabled before its look is recorded. For a fixed row the later state is
        // compared with this record and not with set values, because its look may differ from mode
        // to mode.
        harbour.EnableWareRow(c.row, true);
        std::vector<bool> before;
        for (const std::string& name : names)
            before.push_back(Shown(harbour, name));
        harbour.ShowRowAmounts(c.row, false, false);
        harbour.EnableWareRow(c.row, false);
        // The order is that of the names above: both amounts hidden, the normal ware icon hidden,
        // the disabled one shown.
        const std::vector<bool> switched = {false, false, false, true};
        for (std::size_t i = 0; i < std::size(names); ++i)
            EXPECT_EQ(Shown(harbour, names[i]), c.switches ? switched[i] : before[i])
                << names[i] << " in mode " << c.mode;
        if (c.switches)
        {
            harbour.EnableWareRow(c.row, true);
            EXPECT_TRUE(Shown(harbour, names[2]));
            EXPECT_FALSE(Shown(harbour, names[3]));
        }
        harbour.Close();
    }
    // Without Init there are no controls to find, so both setters must return without effect, for
    // a valid row 0 as well as for row 8, one past the last.
    CHafenHandelScreen unloaded(1);
    unloaded.ShowRowAmounts(0, false, false);
    unloaded.EnableWareRow(8, false);
    EXPECT_EQ(unloaded.GetScreen(), nullptr);
}

TEST_F(TradeScreensTest, TheHarbourCrewRowWritesTheTownsOffer)
{
    CHafenHandelScreen harbour(1);
    harbour.Init(nullptr);
    // For row 0 the first argument is also put into text 4690 and shown as the offer. Row 3 below
    // carries 40 in the same place and must leave that text alone.
    harbour.SetWareRow(0, u"25", u"", u"12", u"");
    const std::u16string offer = NTextTable::Format(4690, u"25");
    EXPECT_EQ(TextOf(harbour, "Hafen_OfferingMatroses"), offer);
    // First and third argument are the left and right amounts, second and fourth the captions of
    // the left and right buttons. The row's controls end in 04.
    harbour.SetWareRow(3, u"40", u"16", u"2", u"19");
    EXPECT_EQ(TextOf(harbour, "Hafen_OfferingMatroses"), offer) << "only the crew row";
    EXPECT_EQ(TextOf(harbour, "Hafen_Anzahl_Links_04"), u"40");
    EXPECT_EQ(TextOf(harbour, "Hafen_Anzahl_Rechts_04"), u"2");
    // A button keeps one caption per state, so all five must be written; otherwise the text would
    // change when the button is hovered, pressed or disabled.
    for (int state = 0; state < 5; ++state)
    {
        EXPECT_EQ(ButtonOf(harbour, "Hafen_Handel_Links_04").GetText(state), u"16");
        EXPECT_EQ(ButtonOf(harbour, "Hafen_Handel_Rechts_04").GetText(state), u"19");
    }
    // Valid rows are 0 to 7. The box read here belongs to row 7, where a row number taken as
    // one-based or clamped to the end would write.
    harbour.SetWareRow(8, u"x", u"x", u"x", u"x");
    EXPECT_EQ(TextOf(harbour, "Hafen_Anzahl_Links_08"), u"") << "no row 8";
    harbour.Close();
}

TEST_F(TradeScreensTest, TheHarbourTooltipsAndHeadersFollowTheMode)
{
    // Zero stands for no tooltip. Modes 1 and 3 share their tooltips and differ in the town and
    // right headers; modes 0 and 2 share theirs and differ in the ship headers. A change to one
    // mode must therefore keep the two groups apart.
    const struct
    {
        std::int32_t mode;
        std::uint32_t tips[4][2]; // rows 0, 1, 6, 7: left, right
        bool town, left, right;
    } cases[] = {
        {0, {{6913, 6913}, {6913, 6913}, {6913, 6913}, {6913, 6913}}, false, true, true},
        {1, {{6917, 6916}, {6837, 6836}, {6837, 6836}, {6914, 6915}}, true, false, true},
        {2, {{6913, 6913}, {6913, 6913}, {6913, 6913}, {6913, 6913}}, false, false, false},
        {3, {{6917, 6916}, {6837, 6836}, {6837, 6836}, {6914, 6915}}, false, false, false},
        {4, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, false, false, false},
    };
    const int rows[] = {0, 1, 6, 7};
    for (const auto& c : cases)
    {
        // A new screen per case keeps tooltips and headers of one mode from carrying over into the
        // next.
        CHafenHandelScreen harbour(1);
        harbour.Init(nullptr);
        harbour.SetMode(c.mode);
        EXPECT_EQ(harbour.GetMode(), c.mode);
        for (int i = 0; i < 4; ++i)
        {
            const int n = rows[i] + 1;
            EXPECT_EQ(TooltipOf(harbour, Numbered("Hafen_Handel_Links_%02d", n)),
                      c.tips[i][0] ? Text(c.tips[i][0]) : u"")
                << c.mode << "/" << rows[i];
            EXPECT_EQ(TooltipOf(harbour, Numbered("Hafen_Handel_Rechts_%02d", n)),
                      c.tips[i][1] ? Text(c.tips[i][1]) : u"")
                << c.mode << "/" << rows[i];
        }
        EXPECT_EQ(Shown(harbour, "Hafen_Ware_Stadt"), c.town) << c.mode;
        EXPECT_EQ(Shown(harbour, "Hafen_Ware_Schiff_Links"), c.left) << c.mode;
        EXPECT_EQ(Shown(harbour, "Hafen_Ware_Schiff_Rechts"), c.right) << c.mode;
        harbour.Close();
    }
}

TEST_F(TradeScreensTest, HidingTheHarbourCrewRowHidesItsEightControls)
{
    CHafenHandelScreen harbour(1);
    harbour.Init(nullptr);
    harbour.SetColumnTitles(u"Port Royal", u"Sea Hawk");
    EXPECT_EQ(TextOf(harbour, "S0000_Hafen_Links_Text"), u"Port Royal");
    EXPECT_EQ(TextOf(harbour, "S0000_Hafen_Rechts_Text"), u"Sea Hawk");
    // Every control must be visible first, or the checks after HideCrewRow would prove nothing.
    for (const char* name : CHafenHandelScreen::CrewRowControls)
        ASSERT_TRUE(Shown(harbour, name)) << name;
    harbour.HideCrewRow();
    for (const char* name : CHafenHandelScreen::CrewRowControls)
        EXPECT_FALSE(Shown(harbour, name)) << name;
    EXPECT_TRUE(Shown(harbour, "Hafen_Handel_Links_01")) << "the crew row's left button is not among them";
    harbour.Close();
}

TEST_F(TradeScreensTest, AHarbourButtonReportsOnlyItsRowAndTheStepIsAskedFor)
{
    CHafenHandelScreen harbour(1);
    harbour.Init(nullptr);
    harbour.ConnectLeftClicked(m_slots.Slot1<std::int32_t>("left"));
    harbour.ConnectRightClicked(m_slots.Slot1<std::int32_t>("right"));
    harbour.ConnectStepChanged(m_slots.Slot1<std::int32_t>("step"));
    EXPECT_EQ(harbour.GetAmountStep(), 1);
    ClickButton(harbour, "Hafen_Handel_Rechts_01");
    ClickButton(harbour, "Hafen_Handel_Links_08");
    ClickButton(harbour, "S0000_Hafenhandel_Anzahl_100_Btn");
    // The signals give the zero-based row and nothing else, so a handler has to fetch the step
    // through GetAmountStep. Clicking a step button both stores the step and sends it.
    EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{"right 0", "left 7", "step 100"}));
    EXPECT_EQ(harbour.GetAmountStep(), 100);
    harbour.SetAmountStep(-1);
    EXPECT_EQ(harbour.GetAmountStep(), -1) << "any value is stored";
    // The selection is still the button for 100 clicked above: a step without a button changes the
    // stored number only.
    EXPECT_EQ(harbour.GetStepGroup().GetSelected(), 2);
    harbour.SetRowTradeButtons(3, false, true);
    EXPECT_FALSE(ButtonOf(harbour, "Hafen_Handel_Links_04").IsEnabled());
    EXPECT_TRUE(ButtonOf(harbour, "Hafen_Handel_Rechts_04").IsEnabled());
    harbour.Close();
}

// ---------------------------------------------------------------------------------------------------------------
// The mission goods

class MissionGoodsTest : public TradeScreensTest
{
protected:
    // Init creates the screen and Reset puts the offer into its empty starting state. The signals
    // are connected last, so the list holds only what the test itself causes.
    void Open(CMarktplatzWarenScreen& goods)
    {
        goods.Init(nullptr);
        ASSERT_NE(goods.GetScreen(), nullptr);
        goods.Reset();
        // The flag is an 8-bit number; std::to_string promotes it to int, so it is recorded as a
        // digit and not as a character.
        goods.ArrowClicked.connect([this](std::uint8_t flag, std::int32_t ware) {
            m_slots.calls.push_back("arrow " + std::to_string(flag) + " " + std::to_string(ware));
        });
        goods.StepChanged.connect(m_slots.Slot1<std::int32_t>("step"));
    }
    static std::int32_t IconFrameOf(const CMarktplatzWarenScreen& goods, std::int32_t row)
    {
        // A cloned control is named by its row's prefix followed directly by its name in the
        // layout. These rows count from 0 without padding, unlike the two-digit numbers of the
        // other screens.
        auto* icon =
            goods.FindControl<CStatic>(Numbered("MissionWare_%dS0000_Marktplatz_Waren_Zeile_Ware_Icon", row));
        // The fallback -99 differs from the -1 that IconFrame gives for an unknown ware, so a
        // missing icon cannot be mistaken for a refused one.
        return icon ? icon->GetAnimation().GetCurrentFrame() : -99;
    }
};

TEST_F(MissionGoodsTest, TheIconFramesFollowTheWareTable)
{
    const struct
    {
        // Up to ware 25 the grey frame lies 26 behind the coloured one: 5 and 31, 22 and 48. Wares
        // 21 and 25 have their frames exchanged, 25 and 21. From ware 26 on the frames lie in
        // pairs from 52, so ware 29 gets 52 + 2 * 3 = 58 and grey 59, the last of the sixty.
        std::int32_t ware, enabled, disabled;
    } cases[] = {{5, 5, 31}, {21, 25, 51}, {22, 22, 48}, {25, 21, 47}, {26, 52, 53}, {29, 58, 59}};
    CMarktplatzWarenScreen goods(1);
    Open(goods);
    for (const auto& c : cases)
    {
        EXPECT_EQ(CMarktplatzWarenScreen::IconFrame(c.ware, true), c.enabled) << c.ware;
        EXPECT_EQ(CMarktplatzWarenScreen::IconFrame(c.ware, false), c.disabled) << c.ware;
    }
    // The screen takes four rows at most, so four cases are chosen: two ordinary wares, one of
    // them with an exchanged frame, and both ends of the paired ones.
    for (const auto& c : {cases[0], cases[1], cases[4], cases[5]})
    {
        const std::int32_t row = goods.AddMissionWare(c.ware, false, false, u"1", u"2", u"3");
        ASSERT_GE(row, 0);
        auto* icon =
            goods.FindControl<CStatic>(Numbered("MissionWare_%dS0000_Marktplatz_Waren_Zeile_Ware_Icon", row));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->GetAnimation().GetFrameCount(), 60) << "the sample world's ware icons";
        EXPECT_EQ(IconFrameOf(goods, row), c.disabled) << c.ware;
        // The row was added disabled, so this call must change the frame of an existing icon as
        // well as its three texts.
        goods.SetRowState(row, true, u"4", u"5", u"6");
        EXPECT_EQ(IconFrameOf(goods, row), c.enabled) << c.ware;
    }
    EXPECT_EQ(TextOf(goods, "MissionWare_3S0000_Marktplatz_Waren_Zeile_Anz_Uebrig"), u"6");
    goods.Close();
}

TEST_F(MissionGoodsTest, RowsStackBelowTwoHundredInTheOrderOfAddingAndAFifthIsRefused)
{
    CMarktplatzWarenScreen goods(1);
    Open(goods);
    for (std::int32_t n = 0; n < 4; ++n)
        EXPECT_EQ(goods.AddMissionWare(n * 3, n % 2 == 0, true, u"a", u"b", u"c"), n);
    EXPECT_EQ(goods.AddMissionWare(7, false, true, u"a", u"b", u"c"), -1);
    EXPECT_EQ(goods.GetRowCount(), 4);
    ASSERT_EQ(goods.GetRowDrawables().size(), 4u);
    // The height comes from the first row and not from a constant, so the test holds for any
    // layout height. With a height of 30 the rows would lie at 200, 230, 260 and 290.
    const CScreenRect& rect = goods.GetRowDrawables()[0]->GetRect();
    const std::int32_t h = rect.bottom - rect.top;
    ASSERT_GT(h, 0);
    for (std::int32_t n = 0; n < 4; ++n)
    {
        const CDrawable* row = goods.GetRowDrawables()[static_cast<std::size_t>(n)];
        EXPECT_EQ(row->GetWindowName(), Numbered("MissionWare_%d", n));
        EXPECT_EQ(row->GetPosition().x, 0);
        EXPECT_EQ(row->GetPosition().y, 200 + h * n);
        EXPECT_EQ(goods.GetRowWare(n), n * 3);
    }
    goods.Close();
}

TEST_F(MissionGoodsTest, TheDirectionFlagKeepsOneArrowWhichReportsTheFlagAndTheWare)
{
    CMarktplatzWarenScreen goods(1);
    Open(goods);
    // A true flag keeps the left arrow and a false one the right. The signal passes the flag and
    // the ware, not the row, so the receiver needs no knowledge of the row order.
    goods.AddMissionWare(12, true, true, u"", u"", u"");
    goods.AddMissionWare(27, false, true, u"", u"", u"");
    EXPECT_TRUE(Shown(goods, "MissionWare_0S0000_Marktplatz_Waren_Zeile_Pfeil_Links"));
    EXPECT_FALSE(Shown(goods, "MissionWare_0S0000_Marktplatz_Waren_Zeile_Pfeil_Rechts"));
    EXPECT_FALSE(Shown(goods, "MissionWare_1S0000_Marktplatz_Waren_Zeile_Pfeil_Links"));
    EXPECT_TRUE(Shown(goods, "MissionWare_1S0000_Marktplatz_Waren_Zeile_Pfeil_Rechts"));
    ClickButton(goods, "MissionWare_0S0000_Marktplatz_Waren_Zeile_Pfeil_Links");
    ClickButton(goods, "MissionWare_1S0000_Marktplatz_Waren_Zeile_Pfeil_Rechts");
    EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{"arrow 1 12", "arrow 0 27"}));
    // SetWareState finds its row by the ware, here 27 in row 1, whereas SetRowState takes the row
    // number.
    goods.SetWareState(27, false, u"", u"", u"");
    EXPECT_FALSE(ButtonOf(goods, "MissionWare_1S0000_Marktplatz_Waren_Zeile_Pfeil_Rechts").IsEnabled());
    EXPECT_TRUE(ButtonOf(goods, "MissionWare_0S0000_Marktplatz_Waren_Zeile_Pfeil_Links").IsEnabled());
    CButton& arrow = ButtonOf(goods, "MissionWare_0S0000_Marktplatz_Waren_Zeile_Pfeil_Links");
    EXPECT_EQ(arrow.GetRepeatDelay(), 70);
    goods.Close();
}

TEST_F(MissionGoodsTest, TheStepTakesOnlyOneTenAndAHundred)
{
    CMarktplatzWarenScreen goods(1);
    // Before Init the step is -1, meaning none; after opening it is 1.
    EXPECT_EQ(goods.GetAmountStep(), -1);
    Open(goods);
    EXPECT_EQ(goods.GetAmountStep(), 1);
    goods.SetAmountStep(10);
    EXPECT_EQ(goods.GetAmountStep(), 10);
    EXPECT_TRUE(ButtonOf(goods, "S0000_Marktplatz_Waren_Amnt_10").IsChecked());
    // A step other than 1, 10 and 100 is not stored, so ten stays in force, but all three buttons
    // are released. This differs from the goods and harbour screens, which store any number and
    // leave the pressed button as it is.
    goods.SetAmountStep(5);
    EXPECT_EQ(goods.GetAmountStep(), 10);
    for (const char* name : {"S0000_Marktplatz_Waren_Amnt_1", "S0000_Marktplatz_Waren_Amnt_10",
                             "S0000_Marktplatz_Waren_Amnt_100"})
        EXPECT_FALSE(ButtonOf(goods, name).IsChecked()) << name;
    ClickButton(goods, "S0000_Marktplatz_Waren_Amnt_100");
    EXPECT_EQ(goods.GetAmountStep(), 100);
    EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{"step 100"}));
    goods.Close();
}

TEST_F(MissionGoodsTest, TheMessageModeHidesTheRowsAndShowsTheMessage)
{
    CMarktplatzWarenScreen goods(1);
    Open(goods);
    goods.AddMissionWare(3, false, true, u"", u"", u"");
    goods.SetDeadline(u"12 June 1650");
    EXPECT_EQ(TextOf(goods, "S0000_Marktplatz_Waren_Deadline"), u"12 June 1650");
    EXPECT_FALSE(Shown(goods, "MW_Ok"));
    EXPECT_FALSE(Shown(goods, "MW_Message"));
    // The message takes the place of the offer: the rows and the deadline are hidden, the step
    // buttons are disabled, and the text and its button appear.
    goods.SetMode(1);
    EXPECT_TRUE(Shown(goods, "MW_Ok"));
    EXPECT_TRUE(Shown(goods, "MW_Message"));
    EXPECT_FALSE(Shown(goods, "MissionWare_0"));
    EXPECT_FALSE(Shown(goods, "S0000_Marktplatz_Waren_Deadline"));
    EXPECT_FALSE(ButtonOf(goods, "S0000_Marktplatz_Waren_Amnt_1").IsEnabled());
    // The row is still created and counted while the message is up; only its visibility waits.
    // SetMode(0) below must therefore show the rows added in the meantime too.
    goods.AddMissionWare(4, false, true, u"", u"", u"");
    EXPECT_FALSE(Shown(goods, "MissionWare_1")) << "a row added in the message mode stays hidden";
    goods.OkClicked.connect(m_slots.Slot("ok"));
    ClickButton(goods, "MW_Ok");
    EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{"ok"}));
    goods.SetMode(0);
    EXPECT_TRUE(Shown(goods, "MissionWare_1"));
    EXPECT_TRUE(ButtonOf(goods, "S0000_Marktplatz_Waren_Amnt_1").IsEnabled());
    goods.Close();
}

TEST_F(MissionGoodsTest, TheWaresOfRowsOutsideTheirRangesAreNone)
{
    // WareOfRow returns the row itself for 0 to 19. ExtraWareOfRow covers only rows 0 to 3 and
    // adds 26, so row 3 gives ware 29. Outside its range each gives -1, which is why row 4 has a
    // ware but no extra one.
    const struct
    {
        std::int32_t row, ware, extra;
    } cases[] = {{0, 0, 26}, {3, 3, 29}, {4, 4, -1}, {19, 19, -1}, {20, -1, -1}, {-1, -1, -1}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(CMarktplatzWarenScreen::WareOfRow(c.row), c.ware) << c.row;
        EXPECT_EQ(CMarktplatzWarenScreen::ExtraWareOfRow(c.row), c.extra) << c.row;
    }
}

TEST_F(MissionGoodsTest, AWareOutsideTheIconTableIsRefused)
{
    CMarktplatzWarenScreen goods(1);
    Open(goods);
    // Ware 29 is the last with an icon, so 30 and -1 are the nearest values outside. The refusal
    // has to come before anything is cloned, since neither a counted row nor a drawable may
    // remain.
    EXPECT_EQ(goods.AddMissionWare(30, false, true, u"", u"", u""), -1);
    EXPECT_EQ(goods.AddMissionWare(-1, true, true, u"", u"", u""), -1);
    EXPECT_EQ(goods.GetRowCount(), 0);
    EXPECT_TRUE(goods.GetRowDrawables().empty());
    EXPECT_EQ(CMarktplatzWarenScreen::IconFrame(30, true), -1);
    goods.Close();
}

TEST_F(MissionGoodsTest, ResetDestroysTheRowsSoThatTheOfferCanBeFilledAgain)
{
    CMarktplatzWarenScreen goods(1);
    Open(goods);
    for (int round = 0; round < 2; ++round)
    {
        // Both rounds use the names MissionWare_0 to MissionWare_3, so Reset must free the old
        // names before the new rows ask for them.
        goods.Reset();
        for (std::int32_t n = 0; n < 4; ++n)
            EXPECT_EQ(goods.AddMissionWare(n, false, true, u"", u"", u""), n) << "round " << round;
        Frame(0);
    }
    EXPECT_TRUE(m_sink.LinesWith("MissionWare").empty()) << "no name was refused";
    EXPECT_EQ(goods.GetRowDrawables().size(), 4u);
    std::size_t rows = 0;
    // Only direct children of the screen are counted. The controls inside a row share its name
    // prefix but are not counted here. The rfind call with position 0 tests whether the name
    // starts with the prefix.
    for (const CObject* child : *goods.GetScreen()->GetChildren())
        rows += dynamic_cast<const CDrawable*>(child)->GetWindowName().rfind("MissionWare_", 0) == 0 ? 1 : 0;
    EXPECT_EQ(rows, 4u) << "the first round's rows are gone from the screen";
    // The lookup by name must lead to the new row and not to a destroyed one from the first round.
    EXPECT_EQ(goods.FindControl("MissionWare_3"), goods.GetRowDrawables()[3]);
    goods.Close();
}

// ---------------------------------------------------------------------------------------------------------------
// The market-place centre

class MarketCentreTest : public TradeScreensTest
{
protected:
    void Open(CMarktplatzZentraleScreen& centre)
    {
        centre.Init(nullptr);
        ASSERT_NE(centre.GetScreen(), nullptr);
        centre.SelectionChanged.connect(m_slots.Slot1<std::int32_t>("value"));
    }
    static std::int32_t Y(const CMarktplatzZentraleScreen& centre, const std::string& name)
    {
        CDrawable* drawable = centre.FindControl(name);
        return drawable ? drawable->GetPosition().y : -999;
    }
    static std::vector<std::int32_t> Rail(const CMarktplatzZentraleScreen& centre)
    {
        std::vector<std::int32_t> ys;
        // Hidden entries become -1, so one list shows both which buttons are visible and where
        // they stand.
        for (const CDrawable* drawable : centre.GetRail())
            ys.push_back(drawable->IsVisible() ? drawable->GetPosition().y : -1);
        return ys;
    }
};

TEST_F(MarketCentreTest, TheRailStacksTheShownButtonsFiveApart)
{
    CMarktplatzZentraleScreen centre(1);
    Open(centre);
    ASSERT_EQ(centre.GetRail().size(), 5u);
    EXPECT_EQ(centre.GetRail()[0]->GetWindowName(), "S0000_Marktplatz_Zentrale_Verlassen");
    // The rail holds the leave button, the fest button and three mission buttons, the last three
    // hidden at first. A button 40 high plus the gap of 5 makes a pitch of 45, from 15 to 60 and
    // on to 195.
    EXPECT_EQ(Rail(centre), (std::vector<std::int32_t>{15, 60, -1, -1, -1}));
    EXPECT_EQ(centre.AddMissionButton(7, u"Captain Blood"), 1);
    EXPECT_EQ(centre.AddMissionButton(8, u"Anne"), 2);
    EXPECT_EQ(centre.AddMissionButton(9, u"Jack"), 3);
    EXPECT_EQ(Rail(centre), (std::vector<std::int32_t>{15, 60, 105, 150, 195}));
    EXPECT_EQ(TooltipOf(centre, "S0000_Marktplatz_Zentrale_Mission_Btn_02"), u"Anne");
    centre.ShowFestButton(false);
    // Hidden buttons take no room: the first mission button moves from 105 to 60 and the others
    // follow. Showing the fest button again brings them back.
    EXPECT_EQ(Rail(centre), (std::vector<std::int32_t>{15, -1, 60, 105, 150})) << "up by 40 + 5";
    centre.ShowFestButton(true);
    EXPECT_EQ(Y(centre, "S0000_Marktplatz_Zentrale_Mission_Btn_01"), 105);
    centre.Close();
}

TEST_F(MarketCentreTest, MissionButtonsAreRefusedBeforeInitAndPastThree)
{
    CMarktplatzZentraleScreen unloaded(1);
    // Without Init there is no button to hand out, so the call returns -1 instead of an index, and
    // nothing is selected.
    EXPECT_EQ(unloaded.AddMissionButton(1, u"x"), -1);
    EXPECT_EQ(unloaded.GetSelectedValue(), -1);

    CMarktplatzZentraleScreen centre(1);
    Open(centre);
    for (std::int32_t value : {4, 5, 6})
        EXPECT_GT(centre.AddMissionButton(value, u"p"), 0);
    // The three mission buttons are taken, so the fourth value is refused and must not be kept
    // anywhere; HasValue confirms it. The count of four includes the first button, which has a
    // value of its own.
    EXPECT_EQ(centre.AddMissionButton(7, u"p"), -1);
    EXPECT_EQ(centre.GetButtonCount(), 4);
    EXPECT_FALSE(centre.HasValue(7));
    std::vector<std::int32_t> values;
    centre.SetFirstButtonValue(99);
    // The values are appended in button order, the first button's ahead of the missions'. Its
    // value is 99 only because of the call above; without one it is -1.
    centre.AppendValues(values);
    EXPECT_EQ(values, (std::vector<std::int32_t>{99, 4, 5, 6}));
    centre.Close();
}

TEST_F(MarketCentreTest, RemovingAMissionValueMovesTheLaterContentsUp)
{
    CMarktplatzZentraleScreen centre(1);
    Open(centre);
    centre.AddMissionButton(4, u"four");
    centre.AddMissionButton(5, u"five");
    centre.AddMissionButton(6, u"six");
    // The buttons stay and their contents move: value and tooltip of the second go to the first,
    // those of the third to the second, and the last button is hidden. The rail thus stays without
    // a gap.
    centre.RemoveMissionButton(4);
    std::vector<std::int32_t> values;
    centre.AppendValues(values);
    EXPECT_EQ(values, (std::vector<std::int32_t>{-1, 5, 6}));
    EXPECT_EQ(TooltipOf(centre, "S0000_Marktplatz_Zentrale_Mission_Btn_01"), u"five");
    EXPECT_EQ(TooltipOf(centre, "S0000_Marktplatz_Zentrale_Mission_Btn_02"), u"six");
    EXPECT_TRUE(Shown(centre, "S0000_Marktplatz_Zentrale_Mission_Btn_02"));
    EXPECT_FALSE(Shown(centre, "S0000_Marktplatz_Zentrale_Mission_Btn_03"));
    EXPECT_EQ(Y(centre, "S0000_Marktplatz_Zentrale_Mission_Btn_01"), 105) << "the buttons keep their places";
    centre.RemoveMissionButton(42);
    EXPECT_EQ(centre.GetButtonCount(), 3) << "a value no button holds";
    // The index returned is again 3, the place of the button hidden by the removal.
    EXPECT_EQ(centre.AddMissionButton(7, u"seven"), 3) << "the freed button is taken again";
    centre.Close();
}

TEST_F(MarketCentreTest, DestroyingARailDrawableClosesTheGap)
{
    CMarktplatzZentraleScreen centre(1);
    Open(centre);
    centre.AddMissionButton(4, u"four");
    centre.AddMissionButton(5, u"five");
    // The rail must drop the drawable as soon as it is destroyed, before the next frame runs, or
    // it would keep a pointer to a dead object. The mission buttons move up by 45, and the unused
    // third one stays hidden.
    centre.FindControl("S0000_Marktplatz_Zentrale_Fest_Btn")->Destroy();
    EXPECT_EQ(centre.GetRail().size(), 4u);
    EXPECT_EQ(Rail(centre), (std::vector<std::int32_t>{15, 60, 105, -1}));
    Frame(0);
    centre.Close();
}

TEST_F(MarketCentreTest, SelectingAButtonReportsItsValue)
{
    CMarktplatzZentraleScreen centre(1);
    Open(centre);
    EXPECT_EQ(centre.GetSelectedValue(), -1);
    centre.AddMissionButton(4, u"four");
    centre.AddMissionButton(5, u"five");
    centre.SelectIndex(2);
    EXPECT_EQ(centre.GetSelectedIndex(), 2);
    EXPECT_EQ(centre.GetSelectedValue(), 5);
    // With two missions the valid indexes are 0 to 2. Both calls fall outside, so the selection
    // stays and no signal is sent; the list below holds the one from SelectIndex(2).
    centre.SelectIndex(4);
    centre.SelectIndex(-1);
    EXPECT_EQ(centre.GetSelectedIndex(), 2);
    EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{"value 5"}));
    // A click takes the same way as SelectIndex and reports the button's value, 4, not its index.
    ClickButton(centre, "S0000_Marktplatz_Zentrale_Mission_Btn_01");
    EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{"value 4"}));
    centre.Leave.connect(m_slots.Slot("leave"));
    ClickButton(centre, "S0000_Marktplatz_Zentrale_Verlassen");
    EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{"leave"}));
    centre.BringRailToFront();
    // The last child of the screen is the one in front, so the rail is moved in its own order and
    // its last button ends up there.
    EXPECT_EQ(centre.GetScreen()->GetChildren()->back(), centre.GetRail().back());
    centre.Close();
}
} // namespace
