/*
 * Implements a texture the device can render into, flat or as a cube. The constructor only records
 * the layout; MakeDeviceObjects creates the Direct3D texture in the default pool and
 * FreeDeviceObjects drops it, so the pixels do not survive a suspend. Each creation raises a
 * counter, by which a user can tell that an earlier drawing is gone.
 */
#include "ResrcRenderTarget.h"

#include "BaseException.h"
#include "TextureUpload.h"

#include <cstring>

namespace
{
const char* const kResrcRenderTargetSource = "Resource\\Texture\\ResrcRenderTarget";
constexpr SRenderTargetParams kDefault{16, 16, D3DFMT_R5G6B5, 0};
} // namespace

CResrcRenderTarget::CResrcRenderTarget(const char* name, const SRenderTargetParams* params)
    : CResrcStaticTexture(strdup(name), nullptr, FLAG_OWNS_NAME), m_isCube((params ? *params : kDefault).cube != 0)
{
    const SRenderTargetParams& record = params ? *params : kDefault;
    // The height of a cube is ignored: a record of 64 × 32 with a non-zero cube word is laid out
    // as 64 × 64.
    SetLayout(record.width, m_isCube ? record.width : record.height, 1, record.format, D3DPOOL_DEFAULT);
}

CResrcRenderTarget::~CResrcRenderTarget() = default;

CBaseResrc* CResrcRenderTarget::Create(ArchiveHandle, const char* name, void* parameters)
{
    return new CResrcRenderTarget(name, static_cast<const SRenderTargetParams*>(parameters));
}

void CResrcRenderTarget::Ping()
{
    try
    {
        CResrcStaticTexture::Ping();
    }
    catch (CBaseException* e)
    {
        e->AddCaller(kResrcRenderTargetSource, __LINE__);
        e->InfoStream() << "Name: " << (ResrcName() ? ResrcName() : "") << "\n";
        throw;
    }
}

unsigned CResrcRenderTarget::MakeDeviceObjects()
{
    const D3DFORMAT format = Format();
    const unsigned width = Width();
    const unsigned height = Height();
    unsigned size = TextureByteSize(D3DPOOL_DEFAULT, format, width, height);
    ++m_made;
    if (m_isCube)
    {
        m_cube = CDXAutoPtrDirect3DCubeTexture8(width, format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, 1);
        // The size so far is that of one face: 16 × 16 in R5G6B5 is 512 bytes, so the cube counts
        // 3072.
        size *= 6;
    }
    else
        m_texture = CDXAutoPtrDirect3DTexture8(width, height, format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, 1);
    return size;
}

void CResrcRenderTarget::FreeDeviceObjects()
{
    m_texture.Release();
    m_cube.Release();
}

void CResrcRenderTarget::ReadImage(void* memory, unsigned pitch)
{
    ReadLevel(0, memory, pitch);
}
