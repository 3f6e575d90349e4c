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
// The characters of a key on the one layout (US English), which has no dead keys: their count, 0 for none
// (also for a scan code with bit 15, a key going up).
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

// The text SDL's text input gave for the last press of the key through SDL, empty for a press without text;
// false when the key was never pressed through SDL.
bool KeyPressText(UINT virtualKey, std::u16string& text);

// Destroys every window and forgets classes, queued messages, key state and a pending quit, so that tests
// start from nothing.
void ResetWindowLayer();
} // namespace NWin32
