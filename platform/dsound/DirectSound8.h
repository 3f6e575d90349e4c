#pragma once

#include "dsound.h"

#include <memory>

class CSoundCore;

// The DirectSound device: makes buffers on the shared OpenAL context. Its own reference count says only
// how long the device object lives; the context lives on while any buffer made on it does.
class CDirectSound8 final : public IDirectSound8
{
public:
    explicit CDirectSound8(std::shared_ptr<CSoundCore> core);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, IUnknown* outer) override;
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) override;
    HRESULT SetCooperativeLevel(HWND window, DWORD level) override;

private:
    ~CDirectSound8() = default;

    std::shared_ptr<CSoundCore> m_core;
    ULONG m_references = 1;
};
