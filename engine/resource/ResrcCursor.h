#pragma once

#include "DXAPDirect3D.h"
#include "ManagedResrc.h"
#include "ResrcManager.h"

#include <cstdint>

// An image file of the archive as the 32-bit surface the device shows as its mouse cursor; rebuilt from the
// file on the next use after a suspension.
class CResrcCursor : public CManagedResrc
{
public:
    static constexpr unsigned kTypeId = 12;

    explicit CResrcCursor(const char* name);
    ~CResrcCursor() override;

    static CBaseResrc* Create(ArchiveHandle archive, const char* name, void* parameters);

    void Ping() override;
    void Suspend() override;
    // Two values that stay 0xFFFF; the cursor interface takes the hot spot from its own caller.
    virtual unsigned Value0();
    virtual unsigned Value1();

    const CDXAutoPtrDirect3DSurface8& Surface() const { return m_surface; }

protected:
    unsigned MakeDeviceObjects() override;
    void FreeDeviceObjects() override;

private:
    std::uint16_t m_value0 = 0xFFFF;
    std::uint16_t m_value1 = 0xFFFF;
    CDXAutoPtrDirect3DSurface8 m_surface;
};
