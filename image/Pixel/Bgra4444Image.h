#pragma once

#include "PixelImage.h"

// 16-bit words: B bits 0-3, G 4-7, R 8-11, alpha 12-15.
class CBgra4444Image final : public CPixelImage
{
    VYR_POOLED
public:
    CBgra4444Image();

    static CBgra4444Image* Create(std::uint32_t width, std::uint32_t height);
    // A pitch below the row's bytes is code 9.
    static CBgra4444Image* CreateWithPitch(std::uint32_t width, std::uint32_t height, std::uint32_t pitch);
    static CBgra4444Image* CreateOverMemory(std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                            int bottomUp, void* memory, std::uint32_t size);
    // Same class: shares the pixels; the other plain formats convert directly, any other kind through
    // its 32-bit form, with the dither mode (0 none, 1 three-tap, 2 Floyd-Steinberg, other Stucki).
    static CBgra4444Image* ConvertFrom(CImageBase* source, int ditherMode);
    // Assign with a dither mode.
    void AssignDithered(CImageBase* source, int ditherMode);

    // The tag registry's callbacks.
    static CImageBase* CreateEmpty();
    static CImageBase* CreateFromSource(CImageBase* source, CImageBase* templateImage);

    void Assign(CImageBase* source) override;
    int AlphaKind() const override { return NVyr::kAlphaGraded; }
    std::uint32_t TextureFormat(std::uint32_t flags) const override;
};
