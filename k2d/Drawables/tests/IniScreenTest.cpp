#include "Button.h"
#include "ControlFixture.h"
#include "EditBox.h"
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
    const std::string frames = "Timers=timers.ini\nTimerIDs=1\nCount=1\nFrame0=1 0 0 0 0 10 10 0\n";
    WriteFile("scripts/screen.ini", "[SCREEN4]\nSize=320 200\n[BUTTON3]\nPos=5 6\nSize=50 20\nType=check\n"
                                    "[BUTTONx]\nPos=9 9\n[TEXTBOX2]\nPos=30 40\nHAlign=left\n"
                                    "[EDITBOX5]\n[TextBox5]\nPos=60 70\nSize=80 20\n"
                                    "[ANIM7]\n" +
                                        frames + "Pos=10 20\n[ANIM8]\n" + frames + "Pos=0 0\n");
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
    auto children = screen.GetChildren()->begin();
    auto* decoration = dynamic_cast<CStatic*>(*children++);
    auto* button = dynamic_cast<CButton*>(*children++);
    auto* box = dynamic_cast<CTextBox*>(*children++);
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
    EXPECT_EQ(button->GetRect(), CScreenRect(0, 0, 50, 20));
    EXPECT_EQ(button->GetType(), CButton::TYPE_CHECK);
    EXPECT_EQ(box->GetPosition(), CScreenPoint(30, 40));
    EXPECT_EQ(box->GetHorizontalAlignment(), CTextBox::ALIGN_LEFT);
    EXPECT_TRUE(button->IsFactoryCreated());
    EXPECT_EQ(edit->GetPosition(), CScreenPoint(60, 70));
    EXPECT_EQ(edit->GetRect(), CScreenRect(0, 0, 80, 20));
    EXPECT_EQ(edit->GetDefinitionId(), 5);
    EXPECT_TRUE(edit->IsFactoryCreated());
}
} // namespace
