/*
 * Implements the 24-bit pixel image as a thin layer over the templates and checks inherited from
 * CPixelImage, to which it supplies its tag, pixel format and error code. The decisions made here
 * are how to convert from another image, chosen by its tag, and which texture format to ask for.
 * CreateFromSource goes through ConvertFrom, while Assign hands over to the inherited
 * AssignChecked.
 */
#include "Bgr24Image.h"

#include "ImageException.h"
#include "JpegImages.h"
#include "JpgResource.h"

using namespace NVyr;

VYR_DEFINE_POOL(CBgr24Image)

CBgr24Image::CBgr24Image() : CPixelImage(kTagBgr24, NPixel::EFormat::Bgr24) {}

CBgr24Image* CBgr24Image::Create(std::uint32_t width, std::uint32_t height)
{
    return CreateOf<CBgr24Image>(width, height);
}

CBgr24Image* CBgr24Image::CreateWithPitch(std::uint32_t width, std::uint32_t height, std::uint32_t pitch)
{
    return CreateWithPitchOf<CBgr24Image>(width, height, pitch, kErrorInvalidParams);
}

CBgr24Image* CBgr24Image::CreateOverMemory(std::uint32_t width, std::uint32_t height, std::uint32_t pitch, int bottomUp,
                                           void* memory, std::uint32_t size)
{
    return CreateOverMemoryOf<CBgr24Image>(width, height, pitch, bottomUp, memory, size);
}

CBgr24Image* CBgr24Image::ConvertFrom(CImageBase* source)
{
    if (source == nullptr)
        ThrowImageError(kErrorNullPointer);
    // The tag decides which static_cast is valid, so each cast must stay behind its own
    // comparison.
    const char* tag = source->Tag();
    if (SameTag(tag, kTagBgr24))
        return ShareOf<CBgr24Image>(*static_cast<CPixelImage*>(source));
    // The JPEG kinds decode straight into 24 bits.
    if (SameTag(tag, kTagJpgResource))
        return static_cast<CJpgResource*>(source)->ConvertToBgr24();
    if (SameTag(tag, kTagJpg24))
        return static_cast<CJpg24Image*>(source)->ConvertToBgr24();
    // No dithering is asked for, as each colour channel keeps its full eight bits.
    return ConvertedVia32Of<CBgr24Image>(*source, NPixel::kDitherNone);
}

CImageBase* CBgr24Image::CreateEmpty()
{
    return CRef<CBgr24Image>(new CBgr24Image()).Detach();
}

// The template image is ignored, because the target format has no settings to take from it.
CImageBase* CBgr24Image::CreateFromSource(CImageBase* source, CImageBase*)
{
    return ConvertFrom(source);
}

void CBgr24Image::Assign(CImageBase* source)
{
    AssignChecked(source, NPixel::kDitherNone);
}

std::uint32_t CBgr24Image::TextureFormat(std::uint32_t flags) const
{
    return ChooseTextureFormat(kFormatR8G8B8, flags);
}
