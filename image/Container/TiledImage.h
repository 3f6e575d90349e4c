#pragma once

#include "BgraPalette.h"
#include "CountedRef.h"
#include "ImageBase.h"
#include "Pooled.h"
#include "VyrParams.h"

#include <cstdint>
#include <vector>

class CPartEnum;

// A picture too large for one texture, held as square tiles of at most 2^tileShift pixels a side, packed as
// the part enumerator lays them out. Palettised tiles share one palette.
// Not final: the engine binds the library at run time and reaches these operations only through the
// vtable.
class CTiledImage : public CImageBase
{
    VYR_POOLED
public:
    static constexpr std::uint32_t kMaxTileShift = 16;

    CTiledImage();

    // The tiles of a picture, all of the picture's class; code 9 for a tileShift above 16.
    static CTiledImage* Build(const STileParams& params, CImageBase* source);
    static CChunkObject* CreateEmpty();

    // tileShift, tileCount, the palette flag, the shared palette, each tile's tag and body, width and height.
    // A stored layout that is not the enumerator's own for the size is code 3.
    void Serialize(CBufferStream& stream, int writing) override;
    void Assign(CImageBase* source) override;
    int IsPaletted() const override { return m_paletted; }
    int AlphaKind() const override;
    std::uint32_t TextureFormat(std::uint32_t flags) const override;
    void ReleasePixels() override;
    CBgra32Image* ConvertToBgra32(void* place) override;
    void WriteToBgra32(CBgra32Image* target) override;
    virtual std::uint32_t TileCount() const { return std::uint32_t(m_tiles.size()); }
    virtual std::uint32_t TileSize() const { return std::uint32_t(1) << m_tileShift; }
    virtual std::uint32_t TileShift() const { return m_tileShift; }
    // Tile i, counted; code 9 past the last tile.
    virtual CImageBase* Tile(std::uint32_t i) const;
    virtual void TileDimensions(std::uint32_t i, std::uint32_t* width, std::uint32_t* height) const;
    virtual CPartEnum* CreatePartEnum() const;
    // The picture as one new image (counted): palettised with the shared palette, else 32-bit.
    virtual CImageBase* WholeImage();
    // Gives a palettised image's tiles the palette's entries; returns the tile count, or 0 when not palettised.
    virtual std::uint32_t SetPalette(CBgraPalette* palette);
    virtual CBgraPalette* GetPalette() const;

private:
    std::uint32_t m_tileShift = 8;
    int m_paletted = 0;
    CBgraPalette m_palette;
    std::vector<CRef<CImageBase>> m_tiles;
};
