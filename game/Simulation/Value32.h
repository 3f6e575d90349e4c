#pragma once

#include <cstdint>

// An unsigned 32-bit quantity (goods, whole money) whose sums and products wrap.
class Value32
{
public:
    constexpr Value32() = default;
    constexpr explicit Value32(std::uint32_t value) : m_value(value) {}

    constexpr std::uint32_t Get() const { return m_value; }

    friend constexpr Value32 operator+(const Value32& a, const Value32& b) { return Value32(a.m_value + b.m_value); }
    friend constexpr bool operator==(const Value32& a, const Value32& b) = default;

    static constexpr Value32 MulInt(const Value32& a, std::uint32_t n) { return Value32(a.m_value * n); }

private:
    std::uint32_t m_value = 0;
};

// Signed money and its bookings: sums wrap as 32 bits do, so that an amount from a packet or a file cannot
// overflow and every peer keeps the same bits.
constexpr std::int32_t WrappingAdd(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t WrappingSub(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
