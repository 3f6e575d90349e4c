/*
 * Checks two lookups behind the Win32 layer: finding a program along PATH, and reading win.ini
 * values with their fallbacks. The tests build real files in temporary folders, point PATH, the
 * environment variable or the win.ini setting at them, and compare the answers. PATH, the
 * environment and the chosen win.ini outlive a single test, so each change to them is undone
 * before the next test runs.
 */
#include "WinIni.h"
#include "BinaryNames.h"
#include "Launcher.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace
{
// PATH set while the object lives.
class CPathSetting
{
public:
    explicit CPathSetting(const std::string& value)
    {
        // The old value is copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* old = std::getenv("PATH"))
            m_old = old;
        ::setenv("PATH", value.c_str(), 1);
    }
    ~CPathSetting()
    {
        if (m_old)
            ::setenv("PATH", m_old->c_str(), 1);
        else
            ::unsetenv("PATH");
    }

private:
    // Empty means PATH was not set at all, which the destructor restores with unsetenv; a PATH set
    // to an empty string is kept as a value.
    std::optional<std::string> m_old;
};

void WriteExecutable(const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // permissions change.
    std::ofstream(path) << "#!/bin/sh\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

std::string ProfileString(const char* section, const char* key, const char* fallback)
{
    char value[64] = {};
    GetProfileStringA(section, key, fallback, value, sizeof value);
    return value;
}

class WinIniTest : public ::testing::Test
{
protected:
    // The chosen file is global, and the last test needs it unset to see the environment variable
    // take effect.
    void TearDown() override { NWin32::SetWinIniFile({}); }
    CTempFolder m_folder{"winini"};
};
} // namespace

TEST_F(WinIniTest, ProgramsAreFoundAlongAbsoluteFoldersOfThePathOnly)
{
    WriteExecutable(m_folder.Path() / "bin" / "tool");
    WriteExecutable(m_folder.Path() / "work" / "tool");
    std::ofstream(m_folder.Path() / "bin" / "plain") << "not executable";
    CCurrentTempFolder work("winini_work");
    WriteExecutable(work.Path() / "tool");
    WriteExecutable(work.Path() / "rel" / "tool");
    {
        // The absolute folder stands last on purpose: if the empty, "." or "rel" entry were
        // searched, a tool in the work folder would be found first and the result would differ.
        CPathSetting path(":.:rel:" + (m_folder.Path() / "bin").string());
        EXPECT_EQ(NWin32::FindProgramOnPath("tool"), m_folder.Path() / "bin" / "tool");
        EXPECT_TRUE(NWin32::FindProgramOnPath("plain").empty()) << "not executable";
        EXPECT_TRUE(NWin32::FindProgramOnPath("bin/tool").empty()) << "a name, not a path";
        EXPECT_TRUE(NWin32::FindProgramOnPath("").empty());
    }
    CPathSetting path(":.:rel");
    EXPECT_TRUE(NWin32::FindProgramOnPath("tool").empty()) << "the current folder never counts";
}

TEST_F(WinIniTest, TheMailKeyFollowsTheFileOrTheDesktopsMailCommand)
{
    WriteExecutable(m_folder.Path() / "bin" / "xdg-email");
    NWin32::SetWinIniFile(m_folder.Path() / "win.ini");
    const struct
    {
        const char* what;
        const char* file;
        bool withMailCommand;
        const char* expected;
    } cases[] = {
        {"the file says 0", "[MAIL]\nMAPI=0\n", true, "0"},
        {"the file says 1", "[mail]\nmapi=1\n", false, "1"},
        {"no key, a mail command", "[MAIL]\nOther=2\n", true, "1"},
        {"no key, no mail command", "[MAIL]\n", false, "default"},
        {"no file, a mail command", nullptr, true, "1"},
    };
    for (const auto& c : cases)
    {
        // Each case starts without a file; remove does not fail when there is none, as on the
        // first pass.
        std::filesystem::remove(m_folder.Path() / "win.ini");
        if (c.file != nullptr)
            m_folder.Write("win.ini", c.file);
        // The folder itself holds no xdg-email, only its bin does, so a mail command installed on
        // the machine cannot affect the cases without one.
        CPathSetting path(c.withMailCommand ? (m_folder.Path() / "bin").string() : m_folder.Path().string());
        EXPECT_EQ(ProfileString("MAIL", "MAPI", "default"), c.expected) << c.what;
    }
    // Section and key are asked for in another case than the file writes them, so the match must
    // ignore case.
    m_folder.Write("win.ini", "[Windows]\nDevice=printer\n");
    EXPECT_EQ(ProfileString("windows", "device", ""), "printer");
    EXPECT_EQ(ProfileString("Windows", "Missing", "fallback"), "fallback");
}

TEST_F(WinIniTest, TheFileIsTheTestsTheEnvironmentsOrTheOneBesideTheProgram)
{
    const char* old = std::getenv("VENDRAL_WININI");
    // Copied to a string because the calls below change the variable the pointer belongs to.
    const std::optional<std::string> kept = old ? std::optional<std::string>(old) : std::nullopt;
    ::unsetenv("VENDRAL_WININI");
    EXPECT_EQ(NWin32::WinIniFile().filename(), "win.ini");
    EXPECT_EQ(NWin32::WinIniFile().parent_path(), NWin32::ProgramDirectory());
    ::setenv("VENDRAL_WININI", "/somewhere/else.ini", 1);
    EXPECT_EQ(NWin32::WinIniFile(), "/somewhere/else.ini");
    // The variable is still set here, so this shows that a file set by the test wins over the
    // environment.
    NWin32::SetWinIniFile(m_folder.Path() / "mine.ini");
    EXPECT_EQ(NWin32::WinIniFile(), m_folder.Path() / "mine.ini");
    if (kept)
        ::setenv("VENDRAL_WININI", kept->c_str(), 1);
    else
        ::unsetenv("VENDRAL_WININI");
}
