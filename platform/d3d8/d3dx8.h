#pragma once

// The D3DX 8 calls the system makes of this part of the layer: texture requirements and error texts.

#include "d3d8.h"

constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;

constexpr HRESULT D3DXERR_CANNOTMODIFYINDEXBUFFER = MakeD3DResult(2900);
constexpr HRESULT D3DXERR_INVALIDMESH = MakeD3DResult(2901);
constexpr HRESULT D3DXERR_CANNOTATTRSORT = MakeD3DResult(2902);
constexpr HRESULT D3DXERR_SKINNINGNOTSUPPORTED = MakeD3DResult(2903);
constexpr HRESULT D3DXERR_TOOMANYINFLUENCES = MakeD3DResult(2904);
constexpr HRESULT D3DXERR_INVALIDDATA = MakeD3DResult(2905);
constexpr HRESULT D3DXERR_LOADEDMESHASNODATA = MakeD3DResult(2906);

// Adjusts size, level count and format (each may be null) to what CreateTexture on the device accepts.
HRESULT D3DXCheckTextureRequirements(IDirect3DDevice8* device, UINT* width, UINT* height, UINT* levels, DWORD usage,
                                     D3DFORMAT* format, D3DPOOL pool);

// Writes the result's symbolic name ("D3DERR_INVALIDCALL", "E_OUTOFMEMORY", ...) into the buffer.
HRESULT D3DXGetErrorStringA(HRESULT result, char* buffer, UINT size);
