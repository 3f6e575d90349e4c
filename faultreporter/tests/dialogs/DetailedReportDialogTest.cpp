#include "DetailedReportDialog.h"
#include "DialogTestSupport.h"
#include "ExceptionReport.h"
#include "QtReporterUi.h"
#include "QtSaveFileChooser.h"
#include "ReportViewDialog.h"
#include "ReporterStrings.h"
#include "SendReportDialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <memory>

namespace fs = std::filesystem;

namespace
{
class DetailedReportDialogTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        NWin32::SetSaveFileChooser(&m_chooser);
        AnswerCollectorAndMail(0);
        m_fields.source = "Resource\\Mesh  ";
        m_fields.error = "\tINVALID_FILE";
        m_fields.description = "  The file is not valid";
        m_fields.info = "first line\n\nthird line";
        m_fields.callStack = {"    World\\Scene L12", "Main L3", "Start L1"};
    }

    DetailedReportDialog& Dialog()
    {
        m_folder.Write("GanException.txt", ReportFileText(m_fields));
        m_report = std::make_unique<ExceptionReport>("GanException.txt");
        m_report->SetUi(&m_ui);
        m_dialog = std::make_unique<DetailedReportDialog>(*m_report);
        m_dialog->show();
        return *m_dialog;
    }

    // The player saves under the name given (in the working folder) in the toolkit's save dialog, after the
    // test has looked at what the dialog offers.
    void SaveAs(const std::string& name, QWidget* owner)
    {
        WhenModal([](QWidget& widget) { return qobject_cast<QFileDialog*>(&widget) != nullptr; },
                  [this, name, owner](QWidget& widget)
                  {
                      auto& chooser = static_cast<QFileDialog&>(widget);
                      EXPECT_EQ(chooser.parentWidget(), owner);
                      EXPECT_EQ(chooser.acceptMode(), QFileDialog::AcceptSave);
                      EXPECT_TRUE(chooser.testOption(QFileDialog::DontUseNativeDialog));
                      EXPECT_EQ(chooser.nameFilters(), QStringList{"*.txt"});
                      EXPECT_EQ(chooser.defaultSuffix(), "txt");
                      EXPECT_EQ(fs::path(chooser.directory().absolutePath().toStdString()), m_folder.Path());
                      auto* nameEdit = chooser.findChild<QLineEdit*>("fileNameEdit");
                      ASSERT_NE(nameEdit, nullptr);
                      EXPECT_EQ(nameEdit->text().toStdString(), "lasterr.txt") << "the proposed name";
                      SavePicture(chooser, "save-file-dialog");
                      nameEdit->setText(QString::fromStdString(name));
                      QTest::keyClick(nameEdit, Qt::Key_Return);
                  });
    }

    SReportFields m_fields;
    QtReporterUi m_ui;
    QtSaveFileChooser m_chooser;
    std::unique_ptr<ExceptionReport> m_report;
    std::unique_ptr<DetailedReportDialog> m_dialog;
};
} // namespace

TEST_F(DetailedReportDialogTest, EveryFieldOfTheReportIsShown)
{
    DetailedReportDialog& dialog = Dialog();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Gantrova Exception");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("53")->text().toStdString(), "Resource\\Mesh");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("1000")->text().toStdString(), "INVALID_FILE");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("1001")->text().toStdString(), "The file is not valid");
    // Info keeps every byte of its lines, each of which the report file indents; its CR LF become line breaks.
    EXPECT_EQ(dialog.findChild<QPlainTextEdit*>("1004")->toPlainText().toStdString(),
              "    first line\n    \n    third line\n");
    for (const char* id : {"53", "1000", "1001"})
        EXPECT_TRUE(dialog.findChild<QLineEdit*>(id)->isReadOnly()) << id;
    EXPECT_TRUE(dialog.findChild<QPlainTextEdit*>("1004")->isReadOnly());
    EXPECT_EQ(dialog.findChild<QPlainTextEdit*>("1004")->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    QComboBox* callStack = dialog.findChild<QComboBox*>("1002");
    ASSERT_EQ(callStack->count(), 3);
    EXPECT_EQ(callStack->itemText(0).toStdString(), "    World\\Scene L12");
    EXPECT_EQ(callStack->itemText(1).toStdString(), "Main L3");
    EXPECT_EQ(callStack->itemText(2).toStdString(), "Start L1");
    EXPECT_EQ(callStack->currentIndex(), 0);
    EXPECT_FALSE(callStack->isEditable());

    ExpectButtonTexts(dialog, {{1006, "Sa&ve"}, {1012, "&Help"}, {1005, "&Send report"}, {1, "E&xit"}});
    EXPECT_FALSE(dialog.windowIcon().isNull());
}

TEST_F(DetailedReportDialogTest, AnEmptyCallStackSelectsNothing)
{
    m_fields.callStack = {};
    QComboBox* callStack = Dialog().findChild<QComboBox*>("1002");
    EXPECT_EQ(callStack->count(), 0);
    EXPECT_EQ(callStack->currentIndex(), -1);
}

TEST_F(DetailedReportDialogTest, HelpIsOfferedOnlyWhenTheReportNamesATarget)
{
    EXPECT_FALSE(ButtonOf(Dialog(), 1012)->isEnabled());
    m_fields.help = "https://example.org/help.html";
    EXPECT_TRUE(ButtonOf(Dialog(), 1012)->isEnabled());
}

TEST_F(DetailedReportDialogTest, SaveAssemblesTheTextAgainAndWritesItWhereThePlayerChose)
{
    DetailedReportDialog& dialog = Dialog();
    for (int save = 1; save <= 2; ++save)
    {
        const std::string name = "saved" + std::to_string(save);
        SaveAs(name, &dialog);
        Click(dialog, 1006);
        EXPECT_EQ(CollectorRuns(), save);
        EXPECT_EQ(m_folder.Read(name + ".txt"), AssembledText("GanException.txt")) << "the extension is added";
    }
}

TEST_F(DetailedReportDialogTest, ASaveThePlayerCancelsWritesNothing)
{
    DetailedReportDialog& dialog = Dialog();
    WhenModal([](QWidget& widget) { return qobject_cast<QFileDialog*>(&widget) != nullptr; },
              [](QWidget& widget) { QTest::keyClick(&widget, Qt::Key_Escape); });
    const auto before = std::distance(fs::directory_iterator(m_folder.Path()), fs::directory_iterator());
    Click(dialog, 1006);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder.Path()), fs::directory_iterator()), before);
    EXPECT_TRUE(m_sink.boxes.empty());
}

