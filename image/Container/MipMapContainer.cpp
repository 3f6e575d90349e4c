/*
 * Builds, stores and reads back a chain of shrinking images in a fixed array whose first
 * m_levelCount slots are filled. Build halves a 32-bit working image step by step and converts
 * each result to the source's class, so losses from that conversion do not pile up from level to
 * level. BuildFromStrip cuts ready-made levels out of one picture, and Strip lays them side by
 * side again. Both builders fill a counted container and detach it only at the end, so an
 * exception on the way frees the partial chain.
 */
#include "MipMapContainer.h"

#include "Bgra32Image.h"
#include "BufferStream.h"
#include "HalfScaler.h"
#include "ImageException.h"
#include "ImageTiler.h"
#include "TagRegistry.h"

#include <algorithm>
#include <cstring>

using namespace NVyr;

VYR_DEFINE_POOL(CMipMapContainer)

namespace
{
bool IsPowerOfTwo(std::uint32_t v)
{
    // A power of two has a single bit set, and subtracting 1 clears it: 8 & 7 is 0, while 12 & 11
    // is 8. Zero would pass the bit test, so it is ruled out first.
    return v != 0 && (v & (v - 1)) == 0;
}

std::uint32_t Log2(std::uint32_t v)
{
    std::uint32_t log = 0;
    while (v > 1)
        v >>= 1, ++log;
    return log;
}

// A 32-bit copy of the picture that shares nothing with the source, for work that changes pixels.
CRef<CBgra32Image> PrivateBgra32(CImageBase& source)
{
    if (!SameTag(source.Tag(), kTagBgra32))
        return CRef<CBgra32Image>::Adopt(source.NewBgra32());
    auto copy = CRef<CBgra32Image>::Adopt(CBgra32Image::Create(source.Width(), source.Height()));
    source.WriteToBgra32(copy.Get());
    return copy;
}
} // namespace

CMipMapContainer::CMipMapContainer() : CChunkObject(kTagMipMap) {}

CChunkObject* CMipMapContainer::CreateEmpty()
{
    return CRef<CMipMapContainer>(new CMipMapContainer()).Detach();
}

CMipMapContainer* CMipMapContainer::Build(const SMipMapParams& params, CImageBase* source)
{
    if (source == nullptr)
        ThrowImageError(kErrorNullPointer);
    const std::uint32_t w = source->Width(), h = source->Height();
    if (!IsPowerOfTwo(w) || !IsPowerOfTwo(h))
        ThrowImageError(kErrorInvalidFormat);
    // The longer side decides the count: a 256 × 64 source gives Log2(256) + 1 = 9 levels. A
    // maxLevels of 0 sets no limit, but the array size still caps the result.
    std::uint32_t levels = Log2(std::max(w, h)) + 1;
    if (params.maxLevels != 0 && params.maxLevels < levels)
        levels = params.maxLevels;
    levels = std::min(levels, kMaxLevels);

    const CTagRegistry& registry = CTagRegistry::Library();
    CRef<CMipMapContainer> container(new CMipMapContainer());
    if (params.mode == 2)
    {
        // A normal map's first level is renormalised; the caller's own pixels are left as they are.
        CRef<CBgra32Image> normals = PrivateBgra32(*source);
        normals->RenormalizeNormals();
        container->m_levels[0] = CRef<CImageBase>::Adopt(registry.CreateFrom(source->Tag(), normals.Get(), source));
    }
    else
        container->m_levels[0] = CRef<CImageBase>::Adopt(registry.CreateFrom(source->Tag(), source, source));
    container->m_levelCount = 1;

    if (levels > 1)
    {
        CImageBase* first = container->m_levels[0].Get();
        // The halving starts from the source's pixels, not from the stored first level, which may
        // already have lost detail in its conversion.
        auto working = CRef<CBgra32Image>::Adopt(source->NewBgra32());
        for (std::uint32_t k = 1; k < levels; ++k)
        {
            if (working->Width() == 1 && working->Height() == 1)
                break;
            auto half = CRef<CBgra32Image>::Adopt(CHalfScaler::Instance().Halved(working.Get(), params.mode));
            // The larger image is no longer needed once it has been halved, so its pixels go
            // before the next level is converted.
            working->ReleasePixels();
            working = std::move(half);
            container->m_levels[k] = CRef<CImageBase>::Adopt(registry.CreateFrom(first->Tag(), working.Get(), first));
            // The count rises only after the slot is filled, so it never covers an empty one.
            container->m_levelCount = k + 1;
        }
    }
    container->m_mode = params.mode;
    return container.Detach();
}

