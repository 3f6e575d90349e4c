#pragma once

// The library's own DirectX holders: the engine's holder classes, with globals that are the library's and
// not the engine's. Only the DirectInput 8 holder is ever filled (by the first CDirectInput::Initialize);
// each releases its interface when the program ends.

#include "DXAPDirect3D.h"
#include "DXAPDirectInput.h"
#include "DXAPDirectSound.h"

namespace NK2dLib::NDirectX
{
extern CDXAutoPtrDirect3D8 dxapD3D8;
extern CDXAutoPtrDirect3DDevice8 dxapD3DD8;
extern CDXAutoPtrDirectInput8 dxapDI8;
extern CDXAutoPtrDID8Keyboard dxapDID8Keyboard;
extern CDXAutoPtrDID8Mouse dxapDID8Mouse;
extern CDXAutoPtrDirectSound8 dxapDS8;
extern CDXAutoPtrDirectSoundCapture8 dxapDSC8;
extern CDXAutoPtrDirectSound3DListener8 dxapDS3DListener;
} // namespace NK2dLib::NDirectX

namespace NK2dLib
{
// A failed DirectX call: the "DXError" box without owner. Returns false so that the caller gives up its step
// and the program ends through its shutdown, where the box used to end it by an exception nobody caught.
bool CheckDXResult(HRESULT result);
} // namespace NK2dLib
