#pragma once

#include "BaseException.h"
#include "ErrorId.h"

class CErrorDataBase;

// An error of the engine's error table. Same slots as NGantrova::IGenericException, so the error
// table can hand one out as that interface.
class CGenericException : public CBaseException
{
public:
    // The texts come from the table that makes the exception; engine code that throws directly uses the
    // engine's own table, the first one alive.
    CGenericException(unsigned id, const char* file, unsigned line, const CErrorDataBase* table = nullptr);
    CGenericException(const CGenericException& other);

    virtual unsigned ErrorCode() const;

    // The table whose texts the exception carries; null when no table was alive.
    const CErrorDataBase* ErrorTable() const { return m_table; }

private:
    unsigned m_id;
    const CErrorDataBase* m_table;
};
