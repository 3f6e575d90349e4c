#pragma once

#include "dsound.h"

#include <AL/al.h>

#include <memory>

class CSoundCore;
class CSoundData;

// A secondary buffer: its samples (shared with its duplicates), its own position, state, volume, pan and
// frequency, and for a 3D buffer its 3D parameters. It holds OpenAL sources only while it plays: one mono
// source for a 3D buffer, otherwise a left and a right source started together, whose gains give
// DirectSound's pan law exactly.
class CDirectSoundBuffer final : public IDirectSoundBuffer8, public IDirectSound3DBuffer8
{
public:
    // DS_OK with *buffer set, or DirectSound's error for the description.
    static HRESULT Create(const std::shared_ptr<CSoundCore>& core, const DSBUFFERDESC& description,
                          IDirectSoundBuffer** buffer);
    HRESULT Duplicate(IDirectSoundBuffer** duplicate);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) override;
    HRESULT GetFormat(WAVEFORMATEX* format, DWORD sizeAllocated, DWORD* written) override;
    HRESULT GetVolume(LONG* volume) override;
    HRESULT GetPan(LONG* pan) override;
    HRESULT GetFrequency(DWORD* frequency) override;
    HRESULT GetStatus(DWORD* status) override;
    HRESULT Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second, DWORD* secondBytes,
                 DWORD flags) override;
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
    HRESULT SetCurrentPosition(DWORD position) override;
    HRESULT SetFormat(const WAVEFORMATEX* format) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT SetPan(LONG pan) override;
    HRESULT SetFrequency(DWORD frequency) override;
    HRESULT Stop() override;
    HRESULT Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes) override;

    HRESULT GetAllParameters(DS3DBUFFER* parameters) override;
    HRESULT SetAllParameters(const DS3DBUFFER* parameters, DWORD apply) override;

    // Called by the core and the shared samples.
    void Refresh();
    bool IsPlaying() const { return m_sourceCount != 0; }
    void ApplyGain();
    void ApplyListener();
    // Stops the sources, keeping the position; true when the buffer was playing.
    bool Detach();
    void Reattach();

private:
    CDirectSoundBuffer(std::shared_ptr<CSoundCore> core, std::shared_ptr<CSoundData> data, DWORD flags);
    ~CDirectSoundBuffer();

    bool Is3D() const { return (m_flags & DSBCAPS_CTRL3D) != 0; }
    bool Has(DWORD control) const { return (m_flags & control) != 0; }
    DWORD BlockAlign() const;
    DWORD OriginalRate() const;
    DWORD PlayPosition() const;
    HRESULT Start();
    void FreeSources();
    void ApplyPitch();
    void Apply3D();
    bool Muted() const;

    std::shared_ptr<CSoundCore> m_core;
    std::shared_ptr<CSoundData> m_data;
    ULONG m_references = 1;
    DWORD m_flags;
    LONG m_volume = DSBVOLUME_MAX;
    LONG m_pan = DSBPAN_CENTER;
    DWORD m_frequency = DSBFREQUENCY_ORIGINAL;
    DS3DBUFFER m_3d;
    bool m_looping = false;
    // The position while no source plays, in bytes.
    DWORD m_position = 0;
    ALuint m_sources[2] = {0, 0};
    int m_sourceCount = 0;
    int m_locks = 0;
    bool m_wasPlaying = false;
};
