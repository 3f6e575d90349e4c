#pragma once

#include <exception>

namespace NK2dLib
{
// Two different names with one hash: the registry refuses the second rather than hand out the first.
class CExceptionHashValCollision : public std::exception
{
public:
    const char* what() const noexcept override;
};
} // namespace NK2dLib
