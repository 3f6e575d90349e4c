#pragma once

// IDirectDraw4: makes the surfaces of the DXT encoder. Internal to the layer.

#include "ddraw.h"

class CDirectDraw4 final : public IDirectDraw4
{
public:
    explicit CDirectDraw4(IDirectDraw* owner);
    ~CDirectDraw4();

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface4** surface, IUnknown* outer) override;

private:
    IDirectDraw* m_owner;
    ULONG m_references = 1;
};
