#pragma once

#include "DXAPDirectSound.h"
#include "ManagedResrc.h"
#include "ResrcManager.h"

#include <vector>

// A WAV sound of the archive held as DirectSound buffers, the voices: voice 0 is loaded from the file, the
// others are duplicates of it made when a ping finds the selected one empty, so that one sound plays on
// several voices at once. The buffer operations act on the selected voice and do not ping.
class CResrcSound : public CManagedResrc
{
public:
    static constexpr unsigned kTypeId = 21;
    // The voices one sound may have; the engine's voice rings stay far below.
    static constexpr unsigned kMaxVoices = 256;
    // How many voice entries a load makes.
    static constexpr unsigned kLoadedVoices = 8;

    // `algorithm3D` selects the 3D algorithm: 0 the default, 1 no virtualisation, 2 full HRTF, 3 light HRTF;
    // any other the default.
    CResrcSound(const char* name, DWORD creationFlags, DWORD algorithm3D);
    ~CResrcSound() override;

    // The parameter is two 32-bit words, the buffer creation flags and the 3D algorithm selector; without it
    // both are 0.
    static CBaseResrc* Create(ArchiveHandle archive, const char* name, void* parameters);
    static const GUID& AlgorithmGuid(DWORD algorithm3D);

    void Ping() override;

    virtual DWORD Algorithm3D() const;
    virtual DWORD CreationFlags() const;
    virtual HRESULT SetCurrentPosition(DWORD position);
    // The play cursor.
    virtual DWORD GetCurrentPosition();
    virtual HRESULT SetFrequency(DWORD frequency);
    virtual DWORD GetFrequency();
    virtual void SelectVoice(unsigned index);
    virtual unsigned SelectedVoice() const;
    virtual HRESULT SetPan(LONG pan);
    virtual LONG GetPan();
    virtual HRESULT Play(DWORD priority, DWORD flags);
    virtual DWORD GetStatus();
    virtual HRESULT Stop();
    virtual HRESULT SetVolume(LONG volume);
    virtual LONG GetVolume();

    unsigned VoiceCount() const { return static_cast<unsigned>(m_voices.size()); }
    const CDXAutoPtrDirectSoundBuffer8& Voice(unsigned index) const { return m_voices.at(index); }

protected:
    unsigned MakeDeviceObjects() override;
    void FreeDeviceObjects() override;

private:
    // The selected voice's buffer, or null while it is empty: its operations then refuse.
    IDirectSoundBuffer8* Selected() const;

    DWORD m_creationFlags;
    DWORD m_algorithm3D;
    unsigned m_selected = 0;
    std::vector<CDXAutoPtrDirectSoundBuffer8> m_voices;
};