TEST_F(DetailedReportDialogTest, TheViewerSavesExactlyTheTextItShows)
{
    Dialog();
    ReportViewDialog viewer(*m_report, m_dialog.get());
    std::string shown;
    WhenDialog(133,
               [this, &shown](QDialog& dialog)
               {
                   shown = dialog.findChild<QPlainTextEdit*>("1004")->toPlainText().toStdString();
                   // The collector would answer differently now: the saved text must not be built again.
                   m_collectorText = "System: another answer\n";
                   SaveAs("viewed.txt", &dialog);
                   Click(dialog, 1006);
                   Click(dialog, 1);
               });
    const std::string assembled = AssembledText("GanException.txt");
    viewer.exec();
    EXPECT_EQ(CollectorRuns(), 1);
    EXPECT_EQ(viewer.Text(), assembled);
    EXPECT_EQ(m_folder.Read("viewed.txt"), assembled);
    std::string lines = assembled;
    for (std::size_t at; (at = lines.find("\r\n")) != std::string::npos;)
        lines.erase(at, 1);
    EXPECT_EQ(shown, lines);
}

TEST_F(DetailedReportDialogTest, TheConfirmationExplainsTheDetailsAndSendsOnlyOnSend)
{
    const struct
    {
        const char* what;
        std::function<void(QDialog&)> answer;
        int result;
    } cases[] = {
        {"Send", [](QDialog& dialog) { Click(dialog, 1); }, QDialog::Accepted},
        {"Cancel", [](QDialog& dialog) { Click(dialog, 2); }, QDialog::Rejected},
        {"Escape", [](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }, QDialog::Rejected},
    };
    for (const auto& c : cases)
    {
        SendReportDialog confirmation;
        EXPECT_EQ(confirmation.windowTitle().toStdString(), "Send Report");
        EXPECT_EQ(confirmation.findChild<QLabel*>("1013")->text().toStdString(), "Reporting details");
        EXPECT_EQ(confirmation.findChild<QLabel*>("1014")->text().toStdString(), ReporterString(110));
        EXPECT_EQ(ButtonOf(confirmation, 1)->text().toStdString(), "Send");
        EXPECT_EQ(ButtonOf(confirmation, 2)->text().toStdString(), "Cancel");
        QPushButton* edit = ButtonOf(confirmation, 4);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text().toStdString(), "Edit");
        EXPECT_FALSE(edit->isEnabled());
        WhenDialog(129,
                   [&c, edit](QDialog& dialog)
                   {
                       EXPECT_FALSE(edit->isVisible());
                       c.answer(dialog);
                   });
        EXPECT_EQ(confirmation.exec(), c.result) << c.what;
    }
}

TEST_F(DetailedReportDialogTest, ASentReportKeepsSendOfferedAndExitAsItWas)
{
    EnableMail();
    DetailedReportDialog& dialog = Dialog();
    ASSERT_TRUE(ButtonOf(dialog, 1005)->isEnabled());
    WhenDialog(129, [](QDialog& confirmation) { Click(confirmation, 1); });
    Click(dialog, 1005);
    EXPECT_EQ(MailRuns(), 1);
    EXPECT_TRUE(ButtonOf(dialog, 1005)->isEnabled()) << "the player may have closed the mail unsent";
    EXPECT_EQ(ButtonOf(dialog, 1)->text().toStdString(), "E&xit");
    WhenDialog(129, [](QDialog& confirmation) { Click(confirmation, 1); });
    Click(dialog, 1005);
    EXPECT_EQ(MailRuns(), 2) << "and sends again";

    WriteWinIni("[MAIL]\nMAPI=0\n");
    EXPECT_FALSE(ButtonOf(Dialog(), 1005)->isEnabled()) << "without mail Send is disabled from the start";
}
