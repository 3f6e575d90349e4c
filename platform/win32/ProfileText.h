#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The text rules shared by the profile and registry readers.
namespace NWin32
{
// Section and key names compare without regard to case; Windows-1252 letters fold as well as ASCII.
bool ProfileNamesEqual(std::string_view a, std::string_view b);

// sscanf's "%i": leading white space, an optional sign, then "0x" for hexadecimal, a leading 0 for octal,
// otherwise decimal, stopping at the first byte that does not belong ("12abc" is 12). Empty when no number
// starts the text. A value past the range of long is clamped to it, then cut to 32 bits, as glibc stores it.
std::optional<std::int32_t> ScanInt(std::string_view text);
} // namespace NWin32
