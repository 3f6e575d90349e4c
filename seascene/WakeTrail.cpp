/*
 * Carries one frame's wake triangles from the caller to the device and draws them as a single
 * blended list. Create comes first, since it stores the device and the manager and makes the
 * buffer. Each frame the caller fills the memory Lock returns, hands the number of floats to
 * Unlock, which copies that much into the vertex buffer, and then calls Render. The count Unlock
 * leaves behind decides how many triangles Render draws.
 */
#include "WakeTrail.h"

#include "MatrixHelpers.h"
#include "ResrcStaticTexture.h"
#include "StageDefaults.h"

#include <algorithm>
#include <cstring>

namespace
{
const char* const kWakeTextures[2] = {"ships\\tailWake_tex0.vyr", "ships\\tailWake_tex1.vyr"};

// The cast is unchecked; it holds because Create asks the manager for both resources with
// CResrcStaticTexture's type id.
IDirect3DTexture8* WakeTexture(CBaseResrc* resource)
{
    auto* texture = static_cast<CResrcStaticTexture*>(resource);
    texture->Ping();
    return texture->Texture();
}
} // namespace

void CWakeTrail::Create(IDirect3DDevice8* device, CResrcManager* manager)
{
    m_device = device;
    m_manager = manager;
    if (m_buffer)
        m_buffer->Release();
    m_buffer = nullptr;
    device->CreateVertexBuffer(kBufferBytes, D3DUSAGE_WRITEONLY, kVertexFormat, D3DPOOL_MANAGED, &m_buffer);
    for (int i = 0; i < 2; ++i)
    {
        // The new texture is requested before the old one is given back, so a second Create does
        // not let go of a texture it is about to ask for again.
        CBaseResrc* loaded = manager->GetResource(kWakeTextures[i], CResrcStaticTexture::kTypeId, nullptr, false);
        if (m_textures[i])
            manager->Release(m_textures[i]);
        m_textures[i] = loaded;
    }
}

float* CWakeTrail::Lock()
{
    if (!m_buffer)
        return nullptr;
    // 153,600 bytes are 38,400 floats, or 1,600 triangles; the caller must not write past that.
    m_staged.resize(kBufferBytes / sizeof(float));
    m_locked = m_staged.data();
    return m_locked;
}

void CWakeTrail::Unlock(int floatsWritten)
{
    if (!m_locked)
        return;
    m_locked = nullptr;
    // The clamp keeps the copy inside both the staging memory and the buffer; 48 floats become 192
    // bytes. Zero has to be turned away below, because Direct3D takes a lock size of 0 as the
    // whole buffer.
    const auto bytes =
        static_cast<UINT>(std::clamp(floatsWritten, 0, static_cast<int>(kBufferBytes / sizeof(float)))) * sizeof(float);
    m_floats = 0;
    BYTE* data = nullptr;
    // Nothing written, nothing sent; a buffer that cannot be locked keeps last frame's trail, which is not drawn.
    if (bytes == 0 || FAILED(m_buffer->Lock(0, bytes, &data, 0)))
        return;
    std::memcpy(data, m_staged.data(), bytes);
    m_buffer->Unlock();
    m_floats = static_cast<int>(bytes / sizeof(float));
}

void CWakeTrail::Render()
{
    // Three vertices of 8 floats make a triangle of 24, so 50 floats draw two triangles and the
    // last 2 floats are ignored.
    const UINT triangles = static_cast<UINT>(m_floats / kFloatsPerTriangle);
    if (!m_buffer || triangles == 0)
        return;
    IDirect3DDevice8* d = m_device;
    d->SetTexture(0, WakeTexture(m_textures[0]));
    // The product is doubled, so a vertex colour near 128 leaves the texture about as it is and a
    // higher one brightens it.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE2X);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    // The coordinate sets are crossed: stage 0 reads the vertex's second pair and stage 1 the
    // first.
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
    d->SetTexture(1, WakeTexture(m_textures[1]));
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
    d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE2X);
    d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    d->SetTextureStageState(1, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(1, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(1, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    // Sampling starts at mip level 1, so the full-size image of the second texture is not used.
    d->SetTextureStageState(1, D3DTSS_MAXMIPLEVEL, 1);

    D3DXMATRIX world;
    // With an identity world matrix the vertices have to be given in world coordinates already.
    MatrixIdentity(&world);
    d->SetTransform(D3DTS_WORLD, &world);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

    d->SetVertexShader(kVertexFormat);
    d->SetStreamSource(0, m_buffer, kVertexSize);
    d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);

    // These are fixed values, not ones saved before the draw.
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    RestoreStageDefaults(d, 0);
    RestoreStageDefaults(d, 1);
}

// Pointers are nulled as they are given up, so the destructor can run this again after an explicit
// call. The manager is needed only while a texture is held.
void CWakeTrail::Release()
{
    if (m_buffer)
        m_buffer->Release();
    m_buffer = nullptr;
    m_floats = 0;
    for (CBaseResrc*& texture : m_textures)
    {
        if (texture)
            m_manager->Release(texture);
        texture = nullptr;
    }
}
