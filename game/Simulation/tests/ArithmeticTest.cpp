/*
 * Checks the fixed-point and wrapping integer types against hand-worked values and, for 32-bit
 * fractions, against exact 128-bit arithmetic. The tests compare raw values, so a rounding error
 * in the last bit shows. They pin the rounding rules, which differ: multiplication and conversion
 * to whole numbers round down, division cuts toward zero, and roots are floored. Sums and products
 * that leave the range must wrap.
 */
#include "FixedPoint16.h"
#include "FixedPoint32.h"
#include "Value32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace
{
// 1.0 in the format with 32 fraction bits.
constexpr std::int64_t One32 = std::int64_t{1} << 32;

// Exact 128-bit products as the independent reference for the half-word multiplication.
std::int64_t ReferenceMul(std::int64_t a, std::int64_t b)
{
    // The full product has 64 fraction bits, and the shift drops the lower 32. For raw -1 times
    // 0.5 that takes -0.5 down to -1, not to 0.
    const __int128 p = static_cast<__int128>(a) * b;
    return static_cast<std::int64_t>(p >> 32); // arithmetic shift: floor
}

// floor(sqrt(raw * 2^32)) by bisection on 128-bit squares.
std::int64_t ReferenceSqrt(std::int64_t raw)
{
    // The shift by 32 makes up for the halving of the fraction bits by the root, so the result is
    // again a raw value.
    const unsigned __int128 target = static_cast<unsigned __int128>(raw) << 32;
    std::uint64_t lo = 0;
    // The target stays below 2^95, so its root is below 2^48 and this bound is safely above it.
    std::uint64_t hi = std::uint64_t{1} << 49;
    while (lo < hi)
    {
        // The middle is rounded up. Rounded down, it would equal lo once hi = lo + 1, and the loop
        // would not end.
        const std::uint64_t mid = lo + (hi - lo + 1) / 2;
        if (static_cast<unsigned __int128>(mid) * mid <= target)
        {
            lo = mid;
        }
        else
        {
            hi = mid - 1;
        }
    }
    return static_cast<std::int64_t>(lo);
}

// The raw operands of one row and the raw result expected. The tables for the square root have one
// operand and leave b at 0.
struct BinaryCase
{
    const char* name;
    std::int64_t a;
    std::int64_t b;
    std::int64_t expected;
};
} // namespace

