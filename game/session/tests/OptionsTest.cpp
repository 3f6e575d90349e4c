/*
 * Checks the 16-byte options file, loading and saving it in a temporary folder, and what applying
 * the options does to the rest of the game. Load tests write raw bytes and compare fields, while
 * save tests read the file back. Applying reaches the device, the music player and the tooltip
 * switch through process-wide state, so the fixture resets these after a test. The speed test
 * changes the shared options object and puts its value back itself.
 */
#include "Options.h"
#include "DeviceCapabilities.h"
#include "MusicPlayer.h"
#include "NetGame.h"
#include "SafeWrite.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Reports a fixed set of capability bits, so a test chooses what Apply sees without a real device.
class CScriptedDevice : public IDeviceCapabilities
{
public:
    explicit CScriptedDevice(std::uint32_t caps) : m_caps(caps) {}
    std::uint32_t GetTextureOpCaps() override { return m_caps; }

private:
    std::uint32_t m_caps;
};

// Builds file contents from byte values. Zero bytes stay part of the string, where a C string
// literal would end at the first, and values above 127 such as 200 keep their bit pattern through
// the cast.
std::string OptionBytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

class OptionsTest : public ::testing::Test
{
protected:
    // The device, player and tooltip callback set by a test are its locals or refer to them, so
    // the globals are reset here. A destructor also runs after a failed ASSERT, which leaves the
    // test body early.
    ~OptionsTest() override
    {
        GetNetGame().SetDeviceCapabilities(nullptr);
        g_pMusicPlayer = nullptr;
        Options::SetTooltipSwitch(nullptr);
        NWin32::ClearWriteFailure();
    }
    CCurrentTempFolder m_folder{"options"};
};
} // namespace

TEST_F(OptionsTest, TheDefaultsSaveAsTheirSixteenBytes)
{
    // Writing a file creates the "save" folder, without which Save returns false.
    m_folder.Write("save/keep.txt", "");
    ASSERT_TRUE(Options().Save());
    const std::string file = m_folder.Read("save/options.sav");
    // This must be an ASSERT, because substr(4) throws on a string shorter than four bytes.
    ASSERT_EQ(file.size(), 16u);
    EXPECT_EQ(file.substr(4), OptionBytes({0x00, 0x02, 0x08, 0x06, 0x07, 0x01, 0x01, 0x02, 0x02, 0x02, 0x01, 0x00}));
}

TEST_F(OptionsTest, LoadReadsTheFieldsAndIgnoresTheFirstFourBytes)
{
    // Fields start at offset 4, one byte each, in the order of the checks below: byte 4 is
    // viewSwitch, byte 15 is reserved15.
    m_folder.Write("save/options.sav", OptionBytes({9, 9, 9, 9, 1, 3, 4, 5, 6, 2, 0, 1, 0, 1, 0, 7}));
    Options options;
    ASSERT_TRUE(options.Load());
    EXPECT_EQ(options.viewSwitch, 1);
    EXPECT_EQ(options.reserved5, 3);
    EXPECT_EQ(options.musicVolume, 4);
    EXPECT_EQ(options.sampleVolume, 5);
    EXPECT_EQ(options.effectVolume, 6);
    EXPECT_EQ(options.gameSpeed, 2);
    EXPECT_EQ(options.tooltips, 0);
    EXPECT_EQ(options.detailLevel, 1);
    EXPECT_EQ(options.detailSetting2, 0);
    EXPECT_EQ(options.detailSetting3, 1);
    EXPECT_EQ(options.autoSave, 0);
    EXPECT_EQ(options.reserved15, 7);
}

TEST_F(OptionsTest, AShortFileKeepsTheFieldsBeyondItsEnd)
{
    // Seven bytes reach only up to musicVolume at offset 6. The sampleVolume at offset 7 is
    // missing, so it keeps the 9 set before loading rather than going back to the default 6.
    m_folder.Write("save/options.sav", OptionBytes({0, 0, 0, 0, 1, 2, 0}));
    Options options;
    options.sampleVolume = 9;
    ASSERT_TRUE(options.Load());
    EXPECT_EQ(options.viewSwitch, 1);
    EXPECT_EQ(options.musicVolume, 0);
    EXPECT_EQ(options.sampleVolume, 9);
    EXPECT_EQ(options.autoSave, 1);
}

TEST_F(OptionsTest, AValuePastItsFieldsRangeKeepsTheField)
{
    // Every ranged field one past its highest value; the reserved bytes take any.
    m_folder.Write("save/options.sav", OptionBytes({0, 0, 0, 0, 2, 200, 10, 10, 10, 3, 2, 3, 3, 3, 2, 201}));
    Options options;
    // An out-of-range byte doesn't fail the load. It is skipped on its own, and the reserved bytes
    // of the same file are still taken.
    ASSERT_TRUE(options.Load());
    const Options defaults;
    EXPECT_EQ(options.viewSwitch, defaults.viewSwitch) << "2 is the menus' display mode, not a game's";
    EXPECT_EQ(options.musicVolume, defaults.musicVolume);
    EXPECT_EQ(options.sampleVolume, defaults.sampleVolume);
    EXPECT_EQ(options.effectVolume, defaults.effectVolume);
    EXPECT_EQ(options.gameSpeed, defaults.gameSpeed);
    EXPECT_EQ(options.tooltips, defaults.tooltips);
    EXPECT_EQ(options.detailLevel, defaults.detailLevel);
    EXPECT_EQ(options.detailSetting2, defaults.detailSetting2);
    EXPECT_EQ(options.detailSetting3, defaults.detailSetting3);
    EXPECT_EQ(options.autoSave, defaults.autoSave);
    EXPECT_EQ(options.reserved5, 200);
    EXPECT_EQ(options.reserved15, 201);
    // The highest values themselves are taken.
    m_folder.Write("save/options.sav", OptionBytes({0, 0, 0, 0, 1, 0, 9, 9, 9, 2, 0, 2, 2, 2, 0, 0}));
    // This loads into the same object, so fields that kept their defaults above now change, such
    // as musicVolume from 8 to 9.
    ASSERT_TRUE(options.Load());
    EXPECT_EQ(options.viewSwitch, 1);
    EXPECT_EQ(options.musicVolume, 9);
    EXPECT_EQ(options.gameSpeed, 2);
    EXPECT_EQ(options.autoSave, 0);
}

