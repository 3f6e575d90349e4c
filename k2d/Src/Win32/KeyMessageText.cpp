// The key translation needs the window layer's keyboard state, so it lives with the graphical library.

#include "k2d/Src/Messages.h"

#include "Win32Window.h"

namespace NK2dLib
{
std::int32_t CKeyMessage::ToUnicode(std::uint32_t virtualKey, std::uint32_t /*ignored*/, std::int32_t keyData,
                                    char16_t* buffer, std::int32_t size)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = u'\0';
    BYTE state[256] = {};
    GetKeyboardState(state);
    return ::ToUnicode(virtualKey, static_cast<UINT>(keyData), state, buffer, size, 0);
}
} // namespace NK2dLib
