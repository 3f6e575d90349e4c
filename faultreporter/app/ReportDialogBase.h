#pragma once

#include <QDialog>

class ExceptionReport;
class QPushButton;
struct SDialogTemplate;

// What the simple and the detailed report dialog share: the report's title as caption, Send and Help.
class ReportDialogBase : public QDialog
{
protected:
    ReportDialogBase(ExceptionReport& report, const SDialogTemplate& dialogTemplate, QWidget* owner);

    // Send disables itself while the mail is prepared and stays disabled once it went. True when sent.
    bool SendReport();
    // What the Send button does.
    virtual void OnSendReport() { SendReport(); }
    void OpenHelp();

    ExceptionReport& Report() const { return m_report; }
    QPushButton* Button(int id);

private:
    ExceptionReport& m_report;
};

// The controls both report dialogs have.
constexpr int IDC_SEND_REPORT = 1005;
constexpr int IDC_HELP = 1012;
