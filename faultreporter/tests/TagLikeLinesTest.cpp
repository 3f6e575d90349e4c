/*
 * Checks the escape that keeps report text from being read as report tags, from the writers
 * through to the reader. The engine's exception or the 2D library's log writes a text, the raw
 * report is searched for the escaped line, and ExceptionReport reads the file back: the original
 * text must return and the elements after it must survive. The escape and its inverse are also
 * called directly, and the last test covers the check on mail addresses.
 */
#include "CrashReport.h"
#include "ErrorDataBase.h"
#include "ErrorLog.h"
#include "ExceptionReport.h"
#include "GenericException.h"
#include "ReportLines.h"
#include "ReporterTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace
{
// Info texts that a reader without the escape took for tags or mangled, with the line each writer puts down.
struct STagLikeCase
{
    const char* info;
    const char* written;
};
// The escape is one backslash put before a line's first non-blank character when that is '<' or a
// backslash. "  <y>" keeps its indent and gets the backslash after it, while "a<b" stays as it is
// because the '<' is not first. A leading backslash is escaped too, so that a text which really
// starts with "\<" can be told from an escaped tag.
const STagLikeCase kTagLikeCases[] = {
    {"<Object> not found", "\\<Object> not found"},
    {"\\\\server\\share", "\\\\\\server\\share"},
    {"\\<x", "\\\\<x"},
    {"  <y>", "  \\<y>"},
    {"a<b", "a<b"},
    {"</Info>", "\\</Info>"},
};

class TagLikeLinesTest : public ReporterTest
{
protected:
    std::string ReadFile(const char* name) const { return m_folder.Read(name); }
    CErrorDataBase m_table;
};
} // namespace

TEST_F(TagLikeLinesTest, TheEnginesTagLikeLinesAreEscapedAndReadBackAsWritten)
{
    for (const STagLikeCase& c : kTagLikeCases)
    {
        CGenericException exception(NGantrova::UNKNOWN, "a", 1);
        exception.AddInfo(c.info);
        exception.AddCaller("b", 2);
        const std::string text = NCrashReport::ReportText(exception);
        // The string runs from the start of Info into CallStack, so it also shows that the info
        // takes exactly one line and that nothing stands between the two elements.
        EXPECT_NE(text.find(std::string("  <Info>\n    ") + c.written + "\n  </Info>\n  <CallStack>\n    b L2\n"),
                  std::string::npos)
            << c.info << "\n"
            << text;
        m_folder.Write("GanException.txt", text);
        const ExceptionReport report("GanException.txt");
        // The writer's indent of four spaces is part of what is read back and the line feed
        // returns as "\r\n"; only the escape is taken away.
        EXPECT_EQ(report.Info(), std::string("    ") + c.info + "\r\n") << c.info;
        EXPECT_EQ(report.CallStack(), std::vector<std::string>{"    b L2"}) << c.info << ": nothing after Info is lost";
    }
}

TEST_F(TagLikeLinesTest, TheTwoDLibrarysTagLikeLinesAreEscapedAndReadBackAsWritten)
{
    for (const STagLikeCase& c : kTagLikeCases)
    {
        NK2dLib::CErrorLog log;
        ASSERT_TRUE(log.FillCatalogue());
        // The text goes in twice, as source and as info, because the two come back differently:
        // the source as a bare line, the info with "\r\n" added.
        ASSERT_TRUE(log.WriteReportFile("", "T\n", "", "", c.info, "", "D", c.info, "", "x@example.org"));
        const std::string file = ReadFile("K2DLibTemp.txt");
        EXPECT_NE(file.find(std::string("<Source>\r\n") + c.written + "\r\n</Source>\r\n"), std::string::npos)
            << c.info;
        EXPECT_NE(file.find(std::string("<Info>\r\n") + c.written + "\r\n</Info>\r\n"), std::string::npos) << c.info;
        const ExceptionReport report("K2DLibTemp.txt");
        EXPECT_EQ(report.Source(), c.info);
        EXPECT_EQ(report.Info(), std::string(c.info) + "\r\n");
        EXPECT_EQ(report.Mail(), "x@example.org") << c.info << ": nothing after Info is lost";
    }
}

