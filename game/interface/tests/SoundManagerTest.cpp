/*
 * Checks how SoundManager turns music/music.ini and sfx/sound.ini into lists of sound files by
 * kind. A catalogue test mounts a zip archive, calls Load on the one shared manager and reads the
 * lists back through getters that take a kind and an index. Application, registry and archive have
 * to be in place before Load, because the ini readers come through the registry and the named
 * files are looked up in the archive. The manager outlives each test, so the fixture releases it
 * at the end. The random generator's test needs none of this and runs without the fixture.
 */
#include "game/interface/SoundManager.h"

#include "Application.h"
#include "IniReader.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "TempFolder.h"
#include "ZipFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
// A catalogue in a zipped archive on the application's container, as the game mounts its own.
class SoundManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NK2dLib::g_pApplication = &m_application;
        NK2dLib::g_pNamedObjectRegistry = &m_registry;
        // An empty sink drops whatever the archive code logs, so the files left out on purpose do
        // not fill the test output.
        NArchive::SetLogSink([](const std::string&) {});
    }
    // The manager is released while the application, registry and archive still stand. The archive
    // is then taken off the application before its container is freed, so that the application
    // never holds a dead pointer.
    void TearDown() override
    {
        SoundManager::Get().Release();
        m_application.SetArchive(nullptr);
        if (m_archive)
            arc_ReleaseContainer(m_archive);
        NK2dLib::g_pNamedObjectRegistry = nullptr;
        NK2dLib::g_pApplication = nullptr;
        NArchive::SetLogSink(nullptr);
    }

    // Call it before Load and once in a test: a second call would overwrite m_archive, and
    // TearDown would release the later container alone.
    void Mount(const std::map<std::string, std::string>& entries)
    {
        m_archive = MountZip("sound.cpr", entries);
        m_application.SetArchive(m_archive);
    }

    // Declared first and so destroyed last, after the application and the registry that work on
    // top of it.
    CCurrentTempFolder m_folder{"soundmanager"};
    NK2dLib::CApplication m_application;
    NK2dLib::NamedObjectRegistry m_registry;
    ArcContainer* m_archive = nullptr;
};

// Each section bends a rule of its own. The first names two files the archive lacks and spells
// Here.wav with a capital. The second leaves out Volume1 and sets Volume2 beyond a byte. The third
// has a negative count, so its Sound0 is not taken although the archive holds that file.
const char* const kMusicIni = "[STREAM_TYP_SEEKARTE]\r\n"
                              "Count=3\r\n"
                              "Directory=music\\seekarte\r\n"
                              "Sound0=gone.wav\r\n"
                              "Volume0=10\r\n"
                              "Sound1=Here.wav\r\n"
                              "Volume1=70\r\n"
                              "Sound2=alsogone.wav\r\n"
                              "FadeIn=300\r\n"
                              "FadeOut=20\r\n"
                              "[STREAM_TYP_STADT_ENGLAND]\r\n"
                              "Count=3\r\n"
                              "Directory=music\r\n"
                              "Sound0=a.wav\r\n"
                              "Volume0=50\r\n"
                              "Sound1=b.wav\r\n"
                              "Sound2=c.wav\r\n"
                              "Volume2=300\r\n"
                              "[STREAM_TYP_SEESCHLACHT]\r\n"
                              "Count=-2\r\n"
                              "Sound0=music\\a.wav\r\n";

// The folder is given in three ways: ending in a backslash, left out with the path in the file
// name, and ending in a slash. Volume0 stands in the first section alone, so the other sets show
// the default.
const char* const kSoundIni = "[SFX_TYP_EREIGNIS_LOGBUCH]\r\n"
                              "Count=1\r\n"
                              "Directory=sfx\\\r\n"
                              "Sound0=click.wav\r\n"
                              "Volume0=80\r\n"
                              "[SFX_TYP_STADT_GEBAEUDE_STADTTOR]\r\n"
                              "Count=1\r\n"
                              "Sound0=sfx/click.wav\r\n"
                              "[SFX_TYP_SEESCHLACHT_SCHUSS]\r\n"
                              "Count=2\r\n"
                              "Directory=sfx/\r\n"
                              "Sound0=click.wav\r\n"
                              "Sound1=click.wav\r\n";

