/*
 * Builds the confirmation dialog from a control template, then fills in its headline and the
 * description of what is sent. The constructor connects no buttons itself, so the answers of Send
 * and Cancel rest on BuildDialog and the template.
 */
#include "SendReportDialog.h"

#include "DialogTemplate.h"
#include "ReporterStrings.h"
#include "ReporterWidgets.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>

namespace
{
// Controls 1013 and 1014 start empty because the constructor fills them from the string table,
// finding them by these ids.
const SControlTemplate kSendReportControls[] = {
    {1013, EControlKind::Static, "", 7, 7, 308, 12},       {1014, EControlKind::Static, "", 7, 22, 308, 88},
    {4, EControlKind::Button, "Edit", 7, 117, 50, 14},     {1, EControlKind::DefaultButton, "Send", 196, 117, 56, 14},
    {2, EControlKind::Button, "Cancel", 259, 117, 56, 14},
};
const SDialogTemplate kSendReportTemplate = {129, "Send Report",       322,
                                             138, kSendReportControls, std::size(kSendReportControls)};
} // namespace

SendReportDialog::SendReportDialog(QWidget* owner) : QDialog(owner)
{
    BuildDialog(*this, kSendReportTemplate);
    QLabel* headline = DialogControl<QLabel>(*this, 1013);
    headline->setText(ReporterText(IDS_REPORTING_DETAILS));
    // font() gives the current font to copy, so the bold version takes effect only once it is set
    // back.
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    DialogControl<QLabel>(*this, 1014)->setText(ReporterText(IDS_DIAGNOSTICS_CONTENT));
    // The template keeps a button for editing the mail, hidden and disabled: the mail program edits it.
    QPushButton* edit = DialogControl<QPushButton>(*this, 4);
    edit->setEnabled(false);
    edit->setVisible(false);
}
