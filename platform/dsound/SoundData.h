#pragma once

#include "dsound.h"

#include <AL/al.h>

#include <memory>
#include <set>
#include <vector>

class CDirectSoundBuffer;
class CSoundCore;

// The samples a buffer and its duplicates share, and the OpenAL buffers made from them: a mono one for 3D
// sources, and for the others a left and a right one, each a stereo buffer silent on the other side, so
// that pan sets each side's gain on a source of its own.
class CSoundData
{
public:
    CSoundData(std::shared_ptr<CSoundCore> core, const WAVEFORMATEX& format, DWORD bytes);
    ~CSoundData();
    CSoundData(const CSoundData&) = delete;
    CSoundData& operator=(const CSoundData&) = delete;

    const WAVEFORMATEX& Format() const { return m_format; }
    std::vector<BYTE>& Bytes() { return m_bytes; }
    DWORD Size() const { return static_cast<DWORD>(m_bytes.size()); }

    // Made on first use after a change; 0 when OpenAL refuses.
    ALuint Mono();
    ALuint Left();
    ALuint Right();

    // The samples changed: every user stops its sources, the OpenAL buffers are made again, and the users
    // that were playing go on where they were.
    void Changed();

    std::set<CDirectSoundBuffer*>& Users() { return m_users; }

private:
    std::vector<short> Samples(int channel) const;
    ALuint Make(ALenum format, const std::vector<short>& samples);
    void Forget();

    std::shared_ptr<CSoundCore> m_core;
    WAVEFORMATEX m_format;
    std::vector<BYTE> m_bytes;
    ALuint m_mono = 0;
    ALuint m_left = 0;
    ALuint m_right = 0;
    std::set<CDirectSoundBuffer*> m_users;
};
