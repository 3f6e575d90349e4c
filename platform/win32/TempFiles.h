#pragma once

#include "Win32Types.h"

#include <filesystem>

// Temporary files, as the image library makes them for its JPEG coding.

// The folder for temporary files ($TMPDIR, else "/tmp"), with its trailing '/'. Returns the length copied;
// when it does not fit, the size needed including the terminator, and the buffer is left alone.
DWORD GetTempPathA(DWORD size, LPSTR buffer);

// unique 0: creates a new empty file "<path><prefix>XXXXXX.tmp" whose name no other file has, writes its name
// into fileName (MAX_PATH bytes) and returns a non-zero number; 0 when the file cannot be made. Only the first
// three characters of prefix count, as on Windows. A non-zero unique only forms the name "<prefix><hex>.tmp"
// without creating anything. The path goes through the path layer.
UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR fileName);

namespace NWin32
{
// A new folder in GetTempPathA's folder that only this user may enter (mode 0700), so no other user can put
// or read a file there; empty when it cannot be made. The caller removes it with its content.
std::filesystem::path CreatePrivateTempFolder();
} // namespace NWin32
