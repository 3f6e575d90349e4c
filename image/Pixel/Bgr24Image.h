#pragma once

#include "PixelImage.h"

// 24-bit pixels, bytes B, G, R; no transparency.
class CBgr24Image final : public CPixelImage
{
    VYR_POOLED
public:
    CBgr24Image();

    static CBgr24Image* Create(std::uint32_t width, std::uint32_t height);
    // A pitch below the row's bytes is code 9.
    static CBgr24Image* CreateWithPitch(std::uint32_t width, std::uint32_t height, std::uint32_t pitch);
    static CBgr24Image* CreateOverMemory(std::uint32_t width, std::uint32_t height, std::uint32_t pitch, int bottomUp,
                                         void* memory, std::uint32_t size);
    // Same class: shares the pixels; any other kind converts through its 32-bit form.
    static CBgr24Image* ConvertFrom(CImageBase* source);

    // The tag registry's callbacks.
    static CImageBase* CreateEmpty();
    static CImageBase* CreateFromSource(CImageBase* source, CImageBase* templateImage);

    void Assign(CImageBase* source) override;
    int AlphaKind() const override { return NVyr::kAlphaNone; }
    std::uint32_t TextureFormat(std::uint32_t flags) const override;
};
