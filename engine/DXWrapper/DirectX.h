#pragma once

// The process-wide DirectX holders. Empty when the engine loads; the graphics object and the sound manager
// fill theirs, engine exit and the crash report force-release them, and unloading releases what is left.

#include "DXAPDirect3D.h"
#include "DXAPDirectInput.h"
#include "DXAPDirectSound.h"

namespace NDirectX
{
extern CDXAutoPtrDirect3D8 dxapD3D8;
extern CDXAutoPtrDirect3DDevice8 dxapD3DD8;
extern CDXAutoPtrDirectInput8 dxapDI8;
extern CDXAutoPtrDID8Keyboard dxapDID8Keyboard;
extern CDXAutoPtrDID8Mouse dxapDID8Mouse;
extern CDXAutoPtrDirectSound8 dxapDS8;
// The primary sound buffer, filled by the sound manager's initialisation.
extern CDXAutoPtrDirectSoundBuffer dxapDSPrimaryBuffer;
extern CDXAutoPtrDirectSoundCapture8 dxapDSC8;
extern CDXAutoPtrDirectSound3DListener8 dxapDS3DListener;
} // namespace NDirectX
