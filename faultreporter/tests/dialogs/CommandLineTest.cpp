/*
 * Checks how the reporter treats its command line and its report files, at two levels. Some tests
 * call FaultReporterMain inside this process with a callback in place of the modal run, which
 * notes the dialog and returns at once; the files left on disk then show what was deleted. Others
 * start the built program and judge it by whether it stays up, by its exit status and by the
 * arguments that a mail script records. The child inherits this process's environment and working
 * folder, so both have to be set before the start.
 */
#include "DialogTestSupport.h"
#include "ErrorLog.h"
#include "ExceptionReport.h"
#include "FaultReporterApp.h"
#include "FaultReporterLaunch.h"
#include "PosixLauncher.h"

#include <QLabel>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace
{
// The tests keep their own copy of the switch and compare it with the writers' constant, so a
// change on one side only is noticed.
const char kSwitch[] = "-vendralreport";

// Strings copied out of the dialog during its run, because the dialog may no longer exist once
// FaultReporterMain returns.
struct SShownDialog
{
    std::string id;
    std::string caption;
    // Stays empty when the dialog has no label named 1009.
    std::string message;
};

class CommandLineTest : public DialogTest
{
protected:
    // Runs the program's start-up on the argument vector; the modal run only notes the dialog it was given.
    std::optional<SShownDialog> Run(const std::vector<std::string>& argv, int* status = nullptr)
    {
        // Still empty at the end when the program finished without showing a dialog.
        std::optional<SShownDialog> shown;
        const int result = FaultReporterMain(
            argv,
            [&shown](QDialog& dialog)
            {
                EXPECT_FALSE(shown) << "one dialog a run";
                SShownDialog seen{dialog.objectName().toStdString(), dialog.windowTitle().toStdString(), {}};
                if (auto* message = dialog.findChild<QLabel*>("1009"))
                    seen.message = message->text().toStdString();
                shown = seen;
                // Ends the modal run as if the player had closed the dialog, so whatever the
                // program does afterwards is done before Run returns.
                return QDialog::Accepted;
            });
        if (status != nullptr)
            *status = result;
        return shown;
    }

    // The title becomes the dialog's caption, so a test that gives two reports different titles
    // can tell which one was read.
    void WriteReport(const std::string& name, const std::string& title)
    {
        SReportFields fields;
        fields.dialogTitle = title;
        m_folder.Write(name, ReportFileText(fields));
    }
};
} // namespace

