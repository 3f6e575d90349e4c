/*
 * Turns arena vectors into byte angles, takes sines of byte angles and measures lengths. The two
 * angle functions read rounded integer tables that hold only a quarter turn and slopes up to 1,
 * and reach the rest of the circle by symmetry. Distance uses a double square root instead.
 */
#include "ByteAngle.h"

#include <cmath>

#include <cstdlib>

namespace
{
// 65536 · sin(2πk/256), rounded, for the quarter turn k = 0..64.
constexpr std::int32_t QuarterSine[65] = {0,     1608,  3216,  4821,  6424,  8022,  9616,  11204, 12785, 14359, 15924,
                                          17479, 19024, 20557, 22078, 23586, 25080, 26558, 28020, 29466, 30893, 32303,
                                          33692, 35062, 36410, 37736, 39040, 40320, 41576, 42806, 44011, 45190, 46341,
                                          47464, 48559, 49624, 50660, 51665, 52639, 53581, 54491, 55368, 56212, 57022,
                                          57798, 58538, 59244, 59914, 60547, 61145, 61705, 62228, 62714, 63162, 63572,
                                          63944, 64277, 64571, 64827, 65043, 65220, 65358, 65457, 65516, 65536};

// atan(k/64) · 128/π, rounded: the byte angle of a slope up to 1.
constexpr std::int32_t Arctangent[65] = {0,  1,  1,  2,  3,  3,  4,  4,  5,  6,  6,  7,  8,  8,  9,  9,  10,
                                         11, 11, 12, 12, 13, 13, 14, 15, 15, 16, 16, 17, 17, 18, 18, 19, 19,
                                         20, 20, 21, 21, 22, 22, 23, 23, 24, 24, 25, 25, 25, 26, 26, 27, 27,
                                         27, 28, 28, 29, 29, 29, 30, 30, 30, 31, 31, 31, 32, 32};
} // namespace

std::int32_t ByteSin(std::int32_t angle)
{
    // The mask wraps whole turns and negative angles alike: -64 becomes 192.
    const std::int32_t a = angle & 255;
    if (a <= 64)
        return QuarterSine[a];
    if (a < 128)
        return QuarterSine[128 - a];
    if (a <= 192)
        return -QuarterSine[a - 128];
    return -QuarterSine[256 - a];
}

std::uint8_t ByteAtan2(std::int32_t dx, std::int32_t dy)
{
    // Halving both keeps the slope, and with dx within 16 bits the 16.16 quotient below fits 32
    // bits even for dy = 1.
    while (dx < -32767 || dx > 32767)
    {
        dx >>= 1;
        dy >>= 1;
    }
    // The zero vector lands here too and yields 192.
    if (dy == 0)
        return dx >= 1 ? 64 : 192;
    const std::int32_t t = static_cast<std::int32_t>((static_cast<std::int64_t>(dx) * 65536) / dy);
    const std::int32_t magnitude = std::abs(t);
    std::int32_t a = 0;
    // Steeper slopes use the reciprocal: (2, 1) gives t = 131072, index 32, a = 64 - 19 = 45 and
    // finally 128 - 45 = 83.
    if (magnitude <= 65536)
        a = Arctangent[(magnitude + 512) / 1024];
    else
        a = 64 - Arctangent[((1 << 30) / magnitude + 128) / 256];
    if (t < 0)
        a = -a;
    return static_cast<std::uint8_t>((dy > 0 ? 128 - a : -a) & 255);
}

std::int32_t Distance(std::int32_t dx, std::int32_t dy)
{
    const double x = dx;
    const double y = dy;
    return static_cast<std::int32_t>(std::sqrt(x * x + y * y));
}
