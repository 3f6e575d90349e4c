#pragma once

#include "Win32Types.h"

// Loads the build of a library that fits this processor: the plain name with ".sse", ".387", ".3dn"
// or, last, ".dll".
extern "C"
{
    int ProcessorProbe();
    HMODULE LoadCpuLibrary(const char* name);
}

using LoadCpuLibraryFunc = decltype(&LoadCpuLibrary);
