// The windowed program's message boxes: SDL's modal box with the buttons of the box's type where a display
// shows it, the sink below it where none does.

#include "SdlMessageSink.h"
#include "Win32Window.h"
#include "platform/win32/Messages.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// What the sink below was handed.
class CRecordingSink : public NWin32::IMessageSink
{
public:
    // Answers IDRETRY, which the fake SDL box is not told to choose wherever a test expects this
    // sink to answer, so the return value alone shows who answered.
    int MessageBox(HWND, std::string_view text, std::string_view caption, UINT) override
    {
        boxes.push_back(std::string(caption) + ": " + std::string(text));
        return IDRETRY;
    }
    void DebugOutput(std::string_view text) override { debug += text; }

    std::vector<std::string> boxes;
    std::string debug;
};

// The box SDL was asked to show, copied out of the call.
struct SShownBox
{
    // In enter and escape 0 means that no button carried that flag; the button ids are all
    // nonzero.
    Uint32 flags = 0;
    SDL_Window* window = nullptr;
    std::string title;
    std::string message;
    std::vector<int> ids;
    std::vector<std::string> texts;
    int enter = 0;
    int escape = 0;
};

class SdlMessageSinkTest : public ::testing::Test
{
protected:
    // Builds a sink whose SDL call is replaced by a recorder. result is what SDL's function would
    // return, 0 for a box shown and negative for a failure, and chosen is the button it reports.
    // The recorder writes to this fixture's m_shown, so the sink must not outlive the test.
    NWin32::CSdlMessageSink Sink(int result, int chosen, bool display = true)
    {
        return NWin32::CSdlMessageSink(
            m_below,
            [this, result, chosen](const SDL_MessageBoxData& data, int& buttonId)
            {
                SShownBox box;
                box.flags = data.flags;
                box.window = data.window;
                box.title = data.title;
                box.message = data.message;
                for (int i = 0; i < data.numbuttons; ++i)
                {
                    box.ids.push_back(data.buttons[i].buttonid);
                    box.texts.push_back(data.buttons[i].text);
                    // Two separate tests, since one button may carry both flags: the lone OK of an
                    // MB_OK box answers Enter as well as Escape.
                    if (data.buttons[i].flags & SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT)
                        box.enter = data.buttons[i].buttonid;
                    if (data.buttons[i].flags & SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT)
                        box.escape = data.buttons[i].buttonid;
                }
                m_shown.push_back(box);
                // Set even when result reports a failure, so a sink that trusted the button
                // without checking the result would be caught.
                buttonId = chosen;
                return result;
            },
            [display] { return display; });
    }

    CRecordingSink m_below;
    std::vector<SShownBox> m_shown;
};
} // namespace

// Enter follows the MB_DEFBUTTON bits: with MB_YESNOCANCEL and MB_DEFBUTTON3 it falls on the third
// button, Cancel, and without such a bit on the first. Escape goes to Cancel, or to a lone OK.
TEST_F(SdlMessageSinkTest, EveryTypeShowsItsButtonsWithTheDefaultForEnterAndCancelForEscape)
{
    const struct
    {
        UINT type;
        std::vector<int> ids;
        std::vector<std::string> texts;
        int enter;
        int escape;
        // 0 stands for a type without icon bits. SDL has no question icon, so a question is
        // expected as information.
        Uint32 icon;
    } cases[] = {
        {MB_OK | MB_ICONERROR, {IDOK}, {"OK"}, IDOK, IDOK, SDL_MESSAGEBOX_ERROR},
        {MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2,
         {IDOK, IDCANCEL},
         {"OK", "Cancel"},
         IDCANCEL,
         IDCANCEL,
         SDL_MESSAGEBOX_WARNING},
        {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, {"Abort", "Retry", "Ignore"}, IDABORT, 0, 0},
        {MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3,
         {IDYES, IDNO, IDCANCEL},
         {"Yes", "No", "Cancel"},
         IDCANCEL,
         IDCANCEL,
         SDL_MESSAGEBOX_INFORMATION},
        // Windows keeps a yes-or-no box open until one of them is pressed.
        {MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2,
         {IDYES, IDNO},
         {"Yes", "No"},
         IDNO,
         0,
         SDL_MESSAGEBOX_INFORMATION},
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, {"Retry", "Cancel"}, IDRETRY, IDCANCEL, 0},
    };
    for (const auto& c : cases)
    {
        m_shown.clear();
        // The last button is pressed because it often differs from the default: in the abort,
        // retry, ignore case Enter is on IDABORT but the answer must be IDIGNORE.
        NWin32::CSdlMessageSink sink = Sink(0, c.ids.back());
        EXPECT_EQ(c.ids.back(), sink.MessageBox(nullptr, "text", "caption", c.type)) << c.type;
        // Stops the test here when nothing was recorded, as front() on an empty vector is
        // undefined.
        ASSERT_EQ(1u, m_shown.size()) << c.type;
        const SShownBox& box = m_shown.front();
        EXPECT_EQ(c.ids, box.ids) << c.type;
        EXPECT_EQ(c.texts, box.texts) << c.type;
        EXPECT_EQ(c.enter, box.enter) << c.type;
        EXPECT_EQ(c.escape, box.escape) << c.type;
        // The left-to-right flag makes SDL keep the order in which the buttons are listed, which
        // is the order compared above.
        EXPECT_EQ(c.icon | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT, box.flags) << c.type;
    }
    EXPECT_TRUE(m_below.boxes.empty());
}

