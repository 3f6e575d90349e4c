#include "ResrcDynIndexBuffer.h"

#include "HRException.h"
#include "RenderDevice.h"
#include "ResrcDynVertexBuffer.h"

#include <cstdio>
#include <cstring>

namespace
{
const char* const kDynIndexBufferSource = "Render\\ResrcDynIndexBuffer";
}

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

unsigned CResrcDynIndexBuffer::ByteSize() const
{
    return m_params.count * (m_params.format == D3DFMT_INDEX16 ? 2 : 4);
}

// A refused creation leaves the buffer suspended, so the next use tries again.
unsigned CResrcDynIndexBuffer::MakeDeviceObjects()
{
    const unsigned bytes = ByteSize();
    try
    {
        m_buffer = CDXAutoPtrDirect3DIndexBuffer8(bytes, m_params.usage, m_params.pool, m_params.format);
    }
    catch (CBaseException* e)
    {
        e->AddCaller(kDynIndexBufferSource, __LINE__);
        throw;
    }
    return bytes;
}

// The content goes with the device buffer, so nobody has filled the buffer that comes back: a user that keeps
// what it wrote (an index pattern) and checks the recorded value fills it again.
void CResrcDynIndexBuffer::FreeDeviceObjects()
{
    m_buffer.Release();
    m_userValue = 0;
}

BYTE* CResrcDynIndexBuffer::Lock(std::uintptr_t userValue, UINT offset, UINT size, DWORD flags)
{
    Ping();
    BYTE* data = nullptr;
    CheckHResult(m_buffer->Lock(offset, size, &data, flags), kDynIndexBufferSource, __LINE__);
    m_userValue = userValue;
    return data;
}

// Users unlock only after a lock that succeeded; a buffer suspended since has nothing to unlock.
void CResrcDynIndexBuffer::Unlock()
{
    if (!m_buffer.IsEmpty())
        m_buffer->Unlock();
}

void CResrcDynIndexBuffer::Select(UINT baseVertex)
{
    Ping();
    RenderDevice()->SetIndices(m_buffer, baseVertex);
}
