/*
 * Stores the details of a rejected part index as copies, with null texts turned into empty ones
 * because a std::string cannot be built from null.
 */
#include "ExceptionTexIdxOOB.h"

namespace NK2dLib
{
CExceptionTexIdxOOB::CExceptionTexIdxOOB(const char* operation, const char* resourceName, std::int32_t index)
    : m_index(index), m_operation(operation ? operation : ""), m_resourceName(resourceName ? resourceName : "")
{
}

const char* CExceptionTexIdxOOB::what() const noexcept
{
    return "texture page part index out of range";
}
} // namespace NK2dLib
