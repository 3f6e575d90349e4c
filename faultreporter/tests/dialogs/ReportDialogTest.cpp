/*
 * Drives the simple report dialog through its buttons and checks texts, enabled states and
 * results. The fixture writes a default report, which a test may overwrite; Dialog() then builds
 * the report object, gives it the user interface and shows the dialog. Buttons that open a further
 * modal dialog need its answer registered with WhenDialog before the click, because the click
 * returns only after that dialog has closed.
 */
#include "ReportDialog.h"
#include "DialogTestSupport.h"
#include "ExceptionReport.h"
#include "QtReporterUi.h"
#include "ReporterStrings.h"

#include <QLabel>
#include <QPlainTextEdit>

#include <memory>

namespace
{
class ReportDialogTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        SReportFields fields;
        // Padded with blanks on both sides, so that the title check also proves the trimming.
        fields.dialogTitle = "    Gantrova Exception  ";
        fields.module = "X";
        m_folder.Write("GanException.txt", ReportFileText(fields));
    }

    // Made after the settings of the test, as the program makes it after reading them.
    ReportDialog& Dialog()
    {
        // A second call replaces both the report and the dialog, so a reference returned by an
        // earlier call must no longer be used.
        m_report = std::make_unique<ExceptionReport>("GanException.txt");
        // The report gets its user interface before the dialog can ask anything of it.
        m_report->SetUi(&m_ui);
        m_dialog = std::make_unique<ReportDialog>(*m_report);
        m_dialog->show();
        return *m_dialog;
    }

    // This and SendEnabled() read m_dialog, so Dialog() must have been called first.
    std::string OkText() { return ButtonOf(*m_dialog, 1)->text().toStdString(); }
    bool SendEnabled() { return ButtonOf(*m_dialog, 1005)->isEnabled(); }

    // Members are destroyed in reverse order: the dialog goes first, then the report it was made
    // on, then the interface the report was given.
    QtReporterUi m_ui;
    std::unique_ptr<ExceptionReport> m_report;
    std::unique_ptr<ReportDialog> m_dialog;
};
} // namespace

TEST_F(ReportDialogTest, TheDialogNamesTheModuleAndExplainsTheReport)
{
    ReportDialog& dialog = Dialog();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Gantrova Exception") << "without the writer's blanks";
    EXPECT_EQ(dialog.findChild<QLabel*>("1009")->text().toStdString(), "The module X has caused an error.\n\n");
    EXPECT_EQ(dialog.findChild<QLabel*>("1010")->text().toStdString(),
              std::string(ReporterString(112)) + ReporterString(113) + ReporterString(114));
    ExpectButtonTexts(dialog, {{1012, "&Help"}, {1011, "S&how report"}, {1005, "&Send report"}, {1, "&Don't send"}});
    EXPECT_TRUE(ButtonOf(dialog, 1)->isDefault());
    EXPECT_FALSE(SendEnabled()) << "win.ini has no mail and no mail command is along PATH";
}

TEST_F(ReportDialogTest, TheNoticeSaysWhatTheFileIsForAndThatNothingLeavesUnconfirmed)
{
    // Joined as the dialog joins them, so a phrase is found in whichever of the three strings
    // holds it. The search respects case, hence "no" here and "No" in the other text below.
    const std::string notice = std::string(ReporterString(112)) + ReporterString(113) + ReporterString(114);
    for (const char* said : {"diagnostics file", "no personal data", "confirm", "no third party"})
        EXPECT_NE(notice.find(said), std::string::npos) << said;
    const std::string details = ReporterString(110);
    for (const char* said : {"video and sound drivers", "version of the game", "No personal data"})
        EXPECT_NE(details.find(said), std::string::npos) << said;
}

TEST_F(ReportDialogTest, TheModuleAndTitleReachTheDialogFromWindows1252)
{
    SReportFields fields;
    // Windows-1252 bytes: 0xE4 becomes a umlaut (C3 A4 in UTF-8) and 0x80 the euro sign (E2 82
    // AC).
    fields.dialogTitle = "Fehler \xE4\x80";
    // The outer blanks must go, while the tags and the ampersand must stay as written.
    fields.module = "  Sch\xF6ner <b>Name</b> & Co ";
    m_folder.Write("GanException.txt", ReportFileText(fields));
    ReportDialog& dialog = Dialog();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Fehler \xC3\xA4\xE2\x82\xAC");
    QLabel* message = dialog.findChild<QLabel*>("1009");
    EXPECT_EQ(message->text().toStdString(), "The module Sch\xC3\xB6ner <b>Name</b> & Co has caused an error.\n\n");
    EXPECT_EQ(message->textFormat(), Qt::PlainText) << "a report's text is never read as markup";
}

