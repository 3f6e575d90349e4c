// The shipyard's sale, repair and naming pages over the sample world's layouts, headless: what each shows with
// and without a ship, the list anchor before and after the layout, the held arrows that repeat and the buttons
// that do not, the picture's fade-in, and the naming page's four operations.

#include "ScreenTestKit.h"

#include "Button.h"
#include "EditBox.h"
#include "SampleScreens.h"
#include "TextBox.h"
#include "TextBoxEx.h"
#include "WerftSchiff.h"
#include "WerftSchiffNameScreen.h"
#include "WerftSchiffReparaturScreen.h"
#include "WerftSchiffVerkaufenScreen.h"
#include "WindowManager.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace NK2dLib;

namespace
{
// The fixture opens pages on demand: a test calls Sale, Repair or Naming, and Open builds, loads
// and registers that page. The unique_ptr members own the pages, while m_open keeps plain pointers
// to their common base, so that TearDown can close whichever pages a test happened to open without
// knowing their types.
class ShipyardScreensTest : public ScreenTestKit
{
protected:
    void SetUp() override
    {
        ScreenTestKit::SetUp();
        // The layouts have to be mounted before a page's Init, which loads its screen from them.
        MountSampleWorld();
    }
    void TearDown() override
    {
        // The pages are closed while their objects still live. After that the plain pointers are
        // dropped, before the resets below would leave them dangling.
        for (ScreenController* screen : m_open)
            screen->Close();
        m_open.clear();
        m_sale.reset();
        m_repair.reset();
        m_name.reset();
        // One more frame runs, with no time passing, after the pages are gone and while the kit
        // still stands.
        Frame(0);
        ScreenTestKit::TearDown();
    }
    // Call it once per page in a test. A second call would replace the object in the unique_ptr
    // while m_open still held the address of the first, and TearDown would then close a destroyed
    // page.
    template <class T> T& Open(std::unique_ptr<T>& screen)
    {
        screen = std::make_unique<T>(1);
        screen->Init(nullptr);
        // This has to be an EXPECT: a fatal assertion returns without a value, which a function
        // returning a reference cannot do.
        EXPECT_NE(screen->GetScreen(), nullptr);
        m_open.push_back(screen.get());
        return *screen;
    }
    CWerftSchiffVerkaufenScreen& Sale() { return Open(m_sale); }
    CWerftSchiffReparaturScreen& Repair() { return Open(m_repair); }
    CWerftSchiffNameScreen& Naming() { return Open(m_name); }

    // The named controls of a screen that are visible, in the order given.
    static std::vector<std::string> Visible(const ScreenController& screen, const std::vector<std::string>& names)
    {
        std::vector<std::string> shown;
        // A name without a control is left out just like a hidden control, so a list compared with
        // the result also fails when a control is missing. The order of the names is kept, which
        // lets the tests compare whole vectors.
        for (const std::string& name : names)
            if (const CDrawable* control = screen.FindControl(name); control && control->IsVisible())
                shown.push_back(name);
        return shown;
    }
    // A null control or one of another kind gives the marker text, so a comparison fails with a
    // readable message instead of reading through a null pointer.
    static std::u16string TextOf(const CDrawable* control)
    {
        const auto* box = dynamic_cast<const CTextBox*>(control);
        return box ? box->GetText() : u"(no text box)";
    }

    std::unique_ptr<CWerftSchiffVerkaufenScreen> m_sale;
    std::unique_ptr<CWerftSchiffReparaturScreen> m_repair;
    std::unique_ptr<CWerftSchiffNameScreen> m_name;
    std::vector<ScreenController*> m_open;
};

// The order matters in these three lists: the last entry is the text of the page without a ship,
// and the entries before it belong to the ship. The visibility test splits each list at that
// point, so a new control goes before the last one.
const std::vector<std::string> kSaleControls = {
    "S0000_Werft_Verkaufen_Links_Btn",  "S0000_Werft_Verkaufen_Rechts_Btn", "S0000_Werft_Verkaufen_Preis_Txt",
    "S0000_Werft_Verkaufen_Schiff_Icn", "werft_verkaufspreis",              "werft_gold",
    "S0000_Werft_Verkaufen_Text"};
const std::vector<std::string> kRepairControls = {"S0000_Werft_Reparatur_Preis", "S0000_Werft_Reparatur_Schiff_Icn",
                                                  "S0000_Werft_Reparatur_Text"};
const std::vector<std::string> kNamingControls = {
    "S0000_Werft_Name_Schiff_Icn", "S0000_Werft_Name_Links_Btn", "S0000_Werft_Name_Rechts_Btn",
    "S0000_Werft_Name_Edit",       "S0000_Werft_Name_Edit_BG",   "S0000_Werft_Name_Info",
    "S0000_Werft_Name_Text"};
} // namespace

