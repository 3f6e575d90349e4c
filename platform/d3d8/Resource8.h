#pragma once

// The common body of the layer's resources: reference count, pool, priority and the tie to the device
// that tracks them. Internal to the layer.

#include "D3D8Log.h"
#include "d3d8.h"

class CDirect3DDevice8;

// What the device sees of each live resource: the pool (for Reset) and the hook that frees its OpenGL
// objects when the device goes first.
class CResourceLink
{
public:
    CResourceLink(CDirect3DDevice8* device, D3DPOOL pool, bool deviceMemory);
    virtual ~CResourceLink();
    CResourceLink(const CResourceLink&) = delete;
    CResourceLink& operator=(const CResourceLink&) = delete;

    CDirect3DDevice8* Device() const { return m_device; }
    D3DPOOL Pool() const { return m_pool; }
    // Whether the object lives in the device's memory and so blocks a Reset.
    bool BlocksReset() const { return m_blocksReset; }

    // The device is being destroyed: free OpenGL objects, forget the device.
    void DetachFromDevice();

protected:
    virtual void FreeDeviceObjects() = 0;

private:
    CDirect3DDevice8* m_device;
    D3DPOOL m_pool;
    bool m_blocksReset;
};

HRESULT GetDeviceOf(CDirect3DDevice8* device, IDirect3DDevice8** out);

template <class TInterface> class CResource8 : public TInterface, public CResourceLink
{
public:
    CResource8(CDirect3DDevice8* device, D3DPOOL pool, bool deviceMemory) : CResourceLink(device, pool, deviceMemory) {}

    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (!Answers(riid))
            return ND3D8Log::Fail(E_NOINTERFACE, "QueryInterface", "interface not offered by this resource");
        *object = static_cast<TInterface*>(this);
        AddRef();
        return S_OK;
    }

    HRESULT GetDevice(IDirect3DDevice8** device) override { return GetDeviceOf(Device(), device); }
    HRESULT SetPrivateData(REFGUID, const void*, DWORD, DWORD) override
    {
        return ND3D8Log::Fail(E_NOTIMPL, "SetPrivateData", "private data is not kept by this layer");
    }
    HRESULT GetPrivateData(REFGUID, void*, DWORD*) override
    {
        return ND3D8Log::Fail(D3DERR_NOTFOUND, "GetPrivateData", "private data is not kept by this layer");
    }
    HRESULT FreePrivateData(REFGUID) override
    {
        return ND3D8Log::Fail(D3DERR_NOTFOUND, "FreePrivateData", "private data is not kept by this layer");
    }
    DWORD SetPriority(DWORD priority) override
    {
        const DWORD previous = m_priority;
        m_priority = priority;
        return previous;
    }
    DWORD GetPriority() override { return m_priority; }
    // Uploads happen at unlock already, so there is nothing left to preload.
    void PreLoad() override {}

    ULONG References() const { return m_references; }

protected:
    virtual bool Answers(REFIID riid) const = 0;

private:
    ULONG m_references = 1;
    DWORD m_priority = 0;
};
