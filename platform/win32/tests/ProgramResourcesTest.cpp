// The program's string table and version block, and the version calls over them.
#include "LastError.h"
#include "Modules.h"
#include "ProgramResources.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Installs a known set of resources before each test and removes it afterwards. The resources are
// shared by the whole process, so a test may replace them, but TearDown has to clear them.
// m_program holds the path of the running test program, the one file for which the version calls
// find a block.
class ProgramResourcesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NWin32::CProgramResources resources;
        resources.strings[103] = "Sarnoth";
        resources.strings[7] = "a longer text of the table";
        resources.cursors.insert(139);
        // The upper half, 0x0407, is the language and the lower half, 0x04E4, the code page, 1252
        // in decimal. The text paths below use the same eight digits.
        resources.translation = 0x040704E4;
        resources.versionValues["FileDescription"] = "Test program";
        resources.versionValues["FileVersion"] = "1, 0, 2, 4";
        NWin32::SetProgramResources(resources);
        char path[4096];
        ASSERT_GT(GetModuleFileNameA(nullptr, path, sizeof path), 0u);
        m_program = path;
    }
    void TearDown() override { NWin32::ClearProgramResources(); }

    // Fetches the version block in the usual two steps, size first and then the bytes. It returns
    // a value, so only EXPECT checks can be used, and callers have to check for an empty block
    // themselves.
    std::vector<BYTE> Block()
    {
        // Starts at 7 to show that the size call sets it to 0.
        DWORD handle = 7;
        const DWORD size = GetFileVersionInfoSizeA(m_program.c_str(), &handle);
        EXPECT_EQ(0u, handle);
        std::vector<BYTE> block(size);
        EXPECT_TRUE(GetFileVersionInfoA(m_program.c_str(), handle, size, block.data()));
        return block;
    }

    std::string m_program;
};

TEST_F(ProgramResourcesTest, LoadStringCopiesTheTextCutToTheBuffer)
{
    struct SCase
    {
        HINSTANCE instance;
        UINT id;
        int size;
        int result;
        const char* text;
        DWORD error;
    };
    HINSTANCE program = GetModuleHandleA(nullptr);
    // A made-up handle that is neither null nor the program's. It is only compared, and stands for
    // a module without resources.
    HINSTANCE other = reinterpret_cast<HINSTANCE>(0x1234);
    // The size includes the terminator, so 4 yields "Sar" and a result of 3. The error tells the
    // failures apart: id 109 is missing from the program's table, while the other module has no
    // table at all. Both failures still leave an empty string in the buffer.
    const SCase cases[] = {
        {nullptr, 103, 100, 7, "Sarnoth", 0},
        {program, 103, 100, 7, "Sarnoth", 0},
        {program, 103, 4, 3, "Sar", 0},
        {program, 103, 1, 0, "", 0},
        {program, 7, 11, 10, "a longer t", 0},
        {program, 109, 100, 0, "", ERROR_RESOURCE_NAME_NOT_FOUND},
        {other, 103, 100, 0, "", ERROR_RESOURCE_DATA_NOT_FOUND},
    };
    for (const SCase& c : cases)
    {
        char buffer[100];
        // The buffer holds no zero beforehand, so the compared text can end only where LoadStringA
        // put its terminator.
        std::memset(buffer, 'x', sizeof buffer);
        // Cleared for each row, because a successful row expects 0 and would otherwise see the
        // error of an earlier one.
        SetLastError(0);
        EXPECT_EQ(c.result, LoadStringA(c.instance, c.id, buffer, c.size)) << c.id << " " << c.size;
        EXPECT_STREQ(c.text, buffer) << c.id << " " << c.size;
        EXPECT_EQ(c.error, GetLastError()) << c.id << " " << c.size;
    }
    // Windows hands out a pointer into the table for size 0; that form is refused.
    char* pointer = nullptr;
    EXPECT_EQ(0, LoadStringA(nullptr, 103, reinterpret_cast<LPSTR>(&pointer), 0));
    EXPECT_EQ(nullptr, pointer);
}

