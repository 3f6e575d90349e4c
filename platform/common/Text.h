#pragma once

#include <string>
#include <string_view>

// Game texts are UTF-16; 8-bit texts in files are Windows-1252; source and terminal text is UTF-8.
namespace NText
{
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

std::u16string Cp1252ToUtf16(std::string_view cp1252);
// Characters that Windows-1252 cannot hold become '?'.
std::string Utf16ToCp1252(std::u16string_view utf16);

std::string Cp1252ToUtf8(std::string_view cp1252);
std::string Utf8ToCp1252(std::string_view utf8);

// Length up to the first 0, at most max units: for fixed-size text fields.
std::size_t BoundedLength(const char16_t* s, std::size_t max);
std::size_t BoundedLength(const char* s, std::size_t max);
} // namespace NText
