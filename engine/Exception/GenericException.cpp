/*
 * Builds exceptions whose name and description are looked up by error id, in the given table or
 * else the engine's; with no table alive, the fixed unknown texts stand in.
 */
#include "GenericException.h"

#include "ErrorDataBase.h"

namespace
{
const char* NameOf(const CErrorDataBase* table, unsigned id)
{
    return table ? table->ErrorName(id) : CErrorDataBase::UnknownName();
}

const char* DescriptionOf(const CErrorDataBase* table, unsigned id)
{
    return table ? table->ErrorDescription(id) : CErrorDataBase::UnknownDescription();
}

const CErrorDataBase* TableOr(const CErrorDataBase* table)
{
    return table ? table : CErrorDataBase::EngineTable();
}
} // namespace

// TableOr runs for each argument because the base is built before m_table has a value.
CGenericException::CGenericException(unsigned id, const char* file, unsigned line, const CErrorDataBase* table)
    : CBaseException(file, line, NameOf(TableOr(table), id), DescriptionOf(TableOr(table), id)), m_id(id),
      m_table(TableOr(table))
{
}

CGenericException::CGenericException(const CGenericException& other)
    : CBaseException(other), m_id(other.m_id), m_table(other.m_table)
{
}

unsigned CGenericException::ErrorCode() const
{
    return m_id;
}
