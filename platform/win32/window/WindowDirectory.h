#pragma once

#include "WindowTypes.h"

#include <string>

// The per-user list of top-level windows that FindWindowA searches across the processes of one user: one small
// file per window in $XDG_RUNTIME_DIR/vendral/windows (else the per-user cache folder's "windows"), holding its
// class and title. The owner keeps an exclusive lock on the file while the window lives, so a file whose lock
// can be taken belongs to a process that ended without withdrawing it (a crash) and is removed when met.
namespace NWin32
{
void PublishWindow(HWND window, const std::string& className, const std::string& title);
void WithdrawWindow(HWND window);
// The window of that class (without regard to case; null matches any) and title (likewise). A window of this
// process comes back as its handle; one of another process as ForeignWindowHandle(), which no other call knows.
HWND FindPublishedWindow(const char* className, const char* title);
HWND ForeignWindowHandle();
// The folder of the list (tests look there).
std::string WindowDirectoryFolder();
} // namespace NWin32
