/*
 * Follows a crash report on its way into a mail: whether mailing is offered, how the mailer finds
 * its functions, the confirmation, the choice of address and subject, and the command line that
 * xdg-email receives. Process starts go to the fixture's launcher, which records them and runs the
 * action that Answer installs; that action plays both the diagnostics collector and the mail
 * command. Answer must be called before SendReport, and a test that mails more than once clears
 * the recorded starts in between, because MailStart returns the first match.
 */
#include "ExceptionReport.h"
#include "MapiMailer.h"
#include "ReporterStrings.h"
#include "ReporterTestSupport.h"
#include "mapi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace
{
// Gives each test a win.ini that offers mail and a PATH that holds an xdg-email, so a test changes
// just what it is about.
class MailTest : public ReporterTest
{
protected:
    void SetUp() override
    {
        ReporterTest::SetUp();
        WriteWinIni("[MAIL]\nMAPI=1\n");
        WriteProgram(m_tools.Path() / "xdg-email");
    }

    // The collector writes "D\n"; the mail command reads its attachment while it runs, wanders off to another
    // folder, and ends with the code given.
    void Answer(int mailExitCode)
    {
        m_launcher.action = [this, mailExitCode](const NWin32::CProcessStart& start)
        {
            // A start under another name is taken for the collector, whose second argument is the
            // file to write.
            if (start.arguments.at(0) != "xdg-email")
            {
                std::ofstream(start.arguments.at(1), std::ios::binary) << "D\n";
                return CReporterLauncher::Ended(0);
            }
            // Looked up by its option, since the position shifts when a message has no subject or
            // body.
            const auto attach = std::find(start.arguments.begin(), start.arguments.end(), "--attach");
            if (attach != start.arguments.end() && attach + 1 != start.arguments.end())
                m_attachment = ReadTestFile(*(attach + 1));
            fs::current_path(m_tools.Path());
            return CReporterLauncher::Ended(mailExitCode);
        };
    }

    // Finds the first recorded start of the mail command, or null when there was none. The pointer
    // leads into m_launcher.starts, so it must not be kept across a clear or a further start.
    const NWin32::CProcessStart* MailStart() const
    {
        for (const NWin32::CProcessStart& start : m_launcher.starts)
            if (!start.arguments.empty() && start.arguments[0] == "xdg-email")
                return &start;
        return nullptr;
    }

    // Stands before m_path because members are initialised in this order and m_path takes its
    // folder.
    CTempFolder m_tools{"reporter_tools"};
    CEnvironmentSetting m_path{"PATH", m_tools.Path().c_str()};
    std::string m_attachment;
};
} // namespace

TEST_F(MailTest, MailIsAvailableAsTheSettingsOrTheDesktopSay)
{
    CTempFolder empty("reporter_nopath");
    const struct
    {
        const char* what;
        std::string winIni;
        std::string path;
        bool available;
    } cases[] = {
        {"MAPI=0", "[MAIL]\nMAPI=0\n", m_tools.Path().string(), false},
        {"MAPI=1", "[MAIL]\nMAPI=1\n", empty.Path().string(), true},
        {"MAPI=17 is read as its first character", "[MAIL]\nMAPI=17\n", empty.Path().string(), true},
        {"no key, xdg-email along PATH", "[MAIL]\n", m_tools.Path().string(), true},
        {"no file, xdg-email along PATH", "", m_tools.Path().string(), true},
        {"no key, no xdg-email", "[MAIL]\nOther=1\n", empty.Path().string(), false},
        // An empty entry of PATH is the current folder, where a program of that name does not count.
        {"xdg-email only in the working folder", "", empty.Path().string() + "::.", false},
    };
    // Needed by the last case, whose PATH holds an empty entry and a dot. Both mean the working
    // folder, where this program now lies, and still it must not be found.
    WriteProgram(m_folder.Path() / "xdg-email");
    for (const auto& c : cases)
    {
        WriteWinIni(c.winIni);
        CEnvironmentSetting path("PATH", c.path.c_str());
        EXPECT_EQ(IsMailAvailable(), c.available) << c.what;
    }
    WriteWinIni("[MAIL]\nMAPI=1\n");
    EXPECT_TRUE(IsMailAvailable());
    WriteRegistry("");
    // Names the file through SetWinIniFile, not through WriteWinIni as the loop does. MAPI=0 gave
    // false in the first case; here the true answered just before still stands.
    NWin32::SetWinIniFile(m_settings.Write("win.ini", "[MAIL]\nMAPI=0\n"));
    EXPECT_TRUE(IsMailAvailable()) << "the answer is kept for the run";
}

