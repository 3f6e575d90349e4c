// The display texts that carry a number, a numeric date or a level.
#include "FakeTextApplication.h"
#include "TextFormatting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
std::u16string NumberTextsAscii(const std::string& s)
{
    return CFakeTextApplication::Ascii(s);
}
} // namespace

TEST(NumberTextsTest, TextWithNumberPrintsTheSignedNumber)
{
    CFakeTextApplication texts;
    struct SCase
    {
        std::uint32_t id;
        std::int32_t value;
        const char* shown;
    };
    const SCase cases[] = {{5368, -5, "T5368(-5)"},
                           {5385, 0, "T5385(0)"},
                           {5385, 2147483647, "T5385(2147483647)"},
                           {5368, -2147483647 - 1, "T5368(-2147483648)"}};
    for (const SCase& c : cases)
    {
        std::u16string out = u"stale";
        FormatTextWithNumber(c.id, out, c.value);
        EXPECT_EQ(out, NumberTextsAscii(c.shown)) << c.value;
    }
}

TEST(NumberTextsTest, NumericDateIsDayMonthAndYear)
{
    CFakeTextApplication texts;
    std::u16string out = u"stale";
    FormatDateNumeric(out, 7, 3, 1580);
    EXPECT_EQ(out, NumberTextsAscii("T5334(7,3,1580)"));
    FormatDateNumeric(out, 31, 12, 1699);
    EXPECT_EQ(out, NumberTextsAscii("T5334(31,12,1699)"));
}

TEST(NumberTextsTest, LevelsBelowTenAreNamedAndAboveAreNumbered)
{
    CFakeTextApplication texts;
    struct SCase
    {
        std::uint8_t level;
        const char* shown;
    };
    const SCase cases[] = {{0, "T6674()"}, {9, "T6683()"}, {10, "T6534(1)"}, {11, "T6534(2)"}, {255, "T6534(246)"}};
    for (const SCase& c : cases)
    {
        std::u16string out = u"stale";
        FormatLevelAndNumberText(out, c.level);
        EXPECT_EQ(out, NumberTextsAscii(c.shown)) << int{c.level};
    }
}

// A level's name the text table does not hold leaves the output as the caller had it; a numbered level is
// always written, empty without its text.
TEST(NumberTextsTest, AMissingLevelNameLeavesTheOutput)
{
    std::u16string out = u"kept";
    FormatLevelAndNumberText(out, 3);
    EXPECT_EQ(out, u"kept");
    FormatLevelAndNumberText(out, 12);
    EXPECT_EQ(out, u"");
}
