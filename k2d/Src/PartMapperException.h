#pragma once

#include <exception>
#include <string>

namespace NK2dLib
{
// A part name that the part map does not hold.
class CPartMapperException : public std::exception
{
public:
    std::string partName;
    const char* what() const noexcept override;
};
} // namespace NK2dLib
