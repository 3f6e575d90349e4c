/*
 * Plays sounds and streamed files through OpenAL behind the AIL functions, which forward to a
 * replaceable current sound system. The real system keeps one driver whose sets hold the live
 * sample and stream handles; a handle is looked up there before use, so a null or released one is
 * ignored or gets a default answer. A sample is decoded whole into an OpenAL buffer, while a
 * stream plays from a mapped file. QuickStartup must succeed before handles can be made, and
 * QuickShutdown closes them all before it gives up OpenAL. Memory blocks are tracked apart from
 * the driver and outlive a shutdown.
 */
#include "Miles.h"

#include "Archiver.h"
#include "OpenAl.h"
#include "Paths.h"
#include "RegularFile.h"
#include "platform/openal/FileStream.h"

#include <AL/al.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

// The sets serve twice: they tell which handles are valid, and they list what a shutdown still has
// to release.
struct _DIG_DRIVER
{
    std::set<_SAMPLE*> samples;
    std::set<_STREAM*> streams;
};

// Volume and pan are kept as clamped whole numbers, so that the getters return them exactly
// instead of converting back from OpenAL's floats. A buffer of 0 means that nothing is loaded.
struct _SAMPLE
{
    _DIG_DRIVER* driver = nullptr;
    ALuint source = 0;
    ALuint buffer = 0;
    S32 volume = 127;
    S32 pan = 64;
};

// A file mapped from the archives and played from that image in place; the mapping lives as long as the stream.
struct _STREAM
{
    _DIG_DRIVER* driver = nullptr;
    NOpenAl::CFileStream stream;
    // Remembered for each stream because the source may give another container later, and a
    // mapping must go back to the one it came from.
    ArcContainer* container = nullptr;
    // A copy of the name that the mapping call returned, not the name asked for; the release goes
    // by it.
    std::string mappedName;
};

