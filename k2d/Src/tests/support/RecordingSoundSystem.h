/*
 * Stands in for the sound library and plays nothing: the sample calls append a short text to one
 * list in the order they arrive, so a test can compare whole sequences. The driver and sample
 * handles are addresses of private integers, good only for passing back and comparing. Public
 * fields set what the fake answers, and the stream calls leave no record.
 */
#pragma once

#include "Miles.h"

#include <cstdlib>
#include <string>
#include <vector>

// The sound system's calls as the samples make them, with a driver or without one; install it with
// NMiles::SetSoundSystem and put the system's own back with null.
class CRecordingSoundSystem : public NMiles::ISoundSystem
{
public:
    S32 QuickStartup(S32, S32, U32, S32, S32) override { return 1; }
    void QuickHandles(HDIGDRIVER* digital, HMDIDRIVER*, HDLSDEVICE*) override
    {
        // The caller may pass null when it does not want the driver; without a driver it gets a
        // null handle.
        if (digital)
            *digital = hasDriver ? reinterpret_cast<HDIGDRIVER>(&m_driver) : nullptr;
    }
    void QuickShutdown() override {}
    HSAMPLE AllocateSampleHandle(HDIGDRIVER) override
    {
        calls.push_back("allocate");
        // Each allocation yields the same handle, so the handle cannot tell two samples apart.
        return reinterpret_cast<HSAMPLE>(&m_sample);
    }
    void ReleaseSampleHandle(HSAMPLE) override { calls.push_back("release"); }
    void InitSample(HSAMPLE) override { calls.push_back("init"); }
    S32 SetSampleFile(HSAMPLE, const void* file, S32) override
    {
        calls.push_back("file");
        lastFile = file;
        return fileDecodes;
    }
    void StartSample(HSAMPLE) override { calls.push_back("start"); }
    void StopSample(HSAMPLE) override { calls.push_back("stop"); }
    void ResumeSample(HSAMPLE) override { calls.push_back("resume"); }
    void EndSample(HSAMPLE) override { calls.push_back("end"); }
    void SetSampleVolume(HSAMPLE, S32 volume) override { calls.push_back("volume " + std::to_string(volume)); }
    S32 SampleVolume(HSAMPLE) override { return 0; }
    void SetSamplePan(HSAMPLE, S32 pan) override { calls.push_back("pan " + std::to_string(pan)); }
    S32 SamplePan(HSAMPLE) override { return 10; }
    // A sample reads as finished at once, even right after it was started.
    U32 SampleStatus(HSAMPLE) override { return SMP_DONE; }
    HSTREAM OpenStream(HDIGDRIVER, const char*, S32) override { return nullptr; }
    void StartStream(HSTREAM) override {}
    void PauseStream(HSTREAM, S32) override {}
    void SetStreamVolume(HSTREAM, S32) override {}
    void SetStreamLoopCount(HSTREAM, S32) override {}
    S32 StreamStatus(HSTREAM) override { return -1; }
    void StreamMsPosition(HSTREAM, S32*, S32*) override {}
    void CloseStream(HSTREAM) override {}
    // The block comes from malloc because MemFreeLock gives it to free; only the freeing is
    // recorded.
    void* MemAllocLock(U32 size) override { return std::malloc(size); }
    void MemFreeLock(void* block) override
    {
        calls.push_back("free");
        std::free(block);
    }
    void* FileRead(const char* name, void*) override
    {
        calls.push_back(std::string("read ") + name);
        // The name is recorded, but the read itself yields no data.
        return nullptr;
    }

    std::vector<std::string> calls;
    // The data of the sample handed over last, which tells samples apart.
    const void* lastFile = nullptr;
    bool hasDriver = true;
    S32 fileDecodes = 1;

private:
    int m_driver = 0;
    int m_sample = 0;
};
