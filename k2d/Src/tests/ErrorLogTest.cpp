/*
 * Checks CErrorLog, which does its main work when destroyed: it returns to the folder that was
 * current when it was made, writes four log files there and, if it holds a fatal entry, writes a
 * report and starts the fault reporter on it. Most tests therefore keep the log in an inner block
 * and look at the folder after it. The fixture supplies a temporary current folder and a launcher
 * that records starts, and derived logs put entries straight into the lists. The last test covers
 * two exception classes and needs no fixture.
 */
#include "ErrorLog.h"
#include "ExceptionResNotAdded.h"
#include "ExceptionTexIdxOOB.h"
#include "FaultReporterLaunch.h"
#include "Launcher.h"
#include "LibraryGlobals.h"
#include "SafeWrite.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;
namespace fs = std::filesystem;

namespace
{
// Answers that the process started without starting one, and keeps a copy of each request for the
// test to inspect.
class CRecordingLauncher : public NWin32::ILauncher
{
public:
    NWin32::CProcessResult Start(const NWin32::CProcessStart& start) override
    {
        starts.push_back(start);
        NWin32::CProcessResult result;
        result.started = true;
        return result;
    }
    std::vector<NWin32::CProcessStart> starts;
};

// Nothing in the library reports a fatal entry; the test puts one in as a later reporter would.
class CLogWithFatalEntry : public CErrorLog
{
public:
    CLogWithFatalEntry() { m_fatal.push_back(std::make_unique<std::string>("fatal")); }
};

// A log whose warning list holds one entry and whose fatal list holds one, as a later reporter would fill them.
class CLogWithWarningAndFatalEntry : public CLogWithFatalEntry
{
public:
    CLogWithWarningAndFatalEntry() { m_warnings.push_back("a warning\n"); }
};

// Must be declared before the log it is to affect: locals die in reverse order, so the log's
// destructor then still runs under the write limit.
struct CWriteFailureGuard
{
    ~CWriteFailureGuard() { NWin32::ClearWriteFailure(); }
};

class ErrorLogTest : public ::testing::Test
{
protected:
    void SetUp() override { NWin32::SetLauncher(&m_launcher); }
    void TearDown() override { NWin32::SetLauncher(nullptr); }

    CRecordingLauncher m_launcher;
    CCurrentTempFolder m_folder{"errorlog"};
};

const char* const kLogs[] = {"2D_WARN.2DL", "2D_ERR.2DL", "2D_NOT.2DL", "2D_FULL.2DL"};
} // namespace

TEST_F(ErrorLogTest, TheCatalogueHoldsItsFormatsByPosition)
{
    CErrorLog log;
    // FillErrorCatalogue works on the log behind this global. It is reset right after the call,
    // because the last check needs it null and the log is a local.
    g_pErrorLog = &log;
    EXPECT_TRUE(FillErrorCatalogue());
    g_pErrorLog = nullptr;
    EXPECT_EQ(log.GetCatalogueSize(), 56u);
    EXPECT_STREQ(log.GetFormat(0), "One or more error(s) occured during the program.Please see logfiles for details\n");
    // The same text stands at both positions. Formats are fetched by position, so removing the
    // duplicate would shift those after it.
    EXPECT_STREQ(log.GetFormat(9), log.GetFormat(11));
    EXPECT_STREQ(log.GetFormat(23), "(%s): Couldn't create Listbox!\n");
    EXPECT_STREQ(log.GetFormat(52),
                 "Resrc already created!\nScenename must be unique!\n%s\nUsing already loaded scene resrc.\n");
    EXPECT_STREQ(log.GetFormat(55), "EOL\n");
    // 56 entries occupy positions 0 to 55, so 56 is the first one outside and gives null.
    EXPECT_EQ(log.GetFormat(56), nullptr);
    EXPECT_FALSE(FillErrorCatalogue()) << "without an error log";
}

TEST_F(ErrorLogTest, ExitWritesFourEmptyLogsInTheStartupFolderAndMakesItCurrent)
{
    fs::create_directories("elsewhere");
    {
        CErrorLog log;
        ASSERT_TRUE(log.FillCatalogue());
        // Changing folders after construction separates the startup folder from the one current at
        // exit; the logs must land in the first.
        fs::current_path("elsewhere");
    }
    EXPECT_TRUE(fs::equivalent(fs::current_path(), m_folder.Path()));
    for (const char* name : kLogs)
    {
        ASSERT_TRUE(fs::exists(m_folder.Path() / name)) << name;
        EXPECT_EQ(fs::file_size(m_folder.Path() / name), 0u) << name;
        EXPECT_FALSE(fs::exists(m_folder.Path() / "elsewhere" / name)) << name;
    }
    EXPECT_FALSE(fs::exists(m_folder.Path() / "K2DLibTemp.txt")) << "no fatal entries, no report";
    EXPECT_TRUE(m_launcher.starts.empty());
}

