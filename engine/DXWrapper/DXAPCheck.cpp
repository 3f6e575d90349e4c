#include "DXAPCheck.h"

#include "DirectX.h"
#include "HRException.h"

void NDXAPCheck::Check(HRESULT result, const char* file, unsigned line)
{
    CheckHResult(result, file, line);
}

void NDXAPCheck::Refuse(HRESULT result, const char* file, unsigned line, const char* reason)
{
    auto* exception = new CHRException(result, file, line);
    exception->AddInfo(reason);
    throw exception;
}

IDirect3DDevice8* NDXAPCheck::Device(const char* file, unsigned line)
{
    if (NDirectX::dxapD3DD8.IsEmpty())
        Refuse(E_POINTER, file, line, "No Direct3D device has been created\n");
    return NDirectX::dxapD3DD8.Get();
}
