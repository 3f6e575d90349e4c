/*
 * Presents a CBufferCore, created as an OpenGL array buffer, as a Direct3D 8 vertex buffer. Locks
 * pass straight to the core, each with the name of the interface call, while usage and vertex
 * format are kept here for GetDesc.
 */
#include "VertexBuffer8.h"

CDirect3DVertexBuffer8::CDirect3DVertexBuffer8(CDirect3DDevice8* device, UINT length, DWORD usage, DWORD fvf,
                                               D3DPOOL pool)
    : CResource8(device, pool, pool == D3DPOOL_DEFAULT), m_usage(usage), m_fvf(fvf)
{
    m_core.Create(GL_ARRAY_BUFFER, length, usage, pool);
}

bool CDirect3DVertexBuffer8::Answers(REFIID riid) const
{
    return riid == IID_IUnknown || riid == IID_IDirect3DResource8 || riid == IID_IDirect3DVertexBuffer8;
}

HRESULT CDirect3DVertexBuffer8::Lock(UINT offset, UINT size, BYTE** data, DWORD flags)
{
    return m_core.Lock(offset, size, data, flags, "IDirect3DVertexBuffer8::Lock");
}

HRESULT CDirect3DVertexBuffer8::Unlock()
{
    return m_core.Unlock("IDirect3DVertexBuffer8::Unlock");
}

HRESULT CDirect3DVertexBuffer8::GetDesc(D3DVERTEXBUFFER_DESC* desc)
{
    // The output is checked before any field is written, so a refused call has no effect.
    if (!desc)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DVertexBuffer8::GetDesc", "no output");
    desc->Format = D3DFMT_VERTEXDATA;
    desc->Type = D3DRTYPE_VERTEXBUFFER;
    desc->Usage = m_usage;
    desc->Pool = Pool();
    desc->Size = m_core.Length();
    desc->FVF = m_fvf;
    return D3D_OK;
}
