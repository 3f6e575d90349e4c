#pragma once

#include "Win32Types.h"

#include <map>
#include <set>
#include <string>

// The resources of the program's own file, which a Linux executable does not carry: the program registers them
// once at start-up (and a test its own), and the string, icon, cursor and version calls answer from them.
namespace NWin32
{
struct CProgramResources
{
    // The string table: texts by id, Windows-1252 bytes.
    std::map<UINT, std::string> strings;
    // The ids of the icons and cursors the program has; what they look like is not kept.
    std::set<UINT> icons;
    std::set<UINT> cursors;
    // The version block, in one translation (language in the high 16 bits, code page in the low 16 bits):
    // named values such as "FileDescription" and "FileVersion". Without values the program has no version block.
    DWORD translation = 0;
    std::map<std::string, std::string> versionValues;
};

void SetProgramResources(const CProgramResources& resources);
// Forgets every registered resource (tests).
void ClearProgramResources();
CProgramResources ProgramResources();
// True for the instance of the program itself (null, or GetModuleHandleA(null)).
bool IsProgramInstance(HINSTANCE instance);
} // namespace NWin32

// Only the program's own instance has a string table. Copies at most size - 1 bytes, terminated, and returns the
// count; 0 for an id the table lacks. A size of 0 (which on Windows hands out a pointer into the resource) is not
// offered and fails.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);

// The version block of a file. Only the running program's own file has one (asked by its path, as
// GetModuleFileNameA gives it); every other file reports ERROR_RESOURCE_TYPE_NOT_FOUND.
DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle);
BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD size, LPVOID data);
// "\VarFileInfo\Translation" gives the translations (language word, then code page word, each little-endian);
// "\StringFileInfo\<translation as %08lx>\<name>" a named text, its length counting the terminator. Names compare
// without regard to case. The fixed record ("\") is not offered. The block is checked against its own sizes, so a
// damaged one only fails.
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length);
