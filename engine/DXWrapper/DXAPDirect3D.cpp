#include "DXAPDirect3D.h"

#include "DXAPCheck.h"
#include "DirectX.h"
#include "d3dx8.h"

namespace
{
const char* const kDXAPDirect3DFile = "DXWrapper\\DXAPDirect3D";

IDirect3DDevice8* Device(unsigned line)
{
    return NDXAPCheck::Device(kDXAPDirect3DFile, line);
}

const char* const kNoLoaders = "The D3DX file and resource loaders are not offered\n";
} // namespace

CDXAutoPtrDirect3D8::CDXAutoPtrDirect3D8(UINT sdkVersion)
{
    m_object = Direct3DCreate8(sdkVersion);
}

CDXAutoPtrDirect3DDevice8::CDXAutoPtrDirect3DDevice8(D3DDEVTYPE type, HWND window, D3DPRESENT_PARAMETERS* parameters,
                                                     DWORD behaviorFlags, UINT adapter)
{
    if (NDirectX::dxapD3D8.IsEmpty())
        NDXAPCheck::Refuse(E_POINTER, kDXAPDirect3DFile, __LINE__, "No Direct3D object has been created\n");
    NDXAPCheck::Check(NDirectX::dxapD3D8->CreateDevice(adapter, type, window, behaviorFlags, parameters, Out()),
                      kDXAPDirect3DFile, __LINE__);
}

CDXAutoPtrDirect3DTexture8::CDXAutoPtrDirect3DTexture8(UINT width, UINT height, D3DFORMAT format, DWORD usage,
                                                       D3DPOOL pool, UINT levels)
{
    NDXAPCheck::Check(Device(__LINE__)->CreateTexture(width, height, levels, usage, format, pool, Out()),
                      kDXAPDirect3DFile, __LINE__);
}

void CDXAutoPtrDirect3DTexture8::CreateFromFile(const char*)
{
    Release();
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DFile, __LINE__, kNoLoaders);
}

void CDXAutoPtrDirect3DTexture8::CreateFromFileEx(const char*)
{
    Release();
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DFile, __LINE__, kNoLoaders);
}

void CDXAutoPtrDirect3DTexture8::CreateFromFileInMemory(const void*, UINT)
{
    Release();
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DFile, __LINE__, kNoLoaders);
}

void CDXAutoPtrDirect3DTexture8::CreateFromFileInMemoryEx(const void*, UINT)
{
    Release();
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DFile, __LINE__, kNoLoaders);
}

void CDXAutoPtrDirect3DTexture8::CreateFromResource(const char*, HMODULE)
{
    Release();
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DFile, __LINE__, kNoLoaders);
}

void CDXAutoPtrDirect3DTexture8::CreateFromResourceEx(const char*, HMODULE)
{
    Release();
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DFile, __LINE__, kNoLoaders);
}

void CDXAutoPtrDirect3DTexture8::Filter(DWORD filter, UINT sourceLevel, const PALETTEENTRY* palette)
{
    D3DXFilterTexture(m_object, palette, sourceLevel, filter);
}

CDXAutoPtrDirect3DCubeTexture8::CDXAutoPtrDirect3DCubeTexture8(UINT edge, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                                                               UINT levels)
{
    NDXAPCheck::Check(Device(__LINE__)->CreateCubeTexture(edge, levels, usage, format, pool, Out()), kDXAPDirect3DFile,
                      __LINE__);
}

void CDXAutoPtrDirect3DCubeTexture8::CreateFromFile(const char*)
{
    Release();
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DFile, __LINE__, kNoLoaders);
}

void CDXAutoPtrDirect3DCubeTexture8::CreateFromFileEx(const char*)
{
    Release();
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DFile, __LINE__, kNoLoaders);
}

void CDXAutoPtrDirect3DCubeTexture8::CreateFromFileInMemory(const void*, UINT)
{
    Release();
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DFile, __LINE__, kNoLoaders);
}

void CDXAutoPtrDirect3DCubeTexture8::CreateFromFileInMemoryEx(const void*, UINT)
{
    Release();
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DFile, __LINE__, kNoLoaders);
}

void CDXAutoPtrDirect3DCubeTexture8::Filter(DWORD filter, UINT sourceLevel, const PALETTEENTRY* palette)
{
    D3DXFilterTexture(m_object, palette, sourceLevel, filter);
}

CDXAutoPtrDirect3DVolumeTexture8::CDXAutoPtrDirect3DVolumeTexture8(UINT width, UINT height, UINT depth,
                                                                   D3DFORMAT format, DWORD usage, D3DPOOL pool,
                                                                   UINT levels)
{
    NDXAPCheck::Check(Device(__LINE__)->CreateVolumeTexture(width, height, depth, levels, usage, format, pool, Out()),
                      kDXAPDirect3DFile, __LINE__);
}