TEST(FixedPoint32Test, AddAndSubWrapModulo64)
{
    const BinaryCase adds[] = {
        {"1.5 + 2.25", One32 * 3 / 2, One32 * 9 / 4, One32 * 15 / 4},
        {"-1.5 + 0.5", -One32 * 3 / 2, One32 / 2, -One32},
        {"max + raw 1 wraps", std::numeric_limits<std::int64_t>::max(), 1, std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& c : adds)
    {
        EXPECT_EQ((FixedPoint32::FromRaw(c.a) + FixedPoint32::FromRaw(c.b)).Raw(), c.expected) << c.name;
    }
    const BinaryCase subs[] = {
        {"1.0 - 2.5", One32, One32 * 5 / 2, -One32 * 3 / 2},
        {"min - raw 1 wraps", std::numeric_limits<std::int64_t>::min(), 1, std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& c : subs)
    {
        EXPECT_EQ((FixedPoint32::FromRaw(c.a) - FixedPoint32::FromRaw(c.b)).Raw(), c.expected) << c.name;
    }
}

TEST(FixedPoint32Test, AddIntAndMulInt)
{
    // The plain integer is added to the whole part: -1.5 + 2 = 0.5. In the next line just the
    // whole part moves, and the raw fraction of 7 stays.
    EXPECT_EQ(FixedPoint32::AddInt(FixedPoint32::FromRaw(-One32 * 3 / 2), 2).Raw(), One32 / 2);
    EXPECT_EQ(FixedPoint32::AddInt(FixedPoint32::FromRaw(7), -1).Raw(), 7 - One32);
    EXPECT_EQ(FixedPoint32::MulInt(FixedPoint32::FromRaw(-One32 * 3 / 2), 3).Raw(), -One32 * 9 / 2);
    EXPECT_EQ(FixedPoint32::MulInt(FixedPoint32::FromRaw(One32 / 4), -6).Raw(), -One32 * 3 / 2);
    // 2^31 * 2^32 wraps to the smallest value.
    EXPECT_EQ(FixedPoint32::MulInt(FixedPoint32::FromInt(std::numeric_limits<std::int32_t>::min()), -1).Raw(),
              std::numeric_limits<std::int64_t>::min());
}

TEST(FixedPoint32Test, MulRoundsTowardMinusInfinity)
{
    // The rows with raw 1 and raw -1 show the direction of the rounding: +0.5 goes to 0 and -0.5
    // to -1. The constant for 0.01 is already cut to 42949672, so a hundred times it gives
    // 4294967200, 96 short of 1.0.
    const BinaryCase handWorked[] = {
        {"-1.5 x 0.5", -6442450944, One32 / 2, -3221225472},
        {"raw 1 x 0.5", 1, One32 / 2, 0},
        {"raw -1 x 0.5", -1, One32 / 2, -1},
        {"2 x 3", 2 * One32, 3 * One32, 6 * One32},
        {"-2 x -3", -2 * One32, -3 * One32, 6 * One32},
        {"0.01 x 100", 42949672, 100 * One32, 4294967200},
        {"-0.3 x 7.25", -1288490188, 7 * One32 + One32 / 4, -9341553863},
    };
    for (const auto& c : handWorked)
    {
        EXPECT_EQ(FixedPoint32::Mul(FixedPoint32::FromRaw(c.a), FixedPoint32::FromRaw(c.b)).Raw(), c.expected)
            << c.name;
    }
    // Mixed signs and fractions against the exact 128-bit product.
    const std::int64_t values[] = {0x12345678, -0x12345678, 0x9ABCDEF0, -0x7654321FEDCBA, 3 * One32 + 1, -One32 - 1};
    // Six values paired both ways give 36 products. The square of the largest one leaves 64 bits,
    // and there both sides must keep the same low 64 bits.
    for (std::int64_t a : values)
    {
        for (std::int64_t b : values)
        {
            EXPECT_EQ(FixedPoint32::Mul(FixedPoint32::FromRaw(a), FixedPoint32::FromRaw(b)).Raw(), ReferenceMul(a, b))
                << a << " x " << b;
        }
    }
}

TEST(FixedPoint32Test, DivIntTruncatesTowardZero)
{
    // Division differs from multiplication here: -3.5 becomes -3, where rounding down would give
    // -4. The last row is the one quotient that does not fit in 64 bits.
    const BinaryCase cases[] = {
        {"-7 / 2", -7, 2, -3},
        {"7 / 2", 7, 2, 3},
        {"-7 / -2", -7, -2, 3},
        {"3.0 / 1536", 3 * One32, 1536, 8388608},
        {"-1.0 / 1000", -One32, 1000, -4294967},
        // A zero divisor used to trap the whole game; it now gives 0.
        {"divide by zero gives 0", One32, 0, 0},
        {"min / -1 wraps", std::numeric_limits<std::int64_t>::min(), -1, std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(FixedPoint32::DivInt(FixedPoint32::FromRaw(c.a), c.b).Raw(), c.expected) << c.name;
    }
}

// Whole numbers divided with 32 fraction bits: 1 / 3 is 0x55555555, -7 / 2 exactly -3.5.
TEST(FixedPoint32Test, QuotientOfWholeNumbers)
{
    const BinaryCase cases[] = {
        {"1 / 3", 1, 3, 1431655765},
        {"-7 / 2", -7, 2, -7 * One32 / 2},
        {"-1 / 3 toward zero", -1, 3, -1431655765},
        {"no divisor", 5, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FixedPoint32::Quotient(c.a, c.b).Raw(), c.expected) << c.name;
}

TEST(FixedPoint32Test, SqrtIsTheFloorOfTheExactRoot)
{
    // Raw 1 is 2^-32, whose root 2^-16 is raw 65536. The root of 2.0 is 6074000999.95 in raw units
    // and must be cut, not rounded up.
    const BinaryCase handWorked[] = {
        {"4.0", 4 * One32, 0, 2 * One32}, {"2.0", 2 * One32, 0, 6074000999}, {"0", 0, 0, 0},
        {"raw 1", 1, 0, 65536},           {"1.0", One32, 0, One32},          {"0.25", One32 / 4, 0, One32 / 2},
    };
    for (const auto& c : handWorked)
    {
        EXPECT_EQ(FixedPoint32::Sqrt(FixedPoint32::FromRaw(c.a)).Raw(), c.expected) << c.name;
    }
    // Besides, raw m^2 is the square of m * 2^16: the roots on either side of such squares, up to the largest.
    constexpr std::int64_t m = 3037000499;
    // m is the largest whole number whose square fits in 63 bits. The root of raw m * m is exactly
    // m * 65536; one raw unit less must already give m * 65536 - 1, which a root rounded to
    // nearest would miss.
    const std::int64_t values[] = {3,
                                   9 * One32 + 12345,
                                   0x123456789ABCDEF,
                                   std::numeric_limits<std::int64_t>::max(),
                                   m * m,
                                   m * m - 1,
                                   m * m + 1,
                                   (m - 1) * (m - 1),
                                   (m - 1) * (m - 1) - 1,
                                   std::int64_t{99999999} * 99999999,
                                   std::int64_t{99999999} * 99999999 - 1,
                                   (std::int64_t{1} << 52) + 1,
                                   (std::int64_t{1} << 52) - 1};
    for (std::int64_t raw : values)
    {
        EXPECT_EQ(FixedPoint32::Sqrt(FixedPoint32::FromRaw(raw)).Raw(), ReferenceSqrt(raw)) << raw;
    }
}

TEST(FixedPoint32Test, ConversionsAndWords)
{
    // The high word is the floor, so -1.5 is held as -2 plus a fraction of one half. ToInt gives
    // that same floor, hence -2 and not -1.
    const FixedPoint32 v = FixedPoint32::FromRaw(-6442450944); // -1.5
    EXPECT_EQ(v.High(), -2);
    EXPECT_EQ(v.Low(), 0x80000000u);
    EXPECT_EQ(v.ToInt(), -2);
    EXPECT_EQ(v.ToFixedPoint16().Raw(), -98304);
    EXPECT_EQ(FixedPoint32::FromFixedPoint16(FixedPoint16::FromRaw(-98304)).Raw(), -6442450944);
    EXPECT_EQ(FixedPoint32::FromInt(1).Raw(), One32);
}

TEST(FixedPoint16Test, MulDivAddInt)
{
    // For '*' and '/' both operands are raw values; for the remaining '+' b is a plain whole
    // number, as AddInt takes it.
    struct Case
    {
        const char* name;
        char op;
        std::int32_t a;
        std::int32_t b;
        std::int32_t expected;
    };
    // With 16 fraction bits the rules are the same: products round down and quotients cut toward
    // zero. 1 / 3 is 65536 * 65536 / 196608 = 21845, and with a minus sign -21845, not -21846.
    const Case cases[] = {
        {"1.5 x -2.0", '*', 98304, -131072, -196608},
        {"raw -1 x 0.5 rounds down", '*', -1, 32768, -1},
        {"raw 1 x 0.5 rounds down", '*', 1, 32768, 0},
        {"1 / 3", '/', 65536, 196608, 21845},
        {"-1 / 3 truncates", '/', -65536, 196608, -21845},
        {"7.5 / -2.5", '/', 491520, -163840, -196608},
        // A zero divisor used to trap the whole game; it now gives 0.
        {"divide by zero gives 0", '/', 65536, 0, 0},
        {"-0.5 + 3", '+', -32768, 3, 163840},
        {"32767 + 1 wraps", '+', 32767 * 65536, 1, std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& c : cases)
    {
        const FixedPoint16 a = FixedPoint16::FromRaw(c.a);
        FixedPoint16 r;
        switch (c.op)
        {
        case '*':
            r = FixedPoint16::Mul(a, FixedPoint16::FromRaw(c.b));
            break;
        case '/':
            r = FixedPoint16::Div(a, FixedPoint16::FromRaw(c.b));
            break;
        default:
            r = FixedPoint16::AddInt(a, c.b);
            break;
        }
        EXPECT_EQ(r.Raw(), c.expected) << c.name;
    }
    // The whole part of -1.5 is again the floor, and the fraction is the low 16 bits by
    // themselves.
    EXPECT_EQ(FixedPoint16::FromRaw(-98304).IntPart(), -2);
    EXPECT_EQ(FixedPoint16::FromRaw((100 << 16) | 0x7FFF).Fraction(), 0x7FFF);
}

TEST(Value32Test, Wraps)
{
    EXPECT_EQ((Value32(0xFFFFFFFFu) + Value32(2)).Get(), 1u);
    EXPECT_EQ((Value32(40) + Value32(2)).Get(), 42u);
    EXPECT_EQ(Value32::MulInt(Value32(0x80000000u), 2).Get(), 0u);
    // 0x10001 squared is 0x100020001; the bit above 32 is lost and 0x20001 remains.
    EXPECT_EQ(Value32::MulInt(Value32(0x10001u), 0x10001u).Get(), 0x20001u);
}
