#pragma once

#include "ResrcQvmVideo.h"

class CResrcDynamicImage;

// A QVM video shown as a 2D image: at every scene begin the current frame goes into a dynamic image named
// after the video. It plays from its own copy of the file.
class CResrcQvmImage : public CResrcQvmVideo<CResrcDynamicImage>
{
public:
    static constexpr unsigned kTypeId = 251;

    CResrcQvmImage(const char* name, std::unique_ptr<std::uint8_t[]> file, std::uint32_t size, D3DFORMAT format);

    virtual CResrcDynamicImage* Image();

private:
    CResrcDynamicImage* MakeTarget(const std::string& name, const SQvmInfo& info) override;
};
