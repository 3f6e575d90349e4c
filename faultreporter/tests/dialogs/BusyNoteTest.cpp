/*
 * Checks the busy notes and the wait cursor that the player sees while the report dialog works, on
 * real Qt widgets. A click returns only when the work is over and the notes are gone, so the tests
 * look from inside: the launcher's action takes a snapshot at the moment the collector or the mail
 * program starts. The test compares the snapshots after the click, then checks that no note and no
 * override cursor is left.
 */
#include "DialogTestSupport.h"
#include "ExceptionReport.h"
#include "QtReporterUi.h"
#include "ReportDialog.h"

#include <QCursor>
#include <QLabel>
#include <QScreen>

#include <memory>

namespace
{
// What the player sees while the reporter works: the busy notes up, and the cursor.
struct SLookAround
{
    std::vector<std::string> notes;
    // This and centredOnOwner describe the last note visited, so they are definite only when notes
    // has a single entry.
    std::string noteText;
    bool waitCursor = false;
    bool centredOnOwner = false;
};

class BusyNoteTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        EnableMail();
        m_folder.Write("GanException.txt", ReportFileText(SReportFields{}));
        // Built from the file's name, so the report file has to be written first.
        m_report = std::make_unique<ExceptionReport>("GanException.txt");
        m_report->SetUi(&m_ui);
        m_dialog = std::make_unique<ReportDialog>(*m_report);
        // The dialog is placed and shown before any click, because a note's position is measured
        // against its frame on the screen.
        m_dialog->move(200, 150);
        m_dialog->show();
        // Runs inside the start, while the reporter is still busy. A second start of the same kind
        // would overwrite the first snapshot.
        AnswerCollectorAndMail(0, [this](const NWin32::CProcessStart& start)
                               { (IsCollector(start) ? m_collecting : m_mailing) = LookAround(); });
    }

    SLookAround LookAround() const
    {
        SLookAround seen;
        for (QWidget* window : VisibleNotes())
        {
            seen.notes.push_back(window->objectName().toStdString());
            if (auto* text = window->findChild<QLabel*>())
                seen.noteText = text->text().toStdString();
            // Two pixels of slack take up the rounding when odd widths and heights are halved.
            seen.centredOnOwner =
                (window->frameGeometry().center() - m_dialog->frameGeometry().center()).manhattanLength() <= 2;
        }
        const QCursor* cursor = QGuiApplication::overrideCursor();
        seen.waitCursor = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
        return seen;
    }

    // Hidden windows are left out, so a note counts as gone whether it was deleted or only hidden.
    static std::vector<QWidget*> VisibleNotes()
    {
        std::vector<QWidget*> notes;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && (window->objectName() == "130" || window->objectName() == "131"))
                notes.push_back(window);
        return notes;
    }
    static bool NoteIsUp() { return !VisibleNotes().empty(); }

    // Members are destroyed in reverse order, so the dialog goes before the report it was made
    // from, and the report before the UI it was given. Keep this order.
    QtReporterUi m_ui;
    std::unique_ptr<ExceptionReport> m_report;
    std::unique_ptr<ReportDialog> m_dialog;
    SLookAround m_collecting;
    SLookAround m_mailing;
};
} // namespace

TEST_F(BusyNoteTest, TheComputerIsExaminedUnderNote130AndTheWaitCursor)
{
    // The answer has to be registered before the click, because dialog 133 opens and closes within
    // it.
    WhenDialog(133, [](QDialog& viewer) { Click(viewer, 1); });
    Click(*m_dialog, 1011);
    EXPECT_EQ(m_collecting.notes, std::vector<std::string>{"130"});
    EXPECT_EQ(m_collecting.noteText, "Please be patient as Information about your Computer is analysed and saved.");
    EXPECT_TRUE(m_collecting.centredOnOwner);
    EXPECT_TRUE(m_collecting.waitCursor);
    EXPECT_FALSE(NoteIsUp());
    // Qt keeps override cursors on a stack, so null shows that every wait cursor set during the
    // work was taken back.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(BusyNoteTest, TheMailIsPreparedUnderNote131)
{
    WhenDialog(129, [](QDialog& confirmation) { Click(confirmation, 1); });
    Click(*m_dialog, 1005);
    // Without a mail run m_mailing would keep its default values, and the checks on it would
    // describe no real moment.
    ASSERT_EQ(MailRuns(), 1);
    EXPECT_EQ(m_collecting.notes, std::vector<std::string>{"130"});
    EXPECT_TRUE(m_collecting.waitCursor);
    EXPECT_EQ(m_mailing.notes, std::vector<std::string>{"131"}) << "note 130 is gone once the text is assembled";
    EXPECT_EQ(m_mailing.noteText, "The Email is being prepared and sent.");
    EXPECT_TRUE(m_mailing.centredOnOwner);
    EXPECT_TRUE(m_mailing.waitCursor);
    EXPECT_FALSE(NoteIsUp());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(BusyNoteTest, ANoteWithoutAnOwnerStandsInTheMiddleOfTheScreen)
{
    m_ui.ShowBusyNote(130, nullptr);
    const std::vector<QWidget*> notes = VisibleNotes();
    ASSERT_EQ(notes.size(), 1u);
    QWidget* note = notes[0];
    EXPECT_EQ(note->objectName(), "130");
    EXPECT_FALSE(note->isModal());
    EXPECT_TRUE(note->windowFlags().testFlag(Qt::FramelessWindowHint)) << "a note has no caption";
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((note->frameGeometry().center() - screenCentre).manhattanLength(), 2);
    m_ui.HideBusyNote(130);
    EXPECT_FALSE(NoteIsUp());
    // Hiding a note that is already gone must do nothing.
    m_ui.HideBusyNote(130);
}
