/*
 * Tests CVerstecke, the list of hideouts read from Data/verstecke.ini. The fixture makes a private
 * folder and sets the global registry and application before a test calls Load, and the test then
 * asks for positions, takes and releases hideouts or saves the used bits. Hideouts are chosen by a
 * number passed in, so the results can be worked out by hand. The towns and random numbers for
 * FindTownNear come from the fixture's test world.
 */
#include "Verstecke.h"
#include "Application.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "NavTestWorld.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

using namespace NavTest;
namespace fs = std::filesystem;

namespace
{
// Six entries for the different outcomes: 0, 1, 2 and 4 are valid, 3 has a word in place of a
// number and 5 has just two numbers.
const char* const kHideouts = "[Positionen]\r\n"
                              "Anzahl=6\r\n"
                              "Pos0=100,50,6\r\n"
                              "Pos1=10,20,4\r\n"
                              "Pos2=1,2,2\r\n"
                              "Pos3=12,abc,6\r\n"
                              "Pos4=3,4,8\r\n"
                              "Pos5=7,7\r\n";

class VersteckeTest : public ::testing::Test
{
protected:
    // The test's name and the process id make the folder its own, and remove_all clears what an
    // interrupted run may have left there.
    void SetUp() override
    {
        m_old = fs::current_path();
        m_dir = fs::temp_directory_path() / ("vendral_verstecke_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "Data");
        fs::current_path(m_dir);
        m_registry = std::make_unique<NK2dLib::NamedObjectRegistry>();
        NK2dLib::g_pNamedObjectRegistry = m_registry.get();
        NK2dLib::g_pApplication = &m_application;
    }
    // The global pointer is cleared before the registry is destroyed, so it does not dangle in
    // between. The folder is left before it is removed.
    void TearDown() override
    {
        NK2dLib::g_pNamedObjectRegistry = nullptr;
        m_registry.reset();
        NK2dLib::g_pApplication = nullptr;
        fs::current_path(m_old);
        fs::remove_all(m_dir);
    }
    // Binary mode keeps the line ends as given. The temporary stream closes at the end of the
    // statement, so the file is complete when Load runs.
    void Write(const std::string& text) { std::ofstream("Data/verstecke.ini", std::ios::binary) << text; }

    NK2dLib::CApplication m_application;
    std::unique_ptr<NK2dLib::NamedObjectRegistry> m_registry;
    fs::path m_old, m_dir;
    CTestWorld world;
};
} // namespace

TEST_F(VersteckeTest, ReadsPositionsAndKeypadDirections)
{
    Write(kHideouts);
    CVerstecke v;
    ASSERT_TRUE(v.Load()) << v.LastError();
    EXPECT_EQ(v.count, 6u);
    struct Case
    {
        std::uint8_t index;
        bool defined;
        std::uint16_t x, y, direction;
    };
    // File coordinates are multiplied by 8, so 100,50 becomes 800,400. Keypad digits become
    // directions in clockwise order from the top: 8 is 0, 6 is 2, 2 is 4 and 4 is 6. Index 6 lies
    // just past the count.
    const Case cases[] = {{0, true, 800, 400, 2}, {1, true, 80, 160, 6}, {2, true, 8, 16, 4}, {3, false, 0, 0, 0},
                          {4, true, 24, 32, 0},   {5, false, 0, 0, 0},   {6, false, 0, 0, 0}};
    for (const Case& c : cases)
    {
        std::uint16_t x = 1, y = 1;
        EXPECT_EQ(v.GetPosition(c.index, x, y), c.defined) << int(c.index);
        if (c.defined)
        {
            EXPECT_EQ(x, c.x) << int(c.index);
            EXPECT_EQ(y, c.y) << int(c.index);
        }
        EXPECT_EQ(v.GetDirection(c.index), c.direction) << int(c.index);
    }
    // The reader went back to the registry.
    EXPECT_EQ(m_registry->Acquire(nullptr, CVerstecke::FILE_NAME, 0), nullptr);
}

// Mended: an entry that is not three numbers used to leave the hideout undefined, and different from one
// machine to the next; now it is absent, and never handed out.
TEST_F(VersteckeTest, UnparsableEntryIsAbsent)
{
    Write(kHideouts);
    CVerstecke v;
    ASSERT_TRUE(v.Load());
    EXPECT_FALSE(v.IsDefined(3));
    EXPECT_FALSE(v.IsDefined(5));
    std::uint16_t x = 0, y = 0;
    EXPECT_FALSE(v.TakePosition(3, x, y));
    // A refused index still writes the outputs: x becomes 4000 and y 0, so the return value has to
    // be looked at before the position is used.
    EXPECT_EQ(x, 4000);
    EXPECT_EQ(y, 0);
    // Four hideouts are free, so the numbers 0 to 19 go round the list five times.
    for (std::uint32_t r = 0; r < 20; ++r)
    {
        const std::uint8_t pick = v.PickFreeHideout(r);
        EXPECT_NE(pick, 3);
        EXPECT_NE(pick, 5);
    }
    EXPECT_EQ(v.FindTownNear(3, 1000), 255);
}

TEST_F(VersteckeTest, MissingFileIsAClearError)
{
    // No file is written here. The list stays empty, and picking from it gives 255.
    CVerstecke v;
    EXPECT_FALSE(v.Load());
    EXPECT_NE(v.LastError().find("verstecke.ini"), std::string::npos) << v.LastError();
    EXPECT_EQ(v.count, 0u);
    EXPECT_EQ(v.PickFreeHideout(3), 255);
}

TEST_F(VersteckeTest, NoCountMeansNoHideouts)
{
    // Without Anzahl the count is 0 and Pos0 is not counted, yet Load succeeds.
    Write("[Positionen]\nPos0=1,2,3\n");
    CVerstecke v;
    ASSERT_TRUE(v.Load());
    EXPECT_EQ(v.count, 0u);
}

TEST_F(VersteckeTest, TakeReleaseAndPickFree)
{
    Write(kHideouts);
    CVerstecke v;
    ASSERT_TRUE(v.Load());
    std::uint16_t x = 0, y = 0;
    EXPECT_TRUE(v.TakePosition(1, x, y));
    EXPECT_EQ(x, 80);
    EXPECT_EQ(y, 160);
    x = y = 0;
    EXPECT_FALSE(v.TakePosition(1, x, y)); // in use: false, the position all the same
    EXPECT_EQ(x, 80);
    EXPECT_FALSE(v.TakePosition(6, x, y));
    EXPECT_EQ(x, 4000);
    EXPECT_EQ(y, 0);

    // Free ones in index order: 0, 2, 4.
    EXPECT_EQ(v.PickFreeHideout(0), 0);
    EXPECT_EQ(v.PickFreeHideout(1), 2);
    // The number is taken modulo the count of free hideouts: 5 mod 3 is 2, the third free one,
    // which is index 4.
    EXPECT_EQ(v.PickFreeHideout(5), 4);
    // 4 mod 3 is 1, so hideout 2 is taken, and just 0 and 4 remain for the calls that follow.
    EXPECT_EQ(v.TakeFree(4), 2);
    EXPECT_EQ(v.PickFreeHideout(1), 4);
    EXPECT_EQ(v.TakeFree(0), 0);
    EXPECT_EQ(v.TakeFree(0), 4);
    EXPECT_EQ(v.PickFreeHideout(0), 255);
    EXPECT_EQ(v.TakeFree(7), 255);

    // Release by index, or by position when the index is not one.
    v.Release(2, 0, 0);
    EXPECT_EQ(v.PickFreeHideout(9), 2);
    // 200 is no index, so the position decides. It is given in the multiplied coordinates, not in
    // those of the file.
    v.Release(200, 800, 400);
    EXPECT_EQ(v.PickFreeHideout(0), 0);
    v.Release(200, 1, 1); // nothing there
    EXPECT_EQ(v.PickFreeHideout(2), 0);
    v.ResetUsed();
    EXPECT_EQ(v.PickFreeHideout(3), 4); // free again: 0, 1, 2, 4
}

TEST_F(VersteckeTest, UsedBitsSaveAndLoad)
{
    Write(kHideouts);
    CVerstecke v;
    ASSERT_TRUE(v.Load());
    std::uint16_t x, y;
    v.TakePosition(0, x, y);
    v.TakePosition(4, x, y);
    CByteWriter w;
    v.SaveUsed(w);
    EXPECT_EQ(v.GetUsedSaveSize(), 8u);
    // A length of 4 in little-endian order comes first, then four bytes of bits. 0x11 has bits 0
    // and 4 set, the two hideouts taken.
    EXPECT_EQ(w.Data(), (std::vector<std::uint8_t>{4, 0, 0, 0, 0x11, 0, 0, 0}));

    // A fresh list reads the file first.
    CVerstecke fresh;
    CByteReader r(w.Data());
    fresh.LoadUsed(r);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(fresh.count, 6u);
    EXPECT_EQ(fresh.PickFreeHideout(0), 1); // free: 1, 2
    EXPECT_EQ(fresh.PickFreeHideout(1), 2);
    CByteWriter again;
    fresh.SaveUsed(again);
    EXPECT_EQ(again.Data(), w.Data());

    // A longer record than ours: our bytes are copied and the rest is passed over.
    std::vector<std::uint8_t> longer = {8, 0, 0, 0, 0x04, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xAB};
    CByteReader rl(longer);
    fresh.LoadUsed(rl);
    // Four length bytes and the eight claimed bytes are consumed, which leaves 0xAB for the next
    // reader.
    EXPECT_EQ(rl.Offset(), 12u);
    EXPECT_EQ(fresh.PickFreeHideout(0), 0); // only 2 in use now: free 0, 1, 4
    EXPECT_EQ(fresh.PickFreeHideout(2), 4);

    // A record that claims more bytes than there are changes nothing.
    std::vector<std::uint8_t> cut = {8, 0, 0, 0, 0xFF};
    CByteReader rc(cut);
    // The record claims eight bytes and holds one. The exception must come before the used bits
    // are touched, or the pick below would change.
    EXPECT_THROW(fresh.LoadUsed(rc), CByteReaderOverrun);
    EXPECT_EQ(fresh.PickFreeHideout(2), 4);
}

TEST_F(VersteckeTest, FindTownNear)
{
    Write(kHideouts);
    CVerstecke v;
    ASSERT_TRUE(v.Load());
    // Hideout 0 lies at (800, 400).
    world.towns = {CTestWorld::Town{{900, 400}}, CTestWorld::Town{{700, 450}}, CTestWorld::Town{{805, 405}},
                   CTestWorld::Town{{2000, 2000}}};
    // Town 2 lies only 5 away on both axes and would be the nearest if the flag did not exclude
    // it.
    world.towns[2].flags = 0x10000; // skipped
    world.randoms = {3};
    // Town 1 counts as within 100 although its squared distance is 12500. Its offsets are 100 and
    // 50, neither above 100.
    EXPECT_EQ(v.FindTownNear(0, 100), 1); // candidates 0 and 1: 3 mod 2
    // No candidate within 60: the nearest, town 0 (10000 against 12500).
    EXPECT_EQ(v.FindTownNear(0, 60), 0);
    for (CTestWorld::Town& t : world.towns)
    {
        t.flags |= 0x10000;
    }
    EXPECT_EQ(v.FindTownNear(0, 60), 255);
}
