/*
 * Puts together the text of a report and saves it to a file the player picks. The text is the
 * crash file's content followed by a Dxdiag element with the output of a separate collector
 * program, which is run to its end and writes into a private temporary folder. A part that cannot
 * be had leaves a line saying so in the text, so the rest is still delivered. The notes, the
 * cursor, the folder and the current directory are each held by a scope object that undoes its
 * change on every way out.
 */
#include "ExceptionReport.h"

#include "BinaryNames.h"
#include "Directory.h"
#include "Launcher.h"
#include "Paths.h"
#include "Registry.h"
#include "SaveFileChooser.h"
#include "TempFiles.h"
#include "platform/win32/Messages.h"

#include <cstdio>
#include <cstring>
#include <system_error>

namespace
{
const char kDiagnosticsFile[] = "gandiag.txt";

// The busy note and the wait cursor last exactly as long as the work, a throw included.
class CBusyNoteScope
{
public:
    CBusyNoteScope(IReporterUi& ui, UINT note, HWND owner) : m_ui(ui), m_note(note)
    {
        m_ui.ShowBusyNote(m_note, owner);
        m_ui.BeginWaitCursor();
    }
    // Undoes the constructor's steps in reverse order.
    ~CBusyNoteScope()
    {
        m_ui.EndWaitCursor();
        m_ui.HideBusyNote(m_note);
    }
    CBusyNoteScope(const CBusyNoteScope&) = delete;
    CBusyNoteScope& operator=(const CBusyNoteScope&) = delete;

private:
    IReporterUi& m_ui;
    UINT m_note;
};

// Removes a private folder with its content when the work is done, whichever way it ends.
class CPrivateFolderScope
{
public:
    CPrivateFolderScope() : m_path(NWin32::CreatePrivateTempFolder()) {}
    ~CPrivateFolderScope()
    {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    CPrivateFolderScope(const CPrivateFolderScope&) = delete;
    CPrivateFolderScope& operator=(const CPrivateFolderScope&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The collector named by the system's settings, else ours beside the reporter; never one found by name in
// the current folder.
std::string DiagnosticsTool()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\DXDIAG.EXE", 0,
                      KEY_READ, &key) == ERROR_SUCCESS)
    {
        char path[MAX_PATH] = {};
        // One byte is held back because a registry string may be stored without its terminator;
        // the zeroed array then still ends the text. A longer value makes the query fail, and the
        // reporter's own collector is used.
        DWORD size = sizeof path - 1;
        DWORD type = 0;
        const LONG result = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(path), &size);
        RegCloseKey(key);
        if (result == ERROR_SUCCESS && type == REG_SZ && path[0] != '\0')
            return path;
    }
    return (NWin32::ProgramDirectory() / "GanDiag").string();
}

class CCurrentDirectoryKeeper
{
public:
    CCurrentDirectoryKeeper()
    {
        const DWORD length = GetCurrentDirectoryA(sizeof m_folder, m_folder);
        // A length of 0 is a failure, and one of 4096 or more is the size needed, not a stored
        // path; in both cases the destructor leaves the directory alone.
        m_kept = length > 0 && length < sizeof m_folder;
    }
    ~CCurrentDirectoryKeeper()
    {
        if (m_kept)
            SetCurrentDirectoryA(m_folder);
    }
    CCurrentDirectoryKeeper(const CCurrentDirectoryKeeper&) = delete;
    CCurrentDirectoryKeeper& operator=(const CCurrentDirectoryKeeper&) = delete;

private:
    char m_folder[4096] = {};
    bool m_kept = false;
};
} // namespace

void AppendFileContent(std::string& text, const std::string& fileName)
{
    std::FILE* file = NWin32::OpenFile(fileName, "rb");
    if (file == nullptr)
    {
        text += "Unable to open " + fileName + "\n";
        return;
    }
    // One byte more than the limit is asked for, so that a file of exactly kMaxFileSize bytes can
    // be told from a larger one; the extra byte is cut off below.
    std::string bytes(ExceptionReport::kMaxFileSize + 1, '\0');
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    if (got > ExceptionReport::kMaxFileSize)
        OutputDebugStringA(("The file " + fileName + " is larger than 1 MiB; only its first 1 MiB is read\n").c_str());
    bytes.resize(std::min(got, ExceptionReport::kMaxFileSize));
    // The content ends at its first zero byte: a file holding "ab", a zero and "cd" adds only
    // "ab".
    text.append(bytes.data(), std::min(bytes.size(), std::strlen(bytes.c_str())));
}

void RunDxDiag(std::string& text)
{
    // Must outlive the reading of the output below, as its destructor deletes the file with the
    // folder.
    const CPrivateFolderScope folder;
    if (folder.Path().empty())
    {
        OutputDebugStringA("No private folder for the diagnostics could be made\n");
        text += "Unable to spawn DxDiag\n";
        return;
    }
    const std::string output = (folder.Path() / kDiagnosticsFile).string();
    NWin32::CProcessStart start;
    start.program = DiagnosticsTool();
    // The first argument is the program itself, as a started program expects; the output file is
    // the only real one.
    start.arguments = {start.program, output};
    start.wait = true;
    start.searchPath = false;
    const NWin32::CProcessResult result = NWin32::StartProcess(start);
    // The output is read only after a complete run that ended with 0, so a partly written file
    // never gets into the report.
    if (result.started && result.finished && result.exitCode == 0)
        AppendFileContent(text, output);
    else
        text += "Unable to spawn DxDiag\n";
}

// The result is true even when the file or the diagnostics could not be read; such a failure shows
// only in the text. Content is appended, so a caller wanting the report alone passes an empty
// string.
bool ExceptionReport::BuildReportText(std::string& text, HWND owner) const
{
    const CBusyNoteScope busy(Ui(), kBusyNoteAnalysing, owner);
    AppendFileContent(text, m_fileName);
    text += "<Dxdiag>\n";
    RunDxDiag(text);
    text += "</Dxdiag>\n";
    return true;
}

bool ExceptionReport::SaveReportText(HWND owner, const std::string* text) const
{
    std::string built;
    if (text == nullptr)
    {
        BuildReportText(built, owner);
        // The built string is declared at function level because this pointer is used until the
        // file is written.
        text = &built;
    }
    // The save dialog can change the process's current directory; this puts it back on return,
    // whether the player saved or cancelled.
    const CCurrentDirectoryKeeper keeper;
    char path[1024] = "lasterr.txt";
    OPENFILENAMEA chooser{};
    chooser.lStructSize = sizeof chooser;
    chooser.hwndOwner = owner;
    chooser.lpstrFilter = "*.txt";
    chooser.lpstrFile = path;
    chooser.nMaxFile = sizeof path;
    chooser.lpstrDefExt = "txt";
    // Cancelling ends here, without the error message that a failed write brings.
    if (!GetSaveFileNameA(&chooser))
        return false;
    path[sizeof path - 1] = '\0';
    std::FILE* file = NWin32::OpenFile(path, "wb");
    bool written = file != nullptr;
    if (file != nullptr)
    {
        written = std::fwrite(text->data(), 1, text->size(), file) == text->size();
        // Buffered data may reach the disk only on closing, so a failing close counts as a failed
        // save. The close stands first in the condition so that it also runs after a short write.
        written = std::fclose(file) == 0 && written;
    }
    // The player would believe the report saved.
    if (!written)
        MessageBoxA(owner, (std::string("The report could not be saved to ") + path + ".").c_str(), "Report",
                    MB_OK | MB_ICONERROR);
    return written;
}
