#pragma once

// How a key of the SDL keyboard reads as a Windows key: its virtual-key code, its set-1 scan code and the
// extended-key flag, for a US layout as the game's key bindings assume.
namespace NWin32
{
struct SWindowsKey
{
    int virtualKey; // 0: a key Windows programs never see
    int scanCode;
    bool extended;
};

SWindowsKey WindowsKeyFromScancode(int sdlScancode);

// The side-independent key (VK_SHIFT for VK_LSHIFT and VK_RSHIFT …), or the key itself.
int GenericVirtualKey(int virtualKey);
} // namespace NWin32
