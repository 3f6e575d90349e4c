#pragma once

#include <cstdint>
#include <functional>

// The sound system's calls that the system makes: a quick start-up with one digital driver, sample handles
// playing WAV file images from memory, streams of files from the archives, and the memory and file helpers.
// Volumes and pans run from 0 to 127 (pan 64 is the centre); a volume above 127 plays as 127. Backed by OpenAL
// Soft, with libsndfile decoding the files.
using S32 = std::int32_t;
using U32 = std::uint32_t;
struct _DIG_DRIVER;
struct _MDI_DRIVER;
struct _DLS_DEVICE;
struct _SAMPLE;
using HDIGDRIVER = _DIG_DRIVER*;
using HMDIDRIVER = _MDI_DRIVER*;
using HDLSDEVICE = _DLS_DEVICE*;
using HSAMPLE = _SAMPLE*;
struct _STREAM;
using HSTREAM = _STREAM*;
struct ArcContainer;

// Sample states, as AIL_sample_status reports them.
constexpr U32 SMP_FREE = 0x0001;
constexpr U32 SMP_DONE = 0x0002;
constexpr U32 SMP_PLAYING = 0x0004;
constexpr U32 SMP_STOPPED = 0x0008;

void AIL_set_redist_directory(const char* directory);
// 1 when the digital output could be opened; MIDI is not offered, so useMidi must be 0.
S32 AIL_quick_startup(S32 useDigital, S32 useMidi, U32 outputRate, S32 outputBits, S32 outputChannels);
// The handles of the quick start-up (null for those it did not make); each pointer may be null.
void AIL_quick_handles(HDIGDRIVER* digital, HMDIDRIVER* midi, HDLSDEVICE* dls);
// Releases every sample handle and closes the output.
void AIL_quick_shutdown();

HSAMPLE AIL_allocate_sample_handle(HDIGDRIVER driver);
void AIL_release_sample_handle(HSAMPLE sample);
// Back to its first state: nothing loaded, volume 127, pan 64, done.
void AIL_init_sample(HSAMPLE sample);
// Takes a WAV file image (it must stay valid while the sample plays); 1 on success, 0 when the image
// cannot be decoded. An image from AIL_mem_alloc_lock or AIL_file_read is read within its block, any other
// as long as its RIFF header says. The block argument is not used.
S32 AIL_set_sample_file(HSAMPLE sample, const void* fileImage, S32 block);
// Plays from the beginning.
void AIL_start_sample(HSAMPLE sample);
// Pauses where it is; AIL_resume_sample goes on from there.
void AIL_stop_sample(HSAMPLE sample);
void AIL_resume_sample(HSAMPLE sample);
// Stops and rewinds; the sample is done.
void AIL_end_sample(HSAMPLE sample);
void AIL_set_sample_volume(HSAMPLE sample, S32 volume);
S32 AIL_sample_volume(HSAMPLE sample);
void AIL_set_sample_pan(HSAMPLE sample, S32 pan);
S32 AIL_sample_pan(HSAMPLE sample);
U32 AIL_sample_status(HSAMPLE sample);

// A stream of a sound file (WAV, Ogg Vorbis, FLAC: what libsndfile reads), decoded as it plays: the name is
// mapped from the stream container's archives (the disk for a name they do not hold). Null when the driver is
// not the quick start-up's, or the file is missing or no sound. The buffer size is not used. It waits to be
// started, at volume 127, playing once.
HSTREAM AIL_open_stream(HDIGDRIVER driver, const char* fileName, S32 streamMemory);
// Plays from the beginning.
void AIL_start_stream(HSTREAM stream);
// 1 pauses where it is, 0 goes on from there.
void AIL_pause_stream(HSTREAM stream, S32 onOff);
void AIL_set_stream_volume(HSTREAM stream, S32 volume);
// How often the file plays: 0 without end, 1 once (the default).
void AIL_set_stream_loop_count(HSTREAM stream, S32 count);
// SMP_DONE once the last frame played, SMP_PLAYING, SMP_STOPPED while paused or not yet started; -1 for a
// handle that is not open.
S32 AIL_stream_status(HSTREAM stream);
// The file's length and the time played within it, in milliseconds; each pointer may be null.
void AIL_stream_ms_position(HSTREAM stream, S32* totalMilliseconds, S32* currentMilliseconds);
// Stops it and frees its source and its file.
void AIL_close_stream(HSTREAM stream);

void* AIL_mem_alloc_lock(U32 size);
void AIL_mem_free_lock(void* block);
// The whole file (through the path layer) in memory from AIL_mem_alloc_lock, or null; dest must be null.
void* AIL_file_read(const char* fileName, void* dest);

namespace NMiles
{
// The calls above, replaceable so that tests can record them. Null restores the real one.
class ISoundSystem
{
public:
    virtual ~ISoundSystem() = default;
    virtual S32 QuickStartup(S32 useDigital, S32 useMidi, U32 outputRate, S32 outputBits, S32 outputChannels) = 0;
    virtual void QuickHandles(HDIGDRIVER* digital, HMDIDRIVER* midi, HDLSDEVICE* dls) = 0;
    virtual void QuickShutdown() = 0;
    virtual HSAMPLE AllocateSampleHandle(HDIGDRIVER driver) = 0;
    virtual void ReleaseSampleHandle(HSAMPLE sample) = 0;
    virtual void InitSample(HSAMPLE sample) = 0;
    virtual S32 SetSampleFile(HSAMPLE sample, const void* fileImage, S32 block) = 0;
    virtual void StartSample(HSAMPLE sample) = 0;
    virtual void StopSample(HSAMPLE sample) = 0;
    virtual void ResumeSample(HSAMPLE sample) = 0;
    virtual void EndSample(HSAMPLE sample) = 0;
    virtual void SetSampleVolume(HSAMPLE sample, S32 volume) = 0;
    virtual S32 SampleVolume(HSAMPLE sample) = 0;
    virtual void SetSamplePan(HSAMPLE sample, S32 pan) = 0;
    virtual S32 SamplePan(HSAMPLE sample) = 0;
    virtual U32 SampleStatus(HSAMPLE sample) = 0;
    virtual HSTREAM OpenStream(HDIGDRIVER driver, const char* fileName, S32 streamMemory) = 0;
    virtual void StartStream(HSTREAM stream) = 0;
    virtual void PauseStream(HSTREAM stream, S32 onOff) = 0;
    virtual void SetStreamVolume(HSTREAM stream, S32 volume) = 0;
    virtual void SetStreamLoopCount(HSTREAM stream, S32 count) = 0;
    virtual S32 StreamStatus(HSTREAM stream) = 0;
    virtual void StreamMsPosition(HSTREAM stream, S32* totalMilliseconds, S32* currentMilliseconds) = 0;
    virtual void CloseStream(HSTREAM stream) = 0;
    virtual void* MemAllocLock(U32 size) = 0;
    virtual void MemFreeLock(void* block) = 0;
    virtual void* FileRead(const char* fileName, void* dest) = 0;
};

void SetSoundSystem(ISoundSystem* system);
ISoundSystem& CurrentSoundSystem();
// The real one, over OpenAL Soft.
ISoundSystem& OpenAlSoundSystem();

// Where the real one's streams find their files: the container it gives when a stream opens (null, or no
// source set: the disk only). The 2D library's application sets its own container here when it starts sound.
void SetStreamContainer(std::function<ArcContainer*()> source);
} // namespace NMiles
