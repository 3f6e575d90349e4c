#include "HRException.h"

#include <cstdint>

namespace
{
struct SResultName
{
    std::uint32_t result;
    const char* name;
};

constexpr std::uint32_t D3dResult(std::uint32_t code)
{
    return 0x88760000u | code;
}

// The results the DirectX calls of the engine can give, with their SDK values.
constexpr SResultName kResultNames[] = {
    {0x00000000u, "S_OK"},
    {0x00000001u, "S_FALSE"},
    {0x80004001u, "E_NOTIMPL"},
    {0x80004002u, "E_NOINTERFACE"},
    {0x80004003u, "E_POINTER"},
    {0x80004005u, "E_FAIL"},
    {0x8007000Eu, "E_OUTOFMEMORY"},
    {0x80070057u, "E_INVALIDARG"},
    {D3dResult(380), "D3DERR_OUTOFVIDEOMEMORY"},
    {D3dResult(2072), "D3DERR_WRONGTEXTUREFORMAT"},
    {D3dResult(2073), "D3DERR_UNSUPPORTEDCOLOROPERATION"},
    {D3dResult(2074), "D3DERR_UNSUPPORTEDCOLORARG"},
    {D3dResult(2075), "D3DERR_UNSUPPORTEDALPHAOPERATION"},
    {D3dResult(2076), "D3DERR_UNSUPPORTEDALPHAARG"},
    {D3dResult(2077), "D3DERR_TOOMANYOPERATIONS"},
    {D3dResult(2078), "D3DERR_CONFLICTINGTEXTUREFILTER"},
    {D3dResult(2079), "D3DERR_UNSUPPORTEDFACTORVALUE"},
    {D3dResult(2081), "D3DERR_CONFLICTINGRENDERSTATE"},
    {D3dResult(2082), "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
    {D3dResult(2086), "D3DERR_CONFLICTINGTEXTUREPALETTE"},
    {D3dResult(2087), "D3DERR_DRIVERINTERNALERROR"},
    {D3dResult(2150), "D3DERR_NOTFOUND"},
    {D3dResult(2151), "D3DERR_MOREDATA"},
    {D3dResult(2152), "D3DERR_DEVICELOST"},
    {D3dResult(2153), "D3DERR_DEVICENOTRESET"},
    {D3dResult(2154), "D3DERR_NOTAVAILABLE"},
    {D3dResult(2155), "D3DERR_INVALIDDEVICE"},
    {D3dResult(2156), "D3DERR_INVALIDCALL"},
    {D3dResult(2157), "D3DERR_DRIVERINVALIDCALL"},
    {D3dResult(2900), "D3DXERR_CANNOTMODIFYINDEXBUFFER"},
    {D3dResult(2901), "D3DXERR_INVALIDMESH"},
    {D3dResult(2902), "D3DXERR_CANNOTATTRSORT"},
    {D3dResult(2903), "D3DXERR_SKINNINGNOTSUPPORTED"},
    {D3dResult(2904), "D3DXERR_TOOMANYINFLUENCES"},
    {D3dResult(2905), "D3DXERR_INVALIDDATA"},
    {D3dResult(2906), "D3DXERR_LOADEDMESHASNODATA"},
};
} // namespace

CHRException::CHRException(long result, const char* file, unsigned line)
    : CBaseException(file, line, HRToString(result).c_str(), "See SDK Documentation"), m_result(result)
{
}

CHRException::CHRException(const CHRException& other) : CBaseException(other), m_result(other.m_result) {}

long CHRException::HResult() const
{
    return m_result;
}

std::string CHRException::HRToString(long result) const
{
    const auto key = static_cast<std::uint32_t>(result);
    for (const SResultName& entry : kResultNames)
        if (entry.result == key)
            return entry.name;
    return "Unknown";
}

void CheckHResult(long result, const char* file, unsigned line)
{
    if (result != 0)
        throw new CHRException(result, file, line);
}
