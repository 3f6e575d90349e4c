#include "d3dx8.h"

#include "D3D8Log.h"
#include "FormatInfo.h"

#include <algorithm>
#include <cstring>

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
    switch (format)
    {
    case D3DFMT_R3G3B2: return D3DFMT_R5G6B5;
    case D3DFMT_A8R3G3B2: return D3DFMT_A8R8G8B8;
    case D3DFMT_L8: return D3DFMT_X8R8G8B8;
    case D3DFMT_A8L8:
    case D3DFMT_A4L4:
    case D3DFMT_A8P8: return D3DFMT_A8R8G8B8;
    case D3DFMT_DXT2: return D3DFMT_DXT3;
    case D3DFMT_DXT4: return D3DFMT_DXT5;
    case D3DFMT_L6V5U5:
    case D3DFMT_X8L8V8U8: return D3DFMT_V8U8;
    case D3DFMT_Q8W8V8U8:
    case D3DFMT_W11V11U10:
    case D3DFMT_A2W10V10U10: return D3DFMT_V16U16;
    default: return D3DFMT_A8R8G8B8;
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
    UINT w = width && *width != 0 && *width != D3DX_DEFAULT ? *width : 256;
    UINT h = height && *height != 0 && *height != D3DX_DEFAULT ? *height : 256;
    w = std::min<UINT>(w, caps.MaxTextureWidth);
    h = std::min<UINT>(h, caps.MaxTextureHeight);
    if (format)
    {
        const SFormatInfo* info = NFormat::Find(*format);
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
    const char* name = "Unknown error";
    for (const SResultName& entry : kResultNames)
        if (entry.result == result)
            name = entry.name;
    std::strncpy(buffer, name, size - 1);
    buffer[size - 1] = '\0';
    return D3D_OK;
}
