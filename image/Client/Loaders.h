#pragma once

#include "CountedRef.h"
#include "VyrParams.h"

#include <cstdint>

class CBuffer;
class CImageBase;
class CMipMapContainer;
class CTiledImage;

// The loaders of the client: they pick the reader from the name's extension, fall back through the other
// readers, and are the only place of the library that catches an error and carries on.
namespace NVyr
{
// Where a loader's bytes come from: a buffer of the library, the caller's memory, or else the named file.
struct SLoadSource
{
    const void* data = nullptr;
    std::uint32_t size = 0;
    const char* name = nullptr;
    CRef<CBuffer> buffer;

    // The bytes as a buffer that every object read from them may keep a view into (counted).
    CBuffer* Bytes() const;
};

CImageBase* LoadImage(const SLoadSource& source);
CMipMapContainer* LoadMipMap(const SMipMapParams& params, const SLoadSource& source);
CTiledImage* LoadTiledImage(const STileParams& params, const SLoadSource& source);

// A tiled image of a picture (counted).
CTiledImage* BuildTiledImage(const STileParams& params, CImageBase* image);
} // namespace NVyr