namespace NMiles
{
namespace
{
std::function<ArcContainer*()> s_streamContainer;

// The largest sound file read whole, and how long its reading may take.
constexpr std::size_t kMaxSoundFileBytes = 256u << 20;
constexpr std::chrono::milliseconds kSoundFileReadTime{10000};

// A file image in memory, read by libsndfile as if it were a file.
struct SMemoryFile
{
    const unsigned char* data;
    sf_count_t size;
    // Stays between 0 and size: Seek refuses anything outside and Read stops at the end, so the
    // bytes left are never negative.
    sf_count_t position;
};

sf_count_t Length(void* user)
{
    return static_cast<SMemoryFile*>(user)->size;
}

// Works out the target before it moves, so a refused seek leaves the position alone. With size 100
// and position 40, -10 from SEEK_CUR gives 30; 1 from SEEK_END gives 101 and is refused. The end
// itself, 100, is allowed.
sf_count_t Seek(sf_count_t offset, int whence, void* user)
{
    auto* file = static_cast<SMemoryFile*>(user);
    sf_count_t target = offset;
    if (whence == SEEK_CUR)
        target += file->position;
    else if (whence == SEEK_END)
        target += file->size;
    if (target < 0 || target > file->size)
        return -1;
    file->position = target;
    return target;
}

// Gives what is left when more is asked for: at position 90 of 100, a request for 32 returns 10,
// and the next one returns 0, which libsndfile takes as the end.
sf_count_t Read(void* destination, sf_count_t count, void* user)
{
    auto* file = static_cast<SMemoryFile*>(user);
    const sf_count_t n = count < file->size - file->position ? count : file->size - file->position;
    if (n <= 0)
        return 0;
    std::memcpy(destination, file->data + file->position, static_cast<std::size_t>(n));
    file->position += n;
    return n;
}

// Fills the write slot of the callback table; the image is opened for reading only.
sf_count_t Write(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t Tell(void* user)
{
    return static_cast<SMemoryFile*>(user)->position;
}

// Linear: 127 gives 1.0 and 64 about 0.504. Callers clamp the volume first.
float Gain(S32 volume)
{
    return static_cast<float>(volume) / 127.0f;
}

class COpenAlSoundSystem : public ISoundSystem
{
public:
    // Named with its class because virtual calls do not reach further down from a destructor. It
    // does nothing after an explicit shutdown.
    ~COpenAlSoundSystem() override { COpenAlSoundSystem::QuickShutdown(); }

    S32 QuickStartup(S32 useDigital, S32 useMidi, U32, S32, S32) override
    {
        // A second start-up while one is running is refused and leaves the first as it is. The
        // rate, bits and channels asked for are not used.
        if (m_driver || !useDigital || useMidi)
            return 0;
        // The output is the process's one OpenAL context, which the DirectSound buffers share.
        if (!NOpenAl::Acquire())
            return 0;
        // The driver exists exactly while this system holds its use of the context; QuickShutdown
        // ends both together.
        m_driver = new _DIG_DRIVER;
        return 1;
    }

    void QuickHandles(HDIGDRIVER* digital, HMDIDRIVER* midi, HDLSDEVICE* dls) override
    {
        if (digital)
            *digital = m_driver;
        if (midi)
            *midi = nullptr;
        if (dls)
            *dls = nullptr;
    }

    void QuickShutdown() override
    {
        if (!m_driver)
            return;
        // Each call takes its handle out of the set, so the loop starts again from begin() instead
        // of keeping an iterator that the erase would invalidate. The driver must still be set
        // here, or Known would refuse the handles and the loop would never end.
        while (!m_driver->samples.empty())
            ReleaseSampleHandle(*m_driver->samples.begin());
        while (!m_driver->streams.empty())
            CloseStream(*m_driver->streams.begin());
        delete m_driver;
        m_driver = nullptr;
        // Last, because deleting sources and buffers needs the context.
        NOpenAl::Release();
    }

    HSAMPLE AllocateSampleHandle(HDIGDRIVER driver) override
    {
        if (!driver || driver != m_driver)
            return nullptr;
        auto* sample = new _SAMPLE;
        sample->driver = driver;
        alGenSources(1, &sample->source);
        // OpenAL can run out of sources. The sample is not in the set yet, so only its memory has
        // to go.
        if (alGetError() != AL_NO_ERROR)
        {
            delete sample;
            return nullptr;
        }
        // Must come before InitSample, which ignores a sample that is not in the set.
        driver->samples.insert(sample);
        InitSample(sample);
        return sample;
    }

    void ReleaseSampleHandle(HSAMPLE sample) override
    {
        if (!Known(sample))
            return;
        alSourceStop(sample->source);
        // OpenAL refuses to delete a buffer that a source still uses, so it is detached before
        // DropBuffer.
        alSourcei(sample->source, AL_BUFFER, 0);
        alDeleteSources(1, &sample->source);
        DropBuffer(sample);
        sample->driver->samples.erase(sample);
        delete sample;
    }

    void InitSample(HSAMPLE sample) override
    {
        if (!Known(sample))
            return;
        alSourceStop(sample->source);
        alSourcei(sample->source, AL_BUFFER, 0);
        DropBuffer(sample);
        sample->volume = 127;
        sample->pan = 64;
        alSourcef(sample->source, AL_GAIN, 1.0f);
        // Measures the position from the listener, so that the pan holds even if a user of the
        // shared context moves the listener.
        alSourcei(sample->source, AL_SOURCE_RELATIVE, AL_TRUE);
        SetSamplePan(sample, 64);
    }

    // Decodes first and replaces the loaded sound only when that worked: an image that cannot be
    // decoded leaves the sample as it was. alBufferData copies the PCM, so the image is read only
    // during this call.
    S32 SetSampleFile(HSAMPLE sample, const void* fileImage, S32) override
    {
        if (!Known(sample) || !fileImage)
            return 0;
        const sf_count_t size = ImageSize(fileImage);
        if (size <= 0)
            return 0;
        SMemoryFile file{static_cast<const unsigned char*>(fileImage), size, 0};
        // libsndfile calls back through this table until sf_close, so the table and the file state
        // must both live until then.
        SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
        SF_INFO info{};
        SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &file);
        if (!sound)
            return 0;
        std::vector<short> pcm;
        // The channel test comes first and guards the division. The limit is 2^28 samples in all,
        // 134217728 frames for stereo; at 2 bytes each that is 536870912 bytes, which still fits
        // ALsizei.
        const bool usable = info.channels >= 1 && info.channels <= 2 && info.frames > 0 && info.samplerate > 0 &&
                            info.frames <= (sf_count_t{1} << 28) / info.channels;
        if (usable)
        {
            pcm.resize(static_cast<std::size_t>(info.frames * info.channels));
            // Cuts the vector to the frames really decoded, since a header can promise more than
            // the data holds. If none came, it is empty and the call fails below.
            pcm.resize(static_cast<std::size_t>(sf_readf_short(sound, pcm.data(), info.frames) * info.channels));
        }
        sf_close(sound);
        if (pcm.empty())
            return 0;
        // A source takes a new buffer only when it is not playing or paused, and the old buffer
        // can be deleted only once detached.
        alSourceStop(sample->source);
        alSourcei(sample->source, AL_BUFFER, 0);
        DropBuffer(sample);
        alGenBuffers(1, &sample->buffer);
        alBufferData(sample->buffer, info.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.data(),
                     static_cast<ALsizei>(pcm.size() * sizeof(short)), info.samplerate);
        alSourcei(sample->source, AL_BUFFER, static_cast<ALint>(sample->buffer));
        // One check covers the creation, the upload and the attaching. The old sound is gone by
        // now, so a failure here leaves the sample empty.
        if (alGetError() != AL_NO_ERROR)
        {
            alSourcei(sample->source, AL_BUFFER, 0);
            DropBuffer(sample);
            return 0;
        }
        return 1;
    }

    void StartSample(HSAMPLE sample) override
    {
        if (Known(sample) && sample->buffer)
        {
            // Playing a paused source would go on from where it paused; the rewind makes every
            // start begin at the first frame.
            alSourceRewind(sample->source);
            alSourcePlay(sample->source);
        }
    }

    void StopSample(HSAMPLE sample) override
    {
        // SMP_STOPPED means paused, so only a playing source is stopped; a finished one stays
        // done.
        if (Known(sample) && SampleStatus(sample) == SMP_PLAYING)
            alSourcePause(sample->source);
    }

    void ResumeSample(HSAMPLE sample) override
    {
        // Only from a pause: playing a source that is done would start it again from the
        // beginning.
        if (Known(sample) && SampleStatus(sample) == SMP_STOPPED)
            alSourcePlay(sample->source);
    }

    void EndSample(HSAMPLE sample) override
    {
        // A rewound source is in its initial state, which SampleStatus reports as SMP_DONE, so
        // ResumeSample will not wake it.
        if (Known(sample))
            alSourceRewind(sample->source);
    }

    void SetSampleVolume(HSAMPLE sample, S32 volume) override
    {
        if (!Known(sample))
            return;
        // The clamped value is the one SampleVolume returns: 200 reads back as 127.
        sample->volume = volume < 0 ? 0 : volume > 127 ? 127 : volume;
        alSourcef(sample->source, AL_GAIN, Gain(sample->volume));
    }

    S32 SampleVolume(HSAMPLE sample) override { return Known(sample) ? sample->volume : 0; }

    void SetSamplePan(HSAMPLE sample, S32 pan) override
    {
        if (!Known(sample))
            return;
        sample->pan = pan < 0 ? 0 : pan > 127 ? 127 : pan;
        // 0 is hard left, 64 the centre, 127 hard right: a point on the half circle in front of the listener.
        const float angle = (static_cast<float>(sample->pan) - 64.0f) / 64.0f * 1.5707964f;
        // OpenAL's listener faces along negative z. Pan 0 gives (-1, 0, 0), 64 gives (0, 0, -1)
        // and 96, at 45 degrees, about (0.707, 0, -0.707). The distance is always 1, so panning
        // does not change the loudness through distance.
        alSource3f(sample->source, AL_POSITION, std::sin(angle), 0.0f, -std::cos(angle));
    }

    S32 SamplePan(HSAMPLE sample) override { return Known(sample) ? sample->pan : 64; }

    U32 SampleStatus(HSAMPLE sample) override
    {
        if (!Known(sample))
            return SMP_FREE;
        ALint state = AL_INITIAL;
        alGetSourcei(sample->source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING)
            return SMP_PLAYING;
        if (state == AL_PAUSED)
            return SMP_STOPPED;
        // Covers both the initial and the stopped state: never started, rewound or played to its
        // end.
        return SMP_DONE;
    }

    HSTREAM OpenStream(HDIGDRIVER driver, const char* fileName, S32) override
    {
        if (!driver || driver != m_driver || !fileName)
            return nullptr;
        ArcContainer* container = s_streamContainer ? s_streamContainer() : nullptr;
        const void* data = nullptr;
        std::uint32_t size = 0;
        const char* mapped = arc_CreateMemMapped(container, fileName, &data, &size);
        if (!mapped)
            return nullptr;
        auto* stream = new _STREAM;
        stream->driver = driver;
        stream->container = container;
        stream->mappedName = mapped;
        // The stream plays from the mapped bytes themselves. If they cannot be opened, the mapping
        // is given back here, since no handle will exist to close it later.
        if (!stream->stream.OpenInPlace(data, size))
        {
            arc_ReleaseMemMapped(container, stream->mappedName.c_str());
            delete stream;
            return nullptr;
        }
        driver->streams.insert(stream);
        return stream;
    }

    void StartStream(HSTREAM stream) override
    {
        if (!Known(stream))
            return;
        // Makes a second start begin again at the first frame.
        stream->stream.Seek(0);
        stream->stream.Start();
    }

    void PauseStream(HSTREAM stream, S32 onOff) override
    {
        if (!Known(stream))
            return;
        if (onOff)
            stream->stream.Pause();
        else
            stream->stream.Resume();
    }

    void SetStreamVolume(HSTREAM stream, S32 volume) override
    {
        if (Known(stream))
            stream->stream.SetGain(Gain(volume < 0 ? 0 : volume > 127 ? 127 : volume));
    }

    void SetStreamLoopCount(HSTREAM stream, S32 count) override
    {
        if (Known(stream))
            stream->stream.SetLoopCount(count);
    }

    S32 StreamStatus(HSTREAM stream) override
    {
        if (!Known(stream))
            return -1;
        switch (stream->stream.Status())
        {
        case NOpenAl::CFileStream::EStatus::Done:
            return SMP_DONE;
        case NOpenAl::CFileStream::EStatus::Playing:
            return SMP_PLAYING;
        // Paused and not yet started both count as stopped.
        default:
            return SMP_STOPPED;
        }
    }

    void StreamMsPosition(HSTREAM stream, S32* totalMilliseconds, S32* currentMilliseconds) override
    {
        // An unknown handle writes zeros, so the caller's variables are set either way.
        const bool known = Known(stream);
        if (totalMilliseconds)
            *totalMilliseconds = known ? Milliseconds(stream->stream.LengthMs()) : 0;
        if (currentMilliseconds)
            *currentMilliseconds = known ? Milliseconds(stream->stream.PositionMs()) : 0;
    }

    void CloseStream(HSTREAM stream) override
    {
        if (!Known(stream))
            return;
        // The stream's thread reads the image: it ends before the mapping goes.
        stream->stream.Close();
        arc_ReleaseMemMapped(stream->container, stream->mappedName.c_str());
        // The driver is reached through the stream, so the entry goes before the stream is
        // deleted.
        stream->driver->streams.erase(stream);
        delete stream;
    }

    // A size of 0 still allocates one byte, so that null means only that memory ran out. The size
    // recorded is the one asked for; ImageSize later bounds the decoding of an image by it.
    void* MemAllocLock(U32 size) override
    {
        void* block = std::malloc(size ? size : 1);
        if (block)
            m_blocks[block] = size;
        return block;
    }

    // Frees only blocks recorded by MemAllocLock; null, a foreign pointer or a block already freed
    // is ignored.
    void MemFreeLock(void* block) override
    {
        const auto found = m_blocks.find(block);
        if (found == m_blocks.end())
            return;
        m_blocks.erase(found);
        std::free(block);
    }

    // Reading into the caller's own memory is not offered, so a non-null dest gives null.
    void* FileRead(const char* fileName, void* dest) override
    {
        if (!fileName || dest)
            return nullptr;
        // A sound is a regular file of a sensible size: a device or a FIFO of that name is no sound, and would
        // fill memory or wait for ever.
        std::vector<std::uint8_t> bytes;
        if (!NWin32::ReadRegularFile(fileName, kMaxSoundFileBytes, kSoundFileReadTime, bytes) || bytes.empty())
            return nullptr;
        // Copied into a recorded block so that SetSampleFile knows the length and the caller can
        // free it with MemFreeLock. The size limit of 256 MiB keeps the cast to U32 exact.
        void* block = MemAllocLock(static_cast<U32>(bytes.size()));
        if (block)
            std::memcpy(block, bytes.data(), bytes.size());
        return block;
    }

    // 0 for memory that is not from MemAllocLock. The cast is needed only because the map's key is
    // a plain void pointer.
    U32 BlockSize(const void* block) const
    {
        const auto found = m_blocks.find(const_cast<void*>(block));
        return found == m_blocks.end() ? 0 : found->second;
    }

private:
    // Compares the pointer without following it, so a handle that was already released can be
    // tested too.
    bool Known(HSAMPLE sample) const { return sample && m_driver && m_driver->samples.count(sample) != 0; }
    bool Known(HSTREAM stream) const { return stream && m_driver && m_driver->streams.count(stream) != 0; }

    // Cuts off at 2147483647 ms, about 24.8 days, where the cast would no longer fit.
    static S32 Milliseconds(std::int64_t ms) { return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<S32>(ms); }

    // The caller detaches the buffer from the source first. The 0 left behind keeps a second call
    // from deleting it again and StartSample from playing nothing.
    void DropBuffer(HSAMPLE sample)
    {
        if (sample->buffer)
            alDeleteBuffers(1, &sample->buffer);
        sample->buffer = 0;
    }

    // An image of ours knows its size; any other is taken at its RIFF header's word.
    sf_count_t ImageSize(const void* image) const
    {
        if (const U32 size = BlockSize(image))
            return size;
        const auto* bytes = static_cast<const unsigned char*>(image);
        if (std::memcmp(bytes, "RIFF", 4) != 0)
            return 0;
        // Put together byte by byte because RIFF lengths are little-endian whatever the host is:
        // bytes 36, 8, 0, 0 give 2084.
        const U32 riff = static_cast<U32>(bytes[4]) | static_cast<U32>(bytes[5]) << 8 |
                         static_cast<U32>(bytes[6]) << 16 | static_cast<U32>(bytes[7]) << 24;
        // The stored length leaves out the tag and itself, 8 bytes: 2084 means an image of 2092.
        // It is widened before the sum, so a length near the top of 32 bits does not wrap.
        return static_cast<sf_count_t>(riff) + 8;
    }

    _DIG_DRIVER* m_driver = nullptr;
    // Does not depend on the driver: blocks can be taken before start-up and freed after a
    // shutdown.
    std::map<void*, U32> m_blocks;
};

// Null stands for the real system.
ISoundSystem* s_current = nullptr;

// Built on first use, so a program that sets a replacement beforehand and never asks for the real
// one does not create it. Its destructor at exit shuts the sound down if the program did not.
COpenAlSoundSystem& Real()
{
    static COpenAlSoundSystem system;
    return system;
}
} // namespace

// The system is not owned and must outlive its use. Handles and blocks belong to the system that
// made them, so a switch should come when none are open.
void SetSoundSystem(ISoundSystem* system)
{
    s_current = system;
}

ISoundSystem& CurrentSoundSystem()
{
    return s_current ? *s_current : Real();
}

ISoundSystem& OpenAlSoundSystem()
{
    return Real();
}

// Takes effect for streams opened from now on; those already open keep the container they were
// mapped from.
void SetStreamContainer(std::function<ArcContainer*()> source)
{
    s_streamContainer = std::move(source);
}
} // namespace NMiles

