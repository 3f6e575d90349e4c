/*
 * Defines the library's own DirectX holder globals and the check that lets a zero result pass and
 * turns any other one into a message box and false.
 */
#include "K2dDirectX.h"

#include "Win32.h"

namespace NK2dLib::NDirectX
{
CDXAutoPtrDirect3D8 dxapD3D8;
CDXAutoPtrDirect3DDevice8 dxapD3DD8;
CDXAutoPtrDirectInput8 dxapDI8;
CDXAutoPtrDID8Keyboard dxapDID8Keyboard;
CDXAutoPtrDID8Mouse dxapDID8Mouse;
CDXAutoPtrDirectSound8 dxapDS8;
CDXAutoPtrDirectSoundCapture8 dxapDSC8;
CDXAutoPtrDirectSound3DListener8 dxapDS3DListener;
} // namespace NK2dLib::NDirectX

bool NK2dLib::CheckDXResult(HRESULT result)
{
    if (result == 0)
        return true;
    MessageBoxA(nullptr, "Shit", "DXError", MB_OK);
    return false;
}
