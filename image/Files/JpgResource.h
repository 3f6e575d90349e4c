#pragma once

#include "FileResource.h"
#include "Pooled.h"

#include <cstdint>

class CBgr24Image;

// A JPEG (JFIF) file kept whole. A colour JPEG-coded image laid over its bytes decodes it whenever pixels are
// asked for; coding a picture into a file keeps such an image's stream.
class CJpgResource final : public CFileResource
{
    VYR_POOLED
public:
    CJpgResource();

    // Code 1 when the file cannot be read, code 3 when its parameters cannot.
    static CJpgResource* FromFile(const char* name);
    static CJpgResource* FromMemory(const void* data, std::uint32_t size);
    static CJpgResource* FromBuffer(CBuffer* bytes);
    // Another JPEG file is shared; anything else is coded at the quality.
    static CJpgResource* FromImage(CImageBase* source, std::uint32_t quality);
    // The quality of a JPEG-coded template, else 80.
    static CJpgResource* FromImageLike(CImageBase* source, CImageBase* templateImage);

    static CImageBase* CreateEmpty();
    static CImageBase* CreateFromSource(CImageBase* source, CImageBase* templateImage);

    void Assign(CImageBase* source) override;
    int AlphaKind() const override { return NVyr::kAlphaNone; }
    void WriteToBgra32(CBgra32Image* target) override;
    virtual CBgr24Image* ConvertToBgr24() const;
    virtual void WriteToBgr24(CBgr24Image* target) const;

protected:
    void CheckFile(const CBuffer& bytes, std::uint32_t& width, std::uint32_t& height) const override;
};
