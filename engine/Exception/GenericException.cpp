#include "GenericException.h"

#include "ErrorDataBase.h"

namespace
{
const char* NameOf(unsigned id)
{
    const CErrorDataBase* table = CErrorDataBase::EngineTable();
    return table ? table->ErrorName(id) : CErrorDataBase::UnknownName();
}

const char* DescriptionOf(unsigned id)
{
    const CErrorDataBase* table = CErrorDataBase::EngineTable();
    return table ? table->ErrorDescription(id) : CErrorDataBase::UnknownDescription();
}
} // namespace

CGenericException::CGenericException(unsigned id, const char* file, unsigned line)
    : CBaseException(file, line, NameOf(id), DescriptionOf(id)), m_id(id)
{
}

CGenericException::CGenericException(const CGenericException& other) : CBaseException(other), m_id(other.m_id) {}

unsigned CGenericException::ErrorCode() const
{
    return m_id;
}
