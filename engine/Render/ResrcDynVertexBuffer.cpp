#include "ResrcDynVertexBuffer.h"

#include "ErrorId.h"
#include "GenericException.h"
#include "RenderDevice.h"

#include <cstdio>
#include <cstring>

CResrcManager& DynBufferManager()
{
    CResrcManager* manager = CResrcManager::EngineManager();
    if (!manager)
    {
        auto* e = new CGenericException(NGantrova::NULL_POINTER_USAGE, "Render\\ResrcDynVertexBuffer", __LINE__);
        e->InfoStream() << "No resource manager for the dynamic buffers\n";
        throw e;
    }
    return *manager;
}

CResrcDynVertexBuffer::CResrcDynVertexBuffer(const char* name, const SDynVertexBufferParams& params)
    : CManagedResrc(strdup(name), kMemoryType, FLAG_OWNS_NAME), m_params(params)
{
}

CBaseResrc* CResrcDynVertexBuffer::Create(ArchiveHandle, const char* name, void* parameters)
{
    if (!parameters)
        return nullptr;
    return new CResrcDynVertexBuffer(name, *static_cast<const SDynVertexBufferParams*>(parameters));
}

CResrcDynVertexBuffer* CResrcDynVertexBuffer::Shared(const SDynVertexBufferParams& params)
{
    char name[96];
    std::snprintf(name, sizeof name, "DynVbDat_N%d_S%d_FVF%x_U%x_P%x", params.count, params.stride, params.fvf,
                  params.usage, params.pool);
    SDynVertexBufferParams copy = params;
    return static_cast<CResrcDynVertexBuffer*>(DynBufferManager().GetResource(name, kTypeId, &copy, false));
}

unsigned CResrcDynVertexBuffer::MakeDeviceObjects()
{
    const unsigned bytes = m_params.count * m_params.stride;
    m_buffer = CDXAutoPtrDirect3DVertexBuffer8(bytes, m_params.usage, m_params.fvf, m_params.pool);
    return bytes;
}

void CResrcDynVertexBuffer::FreeDeviceObjects()
{
    m_buffer.Release();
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
