#pragma once

#include <cstdint>

class CErrorDataBase;
class CGraphics;
class CRenderer2D;
class CRenderer3D;
class CResrcManager;
class CWorldManager;
class CSoundManager;

// The engine's start and stop. Flag bit 0 keeps the engine silent, bit 1 ends the process when a
// library does not bind or the tag does not match.
extern "C"
{
    int EnterGantrova(unsigned create3D, unsigned flags, CErrorDataBase** errorTable, CGraphics** graphics,
                      CRenderer2D** renderer2D, CRenderer3D** renderer3D, CResrcManager** resrcManager,
                      CWorldManager** worldManager, CSoundManager** soundManager, std::uint32_t tag);
    void ExitGantrova();
    void GanTrace(const char* format, ...);
}

using EnterGantrovaFunc = decltype(&EnterGantrova);
using ExitGantrovaFunc = decltype(&ExitGantrova);

namespace NGantrova
{
constexpr unsigned kFlagSilent = 1;
constexpr unsigned kFlagExitOnFailure = 2;
constexpr std::uint32_t kFontInterfaceTag = 0x30313033;
constexpr std::uint32_t kImageInterfaceTag = 0x30323032;
} // namespace NGantrova
