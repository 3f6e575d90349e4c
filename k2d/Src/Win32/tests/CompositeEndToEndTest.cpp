// The composite controls and a screen built from an ini definition on the real device of the offscreen
// driver, driven by clicks through SDL's events. Frames that come out wrong are written as PNG files beside the
// test folder (every frame with VENDRAL_KEEP_FRAMES set).

#include "ScreenFixture.h"

#include "Button.h"
#include "ComboBox.h"
#include "ControlRecords.h"
#include "EditBox.h"
#include "ListBox.h"
#include "ProgressBar.h"
#include "ProgressControl.h"
#include "Screen.h"
#include "ScreenWriter.h"
#include "Slider.h"
#include "TextBox.h"
#include "WindowManager.h"

#include <string>
#include <vector>

namespace
{
class CompositeEndToEndTest : public ScreenEndToEndTest
{
protected:
    // A left click where the pointer is moved to.
    void Click(int x, int y)
    {
        Mouse(SDL_MOUSEMOTION, x, y);
        Mouse(SDL_MOUSEBUTTONDOWN, x, y);
        Mouse(SDL_MOUSEBUTTONUP, x, y);
        EXPECT_TRUE(m_app->PumpMessages());
    }
    // How many pixels of the rectangle of the grabbed frame have the colour.
    int Count(const CScreenRect& rect, std::uint32_t colour) const
    {
        int n = 0;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                n += Px(x, y) == (colour & 0xFFFFFF) ? 1 : 0;
        return n;
    }
};

// A progress control of 200 pixels and 10 steps between its buttons: five clicks on the increase button fill
// the bar to half its width, the fill's colour left of the value and the background's right of it.
TEST_F(CompositeEndToEndTest, ClicksOnTheIncreaseButtonFillTheBarToHalfItsWidth)
{
    constexpr std::uint32_t kBack = 0xFF203060u;
    constexpr std::uint32_t kFill = 0xFFD0A020u;
    constexpr std::uint32_t kDecrease = 0xFFCC2020u;
    constexpr std::uint32_t kIncrease = 0xFF20CC20u;
    ASSERT_TRUE(UseEngineImages());
    const std::vector<std::string> files =
        SolidAnimations(m_folder, {{kBack, 200, 20}, {kFill, 200, 20}, {kDecrease, 20, 20}, {kIncrease, 20, 20}});
    ASSERT_EQ(files.size(), 4u);
    SProgressControlRecord record;
    record.decrease = {0, 0, 20, 20};
    record.bar = {20, 0, 200, 20};
    record.increase = {220, 0, 20, 20};
    record.barRecord.lowest = 0;
    record.barRecord.steps = 10;
    record.barRecord.background = files[0];
    record.barRecord.fill = files[1];
    for (int state = 0; state < 4; ++state)
    {
        record.decreaseRecord.images[static_cast<std::size_t>(state)] = files[2];
        record.increaseRecord.images[static_cast<std::size_t>(state)] = files[3];
    }
    std::unique_ptr<CDrawable> loaded =
        ShowOneControl("Progress", "CProgressControl", "Loading", CScreenRect(40, 100, 240, 20),
                       WriteProgressControlRecord(record, 13, "Loading"));
    ASSERT_NE(loaded, nullptr);
    auto* control = dynamic_cast<CProgressControl*>(g_pWindowManager->FindDrawable("Loading"));
    ASSERT_NE(control, nullptr);
    CProgressBar* bar = control->GetBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->IsLoaded());

    Frame();
    Grab();
    EXPECT_EQ(Px(45, 110), kDecrease & 0xFFFFFF);
    EXPECT_EQ(Px(275, 110), kIncrease & 0xFFFFFF);
    EXPECT_EQ(Count(CScreenRect(60, 100, 200, 20), kBack), 200 * 20) << "a new bar is all background";
    Keep("progress_empty");

    for (int click = 0; click < 5; ++click)
    {
        Click(270, 110);
        Frame();
    }
    EXPECT_EQ(bar->GetValue(), 100);
    Grab();
    // The value is 100: x 60 to 159 are filled, 160 on are background.
    EXPECT_EQ(Count(CScreenRect(60, 100, 100, 20), kFill), 100 * 20);
    EXPECT_EQ(Count(CScreenRect(160, 100, 100, 20), kBack), 100 * 20);
    EXPECT_EQ(Px(159, 119), kFill & 0xFFFFFF);
    EXPECT_EQ(Px(160, 100), kBack & 0xFFFFFF);
    Keep("progress_half");

    // One click on the decrease button takes a step back.
    Click(50, 110);
    Frame();
    Grab();
    EXPECT_EQ(bar->GetValue(), 80);
    EXPECT_EQ(Px(139, 110), kFill & 0xFFFFFF);
    EXPECT_EQ(Px(140, 110), kBack & 0xFFFFFF);
    Keep("progress_back");
}