TEST_F(CommandLineTest, TheArgumentsChooseWhetherADialogShowsAndTheReportGoes)
{
    // Both sizes include the terminating zero, so a switch of another length stops the build; one
    // of equal length with other letters fails the comparison below. The constant has to stay an
    // array, since sizeof of a pointer would say nothing.
    static_assert(sizeof kSwitch == sizeof NWin32::kFaultReporterSwitch, "the writers' switch");
    ASSERT_STREQ(kSwitch, NWin32::kFaultReporterSwitch);
    // The rules behind the cases: a dialog needs the exact switch, in any letter case and at any
    // position. The first argument that is not an option names the report, and a second file is
    // neither read nor deleted. -nd and -nodelete keep the report wherever they stand, and an
    // unknown option is skipped.
    const struct
    {
        const char* what;
        std::vector<std::string> arguments;
        const char* registry;
        // Null when no dialog may show; the caption is then not compared.
        const char* shownId;
        const char* caption;
        // Whether GanException.txt is still on disk after the run; secondKept says the same of
        // K2DLibTemp.txt.
        bool firstKept;
        bool secondKept;
    } cases[] = {
        {"nothing", {}, "", nullptr, nullptr, true, true},
        {"only a file", {"GanException.txt"}, "", nullptr, nullptr, true, true},
        {"switch and report", {kSwitch, "GanException.txt"}, "", "102", "First", false, true},
        {"report before the switch", {"GanException.txt", kSwitch}, "", "102", "First", false, true},
        {"-ND in capitals", {kSwitch, "-ND", "GanException.txt"}, "", "102", "First", true, true},
        {"-nodelete in mixed case", {"-NoDelete", kSwitch, "GanException.txt"}, "", "102", "First", true, true},
        {"the switch in mixed case", {"-VendralReport", "GanException.txt"}, "", "102", "First", false, true},
        {"a switch that is only close", {"-vendralreports", "GanException.txt"}, "", nullptr, nullptr, true, true},
        {"two files: the first is read",
         {kSwitch, "GanException.txt", "K2DLibTemp.txt"},
         "",
         "102",
         "First",
         false,
         true},
        {"the second file first", {kSwitch, "K2DLibTemp.txt", "GanException.txt"}, "", "102", "Second", true, false},
        {"an unknown option", {kSwitch, "-window", "GanException.txt"}, "", "102", "First", false, true},
        {"the detailed flag set",
         {kSwitch, "GanException.txt"},
         "[HKLM\\SOFTWARE\\Keltrim\\Gantrova]\nShowDetailedExceptions=dword:1\n",
         "132",
         "First",
         false,
         true},
    };
    for (const auto& c : cases)
    {
        // Both files are written again for each case, because the case before may have deleted
        // one. The blanks around the first title check that it is trimmed: "    First  " has to
        // appear as "First".
        WriteReport("GanException.txt", "    First  ");
        WriteReport("K2DLibTemp.txt", "Second");
        // Replaces the registry of the case before, so the detailed flag does not carry over.
        WriteRegistry(c.registry);
        std::vector<std::string> argv = {"FaultReporter.exe"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        // Starts at a value other than the expected 0, so a status that was never set cannot pass.
        int status = -1;
        const std::optional<SShownDialog> shown = Run(argv, &status);
        EXPECT_EQ(status, 0) << c.what;
        ASSERT_EQ(shown.has_value(), c.shownId != nullptr) << c.what;
        if (shown)
        {
            EXPECT_EQ(shown->id, c.shownId) << c.what;
            EXPECT_EQ(shown->caption, c.caption) << c.what;
        }
        EXPECT_EQ(fs::exists("GanException.txt"), c.firstKept) << c.what;
        EXPECT_EQ(fs::exists("K2DLibTemp.txt"), c.secondKept) << c.what;
    }
}

TEST_F(CommandLineTest, TheSwitchWithoutAFileShowsTheDefaultTextsAndDeletesNothing)
{
    // A report with a known name lies in the working folder, yet it is neither read nor deleted,
    // because the command line does not name it.
    WriteReport("GanException.txt", "First");
    const std::optional<SShownDialog> shown = Run({"FaultReporter.exe", kSwitch});
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->id, "102");
    EXPECT_EQ(shown->caption, "");
    EXPECT_EQ(shown->message, "The module Unknown has caused an error.\n\n");
    EXPECT_TRUE(fs::exists("GanException.txt"));
}

