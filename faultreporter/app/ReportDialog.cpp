/*
 * Builds the simple report dialog from a control template and fills in its texts. The base class
 * lays out the template and connects Send and Help, so the constructor here only replaces texts
 * and connects the button that shows the report. A press on Send comes back through the overridden
 * OnSendReport.
 */
#include "ReportDialog.h"

#include "DialogTemplate.h"
#include "ExceptionReport.h"
#include "ReportViewDialog.h"
#include "ReporterStrings.h"
#include "ReporterWidgets.h"

#include <QLabel>
#include <QPushButton>

namespace
{
// The constructors look these controls up by id, so an id changed here must change there too. The
// "%s" texts are placeholders that the constructor overwrites.
const SControlTemplate kReportControls[] = {
    {1009, EControlKind::Static, "%s", 7, 7, 396, 30},
    {1015, EControlKind::Rule, "", 7, 40, 396, 2},
    {1010, EControlKind::Static, "%s", 7, 48, 396, 200},
    {IDC_HELP, EControlKind::Button, "&Help", 7, 257, 60, 14},
    {1011, EControlKind::Button, "S&how report", 74, 257, 70, 14},
    {IDC_SEND_REPORT, EControlKind::Button, "&Send report", 270, 257, 63, 14},
    {1, EControlKind::DefaultButton, "OK", 340, 257, 63, 14},
};
const SDialogTemplate kReportTemplate = {102, kReporterDefaultTitle, 410,
                                         278, kReportControls,       std::size(kReportControls)};
} // namespace

ReportDialog::ReportDialog(ExceptionReport& report, QWidget* owner) : ReportDialogBase(report, kReportTemplate, owner)
{
    // The message is the string with the module put in for its "%s".
    QString message = ReporterText(IDS_MODULE_CAUSED_ERROR);
    // This is a plain text replacement, not a format call, so a '%' in the module's name has no
    // effect.
    message.replace(QStringLiteral("%s"), ReportLine(report.Module()));
    DialogControl<QLabel>(*this, 1009)->setText(message);
    DialogControl<QLabel>(*this, 1010)
        ->setText(ReporterText(IDS_PRIVACY_WHY) + ReporterText(IDS_PRIVACY_HOW) + ReporterText(IDS_PRIVACY_CONFIRMED));
    Button(1)->setText(ReporterText(IDS_DONT_SEND));
    connect(Button(1011), &QPushButton::clicked, this, [this] { ShowReport(); });
}

void ReportDialog::OnSendReport()
{
    // A send that was cancelled or failed keeps the button's first text, and the player can try
    // again.
    if (SendReport())
        Button(1)->setText(ReporterText(IDS_EXIT));
}

void ReportDialog::ShowReport()
{
    // Each press makes a new viewer, so the report text is collected afresh every time.
    ReportViewDialog viewer(Report(), this);
    viewer.exec();
}
