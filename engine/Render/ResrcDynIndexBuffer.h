#pragma once

#include "DXAPDirect3D.h"
#include "ManagedResrc.h"
#include "ResrcManager.h"

// Creation record of a dynamic index buffer (resource type 16).
struct SDynIndexBufferParams
{
    unsigned count;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
};

// The index-buffer counterpart of CResrcDynVertexBuffer.
class CResrcDynIndexBuffer : public CManagedResrc
{
public:
    static constexpr unsigned kTypeId = 16;

    CResrcDynIndexBuffer(const char* name, const SDynIndexBufferParams& params);

    static CBaseResrc* Create(ArchiveHandle archive, const char* name, void* parameters);
    static CResrcDynIndexBuffer* Shared(const SDynIndexBufferParams& params);

    BYTE* Lock(UINT offset, UINT size, DWORD flags);
    void Unlock();
    // The device's current index buffer, counted from the base vertex.
    void Bind(UINT baseVertex);
    unsigned Count() const { return m_params.count; }
    D3DFORMAT Format() const { return m_params.format; }

protected:
    unsigned MakeDeviceObjects() override;
    void FreeDeviceObjects() override;

private:
    SDynIndexBufferParams m_params;
    CDXAutoPtrDirect3DIndexBuffer8 m_buffer;
};