TEST_F(ErrorLogTest, AFatalEntryMakesTheReportAndStartsTheReporterOnIt)
{
    {
        CLogWithFatalEntry log;
        ASSERT_TRUE(log.FillCatalogue());
    }
    const std::string report = m_folder.Read("K2DLibTemp.txt");
    // The description is catalogue entry 0. Its own line feed and the line end added after the
    // text together make the empty line before the closing tag, and each line feed reaches the
    // file as a carriage return and line feed.
    const std::string expected = "<?xml version=\"1.0\"?>\r\n"
                                 "<Exception>\r\n"
                                 "<DialogTitle>\r\nK2DLib Exception\r\n</DialogTitle>\r\n"
                                 "<Module>\r\n</Module>\r\n"
                                 "<Help>\r\n\r\n</Help>\r\n"
                                 "<Source>\r\nNo source provided\r\n\r\n</Source>\r\n"
                                 "<Error>\r\nNo errorcode provided\r\n\r\n</Error>\r\n"
                                 "<Description>\r\nOne or more error(s) occured during the program.Please see "
                                 "logfiles for details\r\n\r\n</Description>\r\n"
                                 "<Info>\r\nNo additionally info available\r\n\r\n</Info>\r\n"
                                 "<CallStack>\r\n\r\n</CallStack>\r\n"
                                 "</Exception>\r\n";
    EXPECT_EQ(report, expected);
    EXPECT_EQ(report.find("<Mail>"), std::string::npos);

    ASSERT_EQ(m_launcher.starts.size(), 1u);
    const NWin32::CProcessStart& start = m_launcher.starts[0];
    EXPECT_EQ(start.program, NWin32::kFaultReporterProgram);
    // The first argument repeats the program, as argv[0] does by convention; the switch and the
    // report's name follow it.
    EXPECT_EQ(start.arguments,
              (std::vector<std::string>{NWin32::kFaultReporterProgram, NWin32::kFaultReporterSwitch, "K2DLibTemp.txt"}));
    // The exiting program does not wait for the reporter to end.
    EXPECT_FALSE(start.wait);
    EXPECT_EQ(std::string(NWin32::kFaultReporterSwitch).size(), 14u);
    for (const char* name : kLogs)
        EXPECT_TRUE(fs::exists(m_folder.Path() / name)) << name;
}

TEST_F(ErrorLogTest, TheMailElementIsWrittenOnlyWithAText)
{
    CErrorLog log;
    ASSERT_TRUE(log.FillCatalogue());
    // The single letters show which argument lands in which element, such as S in Source. The
    // title brings its own line feed, while S gets its line end from the writer.
    EXPECT_TRUE(log.WriteReportFile("<?xml?>", "T\n", "M", "H", "S", "E", "D", "I", "C", "to@example.invalid"));
    const std::string report = m_folder.Read("K2DLibTemp.txt");
    EXPECT_EQ(report.rfind("<?xml?>\r\n<Exception>\r\n", 0), 0u);
    EXPECT_NE(report.find("<Source>\r\nS\r\n</Source>\r\n"), std::string::npos);
    EXPECT_NE(report.find("<Mail>\r\nto@example.invalid\r\n</Mail></Exception>\r\n"), std::string::npos)
        << "the mail element has no line end of its own";
}

TEST_F(ErrorLogTest, AFullDiskLeavesTheEarlierFilesWholeAndStartsNoReporter)
{
    m_folder.Write("K2DLibTemp.txt", "the earlier report");
    m_folder.Write("2D_WARN.2DL", "earlier warnings");
    {
        // Declared before the log, so the limit still holds while the log's destructor writes its
        // files.
        CWriteFailureGuard guard;
        // Room for a few bytes only: the empty logs fit, the report and the warnings do not.
        NWin32::SetWriteFailureAfter(4);
        CLogWithWarningAndFatalEntry log;
        ASSERT_TRUE(log.FillCatalogue());
        // This is the direct attempt. The destructor tries again because of the fatal entry, and
        // that must fail as well and start no reporter.
        EXPECT_FALSE(log.WriteReportFile("", "T\n", "", "", "", "", "", "", "", ""));
    }
    EXPECT_EQ(m_folder.Read("K2DLibTemp.txt"), "the earlier report");
    EXPECT_EQ(m_folder.Read("2D_WARN.2DL"), "earlier warnings");
    EXPECT_FALSE(fs::exists(m_folder.Path() / "2D_FULL.2DL")) << "the full log holds the warning too";
    EXPECT_TRUE(m_launcher.starts.empty()) << "no reporter on a report that was not written";
    // These two lists have no entries, so their files need no bytes and are created despite the
    // limit.
    for (const char* name : {"2D_ERR.2DL", "2D_NOT.2DL"})
    {
        ASSERT_TRUE(fs::exists(m_folder.Path() / name)) << name;
        EXPECT_EQ(fs::file_size(m_folder.Path() / name), 0u) << name;
    }
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_folder.Path()))
        ++files;
    // The four are the earlier report, the earlier warnings and the two empty logs.
    EXPECT_EQ(files, 4u) << "no temporary file is left behind";
}

