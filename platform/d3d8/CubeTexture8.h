/*
 * Declares the cube texture as a resource that owns one texture core and the surface objects that
 * point into it. Calls about levels and locks are answered from the core.
 */
#pragma once

// A cube texture: six faces, each with its chain of levels. Internal to the layer.

#include "Resource8.h"
#include "Surface8.h"
#include "TextureCore.h"

#include <memory>
#include <vector>

class CDirect3DCubeTexture8 final : public CResource8<IDirect3DCubeTexture8>
{
public:
    CDirect3DCubeTexture8(CDirect3DDevice8* device, const SFormatInfo& format, UINT edge, UINT levels, DWORD usage,
                          D3DPOOL pool);
    ~CDirect3DCubeTexture8() override;

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    DWORD SetLOD(DWORD lod) override;
    DWORD GetLOD() override { return m_lod; }
    DWORD GetLevelCount() override { return m_core.Levels(); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8** surface) override;
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;
    HRESULT AddDirtyRect(D3DCUBEMAP_FACES face, const RECT* rect) override;

    CTextureCore& Core() { return m_core; }

private:
    bool Answers(REFIID riid) const override;
    void FreeDeviceObjects() override { m_core.FreeDeviceObjects(); }

    // Must stay declared before m_surfaces: members are destroyed in reverse order, so the
    // surfaces go before the core whose address they were given.
    CTextureCore m_core;
    std::vector<std::unique_ptr<CDirect3DSurface8>> m_surfaces; // face-major
    // Changed by SetLOD for managed textures and kept below the level count.
    DWORD m_lod = 0;
};
