/*
 * Writes small ini definitions, loads screens from them and checks which child controls come out,
 * in which order and with which properties. A screen takes its own size from the section matching
 * its number and makes its controls kind by kind, so the order of the sections in the file does
 * not decide the order of the children. A child's window name is the path of the definition
 * followed by the upper-case section name, and the tests use these names to recognise what was
 * made.
 */
#include "Button.h"
#include "ComboBox.h"
#include "ControlFixture.h"
#include "EditBox.h"
#include "ListBox.h"
#include "Screen.h"
#include "Static.h"
#include "TextBox.h"

#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
class IniScreenTest : public ControlFixture
{
};

TEST_F(IniScreenTest, SectionsCreateTheirControls)
{
    // One animation body serves both ANIM sections, so they differ in their number and their Pos
    // line, and Pos decides which of them yields a control.
    const std::string frames = "Timers=timers.ini\nTimerIDs=1\nCount=1\nFrame0=1 0 0 0 0 10 10 0\n";
    WriteFile("scripts/screen.ini", "[SCREEN4]\nSize=320 200\n[BUTTON3]\nPos=5 6\nSize=50 20\nType=check\n"
                                    "[BUTTONx]\nPos=9 9\n[TEXTBOX2]\nPos=30 40\nHAlign=left\n"
                                    "[EDITBOX5]\n[TextBox5]\nPos=60 70\nSize=80 20\n"
                                    "[ANIM7]\n" +
                                        frames + "Pos=10 20\n[ANIM8]\n" + frames + "Pos=0 0\n");
    // The last argument picks the section: 4 reads [SCREEN4], and the tests further down pass 0
    // for [SCREEN0].
    CScreen screen("Menu", nullptr, 4);
    ASSERT_TRUE(screen.LoadProperties("scripts/screen.ini"));
    ASSERT_NE(screen.GetChildren(), nullptr);
    std::vector<std::string> names;
    for (CObject* child : *screen.GetChildren())
        names.push_back(static_cast<CDrawable*>(child)->GetWindowName());
    // An edit box reads the text boxes' section of its number, which makes a text box as well. The static of
    // ANIM7 went to the back; ANIM8 at 0 0 and the section without a number made nothing.
    EXPECT_EQ(names, (std::vector<std::string>{"scripts/screen.iniANIM7", "scripts/screen.iniBUTTON3",
                                               "scripts/screen.iniTEXTBOX2", "scripts/screen.iniTEXTBOX5",
                                               "scripts/screen.iniEDITBOX5"}));
    // The casts follow the order of the names checked above, so a change to that list has to be
    // carried over here. A wrong class gives a null pointer, which the assertions below catch
    // before anything is dereferenced.
    auto children = screen.GetChildren()->begin();
    auto* decoration = dynamic_cast<CStatic*>(*children++);
    auto* button = dynamic_cast<CButton*>(*children++);
    auto* box = dynamic_cast<CTextBox*>(*children++);
    // Steps over the text box that came from [TextBox5]; the edit box of the same number follows
    // it.
    ++children;
    auto* edit = dynamic_cast<CEditBox*>(*children++);
    ASSERT_NE(decoration, nullptr);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(decoration->GetPosition(), CScreenPoint(10, 20));
    EXPECT_EQ(decoration->GetDefinitionId(), 7);
    EXPECT_TRUE(decoration->GetAnimation().IsLoaded());
    EXPECT_EQ(button->GetPosition(), CScreenPoint(5, 6));
    // The rectangle starts at 0 0 and holds just the size; the place on the screen is kept apart,
    // in the position.
    EXPECT_EQ(button->GetRect(), CScreenRect(0, 0, 50, 20));
    EXPECT_EQ(button->GetType(), CButton::TYPE_CHECK);
    EXPECT_EQ(box->GetPosition(), CScreenPoint(30, 40));
    EXPECT_EQ(box->GetHorizontalAlignment(), CTextBox::ALIGN_LEFT);
    EXPECT_TRUE(button->IsFactoryCreated());
    // [EDITBOX5] is empty, so this place and size can only come from [TextBox5].
    EXPECT_EQ(edit->GetPosition(), CScreenPoint(60, 70));
    EXPECT_EQ(edit->GetRect(), CScreenRect(0, 0, 80, 20));
    EXPECT_EQ(edit->GetDefinitionId(), 5);
    EXPECT_TRUE(edit->IsFactoryCreated());
}
} // namespace

