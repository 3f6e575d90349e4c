#pragma once

#include "ImageBase.h"

#include <cstdint>

class CBgraPalette;

// The palettised images: one index byte per pixel into a palette of BGRA entries that images share.
class CPalettedImage : public CImageBase
{
public:
    int IsPaletted() const override { return 1; }
    virtual std::uint32_t Pitch() const = 0;
    virtual int BottomUp() const = 0;
    // Takes the palette's entries by reference; the indices stay as they are. Code 14 for null.
    virtual void SetPalette(CBgraPalette* palette) = 0;
    // A new palette (counted) sharing this image's entries.
    virtual CBgraPalette* GetPalette() const = 0;

protected:
    using CImageBase::CImageBase;
};
