#pragma once

#include "Miles.h"

#include <string>
#include <vector>

// The real sound system with a record of what was asked of it: the output's starts and ends, the files read,
// the samples started and the blocks still held.
class CRecordingSoundSystem : public NMiles::ISoundSystem
{
public:
    CRecordingSoundSystem() { NMiles::SetSoundSystem(this); }
    ~CRecordingSoundSystem() override { NMiles::SetSoundSystem(nullptr); }
    CRecordingSoundSystem(const CRecordingSoundSystem&) = delete;
    CRecordingSoundSystem& operator=(const CRecordingSoundSystem&) = delete;

    S32 QuickStartup(S32 useDigital, S32 useMidi, U32 outputRate, S32 outputBits, S32 outputChannels) override
    {
        ++startups;
        return m_real.QuickStartup(useDigital, useMidi, outputRate, outputBits, outputChannels);
    }
    void QuickHandles(HDIGDRIVER* digital, HMDIDRIVER* midi, HDLSDEVICE* dls) override
    {
        m_real.QuickHandles(digital, midi, dls);
    }
    void QuickShutdown() override
    {
        ++shutdowns;
        m_real.QuickShutdown();
    }
    HSAMPLE AllocateSampleHandle(HDIGDRIVER driver) override { return m_real.AllocateSampleHandle(driver); }
    void ReleaseSampleHandle(HSAMPLE sample) override { m_real.ReleaseSampleHandle(sample); }
    void InitSample(HSAMPLE sample) override { m_real.InitSample(sample); }
    S32 SetSampleFile(HSAMPLE sample, const void* fileImage, S32 block) override
    {
        return m_real.SetSampleFile(sample, fileImage, block);
    }
    void StartSample(HSAMPLE sample) override
    {
        started.push_back(sample);
        m_real.StartSample(sample);
    }
    void StopSample(HSAMPLE sample) override { m_real.StopSample(sample); }
    void ResumeSample(HSAMPLE sample) override { m_real.ResumeSample(sample); }
    void EndSample(HSAMPLE sample) override { m_real.EndSample(sample); }
    void SetSampleVolume(HSAMPLE sample, S32 volume) override { m_real.SetSampleVolume(sample, volume); }
    S32 SampleVolume(HSAMPLE sample) override { return m_real.SampleVolume(sample); }
    void SetSamplePan(HSAMPLE sample, S32 pan) override { m_real.SetSamplePan(sample, pan); }
    S32 SamplePan(HSAMPLE sample) override { return m_real.SamplePan(sample); }
    U32 SampleStatus(HSAMPLE sample) override { return m_real.SampleStatus(sample); }
    void* MemAllocLock(U32 size) override
    {
        void* block = m_real.MemAllocLock(size);
        blocksHeld += block != nullptr;
        return block;
    }
    void MemFreeLock(void* block) override
    {
        blocksHeld -= block != nullptr;
        m_real.MemFreeLock(block);
    }
    void* FileRead(const char* fileName, void* dest) override
    {
        filesRead.emplace_back(fileName ? fileName : "");
        void* block = m_real.FileRead(fileName, dest);
        blocksHeld += block != nullptr;
        return block;
    }

    int startups = 0;
    int shutdowns = 0;
    int blocksHeld = 0;
    std::vector<std::string> filesRead;
    std::vector<HSAMPLE> started;

private:
    NMiles::ISoundSystem& m_real = NMiles::OpenAlSoundSystem();
};
