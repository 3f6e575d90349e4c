// How a screen binds its controls by window name, and lives through a layout without some of them; and a screen
// closed and deleted by its opener from inside the click of its own button.

#include "ScreenTestKit.h"

#include "Button.h"
#include "ButtonGroup.h"
#include "ControlRecords.h"
#include "EditBox.h"
#include "TextBox.h"
#include "WindowManager.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;
using NScreenKit::Plain;

namespace
{
constexpr const char* kLayout = "TestScreen_800x600.screen";
const char* const kControls[] = {"T_Ok", "T_Name", "T_Title", "T_Option01", "T_Option02"};

// A screen as the game's are written: it binds each control it uses and skips what it did not get.
class CTestScreen : public ScreenController
{
public:
    void Init(CDrawable* parent) override
    {
        if (!LoadScreen(parent, kLayout))
            return;
        m_ok = FindControl<CButton>("T_Ok");
        m_name = FindControl<CEditBox>("T_Name");
        m_title = FindControl<CTextBox>("T_Title");
        for (const char* option : {"T_Option01", "T_Option02"})
            m_options.AddButton(FindControl<CButton>(option));
        if (m_ok)
            m_ok->ConnectClicked(SigC::slot(*this, &CTestScreen::OnOk), false);
    }
    void Close() override
    {
        m_options.Clear();
        m_ok = nullptr;
        m_name = nullptr;
        m_title = nullptr;
        ScreenController::Close();
    }
    void SetTitle(const std::u16string& title)
    {
        if (m_title)
            m_title->SetText(title);
    }
    void SetName(const std::u16string& name)
    {
        if (m_name)
            m_name->text = name;
    }
    void SelectOption(std::int32_t option)
    {
        if (option < m_options.GetCount())
            m_options.Select(option);
    }

    CButton* m_ok = nullptr;
    CEditBox* m_name = nullptr;
    CTextBox* m_title = nullptr;
    ButtonGroup m_options;

private:
    // Nothing of the screen is touched after the emission: its opener may delete it there.
    void OnOk() { EmitClosed(); }
};

// The opener keeps one screen and closes and deletes it when it says it is done.
class CTestOpener : public SigC::Object
{
public:
    ~CTestOpener() override { Drop(); }
    CTestScreen* Open()
    {
        Drop();
        m_screen = new CTestScreen;
        m_screen->Init(nullptr);
        m_screen->ConnectClosed(SigC::slot(*this, &CTestOpener::OnClosed));
        return m_screen;
    }
    CTestScreen* Get() const { return m_screen; }
    int closings = 0;

private:
    void OnClosed()
    {
        ++closings;
        Drop();
    }
    void Drop()
    {
        if (!m_screen)
            return;
        m_screen->Close();
        delete m_screen;
        m_screen = nullptr;
    }
    CTestScreen* m_screen = nullptr;
};

class ScreenBindingTest : public ScreenTestKit
{
protected:
    // The test screen's layout with its controls, less the one named; a name may be given another class.
    void WriteTestLayout(const std::string& without = {}, const std::string& swapped = {})
    {
        SScreenDrawable screen = Plain("CScreen", "TestScreen", {0, 0, 400, 300});
        const auto button = [](const std::string& name, const NScreenKit::SRect& rect, std::int32_t type)
        {
            SButtonRecord record;
            record.type = type;
            SScreenDrawable drawable = Plain("CButton", name, rect);
            drawable.ownData = WriteButtonRecord(record, 13);
            return drawable;
        };
        std::vector<SScreenDrawable> controls = {
            button("T_Ok", {300, 250, 80, 30}, 0),
            Plain("CEditBox", "T_Name", {20, 60, 200, 24}),
            TextBoxDrawable("T_Title", 360, 24, STextBoxRecord{}, 13),
            button("T_Option01", {20, 120, 60, 20}, 1),
            button("T_Option02", {90, 120, 60, 20}, 1),
        };
        controls[1].ownData = WriteEditBoxRecord(SEditBoxRecord{}, 13);
        for (SScreenDrawable& control : controls)
        {
            if (control.windowName == without)
                continue;
            if (control.windowName == swapped)
            {
                control.className = "CStatic";
                control.ownData = WriteStaticRecord();
            }
            screen.children.push_back(control);
        }
        WriteLayout(kLayout, screen);
    }
};
} // namespace

