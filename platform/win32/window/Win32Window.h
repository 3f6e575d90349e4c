#pragma once

// The Win32 window calls the system makes, over SDL2: window classes and windows, the message pump, the
// cursor position and the key state. A window handle is the SDL window itself, so the Direct3D layer
// finds the window a device is created on without being told.

#include "WindowTypes.h"

#include <string>

struct SDL_Window;

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL ShowWindow(HWND window, int showCommand);
BOOL UpdateWindow(HWND window);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL GetClientRect(HWND window, RECT* rect);
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL ClientToScreen(HWND window, POINT* point);
int GetSystemMetrics(int index);
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);
// The window that last became active (shown with an activating command, or focused by the desktop).
HWND GetFocus();
// Regions only reach the window's record: SDL shapes no window.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
int SetWindowRgn(HWND window, HRGN region, BOOL redraw);
HKL GetKeyboardLayout(DWORD threadId);
// The window of that class and title among the top-level windows of every process of this user (WindowDirectory.h);
// null matches any. Names compare without regard to case.
HWND FindWindowA(LPCSTR className, LPCSTR windowName);
// Brings the window in front and makes it the active one, with the keyboard focus.
BOOL SetForegroundWindow(HWND window);
// Returns the window that had the focus; null (and ERROR_INVALID_WINDOW_HANDLE) for an unknown window.
HWND SetFocus(HWND window);
// Accepted for a window of this layer; the desktop's keys stay as they are, so no hot-key message ever arrives.
BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT virtualKey);
// Icons and cursors by id only: the system arrow (a null instance with IDC_ARROW or IDI_APPLICATION) or one the
// program registered (ProgramResources.h). Anything else gives null.
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
// Nothing is drawn through a device context here: BeginPaint hands out a context that only EndPaint takes back.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageA(const MSG* message);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

BOOL GetCursorPos(POINT* point);
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);
// Bit 7 of an entry: the key is down; bit 0: it is toggled.
BOOL GetKeyboardState(BYTE* keyState);
// The characters of a key: for a key pressed through SDL the text SDL's text input typed for that press (the
// player's layout, dead keys already composed), else the US English layout's; their count, 0 for none (also for
// a scan code with bit 15, a key going up).
int ToUnicode(UINT virtualKey, UINT scanCode, const BYTE* keyState, char16_t* buffer, int size, UINT flags);
// The display count: the cursor shows while it is 0 or more. Returns the new count.
int ShowCursor(BOOL show);
BOOL SetCursorPos(int x, int y);

namespace NWin32
{
// The SDL window behind a handle of this layer, null for anything else.
SDL_Window* SdlWindowFromHwnd(HWND window);
HWND HwndFromSdlWindow(SDL_Window* window);
// Sees every DefWindowProcA call before it is handled, so tests can tell what a procedure passed on. Null
// removes it.
using DefWindowProcObserver = void (*)(void* context, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void SetDefWindowProcObserver(DefWindowProcObserver observer, void* context);

// The region a window was last given (null for none), for tests.
RECT WindowRegion(HWND window, bool* present);

// What an icon or cursor handle of LoadIconA or LoadCursorA stands for: its id (0 for a handle that is none of
// that kind), and whether it is the system's.
UINT CursorResource(HCURSOR cursor, bool* system);
UINT IconResource(HICON icon, bool* system);
// The registered class of that name, as it was given (name excepted); false when there is none.
bool FindWindowClass(LPCSTR className, WNDCLASSEXA* info);
// Whether the window was last shown maximised, and the window last brought in front, for tests.
bool IsWindowMaximised(HWND window);
HWND ForegroundWindow();
// For tests: the screen size GetSystemMetrics reports (the offscreen driver's is fixed); 0, 0 restores the
// display's own.
void SetScreenSize(int width, int height);
// The text SDL's text input gave for the last press of the key through SDL, empty for a press without text;
// false when the key was never pressed through SDL.
bool KeyPressText(UINT virtualKey, std::u16string& text);

// Where a pointer goes to hit a pixel of the picture a device shows in the window: the window pixel over that pixel's
// middle, the mouse messages' mapping turned round (the same point where the picture fills the window).
POINT WindowPointOverPicture(HWND window, int x, int y);

// Starts SDL's video as the first window would; false, with SDL's reason and no line of its own, when SDL cannot
// open a video device (no display, or a driver that does not start).
bool OpenVideoDevice(std::string* reason);

// Destroys every window and forgets classes, queued messages, key state and a pending quit, so that tests
// start from nothing.
void ResetWindowLayer();
} // namespace NWin32
