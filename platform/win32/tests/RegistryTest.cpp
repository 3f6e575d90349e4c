/*
 * Checks the read-only registry calls, which answer from a settings file in ini form. The fixture
 * writes that file to a temporary folder and names it as the registry before a test opens a key.
 * Sections are key paths below a root, and the values under them are numbers when written as
 * "dword:", otherwise texts. The tests follow the usual path of opening a key, querying a value
 * and closing the key, then cover failures and the choice of the file.
 */
#include "Registry.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
const char kSettings[] = "; the layer's registry for the tests\n"
                         "[HKCU\\Software\\Keltrim\\Gantrova]\n"
                         "CpuType=dword:00000003\n"
                         "Big=dword:FFFFFFFE\n"
                         "Name=Gantrova Engine\n"
                         "Quoted=\"  dword:1  \"\n"
                         "Broken=dword:zz\n"
                         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Keltrim\\Gantrova]\n"
                         "ShowDetailedExceptions=dword:1\n"
                         "[HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\DXDIAG.EXE]\n"
                         "@=/usr/bin/dxdiag\n";

class RegistryTest : public ::testing::Test
{
protected:
    RegistryTest() : m_folder("registry") { NWin32::SetRegistryFile(m_folder.Write("registry.ini", kSettings)); }
    // Closes the keys while the registry file is still set, then drops the file. The temporary
    // folder goes last, since members are destroyed after this body.
    ~RegistryTest() override
    {
        for (HKEY key : m_open)
            RegCloseKey(key);
        NWin32::SetRegistryFile({});
    }

    // Opens a key for reading and notes it in m_open, so the fixture closes it even when a test
    // stops at an ASSERT. On failure it returns null, which the caller has to check before using
    // the key.
    HKEY Open(HKEY root, const char* path)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExA(root, path, 0, KEY_READ, &key), ERROR_SUCCESS) << path;
        if (key != nullptr)
            m_open.push_back(key);
        return key;
    }

    CTempFolder m_folder;
    std::vector<HKEY> m_open;
};
} // namespace

TEST(RegistryConstants, HaveSdkValues)
{
    // The predefined roots are 32-bit values extended with their sign, so 0x80000001 becomes
    // 0xFFFFFFFF80000001 in a 64-bit handle.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(HKEY_CURRENT_USER), 0xFFFFFFFF80000001u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(HKEY_LOCAL_MACHINE), 0xFFFFFFFF80000002u);
    EXPECT_EQ(KEY_READ, 0x20019u);
    EXPECT_EQ(REG_SZ, 1u);
    EXPECT_EQ(REG_DWORD, 4u);
}

TEST_F(RegistryTest, ReadsDwordValues)
{
    struct SCase
    {
        HKEY root;
        const char* key;
        const char* value;
        DWORD expected;
    };
    // Key paths match in any case and with either separator, and the file may name a root in its
    // short or long form. 0xFFFFFFFE has the top bit set, so it would not survive being read as a
    // positive signed number.
    const SCase cases[] = {
        {HKEY_CURRENT_USER, "Software\\Keltrim\\Gantrova", "CpuType", 3},
        {HKEY_CURRENT_USER, "software\\KELTRIM\\gantrova", "cputype", 3},
        {HKEY_CURRENT_USER, "Software/Keltrim/Gantrova", "Big", 0xFFFFFFFEu},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\Keltrim\\Gantrova", "ShowDetailedExceptions", 1},
    };
    for (const SCase& c : cases)
    {
        HKEY key = Open(c.root, c.key);
        ASSERT_NE(key, nullptr);
        BYTE data[4] = {};
        DWORD size = sizeof data;
        DWORD type = 0;
        ASSERT_EQ(RegQueryValueExA(key, c.value, nullptr, &type, data, &size), ERROR_SUCCESS) << c.value;
        EXPECT_EQ(type, REG_DWORD);
        EXPECT_EQ(size, 4u);
        // The bytes come low byte first: 0xFFFFFFFE arrives as FE FF FF FF. The last byte is cast
        // before the shift because a plain int cannot hold 0xFF << 24.
        const DWORD value = data[0] | data[1] << 8 | data[2] << 16 | static_cast<DWORD>(data[3]) << 24;
        EXPECT_EQ(value, c.expected) << c.value;
    }
}

