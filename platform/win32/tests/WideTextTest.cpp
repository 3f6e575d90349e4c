#include "WideText.h"
#include "LastError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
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
        std::vector<WCHAR> buffer(16, u'#');
        SetLastError(0);
        const int result =
            MultiByteToWideChar(CP_ACP, 0, c.text.c_str(), c.bytes, c.room ? buffer.data() : nullptr, c.room);
        EXPECT_EQ(c.result, result) << c.what;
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
    EXPECT_EQ(0, MultiByteToWideChar(65001, 0, "a", -1, buffer, 4));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_EQ(0, MultiByteToWideChar(CP_ACP, 0, nullptr, -1, buffer, 4));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    SetLastError(0);
}
