#pragma once

#include "Win32Types.h"

#include <string>

// Module loading over dlopen. Names are the system's own ("Gantrova.sse", "plugins\GanQvm.dll"); BinaryNames.h
// turns them into Linux file names. An absolute name is taken as it is; a relative one is looked for first
// in the program's folder and then in the current directory, as Windows searches, each component matched
// through the path layer. A module's exports are its own: libraries load with RTLD_LOCAL.

HMODULE LoadLibraryA(LPCSTR fileName);
BOOL FreeLibrary(HMODULE module);
// Lookup by name only; an ordinal (a "name" below 0x10000) gives null.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// Null gives the program itself; otherwise the module of that name when it is loaded already, else null.
HMODULE GetModuleHandleA(LPCSTR moduleName);
// The Linux path of the module (null: the program). A path longer than the buffer is cut to size - 1
// bytes and size is returned; 0 on failure.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

namespace NWin32
{
// Why the last LoadLibraryA or GetProcAddress on this thread failed, for the log of the caller.
const std::string& LastModuleError();
} // namespace NWin32
