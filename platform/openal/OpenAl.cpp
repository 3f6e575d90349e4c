#include "OpenAl.h"

#include "platform/win32/Messages.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <stdlib.h>

namespace NOpenAl
{
namespace
{
struct SSharedDevice
{
    std::mutex lock;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    int users = 0;
    int loopbackRate = 0;
    int loopbackChannels = 0;
    bool loopbackOpen = false;
    bool saidSilent = false;
    LPALCRENDERSAMPLESSOFT render = nullptr;
};

// The device and the listeners outlive every static of the process: a sound system or stream made before them
// closes in its own destructor at the process's end, after theirs would have run.
SSharedDevice& Shared()
{
    static SSharedDevice* const shared = new SSharedDevice;
    return *shared;
}

struct SRenderListeners
{
    std::mutex lock;
    std::map<int, std::function<void()>> listeners;
    int next = 1;
};

SRenderListeners& Listeners()
{
    static SRenderListeners* const listeners = new SRenderListeners;
    return *listeners;
}

// Short enough that a stream's queued buffers (a fifth of a second each) are refilled long before they run out.
constexpr int kRenderSlice = 512;

// Enough sources for every voice the engine and the 2D library keep playing at once; OpenAL Soft's default
// of 256 is shared by both.
constexpr ALCint kSources = 1024;

// ALSA's own complaints (no card, no default device) are a developer's matter: they go into the trace.
void AlsaLine(const char* file, int line, const char* function, int, const char* format, ...)
{
    char text[512];
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format ? format : "", arguments);
    va_end(arguments);
    OutputDebugStringA((std::string("ALSA ") + (file ? file : "") + ":" + std::to_string(line) + " " +
                        (function ? function : "") + ": " + text + "\n")
                           .c_str());
}

// Before the first device opens: OpenAL Soft's log stays off unless a developer asks for it, and ALSA, which
// OpenAL Soft loads for its device, speaks into the trace. The library stays loaded, so OpenAL opens the same one.
void QuietBackends()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       ::setenv("ALSOFT_LOGLEVEL", "0", 0);
                       using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
                       if (void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL))
                           if (auto set =
                                   reinterpret_cast<int (*)(Handler)>(::dlsym(alsa, "snd_lib_error_set_handler")))
                               set(&AlsaLine);
                   });
}

bool Open(SSharedDevice& shared)
{
    const bool loopback = shared.loopbackRate != 0;
    ALCdevice* device = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;
    if (loopback)
    {
        auto open =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!open || !render)
            return false;
        device = open(nullptr);
    }
    else
    {
        QuietBackends();
        device = alcOpenDevice(nullptr);
    }
    if (!device)
        return false;
    // A test compares levels: no limiter and no virtual headphones between the buffers and the samples.
    const ALCint loopbackAttributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                         shared.loopbackChannels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT,
                                         ALC_FORMAT_TYPE_SOFT,
                                         ALC_FLOAT_SOFT,
                                         ALC_FREQUENCY,
                                         shared.loopbackRate,
                                         ALC_OUTPUT_LIMITER_SOFT,
                                         ALC_FALSE,
                                         ALC_HRTF_SOFT,
                                         ALC_FALSE,
                                         ALC_MONO_SOURCES,
                                         kSources,
                                         0};
    const ALCint deviceAttributes[] = {ALC_MONO_SOURCES, kSources, 0};
    ALCcontext* context = alcCreateContext(device, loopback ? loopbackAttributes : deviceAttributes);
    if (!context || !alcMakeContextCurrent(context))
    {
        if (context)
            alcDestroyContext(context);
        alcCloseDevice(device);
        return false;
    }
    shared.device = device;
    shared.context = context;
    shared.loopbackOpen = loopback;
    shared.render = render;
    return true;
}

void Close(SSharedDevice& shared)
{
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(shared.context);
    alcCloseDevice(shared.device);
    shared.context = nullptr;
    shared.device = nullptr;
    shared.loopbackOpen = false;
    shared.render = nullptr;
    shared.loopbackRate = 0;
    shared.loopbackChannels = 0;
}
} // namespace

bool Acquire()
{
    SSharedDevice& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.lock);
    const bool loopback = shared.loopbackRate != 0;
    if (shared.users == 0 && !Open(shared))
    {
        // The player can act on this one (plug in or free a device), so it goes to the terminal, once a run.
        if (!loopback && !shared.saidSilent)
            std::fputs("no sound device: the game plays silently\n", stderr);
        shared.saidSilent = shared.saidSilent || !loopback;
        return false;
    }
    ++shared.users;
    return true;
}

void Release()
{
    SSharedDevice& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.lock);
    if (shared.users == 0)
        return;
    if (--shared.users == 0)
        Close(shared);
}

int Users()
{
    SSharedDevice& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.lock);
    return shared.users;
}

bool UseLoopbackForTests(int rate, int channels)
{
    SSharedDevice& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.lock);
    if (shared.users != 0 || rate < 8000 || rate > 192000 || channels < 1 || channels > 2)
        return false;
    shared.loopbackRate = rate;
    shared.loopbackChannels = channels;
    return true;
}

bool RenderLoopback(float* samples, int frames)
{
    SSharedDevice& shared = Shared();
    {
        std::lock_guard<std::mutex> guard(shared.lock);
        if (!shared.loopbackOpen || !samples || frames < 0)
            return false;
    }
    for (int done = 0; done < frames;)
    {
        {
            // The device lock is not held here: a listener's stream may open or close another user.
            SRenderListeners& listeners = Listeners();
            std::lock_guard<std::mutex> guard(listeners.lock);
            for (auto& [id, listener] : listeners.listeners)
                listener();
        }
        std::lock_guard<std::mutex> guard(shared.lock);
        if (!shared.loopbackOpen)
            return false;
        const int channels = shared.loopbackChannels;
        const int slice = std::min(kRenderSlice, frames - done);
        shared.render(shared.device, samples + static_cast<std::ptrdiff_t>(done) * channels, slice);
        done += slice;
    }
    return true;
}

int AddRenderListener(std::function<void()> listener)
{
    SRenderListeners& listeners = Listeners();
    std::lock_guard<std::mutex> guard(listeners.lock);
    const int id = listeners.next++;
    listeners.listeners.emplace(id, std::move(listener));
    return id;
}

void RemoveRenderListener(int id)
{
    SRenderListeners& listeners = Listeners();
    std::lock_guard<std::mutex> guard(listeners.lock);
    listeners.listeners.erase(id);
}

SDeviceDescription DescribeDevice()
{
    SDeviceDescription description;
    if (!Acquire())
    {
        description.unavailable = "no sound device could be opened";
        return description;
    }
    {
        SSharedDevice& shared = Shared();
        std::lock_guard<std::mutex> guard(shared.lock);
        const ALCchar* name = alcGetString(shared.device, ALC_DEVICE_SPECIFIER);
        const ALchar* version = alGetString(AL_VERSION);
        const ALchar* renderer = alGetString(AL_RENDERER);
        description.device = name != nullptr ? name : "unknown";
        description.version = version != nullptr ? version : "unknown";
        description.renderer = renderer != nullptr ? renderer : "unknown";
    }
    Release();
    return description;
}
} // namespace NOpenAl