TEST_F(ShipyardScreensTest, TheSampleLayoutsHoldEveryControl)
{
    ExpectCompleteLayout([] { return new CWerftSchiffVerkaufenScreen(1); });
    ExpectCompleteLayout([] { return new CWerftSchiffReparaturScreen(1); });
    ExpectCompleteLayout([] { return new CWerftSchiffNameScreen(1); });
    // The decorations are found by name when they are shown.
    CWerftSchiffVerkaufenScreen& sale = Sale();
    for (const char* decoration : {"werft_verkaufspreis", "werft_gold"})
        EXPECT_NE(sale.FindControl(decoration), nullptr) << decoration;
    // The ship picture lies over the arrows' page: it would take their clicks where it covered them.
    CWerftSchiffNameScreen& naming = Naming();
    // The edge comparisons are strict, so rectangles that merely touch do not overlap: a picture
    // from 0 to 100 and an arrow starting at 100 fail on 100 < 100. The right and bottom of the
    // rectangle are added to the position as width and height, and the positions are compared as
    // they stand, so both controls need the same parent.
    const auto overlap = [](const CDrawable* a, const CDrawable* b)
    {
        const CScreenPoint pa = a->GetPosition(), pb = b->GetPosition();
        return pa.x < pb.x + b->GetRect().right && pb.x < pa.x + a->GetRect().right &&
               pa.y < pb.y + b->GetRect().bottom && pb.y < pa.y + a->GetRect().bottom;
    };
    for (const auto& [picture, arrow] : {std::pair<const CDrawable*, const CDrawable*>{sale.GetShipPicture(), sale.GetLeftButton()},
                                         {sale.GetShipPicture(), sale.GetRightButton()},
                                         {naming.GetShipPicture(), naming.GetLeftButton()},
                                         {naming.GetShipPicture(), naming.GetRightButton()}})
    {
        // The lambda reads through both pointers, so a missing control has to end the test here.
        ASSERT_TRUE(picture && arrow);
        EXPECT_FALSE(overlap(picture, arrow)) << arrow->GetWindowName();
    }
}

TEST_F(ShipyardScreensTest, EachPageShowsItsShipOrElseOnlyItsText)
{
    CWerftSchiffVerkaufenScreen& sale = Sale();
    CWerftSchiffReparaturScreen& repair = Repair();
    CWerftSchiffNameScreen& naming = Naming();
    // The function member hides that the naming page is switched by ShowNaming and the other two
    // by ShowShip, so one loop can check all three.
    const struct
    {
        ScreenController* screen;
        const std::vector<std::string>* controls;
        std::function<void(bool)> show;
    } pages[] = {
        {&sale, &kSaleControls, [&](bool shown) { sale.ShowShip(shown); }},
        {&repair, &kRepairControls, [&](bool shown) { repair.ShowShip(shown); }},
        {&naming, &kNamingControls, [&](bool shown) { naming.ShowNaming(shown); }},
    };
    for (const auto& page : pages)
    {
        SCOPED_TRACE(page.screen->GetLayoutName());
        const std::string text = page.controls->back();
        // Everything but the last name: what must be visible with a ship, in the list's order.
        std::vector<std::string> withShip(page.controls->begin(), page.controls->end() - 1);
        // Hiding comes first, so that the call with true is a real change whatever state the
        // layout loaded with.
        page.show(false);
        EXPECT_EQ(Visible(*page.screen, *page.controls), std::vector<std::string>{text});
        page.show(true);
        EXPECT_EQ(Visible(*page.screen, *page.controls), withShip);
        // Shown twice: nothing is sent again.
        m_messages->Take();
        // The messages of the first call have just been taken, so the two checks below see what
        // this repeated call sends and nothing older.
        page.show(true);
        EXPECT_TRUE(m_messages->Of(MSG_SHOW).empty());
        EXPECT_TRUE(m_messages->Of(MSG_HIDE).empty());
    }
    // The sell and repair buttons stay as they were: the controller enables them.
    EXPECT_TRUE(sale.GetSellButton()->IsVisible());
    EXPECT_TRUE(repair.GetRepairButton()->IsVisible());
}

