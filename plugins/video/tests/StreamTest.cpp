/*
 * Drives CQvmStream directly over bytes in memory, without archive or resource manager. The writer
 * builds a file, Open checks it and sets up the frame cache, and Play starts the clock. From then
 * on CurrentFrame turns elapsed time into a frame number, LoadFrame finds that frame's picture and
 * sound in the bytes, and UpdateImage decodes the picture into a 32-bit image. The tests move a
 * fake clock, so the frame expected at each moment can be worked out exactly. Frames point into
 * the caller's bytes, which must therefore outlive the stream.
 */
#include "VideoFixture.h"

#include "Bgra32Image.h"
#include "CountedRef.h"
#include "IVyrClient.h"
#include "QvmStream.h"
#include "Timer.h"

#include <cstring>
#include <memory>

using NQvmWriter::CBytes;

namespace
{
// The first pixel of a 32-bit image as 0xRRGGBB.
std::uint32_t FirstPixel(CBgra32Image* image)
{
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, image->Data(), 4);
    // The mask drops the top byte, which holds no colour.
    return pixel & 0xFFFFFF;
}

// Outstanding 1 ms period requests of the multimedia clock, counted by ending them and asking for them again.
int OutstandingPeriods()
{
    int count = 0;
    // The call fails once no request is left, which ends the count. The loop below asks for the
    // same number again, so counting changes nothing.
    while (timeEndPeriod(1) == TIMERR_NOERROR)
        ++count;
    for (int i = 0; i < count; ++i)
        timeBeginPeriod(1);
    return count;
}
} // namespace

class StreamTest : public VideoTest
{
protected:
    // A stream over the bytes, opened with the cache time.
    CQvmStream& Open(CBytes bytes, std::uint32_t cacheTime = 200)
    {
        // The stream gets a bare pointer, so the bytes are kept in the fixture. A second call in
        // one test replaces bytes and stream, and a reference returned earlier is then no longer
        // valid.
        m_bytes = std::move(bytes);
        m_stream = std::make_unique<CQvmStream>(m_bytes.data(), static_cast<std::uint32_t>(m_bytes.size()));
        EXPECT_TRUE(m_stream->Open(cacheTime));
        return *m_stream;
    }
    // The default size is that of the pictures the tests write; a picture of another size is not
    // accepted for a video.
    CRef<CBgra32Image> Target(unsigned width = 16, unsigned height = 16)
    {
        return CRef<CBgra32Image>::Adopt(m_vyr->CreateBgra32Image(width, height));
    }

    // Declared before m_stream and so destroyed after it: the stream goes before the bytes it
    // points to.
    CBytes m_bytes;
    std::unique_ptr<CQvmStream> m_stream;
};

TEST_F(StreamTest, ClockMapsTimeToFramesAt66MillisecondsAFrame)
{
    struct SCase
    {
        int loop;
        std::uint32_t after; // ms after Play
        int frame;
    };
    // 1000 / 15 = 66 ms a frame, and the clock starts 50 ms late.
    const SCase cases[] = {
        {0, 0, 0},
        {0, 49, 0},
        {0, 115, 0},
        {0, 116, 1},
        {0, 50 + 148 * 66 + 65, 148},
        {0, 50 + 149 * 66, 149},
        {0, 50 + 150 * 66, 149},
        {0, 60000, 149},
        {1, 50 + 149 * 66, 149},
        {1, 50 + 150 * 66 - 1, 149},
        {1, 50 + 150 * 66, 0},
        {1, 50 + 151 * 66, 1},
    };
    CQvmStream& stream = Open(NQvmWriter::Write(NQvmWriter::SolidVideo(150)));
    SQvmInfo info{};
    stream.GetInfo(&info);
    // Worked out from the frame rate, 150 × 1000 / 15, and not from the rounded 66 ms, which would
    // give 9900.
    EXPECT_EQ(10000u, info.durationMs);
    EXPECT_EQ(150u, info.frames);
    EXPECT_EQ(15u, info.framesPerSecond);
    EXPECT_EQ(m_bytes.size(), info.fileSize);
    EXPECT_EQ(66, stream.MillisecondsPerFrame());
    for (const SCase& c : cases)
    {
        // Back to the same start time, so that no case depends on the one before.
        m_clock.Set(100000);
        stream.Play(c.loop);
        m_clock.Advance(c.after);
        EXPECT_EQ(c.frame, stream.CurrentFrame()) << "loop " << c.loop << " after " << c.after;
        EXPECT_EQ(c.frame, stream.GetPosition(CQvmStream::UNIT_FRAMES));
    }
}

