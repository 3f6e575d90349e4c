#pragma once

#include "ChunkObject.h"
#include "CountedRef.h"
#include "ImageBase.h"
#include "Pooled.h"
#include "VyrParams.h"

#include <cstdint>

class CBgra32Image;

// The mip chain of a texture: up to 16 images of one class, each half the size of the one before.
// Not final: the engine binds the library at run time and reaches these operations only through the
// vtable.
class CMipMapContainer : public CChunkObject
{
    VYR_POOLED
public:
    static constexpr std::uint32_t kMaxLevels = 16;

    CMipMapContainer();

    // The chain of an image whose sides are powers of two (code 11 otherwise), made with the halving filter.
    static CMipMapContainer* Build(const SMipMapParams& params, CImageBase* source);
    // The chain cut out of an image that holds the levels side by side, the first levelWidth × levelHeight.
    static CMipMapContainer* BuildFromStrip(const SMipMapParams& params, std::uint32_t levelWidth,
                                            std::uint32_t levelHeight, CImageBase* source);
    static CChunkObject* CreateEmpty();

    // Level count and mode, then each level's tag and body. A stored count above 16 is code 11.
    void Serialize(CBufferStream& stream, int writing) override;
    virtual std::uint32_t LevelCount() const { return m_levelCount; }
    // Level i, counted; code 9 past the last level.
    virtual CImageBase* Level(std::uint32_t i) const;
    // A new 32-bit image (counted) holding all levels side by side, zero below the smaller ones.
    virtual CBgra32Image* Strip() const;
    virtual CBgra32Image* FirstLevelToBgra32(void* place) const;

    std::uint32_t Mode() const { return m_mode; }

private:
    std::uint32_t m_levelCount = 0;
    CRef<CImageBase> m_levels[kMaxLevels];
    std::uint32_t m_mode = 0;
};
