#pragma once

#include <cstdint>
#include <exception>

namespace NK2dLib
{
// An animation step that does not fit the requested time.
class CExceptionTimeScale : public std::exception
{
public:
    std::uint32_t stepsPassed = 0;
    std::uint32_t requestedTime = 0;
    std::uint32_t stepDuration = 0;
    const char* what() const noexcept override;
};
} // namespace NK2dLib
