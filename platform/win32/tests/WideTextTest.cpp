/*
 * Checks the conversion between 8-bit code pages and UTF-16 in both directions. Tables of cases
 * hold the bytes, the expected text and the count or error, and loops run each case through the
 * calls. Refusals are tested for two things: the last error that they set, and a buffer that is
 * left untouched.
 */
#include "WideText.h"
#include "LastError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One call and its outcome. A byte count of -1 means that the text runs to its terminator, which
// is then converted and counted as well.
struct SWideCase
{
    const char* what;
    std::string text; // Windows-1252 bytes
    int bytes;
    int room; // the buffer's characters; 0 asks for the size
    int result;
    std::u16string written;
    DWORD error; // the last error when the result is 0
};

// The umlaut word has five characters, so it counts 6 with its terminator and 5 when its length is
// given. A room of 5 is therefore one too small for the terminated text. The literals are split
// because the "f" after \xE4 would be read as part of the number.
const SWideCase kWideCases[] = {
    {"an empty text is its terminator", "", -1, 8, 1, std::u16string(1, u'\0'), 0},
    {"Windows-1252 umlaut",
     "H\xE4"
     "fen",
     -1, 8, 6, std::u16string(u"H\u00E4fen") + u'\0', 0},
    {"the euro sign sits at 0x80", "\x80", -1, 2, 2, std::u16string(u"\u20AC") + u'\0', 0},
    {"a counted text has no terminator",
     "H\xE4"
     "fen",
     5, 5, 5, u"H\u00E4fen", 0},
    {"the size asked",
     "H\xE4"
     "fen",
     -1, 0, 6, u"", 0},
    {"one too small",
     "H\xE4"
     "fen",
     -1, 5, 0, u"", ERROR_INSUFFICIENT_BUFFER},
};
} // namespace

TEST(WideTextTest, ConvertsWindows1252AsWindowsCountsIt)
{
    for (const SWideCase& c : kWideCases)
    {
        // Filled with a marker, so that an untouched buffer can be told from a written one.
        std::vector<WCHAR> buffer(16, u'#');
        SetLastError(0);
        // A room of 0 goes with a null buffer and asks only for the size.
        const int result =
            MultiByteToWideChar(CP_ACP, 0, c.text.c_str(), c.bytes, c.room ? buffer.data() : nullptr, c.room);
        EXPECT_EQ(c.result, result) << c.what;
        // A size query also gives a positive result but writes nothing, so the text is compared
        // only when there was room.
        if (c.room && result > 0)
        {
            EXPECT_EQ(c.written, std::u16string(buffer.data(), static_cast<std::size_t>(result))) << c.what;
        }
        if (result == 0)
        {
            EXPECT_EQ(c.error, GetLastError()) << c.what;
            EXPECT_EQ(u'#', buffer[0]) << c.what << ": a refusal writes nothing";
        }
    }
    SetLastError(0);
}

TEST(WideTextTest, RefusesOtherCodePagesAndNullText)
{
    WCHAR buffer[4];
    // 65001 is UTF-8, which these calls refuse as an invalid parameter, like a null text.
    EXPECT_EQ(0, MultiByteToWideChar(65001, 0, "a", -1, buffer, 4));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_EQ(0, MultiByteToWideChar(CP_ACP, 0, nullptr, -1, buffer, 4));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    SetLastError(0);
}

namespace
{
struct SCodePageCase
{
    const char* what;
    UINT codePage;
    std::string bytes; // in the code page, without the terminator
    std::u16string text;
};

// Bytes and text have the same number of characters in each case, since each byte stands for one
// UTF-16 unit. So one row serves both directions.
const SCodePageCase kCodePageCases[] = {
    {"Polish in Central European", 1250,
     "\xA3\xF3"
     "d\x9F",
     u"\u0141\u00F3d\u017A"},
    {"Czech in Central European", 1250,
     "\x8A"
     "kod"
     "\xE1",
     u"\u0160kod\u00E1"},
    {"Cyrillic", 1251, "\xCC\xEE\xF0\xE5", u"\u041C\u043E\u0440\u0435"},
    {"the ANSI page is Windows-1252", CP_ACP,
     "\x80"
     "5",
     u"\u20AC"
     "5"},
};
} // namespace

TEST(WideTextTest, CodePagesConvertBothWaysThroughTheConverter)
{
    for (const SCodePageCase& c : kCodePageCases)
    {
        WCHAR wide[32] = {};
        const int wideCount = MultiByteToWideChar(c.codePage, MB_PRECOMPOSED, c.bytes.c_str(), -1, wide, 32);
        EXPECT_EQ(std::u16string(wide), c.text) << c.what;
        // The terminator is counted: the Polish word has 4 characters and gives 5.
        EXPECT_EQ(wideCount, static_cast<int>(c.text.size()) + 1) << c.what;
        char narrow[32] = {};
        const std::u16string text = c.text;
        // The size asked with a null buffer must equal the count that the real conversion returns
        // below.
        EXPECT_EQ(WideCharToMultiByte(c.codePage, WC_COMPOSITECHECK, text.c_str(), -1, nullptr, 0, nullptr, nullptr),
                  static_cast<int>(c.bytes.size()) + 1)
            << c.what << ": the size asked";
        EXPECT_EQ(WideCharToMultiByte(c.codePage, WC_COMPOSITECHECK, text.c_str(), -1, narrow, 32, nullptr, nullptr),
                  static_cast<int>(c.bytes.size()) + 1)
            << c.what;
        EXPECT_EQ(std::string(narrow), c.bytes) << c.what;
    }
}

TEST(WideTextTest, WhatTheCodePageCannotHoldFailsTheCall)
{
    char narrow[8] = "#";
    SetLastError(0);
    // The "a" could be converted, but the character after it could not. The call refuses the text
    // as a whole, so not even the "a" replaces the marker.
    EXPECT_EQ(0, WideCharToMultiByte(1250, WC_COMPOSITECHECK, u"a\u65E5", -1, narrow, 8, nullptr, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION), GetLastError());
    EXPECT_EQ('#', narrow[0]) << "a refusal writes nothing";
    EXPECT_EQ(0, WideCharToMultiByte(CP_ACP, 0, u"\u0141", -1, narrow, 8, nullptr, nullptr))
        << "Windows-1252 has no L with stroke";
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION), GetLastError());

    WCHAR wide[8] = {u'#'};
    // The same rule in the other direction: a valid "a" comes first, and still nothing is written.
    EXPECT_EQ(0, MultiByteToWideChar(1250, MB_PRECOMPOSED, "a\x81", -1, wide, 8)) << "0x81 is no character of 1250";
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION), GetLastError());
    EXPECT_EQ(u'#', wide[0]);

    // Two letters and the terminator need 3 bytes, one more than the room given.
    EXPECT_EQ(0, WideCharToMultiByte(1250, 0, u"ab", -1, narrow, 2, nullptr, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(0, WideCharToMultiByte(65001, 0, u"a", -1, narrow, 8, nullptr, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_EQ(0, WideCharToMultiByte(1250, 0x400, u"a", -1, narrow, 8, nullptr, nullptr)) << "another flag";
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    // Leaves no error behind for the tests that follow.
    SetLastError(0);
}
