#pragma once

// Holders of the Direct3D 8 interfaces. Creating constructors use the process-wide device.

#include "BaseDXAutoPtr.h"
#include "d3d8.h"

class CDXAutoPtrDirect3D8 : public CBaseDXAutoPtr<IDirect3D8>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    // Direct3DCreate8 gives an interface, not a result: a null answer leaves the holder empty.
    explicit CDXAutoPtrDirect3D8(UINT sdkVersion);
};

class CDXAutoPtrDirect3DDevice8 : public CBaseDXAutoPtr<IDirect3DDevice8>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    CDXAutoPtrDirect3DDevice8(D3DDEVTYPE type, HWND window, D3DPRESENT_PARAMETERS* parameters, DWORD behaviorFlags,
                              UINT adapter);
};

class CDXAutoPtrDirect3DResource8 : public CBaseDXAutoPtr<IDirect3DResource8>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
};

class CDXAutoPtrDirect3DBaseTexture8 : public CBaseDXAutoPtr<IDirect3DBaseTexture8>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
};

class CDXAutoPtrDirect3DTexture8 : public CBaseDXAutoPtr<IDirect3DTexture8>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    CDXAutoPtrDirect3DTexture8(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool, UINT levels);
    // The D3DX file and resource loaders are not built: each releases the held texture and throws.
    void CreateFromFile(const char* name);
    void CreateFromFileEx(const char* name);
    void CreateFromFileInMemory(const void* data, UINT size);
    void CreateFromFileInMemoryEx(const void* data, UINT size);
    void CreateFromResource(const char* name, HMODULE module);
    void CreateFromResourceEx(const char* name, HMODULE module);
    // D3DX mip filtering; its result is not checked.
    void Filter(DWORD filter, UINT sourceLevel, const PALETTEENTRY* palette);
};

class CDXAutoPtrDirect3DCubeTexture8 : public CBaseDXAutoPtr<IDirect3DCubeTexture8>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    CDXAutoPtrDirect3DCubeTexture8(UINT edge, D3DFORMAT format, DWORD usage, D3DPOOL pool, UINT levels);
    void CreateFromFile(const char* name);
    void CreateFromFileEx(const char* name);
    void CreateFromFileInMemory(const void* data, UINT size);
    void CreateFromFileInMemoryEx(const void* data, UINT size);
    void Filter(DWORD filter, UINT sourceLevel, const PALETTEENTRY* palette);
};

class CDXAutoPtrDirect3DVolumeTexture8 : public CBaseDXAutoPtr<IDirect3DVolumeTexture8>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    CDXAutoPtrDirect3DVolumeTexture8(UINT width, UINT height, UINT depth, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                                     UINT levels);
    void Filter(DWORD filter, UINT sourceLevel, const PALETTEENTRY* palette);
};

class CDXAutoPtrDirect3DSurface8 : public CBaseDXAutoPtr<IDirect3DSurface8>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    // An image surface.
    CDXAutoPtrDirect3DSurface8(UINT width, UINT height, D3DFORMAT format);
    // A depth-stencil surface without multisampling; the flag only selects this constructor.
    CDXAutoPtrDirect3DSurface8(UINT width, UINT height, D3DFORMAT format, bool depthStencil);
    CDXAutoPtrDirect3DSurface8(const CDXAutoPtrDirect3DTexture8& texture, UINT level);
    CDXAutoPtrDirect3DSurface8(const CDXAutoPtrDirect3DCubeTexture8& cube, D3DCUBEMAP_FACES face, UINT level);
    // The D3DX surface loaders are not built: each throws.
    void LoadFromFile(const char* name);
    void LoadFromFileInMemory(const void* data, UINT size);
    void LoadFromMemory(const void* data, D3DFORMAT format, UINT pitch, const RECT* rect);
    void LoadFromResource(const char* name, HMODULE module);
    void LoadFromSurface(IDirect3DSurface8* source);
};

class CDXAutoPtrDirect3DVolume8 : public CBaseDXAutoPtr<IDirect3DVolume8>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    CDXAutoPtrDirect3DVolume8(const CDXAutoPtrDirect3DVolumeTexture8& texture, UINT level);
    void LoadFromMemory(const void* data, D3DFORMAT format, UINT rowPitch, UINT slicePitch);
};

class CDXAutoPtrDirect3DVertexBuffer8 : public CBaseDXAutoPtr<IDirect3DVertexBuffer8>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    CDXAutoPtrDirect3DVertexBuffer8(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
};

class CDXAutoPtrDirect3DIndexBuffer8 : public CBaseDXAutoPtr<IDirect3DIndexBuffer8>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    CDXAutoPtrDirect3DIndexBuffer8(UINT length, DWORD usage, D3DPOOL pool, D3DFORMAT format);
};

class CDXAutoPtrDirect3DSwapChain8 : public CBaseDXAutoPtr<IDirect3DSwapChain8>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    explicit CDXAutoPtrDirect3DSwapChain8(D3DPRESENT_PARAMETERS* parameters);
};
