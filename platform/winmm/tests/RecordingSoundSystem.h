/*
 * Counts or lists selected sound calls and passes each on to the forwarding base class, so sounds
 * really play while a test watches. An object installs itself as the sound system for as long as
 * it lives. Allocations and file reads raise the count of held blocks and frees lower it, so 0 at
 * the end means that everything was given back.
 */
#pragma once

#include "ForwardingSoundSystem.h"

#include <string>
#include <vector>

// The real sound system with a record of what was asked of it: the output's starts and ends, the files read,
// the samples started and the blocks still held.
class CRecordingSoundSystem : public CForwardingSoundSystem
{
public:
    CRecordingSoundSystem() { NMiles::SetSoundSystem(this); }
    ~CRecordingSoundSystem() override { NMiles::SetSoundSystem(nullptr); }
    // The installed pointer refers to one object, and a copy's destructor would uninstall it.
    CRecordingSoundSystem(const CRecordingSoundSystem&) = delete;
    CRecordingSoundSystem& operator=(const CRecordingSoundSystem&) = delete;

    S32 QuickStartup(S32 useDigital, S32 useMidi, U32 outputRate, S32 outputBits, S32 outputChannels) override
    {
        ++startups;
        return CForwardingSoundSystem::QuickStartup(useDigital, useMidi, outputRate, outputBits, outputChannels);
    }
    void QuickShutdown() override
    {
        ++shutdowns;
        CForwardingSoundSystem::QuickShutdown();
    }
    void StartSample(HSAMPLE sample) override
    {
        started.push_back(sample);
        CForwardingSoundSystem::StartSample(sample);
    }
    void* MemAllocLock(U32 size) override
    {
        void* block = CForwardingSoundSystem::MemAllocLock(size);
        // The comparison adds 1 or 0, so a failed allocation is not counted; a null pointer passed
        // to MemFreeLock is likewise ignored.
        blocksHeld += block != nullptr;
        return block;
    }
    void MemFreeLock(void* block) override
    {
        blocksHeld -= block != nullptr;
        CForwardingSoundSystem::MemFreeLock(block);
    }
    void* FileRead(const char* fileName, void* dest) override
    {
        // Noted before the read, so a file that cannot be read is listed too; a null name becomes
        // an empty string.
        filesRead.emplace_back(fileName ? fileName : "");
        void* block = CForwardingSoundSystem::FileRead(fileName, dest);
        blocksHeld += block != nullptr;
        return block;
    }

    int startups = 0;
    int shutdowns = 0;
    int blocksHeld = 0;
    std::vector<std::string> filesRead;
    std::vector<HSAMPLE> started;
};
