/*
 * Implements the 16-bit 5-6-5 image on top of the templates shared by the pixel classes.
 * Conversion picks the cheapest route for the source's tag: share, convert directly, or go through
 * a 32-bit form. Since channels lose bits here, ConvertFrom and AssignDithered accept a dither
 * mode; the generic entries CreateFromSource and Assign pass kDitherNone.
 */
#include "Bgr565Image.h"

#include "ImageException.h"

using namespace NVyr;

VYR_DEFINE_POOL(CBgr565Image)

CBgr565Image::CBgr565Image() : CPixelImage(kTagBgr565, NPixel::EFormat::Bgr565) {}

CBgr565Image* CBgr565Image::Create(std::uint32_t width, std::uint32_t height)
{
    return CreateOf<CBgr565Image>(width, height);
}

CBgr565Image* CBgr565Image::CreateWithPitch(std::uint32_t width, std::uint32_t height, std::uint32_t pitch)
{
    return CreateWithPitchOf<CBgr565Image>(width, height, pitch, kErrorInvalidParams);
}

CBgr565Image* CBgr565Image::CreateOverMemory(std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                             int bottomUp, void* memory, std::uint32_t size)
{
    return CreateOverMemoryOf<CBgr565Image>(width, height, pitch, bottomUp, memory, size);
}

CBgr565Image* CBgr565Image::ConvertFrom(CImageBase* source, int ditherMode)
{
    if (source == nullptr)
        ThrowImageError(kErrorNullPointer);
    const char* tag = source->Tag();
    // The dither mode plays no part here, as the pixels are already in this format.
    if (SameTag(tag, kTagBgr565))
        return ShareOf<CBgr565Image>(*static_cast<CPixelImage*>(source));
    // These kinds are converted in one step from their own pixels. A tag not listed, such as
    // kTagBgra4444, takes the 32-bit route below.
    if (SameTag(tag, kTagBgra32) || SameTag(tag, kTagBgr24) || SameTag(tag, kTagBgra1555))
        return ConvertedOf<CBgr565Image>(*static_cast<CPixelImage*>(source), ditherMode);
    return ConvertedVia32Of<CBgr565Image>(*source, ditherMode);
}

CImageBase* CBgr565Image::CreateEmpty()
{
    return CRef<CBgr565Image>(new CBgr565Image()).Detach();
}

CImageBase* CBgr565Image::CreateFromSource(CImageBase* source, CImageBase*)
{
    return ConvertFrom(source, NPixel::kDitherNone);
}

// The inherited signature has no room for a dither mode, so callers who want one must use
// AssignDithered.
void CBgr565Image::Assign(CImageBase* source)
{
    AssignDithered(source, NPixel::kDitherNone);
}

void CBgr565Image::AssignDithered(CImageBase* source, int ditherMode)
{
    AssignChecked(source, ditherMode);
}

std::uint32_t CBgr565Image::TextureFormat(std::uint32_t flags) const
{
    return ChooseTextureFormat(kFormatR5G6B5, flags);
}
