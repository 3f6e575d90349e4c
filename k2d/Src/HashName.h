#pragma once

#include <cstdint>

namespace NK2dLib
{
// The library's name hash, case-sensitive: h = ((h << 6) + b) mod 9,999,991 over the bytes, each taken
// as a signed byte. The empty name (and a null one) hashes to 0.
std::uint32_t HashName(const char* name);
} // namespace NK2dLib
