/*
 * Ties a resource to the device that tracks it: the constructor registers the link and the
 * destructor unregisters it, unless the device has detached it first.
 */
#include "Resource8.h"

#include "Device8.h"

CResourceLink::CResourceLink(CDirect3DDevice8* device, D3DPOOL pool, bool deviceMemory)
    : m_device(device), m_pool(pool), m_blocksReset(deviceMemory)
{
    if (m_device)
        m_device->Register(this);
}

CResourceLink::~CResourceLink()
{
    if (m_device)
        m_device->Unregister(this);
}

void CResourceLink::DetachFromDevice()
{
    // Runs while m_device is still set; clearing it afterwards makes the destructor skip
    // Unregister on a device that is gone.
    FreeDeviceObjects();
    m_device = nullptr;
}

HRESULT GetDeviceOf(CDirect3DDevice8* device, IDirect3DDevice8** out)
{
    if (!out)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "GetDevice", "no output");
    *out = device;
    if (!device)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "GetDevice", "the device of this object is gone");
    device->AddRef();
    return D3D_OK;
}
