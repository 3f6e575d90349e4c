#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace NK2dLib
{
// A part index outside a texture page: the operation, the page's name and the index.
class CExceptionTexIdxOOB : public std::exception
{
public:
    CExceptionTexIdxOOB(const char* operation, const char* resourceName, std::int32_t index);

    std::int32_t GetIndex() const { return m_index; }
    const std::string& GetOperation() const { return m_operation; }
    const std::string& GetResourceName() const { return m_resourceName; }
    const char* what() const noexcept override;

private:
    std::int32_t m_index;
    std::string m_operation;
    std::string m_resourceName;
};
} // namespace NK2dLib
