/*
 * Tests how the processor probe picks a class and which build of a library it then loads. A test
 * writes a registry value, loads a private copy of the probe, places builds in a temporary folder
 * and asks which one was loaded. The probe remembers its class after the first call, so SetCpuType
 * has to come before any call to m_class or Loaded. Builds may be added later, since the probe
 * looks for them again on each load.
 */
#include "BinaryNames.h"
#include "Modules.h"
#include "ProcessorProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Numbers the folders within this process, as one test runs SetUp more than once and needs a new
// path each time.
std::atomic<int> s_folders{0};

using ProcessorProbeFunc = int (*)();
using BuildSuffixFunc = const char* (*)();

struct SBuild
{
    const char* suffix;
    const char* file;
};
const SBuild kBuilds[] = {
    {"dll", BUILD_DLL_FILE}, {"387", BUILD_387_FILE}, {"sse", BUILD_SSE_FILE}, {"3dn", BUILD_3DN_FILE}};

// A folder with a fresh copy of the probe, so each test decides the processor class anew, and the
// builds of a library "Rigging" that the test chooses.
class ProbeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = fs::current_path();
        m_dir = fs::temp_directory_path() /
                ("gantrova_probe_" + std::to_string(::getpid()) + "_" + std::to_string(s_folders++));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // The dynamic loader returns the already loaded module for a file it knows, so a new copy
        // is what gives the probe fresh static variables.
        fs::copy_file(PROBE_FILE, m_dir / NWin32::LinuxModuleName("processorprobe.dll"));
        fs::current_path(m_dir);
        // The probe copies have their own layer; the settings file reaches them through the environment.
        ::setenv("VENDRAL_REGISTRY", (m_dir / "registry.ini").c_str(), 1);
    }
    void TearDown() override
    {
        for (HMODULE module : m_loaded)
            FreeLibrary(module);
        m_loaded.clear();
        if (m_probe)
            dlclose(m_probe);
        // Cleared along with m_loaded so that a second TearDown does not release the same handles
        // again.
        m_probe = nullptr;
        ::unsetenv("VENDRAL_REGISTRY");
        fs::current_path(m_saved);
        fs::remove_all(m_dir);
    }

    // Copies the chosen builds into the folder as name.suffix. An unknown suffix copies nothing,
    // and copy_file throws if the target exists, so a build can be added only once per name and
    // folder.
    void AddBuilds(std::initializer_list<const char*> suffixes, const std::string& name = "Rigging")
    {
        for (const char* suffix : suffixes)
            for (const SBuild& build : kBuilds)
                if (std::string(build.suffix) == suffix)
                    fs::copy_file(build.file, m_dir / NWin32::LinuxModuleName(name + "." + suffix));
    }

    // Replaces the settings file with a single value in eight hex digits: 3 becomes
    // "CpuType=dword:00000003".
    void SetCpuType(std::uint32_t value)
    {
        char line[32];
        std::snprintf(line, sizeof line, "CpuType=dword:%08x\n", value);
        std::ofstream(m_dir / "registry.ini") << "[HKCU\\Software\\Keltrim\\Gantrova]\n" << line;
    }

    void LoadProbe()
    {
        // RTLD_LOCAL keeps this copy's symbols from serving modules loaded later; dlsym on the
        // handle then finds this copy's functions.
        m_probe = dlopen((m_dir / NWin32::LinuxModuleName("processorprobe.dll")).c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, m_probe) << dlerror();
        m_load = reinterpret_cast<LoadCpuLibraryFunc>(dlsym(m_probe, "LoadCpuLibrary"));
        m_class = reinterpret_cast<ProcessorProbeFunc>(dlsym(m_probe, "ProcessorProbe"));
        ASSERT_NE(nullptr, m_load);
        ASSERT_NE(nullptr, m_class);
    }

    // The suffix of the build that loaded for the name, or "" when none did.
    std::string Loaded(const char* name)
    {
        HMODULE module = m_load(name);
        if (!module)
            return "";
        m_loaded.push_back(module);
        auto suffix = reinterpret_cast<BuildSuffixFunc>(GetProcAddress(module, "BuildSuffix"));
        // "?" marks a module that loaded but has no BuildSuffix, which matches no expected suffix.
        return suffix ? suffix() : "?";
    }

    fs::path m_saved, m_dir;
    void* m_probe = nullptr;
    LoadCpuLibraryFunc m_load = nullptr;
    ProcessorProbeFunc m_class = nullptr;
    std::vector<HMODULE> m_loaded;
};
} // namespace