using NMiles::CurrentSoundSystem;

void AIL_set_redist_directory(const char*) {}

// Like the forwarders after it, asks for the current system on each call, so a replacement takes
// effect at once.
S32 AIL_quick_startup(S32 useDigital, S32 useMidi, U32 outputRate, S32 outputBits, S32 outputChannels)
{
    return CurrentSoundSystem().QuickStartup(useDigital, useMidi, outputRate, outputBits, outputChannels);
}

void AIL_quick_handles(HDIGDRIVER* digital, HMDIDRIVER* midi, HDLSDEVICE* dls)
{
    CurrentSoundSystem().QuickHandles(digital, midi, dls);
}

void AIL_quick_shutdown()
{
    CurrentSoundSystem().QuickShutdown();
}

HSAMPLE AIL_allocate_sample_handle(HDIGDRIVER driver)
{
    return CurrentSoundSystem().AllocateSampleHandle(driver);
}

void AIL_release_sample_handle(HSAMPLE sample)
{
    CurrentSoundSystem().ReleaseSampleHandle(sample);
}

void AIL_init_sample(HSAMPLE sample)
{
    CurrentSoundSystem().InitSample(sample);
}

S32 AIL_set_sample_file(HSAMPLE sample, const void* fileImage, S32 block)
{
    return CurrentSoundSystem().SetSampleFile(sample, fileImage, block);
}

