#include "RenderDevice.h"

#include "HRException.h"

// TEMPORARY until the engine's DirectX holders are merged: the two pointers stand where the holders go.
namespace
{
IDirect3D8* g_direct3D = nullptr;
IDirect3DDevice8* g_device = nullptr;
} // namespace

IDirect3DDevice8* RenderDevice()
{
    return g_device;
}

IDirect3D8* RenderDirect3D()
{
    return g_direct3D;
}

void AdoptRenderDirect3D(IDirect3D8* direct3D)
{
    if (g_direct3D)
        g_direct3D->Release();
    g_direct3D = direct3D;
}

void CreateRenderDirect3D()
{
    AdoptRenderDirect3D(Direct3DCreate8(120));
}

void CreateRenderDevice(D3DDEVTYPE type, HWND focusWindow, D3DPRESENT_PARAMETERS& params, DWORD behaviorFlags,
                        UINT adapter)
{
    IDirect3DDevice8* device = nullptr;
    CheckHResult(g_direct3D ? g_direct3D->CreateDevice(adapter, type, focusWindow, behaviorFlags, &params, &device)
                            : D3DERR_NOTAVAILABLE,
                 "DXWrapper\\DXAPDirect3D", __LINE__);
    if (g_device)
        g_device->Release();
    g_device = device;
}

void ReleaseRenderObjects()
{
    if (g_device)
        g_device->Release();
    g_device = nullptr;
    AdoptRenderDirect3D(nullptr);
}
