#pragma once

#include "CountedRef.h"
#include "ResrcStaticTexture.h"

#include <cstdint>

class CImageBase;
class CImageTiler;
class CResrcStaticImage;

// Creation record of a dynamic texture (resource type 3).
struct SDynamicTextureParams
{
    std::uint32_t width;
    std::uint32_t height;
    D3DFORMAT format;
    std::uint32_t levels;
};

// A managed-pool texture made from a record and written by the program; it keeps its texture from
// creation to destruction, so the budget never takes it.
class CResrcDynamicTexture : public CResrcStaticTexture
{
public:
    static constexpr unsigned kTypeId = 3;

    CResrcDynamicTexture(const char* name, const SDynamicTextureParams& params);
    ~CResrcDynamicTexture() override;

    static CBaseResrc* Create(ArchiveHandle archive, const char* name, void* parameters);

    void Ping() override;
    void Suspend() override;

    virtual void WriteLevel(unsigned level, CImageBase* image);
    virtual void WriteLevelFromMemory(unsigned level, const void* memory, unsigned pitch);
    virtual void SetImage(CImageBase* image);
    virtual void SetFromMemory(const void* memory, unsigned pitch);
    // A sequence of blits into level 0 keeps the level locked until the call with finish set.
    virtual void BlitImage(CImageBase* image, const RECT& source, const POINT& destination, bool finish);
    virtual void CopyFromImageResource(CResrcStaticImage* image, const RECT* source, const POINT* destination);
    virtual void CopyFromTexture(CResrcStaticTexture* texture, const RECT* source, const POINT* destination);
    virtual void LoadFile(const char* name);

    // Copies an image into the texture at a point, in nominal coordinates.
    void PutImage(CImageBase* image, const POINT& at);

private:
    void UploadAll(CImageBase* image);
    void EndBlit();

    CRef<CImageBase> m_blitImage;
    CRef<CImageTiler> m_blitTiler;
};
