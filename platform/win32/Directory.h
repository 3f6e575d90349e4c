#pragma once

#include "Win32Types.h"

// The current directory, as the engine and the image library change it around a library load.

// Copies the current directory (a Linux path) and returns its length; when it does not fit, returns the
// size needed including the terminator and leaves the buffer alone; 0 on failure.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
// The name goes through the path layer.
BOOL SetCurrentDirectoryA(LPCSTR pathName);
