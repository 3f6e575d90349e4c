/*
 * Tests the streaming half of the AIL calls against a loopback device, where the test itself pulls
 * the mixed samples and so decides how much time passes. The fixture brings up the loopback and
 * then the sound system; a test mounts a zip as the stream container, opens a stream by name,
 * renders some milliseconds, and checks status, position and loudness. Open streams, device users
 * and mapped archive images are counted, so that a stream that keeps something shows up. TearDown
 * takes things down in the reverse order and expects the counts to be zero.
 */
#include "Miles.h"
#include "OpenAl.h"
#include "TempFolder.h"
#include "ToneFiles.h"
#include "ZipFixture.h"
#include "platform/openal/FileStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
// Set while the statics are made, before any test can open a device, so that OpenAL Soft picks its
// null output and needs no sound card. setenv gives 0 on success, and SetUp checks the result.
const bool kStreamsNullDriver = setenv("ALSOFT_DRIVERS", "null", 1) == 0;

constexpr int kRate = 16000;

// A 400 Hz tone at 16 kHz: forty samples a period, so every stretch of whole periods holds the crest exactly.
std::string Tone(int milliseconds, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16)
{
    // The frame count is 16 for each millisecond: 250 ms makes 4,000 frames, or 100 whole periods.
    const std::vector<std::uint8_t> bytes = NToneFiles::Tone(format, kRate, kRate * milliseconds / 1000, 400.0, 0.5);
    return std::string(bytes.begin(), bytes.end());
}

// The streams on the loopback device at the files' own rate, so that the test renders what they play.
class MilesStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kStreamsNullDriver);
        ASSERT_EQ(0, NOpenAl::Users());
        // The loopback has to be chosen before the startup, which brings up the device the streams
        // play on. One channel at kRate means one rendered float for each frame of the file.
        ASSERT_TRUE(NOpenAl::UseLoopbackForTests(kRate, 1));
        ASSERT_EQ(AIL_quick_startup(1, 0, 22050, 16, 4), 1);
        AIL_quick_handles(&m_driver, nullptr, nullptr);
        ASSERT_NE(m_driver, nullptr);
    }
    void TearDown() override
    {
        // The shutdown closes streams that a test left open, and these may still read images of
        // the container. Only after that may the callback be cleared and the container released.
        AIL_quick_shutdown();
        NMiles::SetStreamContainer(nullptr);
        if (m_container)
            arc_ReleaseContainer(m_container);
        // Checked last, when everything that could hold a device user or a file stream has been
        // let go.
        EXPECT_EQ(0, NOpenAl::Users());
        EXPECT_EQ(0, NOpenAl::CFileStream::OpenCount());
    }

    // Does not release a container mounted before: a test that mounts twice releases the first one
    // itself.
    void Mount(const std::map<std::string, std::string>& entries)
    {
        m_container = MountZip("sound.cpr", entries);
        // The callback keeps its own copy of the pointer, so a later change of m_container does
        // not reach it. Another Mount or TearDown has to replace the callback.
        ArcContainer* container = m_container;
        NMiles::SetStreamContainer([container] { return container; });
    }

    // Rendering is what moves the streams on, with no waiting on a clock: 40 ms asks for 640
    // samples and advances playback by just that much.
    static std::vector<float> Render(int milliseconds)
    {
        std::vector<float> samples(static_cast<std::size_t>(kRate * milliseconds / 1000));
        EXPECT_TRUE(NOpenAl::RenderLoopback(samples.data(), static_cast<int>(samples.size())));
        return samples;
    }

    // The largest magnitude, once the mixer has ramped to the stream's gain.
    static float Peak(int milliseconds)
    {
        // These 50 ms are thrown away but still use up the stream, so one call with 100 ms moves
        // it on by 150 ms. The file must be long enough for all the calls of a test.
        Render(50);
        const std::vector<float> samples = Render(milliseconds);
        float peak = 0.0f;
        for (float s : samples)
            peak = std::max(peak, std::fabs(s));
        return peak;
    }

    // The -1 would show that the call left the result alone; a closed stream gives 0 instead. The
    // position not wanted is passed as null.
    static S32 Total(HSTREAM stream)
    {
        S32 total = -1;
        AIL_stream_ms_position(stream, &total, nullptr);
        return total;
    }

    static S32 Current(HSTREAM stream)
    {
        S32 current = -1;
        AIL_stream_ms_position(stream, nullptr, &current);
        return current;
    }

    // A member, so the folder is there before SetUp and goes only after TearDown has released the
    // container written in it.
    CCurrentTempFolder m_folder{"milesstream"};
    HDIGDRIVER m_driver = nullptr;
    ArcContainer* m_container = nullptr;
};
} // namespace

