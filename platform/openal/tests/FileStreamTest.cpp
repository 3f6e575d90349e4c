#include "FileStream.h"
#include "OpenAl.h"
#include "ToneFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace
{
const bool kStreamNullDriver = setenv("ALSOFT_DRIVERS", "null", 1) == 0;

constexpr int kStreamRate = 22050;

// Waits, in real time, until the stream's thread has seen what the test did.
template <class Condition> bool Eventually(Condition condition)
{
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
        ASSERT_EQ(0, NOpenAl::Users());
        ASSERT_TRUE(NOpenAl::UseLoopbackForTests(kStreamRate, 1));
        // Holds the loopback device open for the whole test, whatever the streams do.
        ASSERT_TRUE(NOpenAl::Acquire());
    }
    void TearDown() override
    {
        NOpenAl::Release();
        EXPECT_EQ(0, NOpenAl::Users());
        EXPECT_EQ(0, NOpenAl::CFileStream::OpenCount());
    }

    static std::vector<float> Render(int frames)
    {
        std::vector<float> samples(static_cast<std::size_t>(frames));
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
        ASSERT_FALSE(c.bytes.empty()) << c.what;
        NOpenAl::CFileStream stream;
        ASSERT_TRUE(stream.Open(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_EQ(1, NOpenAl::CFileStream::OpenCount());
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
        EXPECT_EQ(1, NOpenAl::Users()) << c.what << ": only the test's own count";
        EXPECT_FALSE(stream.Start()) << c.what;
    }
}

TEST_F(FileStreamTest, PlaysAtItsGainAndItsPositionFollowsTheRenderedFrames)
{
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
    EXPECT_NEAR(20.0 * std::log10(0.25), 20.0 * std::log10(quarter / full), 0.5);
    EXPECT_EQ(200, stream.PositionMs());

    stream.Pause();
    EXPECT_EQ(NOpenAl::CFileStream::EStatus::Paused, stream.Status());
    EXPECT_EQ(0.0, NToneFiles::Rms(Render(1000), 1, 0)) << "a paused stream is silent";
    EXPECT_EQ(200, stream.PositionMs()) << "and keeps its place";
    stream.Resume();
    EXPECT_EQ(NOpenAl::CFileStream::EStatus::Playing, stream.Status());
    Render(2205);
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
    EXPECT_EQ(1000, stream.PositionMs());
    EXPECT_EQ(0.0, NToneFiles::Rms(Render(500), 1, 0)) << "nothing after the end";
    ASSERT_TRUE(stream.Seek(-50));
    EXPECT_EQ(0, stream.PositionMs()) << "a seek before the start is clamped";
    EXPECT_EQ(NOpenAl::CFileStream::EStatus::Playing, stream.Status()) << "a seek from the end plays again";
    EXPECT_GT(NToneFiles::Rms(Render(1000), 1, 0), 0.3);
    ASSERT_TRUE(stream.Seek(5000));
    EXPECT_EQ(1000, stream.PositionMs()) << "a seek past the end is clamped";
}