TEST_F(StreamTest, InfoIsZeroBeforeOpenAndPositionsNeedIt)
{
    CBytes bytes = NQvmWriter::Write(NQvmWriter::SolidVideo(10));
    CQvmStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // Filled with other values first, so the zeros below must have been written by GetInfo.
    SQvmInfo info{1, 2, 3, 4, 5, 6};
    stream.GetInfo(&info);
    EXPECT_EQ(0u, info.width + info.height + info.frames + info.framesPerSecond + info.durationMs + info.fileSize);
    // Without Open there are no frames to move to, so the position stays 0. The rate already reads
    // 15.
    stream.SetPosition(5, CQvmStream::UNIT_FRAMES);
    EXPECT_EQ(0, stream.GetPosition(CQvmStream::UNIT_FRAMES));
    EXPECT_EQ(15, stream.FramesPerSecond());
}

TEST_F(StreamTest, PauseMovesEveryLaterFrame)
{
    CQvmStream& stream = Open(NQvmWriter::Write(NQvmWriter::SolidVideo(150)));
    stream.Play(0);
    m_clock.Advance(200);
    // (200 - 50) / 66 is 2 and a remainder.
    EXPECT_EQ(2, stream.CurrentFrame());
    stream.Pause(true);
    EXPECT_TRUE(stream.IsPaused());
    m_clock.Advance(500);
    EXPECT_EQ(2, stream.CurrentFrame()) << "a paused clock stands";
    // A second Pause(true) must not begin the pause anew. If it did, the 500 ms that have passed
    // would be lost and the frames after the pause would come too early.
    stream.Pause(true);
    stream.Pause(false);
    EXPECT_FALSE(stream.IsPaused());
    // Frame 5 began at 50 + 5 × 66 ms after Play; the pause moved it 500 ms on.
    m_clock.Set(100000 + 50 + 5 * 66 + 500 - 1);
    EXPECT_EQ(4, stream.CurrentFrame());
    m_clock.Advance(1);
    EXPECT_EQ(5, stream.CurrentFrame());
}

TEST_F(StreamTest, FrameRateIsClampedAndKeepsTheFrame)
{
    struct SCase
    {
        int asked;
        int fps;
        int msPerFrame;
    };
    // The rate is held between 1 and 200, and the time per frame is 1000 / rate rounded down: 30
    // gives 33 ms and 500 becomes 200 with 5 ms.
    const SCase cases[] = {{0, 1, 1000}, {-7, 1, 1000}, {1, 1, 1000}, {30, 30, 33}, {200, 200, 5}, {500, 200, 5}};
    CQvmStream& stream = Open(NQvmWriter::Write(NQvmWriter::SolidVideo(100)));
    stream.Play(0);
    m_clock.Advance(50 + 7 * 66);
    ASSERT_EQ(7, stream.CurrentFrame());
    for (const SCase& c : cases)
    {
        // A new rate must also move the start of the clock. With the old start, the 512 ms passed
        // so far would be frame 0 at 1000 ms a frame, not 7.
        stream.SetFrameRate(c.asked);
        EXPECT_EQ(c.fps, stream.FramesPerSecond()) << c.asked;
        EXPECT_EQ(c.msPerFrame, stream.MillisecondsPerFrame()) << c.asked;
        EXPECT_EQ(7, stream.CurrentFrame()) << c.asked;
        // Changing the rate sizes the cache again, and it may not fall below the 100 frames of the
        // video.
        EXPECT_GE(stream.CacheCount(), 100u);
    }
    // At 200 frames a second the next frame comes 5 ms later.
    m_clock.Advance(5);
    EXPECT_EQ(8, stream.CurrentFrame());
}