namespace
{
// Builds definitions in which the section numbers 1 to 7 follow the processing order, button first
// and animation last. A list of children thus shows the order of creation, apart from the static,
// which moves to the back.
class IniScreenKindsTest : public ControlFixture
{
protected:
    // A section of every kind, the kinds in the reverse of their processing order; the combo box's elements
    // come from a file of their own, so that their sections make nothing on the screen.
    static std::string EveryKind(bool withSize)
    {
        const std::string frames = "Timers=timers.ini\nTimerIDs=1\nCount=1\nFrame0=1 0 0 0 0 10 10 0\n";
        return "[ANIM7]\n" + frames + "Pos=10 20\n" +
               "[COMBOBOX6]\nPos=100 10\nSize=90 20\nBackground=-1\nEditFile=elements.ini\nBtnFile=elements.ini\n"
               "ListFile=elements.ini\nEditID=1\nButtonID=2\nListID=3\n"
               "[LISTBOX5]\nPos=0 100\nSize=80 60\n[EDITBOX4]\n[TextBox4]\nPos=0 70\nSize=60 20\n"
               "[TEXTBOX3]\nPos=0 40\n[SLIDER2]\nPos=200 0\n[BUTTON1]\nPos=5 6\nSize=50 20\n" +
               (withSize ? "[SCREEN0]\nSize=320 200\n" : "");
    }
    static std::vector<std::string> Children(const CDrawable& screen)
    {
        std::vector<std::string> names;
        // A screen without children may have no list at all; the result is then empty instead of a
        // null dereference.
        if (screen.GetChildren())
            for (CObject* child : *screen.GetChildren())
                names.push_back(static_cast<CDrawable*>(child)->GetWindowName() + " " + child->GetClassName());
        return names;
    }
};

TEST_F(IniScreenKindsTest, TheKindsAreCreatedInTheirOrderWhateverTheOrderOfTheSections)
{
    // These numbers match EditID=1, ButtonID=2 and ListID=3 of the combo box section in EveryKind.
    WriteFile("elements.ini", "[TextBox1]\nPos=0 0\nSize=70 20\n[Button2]\nPos=70 0\nSize=20 20\n"
                              "[LISTBOX3]\nPos=0 20\nSize=90 60\n");
    // The definitions come from a zipped archive; the compiled animation is written beside it.
    Mount({{"kinds.ini", EveryKind(true)}, {"nosize.ini", EveryKind(false)}});
    // The edit box's own section also makes a text box; the static went to the back of its siblings.
    const std::vector<std::string> expected = {"ANIM7 CStatic",     "BUTTON1 CButton",    "SLIDER2 CSlider",
                                               "TEXTBOX3 CTextBox", "TEXTBOX4 CTextBox",  "EDITBOX4 CEditBox",
                                               "LISTBOX5 CListBox", "COMBOBOX6 CComboBox"};
    for (const char* file : {"kinds.ini", "nosize.ini"})
    {
        CScreen screen("Kinds", nullptr, 0);
        // Without the screen's size the result is false, but every control is made all the same.
        EXPECT_EQ(screen.LoadProperties(file), std::string(file) == "kinds.ini") << file;
        // The expected names carry the file they came from, as in "kinds.iniBUTTON1 CButton", so
        // they are built anew for each definition.
        std::vector<std::string> names;
        for (const std::string& name : expected)
            names.push_back(file + name);
        EXPECT_EQ(Children(screen), names) << file;
        // Without a [SCREEN0] section the rectangle keeps its default value, although the children
        // are complete.
        EXPECT_EQ(screen.GetRect(), std::string(file) == "kinds.ini" ? CScreenRect(0, 0, 320, 200) : CScreenRect())
            << file;
    }
}

TEST_F(IniScreenKindsTest, AComboBoxSectionCreatesAComboBoxWithItsThreeElements)
{
    WriteFile("elements.ini", "[TextBox1]\nPos=0 0\nSize=70 20\n[Button2]\nPos=70 0\nSize=20 20\n"
                              "[LISTBOX3]\nPos=0 20\nSize=90 60\n");
    WriteFile("combo.ini", "[SCREEN0]\nSize=320 200\n[COMBOBOX6]\nPos=100 10\nSize=90 20\nBackfile=scripts/anim.ini\n"
                           "Background=1\nEditFile=elements.ini\nBtnFile=elements.ini\nListFile=elements.ini\n"
                           "EditID=1\nButtonID=2\nListID=3\n");
    CScreen screen("Combo", nullptr, 0);
    ASSERT_TRUE(screen.LoadProperties("combo.ini"));
    ASSERT_NE(screen.GetChildren(), nullptr);
    // The edit box, button and list box belong to the combo box, so the screen itself counts one
    // child.
    ASSERT_EQ(screen.GetChildren()->size(), 1u);
    auto* combo = dynamic_cast<CComboBox*>(screen.GetChildren()->front());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetWindowName(), "combo.iniCOMBOBOX6");
    EXPECT_EQ(combo->GetPosition(), CScreenPoint(100, 10));
    EXPECT_EQ(combo->GetRect(), CScreenRect(0, 0, 90, 20));
    EXPECT_TRUE(combo->IsLoaded());
    ASSERT_NE(combo->GetEditBox(), nullptr);
    ASSERT_NE(combo->GetButton(), nullptr);
    ASSERT_NE(combo->GetListBox(), nullptr);
    // The elements are named after the combo box with a suffix, not after their sections in
    // elements.ini.
    EXPECT_EQ(combo->GetEditBox()->GetWindowName(), "combo.iniCOMBOBOX6_editbox");
    EXPECT_EQ(combo->GetButton()->GetWindowName(), "combo.iniCOMBOBOX6_button");
    EXPECT_EQ(combo->GetListBox()->GetWindowName(), "combo.iniCOMBOBOX6_listbox");
    EXPECT_EQ(combo->GetEditBox()->GetRect(), CScreenRect(0, 0, 70, 20));
    // Element positions stay as elements.ini gives them: the button is at 70 0, right of the
    // 70-pixel edit box, and the combo box's own 100 10 is not added.
    EXPECT_EQ(combo->GetButton()->GetPosition(), CScreenPoint(70, 0));
    EXPECT_EQ(combo->GetListBox()->GetPosition(), CScreenPoint(0, 20));
}
} // namespace