TEST_F(MilesStreamTest, AFileOfTheArchivesPlaysToItsEnd)
{
    const struct
    {
        const char* what;
        std::string bytes;
    } files[] = {{"WAV", Tone(250)}, {"Ogg Vorbis", Tone(250, SF_FORMAT_OGG | SF_FORMAT_VORBIS)}};
    // Both formats go under the same name, so the kind of sound has to be told from the bytes. The
    // name asked for differs from the entry in case and slash, and must still find it.
    for (const auto& f : files)
    {
        ASSERT_FALSE(f.bytes.empty()) << f.what;
        Mount({{"music/short.snd", f.bytes}});
        HSTREAM stream = AIL_open_stream(m_driver, "Music\\SHORT.snd", 0);
        ASSERT_NE(stream, nullptr) << f.what;
        EXPECT_EQ(250, Total(stream)) << f.what;
        EXPECT_EQ(SMP_STOPPED, U32(AIL_stream_status(stream))) << f.what << ": not started";
        AIL_start_stream(stream);
        EXPECT_EQ(SMP_PLAYING, U32(AIL_stream_status(stream))) << f.what;
        // A sine of amplitude 0.5 has an RMS of about 0.354, so 0.3 leaves room for a short ramp
        // at the start.
        EXPECT_GT(NToneFiles::Rms(Render(200), 1, 0), 0.3) << f.what << ": the tone sounds";
        EXPECT_EQ(200, Current(stream)) << f.what;
        // Brings the total to 300 ms, past the 250 ms of the file. The position must then stay at
        // the file's length and not follow the rendered time.
        Render(100);
        EXPECT_EQ(SMP_DONE, U32(AIL_stream_status(stream))) << f.what << ": after 300 ms of rendered frames";
        EXPECT_EQ(250, Current(stream)) << f.what;
        AIL_close_stream(stream);
        // The next round needs a fresh container, so the system goes down before the old one is
        // released. The loopback is then chosen again ahead of the startup, and the driver handle
        // fetched anew, as in SetUp.
        AIL_quick_shutdown();
        arc_ReleaseContainer(m_container);
        m_container = nullptr;
        ASSERT_TRUE(NOpenAl::UseLoopbackForTests(kRate, 1));
        ASSERT_EQ(AIL_quick_startup(1, 0, 22050, 16, 4), 1);
        AIL_quick_handles(&m_driver, nullptr, nullptr);
    }
}

