/*
 * Provides a few D3DX helpers on top of the device layer: fitting texture parameters to what the
 * device takes, naming result codes, creating byte buffers and filling mip levels.
 * D3DXFilterTexture sorts out the filter and the texture type, then hands FilterChain a set of
 * lambdas for lock, unlock and description, so the same loop serves plain textures and cube faces.
 * Refusals go through ND3D8Log::Fail, except in D3DXGetErrorStringA, which returns its error
 * without logging.
 */
#include "d3dx8.h"

#include "D3D8Log.h"
#include "D3DXObject.h"
#include "FormatInfo.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
struct SResultName
{
    HRESULT result;
    const char* name;
};

const SResultName kResultNames[] = {
    {D3D_OK, "D3D_OK"},
    {S_FALSE, "S_FALSE"},
    {E_NOTIMPL, "E_NOTIMPL"},
    {E_NOINTERFACE, "E_NOINTERFACE"},
    {E_POINTER, "E_POINTER"},
    {E_FAIL, "E_FAIL"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    {E_INVALIDARG, "E_INVALIDARG"},
    {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
    {D3DERR_WRONGTEXTUREFORMAT, "D3DERR_WRONGTEXTUREFORMAT"},
    {D3DERR_UNSUPPORTEDCOLOROPERATION, "D3DERR_UNSUPPORTEDCOLOROPERATION"},
    {D3DERR_UNSUPPORTEDCOLORARG, "D3DERR_UNSUPPORTEDCOLORARG"},
    {D3DERR_UNSUPPORTEDALPHAOPERATION, "D3DERR_UNSUPPORTEDALPHAOPERATION"},
    {D3DERR_UNSUPPORTEDALPHAARG, "D3DERR_UNSUPPORTEDALPHAARG"},
    {D3DERR_TOOMANYOPERATIONS, "D3DERR_TOOMANYOPERATIONS"},
    {D3DERR_CONFLICTINGTEXTUREFILTER, "D3DERR_CONFLICTINGTEXTUREFILTER"},
    {D3DERR_UNSUPPORTEDFACTORVALUE, "D3DERR_UNSUPPORTEDFACTORVALUE"},
    {D3DERR_CONFLICTINGRENDERSTATE, "D3DERR_CONFLICTINGRENDERSTATE"},
    {D3DERR_UNSUPPORTEDTEXTUREFILTER, "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
    {D3DERR_CONFLICTINGTEXTUREPALETTE, "D3DERR_CONFLICTINGTEXTUREPALETTE"},
    {D3DERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR"},
    {D3DERR_NOTFOUND, "D3DERR_NOTFOUND"},
    {D3DERR_MOREDATA, "D3DERR_MOREDATA"},
    {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
    {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET"},
    {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
    {D3DERR_INVALIDDEVICE, "D3DERR_INVALIDDEVICE"},
    {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
    {D3DERR_DRIVERINVALIDCALL, "D3DERR_DRIVERINVALIDCALL"},
    {D3DXERR_CANNOTMODIFYINDEXBUFFER, "D3DXERR_CANNOTMODIFYINDEXBUFFER"},
    {D3DXERR_INVALIDMESH, "D3DXERR_INVALIDMESH"},
    {D3DXERR_CANNOTATTRSORT, "D3DXERR_CANNOTATTRSORT"},
    {D3DXERR_SKINNINGNOTSUPPORTED, "D3DXERR_SKINNINGNOTSUPPORTED"},
    {D3DXERR_TOOMANYINFLUENCES, "D3DXERR_TOOMANYINFLUENCES"},
    {D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA"},
    {D3DXERR_LOADEDMESHASNODATA, "D3DXERR_LOADEDMESHASNODATA"},
};

// The nearest format the layer takes for one it refuses: same channels where possible, else 32 bits.
D3DFORMAT Substitute(D3DFORMAT format)
{
    // Reached for formats that are not found or cannot be textures. The default also catches
    // values missing from the list, so a caller gets a usable 32-bit format rather than an error.
    switch (format)
    {
    case D3DFMT_R3G3B2:
        return D3DFMT_R5G6B5;
    case D3DFMT_A8R3G3B2:
        return D3DFMT_A8R8G8B8;
    case D3DFMT_L8:
        return D3DFMT_X8R8G8B8;
    case D3DFMT_A8L8:
    case D3DFMT_A4L4:
    case D3DFMT_A8P8:
        return D3DFMT_A8R8G8B8;
    case D3DFMT_DXT2:
        return D3DFMT_DXT3;
    case D3DFMT_DXT4:
        return D3DFMT_DXT5;
    case D3DFMT_L6V5U5:
    case D3DFMT_X8L8V8U8:
        return D3DFMT_V8U8;
    case D3DFMT_Q8W8V8U8:
    case D3DFMT_W11V11U10:
    case D3DFMT_A2W10V10U10:
        return D3DFMT_V16U16;
    default:
        return D3DFMT_A8R8G8B8;
    }
}
} // namespace

HRESULT D3DXCheckTextureRequirements(IDirect3DDevice8* device, UINT* width, UINT* height, UINT* levels, DWORD usage,
                                     D3DFORMAT* format, D3DPOOL pool)
{
    if (!device)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "D3DXCheckTextureRequirements", "no device");
    if (pool > D3DPOOL_SYSTEMMEM)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "D3DXCheckTextureRequirements", "no such pool");
    D3DCAPS8 caps;
    device->GetDeviceCaps(&caps);
    // A null pointer, 0 and D3DX_DEFAULT alike mean 256. The value is needed even when the caller
    // passes no pointer, because the level count below depends on it.
    UINT w = width && *width != 0 && *width != D3DX_DEFAULT ? *width : 256;
    UINT h = height && *height != 0 && *height != D3DX_DEFAULT ? *height : 256;
    // Larger requests are cut to the device limit without an error; callers must read the sizes
    // back.
    w = std::min<UINT>(w, caps.MaxTextureWidth);
    h = std::min<UINT>(h, caps.MaxTextureHeight);
    if (format)
    {
        const SFormatInfo* info = NFormat::Find(*format);
        // A render target has to be drawable as well as usable as a texture, so a format that
        // passes for plain usage can still be replaced here.
        const bool fits = info && info->texture && (!(usage & D3DUSAGE_RENDERTARGET) || info->renderTarget);
        if (!fits)
            *format = (usage & D3DUSAGE_RENDERTARGET) ? D3DFMT_A8R8G8B8 : Substitute(*format);
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
    if (levels)
    {
        // Worked out from the adjusted size, not the requested one, so a texture cut to the device
        // limit does not keep too many levels.
        const UINT chain = NFormat::FullChain(w, h);
        if (*levels == 0 || *levels == D3DX_DEFAULT || *levels > chain)
            *levels = chain;
    }
    return D3D_OK;
}

HRESULT D3DXGetErrorStringA(HRESULT result, char* buffer, UINT size)
{
    if (!buffer || size == 0)
        return D3DERR_INVALIDCALL;
    // Stays in place for a code missing from the table; the call still returns D3D_OK then.
    const char* name = "Unknown error";
    for (const SResultName& entry : kResultNames)
        if (entry.result == result)
            name = entry.name;
    std::strncpy(buffer, name, size - 1);
    // strncpy writes no terminator when the name fills the space: with size 4, "D3D_OK" is cut to
    // "D3D" and ended here.
    buffer[size - 1] = '\0';
    return D3D_OK;
}

namespace
{
class CD3DXBuffer final : public CD3DXObject<ID3DXBuffer>
{
public:
    explicit CD3DXBuffer(DWORD size) : CD3DXObject("ID3DXBuffer"), m_bytes(size, 0) {}
    // A buffer of size 0 reports a null pointer, whatever data() of an empty vector would give.
    void* GetBufferPointer() override { return m_bytes.empty() ? nullptr : m_bytes.data(); }
    DWORD GetBufferSize() override { return static_cast<DWORD>(m_bytes.size()); }

private:
    std::vector<BYTE> m_bytes;
};

// Fills the levels below sourceLevel, each from the one directly above it, so the order from large
// to small matters. When sourceLevel is the last level, the format and usage checks still run but
// nothing is written. A failure part way leaves the levels already done in place.
HRESULT FilterChain(const char* call, UINT levels, UINT sourceLevel, DWORD filter,
                    const std::function<HRESULT(UINT, D3DLOCKED_RECT*, DWORD)>& lock,
                    const std::function<HRESULT(UINT)>& unlock, const std::function<D3DSURFACE_DESC(UINT)>& desc)
{
    const D3DSURFACE_DESC top = desc(sourceLevel);
    // The loop below works on four separate bytes per texel, so other layouts would be mixed up.
    // Checking the source level is enough, since the levels of a texture share one format.
    if (top.Format != D3DFMT_A8R8G8B8 && top.Format != D3DFMT_X8R8G8B8)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "only 32-bit colour formats are filtered");
    if ((top.Usage & D3DUSAGE_RENDERTARGET) != 0)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "render-target textures cannot be locked for filtering");
    for (UINT level = sourceLevel + 1; level < levels; ++level)
    {
        const D3DSURFACE_DESC above = desc(level - 1);
        const D3DSURFACE_DESC below = desc(level);
        D3DLOCKED_RECT from;
        D3DLOCKED_RECT to;
        // Two levels are locked at once, the source for reading and the target for writing.
        HRESULT result = lock(level - 1, &from, D3DLOCK_READONLY);
        if (FAILED(result))
            return result;
        result = lock(level, &to, 0);
        if (FAILED(result))
        {
            // Without this the source level would stay locked after the failed call.
            unlock(level - 1);
            return result;
        }
        for (UINT y = 0; y < below.Height; ++y)
            for (UINT x = 0; x < below.Width; ++x)
            {
                BYTE* out = static_cast<BYTE*>(to.pBits) + y * to.Pitch + x * 4;
                // The clamp matters once a side has shrunk to 1: with Width 1, x0 and x1 are both
                // 0, so the same column counts twice and the average stays right.
                const UINT x0 = std::min(x * 2, above.Width - 1), x1 = std::min(x * 2 + 1, above.Width - 1);
                const UINT y0 = std::min(y * 2, above.Height - 1), y1 = std::min(y * 2 + 1, above.Height - 1);
                // Rows are stepped by Pitch, which may be larger than Width * 4.
                auto texel = [&](UINT tx, UINT ty)
                { return static_cast<const BYTE*>(from.pBits) + ty * from.Pitch + tx * 4; };
                // The four bytes are handled alike, so their channel order does not matter, and
                // the unused byte of X8R8G8B8 is filtered too.
                for (int c = 0; c < 4; ++c)
                {
                    // Point takes the top left of the four texels; the other accepted filters
                    // share one 2x2 average. The added 2 rounds to nearest: 10, 20, 30 and 43 sum
                    // to 103, and 105 / 4 gives 26. The sum is done in int, so it cannot overflow
                    // a byte.
                    if (filter == D3DX_FILTER_POINT)
                        out[c] = texel(x0, y0)[c];
                    else
                        out[c] = static_cast<BYTE>(
                            (texel(x0, y0)[c] + texel(x1, y0)[c] + texel(x0, y1)[c] + texel(x1, y1)[c] + 2) / 4);
                }
            }
        unlock(level);
        unlock(level - 1);
    }
    return D3D_OK;
}
} // namespace

HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer)
{
    // Size 0 is accepted. The new object passes to the caller, who releases it through the
    // interface.
    if (!buffer)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "D3DXCreateBuffer", "no output");
    *buffer = new CD3DXBuffer(size);
    return D3D_OK;
}

// The palette argument is ignored, as the formats FilterChain accepts do not use one.
HRESULT D3DXFilterTexture(IDirect3DBaseTexture8* texture, const PALETTEENTRY*, UINT sourceLevel, DWORD filter)
{
    const char* call = "D3DXFilterTexture";
    if (!texture)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no texture");
    if (filter == D3DX_DEFAULT)
        filter = D3DX_FILTER_BOX;
    // The kind of filter sits in the low word; flags such as mirroring and dithering are dropped.
    // This has to follow the D3DX_DEFAULT test, because that value has upper bits set and would no
    // longer match.
    filter &= 0xFFFF;
    // Returns before the source level is looked at, so a level out of range is not reported with
    // this filter.
    if (filter == D3DX_FILTER_NONE)
        return D3D_OK;
    if (filter != D3DX_FILTER_POINT && filter != D3DX_FILTER_LINEAR && filter != D3DX_FILTER_TRIANGLE &&
        filter != D3DX_FILTER_BOX)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no such filter");
    if (sourceLevel == D3DX_DEFAULT)
        sourceLevel = 0;
    const UINT levels = texture->GetLevelCount();
    if (sourceLevel >= levels)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no such source level");
    // The type decides which downcast is valid, so it must be asked before the cast.
    if (texture->GetType() == D3DRTYPE_TEXTURE)
    {
        auto* t = static_cast<IDirect3DTexture8*>(texture);
        return FilterChain(
            call, levels, sourceLevel, filter,
            [t](UINT l, D3DLOCKED_RECT* r, DWORD f) { return t->LockRect(l, r, nullptr, f); },
            [t](UINT l) { return t->UnlockRect(l); },
            [t](UINT l)
            {
                D3DSURFACE_DESC d;
                t->GetLevelDesc(l, &d);
                return d;
            });
    }
    if (texture->GetType() == D3DRTYPE_CUBETEXTURE)
    {
        auto* c = static_cast<IDirect3DCubeTexture8*>(texture);
        // The faces are filtered separately, with no blending across their edges. An error stops
        // the loop and leaves the earlier faces filtered.
        for (int face = 0; face < 6; ++face)
        {
            const auto f = static_cast<D3DCUBEMAP_FACES>(face);
            const HRESULT result = FilterChain(
                call, levels, sourceLevel, filter,
                [c, f](UINT l, D3DLOCKED_RECT* r, DWORD flags) { return c->LockRect(f, l, r, nullptr, flags); },
                [c, f](UINT l) { return c->UnlockRect(f, l); },
                [c](UINT l)
                {
                    D3DSURFACE_DESC d;
                    // Takes no face, because the six faces share one description per level.
                    c->GetLevelDesc(l, &d);
                    return d;
                });
            if (FAILED(result))
                return result;
        }
        return D3D_OK;
    }
    return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "only textures and cube textures are filtered");
}
