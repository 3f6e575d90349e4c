#pragma once

#include <stdexcept>
#include <string>

// Thrown by an operation whose work this build does not have yet, so that nothing silently pretends to run.
class CNotBuiltYet : public std::logic_error
{
public:
    explicit CNotBuiltYet(const std::string& operation) : std::logic_error(operation + " is not built yet") {}
};
