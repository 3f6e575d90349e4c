#pragma once

#include <exception>

// Two parallel band edges without a common end point: a route segment that reverses the one before it.
class CExceptionNoIntersection : public std::exception
{
public:
    const char* what() const noexcept override { return "band edges do not intersect"; }
};