void AIL_start_sample(HSAMPLE sample)
{
    CurrentSoundSystem().StartSample(sample);
}

void AIL_stop_sample(HSAMPLE sample)
{
    CurrentSoundSystem().StopSample(sample);
}

void AIL_resume_sample(HSAMPLE sample)
{
    CurrentSoundSystem().ResumeSample(sample);
}

void AIL_end_sample(HSAMPLE sample)
{
    CurrentSoundSystem().EndSample(sample);
}

void AIL_set_sample_volume(HSAMPLE sample, S32 volume)
{
    CurrentSoundSystem().SetSampleVolume(sample, volume);
}

S32 AIL_sample_volume(HSAMPLE sample)
{
    return CurrentSoundSystem().SampleVolume(sample);
}

void AIL_set_sample_pan(HSAMPLE sample, S32 pan)
{
    CurrentSoundSystem().SetSamplePan(sample, pan);
}

S32 AIL_sample_pan(HSAMPLE sample)
{
    return CurrentSoundSystem().SamplePan(sample);
}

// An unknown sample reports SMP_FREE, whereas an unknown stream reports -1.
U32 AIL_sample_status(HSAMPLE sample)
{
    return CurrentSoundSystem().SampleStatus(sample);
}

// The handle holds a file mapping until AIL_close_stream or the shutdown gives it back.
HSTREAM AIL_open_stream(HDIGDRIVER driver, const char* fileName, S32 streamMemory)
{
    return CurrentSoundSystem().OpenStream(driver, fileName, streamMemory);
}

