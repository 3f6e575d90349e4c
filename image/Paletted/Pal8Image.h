#pragma once

#include "BgraPalette.h"
#include "Buffer.h"
#include "CountedRef.h"
#include "PalettedImage.h"
#include "PixelImage.h"
#include "Pooled.h"

#include <cstdint>

// One index byte per pixel into a palette of up to 256 BGRA colours. The palette's entries and the pixel
// buffer are shared by reference wherever an operation says so.
class CPal8Image final : public CPalettedImage
{
    VYR_POOLED
public:
    // Palette flag of the body: the palette is left out (tiles that share one).
    static constexpr std::uint32_t kPaletteAbsent = 1;

    CPal8Image();

    // Rows of the width rounded up to 8, top-down, the palette's entries shared.
    static CPal8Image* Create(std::uint32_t width, std::uint32_t height, CBgraPalette* palette);
    // A pitch below the width is code 3.
    static CPal8Image* CreateWithPitch(std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                       CBgraPalette* palette);
    // Over the caller's memory, not copied; code 9 for a pitch below the width, too small a size or no memory.
    static CPal8Image* CreateOverMemory(std::uint32_t width, std::uint32_t height, std::uint32_t pitch, int bottomUp,
                                        void* data, std::uint32_t size, CBgraPalette* palette);
    // Over a buffer that it shares; code 3 when the rows do not fit it.
    static CPal8Image* OverBuffer(CBuffer* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                  int bottomUp, CBgraPalette* palette);
    // A palettised image shares its pixels; the palettised files, bit-field and SLD images convert their own
    // way; anything else is quantised.
    static CPal8Image* ConvertFrom(CImageBase* source);

    static CImageBase* CreateEmpty();
    static CImageBase* CreateFromSource(CImageBase* source, CImageBase* templateImage);

    void Serialize(CBufferStream& stream, int writing) override;
    // As Serialize, with the palette flag given: with kPaletteAbsent the palette is neither written nor read.
    void SerializeWithFlags(CBufferStream& stream, int writing, std::uint32_t paletteFlags);
    void Assign(CImageBase* source) override;
    int AlphaKind() const override;
    void ReleasePixels() override { m_pixels.Reset(); }
    CBgra32Image* ConvertToBgra32(void* place) override { return ConvertByWriting(place); }
    // Indices past the palette's last entry give opaque white.
    void WriteToBgra32(CBgra32Image* target) override;
    std::uint32_t Pitch() const override { return m_pitch; }
    int BottomUp() const override { return m_bottomUp; }
    void SetPalette(CBgraPalette* palette) override;
    CBgraPalette* GetPalette() const override;
    // Copies the index rows into a palettised image of the same size; its palette stays.
    virtual void CopyInto(CPal8Image* target) const;
    // A new image (counted) viewing the rectangle, sharing pixels and palette; code 7 for a rectangle that is
    // empty or not inside the image.
    virtual CPal8Image* SubImage(const SVyrRect& rect);
    virtual const std::uint8_t* Data() const;
    virtual std::uint8_t* WritableData() const;
    virtual void Clear();

    const CBgraPalette& Palette() const { return m_palette; }
    CBuffer* Pixels() const { return m_pixels.Get(); }
    SRowWalk RowsFor(int targetBottomUp) const;

private:
    void Allocate(std::uint32_t width, std::uint32_t height, std::uint32_t pitch, CBgraPalette* palette);
    const std::uint8_t* RequirePixels() const;
    std::uint8_t* RequireWritable() const;
    void CopyIndices(const CPal8Image& source);
    void MapNearest(const CBgra32Image& source);

    std::uint32_t m_pitch = 0;
    CBgraPalette m_palette;
    int m_bottomUp = 0;
    CRef<CBuffer> m_pixels;
};
