#pragma once

#include "ReportDialogBase.h"

// The player's report dialog: which module failed, why a report helps, and Send, Show report, Help, Don't send.
class ReportDialog : public ReportDialogBase
{
public:
    explicit ReportDialog(ExceptionReport& report, QWidget* owner = nullptr);

private:
    // After a sent mail there is nothing left but to leave.
    void OnSendReport() override;
    void ShowReport();
};
