/*
 * Checks how Windows names of libraries, programs and exports become Linux ones, then loads a
 * fixture library under such names. The name mapping is tested alone first, as plain text without
 * touching files. The loading tests follow a handle from LoadLibraryA through GetProcAddress,
 * GetModuleHandleA and GetModuleFileNameA to FreeLibrary. Loaded modules and the working directory
 * are shared by the whole process, so each test gives back what it took. The last test covers the
 * buffer rules of the directory calls.
 */
#include "Modules.h"
#include "BinaryNames.h"
#include "Directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
const std::string kModuleFixtures = WIN32_FIXTURE_DIR;

using FAnswer = int (*)();
} // namespace

TEST(BinaryNames, MapsLibraryNames)
{
    struct SCase
    {
        const char* system;
        const char* mapped;
    };
    // Just ".dll" is dropped, in any letter case; other endings such as ".sse" and ".387" stay, so
    // variants of one library keep separate files. The prefix goes on the last part of the path,
    // and a folder called "x.dll" is left alone.
    const SCase cases[] = {
        {"Gantrova.dll", "libGantrova.so"},
        {"Gantrova.DLL", "libGantrova.so"},
        {"Gantrova.sse", "libGantrova.sse.so"},
        {"Gantrova.387", "libGantrova.387.so"},
        {"GanType.dll", "libGanType.so"},
        {"plugins\\GanQvm.dll", "plugins/libGanQvm.so"},
        {".\\plugins\\GanParticleSystem.dll", "plugins/libGanParticleSystem.so"},
        {"processorprobe.dll", "libprocessorprobe.so"},
        {"vyr", "libvyr.so"},
        {"/opt/x.dll/Vyr20.dll", "/opt/x.dll/libVyr20.so"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(NWin32::LinuxModuleName(c.system), c.mapped) << c.system;
}

TEST(BinaryNames, MapsProgramNames)
{
    EXPECT_EQ(NWin32::LinuxProgramName("FaultReporter.exe"), "FaultReporter");
    EXPECT_EQ(NWin32::LinuxProgramName("binkplay.EXE"), "binkplay");
    EXPECT_EQ(NWin32::LinuxProgramName("tools\\Packer.exe"), "tools/Packer");
    // A name without ".exe" passes through unchanged, so Linux paths can be given too.
    EXPECT_EQ(NWin32::LinuxProgramName("/bin/true"), "/bin/true");
}

TEST(BinaryNames, MapsDecoratedExportNames)
{
    // A character that can't stand in a C name becomes an underscore and its two hex digits: "?"
    // is 3F and "@" is 40. Underscores already there aren't escaped, so ordinary export names stay
    // as they are.
    EXPECT_EQ("_3FVYR_INIT_40_40YAXPAUVYR_IMAGE_40_40_40Z", NWin32::LinuxExportName("?VYR_INIT@@YAXPAUVYR_IMAGE@@@Z"));
    EXPECT_EQ("VyrInitialize", NWin32::LinuxExportName("VyrInitialize"));
    EXPECT_EQ("Plain_Name9", NWin32::LinuxExportName("Plain_Name9"));
}

TEST(Modules, LoadsAModuleByItsSystemName)
{
    // Spelled as the system would: '\' separators, ".DLL" and a different case.
    const std::string name = kModuleFixtures + "\\win32testmodule.DLL";
    HMODULE module = LoadLibraryA(name.c_str());
    ASSERT_NE(module, nullptr) << NWin32::LastModuleError();

    const auto answer = reinterpret_cast<FAnswer>(GetProcAddress(module, "TestModuleAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    // An unknown export is reported as null and doesn't disturb the loaded module.
    EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
    // Windows lets a small number stand in place of the name pointer, to ask by ordinal. It must
    // be turned down before anything reads it as text.
    EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(1)), nullptr);

    EXPECT_EQ(GetModuleHandleA(name.c_str()), module);
    char path[512];
    const DWORD length = GetModuleFileNameA(module, path, sizeof path);
    ASSERT_GT(length, 0u);
    // The reported path is that of the real file, with its own spelling, not the name that was
    // asked for.
    EXPECT_EQ(std::filesystem::path(path).filename(), "libWin32TestModule.so");
    EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(kModuleFixtures));

    EXPECT_EQ(FreeLibrary(module), TRUE);
    EXPECT_EQ(FreeLibrary(nullptr), FALSE);
}

TEST(Modules, RelativeNamesStartAtTheCurrentDirectory)
{
    char saved[4096];
    ASSERT_GT(GetCurrentDirectoryA(sizeof saved, saved), 0u);
    ASSERT_EQ(SetCurrentDirectoryA(kModuleFixtures.c_str()), TRUE);
    HMODULE module = LoadLibraryA("Win32TestModule.dll");
    // Restored before the ASSERT, since a failed one leaves the test and would strand the later
    // ones in the fixture folder.
    EXPECT_EQ(SetCurrentDirectoryA(saved), TRUE);
    ASSERT_NE(module, nullptr) << NWin32::LastModuleError();
    EXPECT_NE(GetProcAddress(module, "TestModuleAnswer"), nullptr);
    FreeLibrary(module);
}

TEST(Modules, MissingLibraryGivesNull)
{
    EXPECT_EQ(LoadLibraryA("NoSuchLibrary.dll"), nullptr);
    // The message has to carry the name the caller used, not just the mapped one.
    EXPECT_NE(NWin32::LastModuleError().find("NoSuchLibrary.dll"), std::string::npos);
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    EXPECT_EQ(LoadLibraryA(""), nullptr);
    EXPECT_EQ(GetModuleHandleA("NoSuchLibrary.dll"), nullptr);
}

TEST(Modules, TheProgramItself)
{
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
    char path[4096];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(std::filesystem::path(path).filename(), "platform_win32_tests");
    EXPECT_EQ(std::filesystem::path(path).parent_path(), NWin32::ProgramDirectory());

    // Cut to size - 1 bytes, terminated, and the size returned.
    char small[5];
    // Five bytes hold four characters and the terminator, yet 5 is returned. A caller recognises a
    // cut path by a result equal to the size it passed.
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 5u);
    EXPECT_EQ(std::string(small), std::string(path, 4));
}

