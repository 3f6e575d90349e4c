#pragma once

#include "Win32Types.h"

#include <cstdint>

class CErrorDataBase;
class CGraphics;
class CRenderer2D;
class CRenderer3D;
class CResrcManager;
class CWorldManager;
class CScratchPad;
class IVyrClient;

namespace NGantrova
{
// The engine and its plug-ins check this tag, the characters "1.24" with the first one in the high byte.
constexpr std::uint32_t kEngineVersionTag = 0x312E3234;
} // namespace NGantrova

// What a plug-in's EnterExtension receives; it lives only during that call. Pointers are full width.
struct SExtensionInfo
{
    std::uint32_t versionTag;
    HMODULE engineModule;
    CErrorDataBase* errorDataBase;
    CGraphics* graphics;
    CRenderer2D* renderer2D;
    CRenderer3D* renderer3D;
    CResrcManager* resrcManager;
    CWorldManager* worldManager;
    const char* engineFolder;
    CScratchPad* scratchPad;
    IVyrClient* vyrClient;
};

// The two exports of every plug-in.
using EnterExtensionFunc = bool (*)(SExtensionInfo* info);
using ExitExtensionFunc = void (*)();

// The engine objects a plug-in keeps from its info block (the engine owns them).
struct SExtensionLinks
{
    CErrorDataBase* errorDataBase = nullptr;
    CGraphics* graphics = nullptr;
    CRenderer2D* renderer2D = nullptr;
    CRenderer3D* renderer3D = nullptr;
    CResrcManager* resrcManager = nullptr;
    CWorldManager* worldManager = nullptr;
    CScratchPad* scratchPad = nullptr;
};
