#pragma once

#include "ResrcQvmVideo.h"

class CResrcDynamicTexture;

// A QVM video shown as a texture: at every scene begin the current frame goes into a dynamic texture named
// after the video. It plays from the archive's memory image of the file, which stays mapped while it lives.
class CResrcQvmTexture : public CResrcQvmVideo<CResrcDynamicTexture>
{
public:
    static constexpr unsigned kTypeId = 252;

    CResrcQvmTexture(const char* name, const void* data, std::uint32_t size, D3DFORMAT format);

    virtual CResrcDynamicTexture* Texture();

private:
    CResrcDynamicTexture* MakeTarget(const std::string& name, const SQvmInfo& info) override;
};