TEST_F(RegistryTest, ReadsStringValues)
{
    HKEY key = Open(HKEY_CURRENT_USER, "Software\\Keltrim\\Gantrova");
    char data[64];
    DWORD size = sizeof data;
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, reinterpret_cast<LPBYTE>(data), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_STREQ(data, "Gantrova Engine");
    // 15 characters and the terminator.
    EXPECT_EQ(size, 16u);

    // A quoted text stays a text, blanks and all.
    size = sizeof data;
    ASSERT_EQ(RegQueryValueExA(key, "Quoted", nullptr, &type, reinterpret_cast<LPBYTE>(data), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // The quotes keep both the blanks and the word "dword:" from being interpreted, so the type is
    // text and not a number.
    EXPECT_STREQ(data, "  dword:1  ");

    // The default value, by a null or an empty name.
    HKEY dxdiag = Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\DXDIAG.EXE");
    for (const char* name : {static_cast<const char*>(nullptr), ""})
    {
        // The call overwrites size with the length of the value, so it has to be set to the
        // buffer's size again before each query.
        size = sizeof data;
        ASSERT_EQ(RegQueryValueExA(dxdiag, name, nullptr, &type, reinterpret_cast<LPBYTE>(data), &size), ERROR_SUCCESS);
        EXPECT_STREQ(data, "/usr/bin/dxdiag");
    }
}

TEST_F(RegistryTest, ReportsSizesAndShortBuffers)
{
    HKEY key = Open(HKEY_CURRENT_USER, "Software\\Keltrim\\Gantrova");
    DWORD size = 0;
    // A null buffer only asks for the size, which includes the terminator.
    ASSERT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 16u);

    char small[4] = {'x', 'x', 'x', 'x'};
    size = sizeof small;
    // A buffer that is too short is left untouched, and size reports the 16 bytes needed instead
    // of the 4 offered.
    EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, reinterpret_cast<LPBYTE>(small), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(std::memcmp(small, "xxxx", 4), 0);

    BYTE data[4];
    // A buffer without a size is refused, since its length cannot be known.
    EXPECT_EQ(RegQueryValueExA(key, "CpuType", nullptr, nullptr, data, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, MissingKeysAndValues)
{
    // Starts non-null so that the failed open has to set it to null.
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Keltrim\\Other", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", 0, KEY_READ, &key),
        ERROR_FILE_NOT_FOUND);
    // Nothing below the deepest key that the file names.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Keltrim\\Gantrova\\Deeper", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);

    HKEY gantrova = Open(HKEY_CURRENT_USER, "Software\\Keltrim\\Gantrova");
    DWORD size = 4;
    BYTE data[4];
    EXPECT_EQ(RegQueryValueExA(gantrova, "NoSuchValue", nullptr, nullptr, data, &size), ERROR_FILE_NOT_FOUND);
    // The value exists but "zz" is no hex number, so the error differs from the one for a missing
    // value.
    EXPECT_EQ(RegQueryValueExA(gantrova, "Broken", nullptr, nullptr, data, &size), ERROR_INVALID_DATA);
}

TEST_F(RegistryTest, ParentKeysAndRelativeOpens)
{
    // A key that only has subkeys in the file exists, without values.
    HKEY keltrim = Open(HKEY_CURRENT_USER, "Software\\Keltrim");
    ASSERT_NE(keltrim, nullptr);
    DWORD size = 4;
    BYTE data[4];
    EXPECT_EQ(RegQueryValueExA(keltrim, "CpuType", nullptr, nullptr, data, &size), ERROR_FILE_NOT_FOUND);

    // Opens relative to a key already open instead of a root; the two parts together name the
    // section that holds CpuType.
    HKEY gantrova = Open(keltrim, "Gantrova");
    ASSERT_NE(gantrova, nullptr);
    EXPECT_EQ(RegQueryValueExA(gantrova, "CpuType", nullptr, nullptr, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(data[0], 3);
}

TEST_F(RegistryTest, NothingOpensForWriting)
{
    constexpr REGSAM KEY_SET_VALUE = 0x0002;
    HKEY key = nullptr;
    // The same key opens with KEY_READ alone in the tests above, so the refusal comes from the
    // added write right.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Keltrim\\Gantrova", 0, KEY_READ | KEY_SET_VALUE, &key),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(key, nullptr);
}

TEST_F(RegistryTest, MissingSettingsFileHoldsNoKeys)
{
    // Replaces the file set by the fixture. A file that does not exist acts as an empty registry,
    // so the open reports a missing key and no other error.
    NWin32::SetRegistryFile(m_folder.Path() / "none.ini");
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Keltrim\\Gantrova", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, SettingsFileChoice)
{
    // An empty path drops the file set by the fixture, so that the environment variable decides.
    NWin32::SetRegistryFile({});
    const char* old = std::getenv("VENDRAL_REGISTRY");
    // The text is copied because setenv and unsetenv may invalidate the pointer from getenv.
    // Afterwards old only tells whether the variable was set.
    const std::string saved = old != nullptr ? old : "";
    ::setenv("VENDRAL_REGISTRY", "/somewhere/registry.ini", 1);
    EXPECT_EQ(NWin32::RegistryFile(), std::filesystem::path("/somewhere/registry.ini"));
    ::unsetenv("VENDRAL_REGISTRY");
    // Only the file name is compared; the default folder is left open.
    EXPECT_EQ(NWin32::RegistryFile().filename(), "registry.ini");
    // If the variable was not set before, the unsetenv above has already restored that state.
    if (old != nullptr)
        ::setenv("VENDRAL_REGISTRY", saved.c_str(), 1);
}
