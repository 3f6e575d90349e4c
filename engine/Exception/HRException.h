#pragma once

#include "BaseException.h"

#include <string>

// A failed DirectX result.
class CHRException : public CBaseException
{
public:
    CHRException(long result, const char* file, unsigned line);
    CHRException(const CHRException& other);

    virtual long HResult() const;

    std::string HRToString(long result) const;

private:
    long m_result;
};

// Every checked DirectX call goes through here: anything but exactly 0 throws, success codes included.
void CheckHResult(long result, const char* file, unsigned line);