void CDXAutoPtrDirect3DVolumeTexture8::Filter(DWORD filter, UINT sourceLevel, const PALETTEENTRY* palette)
{
    D3DXFilterTexture(m_object, palette, sourceLevel, filter);
}

CDXAutoPtrDirect3DSurface8::CDXAutoPtrDirect3DSurface8(UINT width, UINT height, D3DFORMAT format)
{
    NDXAPCheck::Check(Device(__LINE__)->CreateImageSurface(width, height, format, Out()), kDXAPDirect3DFile, __LINE__);
}

CDXAutoPtrDirect3DSurface8::CDXAutoPtrDirect3DSurface8(UINT width, UINT height, D3DFORMAT format, bool)
{
    NDXAPCheck::Check(Device(__LINE__)->CreateDepthStencilSurface(width, height, format, D3DMULTISAMPLE_NONE, Out()),
                      kDXAPDirect3DFile, __LINE__);
}

CDXAutoPtrDirect3DSurface8::CDXAutoPtrDirect3DSurface8(const CDXAutoPtrDirect3DTexture8& texture, UINT level)
{
    if (texture.IsEmpty())
        NDXAPCheck::Refuse(E_POINTER, kDXAPDirect3DFile, __LINE__, "The texture holder is empty\n");
    NDXAPCheck::Check(texture->GetSurfaceLevel(level, Out()), kDXAPDirect3DFile, __LINE__);
}

CDXAutoPtrDirect3DSurface8::CDXAutoPtrDirect3DSurface8(const CDXAutoPtrDirect3DCubeTexture8& cube,
                                                       D3DCUBEMAP_FACES face, UINT level)
{
    if (cube.IsEmpty())
        NDXAPCheck::Refuse(E_POINTER, kDXAPDirect3DFile, __LINE__, "The cube-texture holder is empty\n");
    NDXAPCheck::Check(cube->GetCubeMapSurface(face, level, Out()), kDXAPDirect3DFile, __LINE__);
}

void CDXAutoPtrDirect3DSurface8::LoadFromFile(const char*)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DFile, __LINE__, kNoLoaders);
}

void CDXAutoPtrDirect3DSurface8::LoadFromFileInMemory(const void*, UINT)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DFile, __LINE__, kNoLoaders);
}

void CDXAutoPtrDirect3DSurface8::LoadFromMemory(const void*, D3DFORMAT, UINT, const RECT*)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DFile, __LINE__, kNoLoaders);
}

void CDXAutoPtrDirect3DSurface8::LoadFromResource(const char*, HMODULE)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DFile, __LINE__, kNoLoaders);
}

void CDXAutoPtrDirect3DSurface8::LoadFromSurface(IDirect3DSurface8*)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DFile, __LINE__, kNoLoaders);
}

CDXAutoPtrDirect3DVolume8::CDXAutoPtrDirect3DVolume8(const CDXAutoPtrDirect3DVolumeTexture8& texture, UINT level)
{
    if (texture.IsEmpty())
        NDXAPCheck::Refuse(E_POINTER, kDXAPDirect3DFile, __LINE__, "The volume-texture holder is empty\n");
    NDXAPCheck::Check(texture->GetVolumeLevel(level, Out()), kDXAPDirect3DFile, __LINE__);
}

void CDXAutoPtrDirect3DVolume8::LoadFromMemory(const void*, D3DFORMAT, UINT, UINT)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirect3DFile, __LINE__, kNoLoaders);
}

CDXAutoPtrDirect3DVertexBuffer8::CDXAutoPtrDirect3DVertexBuffer8(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
{
    NDXAPCheck::Check(Device(__LINE__)->CreateVertexBuffer(length, usage, fvf, pool, Out()), kDXAPDirect3DFile,
                      __LINE__);
}

CDXAutoPtrDirect3DIndexBuffer8::CDXAutoPtrDirect3DIndexBuffer8(UINT length, DWORD usage, D3DPOOL pool, D3DFORMAT format)
{
    NDXAPCheck::Check(Device(__LINE__)->CreateIndexBuffer(length, usage, format, pool, Out()), kDXAPDirect3DFile,
                      __LINE__);
}

CDXAutoPtrDirect3DSwapChain8::CDXAutoPtrDirect3DSwapChain8(D3DPRESENT_PARAMETERS* parameters)
{
    NDXAPCheck::Check(Device(__LINE__)->CreateAdditionalSwapChain(parameters, Out()), kDXAPDirect3DFile, __LINE__);
}
