#pragma once

#include "ExtensionEntry.h"
#include "Win32Types.h"

#include <functional>

// The windowed game's entry: prepares the process once (single instance, main window, system settings, options,
// start-up films), builds and runs the application pass by pass and restores the system settings at the end.
// 0 for a quit or a second instance, 1 for every failure.
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);

// The engine's start and stop for every pass; the sea-scene extension's unless another pair is given (null pair:
// the extension's again).
void SetEngineEntry(EnterGantrovaExtensionFunc enter, ExitGantrovaExtensionFunc exit);

// Called at the end of every frame of the frame loop, so that a test can act between frames; none by default.
void SetFrameObserver(std::function<void()> observer);
