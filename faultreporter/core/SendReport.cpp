/*
 * Sends the report as a mail attachment once the player has agreed. Nothing is built or written
 * before that consent; then the text is composed, written to a private folder and handed to the
 * mail program with a prepared subject and body. The folder belongs to the report object and is
 * used again by a later send, which overwrites the file.
 */
#include "ExceptionReport.h"

#include "MapiMailer.h"
#include "ReporterStrings.h"
#include "TempFiles.h"
#include "platform/win32/Messages.h"

#include <cstdio>

namespace
{
class CWaitCursorScope
{
public:
    explicit CWaitCursorScope(IReporterUi& ui) : m_ui(ui) { m_ui.BeginWaitCursor(); }
    ~CWaitCursorScope() { m_ui.EndWaitCursor(); }
    CWaitCursorScope(const CWaitCursorScope&) = delete;
    CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;

private:
    IReporterUi& m_ui;
};

// Leaves the wait cursor alone, since SendReport already holds it for the whole operation.
class CBusyNoteOnly
{
public:
    CBusyNoteOnly(IReporterUi& ui, UINT note, HWND owner) : m_ui(ui), m_note(note) { m_ui.ShowBusyNote(note, owner); }
    ~CBusyNoteOnly() { m_ui.HideBusyNote(m_note); }
    CBusyNoteOnly(const CBusyNoteOnly&) = delete;
    CBusyNoteOnly& operator=(const CBusyNoteOnly&) = delete;

private:
    IReporterUi& m_ui;
    UINT m_note;
};

bool WriteAttachment(const std::filesystem::path& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The close comes first so that the file is closed even after a short write.
    return std::fclose(file) == 0 && written;
}
} // namespace

bool ExceptionReport::SendReport(HWND owner)
{
    if (!Ui().ConfirmSend(owner))
        return false;
    const CWaitCursorScope waitCursor(Ui());
    const std::string body = std::string(ReporterString(IDS_DESCRIBE_PROBLEM)) + "\n\n\n\n\n";
    std::string report;
    // This begins and ends a wait cursor of its own inside the one above, so an IReporterUi has to
    // cope with nested pairs.
    BuildReportText(report, owner);

    // The mail program may read the attachment after the send has returned, so the file stays until the
    // report goes at the program's end.
    if (m_attachmentFolder.empty())
        m_attachmentFolder = NWin32::CreatePrivateTempFolder();
    const std::filesystem::path attachment = m_attachmentFolder / "lasterr.txt";
    // The folder is tested first: with an empty one the path would be a bare "lasterr.txt" in the
    // current directory.
    if (m_attachmentFolder.empty() || !WriteAttachment(attachment, report))
    {
        OutputDebugStringA("The report could not be written for the mail\n");
        return false;
    }

    // A mail program takes no message without a subject.
    std::string subject = TrimReportBlanks(m_dialogTitle);
    if (subject.empty())
        subject = kReporterDefaultTitle;
    const MapiMailer mailer;
    // Declared after the mailer, so the note is hidden before the library is unloaded.
    const CBusyNoteOnly note(Ui(), kBusyNoteSending, owner);
    return mailer.SendMail(RecipientAddress(), subject, body, owner, attachment.string());
}
