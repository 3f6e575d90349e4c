#pragma once

#include <exception>

namespace NK2dLib
{
// A resource whose load failed; carries its name, at most 259 characters.
class CExceptionResNotAdded : public std::exception
{
public:
    static constexpr unsigned kNameSize = 260;

    // A null name leaves the text all zero.
    explicit CExceptionResNotAdded(const char* name);

    const char* GetName() const { return m_name; }
    const char* what() const noexcept override;

private:
    char m_name[kNameSize] = {};
};
} // namespace NK2dLib
