#include "Messages.h"

#include "NotBuiltYet.h"

namespace NK2dLib
{
std::int32_t CKeyMessage::ToUnicode(std::uint32_t /*virtualKey*/, std::uint32_t /*ignored*/, std::int32_t /*keyData*/,
                                    char16_t* buffer, std::int32_t size)
{
    if (!buffer || size <= 0)
        return 0;
    // The translation needs the window layer's keyboard state and layout, which it does not offer yet.
    throw CNotBuiltYet("CKeyMessage::ToUnicode (GetKeyboardState and ToUnicode of the window layer)");
}
} // namespace NK2dLib
