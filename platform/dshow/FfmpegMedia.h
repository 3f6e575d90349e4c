#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVIOContext;
struct SwsContext;

namespace NDShow
{
using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// One FFmpeg demuxer over a file's bytes in memory, with the decoder of one of its streams.
class CFfmpegInput
{
public:
    // Null when FFmpeg reads no stream it can decode from the bytes.
    static std::unique_ptr<CFfmpegInput> Open(Bytes bytes);
    ~CFfmpegInput();
    CFfmpegInput(const CFfmpegInput&) = delete;
    CFfmpegInput& operator=(const CFfmpegInput&) = delete;

    double Duration() const { return m_duration; }
    int VideoStream() const { return m_video; }
    int AudioStream() const { return m_audio; }
    int Width() const;
    int Height() const;

    // Opens the decoder of the stream; false when it cannot.
    bool OpenDecoder(int stream);
    AVFormatContext* Format() { return m_format; }
    AVCodecContext* Decoder() { return m_decoder; }
    int DecodedStream() const { return m_decoded; }
    // Seconds of a timestamp of the decoded stream, from the file's start.
    double Seconds(std::int64_t timestamp) const;

private:
    CFfmpegInput() = default;

    Bytes m_bytes;
    std::int64_t m_offset = 0;
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_decoder = nullptr;
    int m_decoded = -1;
    int m_video = -1;
    int m_audio = -1;
    double m_duration = 0.0;

    static int ReadPacket(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t SeekBytes(void* opaque, std::int64_t offset, int whence);
};

// The first audio stream decoded whole into a 16-bit PCM WAV image, for the sound layer's file stream.
// Empty when it cannot be decoded.
std::vector<std::uint8_t> DecodeAudioAsWav(const Bytes& bytes);

// The first video stream, decoded ahead of the graph's position on a thread of its own into BGRA frames.
class CVideoDecoder
{
public:
    // Null when the file has no video stream that decodes.
    static std::unique_ptr<CVideoDecoder> Open(const Bytes& bytes);
    ~CVideoDecoder();

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The latest frame whose time is not after `position`, copied into `pixels` (rows top first); false
    // while there is none. Frames before it are dropped.
    bool FrameAt(double position, std::vector<std::uint32_t>& pixels);
    // Decodes from there on.
    void Seek(double position);
    bool WaitUntilDecoded(double seconds, double timeoutSeconds);
    // Whether the stream has been decoded to its end.
    bool Ended();

private:
    struct SFrame
    {
        double time;
        std::vector<std::uint32_t> pixels;
    };

    CVideoDecoder() = default;
    void Run();
    // One more frame into `frame`; false at the end of the stream.
    bool DecodeOne(SFrame& frame);

    std::unique_ptr<CFfmpegInput> m_input;
    SwsContext* m_scale = nullptr;
    int m_width = 0;
    int m_height = 0;

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<SFrame> m_frames;
    double m_position = 0.0;
    double m_wanted = 0.0;
    double m_seekTo = -1.0;
    bool m_ended = false;
    bool m_quit = false;
    bool m_draining = false;
    std::thread m_thread;
};
} // namespace NDShow