// Default construction loads the layer's module when mail is available. A wrong module name or
// MAPI=0 leaves the mailer unloaded, and SendMail then returns false without starting a process.
TEST_F(MailTest, TheMailerFindsAllElevenFunctionsInTheLayersModule)
{
    const MapiMailer mailer;
    ASSERT_TRUE(mailer.IsLoaded());
    for (const char* name : MapiMailer::kFunctionNames)
        EXPECT_NE(mailer.Function(name), nullptr) << name;

    const MapiMailer missing("NoSuchMapi.DLL");
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_FALSE(missing.SendMail("a@b.c", "s", "b", nullptr));

    WriteWinIni("[MAIL]\nMAPI=0\n");
    const MapiMailer unavailable;
    EXPECT_FALSE(unavailable.IsLoaded());
    EXPECT_FALSE(unavailable.SendMail("a@b.c", "s", "b", nullptr));
    EXPECT_TRUE(m_launcher.starts.empty());
}

// Each call gets zeros and nulls and must still answer and leave its debugger line; the total of
// ten holds only if nothing else writes to the sink.
TEST_F(MailTest, TheOtherTenFunctionsAreNotSupported)
{
    EXPECT_EQ(MAPILogon(0, nullptr, nullptr, 0, 0, nullptr), MAPI_E_NOT_SUPPORTED);
    EXPECT_EQ(MAPILogoff(0, 0, 0, 0), MAPI_E_NOT_SUPPORTED);
    EXPECT_EQ(MAPISendDocuments(0, nullptr, nullptr, nullptr, 0), MAPI_E_NOT_SUPPORTED);
    EXPECT_EQ(MAPIFindNext(0, 0, nullptr, nullptr, 0, 0, nullptr), MAPI_E_NOT_SUPPORTED);
    EXPECT_EQ(MAPIReadMail(0, 0, nullptr, 0, 0, nullptr), MAPI_E_NOT_SUPPORTED);
    EXPECT_EQ(MAPIResolveName(0, 0, nullptr, 0, 0, nullptr), MAPI_E_NOT_SUPPORTED);
    EXPECT_EQ(MAPIAddress(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, 0, nullptr, nullptr), MAPI_E_NOT_SUPPORTED);
    EXPECT_EQ(MAPIFreeBuffer(nullptr), MAPI_E_NOT_SUPPORTED);
    EXPECT_EQ(MAPIDetails(0, 0, nullptr, 0, 0), MAPI_E_NOT_SUPPORTED);
    EXPECT_EQ(MAPISaveMail(0, 0, nullptr, 0, 0, nullptr), MAPI_E_NOT_SUPPORTED);
    EXPECT_EQ(m_sink.debug.size(), 10u) << "one debugger line each";
    EXPECT_TRUE(m_launcher.starts.empty());
}

// SendReport asks before it does anything else: after a refusal the log holds "confirm" and no
// "wait", and the collector has not been started either.
TEST_F(MailTest, CancellingTheConfirmationSendsNothing)
{
    m_folder.Write("report.txt", "R\n");
    CReporterUiLog ui;
    ui.confirm = false;
    ExceptionReport report("report.txt");
    report.SetUi(&ui);
    EXPECT_FALSE(report.SendReport(nullptr));
    EXPECT_TRUE(m_launcher.starts.empty());
    EXPECT_EQ(ui.events, std::vector<std::string>{"confirm"});

    ExceptionReport silent("report.txt");
    EXPECT_FALSE(silent.SendReport(nullptr)) << "without dialogs nothing is confirmed";
    EXPECT_TRUE(m_launcher.starts.empty());
}

