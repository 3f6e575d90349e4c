/*
 * Carries a resource name, cut to its fixed buffer.
 */
#include "ExceptionResNotAdded.h"

#include <cstring>

namespace NK2dLib
{
CExceptionResNotAdded::CExceptionResNotAdded(const char* name)
{
    // The last of the 260 bytes is not written and stays zero, so a cut name is still terminated.
    if (name)
        std::strncpy(m_name, name, kNameSize - 1);
}

const char* CExceptionResNotAdded::what() const noexcept
{
    return "resource not added to the named-object registry";
}
} // namespace NK2dLib
