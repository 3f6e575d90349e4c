#include "DirectX.h"

// Defined in this order so that unloading releases the listener and the primary buffer before DirectSound and the
// device before Direct3D (static objects die in reverse order).
CDXAutoPtrDirect3D8 NDirectX::dxapD3D8;
CDXAutoPtrDirect3DDevice8 NDirectX::dxapD3DD8;
CDXAutoPtrDirectInput8 NDirectX::dxapDI8;
CDXAutoPtrDID8Keyboard NDirectX::dxapDID8Keyboard;
CDXAutoPtrDID8Mouse NDirectX::dxapDID8Mouse;
CDXAutoPtrDirectSound8 NDirectX::dxapDS8;
CDXAutoPtrDirectSoundBuffer NDirectX::dxapDSPrimaryBuffer;
CDXAutoPtrDirectSoundCapture8 NDirectX::dxapDSC8;
CDXAutoPtrDirectSound3DListener8 NDirectX::dxapDS3DListener;
