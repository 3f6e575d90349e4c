#pragma once

#include <QDialog>

// The confirmation before a report is mailed: "Send" accepts, "Cancel" rejects.
class SendReportDialog : public QDialog
{
public:
    explicit SendReportDialog(QWidget* owner = nullptr);
};
