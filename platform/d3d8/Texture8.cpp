/*
 * Presents a CTextureCore with one face as a Direct3D 8 texture. The constructor creates the core
 * and then one surface per level; locks, descriptions and level counts come from the core,
 * whichever of the two objects the caller uses. Only the level of detail is kept here.
 */
#include "Texture8.h"

CDirect3DTexture8::CDirect3DTexture8(CDirect3DDevice8* device, const SFormatInfo& format, UINT width, UINT height,
                                     UINT levels, DWORD usage, D3DPOOL pool)
    : CResource8(device, pool, pool == D3DPOOL_DEFAULT)
{
    // The core comes first, because each surface reads its format, pool and level size from it
    // while being built.
    m_core.Create(format, width, height, levels, 1, usage, pool);
    for (UINT level = 0; level < levels; ++level)
        m_surfaces.push_back(std::make_unique<CDirect3DSurface8>(device, this, &m_core, 0, level));
}

CDirect3DTexture8::~CDirect3DTexture8() = default;

bool CDirect3DTexture8::Answers(REFIID riid) const
{
    return riid == IID_IUnknown || riid == IID_IDirect3DResource8 || riid == IID_IDirect3DBaseTexture8 ||
           riid == IID_IDirect3DTexture8;
}

DWORD CDirect3DTexture8::SetLOD(DWORD lod)
{
    // Only managed textures have a level of detail; others answer 0 and keep none.
    if (Pool() != D3DPOOL_MANAGED)
        return 0;
    const DWORD previous = m_lod;
    // Too large a value is clamped to the smallest level: with 4 levels, asking for 9 stores 3.
    m_lod = lod < m_core.Levels() ? lod : m_core.Levels() - 1;
    return previous;
}

DWORD CDirect3DTexture8::GetLOD()
{
    return m_lod;
}

HRESULT CDirect3DTexture8::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    // FillDesc checks nothing itself, so the pointer and the level are tested here.
    if (!desc || level >= m_core.Levels())
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DTexture8::GetLevelDesc", "no such level or no output");
    m_core.FillDesc(level, D3DRTYPE_SURFACE, desc);
    return D3D_OK;
}

HRESULT CDirect3DTexture8::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface)
{
    // The surface passes AddRef on to this texture, so the caller's reference is counted on the
    // texture.
    if (!surface || level >= m_core.Levels())
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DTexture8::GetSurfaceLevel", "no such level or no output");
    *surface = m_surfaces[level].get();
    (*surface)->AddRef();
    return D3D_OK;
}

HRESULT CDirect3DTexture8::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    // The core checks the arguments and keeps the lock state. A level locked here therefore also
    // counts as locked through its surface, and either object can unlock it.
    return m_core.Lock(0, level, locked, rect, flags, "IDirect3DTexture8::LockRect");
}

HRESULT CDirect3DTexture8::UnlockRect(UINT level)
{
    return m_core.Unlock(0, level, "IDirect3DTexture8::UnlockRect");
}

HRESULT CDirect3DTexture8::AddDirtyRect(const RECT*)
{
    // Every unlock uploads its level, so nothing is ever left dirty.
    return D3D_OK;
}
