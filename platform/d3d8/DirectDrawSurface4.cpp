/*
 * Compresses 32-bit pictures into DXT blocks with the squish library, behind the DirectDraw
 * surface interface. Two kinds of surface share one class: a BGRA source that borrows the caller's
 * pixels, and a DXT target that owns its blocks; m_fourCC is 0 for the first and holds the format
 * for the second. A program creates both, calls Blt on the target, then locks the target to read
 * the blocks and unlocks it. While a surface is locked, a second Lock or a Blt involving it is
 * refused.
 */
#include "DirectDrawSurface4.h"

#include "D3D8Log.h"
#include "D3D8Types.h"

#include <squish.h>

#include <cstring>

namespace
{
// Anything other than DXT1 gives 16, so callers pass only a format that has been checked.
UINT BlockBytes(DWORD fourCC)
{
    return fourCC == D3DFMT_DXT1 ? 8 : 16;
}
} // namespace

HRESULT CDirectDrawSurface4::Create(const DDSURFACEDESC2& desc, IDirectDrawSurface4** surface)
{
    const char* call = "IDirectDraw4::CreateSurface";
    const DWORD needed = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    // The 16384 limit keeps later arithmetic in range: the largest DXT5 surface has 4096 * 4096
    // blocks of 16 bytes, 268,435,456 in all, which fits the DWORD that Lock reports.
    if ((desc.dwFlags & needed) != needed || desc.dwWidth == 0 || desc.dwHeight == 0 || desc.dwWidth > 16384 ||
        desc.dwHeight > 16384)
        return ND3D8Log::Fail(DDERR_INVALIDPARAMS, call, "caps, size and pixel format are needed");
    if (!(desc.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY))
        return ND3D8Log::Fail(DDERR_INVALIDCAPS, call, "only system-memory surfaces are offered");
    const DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
    // Made before the pixel format is known to be usable, so each refusal below must Release it
    // first.
    auto* made = new CDirectDrawSurface4();
    made->m_desc = desc;
    if (pf.dwFlags & DDPF_FOURCC)
    {
        if (pf.dwFourCC != D3DFMT_DXT1 && pf.dwFourCC != D3DFMT_DXT3 && pf.dwFourCC != D3DFMT_DXT5)
        {
            made->Release();
            return ND3D8Log::Fail(DDERR_INVALIDPIXELFORMAT, call, "only DXT1, DXT3 and DXT5 are offered");
        }
        made->m_fourCC = pf.dwFourCC;
        // Sides are rounded up to whole blocks: 5 by 5 pixels in DXT1 need 2 * 2 * 8 = 32 bytes.
        made->m_blocks.assign(
            static_cast<size_t>((desc.dwWidth + 3) / 4) * ((desc.dwHeight + 3) / 4) * BlockBytes(pf.dwFourCC), 0);
    }
    else
    {
        const bool bgra = (pf.dwFlags & DDPF_RGB) && pf.dwRGBBitCount == 32 && pf.dwRBitMask == 0x00FF0000 &&
                          pf.dwGBitMask == 0x0000FF00 && pf.dwBBitMask == 0x000000FF;
        const DWORD client = DDSD_PITCH | DDSD_LPSURFACE;
        // The signed comparison also turns down a negative pitch, which the unsigned row
        // arithmetic in Blt relies on.
        if (!bgra || (desc.dwFlags & client) != client || !desc.lpSurface ||
            desc.lPitch < static_cast<LONG>(desc.dwWidth * 4))
        {
            made->Release();
            return ND3D8Log::Fail(DDERR_INVALIDPIXELFORMAT, call,
                                  "only 32-bit BGRA surfaces in the caller's memory are offered");
        }
        // Borrowed, not copied: the caller's memory has to outlast each Blt and Lock that uses
        // this surface.
        made->m_pixels = static_cast<BYTE*>(desc.lpSurface);
        made->m_pitch = desc.lPitch;
    }
    *surface = made;
    return DD_OK;
}

HRESULT CDirectDrawSurface4::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(riid == IID_IUnknown || riid == IID_IDirectDrawSurface4))
        return ND3D8Log::Fail(E_NOINTERFACE, "IDirectDrawSurface4::QueryInterface", "interface not offered");
    AddRef();
    *object = static_cast<IDirectDrawSurface4*>(this);
    return S_OK;
}

ULONG CDirectDrawSurface4::AddRef()
{
    return ++m_references;
}

