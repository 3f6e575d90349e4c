#pragma once

#include "ResrcStaticImage.h"

class CResrcStaticTexture;

// Creation record of a dynamic image (resource type 2): 256 palette entries (blue, green, red, alpha) or
// null for a 32-bit image, and the format of the part textures.
struct SDynamicImageParams
{
    std::uint32_t width;
    std::uint32_t height;
    const void* palette;
    D3DFORMAT format;
};

// An image made empty from a record and filled by the program; it keeps its parts from creation to
// destruction. Writes reaching past the image are clipped to it.
class CResrcDynamicImage : public CResrcStaticImage
{
public:
    static constexpr unsigned kTypeId = 2;

    CResrcDynamicImage(const char* name, const SDynamicImageParams& params);
    ~CResrcDynamicImage() override;

    static CBaseResrc* Create(ArchiveHandle archive, const char* name, void* parameters);

    void Ping() override;
    void Suspend() override;

    void SetPalette(const void* entries) override;
    void ReadIndices(void* memory, unsigned pitch) override;
    void ReadPixels(void* memory, unsigned pitch) override;
    virtual void SetImage(CImageBase* image);
    virtual void SetFromIndices(const void* memory, unsigned pitch);
    virtual void SetFromMemory(const void* memory, unsigned pitch);
    virtual void CopyFromImage(CResrcStaticImage* image, const RECT* source, const POINT* destination);
    virtual void CopyFromTexture(CResrcStaticTexture* texture, const RECT* source, const POINT* destination);
    virtual void LoadFile(const char* name);

private:
    // The picture, of the image's size, over the rectangle of the image.
    void WriteOver(CImageBase* picture, const RECT& rect);
    void ReadInto(CImageBase* target);
    [[noreturn]] void Fail(unsigned id, unsigned line, const char* info = nullptr) const;

    D3DFORMAT m_requestedFormat;
};
