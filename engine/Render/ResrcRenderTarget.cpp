/*
 * Creates a plain or cube render texture in the default pool on the first Ping and releases it in
 * Suspend, because Direct3D 8 cannot reset a device while default-pool resources exist. The next
 * Ping makes an empty texture anew, so whatever was rendered into the old one is lost.
 */
#include "ResrcRenderTarget.h"

#include <cstring>

CResrcRenderTarget::CResrcRenderTarget(const char* name, const SRenderTargetParams& params)
    : CManagedResrc(strdup(name), 0, FLAG_OWNS_NAME), m_params(params)
{
}

CBaseResrc* CResrcRenderTarget::Create(ArchiveHandle, const char* name, void* parameters)
{
    if (!parameters)
        return nullptr;
    return new CResrcRenderTarget(name, *static_cast<const SRenderTargetParams*>(parameters));
}

void CResrcRenderTarget::Ping()
{
    if (!m_texture.IsEmpty() || !m_cube.IsEmpty())
        return;
    if (m_params.cube == 1)
        m_cube =
            CDXAutoPtrDirect3DCubeTexture8(m_params.width, m_params.format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, 1);
    else
        m_texture = CDXAutoPtrDirect3DTexture8(m_params.width, m_params.height, m_params.format, D3DUSAGE_RENDERTARGET,
                                               D3DPOOL_DEFAULT, 1);
    // A cube counts six square faces: an edge of 256 gives 6 × 256 × 256 × 4 = 1572864 bytes.
    const unsigned faces = m_params.cube == 1 ? 6 : 1;
    const unsigned height = m_params.cube == 1 ? m_params.width : m_params.height;
    SetMemorySize(faces * m_params.width * height * 4);
}

void CResrcRenderTarget::Suspend()
{
    m_texture.Release();
    m_cube.Release();
    SetMemorySize(0);
}
