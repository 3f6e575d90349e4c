#include "FixedPoint32.h"

#include "FixedPoint16.h"

#include <cmath>

FixedPoint32 FixedPoint32::FromFixedPoint16(const FixedPoint16& v)
{
    return FromRaw(static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(v.Raw())) << 16));
}

FixedPoint16 FixedPoint32::ToFixedPoint16() const
{
    return FixedPoint16::FromRaw(
        static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(m_raw >> 16))));
}

// floor(sqrt(raw * 2^32)). For a value of the game (never below 0), from the floating root put right by whole
// steps on exact 128-bit squares: the same answer as the digit-by-digit root, in a few steps instead of 48.
// Otherwise digit by digit on pairs of bits; the last 16 steps shift in the 32 zero bits of the * 2^32.
FixedPoint32 FixedPoint32::Sqrt(const FixedPoint32& a)
{
    if (a.m_raw >= 0)
    {
        using U128 = unsigned __int128;
        const U128 n = static_cast<U128>(static_cast<std::uint64_t>(a.m_raw)) << 32;
        auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<long double>(n)));
        while (static_cast<U128>(r) * r > n)
            --r;
        while (static_cast<U128>(r + 1) * (r + 1) <= n)
            ++r;
        return FromRaw(static_cast<std::int64_t>(r));
    }
    std::uint64_t remainder = static_cast<std::uint64_t>(a.m_raw >> 62);
    std::uint64_t root = 0;
    if (remainder != 0)
    {
        remainder -= 1;
        root = 1;
    }
    std::uint64_t input = static_cast<std::uint64_t>(a.m_raw) << 2;
    for (int step = 0; step < 47; ++step)
    {
        remainder = remainder * 4 + (input >> 62);
        input <<= 2;
        root *= 2;
        const std::uint64_t trial = root * 2 + 1;
        if (remainder >= trial)
        {
            remainder -= trial;
            root += 1;
        }
    }
    return FromRaw(static_cast<std::int64_t>(root));
}