TEST_F(ScreenBindingTest, AControlIsFoundByItsNameAndItsClassIsChecked)
{
    WriteTestLayout();
    ScreenController screen;
    ASSERT_NE(screen.LoadScreen(nullptr, kLayout), nullptr);
    EXPECT_EQ(screen.GetLayoutName(), kLayout);
    CButton* ok = screen.FindControl<CButton>("T_Ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok, g_pWindowManager->FindDrawable("T_Ok"));
    EXPECT_EQ(screen.FindControl("T_Name"), g_pWindowManager->FindDrawable("T_Name")) << "as any drawable";
    EXPECT_EQ(screen.FindControl<CDrawable>("TestScreen"), screen.GetScreen());
    EXPECT_TRUE(m_sink.lines.empty());

    EXPECT_EQ(screen.FindControl<CButton>("T_Cancel"), nullptr);
    EXPECT_EQ(screen.FindControl<CEditBox>("T_Ok"), nullptr);
    EXPECT_EQ(screen.FindControl<CTextBox>("T_Name"), nullptr);
    EXPECT_EQ(m_sink.lines,
              (std::vector<std::string>{"(TestScreen_800x600.screen): control T_Cancel missing",
                                        "(TestScreen_800x600.screen): control T_Ok is not a CEditBox",
                                        "(TestScreen_800x600.screen): control T_Name is not a CTextBox"}));
    screen.Close();
    m_sink.Clear();
    EXPECT_EQ(screen.FindControl<CButton>("T_Ok"), nullptr) << "gone with the screen";
    EXPECT_EQ(m_sink.ControlLines().size(), 1u);
}

// Each control missing in turn, then each of another class: one line names it, and the screen builds, runs its
// setters, takes a click on what it has and closes.
TEST_F(ScreenBindingTest, AScreenWhoseLayoutLacksAControlReportsItAndRuns)
{
    for (bool swapped : {false, true})
        for (const char* control : kControls)
        {
            m_sink.Clear();
            WriteTestLayout(swapped ? "" : control, swapped ? control : "");
            CTestOpener opener;
            CTestScreen* screen = opener.Open();
            ASSERT_NE(screen->GetScreen(), nullptr) << control;
            const std::vector<std::string> lines = m_sink.ControlLines();
            ASSERT_EQ(lines.size(), 1u) << control;
            EXPECT_NE(lines[0].find(std::string("control ") + control + (swapped ? " is not a " : " missing")),
                      std::string::npos)
                << lines[0];
            screen->SetTitle(u"Title");
            screen->SetName(u"Name");
            screen->SelectOption(1);
            screen->SelectOption(0);
            screen->Show();
            screen->CenterOnDisplay();
            screen->SetModal(true);
            Frame(0);
            if (screen->m_ok)
                ClickOn(*screen->m_ok);
            if (std::string(control) != "T_Ok")
            {
                EXPECT_EQ(opener.Get(), nullptr) << control << ": its Ok closed it";
            }
            Frame(0);
            EXPECT_EQ(g_pWindowManager->FindDrawable("TestScreen"), opener.Get() ? opener.Get()->GetScreen() : nullptr);
        }
}

// The opener deletes the screen from inside the Ok button's click, which the window manager delivered; the
// drawables go at the next frame, the screen at once, and nothing touches it afterwards.
TEST_F(ScreenBindingTest, AScreenClosedByItsOwnButtonIsDeletedInsideTheClick)
{
    WriteTestLayout();
    CTestOpener opener;
    CTestScreen* screen = opener.Open();
    screen->SetModal(true);
    screen->CenterOnDisplay();
    Frame(0);
    CButton* ok = screen->m_ok;
    ASSERT_NE(ok, nullptr);
    ClickOn(*ok);
    EXPECT_EQ(opener.closings, 1);
    EXPECT_EQ(opener.Get(), nullptr);
    EXPECT_EQ(g_pWindowManager->FindDrawable("T_Ok"), nullptr) << "unregistered at once";
    Frame(0);
    EXPECT_EQ(g_pWindowManager->GetZOrder().size(), 0u) << "the screen and its background went at the frame";

    // A second screen opened from the same opener after the first one's deletion.
    screen = opener.Open();
    ASSERT_NE(screen->m_ok, nullptr);
    Frame(0);
    ClickOn(*screen->m_ok);
    EXPECT_EQ(opener.closings, 2);
    Frame(0);
}

// The destructor destroys only what Close left: a closed screen deleted later destroys nothing twice, one deleted
// without its close destroys its drawables.
TEST_F(ScreenBindingTest, TheDestructorDestroysWhatTheCloseLeft)
{
    WriteTestLayout();
    auto screen = std::make_unique<CTestScreen>();
    screen->Init(nullptr);
    screen->SetModal(true);
    Frame(0);
    EXPECT_NE(g_pWindowManager->FindDrawable("TestScreenMODAL_BG"), nullptr);
    EXPECT_EQ(g_pWindowManager->GetZOrder().size(), 2u + std::size(kControls));
    screen.reset();
    Frame(0);
    EXPECT_TRUE(g_pWindowManager->GetZOrder().empty());

    screen = std::make_unique<CTestScreen>();
    screen->Init(nullptr);
    screen->Close();
    screen->Close();
    screen.reset();
    Frame(0);
    EXPECT_TRUE(g_pWindowManager->GetZOrder().empty());
}

// The layout check on a description of the sample data: the writer's files, zipped, hold every control of the
// screen; a description without one is reported by its name, and a screen whose layout is not there at all too.
TEST_F(ScreenBindingTest, TheLayoutCheckNamesWhatADescriptionLacks)
{
    using namespace NSampleWorld::NLayout;
    using NSampleWorld::ELook;
    std::vector<SScreenDrawable> controls = {
        Picture("T_Back", {0, 0, 400, 300}, ELook::Panel),   Button("T_Ok", {300, 250, 80, 30}, 4711),
        Picture("T_Field", {20, 60, 200, 24}, ELook::Field), Edit("T_Name", {20, 60, 200, 24}, 13),
        Text("T_Title", {20, 20, 360, 24}, 4712, 16),        CheckButton("T_Option01", {20, 120, 60, 20}),
        CheckButton("T_Option02", {90, 120, 60, 20}),
    };
    const auto make = [] { return new CTestScreen; };
    MountScreens({{kLayout, Screen("TestScreen", 400, 300, controls)}});
    EXPECT_TRUE(LayoutProblems(make).empty());
    for (const std::string& line : LayoutProblems(make))
        ADD_FAILURE() << line;

    controls.erase(controls.begin() + 3);
    MountScreens({{kLayout, Screen("TestScreen", 400, 300, controls)}});
    EXPECT_EQ(LayoutProblems(make), std::vector<std::string>{"(TestScreen_800x600.screen): control T_Name missing"});

    // The sample world has no such screen.
    MountSampleWorld();
    EXPECT_EQ(LayoutProblems(make), std::vector<std::string>{"(CTestScreen): the screen's layout did not load"});
    // The amount entry has no layout of its own and is checked against the parchment open.
    EXPECT_EQ(LayoutProblems([] { return new CTestScreen; }, {.ownLayout = false}), std::vector<std::string>{});
}
