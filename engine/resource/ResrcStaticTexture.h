#pragma once

#include "DXAPDirect3D.h"
#include "ManagedResrc.h"
#include "ResrcManager.h"

#include <cstdint>

// A texture read from an image file of the archive, loaded on first use and dropped when the manager
// suspends it. Its interface is shared by every texture resource.
class CResrcStaticTexture : public CManagedResrc
{
public:
    static constexpr unsigned kTypeId = 6;

    // pool: a pointer to one integer, or null for the managed pool.
    CResrcStaticTexture(const char* name, const void* pool, unsigned flags = 0);
    ~CResrcStaticTexture() override;

    static CBaseResrc* Create(ArchiveHandle archive, const char* name, void* parameters);

    void Ping() override;
    void Suspend() override;

    virtual D3DFORMAT Format();
    virtual unsigned Height();
    virtual unsigned LevelCount();
    virtual unsigned Width();
    // The level as 32-bit BGRA pixels of its nominal size.
    virtual void ReadLevel(unsigned level, void* memory, unsigned pitch);
    virtual const CDXAutoPtrDirect3DTexture8& Texture() const;

    // Resumes the texture and sets it on the stage.
    void Apply(unsigned stage);
    D3DPOOL Pool() const { return m_pool; }
    // The four words of the file's "IHHW" hint; all zero without one.
    const std::uint32_t* Hint() const { return m_hint; }

protected:
    unsigned MakeDeviceObjects() override;
    void FreeDeviceObjects() override;
    // The kinds made from a record fix their size, format and pool at once.
    void SetLayout(unsigned width, unsigned height, unsigned levels, D3DFORMAT format, D3DPOOL pool);
    const char* SourceName() const;

    CDXAutoPtrDirect3DTexture8 m_texture;

private:
    std::uint16_t m_width = 0xFFFF;
    std::uint16_t m_height = 0xFFFF;
    std::uint16_t m_levels = 0xFFFF;
    D3DFORMAT m_format = D3DFMT_UNKNOWN;
    D3DPOOL m_pool;
    std::uint32_t m_hint[4] = {0, 0, 0, 0};
};
