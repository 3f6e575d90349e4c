#include "Gantrova.h"

#include "BinaryNames.h"
#include "CurrentFolder.h"
#include "DirectX.h"
#include "EndProcess.h"
#include "EngineState.h"
#include "ErrorDataBase.h"
#include "ExtensionInfo.h"
#include "Graphics.h"
#include "IVyrClient.h"
#include "Modules.h"
#include "REAInterpreter.h"
#include "Renderer2D.h"
#include "Renderer3D.h"
#include "ResrcManager.h"
#include "ScratchPad.h"
#include "WorldManager.h"
#include "engine/world/SoundManager.h"
#include "platform/win32/Messages.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace
{
using InitializeFunc = int (*)(FontFactory** factory, std::uint32_t tag);

// The font library leaves its factory's second word free for us: its module handle goes there.
HMODULE& FontModuleSlot(FontFactory* factory)
{
    return reinterpret_cast<HMODULE*>(factory)[1];
}

void LibraryFailed(unsigned flags, const char* text)
{
    if (!(flags & NGantrova::kFlagSilent))
        MessageBoxA(nullptr, text, "dll conflict", MB_ICONERROR);
    if (flags & NGantrova::kFlagExitOnFailure)
        NGantrova::EndProcess(1);
}

FontFactory* BindFontLibrary()
{
    HMODULE module = LoadLibraryA("GanType.dll");
    if (!module)
        return nullptr;
    FontFactory* factory = nullptr;
    if (auto initialize = reinterpret_cast<InitializeFunc>(GetProcAddress(module, "Initialize")))
        initialize(&factory, NGantrova::kFontInterfaceTag);
    if (factory)
        FontModuleSlot(factory) = module;
    else
        FreeLibrary(module);
    return factory;
}

void UnbindFontLibrary(SEngineState& engine)
{
    if (engine.fontFactory)
        FreeLibrary(FontModuleSlot(engine.fontFactory));
    engine.fontFactory = nullptr;
}

bool BindImageLibrary(IVyrClient** client)
{
    SEngineState& engine = EngineState();
    engine.vyrModule = LoadLibraryA("vyr20.dll");
    if (engine.vyrModule)
        if (auto initialize = reinterpret_cast<VyrInitializeFunc>(GetProcAddress(engine.vyrModule, "VyrInitialize")))
            initialize(client, NGantrova::kImageInterfaceTag);
    if (*client)
        return true;
    if (engine.vyrModule)
        FreeLibrary(engine.vyrModule);
    engine.vyrModule = nullptr;
    return false;
}

// Without the shader linker beside the engine the particle plug-in's billboards and point sprites draw nothing;
// the player is told at the start, on the error stream, by the name of the file that is missing.
void NameMissingShaderLinker()
{
    if (HMODULE linker = LoadLibraryA(CGraphics::NVLinkerPath().c_str()))
    {
        FreeLibrary(linker);
        return;
    }
    std::fprintf(stderr,
                 "Gantrova: %s is missing beside the engine, so billboard and point-sprite particles are "
                 "not drawn\n",
                 NWin32::LinuxModuleName("nvlinker.dll").c_str());
}

// Takes down whatever exists, in the order of the last stop; also undoes a start that failed half way.
void StopEngine(SEngineState& engine)
{
    auto destroy = [](auto*& manager)
    {
        delete manager;
        manager = nullptr;
    };
    destroy(engine.effectInterpreter);
    destroy(engine.worldManager);
    destroy(engine.renderer3D);
    // The renderer and the graphics object give their resource handles back while the manager still lives.
    destroy(engine.renderer2D);
    destroy(engine.graphics);
    // The voices give their sounds back while the resource manager still lives.
    destroy(engine.soundManager);
    destroy(engine.resrcManager);
    destroy(engine.scratchPad);
    destroy(engine.errorDataBase);
    UnbindFontLibrary(engine);
    NDirectX::dxapD3DD8.ForceRelease();
    NDirectX::dxapD3D8.ForceRelease();
    NDirectX::dxapDSPrimaryBuffer.ForceRelease();
    NDirectX::dxapDS3DListener.ForceRelease();
    NDirectX::dxapDS8.ForceRelease();
    engine.modulePath.clear();
    engine.engineFolder.clear();
    if (engine.vyrModule)
        FreeLibrary(engine.vyrModule);
    engine.vyrModule = nullptr;
    engine.vyrClient = nullptr;
}

void StartEngine(SEngineState& engine, unsigned create3D, unsigned flags)
{
    char path[1024];
    const DWORD length = engine.module ? GetModuleFileNameA(engine.module, path, sizeof path) : 0;
    engine.modulePath = length != 0 && length < sizeof path ? std::string(path, length) : ModulePath();
    engine.engineFolder = FolderOf(engine.modulePath);
    CCurrentFolder::Enter(engine.engineFolder);
    GanTrace("Gantrova current dir   %s\n", engine.engineFolder.c_str());

    engine.fontFactory = BindFontLibrary();
    if (!engine.fontFactory)
        LibraryFailed(flags, "Initializing of GanType.dll failed");

    engine.errorDataBase = new CErrorDataBase();
    engine.scratchPad = new CScratchPad(CScratchPad::kEngineKilobytes);
    engine.graphics = new CGraphics();
    engine.resrcManager = new CResrcManager(2, 0x0A000000);
    engine.renderer2D = new CRenderer2D();
    // Without a device until the sea scene initialises it, with or without the 3D part.
    engine.soundManager = new CSoundManager();

    if (!BindImageLibrary(&engine.vyrClient))
        LibraryFailed(flags, "Initializing Vyr20.dll failed");

    // The renderer registers its inverse view with the interpreter, and the world's objects find the renderer.
    if ((create3D & 0xFF) != 0)
    {
        engine.effectInterpreter = new CREAInterpreter();
        engine.renderer3D = new CRenderer3D();
        engine.worldManager = new CWorldManager();
    }

    engine.resrcManager->LoadStandardExtensions();
    if ((create3D & 0xFF) != 0)
        NameMissingShaderLinker();
}
} // namespace

