// The session's version word from the program's file version.

#include "MenuNavigator.h"
#include "NetGame.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(SetProgramVersionTest, TheFileVersionBecomesTheSessionsVersionWord)
{
    struct SCase
    {
        const char* text;
        std::uint16_t version;
    };
    const SCase cases[] = {
        {"1, 0, 0, 5", 1005},
        {"1, 0, 2, 4", 1024},
        // Without commas only the first point goes, and reading stops at the next one.
        {"1.0.0.5", 10},
        {"", 0},
        // 70,000 keeps its low 16 bits.
        {"7, 0, 0, 0, 0", 4464},
        {"v1, 0", 0},
        {"12,3 4", 1234},
        {" 2 , 1", 21},
        // Twenty-one digits: far beyond any integer, still the low 16 bits of the number (10^20 mod 65536 = 0, plus 5).
        {"100000000000000000005", 5},
        {"-1, 0", 0},
    };
    const std::uint16_t before = GetNetGame().GetVersionNumber();
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        GetNetGame().SetVersionNumber(1000);
        SetProgramVersion(c.text);
        EXPECT_EQ(c.version, GetNetGame().GetVersionNumber());
    }
    GetNetGame().SetVersionNumber(before);
}
} // namespace