// The keys use forward slashes and lower case, while music.ini writes backslashes and Here.wav. A
// file is found only if the look-up evens out both differences.
std::map<std::string, std::string> Catalogue()
{
    return {{"music/music.ini", kMusicIni}, {"sfx/sound.ini", kSoundIni}, {"music/seekarte/here.wav", "wav"},
            {"music/a.wav", "wav"},         {"music/b.wav", "wav"},       {"music/c.wav", "wav"},
            {"sfx/click.wav", "wav"}};
}
} // namespace

TEST_F(SoundManagerTest, OnlyTheFilesTheArchivesHoldBecomeEntries)
{
    Mount(Catalogue());
    SoundManager& sounds = SoundManager::Get();
    ASSERT_TRUE(sounds.Load());
    ASSERT_EQ(1u, sounds.GetStreamCount(7)) << "of three files only the second exists";
    // The entry keeps the spelling of the ini, not that of the archive. The list also closes up:
    // Sound1 becomes index 0 and brings its own Volume1 of 70, not the 10 that belonged to the
    // dropped Sound0.
    EXPECT_EQ("music\\seekarte\\Here.wav", sounds.GetStreamFile(7, 0));
    EXPECT_EQ(70, sounds.GetStreamVolume(7, 0));
    EXPECT_EQ(44, sounds.GetStreamFadeIn(7, 0)) << "300 in eight bits";
    EXPECT_EQ(20, sounds.GetStreamFadeOut(7, 0));
    EXPECT_EQ("", sounds.GetStreamFile(7, 1));

    // Volume2=300 is kept in eight bits, 300 - 256 = 44, so a value above 255 wraps and is not
    // capped. The section has no FadeIn, which reads as 0.
    const struct
    {
        std::int32_t index;
        const char* file;
        std::uint8_t volume;
    } england[] = {{0, "music\\a.wav", 50}, {1, "music\\b.wav", 100}, {2, "music\\c.wav", 44}};
    ASSERT_EQ(3u, sounds.GetStreamCount(1));
    for (const auto& e : england)
    {
        EXPECT_EQ(e.file, sounds.GetStreamFile(1, e.index)) << e.index;
        EXPECT_EQ(e.volume, sounds.GetStreamVolume(1, e.index)) << e.index << ": a missing volume is 100";
        EXPECT_EQ(0, sounds.GetStreamFadeIn(1, e.index));
    }
    EXPECT_EQ(0u, sounds.GetStreamCount(8)) << "a negative count";
}

TEST_F(SoundManagerTest, TheFolderJoinsTheFileWithOneSeparator)
{
    Mount(Catalogue());
    SoundManager& sounds = SoundManager::Get();
    sounds.Load();
    const struct
    {
        std::int32_t kind;
        std::int32_t index;
        const char* file;
        std::uint8_t volume;
    } cases[] = {
        {49, 0, "sfx\\click.wav", 80}, // the folder ends in its own separator
        {0, 0, "sfx/click.wav", 100},  // no folder
        {22, 0, "sfx/click.wav", 100},
        {22, 1, "sfx/click.wav", 100}, // a file named twice is two entries
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.file, sounds.GetSfxFile(c.kind, c.index)) << c.kind << "/" << c.index;
        EXPECT_EQ(c.volume, sounds.GetSfxVolume(c.kind, c.index)) << c.kind << "/" << c.index;
    }
    EXPECT_EQ(2u, sounds.GetSfxCount(22));
    EXPECT_EQ(1u, sounds.GetSfxCount(0));
}