// A combo box over its background: the first click on its button shows the list under the edit box, the
// second takes it away again.
TEST_F(CompositeEndToEndTest, AComboBoxShowsItsListUnderItAfterAClickAndHidesItAfterTheNext)
{
    constexpr std::uint32_t kBack = 0xFF404080u;
    constexpr std::uint32_t kButton = 0xFFC06020u;
    constexpr std::uint32_t kCell = 0xFF30A0A0u;
    ASSERT_TRUE(UseEngineImages());
    const std::vector<std::string> files = SolidAnimations(m_folder, {{kBack, 120, 20}, {kButton, 20, 20}});
    ASSERT_EQ(files.size(), 2u);
    SComboBoxRecord record;
    record.background = files[0];
    record.edit = {0, 0, 100, 20};
    record.button = {100, 0, 20, 20};
    record.list = {0, 20, 120, 60};
    record.listFlags = 1;
    for (int state = 0; state < 4; ++state)
        record.buttonRecord.images[static_cast<std::size_t>(state)] = files[1];
    record.listRecord.columns = 1;
    record.listRecord.rows = 3;
    STextBoxRecord cell;
    cell.backgroundColour = kCell;
    for (std::int32_t row = 0; row < 3; ++row)
        record.listRecord.entries.push_back(
            {0, row, TextBoxDrawable("entry" + std::to_string(row), 100, 20, cell, 13)});
    record.listRecord.verticalSlider.x = 100;
    record.listRecord.verticalSlider.width = 20;
    record.listRecord.verticalSlider.height = 60;
    std::unique_ptr<CDrawable> loaded = ShowOneControl("Combo", "CComboBox", "Towns", CScreenRect(40, 40, 120, 20),
                                                       WriteComboBoxRecord(record, 13, "Towns"));
    ASSERT_NE(loaded, nullptr);
    auto* combo = dynamic_cast<CComboBox*>(g_pWindowManager->FindDrawable("Towns"));
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(combo->GetListBox(), nullptr);
    const CScreenRect under(40, 60, 100, 60);

    Frame();
    Grab();
    EXPECT_EQ(Px(45, 45), kBack & 0xFFFFFF) << "the background behind the edit box";
    EXPECT_EQ(Px(150, 50), kButton & 0xFFFFFF);
    EXPECT_EQ(Count(under, kCell), 0) << "the list starts hidden";
    Keep("combo_closed");

    Click(150, 50);
    Frame();
    Frame();
    Grab();
    EXPECT_TRUE(combo->GetListBox()->IsVisible());
    EXPECT_EQ(Count(under, kCell), 100 * 60) << "three rows of 20 under the combo box";
    EXPECT_EQ(Px(45, 45), kBack & 0xFFFFFF);
    Keep("combo_open");

    Click(150, 50);
    Frame();
    Grab();
    EXPECT_FALSE(combo->GetListBox()->IsVisible());
    EXPECT_EQ(Count(under, kCell), 0);
    Keep("combo_closed_again");
}

