/*
 * Pins the conversions to known byte sequences, mostly in both directions, and covers broken input
 * and fixed-size fields without a terminator.
 */
#include "Text.h"

#include <gtest/gtest.h>

TEST(Text, Cp1252HighRangeMapsToUnicode)
{
    struct Case
    {
        std::string cp1252;
        std::u16string utf16;
    };
    // 0x81 is undefined in the code page and must survive the round trip as U+0081.
    const Case cases[] = {
        {"\x80", u"\u20AC"}, {"\x9F", u"\u0178"}, {"\xE4\xF6\xFC\xDF", u"\u00E4\u00F6\u00FC\u00DF"},
        {"\x81", u"\u0081"}, {"Port Royal", u"Port Royal"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(NText::Cp1252ToUtf16(c.cp1252), c.utf16);
        EXPECT_EQ(NText::Utf16ToCp1252(c.utf16), c.cp1252);
    }
}

TEST(Text, Utf8RoundTripsIncludingSurrogatePairs)
{
    // The literal is split before the 'e' because a hex escape takes every hex digit that follows
    // it.
    const std::string utf8 = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x8C\x8A";
    const std::u16string utf16 = NText::Utf8ToUtf16(utf8);
    EXPECT_EQ(utf16, u"Gr\u00FC\u00DFe \u20AC \U0001F30A");
    EXPECT_EQ(NText::Utf16ToUtf8(utf16), utf8);
}

TEST(Text, MalformedInputBecomesReplacement)
{
    EXPECT_EQ(NText::Utf8ToUtf16("a\xC3"), u"a\uFFFD");
    // An overlong NUL: neither byte is accepted as a lead, so there are two replacements.
    EXPECT_EQ(NText::Utf8ToUtf16("\xC0\x80"), u"\uFFFD\uFFFD");
    EXPECT_EQ(NText::Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(NText::Utf16ToCp1252(u"\u4E2D"), "?");
}

TEST(Text, Cp1252AndUtf8)
{
    EXPECT_EQ(NText::Cp1252ToUtf8("\x80 K\xE4se"), "\xE2\x82\xAC K\xC3\xA4se");
    EXPECT_EQ(NText::Utf8ToCp1252("\xE2\x82\xAC K\xC3\xA4se"), "\x80 K\xE4se");
}

TEST(Text, BoundedLengthStopsAtMax)
{
    // No terminator here, so max alone ends the count.
    const char16_t full[4] = {u'a', u'b', u'c', u'd'};
    EXPECT_EQ(NText::BoundedLength(full, 4), 4u);
    EXPECT_EQ(NText::BoundedLength(u"ab", 4), 2u);
    EXPECT_EQ(NText::BoundedLength("abc", 2), 2u);
}
