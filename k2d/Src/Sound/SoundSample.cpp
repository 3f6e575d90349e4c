/*
 * Plays one short sound through the Miles calls, from a whole file image in memory and one sample
 * handle. Load drops what was held, takes a handle and then fetches the bytes; Play needs both and
 * otherwise does nothing. Without a driver there is no handle, yet loading can still succeed on
 * the data alone. The master volume is shared by the samples and is applied when a volume is
 * handed over.
 */
#include "SoundSample.h"

#include "Application.h"
#include "Archiver.h"
#include "LibraryGlobals.h"

namespace NK2dLib
{
namespace
{
// The digital driver of the sound start-up, the one the Win32 application keeps after starting sound.
HDIGDRIVER SoundDriver()
{
    HDIGDRIVER driver = nullptr;
    AIL_quick_handles(&driver, nullptr, nullptr);
    return driver;
}
} // namespace

std::uint8_t CSoundSample::s_masterVolume = 127;

CSoundSample::~CSoundSample()
{
    CSoundSample::Unload();
}

bool CSoundSample::Load(const char* name, std::uint32_t /*parameter*/)
{
    // Runs before the name is checked, so even a failed load has already dropped the earlier data
    // and set the volume back to 127.
    AllocateHandle();
    if (!name)
        return false;
    if (ArcFile* file = arc_CreateFile(g_pApplication ? g_pApplication->GetArchive() : nullptr, name))
    {
        const std::uint32_t length = arc_FileLength(file);
        if (length > 0)
        {
            m_data = AIL_mem_alloc_lock(length);
            // A short read is thrown away whole, which lets the disk read below take its turn.
            if (m_data && arc_Read(file, m_data, length) != length)
            {
                AIL_mem_free_lock(m_data);
                m_data = nullptr;
            }
        }
        arc_ReleaseFile(file);
    }
    if (!m_data)
        m_data = AIL_file_read(name, nullptr);
    return m_data != nullptr;
}

bool CSoundSample::Reserved(std::uint32_t /*value*/)
{
    return false;
}

void CSoundSample::Unload()
{
    if (m_sample)
    {
        // The sample is ended and its handle released before the buffer is freed, because playback
        // reads from that memory.
        if (AIL_sample_status(m_sample) != SMP_FREE)
            AIL_end_sample(m_sample);
        AIL_release_sample_handle(m_sample);
    }
    if (m_data)
        AIL_mem_free_lock(m_data);
    m_sample = nullptr;
    m_data = nullptr;
    m_volume = 127;
}

void CSoundSample::AllocateHandle()
{
    Unload();
    if (HDIGDRIVER driver = SoundDriver())
    {
        m_sample = AIL_allocate_sample_handle(driver);
        if (m_sample)
            AIL_init_sample(m_sample);
    }
}

void CSoundSample::Play()
{
    if (!m_sample || !m_data)
        return;
    if (AIL_set_sample_file(m_sample, m_data, 1))
    {
        AIL_set_sample_volume(m_sample, HandedVolume());
        AIL_start_sample(m_sample);
    }
}

void CSoundSample::Stop()
{
    if (m_sample)
        AIL_stop_sample(m_sample);
}

void CSoundSample::SetVolume(std::int32_t volume)
{
    if (!SoundDriver())
        return;
    m_volume = volume;
    if (m_sample)
        AIL_set_sample_volume(m_sample, HandedVolume());
}

void CSoundSample::SetPan(std::int32_t pan)
{
    if (m_sample)
        AIL_set_sample_pan(m_sample, pan & 0xFF);
}

std::int32_t CSoundSample::GetPan() const
{
    return m_sample ? AIL_sample_pan(m_sample) : 64;
}

std::uint32_t CSoundSample::GetStatus() const
{
    return m_sample ? AIL_sample_status(m_sample) : 0;
}
} // namespace NK2dLib
