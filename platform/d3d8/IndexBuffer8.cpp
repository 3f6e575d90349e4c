/*
 * Keeps an index buffer's creation values and hands storing and locking the bytes to m_core,
 * passing each call's name along.
 */
#include "IndexBuffer8.h"

CDirect3DIndexBuffer8::CDirect3DIndexBuffer8(CDirect3DDevice8* device, UINT length, DWORD usage, D3DFORMAT format,
                                             D3DPOOL pool)
    : CResource8(device, pool, pool == D3DPOOL_DEFAULT), m_usage(usage), m_format(format)
{
    m_core.Create(GL_ELEMENT_ARRAY_BUFFER, length, usage, pool);
}

bool CDirect3DIndexBuffer8::Answers(REFIID riid) const
{
    // Derived interfaces answer for their bases too.
    return riid == IID_IUnknown || riid == IID_IDirect3DResource8 || riid == IID_IDirect3DIndexBuffer8;
}

HRESULT CDirect3DIndexBuffer8::Lock(UINT offset, UINT size, BYTE** data, DWORD flags)
{
    return m_core.Lock(offset, size, data, flags, "IDirect3DIndexBuffer8::Lock");
}

HRESULT CDirect3DIndexBuffer8::Unlock()
{
    return m_core.Unlock("IDirect3DIndexBuffer8::Unlock");
}

HRESULT CDirect3DIndexBuffer8::GetDesc(D3DINDEXBUFFER_DESC* desc)
{
    // The pointer is tested before the first field is written, so a refused call writes nothing.
    // Afterwards the description repeats the stored creation values.
    if (!desc)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DIndexBuffer8::GetDesc", "no output");
    desc->Format = m_format;
    desc->Type = D3DRTYPE_INDEXBUFFER;
    desc->Usage = m_usage;
    desc->Pool = Pool();
    desc->Size = m_core.Length();
    return D3D_OK;
}
