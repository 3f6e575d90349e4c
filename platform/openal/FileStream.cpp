#include "platform/openal/FileStream.h"

#include "OpenAl.h"

#include <AL/al.h>
#include <ogg/ogg.h>
#include <sndfile.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace NOpenAl
{
namespace
{
// Four buffers of a fifth of a second at 44.1 kHz: long enough that a busy machine does not starve the
// source, short enough that a seek is heard at once.
constexpr int kStreamBuffers = 4;
constexpr sf_count_t kStreamChunkFrames = 8192;

std::atomic<int> s_openStreams{0};

// Whole seconds first, so that a long file's count does not overflow.
std::int64_t FramesToMs(std::int64_t frames, int rate)
{
    return frames / rate * 1000 + frames % rate * 1000 / rate;
}

// Bytes in memory, copied (the stream's own) or only looked at (the caller keeps them while the stream lives).
class CImageReader : public CFileStream::IReader
{
public:
    CImageReader(const void* bytes, std::size_t size, bool copy)
        : m_copy(copy ? static_cast<const std::uint8_t*>(bytes) : nullptr,
                 copy ? static_cast<const std::uint8_t*>(bytes) + size : nullptr),
          m_bytes(copy ? m_copy.data() : static_cast<const std::uint8_t*>(bytes)), m_size(size)
    {
    }
    std::int64_t Length() override { return static_cast<std::int64_t>(m_size); }
    std::int64_t Read(void* buffer, std::int64_t count) override
    {
        const std::int64_t left = Length() - m_offset;
        const std::int64_t n = std::clamp<std::int64_t>(count, 0, std::max<std::int64_t>(left, 0));
        if (n > 0)
            std::memcpy(buffer, m_bytes + m_offset, static_cast<std::size_t>(n));
        m_offset += n;
        return n;
    }
    std::int64_t Seek(std::int64_t offset, int whence) override
    {
        std::int64_t base = whence == SEEK_CUR ? m_offset : whence == SEEK_END ? Length() : 0;
        const std::int64_t to = base + offset;
        if (to < 0 || to > Length())
            return -1;
        m_offset = to;
        return m_offset;
    }
    std::int64_t Tell() override { return m_offset; }

private:
    std::vector<std::uint8_t> m_copy;
    const std::uint8_t* m_bytes;
    std::size_t m_size;
    std::int64_t m_offset = 0;
};

// libsndfile leaks the Vorbis decoder's set-up when it refuses an Ogg Vorbis file for its headers, so such a
// file is looked at here first: true unless the bytes begin an Ogg Vorbis stream whose three header packets
// libvorbis refuses. Headers that lie beyond the bytes looked at are left to libsndfile.
bool VorbisHeadersHold(CFileStream::IReader& reader)
{
    constexpr std::int64_t kLookedAt = 1 << 20;
    std::vector<char> bytes(static_cast<std::size_t>(std::clamp<std::int64_t>(reader.Length(), 0, kLookedAt)));
    if (reader.Seek(0, SEEK_SET) != 0)
        return true;
    const std::int64_t got = bytes.empty() ? 0 : reader.Read(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    reader.Seek(0, SEEK_SET);
    if (got < 4 || std::memcmp(bytes.data(), "OggS", 4) != 0)
        return true;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(got));
    std::memcpy(buffer, bytes.data(), static_cast<std::size_t>(got));
    ogg_sync_wrote(&sync, static_cast<long>(got));
    ogg_stream_state stream;
    bool streamOpen = false;
    vorbis_info info;
    vorbis_comment comment;
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    int headers = 0;
    bool vorbis = false;
    bool refused = false;
    ogg_page page;
    while (headers < 3 && !refused && ogg_sync_pageout(&sync, &page) == 1)
    {
        if (!streamOpen)
        {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            streamOpen = true;
        }
        if (ogg_stream_pagein(&stream, &page) != 0)
            continue; // a page of another stream
        ogg_packet packet;
        while (headers < 3 && !refused && ogg_stream_packetout(&stream, &packet) == 1)
        {
            if (headers == 0)
            {
                vorbis = packet.bytes >= 7 && std::memcmp(packet.packet + 1, "vorbis", 6) == 0;
                if (!vorbis)
                    break;
            }
            refused = vorbis_synthesis_headerin(&info, &comment, &packet) != 0;
            ++headers;
        }
        if (!vorbis && headers == 0 && streamOpen)
            break;
    }
    // All of a short file looked at and still no three headers: libsndfile would refuse it too.
    if (vorbis && headers < 3 && got == reader.Length())
        refused = true;
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    if (streamOpen)
        ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return !refused;
}

sf_count_t StreamLength(void* user)
{
    return static_cast<CFileStream::IReader*>(user)->Length();
}
sf_count_t StreamSeek(sf_count_t offset, int whence, void* user)
{
    return static_cast<CFileStream::IReader*>(user)->Seek(offset, whence);
}
sf_count_t StreamRead(void* buffer, sf_count_t count, void* user)
{
    return static_cast<CFileStream::IReader*>(user)->Read(buffer, count);
}
sf_count_t StreamWrite(const void*, sf_count_t, void*)
{
    return 0;
}
sf_count_t StreamTell(void* user)
{
    return static_cast<CFileStream::IReader*>(user)->Tell();
}
} // namespace

struct CFileStream::SState
{
    std::mutex lock;
    std::condition_variable wake;
    std::thread worker;
    bool quit = false;

    std::unique_ptr<IReader> reader;
    SNDFILE* file = nullptr;
    SF_INFO info{};
    bool acquired = false;
    ALuint source = 0;
    ALuint buffers[kStreamBuffers] = {};
    ALenum format = 0;
    std::vector<ALuint> free;
    std::deque<sf_count_t> queued; // frames of each queued buffer, oldest first
    std::vector<short> samples;
    sf_count_t baseFrame = 0; // the frames played before the oldest queued buffer, every pass counted
    bool endOfFile = false;
    int loopCount = 1;
    int passesRead = 0;        // passes decoded to their end, before the one being decoded
    sf_count_t passFrames = 0; // frames decoded in the pass being decoded
    int renderListener = 0;
    EStatus status = EStatus::NotStarted;

    // At the end of a pass: true, with the file back at its start, while passes are left. Under the lock.
    bool Rewind()
    {
        // A pass that decoded nothing would loop here for ever.
        if (info.frames <= 0 || passFrames == 0 || (loopCount != 0 && passesRead + 1 >= loopCount))
            return false;
        if (sf_seek(file, 0, SEEK_SET) < 0)
            return false;
        ++passesRead;
        passFrames = 0;
        return true;
    }

    // Decodes into every free buffer and queues it. Under the lock.
    void Fill()
    {
        while (!free.empty() && !endOfFile)
        {
            const sf_count_t frames = sf_readf_short(file, samples.data(), kStreamChunkFrames);
            if (frames <= 0)
            {
                if (!Rewind())
                    endOfFile = true;
                continue;
            }
            passFrames += frames;
            const ALuint buffer = free.back();
            free.pop_back();
            alBufferData(buffer, format, samples.data(),
                         static_cast<ALsizei>(frames * info.channels * static_cast<sf_count_t>(sizeof(short))),
                         info.samplerate);
            alSourceQueueBuffers(source, 1, &buffer);
            queued.push_back(frames);
            if (frames < kStreamChunkFrames && !Rewind())
                endOfFile = true;
        }
    }

    // Gives the played buffers back for decoding. Under the lock.
    void Unqueue()
    {
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        for (ALint i = 0; i < processed && !queued.empty(); ++i)
        {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(source, 1, &buffer);
            baseFrame += queued.front();
            queued.pop_front();
            free.push_back(buffer);
        }
    }

    // Refills the played buffers and notes the end. Under the lock; called by the stream's thread, before each
    // slice of a loopback render and by the readers of status and position.
    void Service()
    {
        if (status != EStatus::Playing)
            return;
        Unqueue();
        Fill();
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING)
        {
            if (queued.empty() && endOfFile)
                status = EStatus::Done;
            else if (!queued.empty())
                alSourcePlay(source); // ran dry before the refill: plays on
        }
    }

    void Feed()
    {
        std::unique_lock<std::mutex> guard(lock);
        while (!quit)
        {
            Service();
            wake.wait_for(guard, std::chrono::milliseconds(5));
        }
    }

    sf_count_t Position()
    {
        const sf_count_t played = Played();
        // A looping stream reports its place in the pass it plays.
        return played > info.frames && info.frames > 0 ? played % info.frames : played;
    }

    sf_count_t Played()
    {
        if (status == EStatus::Done)
            return info.frames;
        ALint offset = 0;
        ALint state = 0;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        sf_count_t inQueue = 0;
        for (sf_count_t frames : queued)
            inQueue += frames;
        if (state == AL_STOPPED)
        {
            // A source that ran to the end of its queue reports offset 0.
            ALint processed = 0;
            alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
            if (processed == static_cast<ALint>(queued.size()))
                return baseFrame + inQueue;
        }
        return baseFrame + std::min<sf_count_t>(offset, inQueue);
    }
};

