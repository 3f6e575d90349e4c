#pragma once

#include "Buffer.h"
#include "CountedRef.h"
#include "ImageBase.h"
#include "Pooled.h"

#include <cstdint>

class CPal8Image;

// One bit per pixel, the leftmost pixel in a byte's most significant bit; a set bit is black, a clear one
// white. It views the rows of 1-bit BMP files and holds the one-bit alpha masks of the JPEG-coded images.
class CBitfieldImage final : public CImageBase
{
    VYR_POOLED
public:
    CBitfieldImage();

    // The row bytes rounded up to a multiple of 4.
    static std::uint32_t DefaultPitch(std::uint32_t width);
    // Over a buffer that it shares; code 3 when the rows do not fit it.
    static CBitfieldImage* OverBuffer(CBuffer* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                      int bottomUp);
    // A bit-field image shares its bits; any other picture sets the bits of its dark pixels.
    static CBitfieldImage* ConvertFrom(CImageBase* source);
    // A mask of width × height bits in one row, in picture order: a bit is set where alpha is 128 or more.
    static CBitfieldImage* CreateAlphaMask(const CBgra32Image& source);

    static CImageBase* CreateEmpty();
    static CImageBase* CreateFromSource(CImageBase* source, CImageBase* templateImage);

    void Serialize(CBufferStream& stream, int writing) override;
    void Assign(CImageBase* source) override;
    int AlphaKind() const override { return NVyr::kAlphaNone; }
    void ReleasePixels() override { m_pixels.Reset(); }
    CBgra32Image* ConvertToBgra32(void* place) override { return ConvertByWriting(place); }
    void WriteToBgra32(CBgra32Image* target) override;
    virtual std::uint32_t Pitch() const { return m_pitch; }
    virtual int BottomUp() const { return m_bottomUp; }

    // Black at index 0 for a set bit, white at 1 for a clear one; rows of the width rounded up to 8.
    CPal8Image* ConvertToPal8() const;
    // The mask's bits, read as one string from the buffer's start, set the target's alpha to 255 or 0 in
    // picture order. Code 3 when the mask holds fewer bits than the target has pixels.
    void ApplyAlphaMask(CBgra32Image& target) const;

    CBuffer* Pixels() const { return m_pixels.Get(); }

private:
    const std::uint8_t* RequirePixels() const;
    bool Bit(const std::uint8_t* row, std::uint32_t x) const { return (row[x / 8] >> (7 - x % 8)) & 1; }

    CRef<CBuffer> m_pixels;
    std::uint32_t m_pitch = 0;
    int m_bottomUp = 0;
};
