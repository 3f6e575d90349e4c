/*
 * Checks how SDL events become Win32 messages and how windows, key states and the cursor follow
 * them. A test pushes SDL events carrying a window's id; PeekMessageA turns them into messages,
 * which Drain collects, while RecordingProc notes in g_seen what reaches the window procedure
 * itself. Classes, windows, key states and waiting messages belong to the whole process, so the
 * fixture resets the layer around each test. Order matters: a pushed event has to be taken from
 * the queue before its effect on GetKeyState or GetCursorPos is checked.
 */
#include "PictureFit.h"
#include "Win32Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// One call of RecordingProc. Messages sent straight to the procedure, such as WM_CREATE and
// WM_SIZE, show up here and not among the messages taken by Drain.
struct SSeen
{
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Globals because a window procedure is a plain function without access to the fixture. SetUp
// empties g_seen, but the two values below keep what the latest WM_CREATE left in them.
std::vector<SSeen> g_seen;
int g_createX = 0;
void* g_createParam = nullptr;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_seen.push_back({window, message, wParam, lParam});
    if (message == WM_CREATE)
    {
        // The structure is valid only during this call, so the values are copied out; the lParam
        // kept in g_seen must not be followed later.
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        g_createX = create->x;
        g_createParam = create->lpCreateParams;
    }
    // Any window using this procedure posts a quit when destroyed. The code 7 is there to be
    // recognised in the wParam of WM_QUIT.
    if (message == WM_DESTROY)
        PostQuitMessage(7);
    // The default handling is needed as well: it accepts WM_NCCREATE, without which no window
    // would come about, and destroys the window on WM_CLOSE.
    return DefWindowProcA(window, message, wParam, lParam);
}

// Refuses at WM_CREATE alone. WM_NCCREATE still gets the default answer, so the creation comes as
// far as the step under test.
LRESULT CALLBACK RefusingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE)
        return -1;
    return DefWindowProcA(window, message, wParam, lParam);
}

class WindowLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NWin32::ResetWindowLayer();
        g_seen.clear();
        // Both classes share a procedure and differ in CS_DBLCLKS, which decides whether a second
        // click arrives as a double click.
        Register("VendralTest", RecordingProc, CS_HREDRAW | CS_VREDRAW);
        Register("VendralDbl", RecordingProc, CS_DBLCLKS);
        m_window =
            CreateWindowExA(0, "VendralTest", "Vendral", WS_POPUP, 0, 0, 320, 200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_window);
        // Emptied again to drop the messages of the creation above, so a test finds only what its
        // own calls cause.
        g_seen.clear();
    }

    void TearDown() override { NWin32::ResetWindowLayer(); }

    // Gives 0 when the layer refuses the class, which the test of duplicate names relies on.
    static ATOM Register(const char* name, WNDPROC proc, UINT style)
    {
        WNDCLASSEXA cls{};
        cls.cbSize = sizeof cls;
        cls.style = style;
        cls.lpfnWndProc = proc;
        cls.lpszClassName = name;
        return RegisterClassExA(&cls);
    }

    Uint32 Id(HWND window) const { return SDL_GetWindowID(NWin32::SdlWindowFromHwnd(window)); }

    // Puts the event into SDL's queue; no message exists until the layer fetches it. The key
    // symbol stays unset, so the virtual key has to come from the scan code. A failed ASSERT
    // leaves this helper only, not the test that called it.
    void PushKey(SDL_Scancode scancode, bool down, bool repeat = false)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = Id(m_window);
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.scancode = scancode;
        ASSERT_EQ(1, SDL_PushEvent(&event));
    }

    // SDL delivers text as UTF-8 in an event of its own after the key press, so a test calls this
    // between the press and the release. Text too long for the event's fixed buffer is cut.
    void PushText(const char* text)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = Id(m_window);
        SDL_strlcpy(event.text.text, text, sizeof event.text.text);
        ASSERT_EQ(1, SDL_PushEvent(&event));
    }

    // Positions are in window pixels. A click count of 2 marks the second press of a double click,
    // and a null window stands for m_window.
    void PushButton(Uint8 button, bool down, int x, int y, Uint8 clicks = 1, HWND window = nullptr)
    {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = Id(window ? window : m_window);
        event.button.button = button;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = clicks;
        event.button.x = x;
        event.button.y = y;
        ASSERT_EQ(1, SDL_PushEvent(&event));
    }

    // Takes every waiting message for every window.
    std::vector<MSG> Drain()
    {
        // The messages are collected without being translated or dispatched, so no window
        // procedure acts on them here and a WM_CLOSE leaves its window open.
        std::vector<MSG> all;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            all.push_back(msg);
        return all;
    }

    HWND m_window = nullptr;
};

