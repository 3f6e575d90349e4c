// The window calls of the program's main window: the window list across processes, foreground and focus, hot
// keys, icons and cursors, painting, the maximised state and the screen size.
#include "LastError.h"
#include "MessageSink.h"
#include "Modules.h"
#include "ProgramResources.h"
#include "TempFolder.h"
#include "Win32Window.h"
#include "WindowDirectory.h"
#include "WindowHolderProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Leaves all messages to DefWindowProcA, since these tests judge the calls by their results and by
// the layer's own state. AClassKeepsTheCursorItWasGiven also compares against this function's
// address.
LRESULT CALLBACK CallsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Each test starts with an empty window layer, the class "Sarnoth" registered and a runtime folder
// of its own. The members are built before SetUp and destroyed after TearDown, so the folder is
// there for as long as windows can exist.
class WindowCallsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset has to come before the registration: a class name still known from an earlier
        // test would be refused and fail the assertion below.
        NWin32::ResetWindowLayer();
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = CallsProc;
        windowClass.lpszClassName = "Sarnoth";
        ASSERT_NE(0, RegisterClassExA(&windowClass));
    }
    void TearDown() override
    {
        NWin32::ResetWindowLayer();
        // The resources are set apart from the window layer and are cleared apart from it, or icon
        // 150 and cursor 139 would carry over into the next test.
        NWin32::ClearProgramResources();
    }

    // WS_POPUP has no frame, so the client area is the full 320 by 200 that the painting test
    // expects. The result is null on failure, which the callers check.
    HWND Create(const char* title, DWORD style = WS_POPUP)
    {
        return CreateWindowExA(0, "Sarnoth", title, style, 0, 0, 320, 200, nullptr, nullptr, nullptr, nullptr);
    }

    // The error code form of the iterator yields an empty range when the folder cannot be opened,
    // so an empty result also covers a folder that does not exist.
    std::vector<fs::path> Entries() const
    {
        std::vector<fs::path> entries;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(NWin32::WindowDirectoryFolder(), ec))
            entries.push_back(entry.path());
        return entries;
    }

    // Declared before m_runtimeSetting because that member's initialiser reads m_runtime.Path().
    // Destruction runs the other way round, so the setting goes before the folder.
    CTempFolder m_runtime{"windowlist"};
    CEnvironmentSetting m_runtimeSetting{"XDG_RUNTIME_DIR", m_runtime.Path().c_str()};
};

TEST_F(WindowCallsTest, FindWindowFindsAWindowOfThisProcessByClassAndTitle)
{
    // The list's folder follows XDG_RUNTIME_DIR, which keeps the test's windows out of the list of
    // the user's own session.
    EXPECT_EQ((m_runtime.Path() / "vendral/windows").string(), NWin32::WindowDirectoryFolder());
    HWND window = Create("Sarnoth");
    ASSERT_NE(nullptr, window);
    HWND other = Create("Other");
    ASSERT_NE(nullptr, other);
    struct SCase
    {
        const char* className;
        const char* title;
        HWND found;
    };
    // Class and title both have to match, without regard to case, and a null class matches any
    // class. "SARNOTH" with "sarnoth" therefore finds the first window, while "Sarnoth" with
    // "Missing" finds none.
    const SCase cases[] = {
        {"Sarnoth", "Sarnoth", window}, {"SARNOTH", "sarnoth", window}, {"Sarnoth", "Other", other},
        {nullptr, "Other", other},      {"Sarnoth", "Missing", nullptr}, {"Missing", "Sarnoth", nullptr},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.found, FindWindowA(c.className, c.title))
            << (c.className ? c.className : "(any)") << " / " << c.title;
    // One entry for each of the two windows, however many searches have run.
    EXPECT_EQ(2u, Entries().size());
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_EQ(nullptr, FindWindowA("Sarnoth", "Sarnoth"));
    EXPECT_EQ(other, FindWindowA("Sarnoth", "Other"));
    // The reset takes away the window still open together with its entry, so the folder ends up
    // empty.
    NWin32::ResetWindowLayer();
    EXPECT_EQ(nullptr, FindWindowA("Sarnoth", "Other"));
    EXPECT_TRUE(Entries().empty());
}