TEST_F(ShipyardScreensTest, TheListAnchorIsThePlaceholdersPlaceAndZeroBeforeTheLayout)
{
    // These three are built without Init and so have no layout. They are locals apart from the
    // fixture's own pages, which the end of the test opens through Sale, Repair and Naming.
    CWerftSchiffVerkaufenScreen sale(1);
    CWerftSchiffReparaturScreen repair(1);
    CWerftSchiffNameScreen naming(1);
    for (const CScreenPoint& anchor : {sale.GetListAnchor(), repair.GetListAnchor(), naming.GetListAnchor()})
    {
        EXPECT_EQ(anchor.x, 0);
        EXPECT_EQ(anchor.y, 0);
    }
    // Before the layout every operation leaves the screen as it is.
    sale.ShowShip(true);
    sale.SetShipType(3);
    sale.ClearShip();
    sale.SetPriceText(u"100");
    sale.SetLeftEnabled(true);
    sale.SetRightEnabled(true);
    sale.SetSellEnabled(true);
    repair.ShowShip(true);
    repair.SetShipType(3);
    repair.ClearShip();
    repair.SetPriceText(u"100");
    repair.SetRepairEnabled(true);
    naming.SetConfirmEnabled(true);
    naming.FocusNameEdit();
    naming.ShowNaming(true);
    naming.SetName(u"Anna");
    // Still null after all the setters: none of them loads the layout as a side effect.
    EXPECT_EQ(sale.GetScreen(), nullptr);
    EXPECT_EQ(repair.GetScreen(), nullptr);
    EXPECT_EQ(naming.GetScreen(), nullptr);

    // After Init the anchor has to be the place of the placeholder in the sample layout, the same
    // one for all three pages.
    const NSampleWorld::NLayout::SRect& at = NSampleWorld::ShipyardLayout::kListAnchor;
    for (const CScreenPoint& anchor : {Sale().GetListAnchor(), Repair().GetListAnchor(), Naming().GetListAnchor()})
    {
        EXPECT_EQ(anchor.x, at.x);
        EXPECT_EQ(anchor.y, at.y);
    }
}

