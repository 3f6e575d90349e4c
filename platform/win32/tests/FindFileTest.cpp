/*
 * Runs the FindFirstFileA, FindNextFileA and FindClose sequence over a small folder tree built
 * anew for each test. Most checks go through one helper that walks a whole search and returns
 * sorted names, so they don't depend on the order in which the file system lists entries. The
 * others call the functions directly to look at sizes, the folder attribute and refused handles.
 * Names are given in another letter case and with either separator, since the layer has to map
 * them to the real folders.
 */
#include "FindFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
class FindFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder is named like a file on purpose: "*.cms" has to find it as well. B.CMS does
        // the same for the letter case of the extension.
        fs::create_directories(m_folder.Path() / "Cms" / "Old" / "sub.cms");
        m_folder.Write("Cms/Old/a.cms", "12345");
        m_folder.Write("Cms/Old/B.CMS", "");
        m_folder.Write("Cms/Old/c.txt", "");
        m_folder.Write("top.brq", "");
    }

    // Every name the search yields, sorted (the file system's order is its own).
    static std::vector<std::string> Names(const char* pattern)
    {
        std::vector<std::string> names;
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(pattern, &data);
        // A missing folder and a pattern without matches both end here, so the two look alike to
        // the tests: an empty list.
        if (find == INVALID_HANDLE_VALUE)
            return names;
        // The first call has already filled the record, so it is used before the search is moved
        // on; a plain while loop would lose the first name.
        do
            names.emplace_back(data.cFileName);
        while (FindNextFileA(find, &data));
        EXPECT_NE(FindClose(find), 0);
        // Sorts by byte value, which puts capitals first; the expected lists therefore have
        // "B.CMS" before "a.cms".
        std::sort(names.begin(), names.end());
        return names;
    }

    CCurrentTempFolder m_folder{"find"};
};
} // namespace

TEST_F(FindFileTest, ListsTheMatchingEntriesOfOneFolder)
{
    using List = std::vector<std::string>;
    struct Case
    {
        const char* pattern;
        List names;
    };
    // "*.*" also yields the two dot entries, as on Windows, while "*.cms" doesn't. "?.*" leaves
    // out sub.cms, whose point comes after three characters. A name that ends in a separator has
    // no pattern left and finds nothing.
    const Case cases[] = {
        {"cms\\old\\*.cms", {"B.CMS", "a.cms", "sub.cms"}},
        {"CMS/OLD/*.cms", {"B.CMS", "a.cms", "sub.cms"}},
        {"cms\\old\\?.*", {"..", "B.CMS", "a.cms", "c.txt"}}, // ".." is one character, a point, and more
        {"cms\\old\\*.*", {".", "..", "B.CMS", "a.cms", "c.txt", "sub.cms"}},
        {"*.brq", {"top.brq"}},
        {"cms\\old\\*.wav", {}},
        {"cms\\missing\\*.cms", {}},
        {"cms\\old\\", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(c.pattern), c.names) << c.pattern;
}

TEST_F(FindFileTest, ReportsFoldersAndSizes)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA("cms\\old\\a.cms", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "a.cms");
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // A name without wildcards is a search with one result, so the next step reports the end. The
    // search still has to be closed.
    EXPECT_EQ(FindNextFileA(find, &data), 0);
    EXPECT_NE(FindClose(find), 0);

    find = FindFirstFileA("cms\\old\\sub.*", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_NE(FindClose(find), 0);
}

TEST_F(FindFileTest, RefusesHandlesThatAreNotRunningSearches)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA("*.brq", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_NE(FindClose(find), 0);
    // The handle value is used again after its end, so a running search has to be recognised
    // before its data is touched.
    EXPECT_EQ(FindClose(find), 0) << "a search ends once";
    EXPECT_EQ(FindNextFileA(find, &data), 0);
    EXPECT_EQ(FindClose(INVALID_HANDLE_VALUE), 0);
    EXPECT_EQ(FindFirstFileA(nullptr, &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstFileA("*.brq", nullptr), INVALID_HANDLE_VALUE);
}

// The load menu lists "save\*.brq" while the game writes "Save\<name>.brq": where both folders lie side by side,
// the listing shows what either holds, each name once.
TEST_F(FindFileTest, ListsEveryFolderThatDiffersOnlyInLetterCase)
{
    m_folder.Write("save/early.brq", "");
    m_folder.Write("save/both.brq", "");
    m_folder.Write("Save/game.brq", "");
    m_folder.Write("Save/both.brq", "");
    // "SAVE" matches neither folder exactly, so the merged listing can't depend on one of them
    // being spelled as asked.
    for (const char* pattern : {"save\\*.brq", "Save\\*.brq", "SAVE/*.brq"})
        EXPECT_EQ(Names(pattern), (std::vector<std::string>{"both.brq", "early.brq", "game.brq"})) << pattern;
}