TEST_F(WindowLayerTest, ClassNamesAreUniqueWithoutRegardToCase)
{
    // Differs from the fixture's "VendralTest" in case only, and is refused.
    EXPECT_EQ(0, Register("vendraltest", RecordingProc, 0));
    EXPECT_NE(0, Register("Other", RecordingProc, 0));
    EXPECT_EQ(nullptr,
              CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(WindowLayerTest, CreationSendsCreateWithTheArgumentsAndTheHandleIsTheSdlWindow)
{
    // Only the address matters: it has to arrive unchanged as lpCreateParams.
    int marker = 0;
    HWND window =
        CreateWindowExA(0, "VENDRALTEST", "Second", WS_POPUP, 12, 0, 64, 48, nullptr, nullptr, nullptr, &marker);
    ASSERT_NE(nullptr, window);
    // Exactly two messages: the window is created without WS_VISIBLE, and its creation sends
    // nothing beyond these.
    ASSERT_EQ(2u, g_seen.size());
    EXPECT_EQ(WM_NCCREATE, g_seen[0].message);
    EXPECT_EQ(WM_CREATE, g_seen[1].message);
    EXPECT_EQ(12, g_createX);
    EXPECT_EQ(&marker, g_createParam);
    // The Direct3D layer's default resolver reads a handle as the SDL window.
    EXPECT_EQ(reinterpret_cast<SDL_Window*>(window), NWin32::SdlWindowFromHwnd(window));
    EXPECT_EQ(window, NWin32::HwndFromSdlWindow(reinterpret_cast<SDL_Window*>(window)));
    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(64, client.right);
    EXPECT_EQ(48, client.bottom);
}

TEST_F(WindowLayerTest, CreateReturningMinusOneFailsTheCreation)
{
    ASSERT_NE(0, Register("Refusing", RefusingProc, 0));
    EXPECT_EQ(nullptr, CreateWindowExA(0, "Refusing", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(WindowLayerTest, ScreenMetricsAreTheDesktopSize)
{
    SDL_DisplayMode mode;
    ASSERT_EQ(0, SDL_GetDesktopDisplayMode(0, &mode));
    EXPECT_EQ(mode.w, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(mode.h, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
    // An index the layer does not know gives 0, not an error.
    EXPECT_EQ(0, GetSystemMetrics(1234));
}

TEST_F(WindowLayerTest, ShowReportsThePreviousVisibility)
{
    // The result is the earlier visibility, not success. The fixture's window starts hidden, so
    // the first call gives FALSE, hiding it then gives TRUE, and showing it again gives FALSE.
    EXPECT_FALSE(ShowWindow(m_window, SW_SHOWMAXIMIZED));
    EXPECT_TRUE(ShowWindow(m_window, SW_HIDE));
    EXPECT_FALSE(ShowWindow(m_window, SW_SHOW));
    EXPECT_TRUE(UpdateWindow(m_window));
}

TEST_F(WindowLayerTest, MoveWindowResizesAndTellsTheWindow)
{
    ASSERT_TRUE(MoveWindow(m_window, 0, 0, 200, 150, TRUE));
    RECT client{};
    ASSERT_TRUE(GetClientRect(m_window, &client));
    EXPECT_EQ(200, client.right);
    EXPECT_EQ(150, client.bottom);
    bool sized = false;
    // Looked for in g_seen because MoveWindow sends WM_SIZE directly to the procedure. Its lParam
    // holds the client width in the low word and the height in the high word.
    for (const SSeen& seen : g_seen)
        if (seen.message == WM_SIZE)
        {
            sized = true;
            EXPECT_EQ(MAKELPARAM(200, 150), seen.lParam);
        }
    EXPECT_TRUE(sized);
}

// A key and the message its press must give. The left arrow's 0x014B0001 reads as repeat count 1,
// scan code 0x4B and the extended bit. Left Alt's 0x20380001 has scan code 0x38 and the Alt
// context bit 29, whereas F10 is a system key without that bit.
struct SKeyCase
{
    SDL_Scancode scancode;
    UINT downMessage;
    // The code without a side: the right Ctrl key gives 0x11 and the left Shift key 0x10, so the
    // side shows only in the scan code and the extended bit.
    WPARAM virtualKey;
    DWORD downLParam; // repeat 1, scan code in 16-23, extended bit 24
};

// Values as a Windows keyboard reports them with a US layout.
const SKeyCase kKeyCases[] = {
    {SDL_SCANCODE_A, WM_KEYDOWN, 0x41, 0x001E0001},       {SDL_SCANCODE_1, WM_KEYDOWN, 0x31, 0x00020001},
    {SDL_SCANCODE_ESCAPE, WM_KEYDOWN, 0x1B, 0x00010001},  {SDL_SCANCODE_LEFT, WM_KEYDOWN, 0x25, 0x014B0001},
    {SDL_SCANCODE_PAGEUP, WM_KEYDOWN, 0x21, 0x01490001},  {SDL_SCANCODE_RCTRL, WM_KEYDOWN, 0x11, 0x011D0001},
    {SDL_SCANCODE_LSHIFT, WM_KEYDOWN, 0x10, 0x002A0001},  {SDL_SCANCODE_F1, WM_KEYDOWN, 0x70, 0x003B0001},
    {SDL_SCANCODE_F10, WM_SYSKEYDOWN, 0x79, 0x00440001},  {SDL_SCANCODE_KP_ENTER, WM_KEYDOWN, 0x0D, 0x011C0001},
    {SDL_SCANCODE_KP_5, WM_KEYDOWN, 0x65, 0x004C0001},    {SDL_SCANCODE_SEMICOLON, WM_KEYDOWN, 0xBA, 0x00270001},
    {SDL_SCANCODE_LALT, WM_SYSKEYDOWN, 0x12, 0x20380001},
};

TEST_F(WindowLayerTest, KeysBecomeKeyMessagesWithVirtualKeysAndScanCodes)
{
    for (const SKeyCase& c : kKeyCases)
    {
        SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
        PushKey(c.scancode, true);
        // Released within the same round, so no modifier is still held when the next key is tried.
        PushKey(c.scancode, false);
        std::vector<MSG> messages = Drain();
        ASSERT_EQ(2u, messages.size());
        EXPECT_EQ(m_window, messages[0].hwnd);
        EXPECT_EQ(c.downMessage, messages[0].message);
        EXPECT_EQ(c.virtualKey, messages[0].wParam);
        EXPECT_EQ(c.downLParam, static_cast<DWORD>(messages[0].lParam));
        // WM_KEYUP and WM_SYSKEYUP each follow their down message by one. For left Alt the lParam
        // goes from 0x20380001 on the press to 0xC0380001 on the release.
        EXPECT_EQ(c.downMessage + 1, messages[1].message);
        EXPECT_EQ(c.virtualKey, messages[1].wParam);
        // Key up: previous state and transition bits set; the Alt context bit is gone with the Alt key.
        EXPECT_EQ((c.downLParam & ~(1u << 29)) | 0xC0000000u, static_cast<DWORD>(messages[1].lParam));
    }
}

TEST_F(WindowLayerTest, KeysWithAltHeldAreSystemKeysAndRepeatsSetThePreviousStateBit)
{
    PushKey(SDL_SCANCODE_LALT, true);
    PushKey(SDL_SCANCODE_X, true);
    PushKey(SDL_SCANCODE_X, true, true);
    std::vector<MSG> messages = Drain();
    ASSERT_EQ(3u, messages.size());
    EXPECT_EQ(WM_SYSKEYDOWN, messages[1].message);
    EXPECT_EQ(static_cast<WPARAM>('X'), messages[1].wParam);
    // X has scan code 0x2D, and the held Alt adds bit 29. The repeat differs by bit 30, the
    // previous state, which turns 0x202D0001 into 0x602D0001.
    EXPECT_EQ(0x202D0001u, static_cast<DWORD>(messages[1].lParam));
    EXPECT_EQ(0x602D0001u, static_cast<DWORD>(messages[2].lParam));
}

TEST_F(WindowLayerTest, KeyStateFollowsTheMessagesAndToggles)
{
    EXPECT_EQ(0, GetKeyState(VK_CAPITAL));
    PushKey(SDL_SCANCODE_CAPSLOCK, true);
    PushKey(SDL_SCANCODE_RSHIFT, true);
    Drain();
    // The high bit says the key is down, the low bit that it is toggled on. The release further
    // down leaves the low bit, giving 1.
    EXPECT_EQ(static_cast<SHORT>(0x8001), GetKeyState(VK_CAPITAL));
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetKeyState(VK_RSHIFT), 0);
    // The right Shift key sets its own code and the common VK_SHIFT, but not the left one.
    EXPECT_EQ(0, GetKeyState(VK_LSHIFT));
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
    PushKey(SDL_SCANCODE_CAPSLOCK, false);
    PushKey(SDL_SCANCODE_RSHIFT, false);
    Drain();
    EXPECT_EQ(1, GetKeyState(VK_CAPITAL));
    EXPECT_GE(GetKeyState(VK_SHIFT), 0); // up; its toggle bit flips with every press, as on Windows
    // Pressed and released since the last asynchronous query: only the low bit remains.
    PushKey(SDL_SCANCODE_PAGEDOWN, true);
    PushKey(SDL_SCANCODE_PAGEDOWN, false);
    // There is no Drain before this, so the query has to fetch the waiting SDL events itself.
    // Reading clears the low bit, which is why the second query gives 0.
    EXPECT_EQ(1, GetAsyncKeyState(VK_NEXT));
    EXPECT_EQ(0, GetAsyncKeyState(VK_NEXT));
}

TEST_F(WindowLayerTest, MouseButtonsBecomeButtonMessagesWithClientPositions)
{
    PushButton(SDL_BUTTON_LEFT, true, 10, 20);
    PushButton(SDL_BUTTON_RIGHT, true, 11, 21);
    PushButton(SDL_BUTTON_RIGHT, false, 12, 22);
    PushButton(SDL_BUTTON_LEFT, false, 13, 23);
    PushButton(SDL_BUTTON_LEFT, true, 14, 24, 2); // no CS_DBLCLKS: a plain press
    std::vector<MSG> messages = Drain();
    ASSERT_EQ(5u, messages.size());
    const UINT expected[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_LBUTTONUP, WM_LBUTTONDOWN};
    // The flags name the buttons held after the event: the right button's release still carries
    // MK_LBUTTON, and the left button's release carries 0.
    const WPARAM flags[] = {MK_LBUTTON, MK_LBUTTON | MK_RBUTTON, MK_LBUTTON, 0, MK_LBUTTON};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(expected[i], messages[i].message) << i;
        EXPECT_EQ(flags[i], messages[i].wParam) << i;
        // Each event was pushed one pixel further on, so a message with another event's position
        // would be noticed.
        EXPECT_EQ(MAKELPARAM(10 + i, 20 + i), messages[i].lParam) << i;
    }
    // The last press had no release, so the button still counts as down.
    EXPECT_LT(GetKeyState(VK_LBUTTON), 0);
}

// A full screen of another size than the picture shows it between bars: the program hears of the picture's pixel
// under the pointer, and a window showing its picture at its own size of the window's pixel.
TEST_F(WindowLayerTest, MousePositionsAreInThePicturesPixelsInAWindowOfAnotherSize)
{
    ASSERT_TRUE(MoveWindow(m_window, 0, 0, 1280, 1024, FALSE));
    SDL_Window* sdl = NWin32::SdlWindowFromHwnd(m_window);
    // SDL keeps the pointer and not a copy. The size changed further down therefore takes effect
    // without another call, and the pointer has to be removed before this local variable goes
    // away.
    NWin32::SPictureSize picture{800, 600};
    SDL_SetWindowData(sdl, NWin32::kPictureSizeKey, &picture);
    // For window point 160, 112 the picture pixel is 160 / 1.6 = 100 across and (112 - 32) / 1.6 =
    // 50 down. Fractions are cut off, so 500 / 1.6 = 312.5 gives 312. Points in the bars are held
    // to the nearest picture row: y = 0 gives 0 and y = 1023 gives 599.
    struct SCase
    {
        int x, y;
        LPARAM expected;
    };
    // 800 × 600 in 1280 × 1024: 1280 × 960 from y = 32, 1.6 window pixels a picture pixel.
    const SCase cases[] = {
        {0, 32, MAKELPARAM(0, 0)},       {1279, 991, MAKELPARAM(799, 599)}, {640, 512, MAKELPARAM(400, 300)},
        {160, 112, MAKELPARAM(100, 50)}, {500, 0, MAKELPARAM(312, 0)},      {500, 1023, MAKELPARAM(312, 599)},
    };
    for (const SCase& c : cases)
    {
        PushButton(SDL_BUTTON_LEFT, true, c.x, c.y);
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.windowID = Id(m_window);
        motion.motion.x = c.x;
        motion.motion.y = c.y;
        ASSERT_EQ(1, SDL_PushEvent(&motion));
        PushButton(SDL_BUTTON_LEFT, false, c.x, c.y);
        // Press, motion and release all have to carry the same picture position.
        const std::vector<MSG> messages = Drain();
        ASSERT_EQ(3u, messages.size());
        for (const MSG& m : messages)
            EXPECT_EQ(m.lParam, c.expected) << c.x << ", " << c.y << " message " << m.message;
        POINT cursor{};
        ASSERT_TRUE(GetCursorPos(&cursor));
        EXPECT_EQ(cursor.x, c.x) << "the pointer itself stays where it is on the screen";
    }
    // The pointer put over a picture pixel lands on that pixel, to the picture's edges.
    for (const POINT pixel : {POINT{0, 0}, POINT{799, 599}, POINT{400, 300}, POINT{123, 457}, POINT{1, 598}})
    {
        // The way back needs care with rounding: picture column 123 starts at window position
        // 196.8, and cutting that to 196 would lead back to 122.5, the column before. The press
        // pushed at the returned point proves that it lies inside the wanted pixel.
        const POINT at = NWin32::WindowPointOverPicture(m_window, pixel.x, pixel.y);
        PushButton(SDL_BUTTON_LEFT, true, at.x, at.y);
        const std::vector<MSG> messages = Drain();
        ASSERT_EQ(1u, messages.size());
        EXPECT_EQ(messages[0].lParam, MAKELPARAM(pixel.x, pixel.y)) << pixel.x << ", " << pixel.y;
    }
    // With the picture as large as the window there are no bars and no scaling, so positions pass
    // through unchanged.
    picture = {1280, 1024};
    PushButton(SDL_BUTTON_LEFT, true, 100, 200);
    std::vector<MSG> same = Drain();
    ASSERT_EQ(1u, same.size());
    EXPECT_EQ(same[0].lParam, MAKELPARAM(100, 200));
    SDL_SetWindowData(sdl, NWin32::kPictureSizeKey, nullptr);
}

TEST_F(WindowLayerTest, DoubleClicksNeedTheClassStyle)
{
    HWND window = CreateWindowExA(0, "VendralDbl", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    // The same click count of 2 that gives a plain press in the fixture's window becomes a double
    // click here, because this class has CS_DBLCLKS.
    PushButton(SDL_BUTTON_RIGHT, true, 5, 6, 2, window);
    std::vector<MSG> messages = Drain();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(WM_RBUTTONDBLCLK, messages[0].message);
    EXPECT_EQ(window, messages[0].hwnd);
}

TEST_F(WindowLayerTest, MotionMovesTheCursorAndTheWheelUsesScreenPositions)
{
    ASSERT_TRUE(MoveWindow(m_window, 30, 40, 320, 200, FALSE));
    // The position is asked from SDL, since the window need not end up exactly where MoveWindow
    // put it.
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(NWin32::SdlWindowFromHwnd(m_window), &wx, &wy);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = Id(m_window);
    motion.motion.x = 100;
    motion.motion.y = 50;
    ASSERT_EQ(1, SDL_PushEvent(&motion));
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = Id(m_window);
    // The event is given no pointer position, so the message has to use the one left by the motion
    // before it. Pushing the wheel first would break the expected lParam.
    wheel.wheel.y = -2;
    ASSERT_EQ(1, SDL_PushEvent(&wheel));
    std::vector<MSG> messages = Drain();
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ(WM_MOUSEMOVE, messages[0].message);
    EXPECT_EQ(MAKELPARAM(100, 50), messages[0].lParam);
    EXPECT_EQ(WM_MOUSEWHEEL, messages[1].message);
    // Two notches of 120 towards the user give -240, a signed value in the high word of wParam.
    EXPECT_EQ(static_cast<SHORT>(-240), static_cast<SHORT>(HIWORD(messages[1].wParam)));
    // The wheel message carries a screen position, so the window's origin is added to the 100, 50
    // that WM_MOUSEMOVE gives in client coordinates.
    EXPECT_EQ(MAKELPARAM(wx + 100, wy + 50), messages[1].lParam);
    POINT cursor{};
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(wx + 100, cursor.x);
    EXPECT_EQ(wy + 50, cursor.y);
    POINT origin{0, 0};
    ASSERT_TRUE(ClientToScreen(m_window, &origin));
    EXPECT_EQ(wx, origin.x);
}

TEST_F(WindowLayerTest, TextBecomesWindows1252Characters)
{
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = Id(m_window);
    std::strcpy(text.text.text, "a\xC3\xA9\xE2\x82\xAC"); // "aé€"
    ASSERT_EQ(1, SDL_PushEvent(&text));
    std::vector<MSG> messages = Drain();
    ASSERT_EQ(3u, messages.size());
    // Six bytes of UTF-8 become three messages of one character each. The euro sign shows that the
    // target is Windows-1252, where it is 0x80; Latin-1 has no such character.
    const WPARAM expected[] = {0x61, 0xE9, 0x80};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(WM_CHAR, messages[i].message);
        EXPECT_EQ(expected[i], messages[i].wParam);
    }
}

TEST_F(WindowLayerTest, TranslateMakesControlCharactersFromKeys)
{
    PushKey(SDL_SCANCODE_BACKSPACE, true);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // TranslateMessage leaves the key message alone and queues a WM_CHAR, so a second peek is
    // needed to get it. Backspace produces no SDL text, which leaves the key as the source of the
    // character 0x08.
    EXPECT_TRUE(TranslateMessage(&msg));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(WM_CHAR, msg.message);
    EXPECT_EQ(0x08u, msg.wParam);
}

TEST_F(WindowLayerTest, PeekFiltersByWindowAndRangeAndCanLeaveTheMessage)
{
    ASSERT_TRUE(PostMessageA(m_window, 0x0400, 1, 2));
    ASSERT_TRUE(PostMessageA(nullptr, WM_COMMAND, 3, 4));
    MSG msg;
    // Neither message fits both the window and the mouse range, so nothing is returned and both
    // stay in the queue.
    EXPECT_FALSE(PeekMessageA(&msg, m_window, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
    // The handle -1 selects messages posted without a window, so the one posted second is seen
    // first. PM_NOREMOVE leaves it in place, and it is taken again below.
    ASSERT_TRUE(PeekMessageA(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_NOREMOVE));
    EXPECT_EQ(WM_COMMAND, msg.message);
    // Without a filter the messages come in the order they were posted, untouched by the earlier
    // look at the second one.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(0x0400, msg.message);
    EXPECT_EQ(2, msg.lParam);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(WM_COMMAND, msg.message);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowLayerTest, ClosingThroughThePumpDestroysTheWindowAndQuitComesLast)
{
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = Id(m_window);
    ASSERT_EQ(1, SDL_PushEvent(&close));
    // The close is still an SDL event at this point, while this message goes straight into the
    // layer's queue, so WM_COMMAND is taken first.
    ASSERT_TRUE(PostMessageA(nullptr, WM_COMMAND, 0, 0));
    std::vector<UINT> taken;
    WPARAM quitCode = 0;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        taken.push_back(msg.message);
        if (msg.message == WM_QUIT)
        {
            quitCode = msg.wParam;
            break;
        }
        TranslateMessage(&msg);
        // Dispatching drives the chain: WM_CLOSE reaches the default procedure, which destroys the
        // window, and RecordingProc then posts the quit that ends the loop.
        DispatchMessageA(&msg);
    }
    // The window's own procedure posts the quit at WM_DESTROY; DefWindowProcA closes on WM_CLOSE.
    ASSERT_EQ((std::vector<UINT>{WM_COMMAND, WM_CLOSE, WM_QUIT}), taken);
    EXPECT_EQ(7u, quitCode);
    EXPECT_FALSE(IsWindow(m_window));
    bool destroyed = false;
    // WM_DESTROY is sent directly to the procedure, so it is missing from the messages taken and
    // has to be looked for in g_seen.
    for (const SSeen& seen : g_seen)
        destroyed = destroyed || seen.message == WM_DESTROY;
    EXPECT_TRUE(destroyed);
    // The quit is handed out once; after it the queue is empty.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

// A quit request (Ctrl+C or a terminate signal) asks the window to close, as the window manager's close does.
TEST_F(WindowLayerTest, AQuitRequestAsksTheWindowToClose)
{
    // This event names no window, so the layer has to choose the one to ask; here only the
    // fixture's window exists.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(1, SDL_PushEvent(&quit));
    const std::vector<MSG> taken = Drain();
    ASSERT_EQ(1u, taken.size());
    EXPECT_EQ(WM_CLOSE, taken[0].message);
    EXPECT_EQ(m_window, taken[0].hwnd);
}

// The default procedure answers Alt+F4 by asking the window to close; F4 alone does nothing.
TEST_F(WindowLayerTest, AltF4AsksTheWindowToClose)
{
    EXPECT_EQ(0, DefWindowProcA(m_window, WM_SYSKEYDOWN, VK_F4, 0));
    EXPECT_TRUE(Drain().empty());
    // Bit 29 of lParam says that Alt is held. The close is queued and not carried out at once, so
    // it can be taken from the queue while the window still exists.
    EXPECT_EQ(0, DefWindowProcA(m_window, WM_SYSKEYDOWN, VK_F4, LPARAM{1} << 29));
    const std::vector<MSG> taken = Drain();
    ASSERT_EQ(1u, taken.size());
    EXPECT_EQ(WM_CLOSE, taken[0].message);
    EXPECT_EQ(m_window, taken[0].hwnd);
}
} // namespace

namespace
{
// A key pressed through SDL gives what SDL's text input typed for it, in whatever layout the player has; a key
// the layer never saw pressed gives the US English character.
TEST_F(WindowLayerTest, KeysGiveTheTextTheirPressTyped)
{
    // A key press, the text SDL reports for it (null for none), and what ToUnicode has to return
    // afterwards. The size is the buffer's length in characters and the count is the expected
    // result.
    struct SCase
    {
        const char* name;
        SDL_Scancode scancode;
        bool shift;
        const char* text;
        UINT virtualKey;
        int size;
        int count;
        char16_t character;
    };
    // The virtual key stays that of the US position while the character follows the layout. The
    // key of 2 comes twice on purpose: its second press has no text and must not give the é of the
    // first.
    const SCase cases[] = {
        {"German: the key right of L", SDL_SCANCODE_SEMICOLON, false, "\xc3\xb6", VK_OEM_1, 4, 1, u'\u00F6'},
        {"German: Shift+3", SDL_SCANCODE_3, true, "\xc2\xa7", '3', 4, 1, u'\u00A7'},
        {"French: the key of 2", SDL_SCANCODE_2, false, "\xc3\xa9", '2', 4, 1, u'\u00E9'},
        {"a key without text", SDL_SCANCODE_F4, false, nullptr, VK_F4, 4, 0, 0},
        {"the key of 2 again, now without text", SDL_SCANCODE_2, false, nullptr, '2', 4, 0, 0},
        {"a buffer of size 0", SDL_SCANCODE_A, false, "a", 'A', 0, 0, 0},
    };
    for (const SCase& c : cases)
    {
        if (c.shift)
            PushKey(SDL_SCANCODE_LSHIFT, true);
        PushKey(c.scancode, true);
        if (c.text)
            PushText(c.text);
        PushKey(c.scancode, false);
        if (c.shift)
            PushKey(SDL_SCANCODE_LSHIFT, false);
        Drain();
        BYTE state[256] = {};
        // All keys are up again by now, so the state shows no Shift. The § of Shift+3 can
        // therefore come only from the text remembered for the press.
        ASSERT_TRUE(GetKeyboardState(state));
        // Filled with x so that the check of the second character proves a terminator was written.
        char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
        EXPECT_EQ(ToUnicode(c.virtualKey, 0, state, buffer, c.size, 0), c.count) << c.name;
        if (c.count > 0)
        {
            EXPECT_EQ(buffer[0], c.character) << c.name;
            EXPECT_EQ(buffer[1], u'\0') << c.name;
        }
    }
    // Shift itself types nothing.
    BYTE state[256] = {};
    char16_t buffer[2] = {};
    EXPECT_EQ(ToUnicode(VK_SHIFT, 0, state, buffer, 2, 0), 0);

    // Injected keys the layer never saw through SDL.
    NWin32::ResetWindowLayer();
    // The reset above has dropped the remembered texts, so the character now comes from the
    // virtual key and the state passed in. Shift and Caps Lock cancel each other for letters: A
    // with both gives a small a.
    struct SInjected
    {
        UINT virtualKey;
        bool shift;
        bool capsLock;
        char16_t character;
    };
    const SInjected injected[] = {
        {'A', false, false, u'a'}, {'A', true, false, u'A'}, {'A', false, true, u'A'},       {'A', true, true, u'a'},
        {'7', false, false, u'7'}, {'3', true, false, u'#'}, {VK_OEM_1, false, false, u';'},
    };
    for (const SInjected& i : injected)
    {
        BYTE keys[256] = {};
        // The state uses 0x80 for a key held down and 0x01 for one toggled on, and Caps Lock
        // counts through its toggle bit.
        keys[VK_SHIFT] = i.shift ? 0x80 : 0;
        keys[VK_CAPITAL] = i.capsLock ? 0x01 : 0;
        char16_t out[2] = {};
        EXPECT_EQ(ToUnicode(i.virtualKey, 0, keys, out, 2, 0), 1) << i.virtualKey;
        EXPECT_EQ(out[0], i.character) << i.virtualKey << " " << i.shift << " " << i.capsLock;
    }
}

// Presses typed faster than the program takes its messages: each key message, taken one after the other, gives
// the text of its own press, so "Anna" typed within one frame keeps its capital even though a later press of the
// same key typed a small letter before the first message was taken; so does a press whose text comes only after
// its message was taken.
TEST_F(WindowLayerTest, EachKeyMessageGivesTheTextOfItsOwnPressWhenPressesOfOneKeyQueueUp)
{
    // One complete press, with the text between key down and key up as SDL orders them. Nothing is
    // taken from the queue here, so several calls pile up.
    const auto typeKey = [this](SDL_Scancode scancode, const char* text, bool shift)
    {
        if (shift)
            PushKey(SDL_SCANCODE_LSHIFT, true);
        PushKey(scancode, true);
        PushText(text);
        PushKey(scancode, false);
        if (shift)
            PushKey(SDL_SCANCODE_LSHIFT, false);
    };
    // Each key message's text read while it is handled, as an edit box reads it.
    const auto typed = []
    {
        std::u16string text;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            // Releases type nothing, and Shift is skipped because it has no text of its own.
            if (msg.message != WM_KEYDOWN || msg.wParam == VK_SHIFT)
                continue;
            BYTE state[256] = {};
            GetKeyboardState(state);
            char16_t buffer[2] = {};
            if (ToUnicode(static_cast<UINT>(msg.wParam), 0, state, buffer, 2, 0) == 1)
                text += buffer[0];
        }
        return text;
    };
    // All four presses wait before the first message is taken. Remembering just the latest text of
    // each key would give "anna", since the last press of A typed a small letter.
    typeKey(SDL_SCANCODE_A, "A", true);
    typeKey(SDL_SCANCODE_N, "n", false);
    typeKey(SDL_SCANCODE_N, "n", false);
    typeKey(SDL_SCANCODE_A, "a", false);
    EXPECT_EQ(typed(), u"Anna");

    // Three presses of one key with three different texts, so each message can find its own text
    // only by its press and not by its key.
    typeKey(SDL_SCANCODE_B, "b", false);
    typeKey(SDL_SCANCODE_B, "B", true);
    typeKey(SDL_SCANCODE_B, "\xc3\xa9", false);
    EXPECT_EQ(typed(), u"bB\u00E9");

    // The key message taken first, its text after it.
    PushKey(SDL_SCANCODE_C, true);
    MSG msg;
    // The filter takes the key message alone, before its text has been pushed.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    PushText("C");
    PushKey(SDL_SCANCODE_C, false);
    // Taking the remaining messages lets the layer meet the late text and join it to the press
    // already handed out.
    Drain();
    BYTE state[256] = {};
    char16_t buffer[2] = {};
    // The state passed in has no Shift, for which the US layout would give a small c. The capital
    // proves that the late text was used.
    EXPECT_EQ(ToUnicode('C', 0, state, buffer, 2, 0), 1);
    EXPECT_EQ(buffer[0], u'C');
}
} // namespace