TEST_F(CommandLineTest, OnlyAReportThatAWriterLeftIsDeleted)
{
    const std::string report = ReportFileText(SReportFields{});
    // A report is deleted only when its file has one of the two report names in any letter case,
    // is a regular file, and held an Exception element below its first line. The cases that keep
    // the file each break one of these conditions.
    const struct
    {
        const char* what;
        // The path on disk. The argument in given may differ from it in letter case or use a
        // backslash, and must still lead to the same file.
        const char* writes;
        std::string content;
        const char* given;
        bool deleted;
    } cases[] = {
        {"the engine's report", "GanException.txt", report, "GanException.txt", true},
        {"the 2D library's report, named in lower case on disk", "k2dlibtemp.txt", report, "K2DLibTemp.txt", true},
        {"a name given in other letter case, found through the path layer", "GanException.txt", report,
         "GANEXCEPTION.TXT", true},
        {"a report in another folder", "sub/GanException.txt", report, "sub\\GanException.txt", true},
        {"another name", "notes.txt", report, "notes.txt", false},
        {"no Exception element", "GanException.txt", "<?xml?>\n<Other>\n</Other>\n", "GanException.txt", false},
        {"an Exception element only on the first line, which is skipped", "GanException.txt",
         "<Exception>\n<Module>\nX\n</Module>\n", "GanException.txt", false},
        {"a folder of that name", "GanException.txt/inside.txt", report, "GanException.txt", false},
    };
    for (const auto& c : cases)
    {
        const fs::path written = m_folder.Write(c.writes, c.content);
        // In the folder case the argument names the folder and not the file inside it, so the
        // folder is the path that must survive.
        const fs::path given = c.writes == std::string("GanException.txt/inside.txt") ? written.parent_path() : written;
        ASSERT_TRUE(Run({"FaultReporter.exe", kSwitch, c.given})) << c.what;
        EXPECT_EQ(!fs::exists(given), c.deleted) << c.what;
        // Removes the first part of the path with all it holds: for "sub/GanException.txt" that is
        // the folder "sub". A report that was kept would otherwise still be there in the next
        // case.
        fs::remove_all(m_folder.Path() / fs::path(c.writes).begin()->string());
    }
}

TEST_F(CommandLineTest, ALinkNamedAsAReportIsKeptAndSoIsWhatItPointsAt)
{
    m_folder.Write("real/GanException.txt", ReportFileText(SReportFields{}));
    fs::create_symlink(m_folder.Path() / "real/GanException.txt", m_folder.Path() / "GanException.txt");
    const ExceptionReport report("GanException.txt");
    // Shows that the content alone would qualify, so the refusal in the next check comes from the
    // link.
    ASSERT_TRUE(report.HeldExceptionElement()) << "the link reads as a report";
    EXPECT_FALSE(IsDeletableReport(report));
    ASSERT_TRUE(Run({"FaultReporter.exe", kSwitch, "GanException.txt"}));
    // exists() follows links and would not tell whether the link itself is still there, so link
    // and target are checked separately.
    EXPECT_TRUE(fs::is_symlink(m_folder.Path() / "GanException.txt"));
    EXPECT_TRUE(fs::exists(m_folder.Path() / "real/GanException.txt"));
}

TEST_F(CommandLineTest, TheParsedCommandLineFollowsTheOptionRules)
{
    // The arguments come without the program's name. In the fourth case "-x" is skipped as
    // unknown, "a.txt" becomes the report, "-nd" still counts although it follows the file, and
    // "b.txt" is ignored. A lone "-" is an option too and never the file.
    const struct
    {
        std::vector<std::string> arguments;
        const char* file;
        bool deleteReport;
        // Tells only whether the switch was given; the file and the delete flag are filled in
        // without it as well.
        bool launched;
    } cases[] = {
        {{}, "", true, false},
        {{"-nd"}, "", false, false},
        {{"-nodelete", "-VENDRALREPORT"}, "", false, true},
        {{"-x", "a.txt", "-nd", "b.txt"}, "a.txt", false, false},
        {{"-", "a.txt"}, "a.txt", true, false},
        {{"", "a.txt"}, "", true, false},
    };
    for (const auto& c : cases)
    {
        const SReporterCommandLine line = ParseReporterCommandLine(c.arguments);
        EXPECT_EQ(line.reportFile, c.file);
        EXPECT_EQ(line.deleteReport, c.deleteReport);
        EXPECT_EQ(line.launched, c.launched);
    }
}

