/*
 * Joins the texture interface to the core that stores the texels and to the surfaces that show its
 * levels. The surfaces are built once and live as long as the texture, so GetSurfaceLevel returns
 * the same object for a level each time.
 */
#pragma once

// A 2D texture with its chain of levels. Internal to the layer.

#include "Resource8.h"
#include "Surface8.h"
#include "TextureCore.h"

#include <memory>
#include <vector>

class CDirect3DTexture8 final : public CResource8<IDirect3DTexture8>
{
public:
    CDirect3DTexture8(CDirect3DDevice8* device, const SFormatInfo& format, UINT width, UINT height, UINT levels,
                      DWORD usage, D3DPOOL pool);
    ~CDirect3DTexture8() override;

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD SetLOD(DWORD lod) override;
    DWORD GetLOD() override;
    DWORD GetLevelCount() override { return m_core.Levels(); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    HRESULT AddDirtyRect(const RECT* rect) override;

    CTextureCore& Core() { return m_core; }

private:
    bool Answers(REFIID riid) const override;
    void FreeDeviceObjects() override { m_core.FreeDeviceObjects(); }

    CTextureCore m_core;
    // Declared after m_core, so the surfaces, which hold plain pointers to the core, are destroyed
    // before it.
    std::vector<std::unique_ptr<CDirect3DSurface8>> m_surfaces;
    // Stays 0 outside the managed pool, where SetLOD stores nothing.
    DWORD m_lod = 0;
};
