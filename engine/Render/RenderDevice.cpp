/*
 * Reaches, fills and empties the two engine-wide holders in NDirectX. A caller creates or adopts
 * the Direct3D object first and the device after it; releasing runs the other way round, device
 * before Direct3D object.
 */
#include "RenderDevice.h"

#include "DirectX.h"

IDirect3DDevice8* RenderDevice()
{
    return NDirectX::dxapD3DD8.Get();
}

IDirect3D8* RenderDirect3D()
{
    return NDirectX::dxapD3D8.Get();
}

void AdoptRenderDirect3D(IDirect3D8* direct3D)
{
    NDirectX::dxapD3D8 = CDXAutoPtrDirect3D8(direct3D);
}

void CreateRenderDirect3D()
{
    NDirectX::dxapD3D8 = CDXAutoPtrDirect3D8(120u);
}

void CreateRenderDevice(D3DDEVTYPE type, HWND focusWindow, D3DPRESENT_PARAMETERS& params, DWORD behaviorFlags,
                        UINT adapter)
{
    NDirectX::dxapD3DD8 = CDXAutoPtrDirect3DDevice8(type, focusWindow, &params, behaviorFlags, adapter);
}

void ReleaseRenderObjects()
{
    NDirectX::dxapD3DD8.Release();
    NDirectX::dxapD3D8.Release();
}
