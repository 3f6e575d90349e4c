/*
 * Computes where each piece of a picture lands when it is packed into square tiles of side T =
 * 2^m_shift. The constructor chooses the direction of the strips, how many share a tile, and the
 * starting cursor; Step then moves a cursor from part to part with tile indices that never go
 * down. NextPart and NextTile run Step on separate cursors, so one can be walked or reset without
 * disturbing the other. Locate finds the part for a single point by arithmetic, without touching
 * either cursor.
 */
#include "PartEnum.h"

#include "ImageException.h"

#include <algorithm>

using namespace NVyr;

VYR_DEFINE_POOL(CPartEnum)

namespace
{
std::int64_t CeilDiv(std::int64_t a, std::int64_t b)
{
    return (a + b - 1) / b;
}

// The smallest power of two not below v; 1 for v up to 1.
std::uint32_t PowerOfTwo(std::int64_t v)
{
    std::uint32_t p = 1;
    while (p < v)
        p <<= 1;
    return p;
}
} // namespace

CPartEnum::CPartEnum(std::uint32_t width, std::uint32_t height, std::uint32_t tileShift)
    : m_width(width), m_height(height), m_shift(tileShift), m_landscape(width >= height)
{
    if (tileShift > 16)
        ThrowImageError(kErrorInvalidParams);
    m_size = std::int64_t(1) << tileShift;
    // The short side decides how many strips fit in one tile: 1024 × 64 with T = 256 gives 256 /
    // 64 = 4, so a single tile holds all 1024 columns. A short side above T gives 1, and each
    // strip is then cut over several tiles.
    const std::int64_t across = m_landscape ? m_height : m_width;
    m_perTile = across != 0 ? std::max<std::int64_t>(1, m_size / across) : 1;
    if (width != 0 && height != 0)
    {
        if (m_landscape)
        {
            m_across = std::uint32_t(CeilDiv(m_width, m_perTile * m_size));
            m_down = std::uint32_t(CeilDiv(m_height, m_size));
            m_start.remaining = m_width;
            m_start.partW = std::min(m_size, m_width);
            m_start.partH = m_height;
        }
        else
        {
            m_across = std::uint32_t(CeilDiv(m_width, m_size));
            m_down = std::uint32_t(CeilDiv(m_height, m_perTile * m_size));
            m_start.remaining = m_height;
            m_start.partW = m_width;
            m_start.partH = std::min(m_size, m_height);
        }
        m_tileCount = m_across * m_down;
    }
    m_part = m_start;
    m_tile = m_start;
}

bool CPartEnum::Step(SCursor& c, SVyrPart& part) const
{
    // A picture without pixels keeps remaining at 0 from the constructor, so its walk ends here at
    // once.
    if (c.remaining == 0)
        return false;
    const std::int64_t W = m_width, H = m_height, T = m_size;
    if (m_landscape)
    {
        // The current strip is used up, so the next one goes below it if it still fits. With H =
        // 64 and T = 256, tileY runs through 0, 64, 128 and 192; at 256 another 64 would pass the
        // edge, so a new tile starts at 0.
        while (c.partH <= 0)
        {
            c.srcX += c.partW;
            c.remaining -= c.partW;
            c.tileY += H;
            c.srcY = 0;
            c.partW = std::min(c.remaining, T);
            c.partH = H;
            if (c.tileY + H > T)
            {
                c.tileY = 0;
                ++c.tileIndex;
            }
            if (c.remaining <= 0)
            {
                c.remaining = 0;
                return false;
            }
        }
        const std::int64_t h = std::min(c.partH, T);
        part = {std::uint32_t(c.srcX),  std::uint32_t(c.srcY), std::uint32_t(c.tileX),    std::uint32_t(c.tileY),
                std::uint32_t(c.partW), std::uint32_t(h),      std::uint32_t(c.tileIndex)};
        c.partH -= h;
        // The strip is taller than a tile, so its rest starts at the top of the next one.
        if (c.partH != 0)
        {
            c.srcY += h;
            c.tileY = 0;
            ++c.tileIndex;
        }
        return true;
    }
    // The same walk with the axes exchanged: row strips stand side by side, and tileX advances by
    // W.
    while (c.partW <= 0)
    {
        c.remaining -= c.partH;
        c.tileX += W;
        c.srcY += c.partH;
        c.srcX = 0;
        c.partW = W;
        c.partH = std::min(T, c.remaining);
        if (c.tileX + W > T)
        {
            c.tileX = 0;
            ++c.tileIndex;
        }
        if (c.remaining <= 0)
        {
            c.remaining = 0;
            return false;
        }
    }
    const std::int64_t w = std::min(c.partW, T);
    part = {std::uint32_t(c.srcX), std::uint32_t(c.srcY),  std::uint32_t(c.tileX),    std::uint32_t(c.tileY),
            std::uint32_t(w),      std::uint32_t(c.partH), std::uint32_t(c.tileIndex)};
    c.partW -= w;
    if (c.partW != 0)
    {
        c.srcX += w;
        c.tileX = 0;
        ++c.tileIndex;
    }
    return true;
}