TEST_F(ShipyardScreensTest, AHeldSaleArrowRepeatsEverySeventyMillisecondsAndTheActionButtonsDoNot)
{
    CWerftSchiffVerkaufenScreen& sale = Sale();
    CWerftSchiffReparaturScreen& repair = Repair();
    // One page at a time, as in the shipyard; the headless kit draws no engine pictures.
    repair.Hide();
    sale.GetShipPicture()->SetVisible(false);
    repair.GetShipPicture()->SetVisible(false);
    sale.PreviousClicked.connect(m_slots.Slot("previous"));
    sale.NextClicked.connect(m_slots.Slot("next"));
    sale.SellClicked.connect(m_slots.Slot("sell"));
    repair.RepairClicked.connect(m_slots.Slot("repair"));
    const std::pair<CButton*, std::string> arrows[] = {{sale.GetLeftButton(), "previous"},
                                                       {sale.GetRightButton(), "next"}};
    for (const auto& [arrow, name] : arrows)
    {
        SCOPED_TRACE(name);
        ASSERT_NE(arrow, nullptr);
        // The delay is asked of the button, so the test holds for whatever start delay the button
        // has; the 70 milliseconds between repeats are fixed below.
        const std::uint32_t start = arrow->GetRepeatStartDelay();
        Press(Middle(*arrow));
        // One millisecond short of the delay nothing may come, and the next millisecond brings the
        // first signal. The pair of frames pins the limit exactly.
        Frame(start - 1);
        EXPECT_TRUE(m_slots.Take().empty()) << "the repeat waits for the button's start delay";
        Frame(1);
        EXPECT_EQ(m_slots.Take(), std::vector<std::string>{name});
        // The same check for the interval: 69 milliseconds after the first signal there is nothing
        // yet.
        Frame(69);
        EXPECT_TRUE(m_slots.Take().empty());
        // This completes the 70 milliseconds for the second signal, and the next frame of 70
        // brings the third. They are taken together, hence the name twice.
        Frame(1);
        Frame(70);
        EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{name, name}));
        // Letting go adds one more signal, so this hold gives four in all: three repeats and the
        // click.
        Release(Middle(*arrow));
        EXPECT_EQ(m_slots.Take(), std::vector<std::string>{name}) << "the release is a click";
    }
    const std::pair<CButton*, std::string> actions[] = {{sale.GetSellButton(), "sell"},
                                                        {repair.GetRepairButton(), "repair"}};
    // Each round hides the other page before it shows the one with the button. The cast gives both
    // arms of the conditional the common base type, as the two pages are different classes.
    for (const auto& [button, name] : actions)
    {
        SCOPED_TRACE(name);
        ASSERT_NE(button, nullptr);
        (name == "sell" ? static_cast<ScreenController&>(repair) : sale).Hide();
        (name == "sell" ? static_cast<ScreenController&>(sale) : repair).Show();
        Press(Middle(*button));
        // Three seconds are more than forty of the arrows' intervals of 70 milliseconds, so a
        // repeating button would have shown itself. The single signal then comes with the release.
        Frame(3000);
        EXPECT_TRUE(m_slots.Take().empty()) << "no repeat";
        Release(Middle(*button));
        EXPECT_EQ(m_slots.Take(), std::vector<std::string>{name});
    }
}

TEST_F(ShipyardScreensTest, TheShipTypeGoesToThePictureAndClearShipStartsItsFadeInAgain)
{
    CWerftSchiffVerkaufenScreen& sale = Sale();
    CWerftSchiffReparaturScreen& repair = Repair();
    // The picture pointers are read while the table is built, so both pages have to be open before
    // it.
    const struct
    {
        CWerftSchiff* picture;
        std::function<void(std::uint8_t)> setType;
        std::function<void()> clear;
    } pages[] = {
        {sale.GetShipPicture(), [&](std::uint8_t t) { sale.SetShipType(t); }, [&] { sale.ClearShip(); }},
        {repair.GetShipPicture(), [&](std::uint8_t t) { repair.SetShipType(t); }, [&] { repair.ClearShip(); }},
    };
    for (const auto& page : pages)
    {
        ASSERT_NE(page.picture, nullptr);
        page.setType(7);
        EXPECT_EQ(page.picture->GetShipType(), 7);
        EXPECT_NE(page.picture->GetPicture(), nullptr);
        // A picture at rest; the clear starts its fade-in from nothing and keeps the type.
        ASSERT_EQ(page.picture->GetFadeState(), CWerftSchiff::kFadeNone);
        page.clear();
        EXPECT_EQ(page.picture->GetFadeState(), CWerftSchiff::kFadingIn);
        EXPECT_EQ(page.picture->GetOpacity(), 0);
        EXPECT_EQ(page.picture->GetShipType(), 7);
    }
}

