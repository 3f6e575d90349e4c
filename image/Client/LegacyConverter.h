#pragma once

class CImageBase;

namespace NVyr
{
struct SLoadSource;

// The older image library ("vyr.dll") decodes the files written before the resource container. It is bound
// from this library's own folder on first need; a failed binding is tried again next time.
bool LegacyLibraryPresent();
// The older library's image of the bytes (counted): a 64 × 64 32-bit image of zeros when that library is
// absent, code 3 when it cannot decode them.
CImageBase* LegacyLoad(const SLoadSource& source);
} // namespace NVyr
