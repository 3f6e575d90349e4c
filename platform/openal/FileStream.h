#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace NOpenAl
{
// A sound file played as a stream: libsndfile decodes it (WAV, FLAC, Ogg Vorbis and Opus, MP3, whatever it
// reads) into one OpenAL source on the process's one context, fed from a few queued buffers by a thread of
// the stream's own. The file comes as a byte image or through a reader, never from a path: the callers read
// names through their own layers (archives first, then the disk).
class CFileStream
{
public:
    // What libsndfile's virtual I/O asks of a file. Called on the stream's thread too, never at once.
    class IReader
    {
    public:
        virtual ~IReader() = default;
        virtual std::int64_t Length() = 0;
        // The bytes read, fewer at the end.
        virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
        // The new offset, or -1 for one outside the file.
        virtual std::int64_t Seek(std::int64_t offset, int whence) = 0;
        virtual std::int64_t Tell() = 0;
    };

    enum class EStatus
    {
        NotStarted,
        Playing,
        Paused,
        Done,
    };

    CFileStream();
    ~CFileStream();
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;

    // False, and the stream left closed, for bytes libsndfile does not read, more than two channels, or no
    // sound device; a stream open already is closed first. The image is copied.
    bool Open(const void* bytes, std::size_t size);
    // The same over bytes that stay the caller's: they must stay as they are until the stream is closed.
    bool OpenInPlace(const void* bytes, std::size_t size);
    bool Open(std::unique_ptr<IReader> reader);
    bool IsOpen() const;

    // Plays from the position; false when closed.
    bool Start();
    void Pause();
    void Resume();
    // Linear gain, 1 for the file's own level.
    void SetGain(float gain);
    // Playback speed and pitch together, 1 for the file's own.
    void SetPitch(float pitch);
    // How often the file plays: 0 without end, 1 (the default) once, n times over; a pass under way counts.
    // A file without frames plays once.
    void SetLoopCount(int count);
    // Moves to a time, clamped to the file; a playing stream plays on from there.
    bool Seek(std::int64_t milliseconds);
    std::int64_t LengthMs() const;
    // The time played within the file, following the frames the device has rendered (on the loopback device
    // of the tests, the frames the test rendered).
    std::int64_t PositionMs() const;
    // The same in frames, for callers that need the exact value.
    std::int64_t PositionFrames() const;
    std::int64_t Frames() const;
    int Rate() const;
    int Channels() const;
    // Follows the rendered frames as the position does: a stream whose last frame was rendered is done.
    EStatus Status() const;
    // Frees the source and ends the thread; a closed stream reports length 0 and NotStarted.
    void Close();

    // Streams open at the moment, for tests that look for leaks.
    static int OpenCount();

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};
} // namespace NOpenAl
