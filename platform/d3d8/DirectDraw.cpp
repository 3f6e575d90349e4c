/*
 * Offers just enough DirectDraw to reach the surface encoder: DirectDrawCreate makes a
 * CDirectDraw, and its QueryInterface makes the CDirectDraw4 that creates surfaces. Each
 * CDirectDraw4 holds a reference to the CDirectDraw it came from, so a program may release the
 * first interface as soon as it has the second.
 */
#include "DirectDraw.h"

#include "D3D8Log.h"
#include "DirectDraw4.h"

const IID IID_IDirectDraw = {0x6C14DB80, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const IID IID_IDirectDraw4 = {0x9C59509A, 0x39BD, 0x11D1, {0x8C, 0x4A, 0x00, 0xC0, 0x4F, 0xD9, 0x30, 0xC5}};
const IID IID_IDirectDrawSurface4 = {0x0B2B8630, 0xAD35, 0x11D0, {0x8E, 0xA6, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};

HRESULT DirectDrawCreate(GUID* driver, IDirectDraw** directDraw, IUnknown* outer)
{
    if (!directDraw)
        return ND3D8Log::Fail(DDERR_INVALIDPARAMS, "DirectDrawCreate", "no output");
    *directDraw = nullptr;
    if (driver)
        return ND3D8Log::Fail(DDERR_INVALIDPARAMS, "DirectDrawCreate", "only the active display driver exists");
    if (outer)
        return ND3D8Log::Fail(DDERR_INVALIDPARAMS, "DirectDrawCreate", "aggregation is not offered");
    *directDraw = new CDirectDraw();
    return DD_OK;
}

HRESULT CDirectDraw::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDirectDraw)
    {
        AddRef();
        *object = static_cast<IDirectDraw*>(this);
        return S_OK;
    }
    // Each request makes a separate object. No AddRef follows, because the new object's count
    // starts at 1 and that reference is the caller's; its constructor adds one to this object
    // instead.
    if (riid == IID_IDirectDraw4)
    {
        *object = static_cast<IDirectDraw4*>(new CDirectDraw4(this));
        return S_OK;
    }
    return ND3D8Log::Fail(E_NOINTERFACE, "IDirectDraw::QueryInterface", "only IDirectDraw4 is offered");
}

ULONG CDirectDraw::AddRef()
{
    return ++m_references;
}

ULONG CDirectDraw::Release()
{
    // Reaches 0 only after every CDirectDraw4 made from this object is gone too.
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CDirectDraw::SetCooperativeLevel(HWND window, DWORD flags)
{
    // Encoding needs neither the screen nor a window; only the normal level without one is offered.
    if (flags != DDSCL_NORMAL || window)
        return ND3D8Log::Fail(DDERR_INVALIDPARAMS, "IDirectDraw::SetCooperativeLevel",
                              "only the normal level without a window is offered");
    return DD_OK;
}