// The names sampled include the first and last kind of both families. Each file carries its kind
// in its name, s20.wav for effect kind 20, so a set that lands at a wrong index is seen at once.
TEST_F(SoundManagerTest, EverySectionNameReachesItsKind)
{
    // One set for each kind, under the name the game's files use: the set lands at the kind's index.
    const std::map<std::int32_t, const char*> sfx = {{0, "SFX_TYP_STADT_GEBAEUDE_STADTTOR"},
                                                     {20, "SFX_TYP_SEEKARTE_SCHIFF_ANDERE"},
                                                     {30, "SFX_TYP_SEESCHLACHT_ENTERN"},
                                                     {41, "SFX_TYP_SEEKARTE_AMBIENT"},
                                                     {49, "SFX_TYP_EREIGNIS_LOGBUCH"}};
    const std::map<std::int32_t, const char*> streams = {{0, "STREAM_TYP_MAINMENU"},
                                                         {6, "STREAM_TYP_STADT_SPIELER"},
                                                         {16, "STREAM_TYP_TUTORIAL"},
                                                         {26, "STREAM_TYP_EREIGNIS_ATTACKEVONSEE"},
                                                         {52, "STREAM_TYP_EREIGNIS_SEESCHLACHT_BEGINNT_POS"}};
    // These sections have no Directory, so their files lie in the archive's root. Their lines end
    // in a bare newline, where the catalogue above uses carriage return and newline; the reader
    // has to take both.
    std::string soundIni;
    for (const auto& [kind, name] : sfx)
        soundIni += std::string("[") + name + "]\nCount=1\nSound0=s" + std::to_string(kind) + ".wav\n";
    std::string musicIni;
    for (const auto& [kind, name] : streams)
        musicIni += std::string("[") + name + "]\nCount=1\nSound0=m" + std::to_string(kind) + ".wav\n";
    std::map<std::string, std::string> files = {{"sfx/sound.ini", soundIni}, {"music/music.ini", musicIni}};
    for (const auto& entry : sfx)
        files["s" + std::to_string(entry.first) + ".wav"] = "wav";
    for (const auto& entry : streams)
        files["m" + std::to_string(entry.first) + ".wav"] = "wav";
    Mount(files);
    SoundManager& sounds = SoundManager::Get();
    sounds.Load();
    // The loop covers all kinds, not just the sampled ones, and expects an empty name wherever no
    // section was written.
    for (std::int32_t kind = 0; kind < SoundManager::kSfxKinds; ++kind)
        EXPECT_EQ(sfx.count(kind) ? "s" + std::to_string(kind) + ".wav" : "", sounds.GetSfxFile(kind, 0)) << kind;
    for (std::int32_t kind = 0; kind < SoundManager::kStreamKinds; ++kind)
        EXPECT_EQ(streams.count(kind) ? "m" + std::to_string(kind) + ".wav" : "", sounds.GetStreamFile(kind, 0))
            << kind;
    EXPECT_STREQ("STREAM_TYP_TUTORIAL", SoundManager::StreamKindName(16));
    EXPECT_STREQ("SFX_TYP_SEEKARTE_AMBIENT", SoundManager::SfxKindName(41));
    // Stream kinds end at 52, so 53 is the first without a name. The answer is a null pointer and
    // not an empty string, which a caller must check before printing it.
    EXPECT_EQ(nullptr, SoundManager::StreamKindName(53));
    EXPECT_EQ(nullptr, SoundManager::SfxKindName(-1));
}

