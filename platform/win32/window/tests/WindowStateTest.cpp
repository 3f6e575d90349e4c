// The window state, cursor, region and input-method calls of the layer.

#include "Imm.h"
#include "LastError.h"
#include "ScriptedInputMethod.h"
#include "Win32Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
std::vector<UINT> g_messages;

// Hands each message on to DefWindowProcA with its parameters unchanged, so the test window
// behaves as a plain window.
LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_messages.push_back(message);
    return DefWindowProcA(window, message, wParam, lParam);
}

// Resets the window layer before and after each test. The cursor count, the focus and the
// registered classes would otherwise carry over, and SetUp registers the same class name for each
// test.
class WindowStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NWin32::ResetWindowLayer();
        WNDCLASSEXA cls{};
        cls.cbSize = sizeof cls;
        cls.lpfnWndProc = Proc;
        cls.lpszClassName = "VendralState";
        ASSERT_NE(0, RegisterClassExA(&cls));
        // Created without WS_VISIBLE, so the window starts hidden and without focus; the show
        // command test checks this first.
        m_window = CreateWindowExA(0, "VendralState", "", WS_POPUP, 0, 0, 320, 200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_window);
    }
    void TearDown() override
    {
        // A test's scripted input method is a local that is already gone here, so the layer has to
        // drop its pointer to it.
        NWin32::SetInputMethod(nullptr);
        NWin32::ResetWindowLayer();
    }

    // Takes everything from the queue without dispatching it, so a test sees the posted messages
    // in order. The null window and the 0, 0 range mean no filter. Events pushed to SDL beforehand
    // show up here as window messages.
    std::vector<MSG> Drain()
    {
        std::vector<MSG> all;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            all.push_back(msg);
        return all;
    }

    HWND m_window = nullptr;
};

// Each show command: visible, minimised, focused afterwards.
TEST_F(WindowStateTest, ShowCommandsSetVisibilityMinimisedStateAndFocus)
{
    struct SCase
    {
        int command;
        bool visible;
        bool iconic;
        bool focused;
    };
    // The order of the rows matters, because a row that expects focus runs on the state the row
    // before it left. SW_RESTORE starts from the window SW_SHOWMINIMIZED minimised and
    // SW_SHOWNORMAL from the one SW_MINIMIZE minimised, so both also show that the minimised state
    // is cleared.
    const SCase cases[] = {
        {SW_SHOW, true, false, true},           {SW_HIDE, false, false, false},
        {SW_SHOWNOACTIVATE, true, false, false}, {SW_SHOWMINIMIZED, true, true, true},
        {SW_RESTORE, true, false, true},        {SW_MINIMIZE, true, true, false},
        {SW_SHOWNORMAL, true, false, true},
    };
    EXPECT_FALSE(IsWindowVisible(m_window));
    EXPECT_EQ(nullptr, GetFocus());
    for (const SCase& c : cases)
    {
        if (!c.focused)
            ShowWindow(m_window, SW_HIDE); // start without focus, so an activation shows
        ShowWindow(m_window, c.command);
        EXPECT_EQ(c.visible, IsWindowVisible(m_window) != FALSE) << c.command;
        EXPECT_EQ(c.iconic, IsIconic(m_window) != FALSE) << c.command;
        EXPECT_EQ(c.focused ? m_window : nullptr, GetFocus()) << c.command;
    }
    EXPECT_FALSE(IsWindowVisible(nullptr));
    EXPECT_FALSE(IsIconic(nullptr));
    // The last row left the window focused, so the null focus below comes from the destruction.
    DestroyWindow(m_window);
    EXPECT_EQ(nullptr, GetFocus());
}

TEST_F(WindowStateTest, ShowCursorKeepsTheDisplayCount)
{
    // Each call returns the new count, which starts at 0: two hides give -1 and -2, then three
    // shows climb to 1. Win32 shows the cursor while the count is 0 or more.
    EXPECT_EQ(-1, ShowCursor(FALSE));
    EXPECT_EQ(-2, ShowCursor(FALSE));
    EXPECT_EQ(-1, ShowCursor(TRUE));
    EXPECT_EQ(0, ShowCursor(TRUE));
    EXPECT_EQ(1, ShowCursor(TRUE));
}

TEST_F(WindowStateTest, SetCursorPosMovesTheCursorThatGetCursorPosReports)
{
    ASSERT_TRUE(SetCursorPos(160, 100));
    POINT at{};
    ASSERT_TRUE(GetCursorPos(&at));
    EXPECT_EQ(160, at.x);
    EXPECT_EQ(100, at.y);
}

