/*
 * Turns DirectX results into exceptions named by D3DX's own error string, with a fixed name where
 * D3DX has none.
 */
#include "HRException.h"

#include "d3dx8.h"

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
    char name[256];
    if (D3DXGetErrorStringA(static_cast<HRESULT>(result), name, sizeof name) != 0)
        return "Unknown error";
    return name;
}

void CheckHResult(long result, const char* file, unsigned line)
{
    // Thrown as a pointer, so handlers must catch a pointer type; S_FALSE, 1, throws too.
    if (result != 0)
        throw new CHRException(result, file, line);
}
