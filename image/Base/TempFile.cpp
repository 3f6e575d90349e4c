#include "TempFile.h"

#include "ImageException.h"
#include "Paths.h"
#include "TempFiles.h"

#include <cstdio>

namespace NVyr
{
char* MakeTempFileName(char* out)
{
    // No fixed fallback name: a file shared between calls would let one coding overwrite another's.
    char folder[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH || GetTempFileNameA(folder, "vyr", 0, out) == 0)
        ThrowImageError(kErrorFileAccess);
    return out;
}

int RemoveTempFile(const char* name)
{
    if (name == nullptr)
        return -1;
    return std::remove(NWin32::ResolvePath(name).c_str());
}
} // namespace NVyr
