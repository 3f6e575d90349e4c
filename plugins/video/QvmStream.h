#pragma once

#include <cstdint>
#include <vector>

class CImageBase;
class IVyrClient;

// What GetInfo tells of a video; all zero before Open.
struct SQvmInfo
{
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t frames;
    std::uint32_t framesPerSecond;
    std::uint32_t durationMs;
    std::uint32_t fileSize;
};

// One slot of the frame cache. Picture and sound point into the stream's data; the PCM is the slot's own.
struct SQvmFrame
{
    int index = -1;
    const std::uint8_t* picture = nullptr;
    std::uint32_t pictureSize = 0;
    const std::uint8_t* sound = nullptr;
    std::uint32_t soundSize = 0;
    std::vector<std::int16_t> pcm;
    std::uint32_t pcmBytes = 0;
};

// Plays one QVM video that lies whole in memory (not owned). It has no thread: its clock maps the time since
// Play to a frame, and a frame is decoded only when a caller asks for the current picture.
class CQvmStream
{
public:
    enum : int
    {
        UNIT_FRAMES = 0,
        UNIT_MILLISECONDS = 1,
    };

    CQvmStream(const void* data, std::uint32_t size);
    virtual ~CQvmStream();

    CQvmStream(const CQvmStream&) = delete;
    CQvmStream& operator=(const CQvmStream&) = delete;

    // Reads the header and the frame table; false, with nothing changed, for a file that cannot be played.
    bool Open(std::uint32_t cacheTimeMs);
    void Play(int loop);
    void Stop();
    void Pause(bool pause);
    bool IsPaused() const { return m_paused; }
    void GetInfo(SQvmInfo* info) const;
    int GetPosition(int unit) const;
    void SetPosition(int value, int unit);
    void SetFrameRate(int framesPerSecond);
    // 0: a new picture went into the target; 1: nothing new; 2: not playing, or no client or target.
    int UpdateImage(IVyrClient* client, CImageBase* target);

    int CurrentFrame() const;
    void Seek(int frame);
    const SQvmFrame& LoadFrame(int frame);
    void Preload(int first, int count);
    void Reset();
    // The picture of the frame, counting the frames jumped over since the last one shown.
    const SQvmFrame& GetFrame(int frame);

    bool IsPlaying() const { return m_playing; }
    int FramesPerSecond() const { return m_fps; }
    int MillisecondsPerFrame() const { return m_msPerFrame; }
    std::uint32_t CacheTime() const { return m_cacheTime; }
    unsigned CacheCount() const { return static_cast<unsigned>(m_cache.size()); }
    int FramesShown() const { return m_framesShown; }
    int FramesSkipped() const { return m_framesSkipped; }
    int LastShownFrame() const { return m_lastShown; }
    std::uint32_t FrameCount() const;

private:
    const std::uint8_t* Take(std::uint32_t count);
    void SeekStream(int frame);
    std::uint32_t Now() const;
    std::uint32_t FramePosition(int frame) const;
    std::uint32_t PictureSize(int frame) const;
    std::uint32_t FrameLength(int frame) const;

    const std::uint8_t* m_data;
    std::uint32_t m_size;
    std::uint32_t m_readOffset = 0;
    const std::uint8_t* m_header = nullptr;
    const std::uint8_t* m_table = nullptr;
    int m_fps = 15;
    int m_msPerFrame = 1000 / 15;
    std::uint32_t m_cacheTime = 250;
    std::vector<SQvmFrame> m_cache;
    bool m_playing = false;
    bool m_loop = false;
    bool m_paused = false;
    std::uint32_t m_startTime = 0;
    std::uint32_t m_pauseTime = 0;
    std::uint32_t m_startDelay = 0;
    int m_lastShown = -1;
    int m_readFrame = -1;
    int m_framesShown = 0;
    int m_framesSkipped = 0;
    // A reset preloads every frame; a frame that fails there must not start another.
    bool m_inReset = false;
    // The clock's 1 ms period is asked for once and given back when the stream goes.
    bool m_periodRequested = false;
};