TEST_F(SoundManagerTest, OutsideTheirRangesTheGettersGiveNothing)
{
    Mount(Catalogue());
    SoundManager& sounds = SoundManager::Get();
    sounds.Load();
    // Stream kind 1 has three entries, so index 3 is the first beyond them and 53 is the first
    // kind beyond the streams. The largest 32-bit integer catches a bounds check that does
    // arithmetic on the value before comparing it.
    const struct
    {
        std::int32_t kind;
        std::int32_t index;
    } cases[] = {{-1, 0}, {53, 0}, {1, -1}, {1, 3}, {0x7FFFFFFF, 0}, {1, 0x7FFFFFFF}};
    for (const auto& c : cases)
    {
        EXPECT_EQ("", sounds.GetStreamFile(c.kind, c.index)) << c.kind << "/" << c.index;
        EXPECT_EQ(0, sounds.GetStreamVolume(c.kind, c.index)) << c.kind << "/" << c.index;
        EXPECT_EQ(0, sounds.GetStreamFadeIn(c.kind, c.index)) << c.kind << "/" << c.index;
        EXPECT_EQ(0, sounds.GetStreamFadeOut(c.kind, c.index)) << c.kind << "/" << c.index;
    }
    EXPECT_EQ(0u, sounds.GetStreamCount(-1));
    EXPECT_EQ(0u, sounds.GetStreamCount(53));
    EXPECT_EQ(0u, sounds.GetSfxCount(50));
    EXPECT_EQ(0u, sounds.GetSfxCount(-7));
    // Effect kinds end at 49: kind 50 is no effect, though the lists behind it are the streams'.
    EXPECT_EQ("", sounds.GetSfxFile(50, 0));
    // In that layout kind 51 would fall on stream kind 1, whose first entry has volume 50, so a
    // lost upper bound would show as 50 here.
    EXPECT_EQ(0, sounds.GetSfxVolume(50 + 1, 0));
    EXPECT_EQ("", sounds.GetSfxFile(-1, 0));
    EXPECT_EQ("", sounds.GetSfxFile(22, 2));
}

// The list holds indexes in rising order, whatever order they were marked in. Once all are played
// it stays empty: the flags do not start over by themselves, and ClearStreamPlayed or a new Load
// has to reset them.
TEST_F(SoundManagerTest, PlayedFlagsMarkListAndClear)
{
    Mount(Catalogue());
    SoundManager& sounds = SoundManager::Get();
    sounds.Load();
    // The 99 shows that the call replaces the vector's contents and does not append to them.
    std::vector<std::int32_t> unplayed = {99};
    sounds.GetUnplayedStreams(1, unplayed);
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2}), unplayed);
    sounds.MarkStreamPlayed(1, 1);
    sounds.MarkStreamPlayed(1, 7);  // out of range: nothing
    sounds.MarkStreamPlayed(-1, 0); // likewise
    sounds.GetUnplayedStreams(1, unplayed);
    EXPECT_EQ((std::vector<std::int32_t>{0, 2}), unplayed);
    sounds.MarkStreamPlayed(1, 2);
    sounds.MarkStreamPlayed(1, 0);
    sounds.GetUnplayedStreams(1, unplayed);
    EXPECT_TRUE(unplayed.empty());
    sounds.GetUnplayedStreams(7, unplayed);
    EXPECT_EQ((std::vector<std::int32_t>{0}), unplayed) << "another kind keeps its flags";
    sounds.ClearStreamPlayed(1);
    sounds.GetUnplayedStreams(1, unplayed);
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2}), unplayed);
    sounds.MarkStreamPlayed(1, 0);
    sounds.Load();
    sounds.GetUnplayedStreams(1, unplayed);
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2}), unplayed) << "a new load starts unplayed";
}

TEST_F(SoundManagerTest, LoadingTwiceKeepsOneCopyAndReleaseLeavesNone)
{
    Mount(Catalogue());
    SoundManager& sounds = SoundManager::Get();
    sounds.Load();
    sounds.Load();
    EXPECT_EQ(3u, sounds.GetStreamCount(1));
    EXPECT_EQ(2u, sounds.GetSfxCount(22));
    // The ini readers went back to the registry.
    EXPECT_EQ(nullptr, m_registry.Acquire(nullptr, "sfx/sound.ini", 0));
    // Acquire is given no object to register, so it can return only one that is already there;
    // null means that the name is free again.
    EXPECT_EQ(nullptr, m_registry.Acquire(nullptr, "music/music.ini", 0));
    sounds.Release();
    for (std::int32_t kind = 0; kind < SoundManager::kStreamKinds; ++kind)
        EXPECT_EQ(0u, sounds.GetStreamCount(kind)) << kind;
    for (std::int32_t kind = 0; kind < SoundManager::kSfxKinds; ++kind)
        EXPECT_EQ(0u, sounds.GetSfxCount(kind)) << kind;
}

