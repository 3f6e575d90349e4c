/*
 * Joins the device's resource bookkeeping from CResource8 to a CBufferCore that holds the index
 * data.
 */
#pragma once

// An index buffer of 16- or 32-bit indices. Internal to the layer.

#include "BufferCore.h"
#include "Resource8.h"

class CDirect3DIndexBuffer8 final : public CResource8<IDirect3DIndexBuffer8>
{
public:
    CDirect3DIndexBuffer8(CDirect3DDevice8* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

    // Returned by reference, so it must not be used after this buffer is gone.
    CBufferCore& Core() { return m_core; }
    D3DFORMAT Format() const { return m_format; }

private:
    bool Answers(REFIID riid) const override;
    // Frees the core's device objects while this object stays.
    void FreeDeviceObjects() override { m_core.FreeDeviceObjects(); }

    CBufferCore m_core;
    DWORD m_usage;
    D3DFORMAT m_format;
};