CMipMapContainer* CMipMapContainer::BuildFromStrip(const SMipMapParams& params, std::uint32_t levelWidth,
                                                   std::uint32_t levelHeight, CImageBase* source)
{
    if (source == nullptr)
        ThrowImageError(kErrorNullPointer);
    std::uint32_t w = levelWidth, h = levelHeight;
    if (!IsPowerOfTwo(w) || !IsPowerOfTwo(h) || w > source->Width() || h > source->Height())
        ThrowImageError(kErrorInvalidFormat);
    const std::uint32_t wanted = params.maxLevels == 0 || params.maxLevels > kMaxLevels ? kMaxLevels : params.maxLevels;

    const CTagRegistry& registry = CTagRegistry::Library();
    CRef<CMipMapContainer> container(new CMipMapContainer());
    CRef<CImageTiler> tiler(new CImageTiler(source));
    // An 8 × 4 first level in a strip 15 pixels wide gives parts at x = 0, 8, 12 and 14, sized 8 ×
    // 4, 4 × 2, 2 × 1 and 1 × 1. The walk ends after a 1 × 1 level, at the wanted count or at the
    // right edge, whichever comes first.
    std::uint32_t x = 0;
    for (std::uint32_t i = 0; i < wanted && x < source->Width(); ++i)
    {
        const SVyrRect rect{x, 0, x + w, h};
        auto view = CRef<CImageBase>::Adopt(tiler->GetPartForReading(rect));
        container->m_levels[i] = CRef<CImageBase>::Adopt(registry.CreateFrom(source->Tag(), view.Get(), source));
        container->m_levelCount = i + 1;
        x += w;
        if (w == 1 && h == 1)
            break;
        w = std::max<std::uint32_t>(1, w / 2);
        h = std::max<std::uint32_t>(1, h / 2);
    }
    container->m_mode = params.mode;
    return container.Detach();
}

CImageBase* CMipMapContainer::Level(std::uint32_t i) const
{
    if (i >= m_levelCount)
        ThrowImageError(kErrorInvalidParams);
    return CRef<CImageBase>(m_levels[i]).Detach();
}

CBgra32Image* CMipMapContainer::Strip() const
{
    if (m_levelCount == 0)
        ThrowImageError(kErrorInvalidParams);
    // The sum is kept in 64 bits, so 16 widths cannot wrap before the range test; after that test
    // the 32-bit x below cannot overflow either.
    std::uint64_t width = 0;
    for (std::uint32_t i = 0; i < m_levelCount; ++i)
        width += m_levels[i]->Width();
    if (width > UINT32_MAX)
        ThrowImageError(kErrorOverflow);
    auto strip =
        CRef<CBgra32Image>::Adopt(CBgra32Image::Create(static_cast<std::uint32_t>(width), m_levels[0]->Height()));
    strip->Clear();
    std::uint32_t x = 0;
    for (std::uint32_t i = 0; i < m_levelCount; ++i)
    {
        CImageBase& level = *m_levels[i];
        if (level.Width() != 0 && level.Height() != 0)
        {
            // The level's place in the strip is a view, so the level's rows land there in picture order.
            auto place = CRef<CPixelImage>::Adopt(strip->SubImage({x, 0, x + level.Width(), level.Height()}));
            level.WriteToBgra32(static_cast<CBgra32Image*>(place.Get()));
        }
        x += level.Width();
    }
    return strip.Detach();
}

CBgra32Image* CMipMapContainer::FirstLevelToBgra32(void* place) const
{
    if (m_levelCount == 0)
        ThrowImageError(kErrorInvalidParams);
    return m_levels[0]->ConvertToBgra32(place);
}

void CMipMapContainer::Serialize(CBufferStream& stream, int writing)
{
    if (writing)
    {
        stream.WriteU32(m_levelCount);
        stream.WriteU32(m_mode);
        for (std::uint32_t i = 0; i < m_levelCount; ++i)
            WriteObject(stream, *m_levels[i]);
        return;
    }
    const std::uint32_t start = stream.Position();
    try
    {
        const std::uint32_t count = stream.ReadU32();
        const std::uint32_t mode = stream.ReadU32();
        if (count > kMaxLevels)
            ThrowImageError(kErrorInvalidFormat);
        // The levels are read into locals and moved over only when all of them have arrived, so a
        // failed read leaves the present chain as it was. All 16 slots are moved, which also
        // empties those that a longer chain had used before.
        CRef<CImageBase> levels[kMaxLevels];
        for (std::uint32_t i = 0; i < count; ++i)
            levels[i] = CRef<CImageBase>::Adopt(CTagRegistry::Library().ReadImage(stream));
        for (std::uint32_t i = 0; i < kMaxLevels; ++i)
            m_levels[i] = std::move(levels[i]);
        m_levelCount = count;
        m_mode = mode;
    }
    catch (...)
    {
        // A failed read puts the stream back to where this object began.
        stream.SetPosition(start);
        throw;
    }
}