TEST_F(OptionsTest, AMissingFileKeepsTheDefaults)
{
    Options options;
    EXPECT_FALSE(options.Load());
    EXPECT_EQ(options.musicVolume, 8);
    EXPECT_FALSE(options.Save()); // no "save" folder
}

TEST_F(OptionsTest, AFailedSaveLeavesTheOldFile)
{
    // These bytes differ from what the defaults save as, so a partly replaced file would show in
    // the comparison.
    const std::string old = OptionBytes({1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    m_folder.Write("save/options.sav", old);
    // The failure setting outlives this test's body and is cleared by the fixture's destructor.
    NWin32::SetWriteFailureAfter(8);
    EXPECT_FALSE(Options().Save());
    EXPECT_EQ(m_folder.Read("save/options.sav"), old);
}

TEST(Options, SliderPositionsGiveTruncatedVolumes)
{
    // The slider runs from 0 to 9 and each step adds 14, so position 9 gives 126.
    const std::uint32_t expected[10] = {0, 14, 28, 42, 56, 70, 84, 98, 112, 126};
    for (std::uint8_t slider = 0; slider < 10; ++slider)
        EXPECT_EQ(Options::SliderToVolume(slider), expected[slider]) << int(slider);
}

TEST_F(OptionsTest, ApplyCapsTheDetailLevelAndSetsVolumesAndTooltips)
{
    struct Case
    {
        const char* name;
        bool device;
        std::uint32_t caps;
        std::uint8_t level;
    };
    // Level 2 needs both capabilities and level 1 the dot product alone. Bump mapping without the
    // dot product drops to 0. With no device set, the default level 2 is left as it is.
    const Case cases[] = {
        {"both", true, IDeviceCapabilities::TexOpDotProduct3 | IDeviceCapabilities::TexOpBumpEnvMap, 2},
        {"no bump mapping", true, IDeviceCapabilities::TexOpDotProduct3, 1},
        {"no dot product", true, IDeviceCapabilities::TexOpBumpEnvMap, 0},
        {"no engine", false, 0, 2},
    };
    for (const Case& c : cases)
    {
        CScriptedDevice device(c.caps);
        GetNetGame().SetDeviceCapabilities(c.device ? &device : nullptr);
        MusicPlayer player;
        g_pMusicPlayer = &player;
        // Static, so the lambda can set it without a capture. It is initialised only once, but
        // SetToggle(1) leaves it true at the end of each case, so a false value after Apply shows
        // that the switch was called again.
        static bool tooltipsShown = true;
        Options::SetTooltipSwitch([](bool enabled) { tooltipsShown = enabled; });
        Options options;
        options.tooltips = 0;
        options.musicVolume = 9;
        options.effectVolume = 1;
        options.sampleVolume = 2;
        options.Apply();
        EXPECT_EQ(options.detailLevel, c.level) << c.name;
        EXPECT_FALSE(tooltipsShown) << c.name;
        EXPECT_EQ(player.GetStreamVolume(), 126u) << c.name;
        EXPECT_EQ(player.GetEffectVolume(), 14u) << c.name;
        EXPECT_EQ(player.GetSampleVolume(), 28u) << c.name;
        options.SetToggle(1);
        EXPECT_TRUE(tooltipsShown) << c.name;
    }
}

TEST(Options, SpeedUpAndSlowDownStoreTheSpeedInTheOptions)
{
    Options& options = Options::Get();
    // Options::Get() returns an object shared with other tests in the process, so its speed is
    // saved here and restored at the end.
    const std::uint8_t before = options.gameSpeed;
    NetGame session;
    // The speed climbs 0, 1, 2 and then falls back to 0. The normal tick length drops from 120 at
    // speed 0 to 45 at speed 1.
    session.SetGameSpeeds(0, 2, 2);
    session.SpeedUp();
    EXPECT_EQ(options.gameSpeed, 1);
    EXPECT_EQ(session.GetNormalTickLength(), 45u);
    EXPECT_EQ(session.GetBaseBattleStepLength(), 25u); // battle speed 0
    session.SpeedUp();
    EXPECT_EQ(options.gameSpeed, 2);
    session.SlowDown();
    session.SlowDown();
    EXPECT_EQ(options.gameSpeed, 0);
    EXPECT_EQ(session.GetNormalTickLength(), 120u);
    options.gameSpeed = before;
}
