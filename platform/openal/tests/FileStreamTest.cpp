/*
 * Plays generated sine tones through CFileStream into OpenAL Soft's loopback device and checks
 * level, position and status against the number of frames rendered. The fixture picks the loopback
 * device and holds one count on it, so a stream opened in a test joins that device rather than a
 * real one. Render is the tests' clock: 2205 frames at 22,050 Hz move a playing stream by 100 ms,
 * however long the call takes. Each test's streams are destroyed before TearDown, which expects no
 * stream and no device count left over.
 */
#include "platform/openal/FileStream.h"
#include "OpenAl.h"
#include "ToneFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace
{
// Set during static initialization, so OpenAL Soft finds it before a device is opened. The 1
// replaces a value already in the environment, and setenv returns 0 on success.
const bool kStreamNullDriver = setenv("ALSOFT_DRIVERS", "null", 1) == 0;

constexpr int kStreamRate = 22050;

// Waits, in real time, until the stream's thread has seen what the test did.
template <class Condition> bool Eventually(Condition condition)
{
    // 400 waits of 5 ms give the condition about two seconds; the check after the loop covers the
    // last wait.
    for (int i = 0; i < 400; ++i)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

class FileStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kStreamNullDriver);
        // The loopback choice is refused while a count is held, so a count leaked by an earlier
        // test would stop this one here.
        ASSERT_EQ(0, NOpenAl::Users());
        ASSERT_TRUE(NOpenAl::UseLoopbackForTests(kStreamRate, 1));
        // Holds the loopback device open for the whole test, whatever the streams do.
        ASSERT_TRUE(NOpenAl::Acquire());
    }
    void TearDown() override
    {
        // Closing the device also drops the loopback choice, which is why SetUp makes it anew for
        // each test.
        NOpenAl::Release();
        EXPECT_EQ(0, NOpenAl::Users());
        EXPECT_EQ(0, NOpenAl::CFileStream::OpenCount());
    }

    static std::vector<float> Render(int frames)
    {
        std::vector<float> samples(static_cast<std::size_t>(frames));
        // EXPECT rather than ASSERT, because a fatal gtest assertion needs a function that returns
        // void.
        EXPECT_TRUE(NOpenAl::RenderLoopback(samples.data(), frames));
        return samples;
    }
};
} // namespace

