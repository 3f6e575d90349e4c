#pragma once

#include "d3d8.h"

// Puts a texture stage back as the device starts it: no texture, stage 0 modulating and the others off, wrap
// addressing, point filtering without mip levels, its own coordinate set.
void RestoreStageDefaults(IDirect3DDevice8* device, DWORD stage);
