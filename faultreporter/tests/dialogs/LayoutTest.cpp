/*
 * Puts the report program's dialogs on screen and checks where their controls ended up. The
 * fixture prepares a win.ini with mail on and a report file, and builds the report object from it.
 * The test creates six dialogs, runs the viewer once modally, then shows each in turn, comparing
 * its size with a fixed value and walking its controls recursively.
 */
#include "BusyNote.h"
#include "DetailedReportDialog.h"
#include "DialogTestSupport.h"
#include "ExceptionReport.h"
#include "ReportDialog.h"
#include "ReportViewDialog.h"
#include "SendReportDialog.h"

#include <QWidget>

#include <memory>

namespace
{
// The controls a template made: named by their ids. The toolkit's own parts of a control (scroll bars, viewports)
// carry names of its own or none.
bool IsTemplateControl(const QWidget& widget)
{
    // toInt accepts only a name that is a number throughout: "1009" counts as a control, while an
    // empty name or "qt_scrollarea_viewport" does not.
    bool isNumber = false;
    widget.objectName().toInt(&isNumber);
    return isNumber;
}

// Every control lies within its parent (the dialog or its group) and overlaps none of its siblings.
void ExpectLaidOut(QWidget& parent, const std::string& where)
{
    // Only direct children are gathered; a child without a numeric name is skipped together with
    // everything inside it.
    std::vector<QWidget*> controls;
    for (QObject* child : parent.children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget != nullptr && IsTemplateControl(*widget))
            controls.push_back(widget);
    for (std::size_t i = 0; i < controls.size(); ++i)
    {
        // geometry() is in the parent's coordinates, the same as parent.rect() and the places of
        // the siblings.
        const QRect place = controls[i]->geometry();
        const std::string name = where + "/" + controls[i]->objectName().toStdString();
        // QRect::intersects is false for a null rectangle, so a control shrunk to nothing would
        // slip through the overlap check.
        EXPECT_FALSE(place.isEmpty()) << name;
        EXPECT_TRUE(parent.rect().contains(place)) << name << " leaves its parent";
        // Starting after i compares each pair once: three controls give 0-1, 0-2 and 1-2.
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(place.intersects(controls[j]->geometry()))
                << name << " overlaps " << controls[j]->objectName().toStdString();
        // The name grows into a path on the way down, so that a failure tells in which group the
        // control lies.
        ExpectLaidOut(*controls[i], name);
    }
}

class LayoutTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        WriteWinIni("[MAIL]\nMAPI=1\n");
        SReportFields fields;
        fields.help = "https://example.org/help.html";
        fields.info = "Object not found: Ship_Fluyt\nin scene Havanna\nwhile loading the harbour";
        m_folder.Write("GanException.txt", ReportFileText(fields));
        m_report = std::make_unique<ExceptionReport>("GanException.txt");
    }

    std::unique_ptr<ExceptionReport> m_report;
};
} // namespace

TEST_F(LayoutTest, EveryDialogKeepsItsControlsApartAndInside)
{
    m_launcher.action = [](const NWin32::CProcessStart& start)
    {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the run is reported as ended with code 0.
        std::ofstream(start.arguments.at(1)) << "System: a test machine\nProcessor: 8 cores\n";
        return CReporterLauncher::Ended(0);
    };
    ReportDialog simple(*m_report);
    DetailedReportDialog detailed(*m_report);
    SendReportDialog confirmation;
    BusyNote analysing(130, nullptr);
    BusyNote sending(131, nullptr);
    ReportViewDialog viewer(*m_report);
    // Set up before exec, which does not return until the viewer closes; the accept() in the
    // callback is what ends it.
    WhenDialog(133,
               [](QDialog& shown)
               {
                   ExpectLaidOut(shown, "133");
                   SavePicture(shown, "133-report-viewer");
                   shown.accept();
               });
    viewer.exec();

    const struct
    {
        QDialog* dialog;
        const char* id;
        const char* picture;
        // The formula drops fractions: 410 x 278 units give 615 x 451, from 451.75.
        QSize size;
    } dialogs[] = {
        // Dialog units of 6 x 13 pixels: x * 6 / 4, y * 13 / 8.
        {&simple, "102", "102-report", {615, 451}},
        {&detailed, "132", "132-detailed-report", {492, 385}},
        {&confirmation, "129", "129-send-confirmation", {483, 224}},
        {&analysing, "130", "130-busy-analysing", {279, 152}},
        {&sending, "131", "131-busy-sending", {279, 81}},
        {&viewer, "133", "133-report-viewer-closed", {555, 365}},
    };
    for (const auto& entry : dialogs)
    {
        entry.dialog->show();
        // Lets the pending show and layout events run before sizes and places are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(entry.dialog->objectName(), entry.id);
        EXPECT_EQ(entry.dialog->size(), entry.size) << entry.id;
        ExpectLaidOut(*entry.dialog, entry.id);
        SavePicture(*entry.dialog, entry.picture);
        entry.dialog->hide();
    }
}
