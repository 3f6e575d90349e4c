/*
 * Checks the text that a report is mailed or saved as, the report file followed by the collector's
 * diagnostics, and then the saving itself. Several tests let the fixture's launcher play the
 * collector, through CollectorWrites or an action of their own, and look at the text, the output
 * folder and the dialogs. Three start the real GanDiag with offscreen video and null sound. The
 * SaveReportTest group replaces the save dialog by CTestSaveChooser, whose answer must be set
 * before SaveReportText is called, or it counts as Cancel.
 */
#include "BinaryNames.h"
#include "ExceptionReport.h"
#include "PosixLauncher.h"
#include "ReporterTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace
{
// The words of a text: runs of letters, digits, '.', '_' and '-'.
std::vector<std::string> Words(const std::string& text)
{
    // Starts with one empty word for the first letters to fill. Another is added just when the
    // last has letters, so several separators in a row make no empty words; a text that ends in a
    // separator leaves one at the end.
    std::vector<std::string> words(1);
    for (const char c : text)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')
            words.back() += c;
        else if (!words.back().empty())
            words.emplace_back();
    return words;
}

class ReportTextTest : public ReporterTest
{
protected:
    // The collector's answer: it writes the text into the file it is given and ends with the code.
    void CollectorWrites(const std::string& text, int exitCode)
    {
        m_launcher.action = [this, text, exitCode](const NWin32::CProcessStart& start)
        {
            if (start.arguments.size() == 2)
            {
                const fs::path output = start.arguments[1];
                // Taken while the collector runs, because BuildReportText removes the folder
                // before it returns.
                m_outputFolderMode = FolderMode(output.parent_path());
                std::ofstream(output, std::ios::binary) << text;
            }
            return CReporterLauncher::Ended(exitCode);
        };
    }

    unsigned m_outputFolderMode = 0;
};
} // namespace

TEST_F(ReportTextTest, TheTextIsTheReportFileThenTheDiagnosticsBetweenTheirMarkers)
{
    m_folder.Write("GanException.txt", "<?xml?>\r\n<Exception>\r\n</Exception>\r\n");
    // Has the same name as the collector's output but lies in the working folder; it must be
    // neither read nor overwritten.
    m_folder.Write("gandiag.txt", "an earlier run's file");
    CollectorWrites("System: test\n", 0);
    CReporterUiLog ui;
    ExceptionReport report("GanException.txt");
    report.SetUi(&ui);
    // BuildReportText appends, so what the caller's string already holds stays in front.
    std::string text = "kept ";
    EXPECT_TRUE(report.BuildReportText(text, nullptr));
    EXPECT_EQ(text, "kept <?xml?>\r\n<Exception>\r\n</Exception>\r\n<Dxdiag>\nSystem: test\n</Dxdiag>\n");
    EXPECT_EQ(ui.events, (std::vector<std::string>{"show 130", "wait", "end wait", "hide 130"}));

    ASSERT_EQ(m_launcher.starts.size(), 1u);
    const NWin32::CProcessStart& start = m_launcher.starts[0];
    EXPECT_EQ(start.program, (NWin32::ProgramDirectory() / "GanDiag").string()) << "never one found by name";
    EXPECT_TRUE(start.wait);
    ASSERT_EQ(start.arguments.size(), 2u) << "the program and the file to write";
    const fs::path output = start.arguments[1];
    EXPECT_EQ(output.filename(), "gandiag.txt");
    EXPECT_NE(output.parent_path(), fs::current_path());
    EXPECT_EQ(m_outputFolderMode, 0700u) << "a private folder";
    EXPECT_FALSE(fs::exists(output.parent_path())) << "the folder goes afterwards";
    EXPECT_EQ(m_folder.Read("gandiag.txt"), "an earlier run's file");
}

