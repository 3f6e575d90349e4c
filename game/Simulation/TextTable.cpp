#include "TextTable.h"

#include "Application.h"
#include "LibraryGlobals.h"

namespace NTextTable
{
std::u16string Get(std::uint32_t id)
{
    return NK2dLib::g_pApplication ? NK2dLib::g_pApplication->GetString(id) : std::u16string();
}

std::u16string Format(std::uint32_t id, const std::u16string& a)
{
    if (!NK2dLib::g_pApplication)
        return {};
    return NK2dLib::g_pApplication->FormatString(id, a.c_str(), static_cast<const char16_t*>(nullptr));
}

std::u16string Format(std::uint32_t id, const std::u16string& a, const std::u16string& b)
{
    if (!NK2dLib::g_pApplication)
        return {};
    return NK2dLib::g_pApplication->FormatString(id, a.c_str(), b.c_str(), static_cast<const char16_t*>(nullptr));
}

std::u16string Format(std::uint32_t id, const std::u16string& a, const std::u16string& b, const std::u16string& c)
{
    if (!NK2dLib::g_pApplication)
        return {};
    return NK2dLib::g_pApplication->FormatString(id, a.c_str(), b.c_str(), c.c_str(),
                                                 static_cast<const char16_t*>(nullptr));
}
} // namespace NTextTable
