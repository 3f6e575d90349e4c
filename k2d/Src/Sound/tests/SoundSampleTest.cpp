/*
 * Checks the sound sample against a recording sound system, whose list of calls shows what was
 * asked for and in which order, and once against the started sound library with a wave from a
 * mounted zip. The fixture sets and resets the globals that the sample reads, namely the
 * application, the sound system and the master volume, so that one test does not affect the next.
 * Wave builds the input, and After cuts a call list down to the part from a given entry on.
 */
#include "SoundSample.h"
#include "Application.h"
#include "ByteWriter.h"
#include "LibraryGlobals.h"
#include "Miles.h"
#include "NamedObjectRegistry.h"
#include "TempFolder.h"
#include "ZipFixture.h"
#include "k2d/Src/tests/support/RecordingSoundSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
// A mono 16-bit PCM WAV, written from the format's layout.
std::string Wave(std::uint32_t frames)
{
    CByteWriter out;
    out.Bytes("RIFF", 4);
    // The RIFF size counts what follows it: 36 bytes of headers plus two bytes per frame, so ten
    // frames give 56.
    out.U32(36 + frames * 2);
    out.Bytes("WAVEfmt ", 8);
    out.U32(16);
    out.U16(1);
    out.U16(1);
    out.U32(22050);
    out.U32(44100);
    out.U16(2);
    out.U16(16);
    out.Bytes("data", 4);
    out.U32(frames * 2);
    for (std::uint32_t i = 0; i < frames; ++i)
        out.I16(static_cast<std::int16_t>(6000.0 * std::sin(i * 0.1)));
    return std::string(reinterpret_cast<const char*>(out.Data().data()), out.Size());
}

class SoundSampleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_pApplication = &m_application;
        NArchive::SetLogSink([](const std::string&) {});
        CSoundSample::SetMasterVolume(127);
    }
    void TearDown() override
    {
        NMiles::SetSoundSystem(nullptr);
        g_pApplication = nullptr;
        CSoundSample::SetMasterVolume(127);
        if (m_application.GetArchive())
            arc_ReleaseContainer(m_application.GetArchive());
        // The log sink is put back last, so whatever the archive's release may log still goes to
        // the empty one.
        NArchive::SetLogSink(nullptr);
    }

    CApplication m_application;
    CCurrentTempFolder m_folder{"sound"};
};

// Starts at the first match, so a size of 1 means that the call was made and was the last one, and
// an empty result that it was not made.
std::vector<std::string> After(const std::vector<std::string>& calls, const std::string& from)
{
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i] == from)
            return std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(i), calls.end());
    return {};
}
} // namespace

TEST_F(SoundSampleTest, TheVolumeHandedOverIsVolumeTimesMasterOverAHundred)
{
    CRecordingSoundSystem system;
    NMiles::SetSoundSystem(&system);
    m_folder.Write("sfx/click.wav", Wave(10));
    // The division is an integer one: 127 × 127 is 16129, which is handed over as 161.
    const struct
    {
        std::uint8_t master;
        std::int32_t volume;
        const char* handed;
    } cases[] = {{50, 100, "volume 50"}, {127, 127, "volume 161"}, {100, 33, "volume 33"}, {0, 127, "volume 0"}};
    for (const auto& c : cases)
    {
        CSoundSample sample;
        ASSERT_TRUE(sample.Load("sfx/click.wav", 0));
        CSoundSample::SetMasterVolume(c.master);
        sample.SetVolume(c.volume);
        // Clears what Load and SetVolume recorded, so that only the calls made by Play are
        // compared.
        system.calls.clear();
        sample.Play();
        EXPECT_EQ(system.calls, (std::vector<std::string>{"file", c.handed, "start"})) << c.handed;
    }
}

TEST_F(SoundSampleTest, AnImageTheSoundSystemRefusesIsNotStarted)
{
    CRecordingSoundSystem system;
    // Makes the sound system refuse the image, so Play has to stop after the file call, with no
    // volume set and no start.
    system.fileDecodes = 0;
    NMiles::SetSoundSystem(&system);
    m_folder.Write("sfx/bad.wav", "junk");
    CSoundSample sample;
    ASSERT_TRUE(sample.Load("sfx/bad.wav", 0));
    system.calls.clear();
    sample.Play();
    EXPECT_EQ(system.calls, (std::vector<std::string>{"file"}));
}

