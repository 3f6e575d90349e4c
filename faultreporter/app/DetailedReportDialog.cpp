/*
 * Fills a dialog laid out by a table with the fields of one exception report. The base class gets
 * the table, and the constructor then looks the controls up by their ids and sets their contents.
 * Saving is handed back to the report.
 */
#include "DetailedReportDialog.h"

#include "DialogTemplate.h"
#include "ExceptionReport.h"
#include "ReporterIcon.h"
#include "ReporterStrings.h"
#include "ReporterWidgets.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace
{
// The ids tie this table to the constructor, and the kind decides the widget class: a ReadOnlyEdit
// must be looked up as a QLineEdit and a ReadOnlyMultiLineEdit as a QPlainTextEdit, or the lookup
// gives null.
const SControlTemplate kDetailedReportControls[] = {
    {IDC_STATIC, EControlKind::Group, "Thrower", 7, 7, 314, 150},
    {IDC_STATIC, EControlKind::Static, "Source        :", 14, 21, 48, 10},
    {53, EControlKind::ReadOnlyEdit, "", 66, 19, 248, 12},
    {IDC_STATIC, EControlKind::Static, "Error            :", 14, 37, 48, 10},
    {1000, EControlKind::ReadOnlyEdit, "", 66, 35, 248, 12},
    {IDC_STATIC, EControlKind::Static, "Description  :", 14, 53, 48, 10},
    {1001, EControlKind::ReadOnlyEdit, "", 66, 51, 248, 12},
    {IDC_STATIC, EControlKind::Static, "Info             :", 14, 69, 48, 10},
    {1004, EControlKind::ReadOnlyMultiLineEdit, "", 66, 67, 248, 84},
    {IDC_STATIC, EControlKind::Group, "Caller Stack", 7, 162, 314, 40},
    {1002, EControlKind::DropDownList, "", 14, 178, 300, 14},
    {1006, EControlKind::Button, "Sa&ve", 7, 214, 60, 14},
    {IDC_HELP, EControlKind::Button, "&Help", 74, 214, 60, 14},
    {IDC_SEND_REPORT, EControlKind::Button, "&Send report", 188, 214, 63, 14},
    {1, EControlKind::DefaultButton, "E&xit", 258, 214, 63, 14},
};
const SDialogTemplate kDetailedReportTemplate = {132, kReporterDefaultTitle,   328,
                                                 237, kDetailedReportControls, std::size(kDetailedReportControls)};
} // namespace

DetailedReportDialog::DetailedReportDialog(ExceptionReport& report, QWidget* owner)
    : ReportDialogBase(report, kDetailedReportTemplate, owner)
{
    setWindowIcon(ReporterIcon());
    DialogControl<QLineEdit>(*this, 53)->setText(ReportLine(report.Source()));
    DialogControl<QLineEdit>(*this, 1000)->setText(ReportLine(report.Error()));
    DialogControl<QLineEdit>(*this, 1001)->setText(ReportLine(report.Description()));
    DialogControl<QPlainTextEdit>(*this, 1004)->setPlainText(ReportBlock(report.Info()));
    QComboBox* callStack = DialogControl<QComboBox>(*this, 1002);
    for (const std::string& entry : report.CallStack())
        callStack->addItem(ReportText(entry));
    // With no entries the index is -1, Qt's value for no selection.
    callStack->setCurrentIndex(callStack->count() > 0 ? 0 : -1);
    // Help text made up only of blanks counts as none, and the button stays disabled.
    Button(IDC_HELP)->setEnabled(!TrimReportBlanks(report.Help()).empty());
    // Passing this as the context ends the connection when the dialog is destroyed.
    connect(Button(1006), &QPushButton::clicked, this, [this] { Save(); });
}

void DetailedReportDialog::Save()
{
    // The dialog's own window handle goes along with the request.
    Report().SaveReportText(WindowHandleOf(this), nullptr);
}
