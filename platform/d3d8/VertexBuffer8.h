/*
 * Declares a vertex buffer that leaves storage and locking to its CBufferCore member and adds the
 * interface's identity and description.
 */
#pragma once

// A vertex buffer. Internal to the layer.

#include "BufferCore.h"
#include "Resource8.h"

class CDirect3DVertexBuffer8 final : public CResource8<IDirect3DVertexBuffer8>
{
public:
    CDirect3DVertexBuffer8(CDirect3DDevice8* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

    CBufferCore& Core() { return m_core; }

private:
    bool Answers(REFIID riid) const override;
    // Releases the core's device objects while this object and its description live on.
    void FreeDeviceObjects() override { m_core.FreeDeviceObjects(); }

    CBufferCore m_core;
    DWORD m_usage;
    DWORD m_fvf;
};