TEST_F(FileStreamTest, WavAndOggReportTheirLengthAndRate)
{
    const struct
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {{"WAV", NToneFiles::Wav(kStreamRate, kStreamRate * 3 / 2, 440.0, 0.5)},
                 {"Ogg Vorbis", NToneFiles::Ogg(kStreamRate, kStreamRate * 3 / 2, 440.0, 0.5)}};
    for (const auto& c : cases)
    {
        // Tone returns no bytes when libsndfile refuses to write the format; this tells that case
        // apart from a failing Open.
        ASSERT_FALSE(c.bytes.empty()) << c.what;
        NOpenAl::CFileStream stream;
        ASSERT_TRUE(stream.Open(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_EQ(1, NOpenAl::CFileStream::OpenCount());
        // 33,075 frames at 22,050 Hz are 1500 ms.
        EXPECT_EQ(kStreamRate * 3 / 2, stream.Frames()) << c.what;
        EXPECT_EQ(1500, stream.LengthMs()) << c.what;
        EXPECT_EQ(kStreamRate, stream.Rate()) << c.what;
        EXPECT_EQ(1, stream.Channels()) << c.what;
        EXPECT_EQ(NOpenAl::CFileStream::EStatus::NotStarted, stream.Status()) << c.what;
        EXPECT_EQ(0, stream.PositionMs()) << c.what;
        stream.Close();
        EXPECT_FALSE(stream.IsOpen());
        EXPECT_EQ(0, stream.LengthMs());
        EXPECT_EQ(0, NOpenAl::CFileStream::OpenCount());
    }
}

TEST_F(FileStreamTest, BytesThatAreNoSoundFileAreRefused)
{
    std::vector<std::uint8_t> wav = NToneFiles::Wav(kStreamRate, 1000, 440.0, 0.5);
    // The identification header's channel count, the byte after "\x01vorbis" and the version, set to 0.
    std::vector<std::uint8_t> ogg = NToneFiles::Ogg(kStreamRate, 1000, 440.0, 0.5);
    // The 27 bytes of an Ogg page header and one segment length put the first packet at 28. Its
    // type byte, "vorbis" and the 4 version bytes take 11 more, so the channel count is byte 39.
    ASSERT_GT(ogg.size(), 40u);
    ogg[28 + 11] = 0;
    const struct
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {{"nothing", {}},
                 {"text", {'n', 'o', ' ', 's', 'o', 'u', 'n', 'd'}},
                 {"a cut header", std::vector<std::uint8_t>(wav.begin(), wav.begin() + 20)},
                 {"Ogg Vorbis without channels", ogg},
                 {"Ogg Vorbis cut in its headers", std::vector<std::uint8_t>(ogg.begin(), ogg.begin() + 100)}};
    for (const auto& c : cases)
    {
        NOpenAl::CFileStream stream;
        EXPECT_FALSE(stream.Open(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_FALSE(stream.IsOpen()) << c.what;
        EXPECT_EQ(0, NOpenAl::CFileStream::OpenCount()) << c.what;
        // A failed Open must have given back any device count it took.
        EXPECT_EQ(1, NOpenAl::Users()) << c.what << ": only the test's own count";
        EXPECT_FALSE(stream.Start()) << c.what;
    }
}

TEST_F(FileStreamTest, PlaysAtItsGainAndItsPositionFollowsTheRenderedFrames)
{
    // 441 Hz at 22,050 Hz is 50 frames a cycle, so a measurement over 1000 frames spans 20 whole
    // cycles and its RMS does not depend on the phase.
    const std::vector<std::uint8_t> wav = NToneFiles::Wav(kStreamRate, kStreamRate, 441.0, 0.5);
    NOpenAl::CFileStream stream;
    ASSERT_TRUE(stream.Open(wav.data(), wav.size()));
    EXPECT_EQ(0.0, NToneFiles::Rms(Render(512), 1, 0)) << "nothing plays before the start";
    EXPECT_EQ(0, stream.PositionMs());
    ASSERT_TRUE(stream.Start());
    EXPECT_EQ(NOpenAl::CFileStream::EStatus::Playing, stream.Status());
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt 2; a mono source into a mono mix keeps its level.
    const double full = NToneFiles::Rms(Render(2205), 1, 0);
    EXPECT_NEAR(0.5 / std::sqrt(2.0), full, 0.02);
    EXPECT_EQ(100, stream.PositionMs()) << "2205 frames at 22,050 Hz";
    stream.SetGain(0.25f);
    // The mixer takes a new gain at its next update and ramps to it: measure after that.
    Render(1205);
    const double quarter = NToneFiles::Rms(Render(1000), 1, 0);
    // A gain of 0.25 is about -12.04 dB, taken relative to the level measured before the change.
    EXPECT_NEAR(20.0 * std::log10(0.25), 20.0 * std::log10(quarter / full), 0.5);
    // 2205 + 1205 + 1000 frames make 4410, which is 200 ms.
    EXPECT_EQ(200, stream.PositionMs());

    stream.Pause();
    EXPECT_EQ(NOpenAl::CFileStream::EStatus::Paused, stream.Status());
    EXPECT_EQ(0.0, NToneFiles::Rms(Render(1000), 1, 0)) << "a paused stream is silent";
    EXPECT_EQ(200, stream.PositionMs()) << "and keeps its place";
    stream.Resume();
    EXPECT_EQ(NOpenAl::CFileStream::EStatus::Playing, stream.Status());
    Render(2205);
    // The 1000 frames rendered during the pause do not count: 4410 + 2205 = 6615 frames, or 300
    // ms.
    EXPECT_EQ(300, stream.PositionMs());
}

TEST_F(FileStreamTest, SeeksAndEndsAtTheLastFrame)
{
    const std::vector<std::uint8_t> wav = NToneFiles::Wav(kStreamRate, kStreamRate, 441.0, 0.5);
    NOpenAl::CFileStream stream;
    ASSERT_TRUE(stream.Open(wav.data(), wav.size()));
    ASSERT_TRUE(stream.Seek(900));
    EXPECT_EQ(900, stream.PositionMs()) << "a stream that has not started moves too";
    ASSERT_TRUE(stream.Start());
    // 0.1 s is left: render more than that, in steps, so that the thread sees the end.
    for (int i = 0; i < 4; ++i)
        Render(1000);
    EXPECT_TRUE(Eventually([&] { return stream.Status() == NOpenAl::CFileStream::EStatus::Done; }));
    // 4000 frames were rendered with only 2205 left in the file, yet the position stops at the
    // file's length.
    EXPECT_EQ(1000, stream.PositionMs());
    EXPECT_EQ(0.0, NToneFiles::Rms(Render(500), 1, 0)) << "nothing after the end";
    ASSERT_TRUE(stream.Seek(-50));
    EXPECT_EQ(0, stream.PositionMs()) << "a seek before the start is clamped";
    EXPECT_EQ(NOpenAl::CFileStream::EStatus::Playing, stream.Status()) << "a seek from the end plays again";
    // The tone's full RMS is about 0.354, so 0.3 tells it from silence and leaves some margin.
    EXPECT_GT(NToneFiles::Rms(Render(1000), 1, 0), 0.3);
    ASSERT_TRUE(stream.Seek(5000));
    EXPECT_EQ(1000, stream.PositionMs()) << "a seek past the end is clamped";
}

TEST_F(FileStreamTest, TheStatusFollowsTheRenderedFramesWithoutWaiting)
{
    // 300 ms: the opening decodes all of it into the first buffer.
    const std::vector<std::uint8_t> wav = NToneFiles::Wav(kStreamRate, kStreamRate * 3 / 10, 441.0, 0.5);
    NOpenAl::CFileStream stream;
    ASSERT_TRUE(stream.Open(wav.data(), wav.size()));
    ASSERT_TRUE(stream.Start());
    // 4410 of the file's 6615 frames; the second render brings the total to 8820, past the end.
    Render(kStreamRate / 5);
    EXPECT_EQ(NOpenAl::CFileStream::EStatus::Playing, stream.Status()) << "200 ms of 300 rendered";
    EXPECT_EQ(200, stream.PositionMs());
    Render(kStreamRate / 5);
    EXPECT_EQ(NOpenAl::CFileStream::EStatus::Done, stream.Status()) << "400 ms rendered, asked at once";
    EXPECT_EQ(300, stream.PositionMs());
}

TEST_F(FileStreamTest, TheLoopCountSaysHowOftenTheFilePlays)
{
    const std::vector<std::uint8_t> wav = NToneFiles::Wav(kStreamRate, kStreamRate * 3 / 10, 441.0, 0.5);
    // The position is the time within the current pass: 4900 ms of endless play are 16 passes of
    // 300 ms and 100 ms more. A finished stream stays at 300 instead, as two loops do after 700
    // ms.
    const struct
    {
        int loops;
        int renderedMs;
        NOpenAl::CFileStream::EStatus status;
        std::int64_t positionMs;
    } cases[] = {
        {1, 400, NOpenAl::CFileStream::EStatus::Done, 300},
        {2, 500, NOpenAl::CFileStream::EStatus::Playing, 200},
        {2, 700, NOpenAl::CFileStream::EStatus::Done, 300},
        {0, 1100, NOpenAl::CFileStream::EStatus::Playing, 200},
        {0, 4900, NOpenAl::CFileStream::EStatus::Playing, 100},
        {-3, 400, NOpenAl::CFileStream::EStatus::Done, 300}, // taken as once
    };
    for (const auto& c : cases)
    {
        NOpenAl::CFileStream stream;
        ASSERT_TRUE(stream.Open(wav.data(), wav.size()));
        stream.SetLoopCount(c.loops);
        ASSERT_TRUE(stream.Start());
        // In steps of 100 ms, as a game's frames would ask.
        for (int ms = 0; ms < c.renderedMs; ms += 100)
            Render(kStreamRate / 10);
        EXPECT_EQ(c.status, stream.Status()) << c.loops << " loops, " << c.renderedMs << " ms";
        EXPECT_EQ(c.positionMs, stream.PositionMs()) << c.loops << " loops, " << c.renderedMs << " ms";
        if (c.status == NOpenAl::CFileStream::EStatus::Playing)
        {
            EXPECT_GT(NToneFiles::Rms(Render(1000), 1, 0), 0.3) << c.loops << " loops: still sounds";
        }
    }
}

TEST_F(FileStreamTest, ALongRenderInOneCallKeepsALoopingStreamFed)
{
    const std::vector<std::uint8_t> wav = NToneFiles::Wav(kStreamRate, kStreamRate * 3 / 10, 441.0, 0.5);
    NOpenAl::CFileStream stream;
    ASSERT_TRUE(stream.Open(wav.data(), wav.size()));
    stream.SetLoopCount(0);
    ASSERT_TRUE(stream.Start());
    // Three seconds at once, far more than the queued buffers hold: every tenth of it sounds.
    const std::vector<float> rendered = Render(kStreamRate * 3);
    // RenderLoopback calls its listeners before each slice of at most 512 frames, which lets the
    // stream refill within the one call. A stream that ran dry would leave a tenth near silence.
    for (int tenth = 0; tenth < 30; ++tenth)
    {
        const std::vector<float> part(rendered.begin() + tenth * kStreamRate / 10,
                                      rendered.begin() + (tenth + 1) * kStreamRate / 10);
        EXPECT_GT(NToneFiles::Rms(part, 1, 0), 0.3) << "tenth " << tenth;
    }
    EXPECT_EQ(NOpenAl::CFileStream::EStatus::Playing, stream.Status());
    // 3000 ms over a 300 ms file end exactly on a seam, where a looping stream reads 0 and not the
    // 300 of a finished one.
    EXPECT_EQ(0, stream.PositionMs()) << "ten whole passes";
}