TEST_F(StreamTest, CacheHoldsAtLeastEveryFrame)
{
    struct SCase
    {
        std::uint32_t cacheTime;
        unsigned frames;
        std::uint32_t fps;
        std::uint32_t keptTime;
        unsigned entries;
    };
    // The cache time is raised to at least 250 ms. The number of entries is that time × rate /
    // 1000, or the number of frames if that is larger.
    const SCase cases[] = {
        {200, 100, 15, 250, 100},     // 250 × 15 / 1000 = 3 < 100
        {10000, 100, 15, 10000, 150}, // 10000 × 15 / 1000
        {0, 3, 200, 250, 50},         // 250 × 200 / 1000
    };
    for (const SCase& c : cases)
    {
        CQvmStream& stream = Open(NQvmWriter::Write(NQvmWriter::SolidVideo(c.frames, 0x808080, c.fps)), c.cacheTime);
        EXPECT_EQ(c.keptTime, stream.CacheTime()) << c.cacheTime;
        EXPECT_EQ(c.entries, stream.CacheCount()) << c.cacheTime;
    }
}

TEST_F(StreamTest, PositionsInFramesAndMilliseconds)
{
    struct SCase
    {
        int value;
        int unit;
        int frame;
        int milliseconds;
    };
    // Unit 0 counts frames and unit 1 milliseconds. 5000 ms × 15 / 1000 is frame 75, and frame 149
    // reads back as 149 × 1000 / 15 = 9933 ms. Only whole frames are kept, so 9999 ms also reads
    // back as 9933. Values outside the video go to its nearest end, and the unknown unit 7 goes to
    // frame 0.
    const SCase cases[] = {
        {5000, 1, 75, 5000}, {75, 0, 75, 5000},    {1000, 0, 149, 9933},
        {-3, 0, 0, 0},       {9999, 1, 149, 9933}, {40, 7, 0, 0},
    };
    CQvmStream& stream = Open(NQvmWriter::Write(NQvmWriter::SolidVideo(150)));
    stream.Play(0);
    m_clock.Advance(1000);
    for (const SCase& c : cases)
    {
        stream.SetPosition(c.value, c.unit);
        EXPECT_EQ(c.frame, stream.GetPosition(0)) << c.value << " unit " << c.unit;
        EXPECT_EQ(c.milliseconds, stream.GetPosition(1)) << c.value << " unit " << c.unit;
        // An unknown unit reads as 0 wherever the video stands.
        EXPECT_EQ(0, stream.GetPosition(2));
        EXPECT_EQ(0, stream.GetPosition(-1));
    }
}

TEST_F(StreamTest, UpdateImageAnswersByState)
{
    // A video of 0 frames supplies the header values; the two coloured frames are then added by
    // hand.
    NQvmWriter::SVideo video = NQvmWriter::SolidVideo(0);
    video.frames.push_back({NQvmWriter::SolidJpeg(16, 16, 0xFF0000), {}});
    video.frames.push_back({NQvmWriter::SolidJpeg(16, 16, 0x00FF00), {}});
    CQvmStream& stream = Open(NQvmWriter::Write(video));
    CRef<CBgra32Image> target = Target();
    // The answers are 2 when nothing can be drawn, 0 when a new picture was put into the target
    // and 1 when the target was left as it is.
    EXPECT_EQ(2, stream.UpdateImage(m_vyr, target.Get())) << "not playing";
    stream.Play(0);
    EXPECT_EQ(2, stream.UpdateImage(nullptr, target.Get()));
    EXPECT_EQ(2, stream.UpdateImage(m_vyr, nullptr));
    EXPECT_EQ(0, stream.UpdateImage(m_vyr, target.Get()));
    EXPECT_TRUE(ColoursNear(0xFF0000, FirstPixel(target.Get()), 8)) << std::hex << FirstPixel(target.Get());
    EXPECT_EQ(1, stream.UpdateImage(m_vyr, target.Get())) << "the same frame again";
    m_clock.Advance(50 + 66);
    EXPECT_EQ(0, stream.UpdateImage(m_vyr, target.Get()));
    EXPECT_TRUE(ColoursNear(0x00FF00, FirstPixel(target.Get()), 8)) << std::hex << FirstPixel(target.Get());
    // Only the two calls that answered 0 are counted, not the repeated one.
    EXPECT_EQ(2, stream.FramesShown());
    stream.Stop();
    EXPECT_EQ(2, stream.UpdateImage(m_vyr, target.Get()));
}

