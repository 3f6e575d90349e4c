/*
 * Checks which names CFileFinder lists for a pattern, from mounted archives and from the disk.
 * Begin looks for the first match and Next for the one after, each telling whether there is one,
 * and GetCurrent gives its name, or an empty string when there is none. A test that calls Mount
 * runs in archive mode, where loose files do not count; the others search the disk.
 */
#include "FileFinder.h"

#include "ArchiveFixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using Names = std::vector<std::string>;

// Begin already stands on the first match, so the name is taken before Next moves on.
Names FindAll(CFileFinder& finder, const char* pattern)
{
    Names names;
    bool more = finder.Begin(pattern);
    while (more)
    {
        names.push_back(finder.GetCurrent());
        more = finder.Next();
    }
    return names;
}
} // namespace

class FileFinderTest : public ArchiveFixture
{
};

TEST_F(FileFinderTest, ArchiveModeListsMatchingEntriesInByteOrder)
{
    Mount({
        {"cms/global/b.cms", "b"},
        {"cms/globalx.cms", "beside the folder"},
        {"cms/global/a.cms", "a"},
        {"cms/global/Z.CMS", "upper case"},
        {"cms/global/a.txt", "other extension"},
        {"cms/tavern/t.cms", "other folder"},
        {"cms/global/deep/d.cms", "below the folder"},
    });
    // Loose files are not consulted while a container is mounted.
    WriteFile("cms/global/loose.cms", "on disk");
    struct Case
    {
        const char* pattern;
        Names names;
    };
    const Case cases[] = {
        {"cms\\global\\*.cms",
         {"cms\\global\\Z.CMS", "cms\\global\\a.cms", "cms\\global\\b.cms", "cms\\global\\deep\\d.cms"}},
        {"cms/global/*.cms",
         {"cms\\global\\Z.CMS", "cms\\global\\a.cms", "cms\\global\\b.cms", "cms\\global\\deep\\d.cms"}},
        {"CMS\\GLOBAL\\?.cms", {"cms\\global\\Z.CMS", "cms\\global\\a.cms", "cms\\global\\b.cms"}},
        {"cms\\tavern\\*.cms", {"cms\\tavern\\t.cms"}},
        {"cms\\*.cms",
         {"cms\\global\\Z.CMS", "cms\\global\\a.cms", "cms\\global\\b.cms", "cms\\global\\deep\\d.cms",
          "cms\\globalx.cms", "cms\\tavern\\t.cms"}},
        {"cms\\old\\*.cms", {}},
        {"*.brq", {}},
    };
    // One finder serves all cases, so each Begin must also start afresh after a finished search.
    CFileFinder finder;
    for (const Case& c : cases)
        EXPECT_EQ(FindAll(finder, c.pattern), c.names) << c.pattern;
}

TEST_F(FileFinderTest, ArchiveModeSortsWhateverTheArchiveOrder)
{
    Mount({{"m/b.cms", "1"}, {"m/a.cms", "2"}, {"m/c.cms", "3"}});
    CFileFinder finder;
    EXPECT_EQ(FindAll(finder, "m\\*.cms"), (Names{"m\\a.cms", "m\\b.cms", "m\\c.cms"}));
    EXPECT_FALSE(finder.Next()) << "the end stays the end";
    EXPECT_EQ(finder.GetCurrent(), "");
}

// A name that the main archive and a patch both hold is listed for each of them, the equals side by side.
TEST_F(FileFinderTest, ArchiveModeKeepsEqualNamesOfSeveralArchives)
{
    Mount({{"m/b.cms", "main b"}, {"m/a.cms", "main a"}});
    WriteStoredZip("spatch0.cpr", {{"m/a.cms", "patched a"}, {"m/c.cms", "patch c"}});
    ASSERT_EQ(arc_AppendArchive(m_application.GetArchive(), "spatch0.cpr"), 1);
    CFileFinder finder;
    EXPECT_EQ(FindAll(finder, "m\\*.cms"), (Names{"m\\a.cms", "m\\a.cms", "m\\b.cms", "m\\c.cms"}));
}

TEST_F(FileFinderTest, AnEmptyArchiveFindsNothing)
{
    // Mounting an archive without entries is enough for archive mode, so the file written next
    // must not be found.
    Mount({});
    WriteFile("cms/old/a.cms", "on disk");
    CFileFinder finder;
    EXPECT_FALSE(finder.Begin("cms\\old\\*.cms")) << "the disk is not consulted in archive mode";
    EXPECT_EQ(finder.GetCurrent(), "");
}

TEST_F(FileFinderTest, FolderModeListsTheDiskWithThePatternsFolder)
{
    WriteFile("cms/old/a.cms", "a");
    WriteFile("cms/old/B.CMS", "b");
    WriteFile("cms/old/c.txt", "c");
    WriteFile("x.brq", "save");
    struct Case
    {
        const char* pattern;
        Names names;
    };
    // The folder is given back just as the pattern spells it, slashes and case included, while the
    // file name keeps its spelling on disk: CMS\Old\*.CMS gives CMS\Old\a.cms.
    const Case cases[] = {
        {"cms\\old\\*.cms", {"cms\\old\\B.CMS", "cms\\old\\a.cms"}},
        {"CMS\\Old\\*.CMS", {"CMS\\Old\\B.CMS", "CMS\\Old\\a.cms"}},
        {"cms/old/*.cms", {"cms/old/B.CMS", "cms/old/a.cms"}},
        {"*.brq", {"x.brq"}},
        {"cms\\old\\*.wav", {}},
        {"cms\\missing\\*.cms", {}},
    };
    CFileFinder finder;
    for (const Case& c : cases)
    {
        Names names = FindAll(finder, c.pattern);
        std::sort(names.begin(), names.end()); // the file system has its own order
        EXPECT_EQ(names, c.names) << c.pattern;
    }
}

TEST_F(FileFinderTest, ResetEndsASearch)
{
    WriteFile("cms/old/a.cms", "a");
    CFileFinder finder;
    // The search stands on its only match here, so the empty name and the failing Next below come
    // from Reset and not from reaching the end.
    ASSERT_TRUE(finder.Begin("cms\\old\\*.cms"));
    finder.Reset();
    EXPECT_EQ(finder.GetCurrent(), "");
    EXPECT_FALSE(finder.Next());
    ASSERT_TRUE(finder.Begin("cms\\old\\*.cms")) << "a finder begins again after a reset";
    EXPECT_EQ(finder.GetCurrent(), "cms\\old\\a.cms");
}
