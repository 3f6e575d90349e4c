/*
 * Exercises the archive library through its C interface, on small zip files that libzip writes
 * into a temporary folder. The fixture gives each test an empty container and collects the
 * library's log lines, so a test can clear the log, provoke a refusal and count what was reported.
 * Where only the content matters, MapText turns a mapping into a string and gives it back at once;
 * tests of counting and lifetime call the mapping functions themselves. The later tests damage
 * archive bytes or forge the sizes in the headers, then expect a refusal instead of data.
 */
#include "Archiver.h"
#include "ArchiveContents.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// GCC names the address sanitizer with a macro, clang as a feature.
#if defined(__SANITIZE_ADDRESS__)
#define VENDRAL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature is asked in an #if of its own, because a compiler without __has_feature could not
// parse the call on the #elif line.
#define VENDRAL_ADDRESS_SANITIZER 1
#endif
#endif
using NArchiveContents::Enumerate;
using NArchiveContents::MapText;

namespace
{
// One entry to write. A name that ends in '/' makes a folder entry, and its content is then
// ignored.
struct SFixtureEntry
{
    std::string name;
    std::string content;
};

// Fixture archives come from libzip's writer; compressed entries are deflated, the others stored.
void MakeZip(const fs::path& path, const std::vector<SFixtureEntry>& entries, bool compress = true)
{
    // An ASSERT that fails in here leaves only this helper; the calling test runs on and fails at
    // its own next check.
    int error = 0;
    // ZIP_TRUNCATE starts from an empty archive even when the name exists, so no old entries mix
    // with the new ones.
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const SFixtureEntry& e : entries)
    {
        // The test for an empty name comes first because back() on an empty string is undefined.
        if (!e.name.empty() && e.name.back() == '/')
        {
            ASSERT_GE(zip_dir_add(zip, e.name.c_str(), ZIP_FL_ENC_RAW), 0);
            continue;
        }
        // zip_source_buffer does not copy: the text must live until zip_close, which the entries vector does.
        zip_source_t* src = zip_source_buffer(zip, e.content.data(), e.content.size(), 0);
        ASSERT_NE(src, nullptr);
        const zip_int64_t index = zip_file_add(zip, e.name.c_str(), src, ZIP_FL_ENC_RAW);
        ASSERT_GE(index, 0);
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    // libzip reads the sources and writes the file in zip_close, so trouble with either shows up
    // here and not at the calls above.
    ASSERT_EQ(zip_close(zip), 0);
}

// gtest builds a new fixture object for each test, so log, container and folder start fresh every
// time.
class ArchiverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NArchive::SetLogSink([this](const std::string& line) { m_log.push_back(line); });
        m_container = arc_CreateContainerEx("Sarnoth", 4);
        ASSERT_NE(m_container, nullptr);
    }
    void TearDown() override
    {
        // Null when a test released the container itself and cleared the pointer; releasing null
        // does nothing.
        arc_ReleaseContainer(m_container);
        // The sink is global to the library and captures this fixture, so it must be gone before
        // m_log is destroyed. It goes after the container, so that a line logged during the
        // release still has a place to land.
        NArchive::SetLogSink(nullptr);
    }

    ArcContainer* m_container = nullptr;
    // The library's lines since the last clear. Tests clear it just before the call whose lines
    // they count.
    std::vector<std::string> m_log;
    // A member, so it outlives TearDown: the files are still there while the container is
    // released.
    CCurrentTempFolder m_folder{"arc"};
};
} // namespace

