/*
 * Passes key presses and releases to the global window manager with their arguments unchanged;
 * while there is no window manager, the key is dropped.
 */
#include "W32Keyboard.h"

#include "LibraryGlobals.h"
#include "WindowManager.h"

namespace NK2dLib
{
bool CW32Keyboard::Initialize(std::uintptr_t)
{
    return true;
}

void CW32Keyboard::OnKeyDown(std::uint32_t virtualKey, std::uint32_t repeat, std::int32_t keyData)
{
    if (g_pWindowManager)
        g_pWindowManager->OnKeyDown(virtualKey, repeat, keyData);
}

void CW32Keyboard::OnKeyUp(std::uint32_t virtualKey, std::uint32_t repeat, std::int32_t keyData)
{
    if (g_pWindowManager)
        g_pWindowManager->OnKeyUp(virtualKey, repeat, keyData);
}
} // namespace NK2dLib