// A screen from an ini definition: its texture page and its font compiled when the definition asks for them,
// every kind of control at its "Pos", and the button's click reaching the slot connected to it.
TEST_F(CompositeEndToEndTest, AScreenFromAnIniDefinitionDrawsItsControlsAtTheirPlaces)
{
    constexpr std::uint32_t kStatic = 0xFF8040C0u;
    constexpr std::uint32_t kButton = 0xFF20A020u;
    constexpr std::uint32_t kThumb = 0xFFE0E0E0u;
    constexpr std::uint32_t kComboBack = 0xFF404080u;
    constexpr std::uint32_t kComboButton = 0xFFC06020u;
    ASSERT_TRUE(UseEngineImages());
    WriteBlockFont("block");
    const std::vector<std::string> files = SolidAnimations(
        m_folder,
        {{kStatic, 40, 30}, {kButton, 40, 20}, {kThumb, 20, 20}, {kComboBack, 120, 20}, {kComboButton, 20, 20}});
    ASSERT_EQ(files.size(), 5u);
    // The animation files compiled by the set-up go: the definitions compile them again.
    for (const std::string& file : files)
        std::filesystem::remove(m_folder.Path() / file);
    std::filesystem::remove(m_folder.Path() / "pages.ini.00000001");
    m_folder.Write("scripts/fonts.ini", "[Font3]\nFont=block.vyr\nFntFile=block.fnt\n");
    g_pResourceFileNames->SetFontBaseName("scripts/fonts.ini");
    // The static's animation is the ANIM section of the definition itself.
    m_folder.Write(
        "scripts/menu.ini",
        "[TEXLIST0]\nCount=1\nFiles=blocks.vyr\nIDs=1\n[SCREEN0]\nSize=320 200\n"
        "[ANIM7]\nTimers=timers.ini\nTimerIDs=1\nCount=1\nFrame0=1 0 0 0 0 40 30 0\nPos=10 10\n"
        "[BUTTON1]\nPos=100 10\nSize=40 20\nDisable=-1\nNeutral=2\nNFile=anim.ini\nPressed=2\nPFile=anim.ini\n"
        "Hover=2\nHFile=anim.ini\n"
        "[TEXTBOX3]\nPos=10 60\nSize=80 20\nFont=3\nHAlign=left\nVAlign=top\n"
        "[EDITBOX4]\n[TextBox4]\nPos=100 60\nSize=80 20\nFont=3\nHAlign=left\n"
        "[LISTBOX5]\nPos=10 100\nSize=100 60\nLayout=1 3\nScroll=true\nScrollbar=1\nSBFile=scripts/parts.ini\n"
        "[COMBOBOX6]\nPos=150 100\nSize=120 20\nBackfile=anim.ini\nBackground=4\n"
        "EditFile=scripts/parts.ini\nBtnFile=scripts/parts.ini\nListFile=scripts/parts.ini\n"
        "EditID=2\nButtonID=8\nListID=7\n");
    m_folder.Write(
        "scripts/parts.ini",
        "[SLIDER1]\nPos=80 0\nSize=20 60\nVertical=true\nHotspot=9\nHotspotFile=scripts/parts.ini\n"
        "[Button9]\nSize=20 20\nDisable=-1\nNeutral=3\nNFile=anim.ini\nPressed=-1\nHover=-1\n"
        "[TextBox2]\nPos=0 0\nSize=90 20\nFont=3\n"
        "[Button8]\nPos=100 0\nSize=20 20\nDisable=-1\nNeutral=5\nNFile=anim.ini\nPressed=5\nPFile=anim.ini\n"
        "Hover=5\nHFile=anim.ini\n"
        "[LISTBOX7]\nPos=0 20\nSize=120 40\n");

    auto screen = std::make_unique<CScreen>("Menu", nullptr, 0);
    ASSERT_TRUE(screen->LoadProperties("scripts/menu.ini"));
    EXPECT_TRUE(std::filesystem::exists(m_folder.Path() / "pages.ini.00000001")) << "the page is compiled";
    // Animation 1 is no control's: the static's comes from the definition's own section.
    for (std::size_t i = 1; i < files.size(); ++i)
        EXPECT_TRUE(std::filesystem::exists(m_folder.Path() / files[i])) << "animation " << i + 1;
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / files[0]));
    screen->Create();
    const std::string prefix = "scripts/menu.ini";
    auto* button = dynamic_cast<CButton*>(g_pWindowManager->FindDrawable(prefix + "BUTTON1"));
    auto* box = dynamic_cast<CTextBox*>(g_pWindowManager->FindDrawable(prefix + "TEXTBOX3"));
    auto* edit = dynamic_cast<CEditBox*>(g_pWindowManager->FindDrawable(prefix + "EDITBOX4"));
    auto* list = dynamic_cast<CListBox*>(g_pWindowManager->FindDrawable(prefix + "LISTBOX5"));
    auto* combo = dynamic_cast<CComboBox*>(g_pWindowManager->FindDrawable(prefix + "COMBOBOX6"));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(g_pWindowManager->FindDrawable(prefix + "ANIM7"), nullptr);
    ASSERT_NE(box->GetFont(), nullptr) << "the font is compiled from its description";
    ASSERT_NE(list->GetVerticalSlider(), nullptr);
    int clicks = 0;
    button->ConnectClicked([&clicks] { ++clicks; }, false);
    box->SetText(u"ab");
    edit->text = u"abc";

    Frame();
    Frame();
    Grab();
    EXPECT_EQ(Count(CScreenRect(10, 10, 40, 30), kStatic), 40 * 30) << "the static at 10 10";
    EXPECT_EQ(Px(9, 10), 0u);
    EXPECT_EQ(Count(CScreenRect(100, 10, 40, 20), kButton), 40 * 20) << "the button at 100 10";
    EXPECT_GT(Count(CScreenRect(10, 60, 80, 20), 0xFFFFFFFFu), 0) << "the text box's text at 10 60";
    EXPECT_EQ(Count(CScreenRect(0, 55, 10, 30), 0xFFFFFFFFu), 0) << "nothing left of the text box";
    EXPECT_GT(Count(CScreenRect(100, 60, 80, 20), 0xFFFFFFFFu), 0) << "the edit box's text at 100 60";
    EXPECT_EQ(Count(CScreenRect(90, 55, 10, 30), 0xFFFFFFFFu), 0) << "nothing between the boxes";
    EXPECT_EQ(Count(CScreenRect(90, 100, 20, 20), kThumb), 20 * 20) << "the list's thumb at 10 + 80, 100";
    // The combo box's background at 150 100, under its edit box's text ("empty" in five white cells).
    const CScreenRect comboEdit(150, 100, 100, 20);
    EXPECT_EQ(Count(comboEdit, kComboBack) + Count(comboEdit, 0xFFFFFFFFu), 100 * 20);
    EXPECT_EQ(Count(comboEdit, 0xFFFFFFFFu), 5 * 8 * 16);
    EXPECT_EQ(Px(149, 105), 0u) << "nothing of the combo box left of it";
    EXPECT_EQ(Count(CScreenRect(250, 100, 20, 20), kComboButton), 20 * 20) << "the combo box's button";
    Keep("ini_screen");

    Click(120, 20);
    EXPECT_EQ(clicks, 1) << "the button answers the click";
    Frame();
    screen.reset();
}
} // namespace