// However the collector ends, the report's own text and both markers are there and the folder is
// gone; just the part between the markers changes. Exit code 3 is treated like a failed start,
// even though a file was written.
TEST_F(ReportTextTest, WhatTheCollectorsEndGivesBetweenTheMarkers)
{
    m_folder.Write("report.txt", "R\n");
    const struct
    {
        const char* what;
        bool started;
        int exitCode;
        bool writes;
        // This message holds the output path, known first after the run, so the expected text is
        // built in the loop and diagnostics stays null.
        bool unableToOpenOutput; // else the expected text below
        const char* diagnostics;
    } cases[] = {
        {"exit 0 with its file", true, 0, true, false, "D\n"},
        {"exit 3", true, 3, true, false, "Unable to spawn DxDiag\n"},
        {"not started", false, 0, false, false, "Unable to spawn DxDiag\n"},
        {"exit 0 without a file", true, 0, false, true, nullptr},
    };
    for (const auto& c : cases)
    {
        m_launcher.starts.clear();
        m_launcher.action = [&c](const NWin32::CProcessStart& start)
        {
            if (c.writes)
                std::ofstream(start.arguments.at(1), std::ios::binary) << "D\n";
            NWin32::CProcessResult result = CReporterLauncher::Ended(c.exitCode);
            result.started = c.started;
            result.finished = c.started;
            return result;
        };
        std::string text;
        ExceptionReport("report.txt").BuildReportText(text, nullptr);
        ASSERT_EQ(m_launcher.starts.size(), 1u) << c.what;
        const std::string output = m_launcher.starts[0].arguments.at(1);
        const std::string diagnostics = c.unableToOpenOutput ? "Unable to open " + output + "\n" : c.diagnostics;
        EXPECT_EQ(text, "R\n<Dxdiag>\n" + diagnostics + "</Dxdiag>\n") << c.what;
        EXPECT_FALSE(fs::exists(fs::path(output).parent_path())) << c.what;
    }
}

// A missing file becomes a line in the text and the diagnostics follow all the same; without a
// name the message ends in a blank.
TEST_F(ReportTextTest, WithoutAReportFileTheTextSaysSo)
{
    CollectorWrites("D\n", 0);
    std::string text;
    ExceptionReport("missing.txt").BuildReportText(text, nullptr);
    EXPECT_EQ(text, "Unable to open missing.txt\n<Dxdiag>\nD\n</Dxdiag>\n");
    text.clear();
    ExceptionReport().BuildReportText(text, nullptr);
    EXPECT_EQ(text, "Unable to open \n<Dxdiag>\nD\n</Dxdiag>\n");
}

TEST_F(ReportTextTest, AReportWithAZeroByteIsCutThere)
{
    // The lengths are given because a zero would end a plain literal: 6 + 1 + 5 is 12, and below 4
    // + 1 + 6 is 11.
    m_folder.Write("report.txt", std::string("before\0after", 12));
    CollectorWrites(std::string("diag\0hidden", 11), 0);
    std::string text;
    ExceptionReport("report.txt").BuildReportText(text, nullptr);
    // The parts are joined as they are: with the line ends cut off, each marker follows directly
    // on the text.
    EXPECT_EQ(text, "before<Dxdiag>\ndiag</Dxdiag>\n");
}

TEST_F(ReportTextTest, TheSettingsNameTheCollector)
{
    // The unnamed value of this key is the program's path and takes the place of the GanDiag
    // beside the reporter; it is started as given, without a search along PATH.
    WriteRegistry("[HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\DXDIAG.EXE]\n@=/opt/tools/diag\n");
    CollectorWrites("D\n", 0);
    std::string text;
    ExceptionReport().BuildReportText(text, nullptr);
    ASSERT_EQ(m_launcher.starts.size(), 1u);
    EXPECT_EQ(m_launcher.starts[0].program, "/opt/tools/diag");
    EXPECT_FALSE(m_launcher.starts[0].searchPath);
}

