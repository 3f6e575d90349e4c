#pragma once

#include "d3d8.h"

// The device and the Direct3D object of the engine-wide holders, as every rendering class reaches them.
IDirect3DDevice8* RenderDevice();
IDirect3D8* RenderDirect3D();

// Creates the Direct3D object into its holder, releasing what the holder held.
void CreateRenderDirect3D();
// Creates the device on the Direct3D object into its holder; a failure throws the HRESULT exception.
void CreateRenderDevice(D3DDEVTYPE type, HWND focusWindow, D3DPRESENT_PARAMETERS& params, DWORD behaviorFlags,
                        UINT adapter);

// Puts a Direct3D object into its holder, taking over the caller's reference (tests put decorators there).
void AdoptRenderDirect3D(IDirect3D8* direct3D);

// Releases the device and then the Direct3D object, as the engine's exit does.
void ReleaseRenderObjects();
