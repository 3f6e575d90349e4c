#pragma once

#include "Win32Types.h"

// The shell's wildcard match: '*' stands for any run of characters (none included), '?' for exactly one;
// letters compare without regard to case, and the whole name must match the whole pattern.
// Returns non-zero on a match; a null name or pattern never matches.
BOOL PathMatchSpecA(LPCSTR file, LPCSTR spec);
