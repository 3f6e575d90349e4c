/*
 * Checks how a report file is read into the fields of an ExceptionReport: reports written by the
 * engine and by the 2D library, small texts with one oddity each, and files past the size and
 * depth limits. Texts go through Read, which writes them to report.txt and opens that;
 * ExpectFields then compares the report with an SReportFields, whose defaults stand for an empty
 * report, so a case sets just the fields it expects to differ. Other tests cover the two values
 * taken from the registry, the detailed flag and the support address.
 */
#include "ReportParser.h"
#include "CrashReport.h"
#include "ErrorDataBase.h"
#include "ErrorLog.h"
#include "ExceptionReport.h"
#include "GenericException.h"
#include "ReporterTestSupport.h"
#include "StartupInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// Every field of a report; the defaults are those of a report read from nothing.
struct SReportFields
{
    std::string dialogTitle;
    std::string module = "Unknown";
    std::string source;
    std::string error;
    std::string description;
    std::string info;
    std::vector<std::string> callStack;
    std::string mail = ExceptionReport::kBuiltInSupportAddress;
    std::string playWave;
    std::string help;
};

// Compares with EXPECT and not ASSERT, so one run lists each field that differs; the trace puts
// the case's name beside the failures.
void ExpectFields(const ExceptionReport& report, const SReportFields& expected, const std::string& what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(report.DialogTitle(), expected.dialogTitle);
    EXPECT_EQ(report.Module(), expected.module);
    EXPECT_EQ(report.Source(), expected.source);
    EXPECT_EQ(report.Error(), expected.error);
    EXPECT_EQ(report.Description(), expected.description);
    EXPECT_EQ(report.Info(), expected.info);
    EXPECT_EQ(report.CallStack(), expected.callStack);
    EXPECT_EQ(report.Mail(), expected.mail);
    EXPECT_EQ(report.PlayWave(), expected.playWave);
    EXPECT_EQ(report.Help(), expected.help);
}

// The engine writes the process's start title into Module. It depends on how the test was started,
// so the expected text is built from it.
std::string StartupTitle()
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    return startup.lpTitle;
}

