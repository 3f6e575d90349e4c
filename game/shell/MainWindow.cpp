/*
 * Registers, creates and places the game's one window and routes its messages. The names must be
 * loaded first, since the search for a running game, the class registration and the window
 * creation all read them. The cursor flag has to be set before registration and the windowed flag
 * before creation. Afterwards the window procedure answers a few messages itself and passes the
 * rest to the 2D library's application, if that is the Win32 one.
 */
#include "MainWindow.h"

#include "Directory.h"
#include "GameResources.h"
#include "LibraryGlobals.h"
#include "PrivateProfile.h"
#include "ProgramResources.h"
#include "W32Application.h"
#include "platform/win32/Messages.h"

#include <algorithm>
#include <cstring>
#include <string>

char g_szWindowTitle[kWindowNameSize] = {};
char g_szWindowClass[kWindowNameSize] = {};
HINSTANCE g_hInstance = nullptr;
HWND g_hMainWindow = nullptr;
bool g_bDefaultCursor = false;
bool g_bWindowed = false;

namespace
{
struct SModeSize
{
    int width;
    int height;
};

// Indexed by the display mode's number. The last entry also serves for numbers out of range.
constexpr SModeSize kModeSizes[] = {{1024, 768}, {1280, 1024}, {800, 600}};
} // namespace

void LoadWindowNames(HINSTANCE instance)
{
    // A longer text is cut to 99 characters, as the size given includes the closing zero.
    LoadStringA(instance, kWindowTitleString, g_szWindowTitle, kWindowNameSize);
    LoadStringA(instance, kWindowClassString, g_szWindowClass, kWindowNameSize);
}

// Must run after LoadWindowNames and before CreateMainWindow, or it would find this process's own
// window.
bool IsAlreadyRunning()
{
    return FindWindowA(g_szWindowClass, g_szWindowTitle) != nullptr;
}

bool ReadDefaultCursorSetting()
{
    char folder[MAX_PATH] = {};
    // On success the length excludes the closing zero. When the buffer is too small it is the size
    // needed, so a value below MAX_PATH proves that the path was written.
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
    // A folder that does not fit leaves the buffer alone: the file is then looked for from the current folder.
    std::string path = length > 0 && length < MAX_PATH ? std::string(folder, length) + "\\" : std::string();
    path += "game.ini";
    return GetPrivateProfileIntA("APP", "DefaultCursor", 0, path.c_str()) != 0;
}

ATOM RegisterMainWindowClass(HINSTANCE instance)
{
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kProgramIcon));
    // The cursor is fixed in the class here, so changing the flag later has no effect on it.
    windowClass.hCursor = g_bDefaultCursor ? LoadCursorA(nullptr, IDC_ARROW)
                                           : LoadCursorA(instance, MAKEINTRESOURCEA(kProgramCursor));
    // A system colour passed in place of a brush is given as its index plus one.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOWFRAME + 1));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = g_szWindowClass;
    windowClass.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(kProgramIcon));
    return RegisterClassExA(&windowClass);
}

// Returns the handle without storing it in g_hMainWindow, which is left to the caller. The
// instance is stored even when creation fails.
HWND CreateMainWindow(HINSTANCE instance, int /*showCommand*/)
{
    g_hInstance = instance;
    HWND window = nullptr;
    if (g_bWindowed)
        window = CreateWindowExA(0, g_szWindowClass, g_szWindowTitle,
                                 WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT, CW_USEDEFAULT,
                                 kModeSizes[0].width, kModeSizes[0].height, nullptr, nullptr, instance, nullptr);
    else
        window = CreateWindowExA(0, g_szWindowClass, g_szWindowTitle, WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                                 GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, instance, nullptr);
    if (window == nullptr)
        return nullptr;
    ShowWindow(window, g_bWindowed ? SW_SHOW : SW_SHOWMAXIMIZED);
    UpdateWindow(window);
    return window;
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    // Nothing is drawn, but the begin and end pair marks the area as painted. Without it Windows
    // would keep sending WM_PAINT.
    case WM_PAINT:
    {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_COMMAND:
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_HOTKEY:
        return 0;
    default:
        break;
    }
    // Only the Win32 form of the library's application knows window messages.
    if (auto* application = dynamic_cast<NK2dLib::CW32Application*>(NK2dLib::g_pApplication))
        return application->WindowProc(window, message, wParam, lParam);
    // This also takes the messages that arrive while g_pApplication is still null, since the cast
    // of a null pointer gives null.
    return DefWindowProcA(window, message, wParam, lParam);
}

void PlaceMainWindow(HWND window, int displayMode)
{
    const SModeSize mode = displayMode >= 0 && displayMode < 3 ? kModeSizes[displayMode] : kModeSizes[2];
    if (g_bWindowed)
    {
        // Read before the restore, so the window keeps the corner it had on entry.
        RECT place{};
        GetWindowRect(window, &place);
        ShowWindow(window, SW_RESTORE);
        MoveWindow(window, place.left, place.top, mode.width, mode.height, FALSE);
        ShowWindow(window, SW_SHOW);
        return;
    }
    // On a 1920 x 1080 screen mode 1 gives 1920 x 1080. On a 1024 x 768 screen it gives 1280 x
    // 1024, more than the screen shows.
    const int width = std::max(GetSystemMetrics(SM_CXSCREEN), mode.width);
    const int height = std::max(GetSystemMetrics(SM_CYSCREEN), mode.height);
    MoveWindow(window, 0, 0, width, height, FALSE);
    ShowWindow(window, SW_SHOWMAXIMIZED);
}

void RegisterSystemHotKeys(HWND window)
{
    // A failed registration is not fatal: the first is only reported to the debugger, and the
    // results of the others are not looked at.
    if (!RegisterHotKey(window, 1, MOD_ALT, VK_TAB))
        OutputDebugStringA("RegisterHotKey failed\n");
    RegisterHotKey(window, 2, MOD_CONTROL | MOD_ALT, VK_DELETE);
    RegisterHotKey(window, 3, MOD_CONTROL, VK_ESCAPE);
}

// Clears the variables only. The window is not destroyed and the class stays registered.
void ResetMainWindowGlobals()
{
    std::memset(g_szWindowTitle, 0, sizeof g_szWindowTitle);
    std::memset(g_szWindowClass, 0, sizeof g_szWindowClass);
    g_hInstance = nullptr;
    g_hMainWindow = nullptr;
    g_bDefaultCursor = false;
    g_bWindowed = false;
}