// SDL reports button -1 when a box is closed without a press. MB_OKCANCEL then answers as Escape,
// IDCANCEL. MB_YESNO has no Escape button, so Enter's decides, and MB_DEFBUTTON2 makes that IDNO.
TEST_F(SdlMessageSinkTest, ABoxClosedWithoutAButtonAnswersAsEscapeOrElseEnterWould)
{
    const struct
    {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK}, {MB_OKCANCEL, IDCANCEL}, {MB_YESNO | MB_DEFBUTTON2, IDNO}, {MB_ABORTRETRYIGNORE, IDABORT}};
    for (const auto& c : cases)
    {
        NWin32::CSdlMessageSink sink = Sink(0, -1);
        EXPECT_EQ(c.answer, sink.MessageBox(nullptr, "t", "c", c.type)) << c.type;
    }
}

TEST_F(SdlMessageSinkTest, TheBoxLiesOverItsOwnerAndShowsTheSystemsTextsAsUtf8)
{
    // The last argument 0 leaves a driver already chosen in the environment alone. This has to
    // come before the window is created, as that starts SDL's video.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    NWin32::ResetWindowLayer();
    WNDCLASSEXA cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = DefWindowProcA;
    cls.lpszClassName = "VendralBoxOwner";
    ASSERT_NE(0, RegisterClassExA(&cls));
    HWND owner = CreateWindowExA(0, "VendralBoxOwner", "", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, owner);
    NWin32::CSdlMessageSink sink = Sink(0, IDOK);
    // The texts are Windows-1252 bytes: 0xE9 becomes the two bytes C3 A9, and 0x96, an en dash in
    // that code page, becomes E2 80 93. Reading them as Latin-1 would get the first right and the
    // second wrong.
    EXPECT_EQ(IDOK, sink.MessageBox(owner, "Caf\xE9 ferm\xE9", "Vendral \x96 Fehler", MB_OK));
    ASSERT_EQ(1u, m_shown.size());
    EXPECT_EQ(NWin32::SdlWindowFromHwnd(owner), m_shown[0].window);
    // Without this check the comparison above would also pass if both sides were null.
    EXPECT_NE(nullptr, m_shown[0].window);
    EXPECT_EQ("Caf\xC3\xA9 ferm\xC3\xA9", m_shown[0].message);
    EXPECT_EQ("Vendral \xE2\x80\x93 Fehler", m_shown[0].title);
    EXPECT_EQ(IDOK, sink.MessageBox(nullptr, "t", "c", MB_OK));
    EXPECT_EQ(nullptr, m_shown[1].window) << "a box without owner";
    NWin32::ResetWindowLayer();
}

TEST_F(SdlMessageSinkTest, WithoutADisplayOrWhenSdlShowsNoBoxTheSinkBelowAnswers)
{
    // The fake box would choose IDOK, so IDRETRY proves that the answer came from below.
    NWin32::CSdlMessageSink blind = Sink(0, IDOK, false);
    EXPECT_EQ(IDRETRY, blind.MessageBox(nullptr, "FaultReporter.exe not found.", "Error", MB_OK));
    EXPECT_TRUE(m_shown.empty()) << "no box is tried without a display";
    // Here a display is reported but the SDL call returns -1: the box is tried once and then
    // handed down.
    NWin32::CSdlMessageSink failing = Sink(-1, IDOK);
    EXPECT_EQ(IDRETRY, failing.MessageBox(nullptr, "Shit", "DXError", MB_OK));
    EXPECT_EQ(1u, m_shown.size());
    // One entry for each of the two calls, in order, so neither box was lost or passed down twice.
    EXPECT_EQ((std::vector<std::string>{"Error: FaultReporter.exe not found.", "DXError: Shit"}), m_below.boxes);
    failing.DebugOutput("a line\n");
    EXPECT_EQ("a line\n", m_below.debug) << "debugger output goes below, box or none";
}

TEST_F(SdlMessageSinkTest, TheOffscreenDriverShowsNoBoxes)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    NWin32::ResetWindowLayer();
    // Asks about the driver in use, where the tests above passed their own answer to the
    // constructor.
    EXPECT_FALSE(NWin32::CSdlMessageSink::DisplayShowsBoxes());
    // The real sink, with SDL's own box: on this driver the box goes below and nothing waits for a click.
    NWin32::CSdlMessageSink sink(m_below);
    EXPECT_EQ(IDRETRY, sink.MessageBox(nullptr, "t", "c", MB_OKCANCEL));
    EXPECT_EQ(1u, m_below.boxes.size());
    NWin32::ResetWindowLayer();
}
