#pragma once

#include <cstdint>

class CErrorDataBase;
class CGantrovaExtension;
class CGraphics;
class CRenderer2D;
class CRenderer3D;
class CResrcManager;
class CWorldManager;

// The game's start and stop of the engine. The entry fills the six engine pointers (null when the engine did
// not start) and the facade, and returns the facade; the game frees none of them.
extern "C"
{
    __attribute__((visibility("default"))) CGantrovaExtension*
    EnterGantrovaExtension(std::uint32_t unused, CErrorDataBase** errorTable, CGraphics** graphics,
                           CRenderer2D** renderer2D, CRenderer3D** renderer3D, CResrcManager** resrcManager,
                           CWorldManager** worldManager, CGantrovaExtension** extension, std::uint32_t tag);
    __attribute__((visibility("default"))) int ExitGantrovaExtension();
}

using EnterGantrovaExtensionFunc = decltype(&EnterGantrovaExtension);
using ExitGantrovaExtensionFunc = decltype(&ExitGantrovaExtension);

namespace NGantrova
{
// The game's tag, the characters "1.00"; the extension does not check it.
constexpr std::uint32_t kGameVersionTag = 0x312E3030;
} // namespace NGantrova
