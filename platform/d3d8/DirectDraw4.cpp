/*
 * Checks the outline of a surface request and passes it to CDirectDrawSurface4, while keeping the
 * CDirectDraw it came from alive for its own lifetime.
 */
#include "DirectDraw4.h"

#include "D3D8Log.h"
#include "DirectDrawSurface4.h"

CDirectDraw4::CDirectDraw4(IDirectDraw* owner) : m_owner(owner)
{
    m_owner->AddRef();
}

CDirectDraw4::~CDirectDraw4()
{
    m_owner->Release();
}

HRESULT CDirectDraw4::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (riid == IID_IDirectDraw4)
    {
        AddRef();
        *object = static_cast<IDirectDraw4*>(this);
        return S_OK;
    }
    // IUnknown is answered by the owner, so both objects yield the same IUnknown pointer, as COM's
    // identity rule asks.
    return m_owner->QueryInterface(riid, object);
}

ULONG CDirectDraw4::AddRef()
{
    return ++m_references;
}

ULONG CDirectDraw4::Release()
{
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CDirectDraw4::CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface4** surface, IUnknown* outer)
{
    // dwSize states which structure layout the caller used; without this test a smaller one would
    // be read past its end.
    if (!desc || !surface || desc->dwSize != sizeof(DDSURFACEDESC2))
        return ND3D8Log::Fail(DDERR_INVALIDPARAMS, "IDirectDraw4::CreateSurface", "no description of the right size");
    *surface = nullptr;
    if (outer)
        return ND3D8Log::Fail(DDERR_INVALIDPARAMS, "IDirectDraw4::CreateSurface", "aggregation is not offered");
    return CDirectDrawSurface4::Create(*desc, surface);
}
