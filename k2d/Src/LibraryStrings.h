#pragma once

#include <cstddef>

namespace NK2dLib
{
// The resource name that control records use for no resource at all (no animation, no font).
inline constexpr char kNoResourceName[] = "-none-";

// Copies at most n characters, fills the rest of the n places with zeros and then stores a zero in the
// n-th place: the result is always terminated and at most n - 1 characters long.
char* StringCopyBounded(char* destination, const char* source, std::size_t n);
// Lower-cases the text in place; returns its terminating zero, or null for a null text.
char* StringToLower(char* text);
} // namespace NK2dLib
