#pragma once

// The D3DX 8 calls the layer offers: texture requirements, mip filtering, buffers and error texts.
// Effects, fonts, sprites, matrix stacks and meshes are not offered; their interfaces are declared so
// that holders can name them.

#include "d3d8.h"

constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;

constexpr HRESULT D3DXERR_CANNOTMODIFYINDEXBUFFER = MakeD3DResult(2900);
constexpr HRESULT D3DXERR_INVALIDMESH = MakeD3DResult(2901);
constexpr HRESULT D3DXERR_CANNOTATTRSORT = MakeD3DResult(2902);
constexpr HRESULT D3DXERR_SKINNINGNOTSUPPORTED = MakeD3DResult(2903);
constexpr HRESULT D3DXERR_TOOMANYINFLUENCES = MakeD3DResult(2904);
constexpr HRESULT D3DXERR_INVALIDDATA = MakeD3DResult(2905);
constexpr HRESULT D3DXERR_LOADEDMESHASNODATA = MakeD3DResult(2906);

constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_POINT = 2;
constexpr DWORD D3DX_FILTER_LINEAR = 3;
constexpr DWORD D3DX_FILTER_TRIANGLE = 4;
constexpr DWORD D3DX_FILTER_BOX = 5;

class ID3DXBuffer : public IUnknown
{
public:
    virtual void* GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;
};

class ID3DXEffect : public IUnknown
{
};
class ID3DXTechnique : public IUnknown
{
};
class ID3DXFont : public IUnknown
{
};
class ID3DXMatrixStack : public IUnknown
{
};
class ID3DXBaseMesh : public IUnknown
{
};
class ID3DXMesh : public ID3DXBaseMesh
{
};
class ID3DXPMesh : public ID3DXBaseMesh
{
};
class ID3DXSPMesh : public IUnknown
{
};
class ID3DXSkinMesh : public IUnknown
{
};
class ID3DXSprite : public IUnknown
{
};

// A buffer of that many zeroed bytes.
HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer);

// Fills the levels below `sourceLevel` from it, each the 2x2 box average of the one above (point picks
// the top-left texel). 32-bit colour formats of 2D and cube textures only; others are refused.
HRESULT D3DXFilterTexture(IDirect3DBaseTexture8* texture, const PALETTEENTRY* palette, UINT sourceLevel, DWORD filter);

// Adjusts size, level count and format (each may be null) to what CreateTexture on the device accepts.
HRESULT D3DXCheckTextureRequirements(IDirect3DDevice8* device, UINT* width, UINT* height, UINT* levels, DWORD usage,
                                     D3DFORMAT* format, D3DPOOL pool);

// Writes the result's symbolic name ("D3DERR_INVALIDCALL", "E_OUTOFMEMORY", ...) into the buffer.
HRESULT D3DXGetErrorStringA(HRESULT result, char* buffer, UINT size);