TEST_F(WindowCallsTest, FindWindowSeesTheWindowOfAnotherProcessUntilItEnds)
{
    CWindowHolderProcess holder(WINDOW_HOLDER, "Sarnoth", "Sarnoth");
    ASSERT_TRUE(holder.WaitUntilReady());
    HWND found = FindWindowA("Sarnoth", "Sarnoth");
    // A window of another process is reported as this one value: enough to tell that the program
    // already runs, but no handle to work with.
    EXPECT_EQ(NWin32::ForeignWindowHandle(), found);
    // The handle of another process's window is known to no other call.
    EXPECT_FALSE(IsWindow(found));
    EXPECT_FALSE(ShowWindow(found, SW_SHOW));
    EXPECT_EQ(nullptr, FindWindowA("Sarnoth", "Other"));
    // End closes the holder's input and waits for it. The raw wait status is 0 only after a normal
    // exit with code 0, so a holder ended by a signal would fail here.
    EXPECT_EQ(0, holder.End());
    EXPECT_EQ(nullptr, FindWindowA("Sarnoth", "Sarnoth"));
    EXPECT_TRUE(Entries().empty());
}

TEST_F(WindowCallsTest, AKilledProcessLeavesNoWindowBehind)
{
    CWindowHolderProcess holder(WINDOW_HOLDER, "Sarnoth", "Sarnoth");
    ASSERT_TRUE(holder.WaitUntilReady());
    EXPECT_NE(nullptr, FindWindowA("Sarnoth", "Sarnoth"));
    // SIGKILL gives the holder no chance to remove its entry, and Kill returns only after reaping
    // it, so the process is really gone when the entries are counted.
    holder.Kill();
    // Its entry is still there, but nobody holds it any more.
    EXPECT_EQ(1u, Entries().size());
    // The search itself clears the dead entry away: one entry before this call, none after it.
    EXPECT_EQ(nullptr, FindWindowA("Sarnoth", "Sarnoth"));
    EXPECT_TRUE(Entries().empty());
}

TEST_F(WindowCallsTest, AnEntryThatCannotBeReadIsPassedOver)
{
    HWND window = Create("Sarnoth");
    ASSERT_NE(nullptr, window);
    // A damaged entry held by nobody goes; a hidden one (still being written) stays untouched.
    const fs::path folder = NWin32::WindowDirectoryFolder();
    m_runtime.Write("vendral/windows/1-1", "garbage");
    m_runtime.Write("vendral/windows/.2-1", "5 7 7\nSarnothSarnoth");
    EXPECT_EQ(window, FindWindowA("Sarnoth", "Sarnoth"));
    // A search stops at its window, so one that finds nothing passes every entry.
    EXPECT_EQ(nullptr, FindWindowA("Sarnoth", "Missing"));
    EXPECT_FALSE(fs::exists(folder / "1-1"));
    EXPECT_TRUE(fs::exists(folder / ".2-1"));
    // Clearing the damaged entry must leave this process's own entry in place.
    EXPECT_EQ(window, FindWindowA("Sarnoth", "Sarnoth"));
}

