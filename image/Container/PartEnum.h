#pragma once

#include "CountedObject.h"
#include "Pooled.h"

#include <cstdint>

// Where a rectangle of a picture (a part) lies in a tiled image: which tile, and where inside it.
struct SVyrPart
{
    std::uint32_t srcX;
    std::uint32_t srcY;
    std::uint32_t tileX;
    std::uint32_t tileY;
    std::uint32_t partWidth;
    std::uint32_t partHeight;
    std::uint32_t tileIndex;
};

// Packs a picture into square tiles of at most 2^tileShift pixels a side. A wide picture is cut into
// full-height column strips, a tall one into full-width row strips, and strips thinner than a tile are packed
// several to a tile, so a long strip does not fill mostly empty squares. A picture without pixels has no parts
// and no tiles.
// Not final: the engine binds the library at run time and reaches these operations only through the
// vtable.
class CPartEnum : public CCountedObject
{
    VYR_POOLED
public:
    // Code 9 for a tileShift above 16.
    CPartEnum(std::uint32_t width, std::uint32_t height, std::uint32_t tileShift);

    virtual void ResetParts() { m_part = m_start; }
    virtual void ResetTiles() { m_tile = m_start; }
    // The next part and 1, or 0 when every part has been given.
    virtual int NextPart(SVyrPart* part);
    // The size of the next tile, as powers of two, and 1; 0 when there are no more tiles.
    virtual int NextTile(std::uint32_t* width, std::uint32_t* height);
    // The part of the T × T cell that holds the point; code 9 for a point outside the picture.
    virtual void Locate(SVyrPart* part, std::uint32_t x, std::uint32_t y) const;

    std::uint32_t TileCount() const { return m_tileCount; }
    std::uint32_t TilesAcross() const { return m_across; }
    std::uint32_t TilesDown() const { return m_down; }

private:
    struct SCursor
    {
        std::int64_t tileX = 0, tileY = 0, srcX = 0, srcY = 0, remaining = 0, tileIndex = 0, partW = 0, partH = 0;
    };

    bool Step(SCursor& cursor, SVyrPart& part) const;

    std::int64_t m_width, m_height, m_size, m_perTile;
    std::uint32_t m_shift;
    bool m_landscape;
    std::uint32_t m_across = 0, m_down = 0, m_tileCount = 0;
    SCursor m_start, m_part, m_tile;
};