TEST_F(StreamTest, BadPicturesResetToFrameZero)
{
    const CBytes good = NQvmWriter::SolidJpeg(16, 16, 0x2040C0);
    CBytes notJfif = good;
    // In a JFIF file the identifier follows the start marker, the APP0 marker and the segment
    // length, 2 bytes each, so it stands at offset 6.
    std::memcpy(notJfif.data() + 6, "Exif", 4);
    // Five bytes end before the identifier is reached.
    const CBytes tooShort(good.begin(), good.begin() + 5);
    // A good JPEG, but 8 × 8 in a video of 16 × 16.
    const CBytes otherSize = NQvmWriter::SolidJpeg(8, 8, 0x2040C0);
    for (const CBytes& bad : {notJfif, tooShort, otherSize})
    {
        NQvmWriter::SVideo video = NQvmWriter::SolidVideo(0);
        video.frames = {{good, {}}, {bad, {}}, {good, {}}};
        m_clock.Set(100000);
        CQvmStream& stream = Open(NQvmWriter::Write(video));
        CRef<CBgra32Image> target = Target();
        stream.Play(0);
        ASSERT_EQ(0, stream.UpdateImage(m_vyr, target.Get()));
        m_clock.Advance(50 + 66);
        // The search below begins at this length, so a message from an earlier round does not
        // count.
        const std::string before = m_sink.debug;
        EXPECT_EQ(1, stream.UpdateImage(m_vyr, target.Get())) << bad.size();
        EXPECT_EQ(0, stream.CurrentFrame()) << "the clock starts again";
        // -1 stands for no frame shown yet. If the reset left 0 here, the next call would take
        // frame 0 for a repeat and answer 1.
        EXPECT_EQ(-1, stream.LastShownFrame());
        EXPECT_NE(std::string::npos, m_sink.debug.find("#Crashes Prevented: ", before.size()));
        EXPECT_EQ(0, stream.UpdateImage(m_vyr, target.Get())) << "frame 0 plays again";
    }
}

TEST_F(StreamTest, SkippedFramesAreCounted)
{
    CQvmStream& stream = Open(NQvmWriter::Write(NQvmWriter::SolidVideo(20)));
    CRef<CBgra32Image> target = Target();
    stream.Play(0);
    // The first picture asked for is frame 2.
    m_clock.Advance(50 + 2 * 66);
    ASSERT_EQ(0, stream.UpdateImage(m_vyr, target.Get()));
    EXPECT_EQ(2, stream.FramesSkipped()) << "frames 0 and 1 went by unseen";
    m_sink.debug.clear();
    m_clock.Advance(4 * 66);
    ASSERT_EQ(0, stream.UpdateImage(m_vyr, target.Get()));
    EXPECT_EQ(6, stream.LastShownFrame());
    // From frame 2 to frame 6, frames 3, 4 and 5 are missed, which makes 2 + 3 = 5 in total.
    EXPECT_EQ(5, stream.FramesSkipped());
    EXPECT_NE(std::string::npos, m_sink.debug.find("skipped 3 Frames / 5 Total\n"));
}

TEST_F(StreamTest, TakeTouchesAndReportsEveryRead)
{
    m_sink.debug.clear();
    CQvmStream& stream = Open(NQvmWriter::Write(NQvmWriter::SolidVideo(2)));
    // The header at offset 0, then the table at 0x20.
    EXPECT_EQ(0u, m_sink.debug.find("offset: 0 . 0x"));
    EXPECT_NE(std::string::npos, m_sink.debug.find("offset: 20 . 0x"));
    m_sink.debug.clear();
    // The picture is not copied but points into the file's bytes. The data begin after the 32-byte
    // header and a table of 8 bytes for each frame plus one closing entry: 32 + 8 × 3 = 8 × 2 +
    // 40. Without sound, frame 1 follows frame 0's picture directly.
    EXPECT_EQ(stream.LoadFrame(1).picture, m_bytes.data() + 8 * 2 + 40 + stream.LoadFrame(0).pictureSize);
    EXPECT_NE(std::string::npos, m_sink.debug.find("offset: "));
}

