#pragma once

#include "BaseException.h"
#include "ErrorId.h"

// An error of the engine's error table. Same slots as NGantrova::IGenericException, so the error
// table can hand one out as that interface.
class CGenericException : public CBaseException
{
public:
    CGenericException(unsigned id, const char* file, unsigned line);
    CGenericException(const CGenericException& other);

    virtual unsigned ErrorCode() const;

private:
    unsigned m_id;
};
