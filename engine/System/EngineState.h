#pragma once

#include "Win32Types.h"

#include <string>

class CErrorDataBase;
class CScratchPad;
class CGraphics;
class CResrcManager;
class CRenderer2D;
class CSoundManager;
class CREAInterpreter;
class CRenderer3D;
class CWorldManager;
class FontFactory;
class IVyrClient;

// The engine library's process-wide state; one instance.
struct SEngineState
{
    HMODULE module = nullptr;
    int refCount = 0;
    std::string modulePath;
    std::string engineFolder;
    FontFactory* fontFactory = nullptr;
    IVyrClient* vyrClient = nullptr;
    HMODULE vyrModule = nullptr;
    CErrorDataBase* errorDataBase = nullptr;
    CScratchPad* scratchPad = nullptr;
    CGraphics* graphics = nullptr;
    CResrcManager* resrcManager = nullptr;
    CRenderer2D* renderer2D = nullptr;
    CSoundManager* soundManager = nullptr;
    CREAInterpreter* effectInterpreter = nullptr;
    CRenderer3D* renderer3D = nullptr;
    CWorldManager* worldManager = nullptr;
};

SEngineState& EngineState();

// The full path of the engine library.
const std::string& ModulePath();

// The folder the library was loaded from, with its trailing separator; known even before the first start.
const std::string& EngineFolder();

// The folder part of a file's path, with its trailing separator; empty for a bare name.
std::string FolderOf(const std::string& path);
