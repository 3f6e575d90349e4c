/*
 * Keeps PCM bytes in their own format and turns them into 16-bit OpenAL buffers when they are
 * first asked for. Samples converts, Make uploads, and the three getters cache the names until
 * Forget deletes them. After the bytes change, Changed must run, or the getters go on returning
 * buffers with the old sound.
 */
#include "SoundData.h"

#include "DirectSoundBuffer.h"
#include "SoundCore.h"

#include <vector>

// Unsigned 8-bit PCM is silent at 0x80, 16-bit at 0. cbSize is cleared because no format extension
// is stored.
CSoundData::CSoundData(std::shared_ptr<CSoundCore> core, const WAVEFORMATEX& format, DWORD bytes)
    : m_core(std::move(core)), m_format(format), m_bytes(bytes, format.wBitsPerSample == 8 ? 0x80 : 0)
{
    m_format.cbSize = 0;
}

CSoundData::~CSoundData()
{
    // m_core is destroyed after this body, so the context is still held while the buffers are
    // deleted.
    Forget();
}

// One channel of the samples as 16 bits (channel 0 or 1), or, for -1, all of them interleaved.
std::vector<short> CSoundData::Samples(int channel) const
{
    // Whole frames only: trailing bytes short of a frame are left out.
    const DWORD frames = Size() / m_format.nBlockAlign;
    const int channels = m_format.nChannels;
    const bool eightBits = m_format.wBitsPerSample == 8;
    auto sample = [&](DWORD frame, int c) -> short
    {
        const DWORD index = frame * channels + static_cast<DWORD>(c);
        // 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
        if (eightBits)
            return static_cast<short>((static_cast<int>(m_bytes[index]) - 128) * 256);
        return static_cast<short>(m_bytes[2 * index] | (m_bytes[2 * index + 1] << 8));
    };
    std::vector<short> samples;
    if (channel < 0)
    {
        samples.reserve(static_cast<std::size_t>(frames) * channels);
        for (DWORD f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c)
                samples.push_back(sample(f, c));
        return samples;
    }
    // A side of a stereo buffer: this channel (the only one of a mono sound) and silence beside it.
    const int source = channels == 1 ? 0 : channel;
    samples.assign(static_cast<std::size_t>(frames) * 2, 0);
    for (DWORD f = 0; f < frames; ++f)
        samples[2 * f + static_cast<DWORD>(channel)] = sample(f, source);
    return samples;
}

ALuint CSoundData::Make(ALenum format, const std::vector<short>& samples)
{
    ALuint buffer = 0;
    // Clears an older error, so that the checks below see only this method's calls.
    alGetError();
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR)
        return 0;
    alBufferData(buffer, format, samples.data(), static_cast<ALsizei>(samples.size() * sizeof(short)),
                 static_cast<ALsizei>(m_format.nSamplesPerSec));
    if (alGetError() != AL_NO_ERROR)
    {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    return buffer;
}

ALuint CSoundData::Mono()
{
    // A failed Make leaves 0 here, so the next call tries again.
    if (!m_mono)
        m_mono = Make(m_format.nChannels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, Samples(-1));
    return m_mono;
}

ALuint CSoundData::Left()
{
    if (!m_left)
        m_left = Make(AL_FORMAT_STEREO16, Samples(0));
    return m_left;
}

ALuint CSoundData::Right()
{
    if (!m_right)
        m_right = Make(AL_FORMAT_STEREO16, Samples(1));
    return m_right;
}

// Detaching comes before Forget because OpenAL refuses to delete a buffer that a source still
// uses. Only users whose Detach returned true are reattached.
void CSoundData::Changed()
{
    const std::vector<CDirectSoundBuffer*> users(m_users.begin(), m_users.end());
    std::vector<CDirectSoundBuffer*> playing;
    for (CDirectSoundBuffer* user : users)
        if (user->Detach())
            playing.push_back(user);
    Forget();
    for (CDirectSoundBuffer* user : playing)
        user->Reattach();
}

void CSoundData::Forget()
{
    for (ALuint* buffer : {&m_mono, &m_left, &m_right})
        if (*buffer)
        {
            alDeleteBuffers(1, buffer);
            *buffer = 0;
        }
}
