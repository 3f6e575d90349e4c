#pragma once

#include <compare>
#include <cstdint>

class FixedPoint16;

// Signed 32.32 fixed point: the value is raw / 2^32. In memory the low word (the fraction) comes first and the
// high word is the signed integer part. Everything wraps modulo 2^64, so every machine gets the same bits.
class FixedPoint32
{
public:
    constexpr FixedPoint32() = default;

    static constexpr FixedPoint32 FromRaw(std::int64_t raw)
    {
        FixedPoint32 v;
        v.m_raw = raw;
        return v;
    }
    static constexpr FixedPoint32 FromInt(std::int32_t n)
    {
        return FromRaw(static_cast<std::int64_t>(n) * (std::int64_t{1} << 32));
    }
    static FixedPoint32 FromFixedPoint16(const FixedPoint16& v);

    constexpr std::int64_t Raw() const { return m_raw; }
    constexpr std::uint32_t Low() const { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(m_raw)); }
    constexpr std::int32_t High() const { return static_cast<std::int32_t>(static_cast<std::uint64_t>(m_raw) >> 32); }

    // The high word: rounds toward minus infinity.
    constexpr std::int32_t ToInt() const { return High(); }
    FixedPoint16 ToFixedPoint16() const;

    friend constexpr FixedPoint32 operator+(const FixedPoint32& a, const FixedPoint32& b)
    {
        return FromRaw(
            static_cast<std::int64_t>(static_cast<std::uint64_t>(a.m_raw) + static_cast<std::uint64_t>(b.m_raw)));
    }
    friend constexpr FixedPoint32 operator-(const FixedPoint32& a, const FixedPoint32& b)
    {
        return FromRaw(
            static_cast<std::int64_t>(static_cast<std::uint64_t>(a.m_raw) - static_cast<std::uint64_t>(b.m_raw)));
    }
    friend constexpr bool operator==(const FixedPoint32& a, const FixedPoint32& b) = default;
    friend constexpr auto operator<=>(const FixedPoint32& a, const FixedPoint32& b) = default;

    static constexpr FixedPoint32 AddInt(const FixedPoint32& a, std::int32_t n) { return a + FromInt(n); }

    static constexpr FixedPoint32 MulInt(const FixedPoint32& a, std::int32_t n)
    {
        return FromRaw(static_cast<std::int64_t>(static_cast<std::uint64_t>(a.m_raw) *
                                                 static_cast<std::uint64_t>(static_cast<std::int64_t>(n))));
    }

    // Built from the operands' halves so that the sum is the floor of a * b / 2^32 whenever it fits, and wraps
    // the same way on every machine when it does not.
    static constexpr FixedPoint32 Mul(const FixedPoint32& a, const FixedPoint32& b)
    {
        const std::uint64_t ua = static_cast<std::uint64_t>(a.m_raw);
        const std::uint64_t hiB = static_cast<std::uint64_t>(static_cast<std::int64_t>(b.High()));
        const std::uint64_t hiAloB =
            static_cast<std::uint64_t>(static_cast<std::int64_t>(a.High()) * static_cast<std::int64_t>(b.Low()));
        const std::uint64_t loLo = (static_cast<std::uint64_t>(a.Low()) * b.Low()) >> 32;
        return FromRaw(static_cast<std::int64_t>(ua * hiB + hiAloB + loLo));
    }

    // Truncates toward zero. A zero divisor gives 0 rather than trapping.
    static constexpr FixedPoint32 DivInt(const FixedPoint32& a, std::int64_t n)
    {
        if (n == 0)
        {
            return FromRaw(0);
        }
        if (n == -1)
        {
            return FromRaw(static_cast<std::int64_t>(std::uint64_t{0} - static_cast<std::uint64_t>(a.m_raw)));
        }
        return FromRaw(a.m_raw / n);
    }

    // The exact quotient of two whole numbers, truncated toward zero; 0 without a divisor.
    static constexpr FixedPoint32 Quotient(std::int64_t num, std::int64_t den)
    {
        return den != 0 ? FromRaw(static_cast<std::int64_t>(static_cast<std::uint64_t>(num) << 32) / den) : FromRaw(0);
    }

    // Integer square root of raw * 2^32, rounded down; the operand must not be negative.
    static FixedPoint32 Sqrt(const FixedPoint32& a);

private:
    std::int64_t m_raw = 0;
};
