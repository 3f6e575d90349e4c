// The built extension, copied into an engine folder and loaded from there as the game loads it, binding the
// real engine, probe and plug-in, or the stand-ins of this folder.
#include "BinaryNames.h"
#include "EngineFolder.h"
#include "ExtensionEntry.h"
#include "ExtensionInfo.h"
#include "Gantrova.h"
#include "GantrovaExtension.h"
#include "MessageSink.h"
#include "platform/win32/Messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The next allocation of exactly this size fails; 0 fails none. The program exports its operator new, so the
// extension's allocations come here too.
std::size_t s_failSize = 0;
} // namespace

void* operator new(std::size_t size)
{
    if (size != 0 && size == s_failSize)
    {
        s_failSize = 0;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace
{
struct SBox
{
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

class CBindingSink : public NWin32::IMessageSink
{
public:
    int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) override
    {
        boxes.push_back({owner, std::string(text), std::string(caption), type});
        return IDOK;
    }
    void DebugOutput(std::string_view) override {}

    std::vector<SBox> boxes;
};

// What the game receives from the entry.
struct SGameLinks
{
    CErrorDataBase* errorTable = nullptr;
    CGraphics* graphics = nullptr;
    CRenderer2D* renderer2D = nullptr;
    CRenderer3D* renderer3D = nullptr;
    CResrcManager* resrcManager = nullptr;
    CWorldManager* worldManager = nullptr;
    CGantrovaExtension* facade = nullptr;

    bool InterfacesNull() const
    {
        return !errorTable && !graphics && !renderer2D && !renderer3D && !resrcManager && !worldManager;
    }
    bool InterfacesEqual(const SGameLinks& other) const
    {
        return errorTable == other.errorTable && graphics == other.graphics && renderer2D == other.renderer2D &&
               renderer3D == other.renderer3D && resrcManager == other.resrcManager &&
               worldManager == other.worldManager;
    }
};

// The marker the links start with, so that a null written by the entry shows.
template <class T> T* Marker()
{
    static int marker;
    return reinterpret_cast<T*>(&marker);
}

class BindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = fs::current_path();
        NWin32::SetMessageSink(&m_sink);
    }
    void TearDown() override
    {
        while (m_entries > 0)
            Exit();
        if (m_extension)
            dlclose(m_extension);
        m_extension = nullptr;
        NWin32::SetMessageSink(nullptr);
        fs::current_path(m_saved);
    }

    // The real engine's neighbours and the probe; the folder holds the real engine already.
    void AddRealEngine(CEngineFolder& folder, const char* particles = PARTICLES_FILE)
    {
        folder.Add(PROBE_FILE, "processorprobe.dll");
        folder.Add(GANTYPE_FILE, "GanType.dll");
        folder.Add(VYR20_FILE, "Vyr20.dll");
        folder.Add(particles, "GanParticleSystem.dll");
    }

    // A copy of the extension loaded from the folder, so that its own folder is that one. The probe finds the
    // engine in the current directory, as the program's folder holds no engine.
    void LoadExtension(CEngineFolder& folder)
    {
        folder.Add(EXTENSION_FILE, "GantrovaExtension.dll");
        const fs::path file = folder.Path() / NWin32::LinuxModuleName("GantrovaExtension.dll");
        m_extension = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, m_extension) << dlerror();
        m_enter = reinterpret_cast<EnterGantrovaExtensionFunc>(dlsym(m_extension, "EnterGantrovaExtension"));
        m_exit = reinterpret_cast<ExitGantrovaExtensionFunc>(dlsym(m_extension, "ExitGantrovaExtension"));
        ASSERT_NE(nullptr, m_enter);
        ASSERT_NE(nullptr, m_exit);
    }

    SGameLinks Enter()
    {
        SGameLinks links;
        links.errorTable = Marker<CErrorDataBase>();
        links.graphics = Marker<CGraphics>();
        links.renderer2D = Marker<CRenderer2D>();
        links.renderer3D = Marker<CRenderer3D>();
        links.resrcManager = Marker<CResrcManager>();
        links.worldManager = Marker<CWorldManager>();
        links.facade = Marker<CGantrovaExtension>();
        CGantrovaExtension* returned =
            m_enter(1, &links.errorTable, &links.graphics, &links.renderer2D, &links.renderer3D, &links.resrcManager,
                    &links.worldManager, &links.facade, NGantrova::kGameVersionTag);
        EXPECT_EQ(returned, links.facade);
        ++m_entries;
        return links;
    }

    int Exit()
    {
        --m_entries;
        return m_exit();
    }

    // Whether the folder's file of that library is loaded in this process.
    static bool Loaded(const CEngineFolder& folder, const char* systemName)
    {
        const fs::path file = folder.Path() / NWin32::LinuxModuleName(systemName);
        void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            dlclose(handle);
        return handle != nullptr;
    }

    // The real engine stays mapped once loaded (the loader marks it not to be deleted), so whether it runs shows
    // by its font library, which it loads at its start and frees at its stop. The stand-in engines show that
    // the extension frees the engine's module.
    static bool RealEngineRuns(const CEngineFolder& folder) { return Loaded(folder, "GanType.dll"); }

    static long Lines(const CEngineFolder& folder, const std::string& line)
    {
        const std::vector<std::string> log = folder.Log();
        return std::count(log.begin(), log.end(), line);
    }

    CEngineFolder m_folder;
    CBindingSink m_sink;
    fs::path m_saved;
    void* m_extension = nullptr;
    EnterGantrovaExtensionFunc m_enter = nullptr;
    ExitGantrovaExtensionFunc m_exit = nullptr;
    int m_entries = 0;
};

