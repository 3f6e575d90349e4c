#pragma once

#include "ReporterUi.h"
#include "Win32Types.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// A crash report as the engine or the 2D library wrote it, read into its ten texts and its call stack.
class ExceptionReport
{
public:
    // The support address of the reporter when the report names none and the settings give none.
    static constexpr char kBuiltInSupportAddress[] = "support@vendral.invalid";
    // A report is a few kilobytes; of a larger file only this much is read.
    static constexpr std::size_t kMaxFileSize = 1024 * 1024;

    // Sets the defaults, reads the file when there is one and it opens, then the detailed flag. A file that
    // cannot be opened leaves the defaults.
    explicit ExceptionReport(const char* fileName = nullptr);
    // Removes the folder of the mailed report's attachment.
    ~ExceptionReport();
    ExceptionReport(const ExceptionReport&) = delete;
    ExceptionReport& operator=(const ExceptionReport&) = delete;

    const std::string& FileName() const { return m_fileName; }
    const std::string& DialogTitle() const { return m_dialogTitle; }
    const std::string& Module() const { return m_module; }
    const std::string& Source() const { return m_source; }
    const std::string& Error() const { return m_error; }
    const std::string& Description() const { return m_description; }
    const std::string& Info() const { return m_info; }
    const std::vector<std::string>& CallStack() const { return m_callStack; }
    const std::string& Mail() const { return m_mail; }
    const std::string& PlayWave() const { return m_playWave; }
    const std::string& Help() const { return m_help; }
    // The registry value "ShowDetailedExceptions" is 1.
    bool ShowDetailedExceptions() const { return m_showDetailed; }
    // The file held an "Exception" element: it is a crash report, not some other file.
    bool HeldExceptionElement() const { return m_heldException; }
    void NoteExceptionElement() { m_heldException = true; }
    // The address mail goes to without a usable Mail element.
    const std::string& SupportAddress() const { return m_supportAddress; }

    // The field an element of "Exception" is stored in (names without regard to case); null for
    // "CallStack" and for elements the report does not keep.
    std::string* Field(std::string_view elementName);
    std::vector<std::string>& CallStackEntries() { return m_callStack; }

    // Reads a report from memory as from its file.
    void Parse(const char* data, std::size_t size);

    // The dialogs' side; null restores the default, which shows nothing and confirms nothing. Not owned.
    void SetUi(IReporterUi* ui);

    // The report file's content, then the diagnostics between "<Dxdiag>\n" and "</Dxdiag>\n", appended to text
    // under busy note 130 and the wait cursor. Returns true.
    bool BuildReportText(std::string& text, HWND owner) const;
    // Asks the player for a file and writes the text there; without a text, builds one first. True when
    // written.
    bool SaveReportText(HWND owner, const std::string* text) const;
    // Mails the report after the player's confirmation, the report text attached; true when sent.
    bool SendReport(HWND owner);
    // The Mail text when it is one plain address, else the support address.
    std::string RecipientAddress() const;

private:
    IReporterUi& Ui() const;
    void ReadFile();
    void ReadSettings();

    std::string m_fileName;
    std::string m_dialogTitle;
    std::string m_module = "Unknown";
    std::string m_source;
    std::string m_error;
    std::string m_description;
    std::string m_info;
    std::vector<std::string> m_callStack;
    std::string m_mail;
    std::string m_playWave;
    std::string m_help;
    bool m_showDetailed = false;
    bool m_heldException = false;
    std::string m_supportAddress = kBuiltInSupportAddress;
    IReporterUi* m_ui = nullptr;
    // Holds the attachment of a mailed report, which the mail program may still read after the send.
    std::filesystem::path m_attachmentFolder;
};

// The text without its leading and trailing blanks and tabs: the writers indent every line of a report.
std::string TrimReportBlanks(std::string_view text);

// One address and nothing else: exactly one '@', no blank, separator, quote, bracket, '?', '&', '%' or
// control character, at most 254 characters. Anything else could add recipients or headers to the mail.
bool IsPlainMailAddress(std::string_view address);

// Appends the file's content up to its first zero byte (at most ExceptionReport::kMaxFileSize bytes of it),
// or "Unable to open ", the name and "\n".
void AppendFileContent(std::string& text, const std::string& fileName);
// Runs the diagnostics collector into a private folder and appends what it wrote, or
// "Unable to spawn DxDiag\n".
void RunDxDiag(std::string& text);
