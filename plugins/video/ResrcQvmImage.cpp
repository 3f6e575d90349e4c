/*
 * Supplies the 2D image that the shared video resource draws into: a dynamic image of the video's
 * size and format, obtained from the resource manager.
 */
#include "ResrcQvmImage.h"

#include "ResrcDynamicImage.h"
#include "ResrcManager.h"

namespace
{
constexpr const char* kQvmImageSource = "ResrcQvmImage.cpp";
}

CResrcQvmImage::CResrcQvmImage(const char* name, std::unique_ptr<std::uint8_t[]> file, std::uint32_t size,
                               D3DFORMAT format)
    : CResrcQvmVideo(name, std::move(file), nullptr, size, format, kQvmImageSource)
{
}

CResrcDynamicImage* CResrcQvmImage::MakeTarget(const std::string& name, const SQvmInfo& info)
{
    SDynamicImageParams params{info.width, info.height, nullptr, Format()};
    auto* target = static_cast<CResrcDynamicImage*>(
        Manager()->GetResource(name.c_str(), CResrcDynamicImage::kTypeId, &params, false));
    target->Ping();
    return target;
}

CResrcDynamicImage* CResrcQvmImage::Image()
{
    // Loading comes first because Target() is null until the first load, and Ping is called
    // through it.
    LoadIfNeeded();
    Target()->Ping();
    UpdateFrame();
    return Target();
}
