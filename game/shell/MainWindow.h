#pragma once

#include "Win32Window.h"

// The program's main window: a pop-up covering the primary screen (or a captioned window at the display mode's
// size), of the game's class and title, whose procedure hands the application's messages to the 2D library's Win32
// application.

// Process-wide values that the program entry fills before its loop.
constexpr int kWindowNameSize = 100;
extern char g_szWindowTitle[kWindowNameSize];
extern char g_szWindowClass[kWindowNameSize];
extern HINSTANCE g_hInstance;
extern HWND g_hMainWindow;
// The class takes the system arrow instead of the program's cursor.
extern bool g_bDefaultCursor;
// The window has a caption and the size of the display mode instead of covering the screen (the "/window" switch).
extern bool g_bWindowed;

// The title from string 103 and the class name from string 109 of the program's string table.
void LoadWindowNames(HINSTANCE instance);
// True while a top-level window of the game's class and title exists, in this process or another of the user.
bool IsAlreadyRunning();
// game.ini of the current folder, section "APP", key "DefaultCursor" (default 0): true when not 0.
bool ReadDefaultCursorSetting();
ATOM RegisterMainWindowClass(HINSTANCE instance);
// Stores the instance, creates the window and shows it maximised (the show command is not used); null when it
// cannot be made. A windowed one is made with a caption at the size of mode 0 and shown as it is.
HWND CreateMainWindow(HINSTANCE instance, int showCommand);
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Display modes: 0 1024 x 768, 1 1280 x 1024, 2 800 x 600. The window covers the larger of the screen and the mode,
// then is maximised; a windowed one keeps its place and takes the mode's size.
void PlaceMainWindow(HWND window, int displayMode);
// Alt+Tab (1), Ctrl+Alt+Delete (2) and Ctrl+Esc (3), which the window procedure swallows.
void RegisterSystemHotKeys(HWND window);
// Forgets the values above and the window (tests).
void ResetMainWindowGlobals();
