#pragma once

#include "PixelImage.h"

// 32-bit BGRA pixels, bytes B, G, R, A: the hub every image kind converts into and is built from.
class CBgra32Image final : public CPixelImage
{
    VYR_POOLED
public:
    CBgra32Image();

    static CBgra32Image* Create(std::uint32_t width, std::uint32_t height);
    // A pitch below 4 × width is code 3.
    static CBgra32Image* CreateWithPitch(std::uint32_t width, std::uint32_t height, std::uint32_t pitch);
    static CBgra32Image* CreateOverMemory(std::uint32_t width, std::uint32_t height, std::uint32_t pitch, int bottomUp,
                                          void* memory, std::uint32_t size);
    // Builds an allocated image in place, in a slot of the "CBgra32Image" pool: rows × pitch bytes, not
    // initialised, for pictures whose stored rows run past their height.
    static CBgra32Image* ConstructAt(void* place, std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                     std::uint32_t rows);
    // Another 32-bit image shares its pixels; any other kind converts.
    static CBgra32Image* ConvertFrom(CImageBase* source);

    // The tag registry's callbacks.
    static CImageBase* CreateEmpty();
    static CImageBase* CreateFromSource(CImageBase* source, CImageBase* templateImage);

    void Assign(CImageBase* source) override;
    int AlphaKind() const override;
    std::uint32_t TextureFormat(std::uint32_t flags) const override;
    CBgra32Image* ConvertToBgra32(void* place) override;
    // Rescales every pixel as a normal vector (R, G, B around 127) to length 127; alpha stays.
    virtual void RenormalizeNormals();

    void SwapRedBlue();
};

namespace NVyr
{
// The source itself when it is a 32-bit image, else a new 32-bit image of it.
CRef<CBgra32Image> Bgra32Form(CImageBase& source);
} // namespace NVyr