// The test takes its reader before Load, which then shares it and raises the count to 2. Load must
// give back one count and leave the object alive, or held would dangle here.
TEST_F(SoundManagerTest, AReaderHeldElsewhereStaysRegistered)
{
    Mount(Catalogue());
    NK2dLib::CIniReader* held = NK2dLib::AcquireIniReader("sfx/sound.ini");
    ASSERT_NE(nullptr, held);
    SoundManager::Get().Load();
    EXPECT_EQ(1u, held->GetRefCount()) << "the catalogue gave back only its own count";
    EXPECT_EQ(1u, SoundManager::Get().GetSfxCount(49));
    // Release returns the counts that are left, and at 0 the object belongs to the caller, who
    // deletes it.
    if (m_registry.Release(held) == 0)
        delete held;
}

TEST_F(SoundManagerTest, WithoutItsFilesTheCatalogueIsEmpty)
{
    // The archive holds a sound but neither ini file. Load still returns true: an empty catalogue
    // is no failure, so its result does not tell whether there is anything to play.
    Mount({{"music/a.wav", "wav"}});
    SoundManager& sounds = SoundManager::Get();
    EXPECT_TRUE(sounds.Load());
    for (std::int32_t kind = 0; kind < SoundManager::kStreamKinds; ++kind)
        EXPECT_EQ(0u, sounds.GetStreamCount(kind)) << kind;
    // Without any registry the readers cannot be had either.
    NK2dLib::g_pNamedObjectRegistry = nullptr;
    // Load has to cope with a null registry, and its lists must come out empty and not keep old
    // entries.
    EXPECT_TRUE(sounds.Load());
    EXPECT_EQ(0u, sounds.GetSfxCount(22));
}

TEST_F(SoundManagerTest, ASetReadsAtMostItsFirst1024Files)
{
    // A count of two thousand million would be that many look-ups in the archives and on disk.
    std::string music = "[STREAM_TYP_SEEKARTE]\nCount=2000000000\nSound0=a.wav\nSound1023=b.wav\nSound1024=c.wav\n"
                        "[STREAM_TYP_STADT_ATMO]\nCount=1100\n";
    // All 1100 keys name the same a.wav, so every one of them exists and the limit alone can bring
    // the count down to 1024.
    for (int i = 0; i < 1100; ++i)
        music += "Sound" + std::to_string(i) + "=a.wav\n";
    Mount({{"music/music.ini", music}, {"a.wav", "wav"}, {"b.wav", "wav"}, {"c.wav", "wav"}});
    SoundManager& sounds = SoundManager::Get();
    sounds.Load();
    // Sound0 and Sound1023 are the first and last places read; Sound1024 is the 1025th and is
    // dropped although c.wav exists. The places between have no key and take up no index, so b.wav
    // ends at 1.
    ASSERT_EQ(2u, sounds.GetStreamCount(7));
    EXPECT_EQ("a.wav", sounds.GetStreamFile(7, 0));
    EXPECT_EQ("b.wav", sounds.GetStreamFile(7, 1));
    EXPECT_EQ(1024u, sounds.GetStreamCount(10));
}

TEST(SoundManagerRandomTest, TheGeneratorIsTheClassicOne)
{
    // state = state × 214013 + 2531011, bits 16 to 30: from seed 1, worked by hand.
    SoundManager& sounds = SoundManager::Get();
    // The first step gives 1 × 214013 + 2531011 = 2745024, and dividing by 65536 leaves 41, the
    // first number expected.
    sounds.SeedRandom(1);
    const std::uint32_t expected[] = {41, 18467, 6334, 26500, 19169};
    for (std::uint32_t value : expected)
        EXPECT_EQ(value, sounds.Random());
    sounds.SeedRandom(0);
    // With seed 0 the product vanishes and the increment alone remains, which gives 38.
    EXPECT_EQ((2531011u >> 16) & 0x7FFF, sounds.Random());
}