// Follows one report through the whole send. The byte E9 in the title reaches the subject as UTF-8
// C3 A9, with the surrounding blanks gone, while the attachment keeps the file's bytes.
TEST_F(MailTest, TheReportIsHandedToTheMailCommandWithItsTextAttached)
{
    const std::string file =
        "<?xml version=\"1.0\"?>\r\n<Exception>\r\n<DialogTitle>\r\n   Gantrova \xE9 Exception  \r\n"
        "</DialogTitle>\r\n<Mail>\r\nsupport@example.org\r\n</Mail></Exception>\r\n";
    // The mail command ends once with 0 and once with 4. Just the result of SendReport differs;
    // command line, attachment, dialogs and cleanup stay the same.
    for (const int exitCode : {0, 4})
    {
        m_launcher.starts.clear();
        m_attachment.clear();
        m_folder.Write("report.txt", file);
        Answer(exitCode);
        CReporterUiLog ui;
        // Declared outside the block because the report's destructor removes the folder at the
        // block's end, and the path is needed after that.
        fs::path attachmentFolder;
        {
            ExceptionReport report("report.txt");
            report.SetUi(&ui);
            const fs::path before = fs::current_path();
            EXPECT_EQ(report.SendReport(nullptr), exitCode == 0) << exitCode;
            EXPECT_EQ(fs::current_path(), before) << "the mail program changed the working folder";

            const NWin32::CProcessStart* mail = MailStart();
            ASSERT_NE(mail, nullptr);
            EXPECT_EQ(mail->program, (m_tools.Path() / "xdg-email").string());
            EXPECT_TRUE(mail->wait);
            ASSERT_EQ(mail->arguments.size(), 9u);
            // The path is made at run time, so it is taken from the recorded start and put back
            // into the expected list; its file name and folder are checked on their own.
            const fs::path attachment = mail->arguments[7];
            EXPECT_EQ(mail->arguments,
                      (std::vector<std::string>{"xdg-email", "--utf8", "--subject", "Gantrova \xC3\xA9 Exception",
                                                "--body", "Please describe your problem:\n\n\n\n\n", "--attach",
                                                attachment.string(), "support@example.org"}));
            EXPECT_EQ(attachment.filename(), "lasterr.txt");
            EXPECT_EQ(m_attachment, file + "<Dxdiag>\nD\n</Dxdiag>\n");
            EXPECT_EQ(FolderMode(attachment.parent_path()), 0700u);
            EXPECT_TRUE(fs::exists(attachment)) << "the mail program may still read it";
            attachmentFolder = attachment.parent_path();
        }
        EXPECT_FALSE(fs::exists(attachmentFolder)) << "the report's end removes the attachment";
        // The outer wait opens after the confirmation and closes last. Dialog 130 belongs to the
        // collector's run, with a wait of its own inside, and 131 to the mail; both are hidden
        // after exit code 4 too.
        EXPECT_EQ(ui.events, (std::vector<std::string>{"confirm", "wait", "show 130", "wait", "end wait", "hide 130",
                                                       "show 131", "hide 131", "end wait"}));
    }
}

// As these cases show, a kept address has exactly one @, no list separator, blank, quote, bracket,
// question mark or line break, and at most 254 characters. Otherwise the built-in address takes
// its place and the send still succeeds.
TEST_F(MailTest, OnlyOnePlainAddressIsTakenFromTheReport)
{
    const struct
    {
        const char* mail;
        bool kept;
    } cases[] = {
        {"support@example.org", true},
        {"a@b.c,d@e.f", false},
        {"a@b.c;d@e.f", false},
        {"a@b.c?bcc=x@y.z", false},
        {"a@b.c\r\nBcc: x@y.z", false},
        {"<a@b.c>", false},
        {"a b@c.d", false},
        {"\"a\"@b.c", false},
        {"a@b@c.d", false},
        {"nobody", false},
        {"", false},
    };
    std::vector<std::pair<std::string, bool>> table;
    for (const auto& c : cases)
        table.emplace_back(c.mail, c.kept);
    // The "@example.org" adds 12 characters: 243 + 12 is one too many, 242 + 12 just fits.
    table.emplace_back(std::string(243, 'a') + "@example.org", false); // 255 characters
    table.emplace_back(std::string(242, 'a') + "@example.org", true);  // 254 characters
    table.emplace_back(std::string(300, 'a'), false);
    Answer(0);
    CReporterUiLog ui;
    for (const auto& [mail, kept] : table)
    {
        // Without this MailStart would return the first round's start, and its address would be
        // compared again.
        m_launcher.starts.clear();
        ExceptionReport report;
        report.SetUi(&ui);
        *report.Field("Mail") = mail;
        ASSERT_TRUE(report.SendReport(nullptr)) << mail;
        ASSERT_NE(MailStart(), nullptr);
        EXPECT_EQ(MailStart()->arguments.back(), kept ? mail : std::string(ExceptionReport::kBuiltInSupportAddress))
            << mail;
    }
    m_launcher.starts.clear();
    ExceptionReport withoutMail;
    withoutMail.SetUi(&ui);
    ASSERT_TRUE(withoutMail.SendReport(nullptr));
    EXPECT_EQ(MailStart()->arguments.back(), ExceptionReport::kBuiltInSupportAddress);
}

