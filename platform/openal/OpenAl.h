#pragma once

#include <functional>
#include <string>

// The process's one OpenAL device and context, counted: every sound layer (the sound system's samples, the
// DirectSound buffers, the streams) takes it with Acquire and gives it back with Release, whichever starts
// first. OpenAL has a single current context per process, so no layer opens a device of its own.
namespace NOpenAl
{
// Opens the default device and makes its context current on the first call; later calls count. False, and
// nothing counted, when no device can be opened.
bool Acquire();
// Gives back one count; the last closes the context and the device. A call without a count does nothing.
void Release();
// How many counts are held; 0 while the device is closed.
int Users();

// For tests: the next opening uses OpenAL Soft's loopback device (rate in Hz, 1 or 2 channels of float
// samples) instead of the default device, so that a test renders the mixed output itself. Refused (false)
// while the device is open or for a format the loopback device cannot take. The choice holds for one
// opening: once the last count is given back, the default device is used again.
bool UseLoopbackForTests(int rate, int channels);
// Mixes `frames` frames of the loopback device into `samples` (frames × channels interleaved floats, full
// scale ±1). False, and nothing written, while no loopback device is open. The frames are mixed in short
// slices, and every listener below is called before each slice: a streaming source then never runs dry inside
// one call, whatever the wall clock did meanwhile.
bool RenderLoopback(float* samples, int frames);

// A callback for the loopback renders, as the streams feed their sources from it; the number removes it again.
// Removal waits until a call in progress has returned, so a listener may be destroyed right after it.
int AddRenderListener(std::function<void()> listener);
void RemoveRenderListener(int id);

// What the device is, for the crash reporter's diagnostics; read on the process's one device.
struct SDeviceDescription
{
    // Empty when the values below were read; otherwise why not.
    std::string unavailable;
    std::string device;
    std::string version;
    std::string renderer;
};
SDeviceDescription DescribeDevice();
} // namespace NOpenAl