TEST_F(WindowCallsTest, ForegroundAndFocus)
{
    HWND first = Create("first");
    HWND second = Create("second");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // The order matters: the window shown last takes the focus, so second has it when the cases
    // begin.
    ShowWindow(first, SW_SHOW);
    ShowWindow(second, SW_SHOW);
    EXPECT_EQ(second, GetFocus());
    struct SCase
    {
        bool foreground; // else SetFocus
        HWND window;
        BOOL result;
        HWND focus;
        HWND inFront;
    };
    HWND unknown = reinterpret_cast<HWND>(0x10);
    // The rows share both windows, and each starts from the state the row before it left, so they
    // cannot be reordered. Row two moves the focus to second while first stays in front; the two
    // unknown handles then change nothing.
    const SCase cases[] = {
        {true, first, TRUE, first, first},      {false, second, TRUE, second, first},
        {true, unknown, FALSE, second, first},  {false, unknown, FALSE, second, first},
        {false, nullptr, TRUE, nullptr, first}, {true, second, TRUE, second, second},
    };
    for (const SCase& c : cases)
    {
        // SetFocus returns the window that had the focus before, or null on failure. The row with
        // a null window succeeds and so returns second, the focus until then.
        HWND before = GetFocus();
        if (c.foreground)
            EXPECT_EQ(c.result, SetForegroundWindow(c.window));
        else
            EXPECT_EQ(c.result ? before : nullptr, SetFocus(c.window));
        EXPECT_EQ(c.focus, GetFocus());
        EXPECT_EQ(c.inFront, NWin32::ForegroundWindow());
    }
    // Destroying the window in front leaves none there; first is not moved up, although it still
    // exists.
    DestroyWindow(second);
    EXPECT_EQ(nullptr, NWin32::ForegroundWindow());
}

TEST_F(WindowCallsTest, HotKeysAreAcceptedAndNeverArrive)
{
    HWND window = Create("Sarnoth");
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(RegisterHotKey(window, 1, MOD_ALT, VK_TAB));
    EXPECT_TRUE(RegisterHotKey(window, 3, MOD_CONTROL, VK_ESCAPE));
    // Cleared first so that the error read below can only come from the refused call.
    SetLastError(0);
    EXPECT_FALSE(RegisterHotKey(reinterpret_cast<HWND>(0x10), 2, MOD_CONTROL | MOD_ALT, VK_DELETE));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        EXPECT_NE(WM_HOTKEY, message.message);
}

TEST_F(WindowCallsTest, IconsAndCursorsAreTheSystemArrowOrTheProgramsOwn)
{
    NWin32::CProgramResources resources;
    // The two numbers are registered for one kind each, so asking for cursor 150 or icon 139 has
    // to fail.
    resources.icons.insert(150);
    resources.cursors.insert(139);
    NWin32::SetProgramResources(resources);
    HINSTANCE program = GetModuleHandleA(nullptr);
    struct SCase
    {
        bool cursor;
        HINSTANCE instance;
        LPCSTR name;
        UINT id; // 0: none
        bool system;
    };
    // A null instance asks for the system's own, of which 32512 is found and cursor 32513 is not.
    // The program's handle reaches its registered numbers, but neither a name nor another module
    // does.
    const SCase cases[] = {
        {true, nullptr, IDC_ARROW, 32512, true},
        {true, program, MAKEINTRESOURCEA(139), 139, false},
        {true, program, MAKEINTRESOURCEA(150), 0, false},
        {true, nullptr, MAKEINTRESOURCEA(32513), 0, false},
        {true, program, "NAMED", 0, false},
        {false, program, MAKEINTRESOURCEA(150), 150, false},
        {false, nullptr, IDI_APPLICATION, 32512, true},
        {false, program, MAKEINTRESOURCEA(139), 0, false},
        {false, reinterpret_cast<HINSTANCE>(0x1234), MAKEINTRESOURCEA(150), 0, false},
    };
    for (const SCase& c : cases)
    {
        // Starts as the opposite of what is expected, so the check at the end of the loop passes
        // only if the lookup wrote the flag, even for a null handle.
        bool system = !c.system;
        if (c.cursor)
        {
            HCURSOR cursor = LoadCursorA(c.instance, c.name);
            EXPECT_EQ(c.id != 0, cursor != nullptr) << c.id;
            EXPECT_EQ(c.id, NWin32::CursorResource(cursor, &system));
            EXPECT_EQ(0u, NWin32::IconResource(cursor, nullptr)) << "a cursor is no icon";
        }
        else
        {
            HICON icon = LoadIconA(c.instance, c.name);
            EXPECT_EQ(c.id != 0, icon != nullptr) << c.id;
            EXPECT_EQ(c.id, NWin32::IconResource(icon, &system));
        }
        EXPECT_EQ(c.system, system) << c.id;
    }
    EXPECT_EQ(0u, NWin32::CursorResource(nullptr, nullptr));
}