// The process's end after a crash report runs the static destructors with a stream still open: the sound system,
// made before the stream's render listener, closes the stream after the listeners' own static would be gone.
TEST_F(MilesStreamTest, AStreamStillOpenAtTheProcessEndClosesCleanly)
{
    // The style is a global flag of the test library, so it is put back at the end for the tests
    // that follow.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // A child of its own from the start, so that the statics are made in this test's order.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Mount({{"music/short.wav", Tone(250)}});
    // The statement runs in the child process only. std::exit runs the static destructors but not
    // TearDown, so the stream is still open when they start, and a crash among them would spoil
    // the exit code of 0.
    EXPECT_EXIT(
        {
            AIL_start_stream(AIL_open_stream(m_driver, "music/short.wav", 0));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(MilesStreamTest, ALoopCountOfZeroPlaysWithoutEnd)
{
    Mount({{"music/short.wav", Tone(250)}});
    HSTREAM stream = AIL_open_stream(m_driver, "music/short.wav", 0);
    ASSERT_NE(stream, nullptr);
    AIL_set_stream_loop_count(stream, 0);
    AIL_start_stream(stream);
    // 25 steps of 40 ms make 1,000 ms, exactly four passes of 250 ms, so the position is back at 0
    // rather than at 1,000.
    for (int frame = 0; frame < 25; ++frame)
        Render(40);
    EXPECT_EQ(SMP_PLAYING, U32(AIL_stream_status(stream))) << "1,000 ms of a 250 ms file";
    EXPECT_EQ(0, Current(stream)) << "at the start of its fifth pass";
    EXPECT_GT(NToneFiles::Rms(Render(100), 1, 0), 0.3);
}

TEST_F(MilesStreamTest, APausedStreamIsSilentKeepsItsPlaceAndGoesOnFromThere)
{
    Mount({{"music/long.wav", Tone(1000)}});
    HSTREAM stream = AIL_open_stream(m_driver, "music/long.wav", 0);
    ASSERT_NE(stream, nullptr);
    AIL_start_stream(stream);
    Render(300);
    AIL_pause_stream(stream, 1);
    EXPECT_EQ(SMP_STOPPED, U32(AIL_stream_status(stream)));
    // Exactly zero, not merely quiet. These 400 ms must not count towards the position, which
    // stays at 300 and reaches 500 after 200 ms more.
    EXPECT_EQ(0.0, NToneFiles::Rms(Render(400), 1, 0)) << "silence while paused";
    EXPECT_EQ(300, Current(stream));
    AIL_pause_stream(stream, 0);
    EXPECT_EQ(SMP_PLAYING, U32(AIL_stream_status(stream)));
    EXPECT_GT(NToneFiles::Rms(Render(200), 1, 0), 0.3);
    EXPECT_EQ(500, Current(stream)) << "on from where it was";
}

TEST_F(MilesStreamTest, TheVolumeScalesThePeakByVolumeOver127)
{
    // Six calls of Peak use 150 ms each, 900 ms in all, so the tone cannot run out during the
    // test.
    Mount({{"music/long.wav", Tone(2000)}});
    HSTREAM stream = AIL_open_stream(m_driver, "music/long.wav", 0);
    ASSERT_NE(stream, nullptr);
    AIL_start_stream(stream);
    const float full = Peak(100);
    EXPECT_NEAR(0.5f, full, 1.0f / 32768) << "the file's own crest at volume 127";
    const struct
    {
        // Volumes outside 0 to 127 are clamped: 200 plays as 127 and -5 as 0. Volume 64 gives 0.5
        // * 64 / 127, about 0.252. The closing 127 shows that the full level comes back after
        // silence. The tolerance is one step of a 16-bit sample.
        S32 volume;
        float expected;
    } cases[] = {{64, full * 64 / 127}, {0, 0.0f}, {200, full}, {-5, 0.0f}, {127, full}};
    for (const auto& c : cases)
    {
        AIL_set_stream_volume(stream, c.volume);
        EXPECT_NEAR(c.expected, Peak(100), 1.0f / 32768) << "volume " << c.volume;
    }
}

TEST_F(MilesStreamTest, WhatCannotBeOpenedGivesNoStreamAndKeepsNothing)
{
    // Only its address is used, as a handle that is not null and yet not the driver's.
    CTempFolder other("milesother");
    // This file can be opened, as the end of the test shows, so in the cases that name it only the
    // driver can be the reason for the refusal.
    m_folder.Write("music/loose.wav", Tone(100));
    Mount({{"music/junk.wav", "no sound in here at all"}});
    const int before = NOpenAl::CFileStream::OpenCount();
    const int users = NOpenAl::Users();
    const struct
    {
        const char* what;
        HDIGDRIVER driver;
        const char* name;
    } cases[] = {
        {"a name in no archive and not on disk", m_driver, "music/missing.wav"},
        {"bytes that are no sound", m_driver, "music/junk.wav"},
        {"another driver", reinterpret_cast<HDIGDRIVER>(&other), "music/loose.wav"},
        {"no driver", nullptr, "music/loose.wav"},
        {"no name", m_driver, nullptr},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(nullptr, AIL_open_stream(c.driver, c.name, 0)) << c.what;
        EXPECT_EQ(before, NOpenAl::CFileStream::OpenCount()) << c.what;
        EXPECT_EQ(users, NOpenAl::Users()) << c.what;
    }
    EXPECT_EQ(nullptr, arc_MappedName(m_container, "music/junk.wav")) << "the refused file's image is given back";
    // A name that no archive holds comes from the disk.
    HSTREAM loose = AIL_open_stream(m_driver, "Music/Loose.wav", 0);
    ASSERT_NE(nullptr, loose);
    EXPECT_EQ(100, Total(loose));
    AIL_close_stream(loose);
}

TEST_F(MilesStreamTest, ClosingFreesTheSourceAndTheImage)
{
    Mount({{"music/short.wav", Tone(250)}});
    const int before = NOpenAl::CFileStream::OpenCount();
    HSTREAM first = AIL_open_stream(m_driver, "music/short.wav", 0);
    HSTREAM second = AIL_open_stream(m_driver, "music/short.wav", 0);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // Two streams on one entry count as two file streams but share the mapped image, which must
    // stay until the second is closed.
    EXPECT_EQ(before + 2, NOpenAl::CFileStream::OpenCount());
    AIL_start_stream(first);
    AIL_close_stream(first);
    EXPECT_EQ(before + 1, NOpenAl::CFileStream::OpenCount());
    EXPECT_NE(nullptr, arc_MappedName(m_container, "music/short.wav")) << "the second stream still reads the image";
    AIL_close_stream(second);
    EXPECT_EQ(before, NOpenAl::CFileStream::OpenCount());
    EXPECT_EQ(nullptr, arc_MappedName(m_container, "music/short.wav"));
    // A closed handle is no stream any more.
    EXPECT_EQ(-1, AIL_stream_status(first));
    EXPECT_EQ(0, Total(first));
    // Closing the handle a second time must change nothing; TearDown still expects both counts at
    // zero.
    AIL_close_stream(first);
}

TEST_F(MilesStreamTest, TheShutdownClosesTheStreamsStillOpen)
{
    Mount({{"music/short.wav", Tone(250)}});
    HSTREAM stream = AIL_open_stream(m_driver, "music/short.wav", 0);
    ASSERT_NE(nullptr, stream);
    AIL_start_stream(stream);
    // Takes the place of AIL_close_stream: the file stream and the image must be gone, and the old
    // handle is answered with -1 even though the system is down. TearDown then shuts down once
    // more.
    AIL_quick_shutdown();
    EXPECT_EQ(0, NOpenAl::CFileStream::OpenCount());
    EXPECT_EQ(nullptr, arc_MappedName(m_container, "music/short.wav"));
    EXPECT_EQ(-1, AIL_stream_status(stream));
}

TEST_F(MilesStreamTest, StartingAgainPlaysFromTheBeginning)
{
    Mount({{"music/short.wav", Tone(250)}});
    HSTREAM stream = AIL_open_stream(m_driver, "music/short.wav", 0);
    ASSERT_NE(nullptr, stream);
    AIL_start_stream(stream);
    // 300 ms runs past the end of the 250 ms file. The second start must rewind it, so the
    // position begins at 0 and is 100 after another 100 ms.
    Render(300);
    ASSERT_EQ(SMP_DONE, U32(AIL_stream_status(stream)));
    AIL_start_stream(stream);
    EXPECT_EQ(SMP_PLAYING, U32(AIL_stream_status(stream)));
    EXPECT_EQ(0, Current(stream));
    Render(100);
    EXPECT_EQ(100, Current(stream));
    AIL_close_stream(stream);
}