// The patch spells the shared name with another case and separator, so overriding has to work on
// the folded name. The entries that only one archive holds show that a patch hides single names
// and not the whole earlier archive.
TEST_F(ArchiverTest, LaterArchivesWinForTheSameName)
{
    MakeZip("smain.cpr", {{"data/a.txt", "main a"}, {"data/b.txt", "main b"}});
    MakeZip("spatch0.cpr", {{"Data\\A.TXT", "patch a"}, {"data/c.txt", "patch c"}});
    ASSERT_EQ(arc_AppendArchive(m_container, "smain.cpr"), 1);
    ASSERT_EQ(arc_AppendArchive(m_container, "spatch0.cpr"), 1);
    EXPECT_EQ(MapText(m_container, "data/a.txt"), "patch a");
    EXPECT_EQ(MapText(m_container, "data/b.txt"), "main b");
    EXPECT_EQ(MapText(m_container, "data/c.txt"), "patch c");

    // The other order of appending makes the main archive the later one.
    ArcContainer* reversed = arc_CreateContainerEx("Sarnoth", 4);
    ASSERT_EQ(arc_AppendArchive(reversed, "spatch0.cpr"), 1);
    ASSERT_EQ(arc_AppendArchive(reversed, "smain.cpr"), 1);
    EXPECT_EQ(MapText(reversed, "data/a.txt"), "main a");
    arc_ReleaseContainer(reversed);
}