TEST_F(SoundSampleTest, WithoutADriverTheSampleIsSilentButReadsItsData)
{
    CRecordingSoundSystem system;
    system.hasDriver = false;
    NMiles::SetSoundSystem(&system);
    m_folder.Write("sfx/click.wav", Wave(10));
    CSoundSample sample;
    ASSERT_TRUE(sample.Load("sfx/click.wav", 0));
    EXPECT_NE(sample.GetData(), nullptr);
    EXPECT_EQ(sample.GetHandle(), nullptr);
    sample.SetVolume(20);
    EXPECT_EQ(sample.GetVolume(), 127) << "no driver: the volume stays";
    sample.Play();
    sample.Stop();
    sample.SetPan(3);
    EXPECT_EQ(sample.GetPan(), 64);
    EXPECT_EQ(sample.GetStatus(), 0u);
    EXPECT_TRUE(system.calls.empty()) << system.calls.size();
}

TEST_F(SoundSampleTest, UnloadingGivesEverythingBackAndTheVolumeReturnsTo127)
{
    CRecordingSoundSystem system;
    NMiles::SetSoundSystem(&system);
    m_folder.Write("sfx/click.wav", Wave(10));
    CSoundSample sample;
    ASSERT_TRUE(sample.Load("sfx/click.wav", 0));
    EXPECT_EQ(system.calls, (std::vector<std::string>{"allocate", "init"}));
    sample.SetVolume(40);
    // 0x1FF is 511, and its low eight bits are 255.
    sample.SetPan(0x1FF);
    EXPECT_EQ(After(system.calls, "pan 255").size(), 1u) << "the low eight bits of the pan";
    system.calls.clear();
    sample.Unload();
    // The order counts: the sample ends before its handle is released, and the data goes last.
    EXPECT_EQ(system.calls, (std::vector<std::string>{"end", "release", "free"}));
    EXPECT_EQ(sample.GetVolume(), 127);
    EXPECT_EQ(sample.GetHandle(), nullptr);
    EXPECT_EQ(sample.GetData(), nullptr);
}

TEST_F(SoundSampleTest, AFileNowhereToBeFoundLoadsNothing)
{
    CRecordingSoundSystem system;
    NMiles::SetSoundSystem(&system);
    CSoundSample sample;
    EXPECT_FALSE(sample.Load("sfx/none.wav", 0));
    EXPECT_EQ(After(system.calls, "read sfx/none.wav").size(), 1u) << "the sound system was asked last";
}

TEST_F(SoundSampleTest, AWaveFromTheArchivesPlaysOnTheSoundSystem)
{
    ASSERT_EQ(AIL_quick_startup(1, 0, 22050, 16, 4), 1);
    // The entry is stored as "Sfx/Click.wav" and asked for in lower case with a backslash, so the
    // lookup has to bridge both differences. Three seconds of sound keep the sample playing while
    // its status is read.
    m_application.SetArchive(MountZip("smain.cpr", {{"Sfx/Click.wav", Wave(22050 * 3)}}));
    NamedObjectRegistry registry;
    g_pNamedObjectRegistry = &registry;
    {
        // Acquire loads the new sample under the name and gives one count, which is handed back at
        // the end of this block.
        auto* sample = static_cast<CSoundSample*>(registry.Acquire(new CSoundSample, "sfx\\click.wav", 0));
        ASSERT_NE(sample->GetHandle(), nullptr);
        EXPECT_EQ(sample->GetStatus(), SMP_DONE);
        CSoundSample::SetMasterVolume(50);
        sample->SetVolume(100);
        sample->Play();
        EXPECT_EQ(sample->GetStatus(), SMP_PLAYING);
        // Volume 100 at master 50 arrives as 100 × 50 ÷ 100 = 50.
        EXPECT_EQ(AIL_sample_volume(sample->GetHandle()), 50);
        sample->Stop();
        EXPECT_EQ(sample->GetStatus(), SMP_STOPPED);
        sample->Play();
        EXPECT_EQ(sample->GetStatus(), SMP_PLAYING) << "playing again starts over";
        sample->SetPan(0);
        EXPECT_EQ(sample->GetPan(), 0);
        // The sample goes before the sound system is shut down, while there is still a driver to
        // take its handle back.
        if (registry.Release(sample) == 0)
            delete sample;
    }
    g_pNamedObjectRegistry = nullptr;
    AIL_quick_shutdown();
}
