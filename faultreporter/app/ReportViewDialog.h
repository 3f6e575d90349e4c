#pragma once

#include <QDialog>

#include <string>

class ExceptionReport;

// The whole report text, as it is saved and mailed, to read and to save.
class ReportViewDialog : public QDialog
{
public:
    explicit ReportViewDialog(const ExceptionReport& report, QWidget* owner = nullptr);

    // Builds the report text on opening, once: the diagnostics run each time the viewer opens.
    int exec() override;
    const std::string& Text() const { return m_text; }

private:
    void BuildText();
    void Save();

    const ExceptionReport& m_report;
    std::string m_text;
    bool m_built = false;
};
