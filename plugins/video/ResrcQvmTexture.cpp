/*
 * Supplies the dynamic texture that the shared video resource draws into, obtained from the
 * resource manager in the video's size and format.
 */
#include "ResrcQvmTexture.h"

#include "ResrcDynamicTexture.h"
#include "ResrcManager.h"

namespace
{
constexpr const char* kQvmTextureSource = "ResrcQvmTexture.cpp";
}

// The null file makes the base play straight from data, which must therefore outlive this
// resource.
CResrcQvmTexture::CResrcQvmTexture(const char* name, const void* data, std::uint32_t size, D3DFORMAT format)
    : CResrcQvmVideo(name, nullptr, data, size, format, kQvmTextureSource)
{
}

CResrcDynamicTexture* CResrcQvmTexture::MakeTarget(const std::string& name, const SQvmInfo& info)
{
    SDynamicTextureParams params{info.width, info.height, Format(), 1};
    auto* target = static_cast<CResrcDynamicTexture*>(
        Manager()->GetResource(name.c_str(), CResrcDynamicTexture::kTypeId, &params, false));
    return target;
}

CResrcDynamicTexture* CResrcQvmTexture::Texture()
{
    LoadIfNeeded();
    UpdateFrame();
    return Target();
}
