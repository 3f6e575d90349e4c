#pragma once

#include "platform/win32/window/Win32Window.h"

#include <cstdint>

// Whether the key is held now, by the window layer's asynchronous key state (bit 15).
inline bool ChartKeyHeld(int virtualKey)
{
    return (static_cast<std::uint16_t>(GetAsyncKeyState(virtualKey)) & 0x8000u) != 0;
}