TEST_F(StreamTest, OpenRefusesFilesThatCannotPlay)
{
    CBytes valid = NQvmWriter::Write(NQvmWriter::SolidVideo(3));
    struct SCase
    {
        const char* what;
        std::function<void(CBytes&)> spoil;
    };
    // Writes a 32-bit value with its low byte first, as the file stores it.
    auto word = [](CBytes& b, std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // Table entry i stands at 32 + 8 × i and holds a position, then a picture size. With 3 frames
    // the data begin at 8 × 3 + 40 = 64, so a second position of 63 lies before the first. The
    // entry at 32 + 24 is the closing one, which says where the last frame ends.
    const SCase cases[] = {
        {"no frames", [&](CBytes& b) { word(b, 16, 0); }},
        {"no width", [&](CBytes& b) { word(b, 4, 0); }},
        {"no height", [&](CBytes& b) { word(b, 8, 0); }},
        {"a count whose table wraps at 32 bits", [&](CBytes& b) { word(b, 16, 0x20000000); }},
        {"a count past the file", [&](CBytes& b) { word(b, 16, 0xFFFFFFFF); }},
        {"falling positions", [&](CBytes& b) { word(b, 32 + 8, 8 * 3 + 39); }},
        {"a frame past the end", [&](CBytes& b) { word(b, 32 + 24, 0x7FFFFFFF); }},
        {"a picture longer than its frame", [&](CBytes& b) { word(b, 32 + 4, 0x10000); }},
        {"a header only", [&](CBytes& b) { b.resize(32); }},
    };
    for (const SCase& c : cases)
    {
        CBytes bytes = valid;
        c.spoil(bytes);
        CQvmStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        EXPECT_FALSE(stream.Open(200)) << c.what;
        SQvmInfo info{};
        stream.GetInfo(&info);
        // A refused file leaves no half-read header behind, and asking for the current frame still
        // works.
        EXPECT_EQ(0u, info.frames) << c.what;
        EXPECT_EQ(0, stream.CurrentFrame()) << c.what;
    }
}

// A frame that cannot be read once played resets the stream; the reset's own preload meets the same frame
// and must not reset again without end.
TEST_F(StreamTest, AnUnreadableFrameDoesNotResetInsideAReset)
{
    CQvmStream& stream = Open(NQvmWriter::Write(NQvmWriter::SolidVideo(4)));
    CRef<CBgra32Image> target = Target();
    // The last frame is made to reach past the data behind the stream's back.
    const std::uint32_t huge = 0x7FFFFFF0;
    // Entry 4 closes the table of a 4-frame file and gives the end of frame 3. It is spoiled only
    // after Open, which would have refused it.
    std::memcpy(m_bytes.data() + 32 + 8 * 4, &huge, 4);
    // Replaces the cache, so that frame 3 must be read again from the changed table.
    stream.SetFrameRate(30);
    m_sink.debug.clear();
    stream.Play(0);
    // At 30 frames a second a frame lasts 33 ms, which makes this the start of frame 3.
    m_clock.Advance(50 + 3 * 33);
    EXPECT_EQ(1, stream.UpdateImage(m_vyr, target.Get()));
    std::size_t resets = 0;
    for (std::size_t at = 0; (at = m_sink.debug.find("#Crashes Prevented", at)) != std::string::npos; ++at)
        ++resets;
    // A few resets are allowed, one inside another without end is not.
    EXPECT_LE(resets, 3u);
    EXPECT_EQ(nullptr, stream.LoadFrame(3).picture);
    EXPECT_EQ(0, stream.UpdateImage(m_vyr, target.Get())) << "frame 0 still plays";
}

TEST_F(StreamTest, ClockPeriodIsAskedForOnceAndGivenBack)
{
    // Requests made elsewhere in the process count too, so only the difference to this number
    // matters.
    const int before = OutstandingPeriods();
    {
        CQvmStream& stream = Open(NQvmWriter::Write(NQvmWriter::SolidVideo(3)));
        // Each reset starts the clock again but must not ask for another period, since one stream
        // gives back only one.
        for (int i = 0; i < 10; ++i)
            stream.Reset();
        EXPECT_EQ(before + 1, OutstandingPeriods());
        // Destroys the stream, which has to give the period back; the reference above must not be
        // used after this.
        m_stream.reset();
    }
    EXPECT_EQ(before, OutstandingPeriods());
}

TEST_F(StreamTest, FramesKeepTheirDecodedStereoSound)
{
    // Two headers and one 8-byte group: 9 pairs a block.
    const CBytes block = {0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x0A, 0x00,
                          0x07, 0x00, 0x00, 0x00, 0x8F, 0x00, 0x00, 0x00};
    NQvmWriter::SVideo video = NQvmWriter::SolidVideo(3);
    video.soundWord = NQvmWriter::ImaSoundWord(9, true);
    for (auto& frame : video.frames)
    {
        // Two equal blocks make 32 bytes of sound in each frame.
        frame.sound = block;
        frame.sound.insert(frame.sound.end(), block.begin(), block.end());
    }
    CQvmStream& stream = Open(NQvmWriter::Write(video));
    stream.Play(0);
    for (int f = 0; f < 3; ++f)
    {
        const SQvmFrame& frame = stream.LoadFrame(f);
        EXPECT_EQ(32u, frame.soundSize);
        // (32 / (8 / 2 + 4)) × (2 × 8 + 2)
        EXPECT_EQ(72u, frame.pcmBytes) << f;
        // The 72 bytes are 36 samples of 16 bits. The buffer may be larger, so pcmBytes and not
        // its size tells how much is sound.
        ASSERT_GE(frame.pcm.size(), 36u);
        // Left and right alternate, and the first pair comes straight from the block's header: 0
        // and 100. Samples 16 and 17 are the ninth and last pair of the first block.
        EXPECT_EQ(0, frame.pcm[0]);
        EXPECT_EQ(100, frame.pcm[1]);
        EXPECT_EQ(19, frame.pcm[16]);
        EXPECT_EQ(80, frame.pcm[17]);
        // Had the decoder carried on from the first block, this would not be back at the header's
        // 0.
        EXPECT_EQ(0, frame.pcm[18]) << "the second block starts from its own header";
    }
    EXPECT_EQ(std::string::npos, m_sink.debug.find("Sounddecoden"));
}

// The read offset stands at the end of the frame read last; that frame read again after the cache was replaced
// must come from its own start, not from the bytes after it.
TEST_F(StreamTest, TheFrameReadLastIsFoundAgainAfterANewCache)
{
    NQvmWriter::SVideo video = NQvmWriter::SolidVideo(0);
    for (std::uint32_t colour : {0xFF0000u, 0x00FF00u, 0x0000FFu})
        video.frames.push_back({NQvmWriter::SolidJpeg(16, 16, colour), CBytes(12, 0x5A)});
    CQvmStream& stream = Open(NQvmWriter::Write(video));
    stream.Play(0);
    // One length serves for all offsets, which requires the solid pictures of frames 0 and 1 to be
    // equally long.
    const std::uint32_t length = static_cast<std::uint32_t>(video.frames[0].picture.size() + 12);
    ASSERT_EQ(m_bytes.data() + 8 * 3 + 40 + 2 * length, stream.LoadFrame(2).picture);
    // The new rate replaces the cache, so frame 2, the one read last, has to be read from the file
    // again.
    stream.SetFrameRate(30);
    m_sink.debug.clear();
    for (int f : {2, 1, 2, 0, 2})
    {
        const SQvmFrame& frame = stream.LoadFrame(f);
        EXPECT_EQ(m_bytes.data() + 8 * 3 + 40 + f * length, frame.picture) << f;
        EXPECT_EQ(frame.picture + frame.pictureSize, frame.sound) << f;
        // Changed between the reads so that later frames are not simply answered from the cache,
        // whether the next one lies before or after the read offset.
        stream.SetFrameRate(f % 2 ? 15 : 30);
    }
    EXPECT_EQ(std::string::npos, m_sink.debug.find("#Crashes Prevented")) << "no frame failed to be read";
}