class CDeathTestStyle
{
public:
    CDeathTestStyle() : m_saved(GTEST_FLAG_GET(death_test_style)) { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    ~CDeathTestStyle() { GTEST_FLAG_SET(death_test_style, m_saved); }

private:
    std::string m_saved;
};
} // namespace

TEST_F(BindingTest, EntryStartsTheRealEngineAndHandsOutItsInterfaces)
{
    AddRealEngine(m_folder);
    ASSERT_NO_FATAL_FAILURE(LoadExtension(m_folder));
    fs::current_path(m_folder.Path());

    const SGameLinks links = Enter();
    EXPECT_NE(nullptr, links.errorTable);
    EXPECT_NE(nullptr, links.graphics);
    EXPECT_NE(nullptr, links.renderer2D);
    EXPECT_NE(nullptr, links.renderer3D);
    EXPECT_NE(nullptr, links.resrcManager);
    EXPECT_NE(nullptr, links.worldManager);
    EXPECT_NE(nullptr, links.facade);
    EXPECT_TRUE(m_sink.boxes.empty()) << m_sink.boxes.front().text;
    EXPECT_TRUE(RealEngineRuns(m_folder));
    EXPECT_TRUE(Loaded(m_folder, "GanParticleSystem.dll"));

    // The engine's own start, asked once more, names the same managers in the same places.
    void* engine = dlopen((m_folder.Path() / "libGantrova.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, engine);
    auto enter = reinterpret_cast<EnterGantrovaFunc>(dlsym(engine, "EnterGantrova"));
    auto exit = reinterpret_cast<ExitGantrovaFunc>(dlsym(engine, "ExitGantrova"));
    ASSERT_NE(nullptr, enter);
    ASSERT_NE(nullptr, exit);
    SGameLinks own;
    CSoundManager* sound = nullptr;
    ASSERT_EQ(1, enter(1, NGantrova::kFlagSilent, &own.errorTable, &own.graphics, &own.renderer2D, &own.renderer3D,
                       &own.resrcManager, &own.worldManager, &sound, NGantrova::kEngineVersionTag));
    EXPECT_TRUE(own.InterfacesEqual(links));
    exit();
    dlclose(engine);

    Exit();
    EXPECT_FALSE(RealEngineRuns(m_folder));
    EXPECT_FALSE(Loaded(m_folder, "GanParticleSystem.dll"));
}

TEST_F(BindingTest, ThePlugInIsEnteredOnce)
{
    AddRealEngine(m_folder, COUNTING_PARTICLES_FILE);
    ASSERT_NO_FATAL_FAILURE(LoadExtension(m_folder));
    fs::current_path(m_folder.Path());
    const SGameLinks links = Enter();
    ASSERT_NE(nullptr, links.resrcManager);
    EXPECT_EQ(1, Lines(m_folder, "enter GanParticleSystem"));
    Exit();
    EXPECT_EQ(1, Lines(m_folder, "unload GanParticleSystem"));
}

TEST_F(BindingTest, ASecondEntryOnlyCountsAndTheLastExitUnloads)
{
    AddRealEngine(m_folder);
    ASSERT_NO_FATAL_FAILURE(LoadExtension(m_folder));
    fs::current_path(m_folder.Path());

    const SGameLinks first = Enter();
    ASSERT_NE(nullptr, first.worldManager);
    const SGameLinks second = Enter();
    EXPECT_TRUE(second.InterfacesEqual(first));
    ASSERT_NE(nullptr, second.facade);
    EXPECT_NE(first.facade, second.facade) << "each entry makes its facade";
    // Only the last facade is the extension's to delete.
    delete first.facade;

    Exit();
    EXPECT_TRUE(RealEngineRuns(m_folder)) << "one exit of two leaves the engine";
    Exit();
    EXPECT_FALSE(RealEngineRuns(m_folder));
}

TEST_F(BindingTest, TheEngineStartsOnceAndStopsAtTheLastExit)
{
    m_folder.Add(PROBE_FILE, "processorprobe.dll");
    m_folder.Add(STANDIN_ENGINE_FILE, "Gantrova.dll");
    ASSERT_NO_FATAL_FAILURE(LoadExtension(m_folder));
    fs::current_path(m_folder.Path());

    // Unmatched exits leave the count at 0, not below it.
    EXPECT_EQ(0, Exit());
    Exit();
    m_entries = 0;

    Enter();
    Enter();
    // The 3D part, no flags and the engine's tag "1.24".
    EXPECT_EQ(1, Lines(m_folder, "enter 1 0 312E3234"));
    EXPECT_EQ(1, static_cast<long>(m_folder.Log().size()));
    Exit();
    EXPECT_EQ(0, Lines(m_folder, "exit engine"));
    EXPECT_TRUE(Loaded(m_folder, "Gantrova.dll"));
    Exit();
    EXPECT_EQ(1, Lines(m_folder, "exit engine"));
    EXPECT_EQ(1, Lines(m_folder, "unload engine"));
    EXPECT_FALSE(Loaded(m_folder, "Gantrova.dll"));
}

TEST_F(BindingTest, AFacadeThatCannotBeMadeIsNullAndTheExitStillReleases)
{
    m_folder.Add(PROBE_FILE, "processorprobe.dll");
    m_folder.Add(STANDIN_ENGINE_FILE, "Gantrova.dll");
    ASSERT_NO_FATAL_FAILURE(LoadExtension(m_folder));
    fs::current_path(m_folder.Path());

    s_failSize = sizeof(CGantrovaExtension);
    const SGameLinks links = Enter();
    const bool allocationFailed = s_failSize == 0;
    s_failSize = 0;
    ASSERT_TRUE(allocationFailed);
    EXPECT_EQ(nullptr, links.facade);
    EXPECT_NE(nullptr, links.errorTable) << "the engine stays bound";
    EXPECT_NE(nullptr, links.worldManager);
    EXPECT_TRUE(Loaded(m_folder, "Gantrova.dll"));
    Exit();
    EXPECT_EQ(1, Lines(m_folder, "exit engine"));
    EXPECT_FALSE(Loaded(m_folder, "Gantrova.dll"));
}

TEST_F(BindingTest, ExitWithoutEntryLoadsNothing)
{
    AddRealEngine(m_folder);
    ASSERT_NO_FATAL_FAILURE(LoadExtension(m_folder));
    fs::current_path(m_folder.Path());
    Exit();
    m_entries = 0;
    EXPECT_FALSE(Loaded(m_folder, "Gantrova.dll"));
    EXPECT_FALSE(RealEngineRuns(m_folder));
    EXPECT_FALSE(Loaded(m_folder, "processorprobe.dll"));
    EXPECT_TRUE(m_sink.boxes.empty());
}

// A missing probe is the one failure the player is told of; every other binding failure is silent. In each
// case the game gets null interfaces and a facade all the same.
TEST_F(BindingTest, WithoutTheProbeOneBoxNullInterfacesAndAFacade)
{
    ASSERT_NO_FATAL_FAILURE(LoadExtension(m_folder));
    fs::current_path(m_folder.Path());
    const SGameLinks links = Enter();
    EXPECT_TRUE(links.InterfacesNull());
    EXPECT_NE(nullptr, links.facade);
    ASSERT_EQ(1u, m_sink.boxes.size());
    EXPECT_EQ(nullptr, m_sink.boxes[0].owner);
    EXPECT_EQ("processorprobe.dll missing", m_sink.boxes[0].text);
    EXPECT_EQ("Critical error!", m_sink.boxes[0].caption);
    EXPECT_EQ(MB_OK, m_sink.boxes[0].type);
    EXPECT_FALSE(Loaded(m_folder, "Gantrova.dll"));
    Exit();
    EXPECT_EQ(1u, m_sink.boxes.size());
}

// Regression: the probe was loaded by its bare name, so one in the current directory ran inside the game.
TEST_F(BindingTest, AProbeOnlyInTheCurrentDirectoryCountsAsMissing)
{
    AddRealEngine(m_folder);
    m_folder.Remove("processorprobe.dll");
    ASSERT_NO_FATAL_FAILURE(LoadExtension(m_folder));
    CEngineFolder elsewhere;
    AddRealEngine(elsewhere);
    fs::current_path(elsewhere.Path());

    const SGameLinks links = Enter();
    EXPECT_TRUE(links.InterfacesNull());
    EXPECT_NE(nullptr, links.facade);
    ASSERT_EQ(1u, m_sink.boxes.size());
    EXPECT_EQ("processorprobe.dll missing", m_sink.boxes[0].text);
    EXPECT_FALSE(Loaded(elsewhere, "processorprobe.dll"));
    EXPECT_FALSE(Loaded(elsewhere, "Gantrova.dll"));
    EXPECT_FALSE(RealEngineRuns(elsewhere));
    Exit();
}

TEST_F(BindingTest, SilentBindingFailures)
{
    struct SCase
    {
        const char* what;
        const char* probe;
        const char* engine;
        // Log lines of the stand-in engine: its start and its stop.
        long enters;
        long exits;
    };
    const SCase cases[] = {
        {"a probe without LoadCpuLibrary", STANDIN_PROBE_FILE, STANDIN_ENGINE_FILE, 0, 0},
        {"an engine without EnterGantrova", PROBE_FILE, STANDIN_NO_ENTRY_ENGINE_FILE, 0, 1},
        {"an engine whose EnterGantrova returns 0", PROBE_FILE, STANDIN_REFUSING_ENGINE_FILE, 1, 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CEngineFolder folder;
        folder.Add(c.probe, "processorprobe.dll");
        folder.Add(c.engine, "Gantrova.dll");
        ASSERT_NO_FATAL_FAILURE(LoadExtension(folder));
        fs::current_path(folder.Path());

        const SGameLinks links = Enter();
        EXPECT_TRUE(links.InterfacesNull());
        EXPECT_NE(nullptr, links.facade);
        EXPECT_TRUE(m_sink.boxes.empty());
        EXPECT_EQ(c.enters, Lines(folder, "enter 1 0 312E3234"));
        EXPECT_EQ(c.exits, Lines(folder, "exit engine"));
        EXPECT_FALSE(Loaded(folder, "Gantrova.dll")) << "the engine is freed";
        Exit();
        EXPECT_EQ(c.exits, Lines(folder, "exit engine")) << "nothing is left to stop";

        fs::current_path(m_saved);
        dlclose(m_extension);
        m_extension = nullptr;
    }
}

TEST_F(BindingTest, AnEngineExceptionDuringTheStartEndsTheProcessThroughItsReport)
{
    CDeathTestStyle style;
    m_folder.Add(PROBE_FILE, "processorprobe.dll");
    m_folder.Add(STANDIN_THROWING_ENGINE_FILE, "Gantrova.dll");
    ASSERT_NO_FATAL_FAILURE(LoadExtension(m_folder));
    fs::current_path(m_folder.Path());
    EXPECT_EXIT(Enter(), ::testing::ExitedWithCode(1), "stand-in ReportError at start");
}

TEST_F(BindingTest, AnEngineExceptionDuringTheStopEndsTheProcessThroughItsReport)
{
    CDeathTestStyle style;
    m_folder.Add(PROBE_FILE, "processorprobe.dll");
    m_folder.Add(STANDIN_THROWING_AT_STOP_ENGINE_FILE, "Gantrova.dll");
    ASSERT_NO_FATAL_FAILURE(LoadExtension(m_folder));
    fs::current_path(m_folder.Path());
    EXPECT_EXIT(
        {
            Enter();
            Exit();
        },
        ::testing::ExitedWithCode(1), "stand-in ReportError at stop");
}
