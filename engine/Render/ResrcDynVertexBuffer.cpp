#include "ResrcDynVertexBuffer.h"

#include "RenderDevice.h"

#include <cstring>

CResrcDynVertexBuffer::CResrcDynVertexBuffer(const char* name, const SDynVertexBufferParams& params)
    : CManagedResrc(strdup(name), 0, FLAG_OWNS_NAME), m_params(params)
{
}

CBaseResrc* CResrcDynVertexBuffer::Create(ArchiveHandle, const char* name, void* parameters)
{
    if (!parameters)
        return nullptr;
    return new CResrcDynVertexBuffer(name, *static_cast<const SDynVertexBufferParams*>(parameters));
}

void CResrcDynVertexBuffer::Ping()
{
    if (!m_buffer.IsEmpty())
        return;
    const unsigned bytes = m_params.count * m_params.stride;
    m_buffer = CDXAutoPtrDirect3DVertexBuffer8(bytes, m_params.usage, m_params.fvf, m_params.pool);
    SetMemorySize(bytes);
}

void CResrcDynVertexBuffer::Suspend()
{
    m_buffer.Release();
    SetMemorySize(0);
}

BYTE* CResrcDynVertexBuffer::Lock()
{
    Ping();
    BYTE* data = nullptr;
    return m_buffer->Lock(0, 0, &data, 0) == D3D_OK ? data : nullptr;
}

void CResrcDynVertexBuffer::Unlock()
{
    if (!m_buffer.IsEmpty())
        m_buffer->Unlock();
}

void CResrcDynVertexBuffer::Bind()
{
    Ping();
    RenderDevice()->SetStreamSource(0, m_buffer, m_params.stride);
    RenderDevice()->SetVertexShader(m_params.fvf);
}
