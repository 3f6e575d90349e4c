#pragma once

// Hooks for tests and tools: a chosen list of display modes, an injected device loss, a format the device
// lacks, and a hidden window to draw into.

#include "d3d8.h"

#include <cstddef>
#include <vector>

struct SDL_Window;

namespace ND3D8Test
{
// Replaces the adapter's modes and desktop mode; nullptr for both restores SDL's own.
void SetAdapterModes(const std::vector<D3DDISPLAYMODE>* modes, const D3DDISPLAYMODE* desktop);

// The device loses its surfaces as when another program takes the screen: Present and
// TestCooperativeLevel report D3DERR_DEVICELOST until EndDeviceLoss, then D3DERR_DEVICENOTRESET until Reset.
bool InjectDeviceLost(IDirect3DDevice8* device);
bool EndDeviceLoss(IDirect3DDevice8* device);

// Every device then lacks that texture format, as hardware without it does: texture creation in it fails with
// D3DERR_INVALIDCALL and CheckDeviceFormat reports it not available. D3DFMT_UNKNOWN offers every format again.
void RefuseFormat(D3DFORMAT format);
// The format refused, D3DFMT_UNKNOWN when none is.
D3DFORMAT RefusedFormat();

// A hidden window of that client size and its handle for CreateDevice. SDL_VIDEODRIVER=offscreen in tests.
SDL_Window* CreateWindow(int width, int height);
HWND HandleOf(SDL_Window* window);
void DestroyWindow(SDL_Window* window);

// Present keeps a copy of what it put on the window, overlays included; PresentedPixel reads it as
// D3DCOLOR, (0, 0) the top left, 0 outside it or while nothing is kept.
bool KeepPresentedImage(IDirect3DDevice8* device, bool keep);
D3DCOLOR PresentedPixel(IDirect3DDevice8* device, int x, int y);

// Number of generated fixed-function programs, to see that drawing reuses them.
std::size_t ProgramCount(IDirect3DDevice8* device);
} // namespace ND3D8Test
