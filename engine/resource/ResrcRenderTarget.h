#pragma once

#include "ResrcStaticTexture.h"

#include <cstdint>

// Creation record of a render texture (resource type 17); a non-zero cube word makes a cube texture whose
// edge is the width.
struct SRenderTargetParams
{
    std::uint32_t width;
    std::uint32_t height;
    D3DFORMAT format;
    std::uint32_t cube;
};

// A texture the device can render into, made on first use in video memory and dropped when the manager
// suspends it.
class CResrcRenderTarget : public CResrcStaticTexture
{
public:
    static constexpr unsigned kTypeId = 17;

    // Without a record: 16 × 16 R5G6B5, no cube.
    CResrcRenderTarget(const char* name, const SRenderTargetParams* params);
    ~CResrcRenderTarget() override;

    static CBaseResrc* Create(ArchiveHandle archive, const char* name, void* parameters);

    void Ping() override;
    // Level 0 as 32-bit BGRA pixels.
    virtual void ReadImage(void* memory, unsigned pitch);

    const CDXAutoPtrDirect3DCubeTexture8& CubeTexture() const { return m_cube; }
    bool IsCube() const { return m_isCube; }
    // How often the device texture was made: a drawing kept in it is gone once this has moved on.
    unsigned Made() const { return m_made; }

protected:
    unsigned MakeDeviceObjects() override;
    void FreeDeviceObjects() override;

private:
    CDXAutoPtrDirect3DCubeTexture8 m_cube;
    bool m_isCube;
    unsigned m_made = 0;
};
