#pragma once

// The DirectDraw object; its only use here is to hand out IDirectDraw4. Internal to the layer.

#include "ddraw.h"

class CDirectDraw final : public IDirectDraw
{
public:
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;

private:
    ULONG m_references = 1;
};
