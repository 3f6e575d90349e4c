/*
 * Implements a cube texture over one shared texture core that holds the pixels of the six faces. A
 * surface object for each face and level is made up front and handed out on request, while locks
 * by face and level go straight to the core.
 */
#include "CubeTexture8.h"

CDirect3DCubeTexture8::CDirect3DCubeTexture8(CDirect3DDevice8* device, const SFormatInfo& format, UINT edge,
                                             UINT levels, DWORD usage, D3DPOOL pool)
    : CResource8(device, pool, pool == D3DPOOL_DEFAULT)
{
    m_core.Create(format, edge, edge, levels, 6, usage, pool);
    // The order fixes the index used by GetCubeMapSurface: face * levels + level, so face 2, level
    // 1 of 4 levels is entry 9. The levels argument must therefore agree with m_core.Levels().
    for (UINT face = 0; face < 6; ++face)
        for (UINT level = 0; level < levels; ++level)
            m_surfaces.push_back(std::make_unique<CDirect3DSurface8>(device, this, &m_core, face, level));
}

CDirect3DCubeTexture8::~CDirect3DCubeTexture8() = default;

bool CDirect3DCubeTexture8::Answers(REFIID riid) const
{
    return riid == IID_IUnknown || riid == IID_IDirect3DResource8 || riid == IID_IDirect3DBaseTexture8 ||
           riid == IID_IDirect3DCubeTexture8;
}

DWORD CDirect3DCubeTexture8::SetLOD(DWORD lod)
{
    // Level of detail applies to managed textures; for other pools the request is ignored and 0
    // returned.
    if (Pool() != D3DPOOL_MANAGED)
        return 0;
    const DWORD previous = m_lod;
    // Clamps to the last level: 9 on a texture with 4 levels becomes 3.
    m_lod = lod < m_core.Levels() ? lod : m_core.Levels() - 1;
    return previous;
}

HRESULT CDirect3DCubeTexture8::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    if (!desc || level >= m_core.Levels())
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DCubeTexture8::GetLevelDesc", "no such level or no output");
    m_core.FillDesc(level, D3DRTYPE_SURFACE, desc);
    return D3D_OK;
}

HRESULT CDirect3DCubeTexture8::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8** surface)
{
    // The surface handed out below gets an extra reference, which the caller must release.
    if (!surface || level >= m_core.Levels() || face > D3DCUBEMAP_FACE_NEGATIVE_Z)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DCubeTexture8::GetCubeMapSurface",
                              "no such face or level, or no output");
    *surface = m_surfaces[face * m_core.Levels() + level].get();
    (*surface)->AddRef();
    return D3D_OK;
}

HRESULT CDirect3DCubeTexture8::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                        DWORD flags)
{
    // The face is checked here; the level goes on to the core as given.
    if (face > D3DCUBEMAP_FACE_NEGATIVE_Z)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DCubeTexture8::LockRect", "no such face");
    return m_core.Lock(face, level, locked, rect, flags, "IDirect3DCubeTexture8::LockRect");
}

HRESULT CDirect3DCubeTexture8::UnlockRect(D3DCUBEMAP_FACES face, UINT level)
{
    if (face > D3DCUBEMAP_FACE_NEGATIVE_Z)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DCubeTexture8::UnlockRect", "no such face");
    return m_core.Unlock(face, level, "IDirect3DCubeTexture8::UnlockRect");
}

HRESULT CDirect3DCubeTexture8::AddDirtyRect(D3DCUBEMAP_FACES, const RECT*)
{
    // Both arguments are ignored and nothing is recorded.
    return D3D_OK;
}
