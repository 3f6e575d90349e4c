// The built module in an engine folder: the engine's start loads it through the probe and enters it.
#include "EngineFolder.h"
#include "ExtensionInfo.h"
#include "Graphics.h"
#include "IBaseException.h"
#include "MessageSink.h"
#include "ResrcManager.h"
#include "Win32Window.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{
// Stands in for the user: a box is answered at once with 1 and its text kept, so nothing waits for
// a click.
class CQuietSink : public NWin32::IMessageSink
{
public:
    int MessageBox(HWND, std::string_view text, std::string_view, UINT) override
    {
        boxes += std::string(text) + "\n";
        return 1;
    }
    void DebugOutput(std::string_view text) override
    {
        // A search that starts at position 0 can match only at the beginning, so this is a prefix
        // test. Lines from other senders are dropped because the test compares the collected text
        // exactly.
        if (text.rfind("GanParticleSystem::", 0) == 0)
            listenerLines += std::string(text);
    }
    std::string boxes;
    // The particle plug-in's listener lines, in order.
    std::string listenerLines;
};

LRESULT CALLBACK ModuleWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

D3DPRESENT_PARAMETERS ModuleWindowed()
{
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = 64;
    params.BackBufferHeight = 64;
    params.BackBufferFormat = D3DFMT_A8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    return params;
}

// The error name of the engine exception the request throws, or "" when none.
std::string RefusalOf(CResrcManager* manager, const char* name, unsigned type)
{
    try
    {
        manager->GetResource(name, type, nullptr, false);
    }
    catch (NGantrova::IBaseException* e)
    {
        // The exception arrives by pointer and the catcher releases it, so its name is copied into
        // a string before Delete.
        std::string error = e->StrError();
        e->Delete();
        return error;
    }
    return "";
}
} // namespace

TEST(GanParticleSystemModuleTest, TheEngineLoadsThePlugInAndKnowsThePoolTypes)
{
    const fs::path saved = fs::current_path();
    fs::current_path(fs::temp_directory_path());
    CQuietSink sink;
    NWin32::SetMessageSink(&sink);
    {
        CEngineFolder folder;
        folder.Add(PROBE_FILE, "processorprobe.dll");
        folder.Add(PARTICLES_FILE, "GanParticleSystem.dll");
        folder.Add(NVLINKER_FILE, "nvlinker.dll");
        folder.LoadEngine();
        CErrorDataBase* errorTable = nullptr;
        CGraphics* graphics = nullptr;
        CRenderer2D* renderer2D = nullptr;
        CRenderer3D* renderer3D = nullptr;
        CResrcManager* manager = nullptr;
        CWorldManager* world = nullptr;
        CSoundManager* sound = nullptr;
        ASSERT_EQ(1, folder.enter(1, NGantrova::kFlagSilent, &errorTable, &graphics, &renderer2D, &renderer3D, &manager,
                                  &world, &sound, NGantrova::kEngineVersionTag));
        ASSERT_NE(nullptr, manager);
        const std::string module = (folder.Path() / "libGanParticleSystem.so").string();
        // RTLD_NOLOAD maps nothing: it gives a handle only when the module is already in the
        // process, so null means entering the engine did not load it. The handle still counts as a
        // reference, hence the dlclose below.
        void* loaded = dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(nullptr, loaded) << "the plug-in is loaded";
        if (loaded)
        {
            EXPECT_NE(nullptr, dlsym(loaded, "EnterExtension"));
            EXPECT_NE(nullptr, dlsym(loaded, "ExitExtension"));
            // The mangled form of NParticleSystem::EnterExtension(SExtensionInfo*); null shows
            // that this C++ function is not exported.
            EXPECT_EQ(nullptr, dlsym(loaded, "_ZN15NParticleSystem14EnterExtensionEP14SExtensionInfo"))
                << "only the two leave it";
            dlclose(loaded);
        }
        // Known types whose creators find nothing, where an unknown one is error 13.
        EXPECT_EQ("NULL_POINTER_USAGE", RefusalOf(manager, "Pool", 201)) << "a dynamic pool without its record";
        EXPECT_EQ("INVALID_OPERATION", RefusalOf(manager, "Pool", 18));
        EXPECT_EQ("UNKNOWN_RESRC_TYPE", RefusalOf(manager, "Pool", 203));

        // Another spelling of the name is the module already loaded, not entered again (which would meet its
        // own pool types).
        HMODULE again = nullptr;
        try
        {
            // Only the case of one letter differs from the name the file was added under: a small
            // s in "system".
            again = manager->LoadExtension("GanParticlesystem.dll");
        }
        catch (NGantrova::IBaseException* e)
        {
            ADD_FAILURE() << e->StrError();
            e->Delete();
        }
        void* same = dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(nullptr, again);
        // dlopen returns the same handle for a module already loaded, so equal values show that no
        // second copy was mapped.
        EXPECT_EQ(same, static_cast<void*>(again));
        if (same)
            dlclose(same);

        // The plug-in's listener follows the device: made, then reset.
        WNDCLASSEXA cls{};
        cls.cbSize = sizeof cls;
        cls.lpfnWndProc = ModuleWindowProc;
        cls.lpszClassName = "ParticleModuleTest";
        RegisterClassExA(&cls);
        // WS_POPUP has no border or caption, so the whole 64 by 64 window is client area and
        // matches the back buffer.
        HWND window =
            CreateWindowExA(0, "ParticleModuleTest", "", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, graphics);
        try
        {
            graphics->Initialize(D3DDEVTYPE_HAL, window, ModuleWindowed(), D3DCREATE_HARDWARE_VERTEXPROCESSING, 0, 0);
            EXPECT_EQ("GanParticleSystem::InitVertexShader() Begin\nGanParticleSystem::InitVertexShader() Done\n",
                      sink.listenerLines);
            // Emptied so that the next comparison sees only what Reset causes.
            sink.listenerLines.clear();
            graphics->Reset(ModuleWindowed());
            // One string holds all four lines, so the order is checked too: the old shader is let
            // go before the new one is made.
            EXPECT_EQ("GanParticleSystem::KillVertexShader() Begin\nGanParticleSystem::KillVertexShader() Done\n"
                      "GanParticleSystem::InitVertexShader() Begin\nGanParticleSystem::InitVertexShader() Done\n",
                      sink.listenerLines);
        }
        catch (NGantrova::IBaseException* e)
        {
            ADD_FAILURE() << e->StrError();
            e->Delete();
        }
        // The engine is left while the window its device was made on still exists; only then is
        // the window destroyed.
        folder.exit();
        DestroyWindow(window);
    }
    // Checked after the inner scope has destroyed the folder, so boxes raised during shutdown
    // count too; a failure prints their texts.
    EXPECT_TRUE(sink.boxes.empty()) << sink.boxes;
    // The sink is a local object, so the global pointer to it is cleared before the function
    // returns.
    NWin32::SetMessageSink(nullptr);
    fs::current_path(saved);
}
