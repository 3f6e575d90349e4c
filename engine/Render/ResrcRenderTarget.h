#pragma once

#include "DXAPDirect3D.h"
#include "ManagedResrc.h"
#include "ResrcManager.h"

#include <cstdint>

// Creation record of a render texture (resource type 17); a cube flag of 1 makes a cube texture whose edge
// is the width.
struct SRenderTargetParams
{
    std::uint32_t width;
    std::uint32_t height;
    D3DFORMAT format;
    std::uint8_t cube;
};

// A texture the device can render into, made on first use and dropped when the manager suspends it.
class CResrcRenderTarget : public CManagedResrc
{
public:
    static constexpr unsigned kTypeId = 17;

    CResrcRenderTarget(const char* name, const SRenderTargetParams& params);

    static CBaseResrc* Create(ArchiveHandle archive, const char* name, void* parameters);

    void Ping() override;
    void Suspend() override;

    const CDXAutoPtrDirect3DTexture8& Texture() const { return m_texture; }
    const CDXAutoPtrDirect3DCubeTexture8& CubeTexture() const { return m_cube; }

private:
    SRenderTargetParams m_params;
    CDXAutoPtrDirect3DTexture8 m_texture;
    CDXAutoPtrDirect3DCubeTexture8 m_cube;
};