TEST_F(ReportTextTest, TheRealCollectorWritesEverySectionAndNothingOfTheUser)
{
    // With offscreen video and a null sound output the collector can run on a machine that has no
    // display or sound device.
    CEnvironmentSetting video("SDL_VIDEODRIVER", "offscreen");
    CEnvironmentSetting sound("ALSOFT_DRIVERS", "null");
    // Takes the recording launcher out, so that RunDxDiag starts a real process.
    NWin32::SetLauncher(nullptr);
    std::string text;
    RunDxDiag(text);
    for (const char* section : {"[System]\nName: ", "[Kernel]\nRelease: ", "\nMachine: ", "[Processor]\nModel: ",
                                "\nCount: ", "[Memory]\nTotal: ", "[OpenGL]\n", "[OpenAL]\n", "[SDL]\nCompiled: "})
        EXPECT_NE(text.find(section), std::string::npos) << section << "\n" << text;
    // Each device section holds its values or says why not.
    EXPECT_TRUE(text.find("\nRenderer: ") != std::string::npos ||
                text.find("[OpenGL]\nnot available (") != std::string::npos)
        << text;
    EXPECT_TRUE(text.find("[OpenAL]\nDevice: ") != std::string::npos ||
                text.find("[OpenAL]\nnot available (") != std::string::npos)
        << text;

    // Names are compared as whole words: a short host name ("vm") is part of many a driver's name.
    const std::vector<std::string> words = Words(text);
    const auto holds = [&words](const std::string& name)
    { return std::find(words.begin(), words.end(), name) != words.end(); };
    // Zeroed and filled to one byte less than its size, so there is a terminator even if a long
    // name is cut.
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    EXPECT_FALSE(holds(host)) << "host name " << host << "\n" << text;
    for (const char* variable : {"USER", "LOGNAME"})
    {
        if (const char* user = std::getenv(variable); user != nullptr && *user)
        {
            EXPECT_FALSE(holds(user)) << "user " << user << "\n" << text;
        }
    }
    // A home of "/" is left out, since a slash may well stand in the text. The path is sought as a
    // substring because Words splits at slashes.
    if (const char* home = std::getenv("HOME"); home != nullptr && std::string(home).size() > 1)
    {
        EXPECT_EQ(text.find(home), std::string::npos) << "home folder " << home;
    }
}

TEST_F(ReportTextTest, TheRealCollectorEndsWithOneOnAnUnwritablePath)
{
    CEnvironmentSetting video("SDL_VIDEODRIVER", "offscreen");
    CEnvironmentSetting sound("ALSOFT_DRIVERS", "null");
    NWin32::CProcessStart start;
    const std::string program = (NWin32::ProgramDirectory() / "GanDiag").string();
    start.program = program;
    start.arguments = {program, (m_folder.Path() / "no such folder" / "gandiag.txt").string()};
    // Goes past the fixture's m_launcher, which would record the start and not run the program.
    const NWin32::CProcessResult result = NWin32::CPosixLauncher().Start(start);
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1);

    // The same call with a folder that exists ends with 0, so the 1 above came from the path.
    start.arguments[1] = (m_folder.Path() / "written.txt").string();
    const NWin32::CProcessResult written = NWin32::CPosixLauncher().Start(start);
    EXPECT_EQ(written.exitCode, 0);
    EXPECT_EQ(ReadTestFile(start.arguments[1]).rfind("Vendral diagnostics\n", 0), 0u);
}

TEST_F(ReportTextTest, TheRealCollectorTakesNoOptionForItsFileName)
{
    CEnvironmentSetting video("SDL_VIDEODRIVER", "offscreen");
    CEnvironmentSetting sound("ALSOFT_DRIVERS", "null");
    const fs::path before = fs::current_path();
    // A file named after the option would appear in the working folder, so the test moves to the
    // folder it inspects.
    fs::current_path(m_folder.Path());
    // A destructor puts the folder back, because a failed ASSERT leaves the test early.
    struct SCurrentBack
    {
        fs::path path;
        ~SCurrentBack() { fs::current_path(path); }
    } back{before};

    struct SCase
    {
        const char* argument;
        int exitCode;
    };
    // The two forms of help end with 0, an unknown option and a lone dash with 1. In none of the
    // four cases is the word taken as a file name.
    for (const SCase& c : {SCase{"--help", 0}, SCase{"-h", 0}, SCase{"--version", 1}, SCase{"-", 1}})
    {
        NWin32::CProcessStart start;
        start.program = (NWin32::ProgramDirectory() / "GanDiag").string();
        start.arguments = {start.program, c.argument};
        const NWin32::CProcessResult result = NWin32::CPosixLauncher().Start(start);
        ASSERT_TRUE(result.started) << result.error;
        EXPECT_EQ(result.exitCode, c.exitCode) << c.argument;
        EXPECT_FALSE(fs::exists(m_folder.Path() / c.argument)) << "a report named " << c.argument;
    }
}

namespace
{
// The player's answer in the save dialog, and what the reporter asked with.
class CTestSaveChooser : public NWin32::ISaveFileChooser
{
public:
    // Records what the reporter put into the dialog, may change the working folder as a file
    // dialog can, and then answers. An empty answer stands for Cancel; the folder has changed by
    // then too.
    bool ChooseSaveFile(OPENFILENAMEA& dialog) override
    {
        ++asked;
        filter = dialog.lpstrFilter ? dialog.lpstrFilter : "";
        defaultExtension = dialog.lpstrDefExt ? dialog.lpstrDefExt : "";
        proposed = dialog.lpstrFile;
        room = dialog.nMaxFile;
        if (!wanderTo.empty())
            fs::current_path(wanderTo);
        if (answer.empty())
            return false;
        std::snprintf(dialog.lpstrFile, dialog.nMaxFile, "%s", answer.c_str());
        return true;
    }