TEST_F(ArchiverTest, NamesMatchWhateverTheCaseAndSeparator)
{
    // One entry is stored with '/' and the other with '\', so the folding is tested on the
    // archive's names as well as on the names asked for.
    MakeZip("smain.cpr", {{"Scripts/Menu.ini", "menu"}, {"sfx\\nomoney.wav", "wav"}});
    ASSERT_EQ(arc_AppendArchive(m_container, "smain.cpr"), 1);
    struct Case
    {
        const char* name;
        const char* text;
    };
    // Both ".\scripts\.\menu.ini" and "scripts//menu.ini" come down to scripts/menu.ini once the
    // "." and empty parts are dropped. The misses rule out looser matching: "scripts/menu.in" is
    // only a prefix, "menu.ini" only the last part, and "scripts" only a folder.
    const Case cases[] = {
        {"Scripts/Menu.ini", "menu"},
        {"scripts\\menu.ini", "menu"},
        {"./SCRIPTS/MENU.INI", "menu"},
        {".\\scripts\\.\\menu.ini", "menu"},
        {"scripts//menu.ini", "menu"},
        {"Sfx\\nomoney.wav", "wav"},
        {"sfx/NoMoney.WAV", "wav"},
        {"scripts/menu.in", "<none>"},
        {"menu.ini", "<none>"},
        {"scripts", "<none>"},
        {"", "<none>"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(MapText(m_container, c.name), c.text) << c.name;
        // Exists has to agree with mapping for every spelling, hits and misses alike.
        EXPECT_EQ(arc_Exists(m_container, c.name) != 0, std::string(c.text) != "<none>") << c.name;
    }
}

TEST_F(ArchiverTest, NamesNoArchiveHoldsComeFromTheDisk)
{
    MakeZip("smain.cpr", {{"data/a.txt", "archived a"}});
    ASSERT_EQ(arc_AppendArchive(m_container, "smain.cpr"), 1);
    // Written with capitals and asked for in other cases below: the disk lookup ignores case as
    // the archive lookup does.
    m_folder.Write("Save/Game1.brq", "saved game");
    m_folder.Write("data/a.txt", "loose a");

    EXPECT_EQ(MapText(m_container, "save\\game1.brq"), "saved game");
    // The percent signs are plain characters of a name that no file has.
    EXPECT_EQ(MapText(m_container, "Save/%s%s"), "<none>");
    EXPECT_EQ(MapText(m_container, "data/a.txt"), "archived a") << "the archive wins over a loose file";
    EXPECT_NE(arc_Exists(m_container, "SAVE/GAME1.BRQ"), 0);
    EXPECT_EQ(arc_Exists(m_container, "Save"), 0) << "a folder is not a file";

    // Without a container only the disk is read.
    EXPECT_EQ(MapText(nullptr, "data/a.txt"), "loose a");
    EXPECT_EQ(MapText(nullptr, "save/game1.brq"), "saved game");
    // With the loose file gone the name is not found, although smain.cpr still holds it: a null
    // container sees no archive, not even one mounted elsewhere.
    fs::remove("data/a.txt");
    EXPECT_EQ(MapText(nullptr, "data/a.txt"), "<none>");
    EXPECT_EQ(arc_Exists(nullptr, "data/a.txt"), 0);
}

TEST_F(ArchiverTest, MappingsAreCountedPerNameAndFreedOnTheLastRelease)
{
    m_folder.Write("data/town.ini", "first");
    const void* first = nullptr;
    const void* second = nullptr;
    std::uint32_t size = 0;
    const char* name1 = arc_CreateMemMapped(m_container, "data/town.ini", &first, &size);
    ASSERT_NE(name1, nullptr);
    // Rewriting the file between the two maps makes the text tell whether the image was shared or
    // read again.
    m_folder.Write("data/town.ini", "changed on disk");
    const char* name2 = arc_CreateMemMapped(m_container, "DATA\\TOWN.INI", &second, &size);
    ASSERT_NE(name2, nullptr);
    EXPECT_EQ(first, second) << "a second map of the same name shares the first image";
    EXPECT_EQ(std::string(static_cast<const char*>(second), size), "first");

    // The two maps made the count 2 and this release leaves 1. MapText then goes up to 2 and back
    // to 1, so it still sees the old image; the next release reaches 0.
    EXPECT_EQ(arc_ReleaseMemMapped(m_container, name1), 1);
    EXPECT_EQ(std::string(static_cast<const char*>(first), 5), "first") << "one count is still held";
    EXPECT_EQ(MapText(m_container, "data/town.ini"), "first");
    EXPECT_EQ(arc_ReleaseMemMapped(m_container, "data/town.ini"), 1);
    EXPECT_EQ(arc_ReleaseMemMapped(m_container, "data/town.ini"), 0) << "nothing is mapped any more";
    // With no count left, mapping reads the disk anew, and so the new text appears.
    EXPECT_EQ(MapText(m_container, "data/town.ini"), "changed on disk") << "the last release freed the image";
    EXPECT_EQ(arc_ReleaseMemMapped(m_container, "never/mapped.txt"), 0);
}

TEST_F(ArchiverTest, ArchiveEntriesMapOnceAndReturnTheArchiveSpelling)
{
    MakeZip("smain.cpr", {{"Towns/Stadtplatz01.tow", std::string(5000, 'x')}});
    ASSERT_EQ(arc_AppendArchive(m_container, "smain.cpr"), 1);
    const void* a = nullptr;
    const void* b = nullptr;
    std::uint32_t sizeA = 0, sizeB = 0;
    const char* nameA = arc_CreateMemMapped(m_container, "towns\\stadtplatz01.tow", &a, &sizeA);
    const char* nameB = arc_CreateMemMapped(m_container, "TOWNS/STADTPLATZ01.TOW", &b, &sizeB);
    ASSERT_NE(nameA, nullptr);
    EXPECT_STREQ(nameA, "Towns\\Stadtplatz01.tow");
    // Compares the pointers, not the text: both maps hand out the one name stored with the
    // mapping.
    EXPECT_EQ(nameA, nameB);
    EXPECT_EQ(a, b);
    EXPECT_EQ(sizeA, 5000u);
    const std::string copied = nameA; // the name text goes with the last release
    EXPECT_EQ(arc_ReleaseMemMapped(m_container, nameA), 1);
    EXPECT_EQ(arc_ReleaseMemMapped(m_container, nameB), 1);
    EXPECT_EQ(arc_ReleaseMemMapped(m_container, copied.c_str()), 0);
}

TEST_F(ArchiverTest, MappedNameGivesTheMappingsTextWithoutCounting)
{
    MakeZip("smain.cpr", {{"Ships/Hull.3do", "hull"}});
    ASSERT_EQ(arc_AppendArchive(m_container, "smain.cpr"), 1);
    // An archive holding the entry is not enough; a name has a text here only while it is mapped.
    EXPECT_EQ(nullptr, arc_MappedName(m_container, "ships/hull.3do"));
    const void* data = nullptr;
    std::uint32_t size = 0;
    const char* mapped = arc_CreateMemMapped(m_container, "ships/hull.3do", &data, &size);
    ASSERT_NE(nullptr, mapped);
    EXPECT_EQ(mapped, arc_MappedName(m_container, "SHIPS\\HULL.3DO"));
    // The returned text works as a key too, though its case and '\' differ from the name that was
    // mapped.
    EXPECT_EQ(mapped, arc_MappedName(m_container, mapped));
    EXPECT_EQ(nullptr, arc_MappedName(m_container, "ships/mast.3do"));
    EXPECT_EQ(nullptr, arc_MappedName(m_container, nullptr));
    // Asking counted nothing: the one release frees the image.
    EXPECT_EQ(1, arc_ReleaseMemMapped(m_container, mapped));
    EXPECT_EQ(nullptr, arc_MappedName(m_container, "ships/hull.3do"));
}

TEST_F(ArchiverTest, StoredAndDeflatedEntriesReadTheSame)
{
    // The 2000 different lines make 18890 bytes, so a piece lost, repeated or misplaced while
    // inflating would change the text.
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "line " + std::to_string(i) + "\n";
    MakeZip("stored.cpr", {{"a.txt", text}}, false);
    MakeZip("deflated.cpr", {{"b.txt", text}}, true);
    ASSERT_EQ(arc_AppendArchive(m_container, "stored.cpr"), 1);
    ASSERT_EQ(arc_AppendArchive(m_container, "deflated.cpr"), 1);
    EXPECT_LT(fs::file_size("deflated.cpr"), text.size()) << "the fixture really is compressed";
    EXPECT_EQ(MapText(m_container, "a.txt"), text);
    EXPECT_EQ(MapText(m_container, "b.txt"), text);
}

TEST_F(ArchiverTest, FilesReadInChunksAndOutliveTheContainer)
{
    MakeZip("smain.cpr", {{"video/intro.qvm", "0123456789"}});
    ASSERT_EQ(arc_AppendArchive(m_container, "smain.cpr"), 1);
    ArcFile* file = arc_CreateFile(m_container, "Video\\Intro.qvm");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(arc_FileLength(file), 10u);
    char buffer[8] = {};
    EXPECT_EQ(arc_Read(file, buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // The open file must keep its data and its read position, 4, without the container.
    arc_ReleaseContainer(m_container);
    // Cleared so that TearDown does not release the same container a second time.
    m_container = nullptr;
    // Of the 10 bytes 4 are read, so a request for 8 gets the 6 that are left.
    EXPECT_EQ(arc_Read(file, buffer, 8), 6u);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(arc_Read(file, buffer, 8), 0u) << "nothing is left";
    arc_ReleaseFile(file);

    // A null container looks only on the disk, and the folder has no such loose file.
    EXPECT_EQ(arc_CreateFile(nullptr, "video/intro.qvm"), nullptr);
    EXPECT_EQ(arc_Read(nullptr, buffer, 8), 0u);
    EXPECT_EQ(arc_FileLength(nullptr), 0u);
    arc_ReleaseFile(nullptr);
}

// The file finder sorts the names itself and keeps equal names, each after its equals: the listing has every
// entry of every archive.
TEST_F(ArchiverTest, EnumerationListsEveryEntryOfEveryArchiveInOrder)
{
    // b.txt stands before a.txt, so a listing that sorted the names would fail.
    MakeZip("smain.cpr", {{"maps/", ""}, {"maps/1600.gmf", "1600"}, {"b.txt", "b"}, {"a.txt", "a"}});
    MakeZip("spatch0.cpr", {{"A.TXT", "A"}, {"cms/global/x.cms", "x"}, {"./d.txt", "d"}});
    ArcContainer* none = nullptr;
    EXPECT_TRUE(Enumerate(m_container).empty());
    EXPECT_TRUE(Enumerate(none).empty());
    ASSERT_EQ(arc_AppendArchive(m_container, "smain.cpr"), 1);
    ASSERT_EQ(arc_AppendArchive(m_container, "spatch0.cpr"), 1);
    // The folder entry "maps/" is not listed and "./d.txt" has lost its prefix. Both a.txt and
    // A.TXT appear, although a lookup of that name finds only the later one.
    const std::vector<std::string> expected = {"maps\\1600.gmf",     "b.txt", "a.txt", "A.TXT",
                                               "cms\\global\\x.cms", "d.txt"};
    EXPECT_EQ(Enumerate(m_container), expected);
}

TEST_F(ArchiverTest, BadArchivesAreRefusedAndLeaveTheOthersAlone)
{
    MakeZip("smain.cpr", {{"data/a.txt", "main a"}});
    MakeZip("good.zip", {{"data/a.txt", "should not win"}, {"data/b.txt", "nor be seen"}});
    const std::string good = m_folder.Read("good.zip");
    std::string damagedDirectory = good;
    // "PK\x01\x02" opens a header of the zip's central directory, the list of entries behind the
    // data. Spoiling its third byte leaves the local headers and the end record whole, so only
    // reading the directory itself can find the damage.
    const std::size_t directory = damagedDirectory.find("PK\x01\x02");
    ASSERT_NE(directory, std::string::npos);
    damagedDirectory[directory + 2] = 'X';
    // The directory and end record stand at the end of a zip, so the first half has lost the end
    // record.
    m_folder.Write("truncated.cpr", good.substr(0, good.size() / 2));
    m_folder.Write("garbage.cpr", std::string(300, 'G'));
    m_folder.Write("empty.cpr", "");
    m_folder.Write("directory.cpr", damagedDirectory);
    fs::create_directories("folder.cpr");

    ASSERT_EQ(arc_AppendArchive(m_container, "smain.cpr"), 1);
    const std::vector<std::string> before = Enumerate(m_container);
    for (const char* bad : {"missing.cpr", "truncated.cpr", "garbage.cpr", "empty.cpr", "directory.cpr", "folder.cpr"})
    {
        m_log.clear();
        EXPECT_EQ(arc_AppendArchive(m_container, bad), 0) << bad;
        // Exactly one line for each refusal, and it names the archive.
        ASSERT_EQ(m_log.size(), 1u) << bad;
        EXPECT_NE(m_log[0].find(bad), std::string::npos) << m_log[0];
        EXPECT_EQ(Enumerate(m_container), before) << bad;
        EXPECT_EQ(MapText(m_container, "data/a.txt"), "main a") << bad;
        EXPECT_EQ(MapText(m_container, "data/b.txt"), "<none>") << bad;
    }
    EXPECT_EQ(arc_AppendArchive(nullptr, "smain.cpr"), 0);
    EXPECT_EQ(arc_AppendArchive(m_container, nullptr), 0);
}

TEST_F(ArchiverTest, ACorruptEntryIsRefusedWhenReadAndTheRestStaysReadable)
{
    // Stored, not deflated, so that the text can be found in the raw bytes and changed there.
    MakeZip("smain.cpr", {{"data/a.txt", "sound entry"}, {"data/b.txt", "damaged entry"}}, false);
    std::string bytes = m_folder.Read("smain.cpr");
    const std::size_t at = bytes.find("damaged entry");
    ASSERT_NE(at, std::string::npos);
    // The length stays the same, so every size still fits and only the checksum tells that the
    // data are wrong.
    bytes[at] = 'D';
    m_folder.Write("smain.cpr", bytes);
    // A loose file of the same name shows whether the failed read falls through to the disk.
    m_folder.Write("data/b.txt", "loose b");

    // Mounting succeeds, since the entry's data are not checked until they are read.
    ASSERT_EQ(arc_AppendArchive(m_container, "smain.cpr"), 1);
    m_log.clear();
    EXPECT_EQ(MapText(m_container, "data/b.txt"), "<none>") << "a damaged entry does not fall back to the disk";
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_NE(m_log[0].find("corrupt"), std::string::npos) << m_log[0];
    EXPECT_NE(m_log[0].find("data\\b.txt"), std::string::npos) << m_log[0];
    // The refusal comes at the opening, so a caller never holds a file whose data turn out bad
    // halfway.
    EXPECT_EQ(arc_CreateFile(m_container, "data/b.txt"), nullptr);
    EXPECT_EQ(MapText(m_container, "data/a.txt"), "sound entry");
}

namespace
{
// Overwrites four bytes, low byte first as zip headers store numbers: 0x30000000 becomes 00 00 00
// 30. at() throws when the field would pass the end.
void PutU32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(at + i) = static_cast<char>(value >> (8 * i));
}

// An archive of one 64-byte entry whose local and central headers both claim another uncompressed size.
std::string ForgedArchive(const char* name, bool compressed, std::uint32_t claimed)
{
    MakeZip(name, {{"data/big.bin", std::string(64, 'x')}}, compressed);
    std::string bytes;
    {
        // The inner block closes the reader before the same file is rewritten below.
        std::ifstream in(name, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t local = bytes.find("PK\x03\x04");
    const std::size_t central = bytes.find("PK\x01\x02");
    // In a zip the uncompressed size stands 22 bytes into a local header and 24 into a central
    // one. Both get the same value, so comparing the two headers reveals nothing; the compressed
    // size stays true.
    PutU32(bytes, local + 22, claimed);
    PutU32(bytes, central + 24, claimed);
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // caller mounts it.
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
    return bytes;
}
} // namespace

// A forged entry size must not cost the memory it claims: a stored entry is held to the archive's length, a
// compressed one to the ceiling, and the data are read into a buffer that grows with what actually comes.
// A damaged entry's line names what is wrong with it in words, never libzip's "No error".
TEST_F(ArchiverTest, ACorruptEntrySaysWhatIsWrongWithIt)
{
    for (const bool compressed : {false, true})
    {
        const char* name = compressed ? "short-deflated.cpr" : "short-stored.cpr";
        // Claims 16 bytes where 64 come: too small, where the test below claims too much.
        ForgedArchive(name, compressed, 16);
        ArcContainer* container = arc_CreateContainerEx("Sarnoth", 4);
        ASSERT_EQ(arc_AppendArchive(container, name), 1) << name;
        m_log.clear();
        EXPECT_EQ(MapText(container, "data/big.bin"), "<none>") << name;
        ASSERT_EQ(m_log.size(), 1u) << name;
        EXPECT_NE(m_log[0].find("is corrupt: "), std::string::npos) << m_log[0];
        EXPECT_EQ(m_log[0].find("No error"), std::string::npos) << m_log[0];
        // 12 is the length of "is corrupt: ", so the cause starts right behind it.
        const std::string cause = m_log[0].substr(m_log[0].find("is corrupt: ") + 12);
        // A find at position 0 would mean that nothing stands between the colon and the size.
        EXPECT_GT(cause.find(" ("), 0u) << "the cause stands before the size: " << m_log[0];
        arc_ReleaseContainer(container);
    }
}

TEST_F(ArchiverTest, ForgedEntrySizesAreRefusedWithoutTheirMemory)
{
    // 0xF0000000 is 3.75 GiB, over the default ceiling of 1 GiB and far over the length of the
    // stored archive. The third claim passes the ceiling, so only the data themselves can give it
    // away.
    const struct Case
    {
        const char* archive;
        bool compressed;
        std::uint32_t claimed;
    } cases[] = {
        {"stored.cpr", false, 0xF0000000u},
        {"deflated.cpr", true, 0xF0000000u},
        {"belowceiling.cpr", true, 0x30000000u}, // 768 MB: under the ceiling, far over the data
    };
    // Checks the refusals without a memory limit first, and leaves the archives in the folder for
    // the limited run below.
    for (const Case& c : cases)
    {
        const std::string bytes = ForgedArchive(c.archive, c.compressed, c.claimed);
        ASSERT_LT(bytes.size(), 400u) << c.archive;
        ArcContainer* container = arc_CreateContainerEx("Sarnoth", 4);
        ASSERT_EQ(arc_AppendArchive(container, c.archive), 1) << c.archive;
        m_log.clear();
        EXPECT_EQ(MapText(container, "data/big.bin"), "<none>") << c.archive;
        EXPECT_EQ(m_log.size(), 1u) << c.archive;
        EXPECT_EQ(arc_CreateFile(container, "data/big.bin"), nullptr) << c.archive;
        arc_ReleaseContainer(container);
    }

#if defined(VENDRAL_ADDRESS_SANITIZER)
    // The loop above has run by now, so its checks still count; only the limited part is left out.
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit below allows";
#else
    // Under an address-space limit a call that allocated what the headers claim would fail with bad_alloc.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs in the death test's child process, so the limit does not touch the test runner. The
    // outcome leaves as a bool and then as the exit code, because a failed EXPECT in the child
    // would not reach the parent.
    const auto refusedUnderTheLimit = [&cases]
    {
        rlimit limit{};
        // 512 MiB, below even the smallest claim of 768 MiB, so room for any claimed size cannot
        // be had.
        limit.rlim_cur = limit.rlim_max = rlim_t{512} << 20;
        setrlimit(RLIMIT_AS, &limit);
        bool refused = true;
        for (const Case& c : cases)
        {
            ArcContainer* container = arc_CreateContainerEx("Sarnoth", 4);
            const void* data = nullptr;
            std::uint32_t size = 0;
            // The archive has to mount first: a null from an unmounted one would prove nothing.
            // One failure keeps the result false for the cases that follow.
            refused = refused && arc_AppendArchive(container, c.archive) == 1 &&
                      arc_CreateMemMapped(container, "data/big.bin", &data, &size) == nullptr &&
                      arc_CreateFile(container, "data/big.bin") == nullptr;
            arc_ReleaseContainer(container);
        }
        return refused;
    };
    // _Exit ends the child at once, without running destructors or exit handlers.
    EXPECT_EXIT(std::_Exit(refusedUnderTheLimit() ? 0 : 1), ::testing::ExitedWithCode(0), "");
#endif
}

// The ceiling is a setting: an honest entry larger than it is refused too.
TEST_F(ArchiverTest, TheCeilingOfCompressedEntriesIsASetting)
{
    // The ceiling is global, so this also relies on other tests leaving it at the default.
    EXPECT_EQ(NArchive::GetEntrySizeCeiling(), std::uint64_t{1} << 30);
    MakeZip("smain.cpr", {{"a.txt", std::string(100, 'a')}, {"b.txt", std::string(10, 'b')}});
    ASSERT_EQ(arc_AppendArchive(m_container, "smain.cpr"), 1);
    // 50 lies between the two entries: a.txt with 100 bytes is refused, b.txt with 10 still reads.
    NArchive::SetEntrySizeCeiling(50);
    m_log.clear();
    EXPECT_EQ(MapText(m_container, "a.txt"), "<none>");
    EXPECT_EQ(m_log.size(), 1u);
    EXPECT_EQ(MapText(m_container, "b.txt"), std::string(10, 'b'));
    // Put back for the tests that follow. The archive is not mounted again, so the read below
    // shows that the ceiling is looked up when an entry is read and not when its archive is
    // mounted.
    NArchive::SetEntrySizeCeiling(std::uint64_t{1} << 30);
    EXPECT_EQ(MapText(m_container, "a.txt"), std::string(100, 'a'));
}

TEST_F(ArchiverTest, NullArgumentsFailQuietly)
{
    // Both outputs start with values other than null and 0, so a call that left them untouched
    // would be caught.
    const void* data = reinterpret_cast<const void*>(1);
    std::uint32_t size = 7;
    EXPECT_EQ(arc_CreateMemMapped(m_container, nullptr, &data, &size), nullptr);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(arc_ReleaseMemMapped(m_container, nullptr), 0);
    EXPECT_EQ(arc_Exists(m_container, nullptr), 0);
    EXPECT_EQ(arc_CreateFile(m_container, nullptr), nullptr);
    EXPECT_EQ(arc_GetNextFileName(m_container, nullptr), nullptr);
    arc_GetFileNameEnd(m_container, nullptr);
    arc_ReleaseContainer(nullptr);
}
