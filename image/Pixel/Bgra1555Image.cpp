/*
 * Implements the 16-bit image with five bits per colour and one bit of alpha, using the same
 * shared templates as the other pixel classes. ConvertFrom shares, converts directly or goes
 * through 32 bits, depending on the source's tag, and carries the caller's dither mode along. The
 * entries without such a parameter, CreateFromSource and Assign, work undithered.
 */
#include "Bgra1555Image.h"

#include "ImageException.h"

using namespace NVyr;

VYR_DEFINE_POOL(CBgra1555Image)

CBgra1555Image::CBgra1555Image() : CPixelImage(kTagBgra1555, NPixel::EFormat::Bgra1555) {}

CBgra1555Image* CBgra1555Image::Create(std::uint32_t width, std::uint32_t height)
{
    return CreateOf<CBgra1555Image>(width, height);
}

CBgra1555Image* CBgra1555Image::CreateWithPitch(std::uint32_t width, std::uint32_t height, std::uint32_t pitch)
{
    return CreateWithPitchOf<CBgra1555Image>(width, height, pitch, kErrorInvalidParams);
}

CBgra1555Image* CBgra1555Image::CreateOverMemory(std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                                 int bottomUp, void* memory, std::uint32_t size)
{
    return CreateOverMemoryOf<CBgra1555Image>(width, height, pitch, bottomUp, memory, size);
}

CBgra1555Image* CBgra1555Image::ConvertFrom(CImageBase* source, int ditherMode)
{
    if (source == nullptr)
        ThrowImageError(kErrorNullPointer);
    const char* tag = source->Tag();
    // This test has to come first: this tag is not in the direct list below, so without it an
    // image of the same kind would take the 32-bit detour instead of sharing.
    if (SameTag(tag, kTagBgra1555))
        return ShareOf<CBgra1555Image>(*static_cast<CPixelImage*>(source));
    // The cast to CPixelImage covers all four kinds; a tag may be added only if its class derives
    // from CPixelImage.
    if (SameTag(tag, kTagBgra32) || SameTag(tag, kTagBgr24) || SameTag(tag, kTagBgra4444) || SameTag(tag, kTagBgr565))
        return ConvertedOf<CBgra1555Image>(*static_cast<CPixelImage*>(source), ditherMode);
    return ConvertedVia32Of<CBgra1555Image>(*source, ditherMode);
}

CImageBase* CBgra1555Image::CreateEmpty()
{
    return CRef<CBgra1555Image>(new CBgra1555Image()).Detach();
}

CImageBase* CBgra1555Image::CreateFromSource(CImageBase* source, CImageBase*)
{
    return ConvertFrom(source, NPixel::kDitherNone);
}

void CBgra1555Image::Assign(CImageBase* source)
{
    AssignDithered(source, NPixel::kDitherNone);
}

void CBgra1555Image::AssignDithered(CImageBase* source, int ditherMode)
{
    AssignChecked(source, ditherMode);
}

// The alpha format is requested without looking at the pixels, so a fully opaque image asks for it
// too.
std::uint32_t CBgra1555Image::TextureFormat(std::uint32_t flags) const
{
    return ChooseTextureFormat(kFormatA1R5G5B5, flags);
}