TEST_F(WindowStateTest, AWindowTakesOverItsRegion)
{
    // Far larger than the 320 by 200 window and with a negative corner: the rectangle must come
    // back as given, not clipped to the window.
    HRGN region = CreateRectRgn(-1000, -1000, 10000, 10000);
    ASSERT_NE(nullptr, region);
    EXPECT_EQ(1, SetWindowRgn(m_window, region, TRUE));
    bool present = false;
    const RECT rect = NWin32::WindowRegion(m_window, &present);
    EXPECT_TRUE(present);
    EXPECT_EQ(-1000, rect.left);
    EXPECT_EQ(10000, rect.bottom);
    // The region belongs to the window now: it cannot be given again.
    EXPECT_EQ(0, SetWindowRgn(m_window, region, TRUE));
    EXPECT_EQ(0, SetWindowRgn(nullptr, CreateRectRgn(0, 0, 1, 1), TRUE));
}

TEST_F(WindowStateTest, TheKeyboardLayoutIsUsEnglish)
{
    // The low word 0x0409 is the language identifier of US English, and the high word repeats it
    // for the standard US layout. Thread 0 means the calling thread.
    EXPECT_EQ(0x04090409u, reinterpret_cast<std::uintptr_t>(GetKeyboardLayout(0)));
}

TEST_F(WindowStateTest, LastErrorAndItsSystemText)
{
    SetLastError(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
    char text[512];
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        ERROR_FILE_NOT_FOUND, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text,
                                        sizeof text, nullptr);
    EXPECT_STREQ("The system cannot find the file specified.\r\n", text);
    // The returned length leaves out the terminator: 42 characters of text and the line break make
    // 44.
    EXPECT_EQ(std::string(text).size(), length);
    // 44 characters and a terminator do not fit in 8 bytes, so nothing is returned and the last
    // error changes from the one set above.
    EXPECT_EQ(0u, FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 2, 0, text, 8, nullptr));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    // Without FORMAT_MESSAGE_FROM_SYSTEM the call yields 0, although this buffer is large enough.
    EXPECT_EQ(0u, FormatMessageA(0x100, nullptr, 2, 0, text, sizeof text, nullptr));
}

TEST_F(WindowStateTest, ImeMessagesKeepTheirSdkValues)
{
    const std::pair<UINT, UINT> values[] = {
        {WM_INPUTLANGCHANGE, 0x51u},   {WM_IME_STARTCOMPOSITION, 0x10Du}, {WM_IME_ENDCOMPOSITION, 0x10Eu},
        {WM_IME_COMPOSITION, 0x10Fu},  {WM_IME_SETCONTEXT, 0x281u},       {WM_IME_NOTIFY, 0x282u},
        {WM_IME_CONTROL, 0x283u},      {WM_IME_COMPOSITIONFULL, 0x284u},  {WM_IME_SELECT, 0x285u},
        {WM_IME_CHAR, 0x286u},         {WM_IME_KEYDOWN, 0x290u},          {WM_IME_KEYUP, 0x291u},
    };
    for (const auto& [value, sdk] : values)
        EXPECT_EQ(sdk, value);
}

