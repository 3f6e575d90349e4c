/*
 * Shows the full report text in a read-only box and lets the player save it. The text is built
 * when the dialog is run, not when it is constructed, and is kept so that saving needs no second
 * collection.
 */
#include "ReportViewDialog.h"

#include "DialogTemplate.h"
#include "ExceptionReport.h"
#include "ReporterWidgets.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace
{
const SControlTemplate kReportViewControls[] = {
    {1004, EControlKind::ReadOnlyMultiLineEdit, "", 7, 7, 356, 188},
    {1006, EControlKind::Button, "&Save", 232, 204, 63, 14},
    {1, EControlKind::DefaultButton, "OK", 300, 204, 63, 14},
};
const SDialogTemplate kReportViewTemplate = {
    133, "Report", 370, 225, kReportViewControls, std::size(kReportViewControls)};
} // namespace

ReportViewDialog::ReportViewDialog(const ExceptionReport& report, QWidget* owner) : QDialog(owner), m_report(report)
{
    BuildDialog(*this, kReportViewTemplate);
    connect(DialogControl<QPushButton>(*this, 1006), &QPushButton::clicked, this, [this] { Save(); });
}

int ReportViewDialog::exec()
{
    BuildText();
    return QDialog::exec();
}

void ReportViewDialog::BuildText()
{
    // Building appends to m_text, so a second run of the same viewer would double the text without
    // this check.
    if (m_built)
        return;
    m_built = true;
    // The viewer is not on the screen yet: the busy note stands over its owner.
    m_report.BuildReportText(m_text, WindowHandleOf(parentWidget()));
    DialogControl<QPlainTextEdit>(*this, 1004)->setPlainText(ReportBlock(m_text));
}

void ReportViewDialog::Save()
{
    // Saves the kept bytes, not the edit control's content, whose line ends and encoding were
    // converted for display.
    m_report.SaveReportText(WindowHandleOf(this), &m_text);
}