ULONG CDirectDrawSurface4::Release()
{
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CDirectDrawSurface4::Blt(RECT* destRect, IDirectDrawSurface4* source, RECT* sourceRect, DWORD flags,
                                 DDBLTFX* effects)
{
    const char* call = "IDirectDrawSurface4::Blt";
    // Gives null for a null source and for another class behind the interface, so from is tested
    // before its first use.
    auto* from = dynamic_cast<CDirectDrawSurface4*>(source);
    if (destRect || sourceRect || flags || effects)
        return ND3D8Log::Fail(DDERR_UNSUPPORTED, call, "only whole-surface blits without effects are offered");
    // This also rules out a blit of a surface onto itself, as m_fourCC cannot be both 0 and
    // non-zero.
    if (!from || from->m_fourCC != 0 || m_fourCC == 0)
        return ND3D8Log::Fail(DDERR_UNSUPPORTED, call, "only a 32-bit surface onto a DXT surface is offered");
    if (from->m_desc.dwWidth != m_desc.dwWidth || from->m_desc.dwHeight != m_desc.dwHeight)
        return ND3D8Log::Fail(DDERR_INVALIDPARAMS, call, "sizes differ");
    if (m_locked || from->m_locked)
        return DDERR_SURFACEBUSY;
    const UINT w = m_desc.dwWidth;
    const UINT h = m_desc.dwHeight;
    std::vector<squish::u8> rgba(static_cast<size_t>(w) * h * 4);
    for (UINT y = 0; y < h; ++y)
    {
        const BYTE* row = from->m_pixels + static_cast<size_t>(y) * from->m_pitch;
        squish::u8* out = &rgba[static_cast<size_t>(y) * w * 4];
        for (UINT x = 0; x < w; ++x)
        {
            // squish wants red first, while the source stores blue first: the pixel 0xFF102030
            // lies in memory as 30 20 10 FF and becomes 10 20 30 FF.
            out[x * 4 + 0] = row[x * 4 + 2];
            out[x * 4 + 1] = row[x * 4 + 1];
            out[x * 4 + 2] = row[x * 4 + 0];
            out[x * 4 + 3] = row[x * 4 + 3];
        }
    }
    const int kind = m_fourCC == D3DFMT_DXT1 ? squish::kDxt1 : m_fourCC == D3DFMT_DXT3 ? squish::kDxt3 : squish::kDxt5;
    const int encoding = kind | squish::kColourClusterFit;
    // A picture of one colour (every texture made before its contents come) is one block repeated: encoded once,
    // it costs one block, not a run of the encoder's threads over every block, which a busy machine makes slow.
    bool oneColour = w > 0 && h > 0 && w % 4 == 0 && h % 4 == 0;
    // Compares all four bytes, alpha included, and stops at the first difference. Sizes that are
    // not multiples of 4 are already out, because their partly covered edge blocks can encode
    // differently.
    for (size_t at = 4; oneColour && at < rgba.size(); at += 4)
        oneColour = std::memcmp(rgba.data() + at, rgba.data(), 4) == 0;
    if (oneColour)
    {
        squish::u8 picture[16 * 4];
        for (int i = 0; i < 16; ++i)
            std::memcpy(picture + i * 4, rgba.data(), 4);
        // Large enough for either block size; DXT1 fills only the first 8 bytes.
        squish::u8 block[16];
        squish::Compress(picture, block, encoding);
        const size_t blockSize = BlockBytes(m_fourCC);
        // An 8 by 8 DXT5 surface has 64 bytes, so the block is copied to offsets 0, 16, 32 and 48.
        for (size_t at = 0; at + blockSize <= m_blocks.size(); at += blockSize)
            std::memcpy(m_blocks.data() + at, block, blockSize);
        return DD_OK;
    }
    squish::CompressImage(rgba.data(), static_cast<int>(w), static_cast<int>(h), m_blocks.data(), encoding);
    return DD_OK;
}

// Hands out a direct pointer, not a copy, so writes through it change the surface. The blocks of a
// DXT surface go away with its last Release.
HRESULT CDirectDrawSurface4::Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD, HANDLE event)
{
    const char* call = "IDirectDrawSurface4::Lock";
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC2))
        return ND3D8Log::Fail(DDERR_INVALIDPARAMS, call, "no description of the right size");
    if (rect || event)
        return ND3D8Log::Fail(DDERR_UNSUPPORTED, call, "only whole-surface locks are offered");
    if (m_locked)
        return DDERR_SURFACEBUSY;
    m_locked = true;
    *desc = m_desc;
    desc->dwSize = sizeof(DDSURFACEDESC2);
    if (m_fourCC)
    {
        // dwLinearSize and lPitch share storage in DDSURFACEDESC2, so the flags may name only one
        // of them; a pitch flag kept from creation is cleared.
        desc->dwFlags = (m_desc.dwFlags | DDSD_LINEARSIZE | DDSD_LPSURFACE) & ~DDSD_PITCH;
        desc->dwLinearSize = static_cast<DWORD>(m_blocks.size());
        desc->lpSurface = m_blocks.data();
    }
    else
    {
        desc->dwFlags = m_desc.dwFlags | DDSD_PITCH | DDSD_LPSURFACE;
        desc->lPitch = m_pitch;
        desc->lpSurface = m_pixels;
    }
    return DD_OK;
}

HRESULT CDirectDrawSurface4::Unlock(RECT*)
{
    if (!m_locked)
        return DDERR_NOTLOCKED;
    m_locked = false;
    return DD_OK;
}
