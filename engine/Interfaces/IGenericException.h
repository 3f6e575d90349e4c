#pragma once

#include "IBaseException.h"

namespace NGantrova
{
// An engine error id from the error table. Code outside the engine's own classes gets one from
// CErrorDataBase::CreateGenericException and throws this pointer.
class IGenericException : public IBaseException
{
public:
    virtual unsigned ErrorCode() const = 0;
};
} // namespace NGantrova
