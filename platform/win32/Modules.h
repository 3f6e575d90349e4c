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
// Flags of GetModuleHandleExA: name is an address inside the module wanted; no reference is taken.
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_PIN = 0x00000001;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x00000002;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x00000004;
// The loaded module of that name, or with FROM_ADDRESS the one holding the address (the program for an address
// of its own). Without UNCHANGED_REFCOUNT the module gains a reference that FreeLibrary gives back. Pinning is
// refused. FALSE and a null module when nothing is found.
BOOL GetModuleHandleExA(DWORD flags, LPCSTR moduleName, HMODULE* module);
// The Linux path of the module (null: the program). A path longer than the buffer is cut to size - 1
// bytes and size is returned; 0 on failure.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

namespace NWin32
{
// Why the last LoadLibraryA or GetProcAddress on this thread failed, for the log of the caller.
const std::string& LastModuleError();
} // namespace NWin32