int CPartEnum::NextPart(SVyrPart* part)
{
    SVyrPart found{};
    if (!Step(m_part, found))
        return 0;
    if (part != nullptr)
        *part = found;
    return 1;
}

int CPartEnum::NextTile(std::uint32_t* width, std::uint32_t* height)
{
    SVyrPart first{};
    if (!Step(m_tile, first))
        return 0;
    // The tile's parts are the ones that follow with its index; the first of another tile stays for the next
    // call.
    SVyrPart last = first;
    for (;;)
    {
        const SCursor before = m_tile;
        SVyrPart next{};
        if (!Step(m_tile, next) || next.tileIndex != first.tileIndex)
        {
            m_tile = before;
            break;
        }
        last = next;
    }
    // In a wide picture only the last strip can be narrower, so a tile's first part gives its
    // width, and its last part reaches lowest. Three strips of 256 × 50 end at row 150, which
    // makes a 256 × 256 tile. A tall picture swaps the two roles.
    const std::uint32_t w = m_landscape ? PowerOfTwo(std::int64_t(first.tileX) + first.partWidth)
                                        : PowerOfTwo(std::int64_t(last.tileX) + last.partWidth);
    const std::uint32_t h = m_landscape ? PowerOfTwo(std::int64_t(last.tileY) + last.partHeight)
                                        : PowerOfTwo(std::int64_t(first.tileY) + first.partHeight);
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
    return 1;
}

void CPartEnum::Locate(SVyrPart* part, std::uint32_t x, std::uint32_t y) const
{
    if (part == nullptr)
        ThrowImageError(kErrorNullPointer);
    if (x >= m_width || y >= m_height)
        ThrowImageError(kErrorInvalidParams);
    // Below, g numbers the groups of k strips that share tiles. For 2048 × 64 with T = 256 and k =
    // 4, x = 1300 gives cx = 5 and g = 1, so the part lies at tileY = (5 - 4) × 64 = 64 in tile 1.
    const std::int64_t T = m_size, k = m_perTile;
    const std::int64_t cx = std::int64_t(x) >> m_shift, cy = std::int64_t(y) >> m_shift;
    SVyrPart found{};
    if (m_landscape)
    {
        const std::int64_t g = x / (k * T);
        found.tileX = 0;
        found.tileY = std::uint32_t((cx - k * g) * m_height);
        found.tileIndex = std::uint32_t(m_down * g + cy);
    }
    else
    {
        const std::int64_t g = y / (k * T);
        found.tileX = std::uint32_t((cy - k * g) * m_width);
        found.tileY = 0;
        found.tileIndex = std::uint32_t(cx + m_across * g);
    }
    found.srcX = std::uint32_t(cx * T);
    found.srcY = std::uint32_t(cy * T);
    found.partWidth = std::uint32_t(std::min(T, m_width - cx * T));
    found.partHeight = std::uint32_t(std::min(T, m_height - cy * T));
    *part = found;
}