TEST_F(WindowCallsTest, AClassKeepsTheCursorItWasGiven)
{
    NWin32::CProgramResources resources;
    resources.cursors.insert(139);
    NWin32::SetProgramResources(resources);
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = CallsProc;
    windowClass.hCursor = LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(139));
    windowClass.lpszClassName = "WithCursor";
    ASSERT_NE(0, RegisterClassExA(&windowClass));
    WNDCLASSEXA found{};
    // Found without regard to case, and the registered structure is copied out with its cursor
    // handle, which still leads back to resource 139.
    ASSERT_TRUE(NWin32::FindWindowClass("withcursor", &found));
    bool system = true;
    EXPECT_EQ(139u, NWin32::CursorResource(found.hCursor, &system));
    EXPECT_FALSE(system);
    EXPECT_EQ(CallsProc, found.lpfnWndProc);
    EXPECT_FALSE(NWin32::FindWindowClass("Missing", &found));
}

TEST_F(WindowCallsTest, PaintingHandsOutTheClientArea)
{
    HWND window = Create("Sarnoth");
    ASSERT_NE(nullptr, window);
    PAINTSTRUCT paint;
    HDC context = BeginPaint(window, &paint);
    ASSERT_NE(nullptr, context);
    EXPECT_EQ(context, paint.hdc);
    EXPECT_EQ(320, paint.rcPaint.right);
    EXPECT_EQ(200, paint.rcPaint.bottom);
    EXPECT_TRUE(EndPaint(window, &paint));
    PAINTSTRUCT none;
    EXPECT_EQ(nullptr, BeginPaint(reinterpret_cast<HWND>(0x10), &none));
    // A paint structure filled in by a valid BeginPaint does not help when the window is unknown.
    EXPECT_FALSE(EndPaint(reinterpret_cast<HWND>(0x10), &paint));
}

TEST_F(WindowCallsTest, ShowCommandsSetTheMaximisedState)
{
    HWND window = Create("Sarnoth");
    ASSERT_NE(nullptr, window);
    struct SCase
    {
        int command;
        bool maximised;
    };
    // The rows build on each other: SW_SHOW keeps the state as it is, so it gives false at first
    // and true after SW_SHOWMAXIMIZED. Minimising and restoring both clear it.
    const SCase cases[] = {{SW_SHOW, false},         {SW_SHOWMAXIMIZED, true}, {SW_SHOW, true},
                           {SW_SHOWMINIMIZED, false}, {SW_SHOWMAXIMIZED, true}, {SW_RESTORE, false}};
    for (const SCase& c : cases)
    {
        ShowWindow(window, c.command);
        EXPECT_EQ(c.maximised, NWin32::IsWindowMaximised(window)) << c.command;
    }
    EXPECT_FALSE(NWin32::IsWindowMaximised(nullptr));
}

TEST_F(WindowCallsTest, TheScreenSizeCanBeSetForATest)
{
    // The real size depends on the machine, so it is read before being overridden and compared
    // with afterwards.
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    NWin32::SetScreenSize(1280, 1024);
    EXPECT_EQ(1280, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(1024, GetSystemMetrics(SM_CYSCREEN));
    // A size of 0 by 0 takes the override away; the reset below does the same, so a size set by
    // one test cannot reach the next.
    NWin32::SetScreenSize(0, 0);
    EXPECT_EQ(width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(height, GetSystemMetrics(SM_CYSCREEN));
    NWin32::SetScreenSize(800, 600);
    NWin32::ResetWindowLayer();
    EXPECT_EQ(width, GetSystemMetrics(SM_CXSCREEN));
}
} // namespace