// SDL's text editing on a window with a context becomes a composition; without one it is ignored.
TEST_F(WindowStateTest, TextEditingBecomesACompositionOnAWindowWithAContext)
{
    // The window ID ties the event to the SDL window behind m_window. A failed ASSERT in this
    // lambda leaves only the lambda, not the test.
    auto pushEditing = [this](const char* text, int start) {
        SDL_Event event{};
        event.type = SDL_TEXTEDITING;
        event.edit.windowID = SDL_GetWindowID(NWin32::SdlWindowFromHwnd(m_window));
        SDL_strlcpy(event.edit.text, text, sizeof event.edit.text);
        event.edit.start = start;
        ASSERT_EQ(1, SDL_PushEvent(&event));
    };
    auto pushText = [this](const char* text) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = SDL_GetWindowID(NWin32::SdlWindowFromHwnd(m_window));
        SDL_strlcpy(event.text.text, text, sizeof event.text.text);
        ASSERT_EQ(1, SDL_PushEvent(&event));
    };
    pushEditing("ka", 2);
    EXPECT_TRUE(Drain().empty()) << "no context: no composition";

    HIMC context = ImmCreateContext();
    ASSERT_NE(nullptr, context);
    // The call returns the context that was associated before: none here, and this one when it is
    // taken off again at the end, before it is destroyed.
    EXPECT_EQ(nullptr, ImmAssociateContext(m_window, context));
    EXPECT_EQ(IME_PROP_AT_CARET, ImmGetProperty(GetKeyboardLayout(0), IGP_PROPERTY));

    // Three UTF-8 bytes make one character, U+304B, which is a single UTF-16 unit. The string
    // calls below count bytes and so return 2, while the cursor position counts characters and is
    // 1, behind the kana.
    pushEditing("\xe3\x81\x8b", 1); // か
    std::vector<MSG> messages = Drain();
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ(WM_IME_STARTCOMPOSITION, messages[0].message);
    EXPECT_EQ(WM_IME_COMPOSITION, messages[1].message);
    // The lParam flags tell the window which parts of the composition it can fetch.
    EXPECT_EQ(static_cast<LPARAM>(GCS_COMPSTR | GCS_CURSORPOS), messages[1].lParam);
    char16_t buffer[8] = {};
    // A null buffer of length 0 asks only for the size needed.
    EXPECT_EQ(2, ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0));
    EXPECT_EQ(2, ImmGetCompositionStringW(context, GCS_COMPSTR, buffer, sizeof buffer));
    EXPECT_EQ(u'\u304B', buffer[0]);
    EXPECT_EQ(1, ImmGetCompositionStringW(context, GCS_CURSORPOS, nullptr, 0));
    EXPECT_EQ(0u, ImmGetCandidateListW(context, 0, nullptr, 0));

    // Text input while a composition is open completes it: the result string is announced first,
    // then the end of the composition. No WM_CHAR may follow, or the window would receive the
    // character twice.
    pushText("\xe3\x81\x8b");
    messages = Drain();
    ASSERT_EQ(2u, messages.size()) << "the result comes as a composition, not as characters";
    EXPECT_EQ(WM_IME_COMPOSITION, messages[0].message);
    EXPECT_EQ(static_cast<LPARAM>(GCS_RESULTSTR), messages[0].lParam);
    EXPECT_EQ(WM_IME_ENDCOMPOSITION, messages[1].message);
    EXPECT_EQ(2, ImmGetCompositionStringW(context, GCS_RESULTSTR, buffer, sizeof buffer));

    // The composition has ended, so plain text arrives as WM_CHAR again, even though the context
    // is still associated.
    pushText("a");
    messages = Drain();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(WM_CHAR, messages[0].message);

    EXPECT_EQ(context, ImmAssociateContext(m_window, nullptr));
    EXPECT_TRUE(ImmDestroyContext(context));
}

TEST_F(WindowStateTest, TheImmCallsReachAScriptedInputMethod)
{
    NWin32::CScriptedInputMethod scripted;
    scripted.properties = IME_PROP_SPECIAL_UI;
    // Set before ImmCreateContext, so that the context already comes from the scripted method.
    NWin32::SetInputMethod(&scripted);
    HIMC context = ImmCreateContext();
    EXPECT_EQ(scripted.context, context);
    EXPECT_EQ(IME_PROP_SPECIAL_UI, ImmGetProperty(nullptr, IGP_PROPERTY));
    EXPECT_TRUE(ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0));
    CANDIDATEFORM form{0, CFS_CANDIDATEPOS, {0, 0}, {0, 0, 0, 0}};
    EXPECT_TRUE(ImmSetCandidateWindow(context, &form));
    // Four calls were made but three are recorded, so just one of the first two leaves an entry
    // and the notification stands at index 1. The entries are in decimal: NI_COMPOSITIONSTR, 0x15,
    // reads 21 and CFS_CANDIDATEPOS, 0x40, reads 64.
    ASSERT_EQ(3u, scripted.calls.size());
    EXPECT_EQ("Notify 21 4 0", scripted.calls[1]);
    EXPECT_EQ("SetCandidateWindow 0 64 0,0", scripted.calls[2]);
}
} // namespace

namespace
{
// The context is the address of the test's vector, so the cast must name exactly the type passed
// to SetDefWindowProcObserver.
void Observe(void* context, HWND, UINT message, WPARAM, LPARAM lParam)
{
    static_cast<std::vector<std::pair<UINT, LPARAM>>*>(context)->push_back({message, lParam});
}

TEST_F(WindowStateTest, TheDefaultProcedureCanBeObserved)
{
    std::vector<std::pair<UINT, LPARAM>> seen;
    NWin32::SetDefWindowProcObserver(&Observe, &seen);
    DefWindowProcA(m_window, WM_IME_SETCONTEXT, 1, 0);
    // The observer holds a pointer to the local vector and must be removed before the test
    // returns. The second message then checks that it is no longer called.
    NWin32::SetDefWindowProcObserver(nullptr, nullptr);
    DefWindowProcA(m_window, WM_IME_NOTIFY, 1, 0);
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(WM_IME_SETCONTEXT, seen[0].first);
}
} // namespace
