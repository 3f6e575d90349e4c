#pragma once

#include <cstdint>

// Signed 16.16 fixed point: the value is raw / 65536. Sea positions, steps, speeds and rotations use it.
class FixedPoint16
{
public:
    constexpr FixedPoint16() = default;

    static constexpr FixedPoint16 FromRaw(std::int32_t raw)
    {
        FixedPoint16 v;
        v.m_raw = raw;
        return v;
    }
    static constexpr FixedPoint16 FromInt(std::int32_t n)
    {
        return FromRaw(static_cast<std::int32_t>(static_cast<std::uint32_t>(n) << 16));
    }

    constexpr std::int32_t Raw() const { return m_raw; }
    // The signed integer part, as sea-chart coordinates are read.
    constexpr std::int16_t IntPart() const { return static_cast<std::int16_t>(m_raw >> 16); }
    constexpr std::uint16_t Fraction() const { return static_cast<std::uint16_t>(m_raw & 0xFFFF); }

    friend constexpr bool operator==(const FixedPoint16& a, const FixedPoint16& b) = default;
    friend constexpr auto operator<=>(const FixedPoint16& a, const FixedPoint16& b) = default;

    // Rounds toward minus infinity.
    static constexpr FixedPoint16 Mul(const FixedPoint16& a, const FixedPoint16& b)
    {
        const std::int64_t product = static_cast<std::int64_t>(a.m_raw) * b.m_raw;
        return FromRaw(
            static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(product >> 16))));
    }

    // Truncates toward zero. A zero divisor gives 0 rather than trapping.
    static constexpr FixedPoint16 Div(const FixedPoint16& a, const FixedPoint16& b)
    {
        if (b.m_raw == 0)
        {
            return FromRaw(0);
        }
        const std::int64_t quotient = (static_cast<std::int64_t>(a.m_raw) * 65536) / b.m_raw;
        return FromRaw(static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(quotient))));
    }

    static constexpr FixedPoint16 AddInt(const FixedPoint16& a, std::int32_t n)
    {
        return FromRaw(
            static_cast<std::int32_t>(static_cast<std::uint32_t>(a.m_raw) + (static_cast<std::uint32_t>(n) << 16)));
    }

private:
    std::int32_t m_raw = 0;
};