TEST_F(ErrorLogTest, ALogWithEntriesIsWrittenWithSystemLineEnds)
{
    {
        CLogWithWarningAndFatalEntry log;
        ASSERT_TRUE(log.FillCatalogue());
    }
    EXPECT_EQ(m_folder.Read("2D_WARN.2DL"), "a warning\r\n");
    // The full log repeats the warning but not the fatal entry, whose text is "fatal".
    EXPECT_EQ(m_folder.Read("2D_FULL.2DL"), "a warning\r\n");
    EXPECT_EQ(m_launcher.starts.size(), 1u);
}

TEST_F(ErrorLogTest, AStartupFolderThatIsGoneTakesNoLogs)
{
    fs::create_directories("start");
    fs::create_directories("elsewhere");
    fs::current_path("start");
    {
        // Made while start is the current folder, which becomes the log's startup folder.
        CLogWithWarningAndFatalEntry log;
        ASSERT_TRUE(log.FillCatalogue());
        // The folder has to be left before it is removed, since Windows does not remove a folder
        // that is a process's current one.
        fs::current_path(m_folder.Path() / "elsewhere");
        fs::remove(m_folder.Path() / "start");
    }
    // With its startup folder gone, the log does not fall back on the current one: it stays there
    // and writes nothing.
    EXPECT_TRUE(fs::equivalent(fs::current_path(), m_folder.Path() / "elsewhere"));
    EXPECT_TRUE(fs::is_empty(m_folder.Path() / "elsewhere")) << "no log and no report in the folder current at exit";
    EXPECT_TRUE(m_launcher.starts.empty()) << "no reporter without a report";
}

// The reader ends a line at every line feed and at every zero byte, so a text that holds either cannot smuggle
// a tag past the escape.
TEST_F(ErrorLogTest, EveryLineTheReaderSeesIsEscaped)
{
    CErrorLog log;
    ASSERT_TRUE(log.FillCatalogue());
    using namespace std::string_literals;
    // The s suffix keeps the whole literal; as a plain C string it would end at the first zero,
    // after x.
    const std::string info = "x\0</Info>\0<Mail>\0someone@example.invalid\0</Mail>\n \r<Help>"s;
    ASSERT_TRUE(log.WriteReportFile("", "T\n", "", "", "", "", "", info, "", ""));
    const std::string report = m_folder.Read("K2DLibTemp.txt");
    // A backslash goes before the < of each tag that opens a line, whether a zero or a line feed
    // came before. A space and a lone carriage return in front of <Help> do not hide it from the
    // escape. Ordinary text such as the address stays as it is, and the zeros are kept.
    const std::string expected =
        "<Info>\r\nx\0\\</Info>\0\\<Mail>\0someone@example.invalid\0\\</Mail>\r\n \r\\<Help>\r\n</Info>\r\n"s;
    EXPECT_NE(report.find(expected), std::string::npos);
}

TEST(LibraryExceptionsTest, TheyCarryWhatTheirThrowersGive)
{
    const std::string longName(300, 'n');
    const CExceptionResNotAdded notAdded(longName.c_str());
    // Of 300 characters the first 259 are kept, so an overlong name is cut without an error.
    EXPECT_EQ(std::string(notAdded.GetName()), longName.substr(0, 259));

    // A negative index must come back as -1 and not as a large unsigned number.
    const CExceptionTexIdxOOB outOfBounds("PartFileName", "scripts/tex.ini", -1);
    EXPECT_EQ(outOfBounds.GetOperation(), "PartFileName");
    EXPECT_EQ(outOfBounds.GetResourceName(), "scripts/tex.ini");
    EXPECT_EQ(outOfBounds.GetIndex(), -1);
}
