#pragma once

#include "DXAPDirect3D.h"
#include "ManagedResrc.h"
#include "ResrcManager.h"

#include <cstdint>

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

    // count × 2 for 16-bit indices, else count × 4.
    virtual unsigned ByteSize() const;
    // size bytes from offset (0 for the rest of the buffer) with the device's lock flags; userValue is recorded
    // for the buffer's users. A refusal of the device throws.
    virtual BYTE* Lock(std::uintptr_t userValue, UINT offset, UINT size, DWORD flags);
    virtual void Unlock();
    // The device's current index buffer, counted from the base vertex.
    virtual void Select(UINT baseVertex);

    unsigned Count() const { return m_params.count; }
    D3DFORMAT Format() const { return m_params.format; }
    std::uintptr_t UserValue() const { return m_userValue; }

protected:
    unsigned MakeDeviceObjects() override;
    void FreeDeviceObjects() override;

private:
    std::uintptr_t m_userValue = 0;
    SDynIndexBufferParams m_params;
    CDXAutoPtrDirect3DIndexBuffer8 m_buffer;
};
