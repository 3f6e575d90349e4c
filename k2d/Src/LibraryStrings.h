#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

namespace NK2dLib
{
// The resource name that control records use for no resource at all (no animation, no font).
inline constexpr char kNoResourceName[] = "-none-";

// Copies at most n characters, fills the rest of the n places with zeros and then stores a zero in the
// n-th place: the result is always terminated and at most n - 1 characters long.
char* StringCopyBounded(char* destination, const char* source, std::size_t n);
// Lower-cases the text in place; returns its terminating zero, or null for a null text.
char* StringToLower(char* text);

// The longest text FormatWString gives; the formatter's buffer holds one character more for its terminator.
inline constexpr std::size_t kFormatWStringLimit = 4095;
// The library's printf for 16-bit texts: the conversions d, i, u, f and %, with the flags '-', '0', '+' and ' ',
// a width, a precision and the length letters h and l. Numbers never follow the process's locale: a fraction
// always has a point. Returns the length of the text written to out; a text longer than kFormatWStringLimit
// gives -1 and leaves out empty. A conversion it does not know is a fault of the caller
// (std::invalid_argument).
std::int32_t FormatWString(std::u16string& out, const char16_t* format, ...);
std::int32_t FormatWStringV(std::u16string& out, const char16_t* format, std::va_list arguments);
} // namespace NK2dLib
