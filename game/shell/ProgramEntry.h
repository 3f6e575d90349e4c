#pragma once

#include "Win32Types.h"

// The windowed game's entry: prepares the process once (single instance, main window, system settings, options,
// start-up films), builds and runs the application pass by pass and restores the system settings at the end.
// 0 for a quit or a second instance, 1 for every failure.
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);