CFileStream::CFileStream() = default;

CFileStream::~CFileStream()
{
    Close();
}

bool CFileStream::Open(const void* bytes, std::size_t size)
{
    if (!bytes && size)
        return false;
    return Open(std::make_unique<CImageReader>(bytes, size, true));
}

bool CFileStream::OpenInPlace(const void* bytes, std::size_t size)
{
    if (!bytes && size)
        return false;
    return Open(std::make_unique<CImageReader>(bytes, size, false));
}

bool CFileStream::Open(std::unique_ptr<IReader> reader)
{
    Close();
    if (!reader)
        return false;
    if (!VorbisHeadersHold(*reader))
        return false;
    auto state = std::make_unique<SState>();
    state->reader = std::move(reader);
    SF_VIRTUAL_IO io{StreamLength, StreamSeek, StreamRead, StreamWrite, StreamTell};
    state->file = sf_open_virtual(&io, SFM_READ, &state->info, state->reader.get());
    if (!state->file)
        return false;
    auto fail = [&]
    {
        if (state->source)
        {
            alDeleteSources(1, &state->source);
            alDeleteBuffers(kStreamBuffers, state->buffers);
        }
        if (state->acquired)
            NOpenAl::Release();
        sf_close(state->file);
        return false;
    };
    const SF_INFO& info = state->info;
    if (info.channels < 1 || info.channels > 2 || info.samplerate < 1 || info.frames < 0)
        return fail();
    if (!NOpenAl::Acquire())
        return fail();
    state->acquired = true;
    alGetError();
    alGenSources(1, &state->source);
    if (alGetError() != AL_NO_ERROR)
    {
        state->source = 0;
        return fail();
    }
    alGenBuffers(kStreamBuffers, state->buffers);
    if (alGetError() != AL_NO_ERROR)
    {
        alDeleteSources(1, &state->source);
        state->source = 0;
        return fail();
    }
    // Played as it is, wherever the listener stands.
    alSourcei(state->source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(state->source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(state->source, AL_ROLLOFF_FACTOR, 0.0f);
    state->format = info.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    state->free.assign(state->buffers, state->buffers + kStreamBuffers);
    state->samples.resize(static_cast<std::size_t>(kStreamChunkFrames * info.channels));
    {
        std::lock_guard<std::mutex> guard(state->lock);
        state->Fill();
    }
    SState* raw = state.get();
    state->worker = std::thread([raw] { raw->Feed(); });
    state->renderListener = NOpenAl::AddRenderListener(
        [raw]
        {
            std::lock_guard<std::mutex> guard(raw->lock);
            raw->Service();
        });
    m_state = std::move(state);
    ++s_openStreams;
    return true;
}

bool CFileStream::IsOpen() const
{
    return m_state != nullptr;
}

bool CFileStream::Start()
{
    if (!m_state)
        return false;
    std::lock_guard<std::mutex> guard(m_state->lock);
    if (m_state->status == EStatus::Playing)
        return true;
    m_state->status = EStatus::Playing;
    if (!m_state->queued.empty())
        alSourcePlay(m_state->source);
    m_state->wake.notify_all();
    return true;
}

void CFileStream::Pause()
{
    if (!m_state)
        return;
    std::lock_guard<std::mutex> guard(m_state->lock);
    if (m_state->status != EStatus::Playing)
        return;
    alSourcePause(m_state->source);
    m_state->status = EStatus::Paused;
}

void CFileStream::Resume()
{
    if (!m_state)
        return;
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        if (m_state->status != EStatus::Paused)
            return;
    }
    Start();
}

void CFileStream::SetGain(float gain)
{
    if (!m_state)
        return;
    std::lock_guard<std::mutex> guard(m_state->lock);
    alSourcef(m_state->source, AL_GAIN, std::max(gain, 0.0f));
}

void CFileStream::SetPitch(float pitch)
{
    if (!m_state || !(pitch > 0.0f))
        return;
    std::lock_guard<std::mutex> guard(m_state->lock);
    alSourcef(m_state->source, AL_PITCH, pitch);
}

void CFileStream::SetLoopCount(int count)
{
    if (!m_state)
        return;
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->loopCount = count < 0 ? 1 : count;
    // The opening decoded a short file to its end already: a pass now left goes on from the start.
    if (m_state->endOfFile && m_state->status != EStatus::Done && m_state->Rewind())
    {
        m_state->endOfFile = false;
        m_state->Fill();
    }
}

bool CFileStream::Seek(std::int64_t milliseconds)
{
    if (!m_state)
        return false;
    SState& s = *m_state;
    std::lock_guard<std::mutex> guard(s.lock);
    // In doubles, so that no time overflows on its way to a frame.
    const double wanted = static_cast<double>(milliseconds) * s.info.samplerate / 1000.0;
    const sf_count_t frame = wanted <= 0.0                                  ? 0
                             : wanted >= static_cast<double>(s.info.frames) ? s.info.frames
                                                                            : static_cast<sf_count_t>(wanted);
    alSourceRewind(s.source);
    alSourcei(s.source, AL_BUFFER, 0);
    s.free.assign(s.buffers, s.buffers + kStreamBuffers);
    s.queued.clear();
    s.passesRead = 0;
    s.passFrames = 0;
    if (sf_seek(s.file, frame, SEEK_SET) < 0)
    {
        s.baseFrame = s.info.frames;
        s.endOfFile = true;
    }
    else
    {
        s.baseFrame = frame;
        s.endOfFile = false;
    }
    s.Fill();
    if (s.status == EStatus::Done)
        s.status = EStatus::Playing;
    if (s.status == EStatus::Playing && !s.queued.empty())
        alSourcePlay(s.source);
    s.wake.notify_all();
    return true;
}

std::int64_t CFileStream::LengthMs() const
{
    return m_state ? FramesToMs(m_state->info.frames, m_state->info.samplerate) : 0;
}

std::int64_t CFileStream::PositionMs() const
{
    return m_state ? FramesToMs(PositionFrames(), m_state->info.samplerate) : 0;
}

std::int64_t CFileStream::PositionFrames() const
{
    if (!m_state)
        return 0;
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->Service();
    return m_state->Position();
}

std::int64_t CFileStream::Frames() const
{
    return m_state ? m_state->info.frames : 0;
}

int CFileStream::Rate() const
{
    return m_state ? m_state->info.samplerate : 0;
}

int CFileStream::Channels() const
{
    return m_state ? m_state->info.channels : 0;
}

CFileStream::EStatus CFileStream::Status() const
{
    if (!m_state)
        return EStatus::NotStarted;
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->Service();
    return m_state->status;
}

void CFileStream::Close()
{
    if (!m_state)
        return;
    NOpenAl::RemoveRenderListener(m_state->renderListener);
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->quit = true;
        m_state->wake.notify_all();
    }
    m_state->worker.join();
    alSourceStop(m_state->source);
    alSourcei(m_state->source, AL_BUFFER, 0);
    alDeleteSources(1, &m_state->source);
    alDeleteBuffers(kStreamBuffers, m_state->buffers);
    sf_close(m_state->file);
    m_state.reset();
    NOpenAl::Release();
    --s_openStreams;
}

int CFileStream::OpenCount()
{
    return s_openStreams.load();
}
} // namespace NOpenAl
