#include "ResrcDynVertexBuffer.h"

#include "ErrorId.h"
#include "GenericException.h"
#include "HRException.h"
#include "RenderDevice.h"

#include <cstdio>
#include <cstring>

namespace
{
const char* const kDynVertexBufferSource = "Render\\ResrcDynVertexBuffer";
}

CResrcManager& DynBufferManager()
{
    CResrcManager* manager = CResrcManager::EngineManager();
    if (!manager)
    {
        auto* e = new CGenericException(NGantrova::NULL_POINTER_USAGE, kDynVertexBufferSource, __LINE__);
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

unsigned CResrcDynVertexBuffer::ByteSize() const
{
    return m_params.count * m_params.stride;
}

unsigned CResrcDynVertexBuffer::Stride() const
{
    return m_params.stride;
}

// A refused creation leaves the buffer suspended, so the next use tries again.
unsigned CResrcDynVertexBuffer::MakeDeviceObjects()
{
    const unsigned bytes = ByteSize();
    try
    {
        m_buffer = CDXAutoPtrDirect3DVertexBuffer8(bytes, m_params.usage, m_params.fvf, m_params.pool);
    }
    catch (CBaseException* e)
    {
        e->AddCaller(kDynVertexBufferSource, __LINE__);
        throw;
    }
    return bytes;
}

// The content goes with the device buffer, so nobody has filled the buffer that comes back: a user that keeps
// what it wrote (an index pattern) and checks the recorded value fills it again.
void CResrcDynVertexBuffer::FreeDeviceObjects()
{
    m_buffer.Release();
    m_userValue = 0;
}

BYTE* CResrcDynVertexBuffer::Lock(std::uintptr_t userValue)
{
    Ping();
    BYTE* data = nullptr;
    CheckHResult(m_buffer->Lock(0, 0, &data, D3DLOCK_DISCARD), kDynVertexBufferSource, __LINE__);
    m_userValue = userValue;
    return data;
}

// Users unlock only after a lock that succeeded; a buffer suspended since has nothing to unlock.
void CResrcDynVertexBuffer::Unlock()
{
    if (!m_buffer.IsEmpty())
        m_buffer->Unlock();
}

void CResrcDynVertexBuffer::Select()
{
    Ping();
    RenderDevice()->SetStreamSource(0, m_buffer, m_params.stride);
    if (m_params.fvf != 0)
        RenderDevice()->SetVertexShader(m_params.fvf);
}