extern "C"
{
    int EnterGantrova(unsigned create3D, unsigned flags, CErrorDataBase** errorTable, CGraphics** graphics,
                      CRenderer2D** renderer2D, CRenderer3D** renderer3D, CResrcManager** resrcManager,
                      CWorldManager** worldManager, CSoundManager** soundManager, std::uint32_t tag)
    {
        CCurrentFolder callerFolder;
        if (tag != NGantrova::kEngineVersionTag)
        {
            const char given[5] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), 0};
            char text[256];
            std::snprintf(text, sizeof text, "%s \nEngineVersion: %s\nInputVersion: %s",
                          "DLL-Version and EXE-Version does not match !\n\nRecompile EXE !", "1.24", given);
            if (!(flags & NGantrova::kFlagSilent))
                MessageBoxA(nullptr, text, "Version Conflict", MB_ICONERROR);
            if (flags & NGantrova::kFlagExitOnFailure)
                NGantrova::EndProcess(1);
            return 0;
        }
        SEngineState& engine = EngineState();
        if (engine.refCount == 0)
        {
            // A start that throws half way leaves nothing behind: the count stays 0 and the folder is restored.
            try
            {
                StartEngine(engine, create3D, flags);
            }
            catch (...)
            {
                StopEngine(engine);
                throw;
            }
        }
        auto hand = [](auto** out, auto* manager)
        {
            if (out)
                *out = manager;
        };
        hand(errorTable, engine.errorDataBase);
        hand(graphics, engine.graphics);
        hand(renderer2D, engine.renderer2D);
        hand(renderer3D, engine.renderer3D);
        hand(resrcManager, engine.resrcManager);
        hand(worldManager, engine.worldManager);
        hand(soundManager, engine.soundManager);
        ++engine.refCount;
        return 1;
    }

    void ExitGantrova()
    {
        SEngineState& engine = EngineState();
        if (engine.refCount == 0)
            return;
        if (--engine.refCount != 0)
            return;
        StopEngine(engine);
    }

    void GanTrace(const char* format, ...)
    {
        char line[1024];
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(line, sizeof line, format, arguments);
        va_end(arguments);
        OutputDebugStringA(line);
    }
}
