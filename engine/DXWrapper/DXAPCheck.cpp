#include "DXAPCheck.h"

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