    std::string answer;
    fs::path wanderTo;
    int asked = 0;
    std::string filter;
    std::string defaultExtension;
    std::string proposed;
    DWORD room = 0;
};

class SaveReportTest : public ReporterTest
{
protected:
    void SetUp() override
    {
        ReporterTest::SetUp();
        // Hands over the object's address, so an answer that a test sets later still counts.
        NWin32::SetSaveFileChooser(&m_chooser);
    }
    CTestSaveChooser m_chooser;
    CTempFolder m_elsewhere{"reporter_elsewhere"};
};
} // namespace

TEST_F(SaveReportTest, TheChosenFileGetsExactlyTheTextsBytes)
{
    // 16 bytes counting the CR and the zero: the save must go by length and must not translate
    // line ends.
    const std::string text("line\r\nzero\0byte\n", 16);
    m_chooser.answer = (m_elsewhere.Path() / "saved.txt").string();
    m_chooser.wanderTo = m_elsewhere.Path();
    // Longer than the new text, so bytes left from the old file would show.
    m_elsewhere.Write("saved.txt", std::string(100, 'o'));
    const fs::path before = fs::current_path();
    EXPECT_TRUE(ExceptionReport().SaveReportText(nullptr, &text));
    EXPECT_EQ(m_elsewhere.Read("saved.txt"), text) << "truncated, no terminator";
    EXPECT_EQ(fs::current_path(), before) << "the dialog changed the working folder";
    EXPECT_EQ(m_chooser.filter, "*.txt");
    EXPECT_EQ(m_chooser.defaultExtension, "txt");
    EXPECT_EQ(m_chooser.proposed, "lasterr.txt");
    EXPECT_EQ(m_chooser.room, 1024u);
    EXPECT_TRUE(m_launcher.starts.empty()) << "a given text is not built again";
    EXPECT_TRUE(m_sink.boxes.empty());
}

TEST_F(SaveReportTest, CancellingWritesNothing)
{
    const std::string text = "t";
    EXPECT_FALSE(ExceptionReport().SaveReportText(nullptr, &text));
    EXPECT_EQ(m_chooser.asked, 1);
    EXPECT_TRUE(fs::is_empty(m_folder.Path()));
    EXPECT_TRUE(m_sink.boxes.empty());

    NWin32::SetSaveFileChooser(nullptr);
    EXPECT_FALSE(ExceptionReport().SaveReportText(nullptr, &text)) << "the layer's own chooser cancels";
    EXPECT_TRUE(fs::is_empty(m_folder.Path()));
}

TEST_F(SaveReportTest, AFileThatCannotBeCreatedIsSaidInABox)
{
    const std::string text = "t";
    // The parent folder does not exist, so creating the file fails after the player has chosen;
    // the message must name the path.
    m_chooser.answer = (m_elsewhere.Path() / "no such folder" / "saved.txt").string();
    EXPECT_FALSE(ExceptionReport().SaveReportText(nullptr, &text));
    ASSERT_EQ(m_sink.boxes.size(), 1u);
    EXPECT_EQ(m_sink.boxes[0].caption, "Report");
    EXPECT_NE(m_sink.boxes[0].text.find(m_chooser.answer), std::string::npos) << m_sink.boxes[0].text;
}

TEST_F(SaveReportTest, WithoutATextTheReportTextIsBuiltFirst)
{
    m_folder.Write("report.txt", "R\n");
    m_launcher.action = [](const NWin32::CProcessStart& start)
    {
        std::ofstream(start.arguments.at(1), std::ios::binary) << "D\n";
        return CReporterLauncher::Ended(0);
    };
    m_chooser.answer = (m_elsewhere.Path() / "saved.txt").string();
    // A null text makes SaveReportText build the report text itself, which starts the collector
    // once.
    EXPECT_TRUE(ExceptionReport("report.txt").SaveReportText(nullptr, nullptr));
    EXPECT_EQ(m_elsewhere.Read("saved.txt"), "R\n<Dxdiag>\nD\n</Dxdiag>\n");
    EXPECT_EQ(m_launcher.starts.size(), 1u);
}
