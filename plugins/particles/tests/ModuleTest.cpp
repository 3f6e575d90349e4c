// The built module in an engine folder: the engine's start loads it through the probe and enters it.
#include "EngineFolder.h"
#include "ExtensionInfo.h"
#include "IBaseException.h"
#include "MessageSink.h"
#include "ResrcManager.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{
class CQuietSink : public NWin32::IMessageSink
{
public:
    int MessageBox(HWND, std::string_view text, std::string_view, UINT) override
    {
        boxes += std::string(text) + "\n";
        return 1;
    }
    void DebugOutput(std::string_view) override {}
    std::string boxes;
};

// The error name of the engine exception the request throws, or "" when none.
std::string RefusalOf(CResrcManager* manager, const char* name, unsigned type)
{
    try
    {
        manager->GetResource(name, type, nullptr, false);
    }
    catch (NGantrova::IBaseException* e)
    {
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
        void* loaded = dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(nullptr, loaded) << "the plug-in is loaded";
        if (loaded)
        {
            EXPECT_NE(nullptr, dlsym(loaded, "EnterExtension"));
            EXPECT_NE(nullptr, dlsym(loaded, "ExitExtension"));
            EXPECT_EQ(nullptr, dlsym(loaded, "_ZN15NParticleSystem14EnterExtensionEP14SExtensionInfo"))
                << "only the two leave it";
            dlclose(loaded);
        }
        // Known types whose creators find nothing, where an unknown one is error 13.
        EXPECT_EQ("NULL_POINTER_USAGE", RefusalOf(manager, "Pool", 201)) << "a dynamic pool without its record";
        EXPECT_EQ("INVALID_OPERATION", RefusalOf(manager, "Pool", 18));
        EXPECT_EQ("UNKNOWN_RESRC_TYPE", RefusalOf(manager, "Pool", 203));
        folder.exit();
    }
    EXPECT_TRUE(sink.boxes.empty()) << sink.boxes;
    NWin32::SetMessageSink(nullptr);
    fs::current_path(saved);
}
