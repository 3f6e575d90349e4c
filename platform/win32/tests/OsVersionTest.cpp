// GetVersionExA, answered from the layer's settings file.
#include "LastError.h"
#include "OsVersion.h"
#include "Registry.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Each test writes its own settings file and points the layer at it, so the answers never come
// from the user's real settings.
class OsVersionTest : public ::testing::Test
{
protected:
    // The file's path is kept by the layer and the folder goes away with the fixture, so the path
    // is cleared for the next test.
    void TearDown() override { NWin32::SetRegistryFile({}); }
    // Setting the path again for each text lets one test go through several settings with the same
    // file name.
    void Settings(const std::string& text) { NWin32::SetRegistryFile(m_folder.Write("registry.ini", text)); }

    CTempFolder m_folder{"osversion"};
};

TEST_F(OsVersionTest, EachRecordIsFilledFromTheSettings)
{
    struct SCase
    {
        // Null means that no file exists at all, as opposed to a file without the section.
        const char* settings;
        DWORD platform;
        DWORD major;
        DWORD minor;
        DWORD build;
        const char* servicePack;
        BYTE productType;
    };
    // Keys that are missing fall back one by one: the last row names no build and still gets 2600.
    // Numbers may be hexadecimal, 0x7CE being 1998; quotes keep the leading space of " A"; and the
    // section is found in any letter case.
    const SCase cases[] = {
        // No file, or no section: Windows XP.
        {nullptr, VER_PLATFORM_WIN32_NT, 5, 1, 2600, "", VER_NT_WORKSTATION},
        {"[HKLM\\Software]\nx=1\n", VER_PLATFORM_WIN32_NT, 5, 1, 2600, "", VER_NT_WORKSTATION},
        {"[Windows Version]\nPlatformId=1\nMajorVersion=4\nMinorVersion=10\nBuildNumber=0x7CE\nCSDVersion=\" A\"\n",
         VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1998, " A", VER_NT_WORKSTATION},
        {"[windows version]\nMajorVersion=4\nMinorVersion=0\nCSDVersion=Service Pack 6\nProductType=3\n",
         VER_PLATFORM_WIN32_NT, 4, 0, 2600, "Service Pack 6", VER_NT_SERVER},
    };
    for (const SCase& c : cases)
    {
        if (c.settings)
            Settings(c.settings);
        else
            NWin32::SetRegistryFile(m_folder.Path() / "missing.ini");
        OSVERSIONINFOEXA extended{};
        // The size has to be set before the call, because it is how the callee tells which of the
        // two records the pointer leads to.
        extended.dwOSVersionInfoSize = sizeof extended;
        ASSERT_TRUE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&extended))) << c.servicePack;
        OSVERSIONINFOA basic{};
        basic.dwOSVersionInfoSize = sizeof basic;
        ASSERT_TRUE(GetVersionExA(&basic));
        // The long record starts with the same fields as the short one, so both can be checked
        // through the short type and must agree.
        for (const OSVERSIONINFOA* info : {reinterpret_cast<const OSVERSIONINFOA*>(&extended),
                                           static_cast<const OSVERSIONINFOA*>(&basic)})
        {
            EXPECT_EQ(c.platform, info->dwPlatformId) << c.servicePack;
            EXPECT_EQ(c.major, info->dwMajorVersion) << c.servicePack;
            EXPECT_EQ(c.minor, info->dwMinorVersion) << c.servicePack;
            EXPECT_EQ(c.build, info->dwBuildNumber) << c.servicePack;
            EXPECT_STREQ(c.servicePack, info->szCSDVersion);
        }
        // The product type exists just in the long record, so it is checked outside the loop.
        EXPECT_EQ(c.productType, extended.wProductType) << c.servicePack;
    }
}

TEST_F(OsVersionTest, ASettingMakesEitherQueryFail)
{
    struct SCase
    {
        const char* settings;
        bool basic;
        bool extended;
    };
    // Each key acts on one record size alone. Programs commonly try the long record first and fall
    // back to the short one, and the first row makes that path reachable.
    const SCase cases[] = {
        {"[Windows Version]\nExtendedFails=1\n", true, false},
        {"[Windows Version]\nBasicFails=1\n", false, true},
        {"[Windows Version]\nBasicFails=1\nExtendedFails=1\n", false, false},
        {"[Windows Version]\nBasicFails=0\nExtendedFails=0\n", true, true},
    };
    for (const SCase& c : cases)
    {
        Settings(c.settings);
        OSVERSIONINFOEXA extended{};
        extended.dwOSVersionInfoSize = sizeof extended;
        OSVERSIONINFOA basic{};
        basic.dwOSVersionInfoSize = sizeof basic;
        SetLastError(0);
        EXPECT_EQ(c.extended, GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&extended)) != FALSE) << c.settings;
        if (!c.extended)
        {
            EXPECT_EQ(static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED), GetLastError());
            // The record was zeroed before, so 0 here shows that a refused query wrote no version
            // into it.
            EXPECT_EQ(0u, extended.dwMajorVersion);
        }
        EXPECT_EQ(c.basic, GetVersionExA(&basic) != FALSE) << c.settings;
    }
}

TEST_F(OsVersionTest, ARecordOfAnotherSizeIsRefused)
{
    OSVERSIONINFOEXA info{};
    // The records are 148 and 156 bytes long. The sizes tried are none at all, one byte below the
    // short record, one between the two, and one byte above the long one, so a mere "large enough"
    // check would fail.
    for (DWORD size : {0u, 147u, 152u, 157u})
    {
        info.dwOSVersionInfoSize = size;
        SetLastError(0);
        EXPECT_FALSE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) << size;
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    }
    EXPECT_FALSE(GetVersionExA(nullptr));
}
} // namespace