TEST_F(ShipyardScreensTest, ThePriceAndTheButtonsFollowTheirSetters)
{
    CWerftSchiffVerkaufenScreen& sale = Sale();
    CWerftSchiffReparaturScreen& repair = Repair();
    sale.SetPriceText(u"7667");
    EXPECT_EQ(TextOf(sale.GetPriceBox()), u"7667");
    // The text is expected back with its marks, exactly as it was set, not as the bare words that
    // are drawn.
    const std::u16string marked = u"Repairs: <o:0xFF000000>12<o:0xFF140A05> gold";
    repair.SetPriceText(marked);
    const auto* rich = dynamic_cast<const CTextBoxEx*>(repair.GetPriceBox());
    ASSERT_NE(rich, nullptr) << "the repair's price is a rich text";
    EXPECT_EQ(rich->GetText(), marked);

    const struct
    {
        CButton* button;
        std::function<void(bool)> set;
    } buttons[] = {
        {sale.GetLeftButton(), [&](bool on) { sale.SetLeftEnabled(on); }},
        {sale.GetRightButton(), [&](bool on) { sale.SetRightEnabled(on); }},
        {sale.GetSellButton(), [&](bool on) { sale.SetSellEnabled(on); }},
        {repair.GetRepairButton(), [&](bool on) { repair.SetRepairEnabled(on); }},
    };
    // Each button is first brought to the disabled state, whatever the layout gave it. With the
    // messages taken, a second call with false must send nothing, and the call with true shows
    // that the setter works in both directions.
    for (const auto& b : buttons)
    {
        SCOPED_TRACE(b.button->GetWindowName());
        b.set(false);
        EXPECT_FALSE(b.button->IsEnabled());
        m_messages->Take();
        b.set(false);
        EXPECT_TRUE(m_messages->Of(MSG_DISABLE).empty()) << "left alone when already so";
        b.set(true);
        EXPECT_TRUE(b.button->IsEnabled());
    }
}

TEST_F(ShipyardScreensTest, TheNamingPageConfirmsFocusesAndKeepsTheCaretInsideTheName)
{
    CWerftSchiffNameScreen& naming = Naming();
    naming.PreviousClicked.connect(m_slots.Slot("previous"));
    naming.NextClicked.connect(m_slots.Slot("next"));
    naming.ConfirmClicked.connect(m_slots.Slot("confirm"));
    naming.NameEdited.connect(m_slots.Slot("edited"));
    ASSERT_NE(naming.GetConfirmButton(), nullptr);
    ASSERT_NE(naming.GetNameEdit(), nullptr);

    // The confirm button: sent once, left alone when already in the wanted state.
    m_messages->Take();
    // One disable message means that the button was enabled when the page opened; the second call
    // below finds it disabled and sends none.
    naming.SetConfirmEnabled(false);
    EXPECT_EQ(m_messages->Of(MSG_DISABLE).size(), 1u);
    m_messages->Take();
    naming.SetConfirmEnabled(false);
    EXPECT_TRUE(m_messages->Of(MSG_DISABLE).empty());
    EXPECT_FALSE(naming.GetConfirmButton()->IsEnabled());
    naming.SetConfirmEnabled(true);
    EXPECT_TRUE(naming.GetConfirmButton()->IsEnabled());

    // The name: a caret beyond the new text's end goes back to it, one inside it stays.
    CEditBox& edit = *naming.GetNameEdit();
    naming.SetName(u"Santa Catalina");
    // The caret is written directly to stand at the end of the 14 characters. "Anna" has four, so
    // the caret must come back to 4 when the shorter name is set.
    edit.caretIndex = 14;
    naming.SetName(u"Anna");
    EXPECT_EQ(edit.text, u"Anna");
    EXPECT_EQ(edit.caretIndex, 4u);
    // Position 2 lies inside both "Anna" and "Maria", so the change of name must not move it.
    edit.caretIndex = 2;
    naming.SetName(u"Maria");
    EXPECT_EQ(edit.caretIndex, 2u);

    // The focus, and the end of editing as the signal; the headless kit draws no engine pictures.
    naming.GetShipPicture()->SetVisible(false);
    g_pWindowManager->UpdateFrame();
    naming.FocusNameEdit();
    EXPECT_TRUE(edit.IsEditing()) << "the focus starts the edit";
    // The letter goes into the name and the line end closes the edit. A single "edited" for both
    // shows that the signal comes once per edit and not once per key.
    Type("x\n");
    EXPECT_EQ(m_slots.Take(), std::vector<std::string>{"edited"});
    for (const auto& [button, name] : {std::pair{naming.GetLeftButton(), "previous"},
                                       std::pair{naming.GetRightButton(), "next"},
                                       std::pair{naming.GetConfirmButton(), "confirm"}})
    {
        // A whole click, press and release, gives exactly one signal on each of the three buttons.
        ClickOn(*button);
        EXPECT_EQ(m_slots.Take(), std::vector<std::string>{name});
    }
}