void AIL_start_stream(HSTREAM stream)
{
    CurrentSoundSystem().StartStream(stream);
}

void AIL_pause_stream(HSTREAM stream, S32 onOff)
{
    CurrentSoundSystem().PauseStream(stream, onOff);
}

void AIL_set_stream_volume(HSTREAM stream, S32 volume)
{
    CurrentSoundSystem().SetStreamVolume(stream, volume);
}

void AIL_set_stream_loop_count(HSTREAM stream, S32 count)
{
    CurrentSoundSystem().SetStreamLoopCount(stream, count);
}

S32 AIL_stream_status(HSTREAM stream)
{
    return CurrentSoundSystem().StreamStatus(stream);
}

void AIL_stream_ms_position(HSTREAM stream, S32* totalMilliseconds, S32* currentMilliseconds)
{
    CurrentSoundSystem().StreamMsPosition(stream, totalMilliseconds, currentMilliseconds);
}

void AIL_close_stream(HSTREAM stream)
{
    CurrentSoundSystem().CloseStream(stream);
}

void* AIL_mem_alloc_lock(U32 size)
{
    return CurrentSoundSystem().MemAllocLock(size);
}

void AIL_mem_free_lock(void* block)
{
    CurrentSoundSystem().MemFreeLock(block);
}

// The caller owns the block and returns it with AIL_mem_free_lock; a plain free would leave its
// entry in the record of blocks.
void* AIL_file_read(const char* fileName, void* dest)
{
    return CurrentSoundSystem().FileRead(fileName, dest);
}
