/*
 * Passes each call of the sound system interface on to another implementation with the same
 * arguments, and hands back what that one returns. A test derives from it, overrides the calls it
 * wants to watch or alter, and calls the base method to reach the wrapped system. The only state
 * is the reference to that system, so handles, memory blocks and errors are the wrapped system's
 * own. The start-up and shutdown order it expects therefore holds here unchanged.
 */
#pragma once

#include "Miles.h"

// A sound system that hands every call to another, the real one unless told otherwise: tests that watch a few
// calls of the real layer override those and call on.
class CForwardingSoundSystem : public NMiles::ISoundSystem
{
public:
    // The default argument is evaluated at each construction without an argument, so the real
    // system is fetched then. Explicit keeps a plain sound system from turning into a forwarder
    // unnoticed.
    explicit CForwardingSoundSystem(NMiles::ISoundSystem& next = NMiles::OpenAlSoundSystem()) : m_next(next) {}

    S32 QuickStartup(S32 useDigital, S32 useMidi, U32 outputRate, S32 outputBits, S32 outputChannels) override
    {
        return m_next.QuickStartup(useDigital, useMidi, outputRate, outputBits, outputChannels);
    }
    // The pointers go on untouched, null ones included, so the wrapped system decides which
    // handles it fills in.
    void QuickHandles(HDIGDRIVER* digital, HMDIDRIVER* midi, HDLSDEVICE* dls) override
    {
        m_next.QuickHandles(digital, midi, dls);
    }
    void QuickShutdown() override { m_next.QuickShutdown(); }
    // The handle returned is the wrapped system's, so a derived class may compare it with handles
    // seen in later calls.
    HSAMPLE AllocateSampleHandle(HDIGDRIVER driver) override { return m_next.AllocateSampleHandle(driver); }
    void ReleaseSampleHandle(HSAMPLE sample) override { m_next.ReleaseSampleHandle(sample); }
    void InitSample(HSAMPLE sample) override { m_next.InitSample(sample); }
    S32 SetSampleFile(HSAMPLE sample, const void* fileImage, S32 block) override
    {
        return m_next.SetSampleFile(sample, fileImage, block);
    }
    void StartSample(HSAMPLE sample) override { m_next.StartSample(sample); }
    void StopSample(HSAMPLE sample) override { m_next.StopSample(sample); }
    void ResumeSample(HSAMPLE sample) override { m_next.ResumeSample(sample); }
    void EndSample(HSAMPLE sample) override { m_next.EndSample(sample); }
    void SetSampleVolume(HSAMPLE sample, S32 volume) override { m_next.SetSampleVolume(sample, volume); }
    S32 SampleVolume(HSAMPLE sample) override { return m_next.SampleVolume(sample); }
    void SetSamplePan(HSAMPLE sample, S32 pan) override { m_next.SetSamplePan(sample, pan); }
    S32 SamplePan(HSAMPLE sample) override { return m_next.SamplePan(sample); }
    U32 SampleStatus(HSAMPLE sample) override { return m_next.SampleStatus(sample); }
    HSTREAM OpenStream(HDIGDRIVER driver, const char* fileName, S32 streamMemory) override
    {
        return m_next.OpenStream(driver, fileName, streamMemory);
    }
    void StartStream(HSTREAM stream) override { m_next.StartStream(stream); }
    void PauseStream(HSTREAM stream, S32 onOff) override { m_next.PauseStream(stream, onOff); }
    void SetStreamVolume(HSTREAM stream, S32 volume) override { m_next.SetStreamVolume(stream, volume); }
    void SetStreamLoopCount(HSTREAM stream, S32 count) override { m_next.SetStreamLoopCount(stream, count); }
    S32 StreamStatus(HSTREAM stream) override { return m_next.StreamStatus(stream); }
    void StreamMsPosition(HSTREAM stream, S32* totalMilliseconds, S32* currentMilliseconds) override
    {
        m_next.StreamMsPosition(stream, totalMilliseconds, currentMilliseconds);
    }
    void CloseStream(HSTREAM stream) override { m_next.CloseStream(stream); }
    void* MemAllocLock(U32 size) override { return m_next.MemAllocLock(size); }
    void MemFreeLock(void* block) override { m_next.MemFreeLock(block); }
    void* FileRead(const char* fileName, void* dest) override { return m_next.FileRead(fileName, dest); }

private:
    // Not owned: the wrapped system must outlive this object. Calls it makes on itself do not come
    // back through the overrides here.
    NMiles::ISoundSystem& m_next;
};