TEST_F(ProgramResourcesTest, OnlyTheProgramsOwnFileHasAVersionBlock)
{
    CTempFolder folder("version");
    // The file exists, so the failure below comes from its not being the program's own file.
    const std::string other = folder.Write("other.exe", "MZ").string();
    DWORD handle = 0;
    SetLastError(0);
    EXPECT_EQ(0u, GetFileVersionInfoSizeA(other.c_str(), &handle));
    EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND), GetLastError());
    BYTE buffer[512];
    EXPECT_FALSE(GetFileVersionInfoA(other.c_str(), 0, sizeof buffer, buffer));
    EXPECT_EQ(0u, GetFileVersionInfoSizeA(nullptr, &handle));
    EXPECT_EQ(0u, GetFileVersionInfoSizeA((folder.Path() / "missing.exe").c_str(), &handle));

    const DWORD size = GetFileVersionInfoSizeA(m_program.c_str(), &handle);
    ASSERT_GT(size, 0u);
    // One byte less than the block needs, the closest size that must still be refused.
    std::vector<BYTE> small(size - 1);
    SetLastError(0);
    EXPECT_FALSE(GetFileVersionInfoA(m_program.c_str(), 0, size - 1, small.data()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());

    // Without version values the program has no block either.
    NWin32::CProgramResources none;
    // The string table is filled on purpose: strings alone must not produce a version block.
    none.strings[103] = "Sarnoth";
    NWin32::SetProgramResources(none);
    EXPECT_EQ(0u, GetFileVersionInfoSizeA(m_program.c_str(), &handle));
}

TEST_F(ProgramResourcesTest, VerQueryValueFindsTheTranslationAndTheTexts)
{
    // On Windows the returned value points into the block, so the block has to stay alive while
    // value is read.
    std::vector<BYTE> block = Block();
    ASSERT_FALSE(block.empty());
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(4u, length);
    // 0x0407 is stored as 07 04 and 0x04E4 as E4 04. Storing 0x040704E4 as one little-endian
    // number would give E4 04 07 04, with the two words swapped.
    const BYTE* words = static_cast<const BYTE*>(value);
    // Language word first, then the code page, each little-endian.
    EXPECT_EQ(0x07, words[0]);
    EXPECT_EQ(0x04, words[1]);
    EXPECT_EQ(0xE4, words[2]);
    EXPECT_EQ(0x04, words[3]);

    struct SCase
    {
        const char* path;
        const char* text; // null: not found
    };
    // Hex digits and names match in any case. Another language, an unknown name, the root path and
    // an empty path are all not found.
    const SCase cases[] = {
        {"\\StringFileInfo\\040704e4\\FileDescription", "Test program"},
        {"\\StringFileInfo\\040704E4\\fileversion", "1, 0, 2, 4"},
        {"\\StringFileInfo\\040904e4\\FileDescription", nullptr},
        {"\\StringFileInfo\\040704e4\\ProductName", nullptr},
        {"\\", nullptr},
        {"", nullptr},
    };
    for (const SCase& c : cases)
    {
        // Both outputs start with wrong contents, so a failed lookup has to reset them to null and
        // 0 to pass.
        value = reinterpret_cast<void*>(1);
        length = 99;
        const BOOL found = VerQueryValueA(block.data(), c.path, &value, &length);
        EXPECT_EQ(c.text != nullptr, found != FALSE) << c.path;
        if (c.text)
        {
            EXPECT_STREQ(c.text, static_cast<const char*>(value)) << c.path;
            // The length includes the terminator: "Test program" has 12 characters and reports 13.
            EXPECT_EQ(std::strlen(c.text) + 1, length) << c.path;
        }
        else
        {
            EXPECT_EQ(nullptr, value) << c.path;
            EXPECT_EQ(0u, length) << c.path;
        }
    }
}

TEST_F(ProgramResourcesTest, ADamagedBlockOnlyFails)
{
    const std::vector<BYTE> good = Block();
    // The changes below reach byte 15, so the block must be longer than 16 bytes for them to stay
    // inside it.
    ASSERT_GT(good.size(), 16u);
    void* value = nullptr;
    UINT length = 0;
    // A block that claims to be shorter than its entries, or whose first entry runs past its end.
    std::vector<BYTE> shortened = good;
    // Bytes 4 to 7 hold the block's own size, low byte first; here it becomes 20.
    shortened[4] = 20, shortened[5] = 0, shortened[6] = 0, shortened[7] = 0;
    EXPECT_FALSE(VerQueryValueA(shortened.data(), "\\StringFileInfo\\040704e4\\FileVersion", &value, &length));
    std::vector<BYTE> longPath = good;
    // Bytes 12 to 15 become 0x7FFFFFFF, the largest signed 32-bit number, so adding it to an
    // offset in that type would overflow.
    longPath[12] = 0xFF, longPath[13] = 0xFF, longPath[14] = 0xFF, longPath[15] = 0x7F;
    EXPECT_FALSE(VerQueryValueA(longPath.data(), "\\StringFileInfo\\040704e4\\FileVersion", &value, &length));
    std::vector<BYTE> otherMagic = good;
    // One wrong byte at the start is enough to refuse the block, although the rest is intact.
    otherMagic[0] = 'X';
    EXPECT_FALSE(VerQueryValueA(otherMagic.data(), "\\VarFileInfo\\Translation", &value, &length));
    EXPECT_FALSE(VerQueryValueA(nullptr, "\\VarFileInfo\\Translation", &value, &length));
}
} // namespace
