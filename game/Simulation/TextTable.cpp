/*
 * Passes text requests on to the global application object and answers with an empty string while
 * there is none. The Format overloads all end in the application's FormatString, whose argument
 * list is closed by a null pointer.
 */
#include "TextTable.h"

#include "Application.h"
#include "LibraryGlobals.h"

#include <array>
#include <stdexcept>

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
    // The null closes the list and is cast to the same pointer type as the text before it.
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
std::u16string Format(std::uint32_t id, const std::vector<std::u16string>& arguments)
{
    // The length is checked before the application, so too long a list throws even while there is
    // no application.
    if (arguments.size() > MaxArguments)
        throw std::length_error("NTextTable::Format: more argument texts than the text table takes");
    if (!NK2dLib::g_pApplication)
        return {};
    // The application reads arguments up to the first null, so the unused places end the list.
    std::array<const char16_t*, MaxArguments + 1> p{};
    // An empty text still has a non-null c_str, so it does not end the list. With 16 texts p[0] to
    // p[15] are filled and p[16] stays null.
    for (std::size_t i = 0; i < arguments.size(); ++i)
        p[i] = arguments[i].c_str();
    return NK2dLib::g_pApplication->FormatString(id, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10],
                                                 p[11], p[12], p[13], p[14], p[15], p[16]);
}
} // namespace NTextTable