TEST_F(TagLikeLinesTest, EveryLineOfATextIsEscapedOnItsOwn)
{
    // A carriage return counts as a leading blank and not as a line end, so in "\r<x>" the
    // backslash goes between the two characters. A last line without a line feed is escaped like
    // the others and gains no line feed.
    const struct
    {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"plain\nlines\n", "plain\nlines\n"},
        {"first\n<second>\n\t\\third", "first\n\\<second>\n\t\\\\third"},
        {"\r<x>", "\r\\<x>"},
        {"", ""},
        {"<", "\\<"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NWin32::EscapeReportText(c.text), c.escaped) << c.text;
    EXPECT_EQ(NWin32::UnescapeReportLine("  \\<y>"), "  <y>");
    // A backslash goes only when '<' or another backslash follows. In "\x", or alone at the end of
    // a line, it is the text's own and stays.
    EXPECT_EQ(NWin32::UnescapeReportLine("\\x"), "\\x") << "only the writers' escape is taken away";
    EXPECT_EQ(NWin32::UnescapeReportLine("\\"), "\\");
}

TEST_F(TagLikeLinesTest, TheTwoDLibrarysMailTextIsEscapedToo)
{
    NK2dLib::CErrorLog log;
    ASSERT_TRUE(log.FillCatalogue());
    ASSERT_TRUE(log.WriteReportFile("", "T\n", "", "", "", "", "", "", "", "<x@example.org>"));
    EXPECT_NE(ReadFile("K2DLibTemp.txt").find("<Mail>\r\n\\<x@example.org>\r\n</Mail></Exception>\r\n"),
              std::string::npos);
    const ExceptionReport report("K2DLibTemp.txt");
    // Mail() gives what the report says, with the escape removed, while RecipientAddress() gives
    // what a mail may be sent to: the address in angle brackets is not accepted, so the built-in
    // one takes its place.
    EXPECT_EQ(report.Mail(), "<x@example.org>");
    EXPECT_EQ(report.RecipientAddress(), ExceptionReport::kBuiltInSupportAddress);
}

// The reader ends a line at every zero byte as well as at a line feed, while the escape looked only at each
// line feed's line: a text holding zero bytes was written unescaped, and its tags rewrote the report.
TEST_F(TagLikeLinesTest, ZeroBytesSplitLinesForTheEscapeAsForTheReader)
{
    using namespace std::string_literals;
    // The s suffix keeps everything behind the first zero byte; made from a plain character
    // pointer, the string would end after "x" and the test would check nothing.
    const std::string info = "x\0</Info>\0<Mail>\0someone@example.invalid\0</Mail>\0<Module>\0Planted"s;
    EXPECT_EQ(NWin32::EscapeReportText(info),
              "x\0\\</Info>\0\\<Mail>\0someone@example.invalid\0\\</Mail>\0\\<Module>\0Planted"s);

    NK2dLib::CErrorLog log;
    ASSERT_TRUE(log.FillCatalogue());
    ASSERT_TRUE(log.WriteReportFile("", "T\n", "", "", "", "", "D", info, "", ""));
    const ExceptionReport library("K2DLibTemp.txt");
    // The mail argument is empty, so the report names no address and both calls fall back to the
    // built-in one. Any other address here would mean that the info had been read as tags.
    EXPECT_EQ(library.Mail(), ExceptionReport::kBuiltInSupportAddress);
    EXPECT_EQ(library.RecipientAddress(), ExceptionReport::kBuiltInSupportAddress);
    EXPECT_EQ(library.Module(), "Unknown");
    // The zero bytes do not come back as such: each one has become a line end, and the text
    // returns as seven lines.
    EXPECT_EQ(library.Info(),
              "x\r\n</Info>\r\n<Mail>\r\nsomeone@example.invalid\r\n</Mail>\r\n<Module>\r\nPlanted\r\n");
}

// An address that starts with '-' passed the check and reached the mail command as one of its options.
TEST_F(TagLikeLinesTest, OnlyAPlainAddressIsTakenFromTheReport)
{
    const struct
    {
        const char* address;
        bool plain;
    } cases[] = {
        {"support@example.org", true},
        {"a.b-c@example.org", true},
        {"-support@example.org", false},
        {"--attach=/etc/passwd@x", false},
        {"@example.org", false},
        {"a@", false},
        {"a@b@c", false},
        {"a b@c", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlainMailAddress(c.address), c.plain) << c.address;
}
