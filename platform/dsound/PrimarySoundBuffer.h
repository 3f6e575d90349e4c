#pragma once

#include "dsound.h"

#include <memory>

class CSoundCore;

// The primary buffer: the device's master volume and output format. Its samples are OpenAL's mix, so it
// cannot be locked, positioned or panned.
class CPrimarySoundBuffer final : public IDirectSoundBuffer
{
public:
    CPrimarySoundBuffer(std::shared_ptr<CSoundCore> core, DWORD flags);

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

private:
    ~CPrimarySoundBuffer() = default;

    std::shared_ptr<CSoundCore> m_core;
    DWORD m_flags;
    ULONG m_references = 1;
};

// The device's listener, queried from a primary buffer made with DSBCAPS_CTRL3D. Every listener object of a
// device shows the one listener the device keeps.
class CDirectSound3DListener final : public IDirectSound3DListener8
{
public:
    explicit CDirectSound3DListener(std::shared_ptr<CSoundCore> core);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetAllParameters(DS3DLISTENER* parameters) override;
    HRESULT SetAllParameters(const DS3DLISTENER* parameters, DWORD apply) override;

private:
    ~CDirectSound3DListener() = default;

    std::shared_ptr<CSoundCore> m_core;
    ULONG m_references = 1;
};
