#include "ResrcDynIndexBuffer.h"

#include "RenderDevice.h"
#include "ResrcDynVertexBuffer.h"

#include <cstdio>
#include <cstring>

CResrcDynIndexBuffer::CResrcDynIndexBuffer(const char* name, const SDynIndexBufferParams& params)
    : CManagedResrc(strdup(name), CResrcDynVertexBuffer::kMemoryType, FLAG_OWNS_NAME), m_params(params)
{
}

CBaseResrc* CResrcDynIndexBuffer::Create(ArchiveHandle, const char* name, void* parameters)
{
    if (!parameters)
        return nullptr;
    return new CResrcDynIndexBuffer(name, *static_cast<const SDynIndexBufferParams*>(parameters));
}

CResrcDynIndexBuffer* CResrcDynIndexBuffer::Shared(const SDynIndexBufferParams& params)
{
    char name[96];
    std::snprintf(name, sizeof name, "DynVbDat_N%d_U%x_F%x_P%x", params.count, params.usage, params.format,
                  params.pool);
    SDynIndexBufferParams copy = params;
    return static_cast<CResrcDynIndexBuffer*>(DynBufferManager().GetResource(name, kTypeId, &copy, false));
}

unsigned CResrcDynIndexBuffer::MakeDeviceObjects()
{
    const unsigned bytes = m_params.count * (m_params.format == D3DFMT_INDEX32 ? 4 : 2);
    m_buffer = CDXAutoPtrDirect3DIndexBuffer8(bytes, m_params.usage, m_params.pool, m_params.format);
    return bytes;
}

void CResrcDynIndexBuffer::FreeDeviceObjects()
{
    m_buffer.Release();
}

BYTE* CResrcDynIndexBuffer::Lock(UINT offset, UINT size, DWORD flags)
{
    Ping();
    BYTE* data = nullptr;
    return m_buffer->Lock(offset, size, &data, flags) == D3D_OK ? data : nullptr;
}

void CResrcDynIndexBuffer::Unlock()
{
    if (!m_buffer.IsEmpty())
        m_buffer->Unlock();
}

void CResrcDynIndexBuffer::Bind(UINT baseVertex)
{
    Ping();
    RenderDevice()->SetIndices(m_buffer, baseVertex);
}
