#pragma once

// How wide the simulation computes. Every machine of a game runs the same code, so any width is deterministic;
// what matters is that each result is the one the game's own rules give:
// - Where 16.16 (or the width a rule names) holds the values the game produces (map coordinates below 2^15,
//   speeds, steps, the length of one leg), the computation uses exactly that width, with its truncation and
//   rounding, even where a wider type would give a "better" answer.
// - Where the rule's width overflows for values the game does produce (a 16.16 product of two map
//   coordinates), the computation is wider, since the narrow result would be plainly wrong; each such place
//   says so where it computes, with the case that overflows.
// - Values outside what the game produces (route points off the map) are refused when a record is loaded,
//   rather than widening for them.

#include <compare>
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