// A null title leaves the field untouched, an empty or blank one is stored as it is; these three
// give the subject "Exception". A real title loses its outer blanks.
TEST_F(MailTest, AReportWithoutATitleIsMailedUnderTheReportersOwn)
{
    const struct
    {
        const char* title;
        const char* subject;
    } cases[] = {{nullptr, "Exception"},
                 {"", "Exception"},
                 {" \t ", "Exception"},
                 {" Gantrova Exception ", "Gantrova Exception"}};
    Answer(0);
    CReporterUiLog ui;
    for (const auto& c : cases)
    {
        m_launcher.starts.clear();
        ExceptionReport report;
        report.SetUi(&ui);
        if (c.title)
            *report.Field("DialogTitle") = c.title;
        ASSERT_TRUE(report.SendReport(nullptr)) << c.subject;
        ASSERT_NE(MailStart(), nullptr);
        const std::vector<std::string>& arguments = MailStart()->arguments;
        const auto subject = std::find(arguments.begin(), arguments.end(), "--subject");
        ASSERT_NE(subject, arguments.end());
        ASSERT_NE(subject + 1, arguments.end());
        EXPECT_EQ(*(subject + 1), c.subject);
    }
}

// The mail command ends with 1 on an empty --subject or --body, so a message without one must not name it.
TEST_F(MailTest, TheLayerPassesNoEmptySubjectOrBody)
{
    Answer(0);
    // The "SMTP:" prefix is MAPI's way of naming the address type; the layer takes it off, so the
    // command gets the bare address.
    char address[] = "SMTP:support@example.org";
    MapiRecipDesc recipient{};
    recipient.ulRecipClass = MAPI_TO;
    recipient.lpszAddress = address;
    char empty[] = "";
    char text[] = "T";
    const struct
    {
        char* subject;
        char* body;
        std::vector<std::string> arguments;
    } cases[] = {
        {nullptr, nullptr, {"xdg-email", "--utf8", "support@example.org"}},
        {empty, empty, {"xdg-email", "--utf8", "support@example.org"}},
        {text, empty, {"xdg-email", "--utf8", "--subject", "T", "support@example.org"}},
        {empty, text, {"xdg-email", "--utf8", "--body", "T", "support@example.org"}},
    };
    for (const auto& c : cases)
    {
        m_launcher.starts.clear();
        MapiMessage message{};
        message.lpszSubject = c.subject;
        message.lpszNoteText = c.body;
        message.nRecipCount = 1;
        message.lpRecips = &recipient;
        // Calls the layer directly, because a report puts in a subject and a body of its own and
        // could not leave them out.
        EXPECT_EQ(MAPISendMail(0, 0, &message, MAPI_DIALOG, 0), SUCCESS_SUCCESS);
        ASSERT_NE(MailStart(), nullptr);
        EXPECT_EQ(MailStart()->arguments, c.arguments);
    }
}

// win.ini still holds MAPI=1 from SetUp, so mail counts as available; the send fails later, when
// PATH yields no xdg-email.
TEST_F(MailTest, WithoutTheMailCommandTheSendFails)
{
    CTempFolder empty("reporter_nopath");
    CEnvironmentSetting path("PATH", empty.Path().c_str());
    Answer(0);
    CReporterUiLog ui;
    ExceptionReport report;
    report.SetUi(&ui);
    EXPECT_FALSE(report.SendReport(nullptr));
    EXPECT_EQ(MailStart(), nullptr);
}
