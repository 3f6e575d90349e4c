/*
 * Checks the calls that name and create temporary files and folders. Each test works in its own
 * folder, and where the call finds the place itself, TMPDIR is pointed there for the length of the
 * test.
 */
#include "TempFiles.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

TEST(TempFilesTest, TempPathEndsInASeparatorAndReportsTheSizeItNeeds)
{
    CTempFolder folder("temppath");
    CTempDirSetting setting(folder.Path().string());
    const std::string expected = folder.Path().string() + "/";

    char small[4] = "abc";
    // When the buffer is too small, the result is the size needed with the terminator, and the
    // buffer stays as it was. On success the terminator is not counted: a path of 7 characters
    // gives 8 here and 7 below.
    EXPECT_EQ(expected.size() + 1, GetTempPathA(sizeof small, small));
    EXPECT_STREQ("abc", small);

    char path[MAX_PATH];
    EXPECT_EQ(expected.size(), GetTempPathA(sizeof path, path));
    EXPECT_EQ(expected, path);
}

TEST(TempFilesTest, EachCallCreatesItsOwnFile)
{
    CTempFolder folder("tempfile");
    char first[MAX_PATH], second[MAX_PATH];
    const std::string dir = folder.Path().string() + "/";
    // The number 0 asks for a unique name, and the file is created at once, so the second call
    // cannot get the same one.
    ASSERT_NE(0u, GetTempFileNameA(dir.c_str(), "vyrxyz", 0, first));
    ASSERT_NE(0u, GetTempFileNameA(dir.c_str(), "vyrxyz", 0, second));
    EXPECT_NE(std::string(first), std::string(second));
    for (const char* name : {first, second})
    {
        EXPECT_TRUE(fs::is_regular_file(name)) << name;
        EXPECT_EQ(0u, fs::file_size(name));
        const std::string file = fs::path(name).filename().string();
        EXPECT_EQ(0u, file.rfind("vyr", 0)) << file;
        // Only three characters of the prefix count: "vyr", six unique ones, ".tmp".
        EXPECT_EQ(13u, file.size()) << file;
        EXPECT_EQ(".tmp", file.substr(file.size() - 4)) << file;
        EXPECT_EQ(fs::path(name).parent_path(), folder.Path());
    }
}

TEST(TempFilesTest, GivenNumberOnlyFormsTheName)
{
    CTempFolder folder("tempnumber");
    char name[MAX_PATH];
    const std::string dir = folder.Path().string();
    // Any other number is returned as it is and written into the name in upper-case hexadecimal.
    // No file is created, and the missing separator after the folder is added.
    EXPECT_EQ(0x1A2Bu, GetTempFileNameA(dir.c_str(), "vyr", 0x1A2B, name));
    EXPECT_EQ(dir + "/vyr1A2B.tmp", name);
    EXPECT_FALSE(fs::exists(name));
}

TEST(TempFilesTest, MissingFolderGivesNoFile)
{
    CTempFolder folder("tempmissing");
    char name[MAX_PATH] = "unchanged";
    const std::string dir = (folder.Path() / "absent").string() + "/";
    EXPECT_EQ(0u, GetTempFileNameA(dir.c_str(), "vyr", 0, name));
    EXPECT_STREQ("unchanged", name);
}

TEST(TempFilesTest, APrivateFolderIsNewAndOnlyItsOwnerMayEnterIt)
{
    CTempFolder folder("privatefolder");
    CTempDirSetting setting(folder.Path().string());
    const fs::path first = NWin32::CreatePrivateTempFolder();
    const fs::path second = NWin32::CreatePrivateTempFolder();
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), folder.Path());
    // Only the permission bits are compared: read, write and enter for the owner, nothing for the
    // group or others.
    EXPECT_EQ(fs::status(first).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(first));

    // This setting ends before the outer one, so TMPDIR is put back in reverse order. A missing
    // place gives an empty path, not an exception.
    CTempDirSetting missing((folder.Path() / "no such folder").string());
    EXPECT_TRUE(NWin32::CreatePrivateTempFolder().empty());
}
