/*
 * Gives three exception classes their fixed messages. Each what() returns a string literal, so it
 * allocates nothing and the text outlives the exception.
 */
#include "ExceptionCreationFailed.h"
#include "ExceptionTimeScale.h"
#include "PartMapperException.h"

namespace NK2dLib
{
const char* CPartMapperException::what() const noexcept
{
    return "part name not in the part map";
}

const char* CExceptionCreationFailed::what() const noexcept
{
    return "drawable creation failed";
}

const char* CExceptionTimeScale::what() const noexcept
{
    return "animation time scale does not fit";
}
} // namespace NK2dLib
