#pragma once

#include "DXAPDirect3D.h"
#include "ManagedResrc.h"
#include "ResrcManager.h"

// Creation record of a dynamic vertex buffer (resource type 15).
struct SDynVertexBufferParams
{
    unsigned count;
    unsigned stride;
    DWORD usage;
    DWORD fvf;
    D3DPOOL pool;
};

// A vertex buffer on the device shared by name among users with equal parameters. Its device buffer is
// made on first use and dropped when the manager suspends it (before a device reset).
class CResrcDynVertexBuffer : public CManagedResrc
{
public:
    static constexpr unsigned kTypeId = 15;
    // The dynamic vertex and index buffers have a budget of their own, apart from textures and images.
    static constexpr unsigned kMemoryType = 1;

    CResrcDynVertexBuffer(const char* name, const SDynVertexBufferParams& params);

    static CBaseResrc* Create(ArchiveHandle archive, const char* name, void* parameters);
    // The buffer of these parameters, shared by a name made of them, with a reference for the caller.
    static CResrcDynVertexBuffer* Shared(const SDynVertexBufferParams& params);

    // The whole buffer, for writing; null when the device refuses.
    BYTE* Lock();
    void Unlock();
    // Stream 0 with the buffer's stride and vertex format.
    void Bind();
    unsigned Count() const { return m_params.count; }
    unsigned Stride() const { return m_params.stride; }

protected:
    unsigned MakeDeviceObjects() override;
    void FreeDeviceObjects() override;

private:
    SDynVertexBufferParams m_params;
    CDXAutoPtrDirect3DVertexBuffer8 m_buffer;
};

// The engine's resource manager, which shares the dynamic buffers; throws when there is none.
CResrcManager& DynBufferManager();
