#pragma once

// A DirectDraw surface: either 32-bit BGRA pixels in the caller's memory, or DXT1/3/5 blocks that a blit
// from such a surface fills through libsquish. Internal to the layer.

#include "ddraw.h"

#include <vector>

class CDirectDrawSurface4 final : public IDirectDrawSurface4
{
public:
    // Checks the description and makes the surface, or returns the refusal.
    static HRESULT Create(const DDSURFACEDESC2& desc, IDirectDrawSurface4** surface);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Blt(RECT* destRect, IDirectDrawSurface4* source, RECT* sourceRect, DWORD flags, DDBLTFX* effects) override;
    HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE event) override;
    HRESULT Unlock(RECT* rect) override;

private:
    CDirectDrawSurface4() = default;

    ULONG m_references = 1;
    DDSURFACEDESC2 m_desc = {};
    DWORD m_fourCC = 0; // 0 for the 32-bit surface
    BYTE* m_pixels = nullptr;
    LONG m_pitch = 0;
    std::vector<BYTE> m_blocks;
    bool m_locked = false;
};