TEST_F(ReportDialogTest, SendIsOfferedOnlyWhenMailIsAvailable)
{
    EnableMail();
    EXPECT_TRUE(Dialog().findChild<QPushButton*>("1005")->isEnabled());
    // Changes the setting for the second half; the next Dialog() builds a fresh report and dialog,
    // which see it.
    WriteWinIni("[MAIL]\nMAPI=0\n");
    EXPECT_FALSE(Dialog().findChild<QPushButton*>("1005")->isEnabled());
}

// The mail command answers once the mail program has the message, not whether the player sent it from there:
// Send stays offered after every send.
TEST_F(ReportDialogTest, SendStaysOfferedAndAMailHandedOverTurnsDontSendIntoExit)
{
    const struct
    {
        const char* what;
        // The id of the button clicked in the confirmation: 1 agrees, 2 cancels.
        int confirmButton;
        int mailExitCode;
        bool sent;
    } cases[] = {
        {"the confirmation cancelled", 2, 0, false},
        {"the mail command fails", 1, 1, false},
        {"the mail goes", 1, 0, true},
    };
    for (const auto& c : cases)
    {
        EnableMail();
        ReportDialog& dialog = Dialog();
        // Drops the starts recorded so far, so that the mail runs counted below belong to this
        // pass.
        m_launcher.starts.clear();
        // Starts true and is combined by "and" at each look, so a single moment with Send enabled
        // turns it false for good. The looks happen while the confirmation is open and while a
        // started command runs; when the confirmation is cancelled, the mail command's look does
        // not happen.
        bool sendDisabledMeanwhile = true;
        AnswerCollectorAndMail(c.mailExitCode, [this, &sendDisabledMeanwhile](const NWin32::CProcessStart&)
                               { sendDisabledMeanwhile = sendDisabledMeanwhile && !SendEnabled(); });
        WhenDialog(129,
                   [this, &c, &sendDisabledMeanwhile](QDialog& confirmation)
                   {
                       sendDisabledMeanwhile = sendDisabledMeanwhile && !SendEnabled();
                       Click(confirmation, c.confirmButton);
                   });
        Click(dialog, 1005);
        // Expected runs over the three cases are 0, 1 and 1: a failing command has still been
        // started, a cancelled confirmation starts none.
        EXPECT_EQ(MailRuns(), c.confirmButton == 1 ? 1 : 0) << c.what;
        EXPECT_TRUE(sendDisabledMeanwhile) << c.what;
        EXPECT_TRUE(SendEnabled()) << c.what;
        // The text changes only when the mail command ended with 0; cancelling or a failure leaves
        // it as it was.
        EXPECT_EQ(OkText(), c.sent ? "E&xit" : "&Don't send") << c.what;
    }
}

TEST_F(ReportDialogTest, ShowReportAssemblesTheTextAnewForEachShowing)
{
    AnswerCollectorAndMail(0);
    ReportDialog& dialog = Dialog();
    const std::string expected = AssembledText("GanException.txt");
    std::vector<std::string> shown;
    for (int showing = 1; showing <= 2; ++showing)
    {
        // Registered again in each pass, ahead of the click that opens the viewer.
        WhenDialog(133,
                   [&shown](QDialog& viewer)
                   {
                       shown.push_back(viewer.findChild<QPlainTextEdit*>("1004")->toPlainText().toStdString());
                       Click(viewer, 1);
                   });
        Click(dialog, 1011);
        // One collector run after the first showing and two after the second, which shows that the
        // text is not kept from one showing to the next.
        EXPECT_EQ(CollectorRuns(), showing);
    }
    // The edit control shows the text's CR LF line ends as line breaks.
    std::string lines = expected;
    // Erases only the CR of each pair, so "a\r\nb" becomes "a\nb". Every pass removes one pair, so
    // the search runs out and the loop ends.
    for (std::size_t at; (at = lines.find("\r\n")) != std::string::npos;)
        lines.erase(at, 1);
    EXPECT_EQ(shown, (std::vector<std::string>{lines, lines}));
    EXPECT_NE(lines.find("<Dxdiag>\nSystem: a test machine\n</Dxdiag>\n"), std::string::npos);
}

TEST_F(ReportDialogTest, HelpWithoutATargetSaysTheDocumentCannotBeOpened)
{
    ReportDialog& dialog = Dialog();
    EXPECT_TRUE(ButtonOf(dialog, 1012)->isEnabled()) << "the simple dialog offers Help always";
    Click(dialog, 1012);
    // Stops the test when there is no box, since the next line reads the first one.
    ASSERT_EQ(m_sink.boxes.size(), 1u);
    EXPECT_EQ(m_sink.boxes[0].text, "The help document cannot be opened.");
    EXPECT_TRUE(m_launcher.starts.empty());
}

TEST_F(ReportDialogTest, OkAndEscapeCloseTheDialog)
{
    ReportDialog& dialog = Dialog();
    Click(dialog, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    // Shown again so that Escape acts on a visible window; without this the last check would pass
    // even if Escape did nothing.
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}
