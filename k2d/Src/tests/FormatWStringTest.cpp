// The library's printf for 16-bit texts, with the formats the game's display texts use.
#include "LibraryStrings.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>

using NK2dLib::FormatWString;

namespace
{
// Widens char by char, which is right for plain ASCII and would not decode UTF-8.
std::u16string Wide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}
} // namespace

TEST(FormatWStringTest, TheGamesFormatsAsPrintfWritesThem)
{
    struct SCase
    {
        const char16_t* format;
        int value;
        const char* text;
    };
    // The value passes through the conversion's own type: %hd keeps the low 16 bits, 70000 - 65536
    // = 4464, and %u reads -1 as 4294967295. A width counts the sign, so %02d leaves -5 without a
    // zero, whereas a precision counts digits.
    const SCase cases[] = {
        {u"%d", 0, "0"},
        {u"%d", -17, "-17"},
        {u"%d", INT_MIN, "-2147483648"},
        {u"%d", INT_MAX, "2147483647"},
        {u"%u", -1, "4294967295"},
        {u"%hd", 70000, "4464"},
        {u"%hd", -2, "-2"},
        {u"%02d", 5, "05"},
        {u"%02d", 123, "123"},
        {u"%02d", -5, "-5"},
        {u"%.2u", 7, "07"},
        {u"%.2u", 0, "00"},
        {u"%03d", 7, "007"},
        {u"%03d", 45, "045"},
        {u"(%d)", 12, "(12)"},
        {u"%5d|", 42, "   42|"},
        {u"%-5d|", 42, "42   |"},
        {u"%+d", 3, "+3"},
        {u"100%%", 0, "100%"},
    };
    for (const SCase& c : cases)
    {
        // Old content shows that the result replaces the text and is not appended to it.
        std::u16string out = u"stale";
        const std::int32_t length = FormatWString(out, c.format, c.value);
        EXPECT_EQ(out, Wide(c.text)) << c.text;
        EXPECT_EQ(length, static_cast<std::int32_t>(out.size())) << c.text;
    }
}

TEST(FormatWStringTest, FourNumbersAndFractions)
{
    std::u16string out;
    EXPECT_EQ(FormatWString(out, u"%d.%d.%d.%d", 192, 168, 0, 1), 11);
    EXPECT_EQ(out, u"192.168.0.1");
    struct SCase
    {
        double value;
        const char* text;
    };
    // Halves that a double holds exactly round to even, as printf does.
    const SCase fractions[] = {{12.345, "12.3"}, {-0.25, "-0.2"}, {0.75, "0.8"}, {0.0, "0.0"}, {1e6, "1000000.0"}};
    // -0.25 lies midway between -0.2 and -0.3 and goes to the even digit 2; 0.75 goes to 0.8 for
    // the same reason.
    for (const SCase& c : fractions)
    {
        FormatWString(out, u"%.1f", c.value);
        EXPECT_EQ(out, Wide(c.text)) << c.text;
    }
    // Without a precision %f writes six decimals.
    FormatWString(out, u"%f", 1.5);
    EXPECT_EQ(out, u"1.500000");
}

TEST(FormatWStringTest, AResultOf4096CharactersOrMoreIsRefusedAndLeavesTheTextEmpty)
{
    std::u16string out = u"stale";
    EXPECT_EQ(FormatWString(out, u"%5000d", 1), -1);
    EXPECT_TRUE(out.empty());

    // 4095 characters are the most that fit. The limit holds for the whole result, whether it
    // comes from plain text or from padding: 4095 letters and one digit make 4096 and are refused.
    const std::u16string longest(4095, u'x');
    EXPECT_EQ(FormatWString(out, longest.c_str()), 4095);
    EXPECT_EQ(out, longest);
    const std::u16string tooLong = longest + u"%d";
    out = u"stale";
    EXPECT_EQ(FormatWString(out, tooLong.c_str(), 7), -1);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(FormatWString(out, u"%4095d", 7), 4095);
    EXPECT_EQ(out.back(), u'7');
}

TEST(FormatWStringTest, AConversionItDoesNotKnowIsTheCallersFault)
{
    // Unlike a result that is too long, which empties the text, an unknown conversion throws and
    // leaves the text as it was.
    std::u16string out = u"kept";
    EXPECT_THROW(FormatWString(out, u"%s", "text"), std::invalid_argument);
    EXPECT_EQ(out, u"kept");
}
