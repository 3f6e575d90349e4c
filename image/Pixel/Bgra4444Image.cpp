/*
 * Makes, converts and refills images of 16-bit pixels with four bits per channel. The creation
 * functions hand the class to the CPixelImage templates, which build the image, set up its buffer
 * and return it with a reference for the caller. ConvertFrom picks a route by the source's tag,
 * and the source callback uses it undithered. Assignment instead writes into this image's own
 * buffer.
 */
#include "Bgra4444Image.h"

#include "ImageException.h"

using namespace NVyr;

VYR_DEFINE_POOL(CBgra4444Image)

CBgra4444Image::CBgra4444Image() : CPixelImage(kTagBgra4444, NPixel::EFormat::Bgra4444) {}

CBgra4444Image* CBgra4444Image::Create(std::uint32_t width, std::uint32_t height)
{
    return CreateOf<CBgra4444Image>(width, height);
}

CBgra4444Image* CBgra4444Image::CreateWithPitch(std::uint32_t width, std::uint32_t height, std::uint32_t pitch)
{
    return CreateWithPitchOf<CBgra4444Image>(width, height, pitch, kErrorInvalidParams);
}

CBgra4444Image* CBgra4444Image::CreateOverMemory(std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                                 int bottomUp, void* memory, std::uint32_t size)
{
    return CreateOverMemoryOf<CBgra4444Image>(width, height, pitch, bottomUp, memory, size);
}

CBgra4444Image* CBgra4444Image::ConvertFrom(CImageBase* source, int ditherMode)
{
    if (source == nullptr)
        ThrowImageError(kErrorNullPointer);
    const char* tag = source->Tag();
    // The tag is compared before the cast, which is only valid for a CPixelImage. Sharing converts
    // nothing, so the dither mode plays no part on this route.
    if (SameTag(tag, kTagBgra4444))
        return ShareOf<CBgra4444Image>(*static_cast<CPixelImage*>(source));
    if (SameTag(tag, kTagBgra32) || SameTag(tag, kTagBgr24) || SameTag(tag, kTagBgra1555) || SameTag(tag, kTagBgr565))
        return ConvertedOf<CBgra4444Image>(*static_cast<CPixelImage*>(source), ditherMode);
    return ConvertedVia32Of<CBgra4444Image>(*source, ditherMode);
}

CImageBase* CBgra4444Image::CreateEmpty()
{
    return CRef<CBgra4444Image>(new CBgra4444Image()).Detach();
}

CImageBase* CBgra4444Image::CreateFromSource(CImageBase* source, CImageBase*)
{
    // When pixels have to be converted, no dithering means that a channel keeps its top four bits:
    // 100 becomes 100 >> 4 = 6.
    return ConvertFrom(source, NPixel::kDitherNone);
}

void CBgra4444Image::Assign(CImageBase* source)
{
    AssignDithered(source, NPixel::kDitherNone);
}

void CBgra4444Image::AssignDithered(CImageBase* source, int ditherMode)
{
    AssignChecked(source, ditherMode);
}

std::uint32_t CBgra4444Image::TextureFormat(std::uint32_t flags) const
{
    return ChooseTextureFormat(kFormatA4R4G4B4, flags);
}
