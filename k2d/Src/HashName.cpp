/*
 * Folds a string byte by byte into a number below 9,999,991: "a" gives 97, "ab" gives 6306.
 */
#include "HashName.h"

namespace NK2dLib
{
std::uint32_t HashName(const char* name)
{
    std::uint32_t h = 0;
    if (!name)
        return h;
    for (const char* p = name; *p; ++p)
    {
        const auto b = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*p)));
        h = ((h << 6) + b) % 9999991u;
    }
    return h;
}
} // namespace NK2dLib
