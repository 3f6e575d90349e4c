/*
 * Decides whether a report's Help text may be opened, and hands it to the desktop's opener if so.
 * The trimmed text either passes unchanged as a web address or is resolved to a canonical path,
 * which must lie below the reporter's folder or the report's own. Opening begins with that
 * decision, and a refused target, a missing opener and a failed start all end in the same message
 * box.
 */
#include "HelpTarget.h"

#include "BinaryNames.h"
#include "ExceptionReport.h"
#include "Launcher.h"
#include "Paths.h"
#include "platform/win32/Messages.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace
{
bool HelpStartsWithNoCase(const std::string& text, std::string_view prefix)
{
    return text.size() >= prefix.size() && NWin32::NamesEqual(std::string_view(text).substr(0, prefix.size()), prefix);
}

// Both paths canonical: the file lies somewhere below the folder.
bool HelpFileIsInside(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    auto f = file.begin();
    // Whole components are compared, not characters: /opt/game does not hold /opt/gamedata/a.txt,
    // because "game" and "gamedata" differ.
    for (auto d = folder.begin(); d != folder.end(); ++d, ++f)
        if (f == file.end() || *d != *f)
            return false;
    return f != file.end();
}

// Gives an empty path when the folder cannot be resolved. The caller must skip it: an empty path
// has no components, so HelpFileIsInside would find every file inside it.
std::filesystem::path CanonicalFolder(const std::filesystem::path& folder)
{
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::canonical(folder, ec);
    return ec ? std::filesystem::path() : canonical;
}
} // namespace

std::optional<std::string> HelpTargetArgument(const ExceptionReport& report)
{
    const std::string text = TrimReportBlanks(report.Help());
    if (HelpStartsWithNoCase(text, "http://") || HelpStartsWithNoCase(text, "https://"))
        return text;
    if (text.empty())
        return std::nullopt;
    std::error_code ec;
    // The canonical path: a link out of the folders leads out of them, and a name beginning with '-' becomes
    // one beginning with '/', which no opener takes for an option.
    const std::filesystem::path file = std::filesystem::canonical(NWin32::ResolveReadPath(text), ec);
    if (ec || !std::filesystem::is_regular_file(file, ec))
        return std::nullopt;
    std::vector<std::filesystem::path> folders = {CanonicalFolder(NWin32::ProgramDirectory())};
    // A report read from memory has no file name and so no folder; only the program's folder
    // counts then.
    if (!report.FileName().empty())
        folders.push_back(
            CanonicalFolder(std::filesystem::absolute(NWin32::ResolveReadPath(report.FileName()), ec).parent_path()));
    for (const std::filesystem::path& folder : folders)
        if (!folder.empty() && HelpFileIsInside(file, folder))
            return file.string();
    return std::nullopt;
}

bool OpenHelpTarget(const ExceptionReport& report, HWND owner)
{
    const std::optional<std::string> argument = HelpTargetArgument(report);
    if (argument)
    {
        const std::filesystem::path opener = NWin32::FindProgramOnPath("xdg-open");
        if (opener.empty())
            OutputDebugStringA("Help: xdg-open was not found along PATH\n");
        else
        {
            NWin32::CProcessStart start;
            start.program = opener.string();
            // The list begins with the program's own name, as argv does. The target stays one
            // argument, so blanks in a path do not split it.
            start.arguments = {"xdg-open", *argument};
            start.wait = false;
            if (NWin32::StartProcess(start).started)
                return true;
        }
    }
    const std::string text = TrimReportBlanks(report.Help());
    MessageBoxA(owner, ("The help document cannot be opened." + (text.empty() ? "" : "\n\n" + text)).c_str(), "Help",
                MB_OK | MB_ICONWARNING);
    return false;
}
