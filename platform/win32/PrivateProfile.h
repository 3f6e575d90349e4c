#pragma once

#include "Win32Types.h"

// Private-profile reads over an ini file opened through the path layer. A relative name starts at the
// current directory (there is no Windows directory to fall back on). The file is read at every call, so
// a changed file is seen at once. Nothing here writes a file.

// Copies the value of key in section, or the default (null means "") with its trailing blanks dropped when
// the file, the section or the key is missing, cut to size - 1 bytes and terminated. Returns the number of
// bytes copied without the terminator. Listing sections or keys (a null section or key) is not offered and
// throws std::invalid_argument.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName);

// The value read as sscanf's "%i" ("0x1F" is 31, "017" is 15, "12abc" is 12); a value that does not start
// with a number gives 0; a missing file, section or key, or an empty value, gives the default.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
