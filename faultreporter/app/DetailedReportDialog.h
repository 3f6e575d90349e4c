#pragma once

#include "ReportDialogBase.h"

// The developers' report dialog: every field of the report, and Save, Help, Send and Exit.
class DetailedReportDialog : public ReportDialogBase
{
public:
    explicit DetailedReportDialog(ExceptionReport& report, QWidget* owner = nullptr);

private:
    void Save();
};
