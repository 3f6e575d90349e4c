#pragma once

#include "DXAPDirect3D.h"
#include "ManagedResrc.h"
#include "ResrcManager.h"

#include <cstdint>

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
// made on first use and dropped when the manager suspends it (before a device reset); its contents do not
// survive that, so users refill it after every lock.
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

    // count × stride.
    virtual unsigned ByteSize() const;
    virtual unsigned Stride() const;
    // The whole buffer for writing, its old contents discarded; userValue is recorded for the buffer's users.
    // A refusal of the device throws.
    virtual BYTE* Lock(std::uintptr_t userValue);
    virtual void Unlock();
    // Stream 0 with the buffer's stride, and its vertex format when it has one.
    virtual void Select();

    unsigned Count() const { return m_params.count; }
    // What the last user that locked the buffer recorded; the buffer never reads it.
    std::uintptr_t UserValue() const { return m_userValue; }

protected:
    unsigned MakeDeviceObjects() override;
    void FreeDeviceObjects() override;

private:
    // Pointer-sized: a user may record itself here.
    std::uintptr_t m_userValue = 0;
    SDynVertexBufferParams m_params;
    CDXAutoPtrDirect3DVertexBuffer8 m_buffer;
};

// The engine's resource manager, which shares the dynamic buffers; throws when there is none.
CResrcManager& DynBufferManager();