TEST(Modules, TheModuleHoldingAnAddress)
{
    const std::string name = kModuleFixtures + "/Win32TestModule.dll";
    HMODULE module = LoadLibraryA(name.c_str());
    ASSERT_NE(module, nullptr) << NWin32::LastModuleError();
    const auto answer = reinterpret_cast<LPCSTR>(GetProcAddress(module, "TestModuleAnswer"));
    ASSERT_NE(answer, nullptr);

    HMODULE found = nullptr;
    // UNCHANGED_REFCOUNT makes this a mere lookup: `found` must not be freed for it.
    const DWORD fromAddress = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    ASSERT_EQ(GetModuleHandleExA(fromAddress, answer, &found), TRUE) << NWin32::LastModuleError();
    EXPECT_EQ(found, module);
    char path[512];
    ASSERT_GT(GetModuleFileNameA(found, path, sizeof path), 0u);
    EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(kModuleFixtures));

    // An address of the program's own data gives the program; one inside the layer's library, that library.
    static const int s_inProgram = 0;
    HMODULE program = nullptr;
    ASSERT_EQ(GetModuleHandleExA(fromAddress, reinterpret_cast<LPCSTR>(&s_inProgram), &program), TRUE);
    EXPECT_EQ(program, GetModuleHandleA(nullptr));
    found = nullptr;
    // The function's own address lies in the library that implements it, which is neither the
    // program nor the fixture.
    EXPECT_EQ(GetModuleHandleExA(fromAddress, reinterpret_cast<LPCSTR>(&GetModuleHandleExA), &found), TRUE);
    EXPECT_NE(found, nullptr);
    EXPECT_NE(found, program);

    // Without UNCHANGED_REFCOUNT the caller holds a reference of its own: the first FreeLibrary leaves the
    // module loaded.
    ASSERT_EQ(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, answer, &found), TRUE);
    EXPECT_EQ(found, module);
    // The module is held twice here, by LoadLibraryA and by the call above. This gives back the
    // first reference, the second FreeLibrary the last one.
    EXPECT_EQ(FreeLibrary(module), TRUE);
    EXPECT_EQ(GetModuleHandleA(name.c_str()), module);
    EXPECT_EQ(FreeLibrary(found), TRUE);
    // Null just if the tests before this one released their references as well; a forgotten
    // FreeLibrary there would show up here.
    EXPECT_EQ(GetModuleHandleA(name.c_str()), nullptr);
}

TEST(Modules, ModuleHandleExRefusals)
{
    // Filled with some non-null value, so the null seen afterwards must have been written by the
    // failing call.
    HMODULE found = reinterpret_cast<HMODULE>(&found);
    // An address no module maps.
    EXPECT_EQ(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(16), &found), FALSE);
    EXPECT_EQ(found, nullptr);
    found = reinterpret_cast<HMODULE>(&found);
    // Pinning is refused openly with a message, instead of returning a handle that isn't pinned.
    EXPECT_EQ(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, nullptr, &found), FALSE);
    EXPECT_EQ(found, nullptr);
    EXPECT_NE(NWin32::LastModuleError().find("supported"), std::string::npos);
    EXPECT_EQ(GetModuleHandleExA(0, "NoSuchLibrary.dll", &found), FALSE);
    EXPECT_EQ(found, nullptr);
    // By name, as GetModuleHandleA.
    EXPECT_EQ(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, nullptr, &found), TRUE);
    // A null name means the program itself in this call too.
    EXPECT_EQ(found, GetModuleHandleA(nullptr));
}

TEST(Directory, CurrentDirectoryBufferRules)
{
    const std::string current = std::filesystem::current_path().string();
    // Filled with a marker, so a write into the buffer that is too small would be noticed.
    char tiny[2] = {'x', 'x'};
    // A short buffer yields the size needed, with the terminator; a large enough one yields the
    // length without it. For "/tmp" that is 5 and then 4.
    EXPECT_EQ(GetCurrentDirectoryA(sizeof tiny, tiny), current.size() + 1);
    EXPECT_EQ(tiny[0], 'x');
    char full[4096];
    EXPECT_EQ(GetCurrentDirectoryA(sizeof full, full), current.size());
    EXPECT_EQ(std::string(full), current);
    EXPECT_EQ(SetCurrentDirectoryA("/no/such/folder"), FALSE);
    // The failed change must leave the process where it was.
    EXPECT_EQ(std::filesystem::current_path().string(), current);
}