// The 2D library's report file, as its error log writes it into the current folder.
std::string K2dReport(const std::string& description, const std::string& info, const std::string& mail)
{
    NK2dLib::CErrorLog log;
    EXPECT_TRUE(log.FillCatalogue());
    // Uses the library's own writer, so a change of its layout is seen by these tests. Empty
    // arguments make it put in its own wording, such as "No source provided".
    EXPECT_TRUE(log.WriteReportFile("", "K2DLib Exception\n", "", "", "", "", description, info, "", mail));
    std::ifstream in("K2DLibTemp.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ReportParserTest : public ReporterTest
{
protected:
    // Overwrites the one report.txt in the fixture's folder and opens it by relative name, so that
    // folder must be the working folder.
    ExceptionReport Read(const std::string& bytes)
    {
        m_folder.Write("report.txt", bytes);
        return ExceptionReport("report.txt");
    }

    CErrorDataBase m_table;
};
} // namespace

TEST_F(ReportParserTest, TheEnginesReportReadsBackIntoItsFields)
{
    CGenericException exception(NGantrova::INVALID_FILE, "Resource\\Mesh", 99);
    exception.HtmlLink("help.html");
    exception.AddInfo("first line\nsecond line\n");
    exception.AddCaller("World\\Scene", 12);
    exception.AddCaller("Game\\Shell", 200);
    const std::string text = NCrashReport::ReportText(exception);

    // Laid out by hand; nothing in it looks like a tag, so it is the report the engine always wrote.
    const std::string title = StartupTitle();
    EXPECT_EQ(text, "<?xml version=\"1.0\"?>\n<Exception>\n"
                    "  <DialogTitle>\n    Gantrova Exception\n  </DialogTitle>\n"
                    "  <Module>\n    " +
                        title +
                        "\n  </Module>\n"
                        "  <Help>\n    help.html\n  </Help>\n"
                        "  <Source>\n    Resource\\Mesh L99\n  </Source>\n"
                        "  <Error>\n    " +
                        exception.Error() + "\n  </Error>\n  <Description>\n    " + exception.ErrorDescription() +
                        "\n  </Description>\n"
                        "  <Info>\n    first line\nsecond line\n\n  </Info>\n"
                        "  <CallStack>\n    World\\Scene L12\nGame\\Shell L200\n\n  </CallStack>\n"
                        "</Exception>\n");

    // The four blanks before a text line are part of the field; just the tags are read without
    // theirs. The empty line that ends Info and CallStack is not stored, so Info stops after
    // "second line" and the call stack has two entries, not three.
    SReportFields expected;
    expected.dialogTitle = "    Gantrova Exception";
    expected.module = "    " + title;
    expected.help = "    help.html";
    expected.source = "    Resource\\Mesh L99";
    expected.error = "    " + exception.Error();
    expected.description = "    " + exception.ErrorDescription();
    expected.info = "    first line\r\nsecond line\r\n";
    expected.callStack = {"    World\\Scene L12", "Game\\Shell L200"};
    ExpectFields(Read(text), expected, "LF line ends");

    // The same text with each LF made CR LF must give the same fields, because CR is dropped on
    // reading.
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ExpectFields(Read(crlf), expected, "CR LF line ends, as in the file");
}

TEST_F(ReportParserTest, TheTwoDLibrarysReportReadsBackWithAndWithoutMail)
{
    // The writer gets a text with a line end and the field comes back without it: a single-line
    // field holds the bare line, while Info stores CR LF after each.
    const std::string description = "One or more error(s) occured during the program.Please see logfiles for details\n";
    SReportFields expected;
    expected.dialogTitle = "K2DLib Exception";
    expected.source = "No source provided";
    expected.error = "No errorcode provided";
    expected.description = "One or more error(s) occured during the program.Please see logfiles for details";
    expected.info = "No additionally info available\r\n";
    ExpectFields(Read(K2dReport(description, "", "")), expected, "without mail");

    expected.mail = "support@example.org";
    ExpectFields(Read(K2dReport(description, "", "support@example.org")), expected,
                 "the last line \"</Mail></Exception>\" closes Mail");
}

TEST_F(ReportParserTest, ReportTextsGiveTheirFields)
{
    // The reader passes over the first line without looking for tags, so a text starts with one
    // that may be lost.
    const std::string head = "<?xml version=\"1.0\"?>\n<Exception>\n";
    struct SCase
    {
        const char* what;
        std::string text;
        std::function<void(SReportFields&)> change;
    };
    // In the 2000-character case the rest of the line is dropped, not read as a further line:
    // Source keeps its last line, so a remainder would have replaced the 1000 a and 23 b. In the
    // zero-byte case the zero ends a line as LF does and the CR between d and e vanishes, which
    // gives the four lines a, b, c and de.
    SCase cases[] = {
        {"a first line holding the opening tag loses the report",
         "<Exception>\n<Source>\nS\n</Source>\n<Error>\nE\n</Error>\n</Exception>\n", [](SReportFields&) {}},
        {"line ends before the first line are skipped", "\r\n\n\r\n" + head + "<Error>\nE\n</Error>\n</Exception>\n",
         [](SReportFields& f) { f.error = "E"; }},
        {"two Source lines keep the second", head + "<Source>\nfirst\nsecond\n</Source>\n</Exception>\n",
         [](SReportFields& f) { f.source = "second"; }},
        {"a lower-case closing tag closes Source",
         head + "<Source>\nS\n</source>\n<Error>\nE\n</Error>\n</Exception>\n",
         [](SReportFields& f)
         {
             // The text of Error arrives as well, which shows that the lower-case tag led back to
             // the level of Exception.
             f.source = "S";
             f.error = "E";
         }},
        {"a closing Error tag while Source is open stops; what came before remains",
         head + "<Module>\nM\n</Module>\n<Source>\nS\n</Error>\n<Description>\nD\n</Description>\n</Exception>\n",
         [](SReportFields& f)
         {
             // S was stored when its line was read, before the wrong closing tag, so it survives;
             // Description comes after and stays empty.
             f.module = "M";
             f.source = "S";
         }},
        {"an empty Info element leaves Info empty", head + "<Info/>\n<Error>\nE\n</Error>\n</Exception>\n",
         [](SReportFields& f) { f.error = "E"; }},
        {"a line of 2000 characters keeps 1023",
         head + "<Source>\n" + std::string(1000, 'a') + std::string(1000, 'b') + "\n</Source>\n</Exception>\n",
         [](SReportFields& f) { f.source = std::string(1000, 'a') + std::string(23, 'b'); }},
        {"a tag with an attribute counts for nothing; the closing tag then stops",
         head + "<Module>\nM\n</Module>\n<Source lang=\"x\">\nS\n</Source>\n<Error>\nE\n</Error>\n</Exception>\n",
         [](SReportFields& f) { f.module = "M"; }},
        {"zero bytes and lone LFs end lines, CR is not stored",
         head + "<Info>\na" + std::string(1, '\0') + "b\nc\r\nd\re\n</Info>\n</Exception>\n",
         [](SReportFields& f) { f.info = "a\r\nb\r\nc\r\nde\r\n"; }},
        {"tags take leading blanks, names any case",
         head + "   <DIALOGTITLE>\n  T  \n  </dialogtitle>\n\t<PlayWave>\nboom.wav\n</PlayWave>\n</Exception>\n",
         [](SReportFields& f)
         {
             // Blanks are skipped to recognise a tag but kept in a stored line.
             f.dialogTitle = "  T  ";
             f.playWave = "boom.wav";
         }},
        {"an unknown element and its children are skipped",
         head + "<Extra>\n<Source>\nS\n</Source>\nx\n</Extra>\n<Help>\nh.htm\n</Help>\n</Exception>\n",
         [](SReportFields& f) { f.help = "h.htm"; }},
        {"children of a stored element are skipped",
         head + "<Source>\nS\n<Error>\nE\n</Error>\n</Source>\n</Exception>\n",
         [](SReportFields& f) { f.source = "S"; }},
        {"a quoted word is text, even with brackets in it",
         head + "<Source>\n\"<Object> in quotes\" here\n</Source>\n</Exception>\n",
         [](SReportFields& f) { f.source = "\"<Object> in quotes\" here"; }},
        {"call-stack lines are entries in order", head + "<CallStack>\none\n  two\n</CallStack>\n</Exception>\n",
         [](SReportFields& f) {
             f.callStack = {"one", "  two"};
         }},
        {"a Mail element replaces the support address", head + "<Mail>\nx@example.org\n</Mail>\n</Exception>\n",
         [](SReportFields& f) { f.mail = "x@example.org"; }},
    };
    for (const SCase& c : cases)
    {
        SReportFields expected;
        c.change(expected);
        ExpectFields(Read(c.text), expected, c.what);
    }
}

// Each line of the unknown element gives two debugger texts, the notice and the line itself with
// its blanks. The tags are not reported, nor is the text of a known element.
TEST_F(ReportParserTest, AnUnknownElementsLinesGoToTheDebugger)
{
    Read("<?xml?>\n<Exception>\n<Extra>\nfirst\n  second\n</Extra>\n<Source>\nS\n</Source>\n</Exception>\n");
    EXPECT_EQ(m_sink.debug, (std::vector<std::string>{"Skipping unhandled line\n", "first", "Skipping unhandled line\n",
                                                      "  second"}));
}

// A missing file is no error for the reader: the name is kept, the fields hold their defaults and
// the debugger gets no line.
TEST_F(ReportParserTest, AMissingFileOrNoNameGivesEveryDefault)
{
    const ExceptionReport missing("no such report.txt");
    EXPECT_EQ(missing.FileName(), "no such report.txt");
    ExpectFields(missing, {}, "missing file");
    const ExceptionReport none;
    EXPECT_EQ(none.FileName(), "");
    ExpectFields(none, {}, "no file name");
    EXPECT_FALSE(none.ShowDetailedExceptions());
    EXPECT_TRUE(m_sink.debug.empty());
}

TEST_F(ReportParserTest, OfALargeFileOnlyTheFirstMebibyteIsRead)
{
    // Source is set twice: once at the start, once after 5 MiB of Info lines, where nothing counts.
    std::string text = "<?xml?>\n<Exception>\n<Source>\nearly\n</Source>\n<Info>\n";
    // Info's text begins 52 bytes in, so with a limit of 1,048,576 bytes 1,048,524 are left for
    // it.
    const std::size_t infoStart = text.size();
    const std::string filler = std::string(100, 'x') + "\n";
    while (text.size() < 5 * 1024 * 1024)
        text += filler;
    text += "</Info>\n<Source>\nlate\n</Source>\n</Exception>\n";
    const ExceptionReport report = Read(text);
    EXPECT_EQ(report.Source(), "early");
    // Whole filler lines within the first MiB, then the cut one, each stored with CR LF.
    const std::size_t room = ExceptionReport::kMaxFileSize - infoStart;
    // At 101 bytes a line that makes 10,381 whole lines and 43 bytes of a cut one.
    const std::size_t cut = room % filler.size();
    // A whole line is stored as 100 characters and CR LF, 102 together, the cut one as 43 + 2:
    // 10,381 * 102 + 45 = 1,058,907.
    EXPECT_EQ(report.Info().size(), room / filler.size() * 102 + (cut > 0 ? cut + 2 : 0));
    ASSERT_EQ(m_sink.debug.size(), 1u);
    EXPECT_NE(m_sink.debug[0].find("report.txt"), std::string::npos);
}

// The value must be a dword and equal to 1 as a whole: 0x101, whose low byte is 1, and the text
// "1" both give false.
TEST_F(ReportParserTest, TheDetailedFlagIsADwordOfOne)
{
    const std::string key = "[HKLM\\SOFTWARE\\Keltrim\\Gantrova]\n";
    const struct
    {
        const char* what;
        std::string registry;
        bool detailed;
    } cases[] = {
        {"dword 1", key + "ShowDetailedExceptions=dword:00000001\n", true},
        {"dword 0", key + "ShowDetailedExceptions=dword:00000000\n", false},
        {"dword 0x101", key + "ShowDetailedExceptions=dword:00000101\n", false},
        {"a text \"1\"", key + "ShowDetailedExceptions=1\n", false},
        {"no value", key + "Other=dword:00000001\n", false},
        {"no key", "", false},
    };
    for (const auto& c : cases)
    {
        WriteRegistry(c.registry);
        EXPECT_EQ(ExceptionReport().ShowDetailedExceptions(), c.detailed) << c.what;
    }
}

// An address in the registry replaces the built-in one for Mail and SupportAddress alike; a list
// there is refused, which leads back to the built-in address.
TEST_F(ReportParserTest, TheSupportAddressComesFromTheSettingsWhenTheyHoldOne)
{
    EXPECT_EQ(ExceptionReport().Mail(), "support@vendral.invalid");
    WriteRegistry("[HKLM\\SOFTWARE\\Keltrim\\Gantrova]\nSupportAddress=help@example.org\n");
    const ExceptionReport report;
    EXPECT_EQ(report.Mail(), "help@example.org");
    EXPECT_EQ(report.SupportAddress(), "help@example.org");
    WriteRegistry("[HKLM\\SOFTWARE\\Keltrim\\Gantrova]\nSupportAddress=\"a@b.c, x@y.z\"\n");
    EXPECT_EQ(ExceptionReport().Mail(), "support@vendral.invalid") << "a list of addresses is not an address";
}

// Every opening tag made a handler with no bound on the depth, and the chain was freed recursively: a mebibyte of
// "<>" lines, inside the reader's own size limit, overflowed the stack before any dialog.
TEST_F(ReportParserTest, AReportNestedPastItsDepthStopsTheReadingAndKeepsWhatCameBefore)
{
    // A known field comes first, so the test sees what was read before the limit; after it come
    // about 349,500 opening tags that are not closed.
    std::string flood = "<?xml?>\n<Exception>\n<Source>\nearly\n</Source>\n";
    while (flood.size() < ExceptionReport::kMaxFileSize)
        flood += "<>\n";
    ExpectFields(
        Read(flood),
        []
        {
            SReportFields fields;
            fields.source = "early";
            return fields;
        }(),
        "a mebibyte of empty opening tags");

    // Exception and one element below it are two levels; the deepest a report may go still reads on after its
    // closing tags, one level more stops the reading there.
    const auto nested = [](std::size_t levels)
    {
        std::string text = "<?xml?>\n<Exception>\n";
        // Counts from 1 because Exception is the first level: nested(3) opens two Extra elements
        // below it.
        for (std::size_t i = 1; i < levels; ++i)
            text += "<Extra>\n";
        for (std::size_t i = 1; i < levels; ++i)
            text += "</Extra>\n";
        return text + "<Source>\nlate\n</Source>\n</Exception>\n";
    };
    // Both texts end with the same Source, itself just two levels deep. It is read when the Extra
    // elements reach exactly kMaxDepth and lost when they go one deeper, because the reading has
    // stopped by then.
    EXPECT_EQ(Read(nested(ReportParser::kMaxDepth)).Source(), "late");
    EXPECT_EQ(Read(nested(ReportParser::kMaxDepth + 1)).Source(), "");
}
