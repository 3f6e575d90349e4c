#pragma once

#include <exception>
#include <string>

namespace NK2dLib
{
// A drawable that could not be created, by its window name.
class CExceptionCreationFailed : public std::exception
{
public:
    std::string windowName;
    const char* what() const noexcept override;
};
} // namespace NK2dLib
