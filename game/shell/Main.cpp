// The windowed game program. Until its window, screens and sound exist it shows draws of the world's random
// generator for a seed, the calendar of a few world ticks and the sample world read from its archives; the game
// itself runs without a window in VendralHeadless.
#include "GameTime.h"
#include "PassErrorGuard.h"
#include "SampleWorldDemo.h"
#include "SimRandom.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
constexpr std::uint32_t DefaultSeed = 4357;
constexpr int DrawCount = 5;

void PrintUsage(std::FILE* out)
{
    std::fprintf(out,
                 "usage: Vendral [--help] [seed]\n"
                 "  seed  unsigned 32-bit number (decimal, 0x hex or 0 octal); default %u\n"
                 "Prints the first draws of the simulation's random generator for the seed and the dates\n"
                 "of a few world ticks from 1 January 1570, and reads the towns, hideouts and navigation of the\n"
                 "sample world from its archives. The game window is not built yet; the single-player game\n"
                 "runs without a window in VendralHeadless (VendralHeadless --help lists its options).\n",
                 DefaultSeed);
}

bool ParseSeed(const char* text, std::uint32_t& seed)
{
    if (*text == '\0' || *text == '-' || *text == '+')
    {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 0);
    if (errno != 0 || *end != '\0' || value > 0xFFFFFFFFull)
    {
        return false;
    }
    seed = static_cast<std::uint32_t>(value);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    std::uint32_t seed = DefaultSeed;
    if (argc > 2)
    {
        PrintUsage(stderr);
        return 2;
    }
    if (argc == 2)
    {
        if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)
        {
            PrintUsage(stdout);
            return 0;
        }
        if (!ParseSeed(argv[1], seed))
        {
            std::fprintf(stderr, "Vendral: \"%s\" is not an unsigned 32-bit seed\n", argv[1]);
            PrintUsage(stderr);
            return 2;
        }
    }

    return RunCatchingPassErrors(
        [seed]
        {
            SimRandom& random = SimRandom::GetWorld();
            random.Seed(seed);
            std::printf("SimRandom seed %u (draws as %u):\n", seed, seed | 1u);
            for (int i = 0; i < DrawCount; ++i)
            {
                std::printf("  draw %d: %u\n", i + 1, random.Next());
            }

            const GameTime start = FirstTickOfYear(1570);
            const GameTime ticks[] = {start,
                                      start + 511,
                                      start + TicksPerDay,
                                      start + 58 * TicksPerDay,
                                      start + 59 * TicksPerDay,
                                      start + 364 * TicksPerDay + 511,
                                      start + 365 * TicksPerDay};
            std::printf("World ticks:\n");
            for (GameTime tick : ticks)
            {
                std::uint8_t day = 0;
                std::uint8_t month = 0;
                std::uint16_t year = 0;
                GameTimeToDate(tick, day, month, year);
                std::printf("  tick %10u: %02u.%02u.%u (weekday %u)\n", tick, day, month, year, WeekdayOf(tick));
            }
            return RunSampleWorldDemo();
        },
        // The demo changes no system setting and starts no engine.
        [] {}, [] { return std::string(); });
}
