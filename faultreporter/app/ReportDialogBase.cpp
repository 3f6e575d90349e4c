#include "ReportDialogBase.h"

#include "DialogTemplate.h"
#include "ExceptionReport.h"
#include "HelpTarget.h"
#include "MapiMailer.h"
#include "ReporterWidgets.h"

#include <QPushButton>

ReportDialogBase::ReportDialogBase(ExceptionReport& report, const SDialogTemplate& dialogTemplate, QWidget* owner)
    : QDialog(owner), m_report(report)
{
    BuildDialog(*this, dialogTemplate);
    setWindowTitle(ReportLine(report.DialogTitle()));
    QPushButton* send = Button(IDC_SEND_REPORT);
    send->setEnabled(IsMailAvailable());
    connect(send, &QPushButton::clicked, this, [this] { OnSendReport(); });
    connect(Button(IDC_HELP), &QPushButton::clicked, this, [this] { OpenHelp(); });
}

bool ReportDialogBase::SendReport()
{
    QPushButton* send = Button(IDC_SEND_REPORT);
    send->setEnabled(false);
    const bool sent = m_report.SendReport(WindowHandleOf(this));
    // A sent report only means that the mail program took the message: whether the player then sent it from
    // there or closed it unsent, the desktop's mail command does not tell, so Send stays offered.
    send->setEnabled(true);
    return sent;
}

void ReportDialogBase::OpenHelp()
{
    OpenHelpTarget(m_report, WindowHandleOf(this));
}

QPushButton* ReportDialogBase::Button(int id)
{
    return DialogControl<QPushButton>(*this, id);
}
