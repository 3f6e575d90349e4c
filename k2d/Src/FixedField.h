#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace NK2dLib
{
// A name stored zero-terminated in a fixed field of a record: it ends at its zero byte or at the field's end,
// so a field without a terminator never runs on into the bytes behind it.
inline std::string FixedFieldText(const void* field, std::size_t size)
{
    const char* text = static_cast<const char*>(field);
    const void* zero = std::memchr(text, 0, size);
    return std::string(text, zero ? static_cast<const char*>(zero) - text : size);
}
} // namespace NK2dLib
