#pragma once

#include "Miles.h"
#include "Resource.h"

#include <cstdint>

namespace NK2dLib
{
// A short sound shared by name through NamedObjectRegistry: a copy of the whole file in memory and one
// sample handle on the sound system's digital driver. Without a driver it stays silent.
class CSoundSample : public CResource
{
public:
    CSoundSample() = default;
    ~CSoundSample() override;

    // Reads the file from the mounted archives, else lets the sound system read it from the disk; true
    // when the data is there. The parameter is not used.
    bool Load(const char* name, std::uint32_t parameter) override;
    bool Reserved(std::uint32_t value) override;
    void Unload() override;

    void AllocateHandle();
    // From the beginning, at volume × master volume ÷ 100.
    void Play();
    void Stop();
    // Only while there is a driver.
    void SetVolume(std::int32_t volume);
    void SetPan(std::int32_t pan);
    std::int32_t GetPan() const;
    std::uint32_t GetStatus() const;

    std::int32_t GetVolume() const { return m_volume; }
    HSAMPLE GetHandle() const { return m_sample; }
    const void* GetData() const { return m_data; }

    // One master volume in percent for every sample, taken at the next play or volume change.
    static void SetMasterVolume(std::uint8_t percent) { s_masterVolume = percent; }
    static std::uint8_t GetMasterVolume() { return s_masterVolume; }

private:
    std::int32_t HandedVolume() const { return m_volume * s_masterVolume / 100; }

    HSAMPLE m_sample = nullptr;
    void* m_data = nullptr;
    std::int32_t m_volume = 127;

    static std::uint8_t s_masterVolume;
};
} // namespace NK2dLib
