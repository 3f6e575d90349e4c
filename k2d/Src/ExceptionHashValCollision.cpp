/*
 * Supplies the fixed message for a clash of name hashes.
 */
#include "ExceptionHashValCollision.h"

namespace NK2dLib
{
const char* CExceptionHashValCollision::what() const noexcept
{
    return "name hash collision in the named-object registry";
}
} // namespace NK2dLib