// Class 3 tries 3dn, sse, 387 and dll in that order. Each step adds the next better build, which
// must win over those already there.
TEST_F(ProbeTest, RegisteredClassThreeFallsBackInOrder)
{
    SetCpuType(3);
    LoadProbe();
    EXPECT_EQ(3, m_class());
    AddBuilds({"dll"});
    EXPECT_EQ("dll", Loaded("Rigging"));
    AddBuilds({"387"});
    EXPECT_EQ("387", Loaded("Rigging"));
    AddBuilds({"sse"});
    EXPECT_EQ("sse", Loaded("Rigging"));
    AddBuilds({"3dn"});
    EXPECT_EQ("3dn", Loaded("Rigging"));
}

TEST_F(ProbeTest, ClassAboveThreeActsAsThree)
{
    SetCpuType(7);
    LoadProbe();
    EXPECT_EQ(3, m_class());
    AddBuilds({"dll", "387", "sse", "3dn"});
    EXPECT_EQ("3dn", Loaded("Rigging"));
}

// The search only goes down from the class, so class 1 tries 387 and dll and passes over the sse
// and 3dn files.
TEST_F(ProbeTest, RegisteredClassOneSkipsTheFasterBuilds)
{
    SetCpuType(1);
    LoadProbe();
    EXPECT_EQ(1, m_class());
    AddBuilds({"sse", "3dn"});
    EXPECT_EQ("", Loaded("Rigging"));
    AddBuilds({"dll"});
    EXPECT_EQ("dll", Loaded("Rigging"));
}

TEST_F(ProbeTest, ZeroOrNoValueProbesTheProcessor)
{
    for (bool withValue : {false, true})
    {
        // The fixture has already run SetUp, so each round first undoes the previous one to get an
        // empty folder and an unprobed copy.
        TearDown();
        SetUp();
        if (withValue)
            SetCpuType(0);
        LoadProbe();
        const int probed = m_class();
#if defined(__x86_64__) || defined(__i386__)
        // On x86 the test expects a machine with SSE; on other processors SseRuns is compiled to
        // return false, which gives class 1.
        EXPECT_EQ(2, probed) << withValue;
#else
        EXPECT_EQ(1, probed) << withValue;
#endif
        EXPECT_EQ(probed, m_class());
        AddBuilds({"dll", "387", "sse", "3dn"});
        EXPECT_EQ(probed == 2 ? "sse" : "387", Loaded("Rigging"));
    }
}

TEST_F(ProbeTest, NamesWithAndWithoutTheDllEnding)
{
    SetCpuType(2);
    LoadProbe();
    AddBuilds({"387"});
    // The probe strips ".dll" in any letter case, and class 2 falls back from the absent sse build
    // to 387. A name that is null, empty or nothing but the ending leaves no base name and loads
    // nothing.
    struct SCase
    {
        const char* name;
        const char* loaded;
    } cases[] = {
        {"Rigging", "387"}, {"Rigging.DLL", "387"}, {"Rigging.dll", "387"}, {"rigging.Dll", "387"},
        {"", ""},           {".dll", ""},           {".DLL", ""},           {nullptr, ""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.loaded, Loaded(c.name)) << (c.name ? c.name : "(null)");
}

TEST_F(ProbeTest, OtherEndingsAreKept)
{
    SetCpuType(2);
    LoadProbe();
    AddBuilds({"sse"});
    // Only ".dll" is stripped, so this looks for Rigging.bin.sse and must not settle for
    // Rigging.sse.
    EXPECT_EQ("", Loaded("Rigging.bin"));
    AddBuilds({"sse"}, "Rigging.bin");
    EXPECT_EQ("sse", Loaded("Rigging.bin"));
}

TEST_F(ProbeTest, OverlongNamesAreRefused)
{
    SetCpuType(2);
    LoadProbe();
    // The longest base name accepted is 255 characters, since four more for the suffix make 259.
    EXPECT_EQ("", Loaded(std::string(300, 'a').c_str()));
}