// The program itself, as a player who starts it by hand does: without the switch it ends at once, before any
// window toolkit starts. A toolkit started on a platform that does not exist would end the program with an error.
TEST_F(CommandLineTest, TheBuiltProgramWithoutTheSwitchEndsAtOnceWithoutAToolkit)
{
    WriteReport("GanException.txt", "First");
    const CEnvironmentSetting platform("QT_QPA_PLATFORM", "vendral-no-such-platform");
    NWin32::CPosixLauncher launcher;
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"FaultReporter"},
                                                      {"FaultReporter", "GanException.txt"},
                                                      {"FaultReporter", "-nd", "GanException.txt"}})
    {
        NWin32::CProcessStart start;
        start.program = FAULTREPORTER_PROGRAM;
        // The first entry is the program's own name, as in any argument vector, so the first of
        // the three runs has no real arguments.
        start.arguments = arguments;
        start.wait = true;
        const NWin32::CProcessResult result = launcher.Start(start);
        ASSERT_TRUE(result.started) << result.error;
        EXPECT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0) << arguments.size();
        // Without the switch a valid report named on the command line stays on disk, even when -nd
        // is not given.
        EXPECT_TRUE(fs::exists("GanException.txt")) << arguments.size();
    }
}

namespace
{
// The built program on a report, left to run: whether it is still up (showing its dialog) after the time given,
// when the check given is made on it. It is ended afterwards either way.
bool BuiltProgramStaysUp(const std::string& report, std::chrono::milliseconds window,
                         const std::function<void()>& whileUp = {})
{
    const CEnvironmentSetting platform("QT_QPA_PLATFORM", "offscreen");
    const CEnvironmentSetting sound("ALSOFT_DRIVERS", "null");
    // With -nd the report stays on disk however the run ends.
    std::vector<std::string> arguments = {FAULTREPORTER_PROGRAM, kSwitch, "-nd", report};
    // posix_spawn wants an array of writable character pointers that ends with a null pointer.
    // These point into the strings of arguments, so that vector must not change or go away before
    // the call.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The child gets environ as it stands now, with the two settings above, and starts in the
    // current working folder, where the report's relative name is looked up.
    if (::posix_spawn(&pid, FAULTREPORTER_PROGRAM, nullptr, nullptr, argv.data(), environ) != 0)
    {
        ADD_FAILURE() << "the program does not start";
        return false;
    }
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + window;
    bool up = true;
    while (up && std::chrono::steady_clock::now() < end)
    {
        // With WNOHANG waitpid gives 0 while the child runs and its process number once it has
        // ended, which ends the loop. A program that stays up uses the whole window, so each
        // successful call takes that long.
        up = ::waitpid(pid, &status, WNOHANG) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The check comes before the kill because it needs the live program. SIGKILL cannot be caught,
    // so the waitpid after it returns and leaves no zombie. In the other branch the child has
    // already been collected, and its number must not be signalled any more.
    if (up)
    {
        if (whileUp)
            whileUp();
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    else
        ADD_FAILURE() << report << ": the program ended before its dialog was closed, status " << status;
    return up;
}
} // namespace

// The program itself on reports a crafted text or a damaged file can make: a mebibyte of opening tags ended it
// with SIGSEGV, "/dev/zero" named as its sound took memory until it died, a FIFO held it before the dialog for
// ever.
TEST_F(CommandLineTest, TheBuiltProgramReachesItsDialogOnHostileReports)
{
    std::string flood = ReportFileText(SReportFields{});
    // The end tag is cut off so that the added tags fall inside the open Exception element. Should
    // the tag be absent, rfind gives npos and resize throws, which fails the test.
    flood.resize(flood.rfind("</Exception>"));
    // Each round adds three bytes, so the text ends at kMaxFileSize or at most two bytes above it.
    while (flood.size() < ExceptionReport::kMaxFileSize)
        flood += "<>\n";
    m_folder.Write("Flood.txt", flood);
    EXPECT_TRUE(BuiltProgramStaysUp("Flood.txt", std::chrono::seconds(3)));

    SReportFields device;
    device.playWave = "/dev/zero";
    m_folder.Write("Device.txt", ReportFileText(device));
    EXPECT_TRUE(BuiltProgramStaysUp("Device.txt", std::chrono::seconds(3)));

    const fs::path pipe = m_folder.Path() / "pipe.wav";
    // Nothing writes to this FIFO during the test, so an ordinary blocking open for reading would
    // wait without end.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    SReportFields fields;
    fields.playWave = pipe.string();
    m_folder.Write("Pipe.txt", ReportFileText(fields));
    EXPECT_TRUE(BuiltProgramStaysUp("Pipe.txt", std::chrono::seconds(3),
                                    [&]
                                    {
                                        // The dialog is up and nobody holds the FIFO open for reading: a writer
                                        // finds no reader.
                                        const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
                                        // O_NONBLOCK makes an open for writing fail at once when
                                        // no process has the FIFO open for reading. Without the
                                        // flag the open would wait for a reader and the test would
                                        // hang.
                                        EXPECT_EQ(writer, -1);
                                        if (writer >= 0)
                                            ::close(writer);
                                    }));
}

namespace
{
// The built program (or a copy of it) run on a report to its end, the player's clicks made by the driver loaded
// into it: "Send report", the confirmation, then the dialog closed. The mail command along PATH is a script that
// writes its arguments, one a line, into mail.txt of the tools folder. The exit status, or -1 when it had to be
// ended.
int RunDrivenProgram(const fs::path& program, const std::string& report, const fs::path& tools)
{
    // Quoting "$@" and "$a" keeps an argument with blanks whole, and each argument ends with a
    // line feed. The script lies in the tools folder, away from the report, and its mail.txt
    // exists only if the program really started it.
    std::ofstream(tools / "xdg-email") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                                       << (tools / "mail.txt").string() << "\"\nexit 0\n";
    fs::permissions(tools / "xdg-email", fs::perms::owner_all);
    // A list that is already set is kept behind the driver, separated by a blank, so that nothing
    // preloaded so far is lost.
    const char* preloaded = std::getenv("LD_PRELOAD");
    const std::string preload = std::string(FAULTREPORTER_DRIVER) + (preloaded ? std::string(" ") + preloaded : "");
    // The tools folder comes first, so its xdg-email is found before one installed on the machine;
    // the rest of PATH stays for whatever else the program starts.
    const char* path = std::getenv("PATH");
    const std::string search = tools.string() + (path ? std::string(":") + path : "");
    const CEnvironmentSetting platform("QT_QPA_PLATFORM", "offscreen");
    const CEnvironmentSetting sound("ALSOFT_DRIVERS", "null");
    // The loader reads this when a program starts, so it acts on the child and not on the running
    // test.
    const CEnvironmentSetting driver("LD_PRELOAD", preload.c_str());
    const CEnvironmentSetting searchPath("PATH", search.c_str());
    std::vector<std::string> arguments = {program.string(), kSwitch, "-nd", report};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // A failed start gives -1, as do a death by signal and a run that took too long; callers
    // expect 0 and do not tell these apart.
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    // Only an upper limit: the loop returns as soon as the program ends.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < end)
    {
        // The exit code has a meaning only after a normal exit, so WIFEXITED is asked first.
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

// The recipient is taken to be the mail command's last argument, which the script writes as the
// last line. The final line feed does not count as a further, empty line. A missing or empty file
// gives an empty string, which IsPlainMailAddress refuses.
std::string LastLineOf(const fs::path& file)
{
    std::ifstream in(file);
    std::string line, last;
    while (std::getline(in, line))
        last = line;
    return last;
}
} // namespace

// A report's Mail of "-..." passed the address check and reached the mail command as one of its options; the
// built program sends to the built-in address instead.
TEST_F(CommandLineTest, TheBuiltProgramMailsNoAddressThatIsAnOption)
{
    const CTempFolder tools("reporter_mail_tools");
    std::string report = ReportFileText(SReportFields{});
    // Put just before the last end tag, so the Mail element belongs to the Exception element like
    // one that a writer had put there.
    report.insert(report.rfind("</Exception>"), "  <Mail>\r\n-attacker@example.invalid\r\n  </Mail>\r\n");
    m_folder.Write("GanException.txt", report);
    ASSERT_EQ(RunDrivenProgram(FAULTREPORTER_PROGRAM, "GanException.txt", tools.Path()), 0);
    ASSERT_TRUE(fs::exists(tools.Path() / "mail.txt")) << "the report was sent";
    const std::string recipient = LastLineOf(tools.Path() / "mail.txt");
    // Both checks are needed: an empty recipient would pass this one and fail the next.
    EXPECT_NE(recipient, "-attacker@example.invalid");
    EXPECT_TRUE(IsPlainMailAddress(recipient)) << recipient;
}

// The mail library was looked for in the working folder too: one planted beside the report ran in the reporter
// when the program's own folder had none.
TEST_F(CommandLineTest, TheBuiltProgramLoadsNoMailLibraryFromTheReportsFolder)
{
    const CTempFolder tools("reporter_mapi_tools");
    // The copy runs from a folder that holds nothing else. Started from its build folder, the
    // program could find a mail library beside itself and send, and the test would say nothing
    // about the working folder.
    const fs::path program = m_folder.Path() / "program" / "FaultReporter";
    fs::create_directories(program.parent_path());
    fs::copy_file(FAULTREPORTER_PROGRAM, program);
    fs::copy_file(PLANTED_MAPI, m_folder.Path() / "libMAPI32.so");
    // The planted library takes this path from the environment, and the file's existence is the
    // sign that it was loaded. The path is absolute, so it does not depend on the child's working
    // folder.
    const fs::path mark = tools.Path() / "planted-loaded";
    const CEnvironmentSetting marking("VENDRAL_PLANTED_MAPI_MARK", mark.c_str());
    m_folder.Write("GanException.txt", ReportFileText(SReportFields{}));
    // The program still ends with 0 when it finds no mail library.
    EXPECT_EQ(RunDrivenProgram(program, "GanException.txt", tools.Path()), 0);
    EXPECT_FALSE(fs::exists(mark)) << "the planted library ran in the reporter";
    // The mail script is on PATH in this run too, so a missing mail.txt shows that the program
    // stops before it reaches the command.
    EXPECT_FALSE(fs::exists(tools.Path() / "mail.txt")) << "without its own library the reporter sends nothing";
}

// A text holding zero bytes was written unescaped, and its "<Mail>" line gave the report another recipient.
TEST_F(CommandLineTest, TheBuiltProgramMailsATextThatHoldsTagsToTheBuiltInAddress)
{
    using namespace std::string_literals;
    const CTempFolder tools("reporter_escape_tools");
    NK2dLib::CErrorLog log;
    ASSERT_TRUE(log.FillCatalogue());
    // Read without the escape, "</Info>" would close the element, the Mail would become the
    // report's own, and "<Info>" would open again for the rest, so that the tags still paired up.
    // The s suffix is needed to keep the text behind the first zero byte.
    const std::string info = "x\0</Info>\0<Mail>\0someone@example.invalid\0</Mail>\0<Info>\0y"s;
    // The mail argument is empty, so the only address this call puts into the report is the one
    // inside the info.
    ASSERT_TRUE(log.WriteReportFile("", "K2DLib Exception\n", "", "", "", "", "D", info, "", ""));
    ASSERT_EQ(RunDrivenProgram(FAULTREPORTER_PROGRAM, "K2DLibTemp.txt", tools.Path()), 0);
    ASSERT_TRUE(fs::exists(tools.Path() / "mail.txt")) << "the report was sent";
    // The recipient is judged by its form and by not being the address from the info, so the test
    // does not depend on the built-in address's spelling.
    const std::string recipient = LastLineOf(tools.Path() / "mail.txt");
    EXPECT_NE(recipient, "someone@example.invalid");
    EXPECT_TRUE(IsPlainMailAddress(recipient)) << recipient;
}
