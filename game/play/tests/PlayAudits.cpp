/*
 * Collects the file opens reported by two observers, one at the Win32 layer and one at the
 * archive, in a single locked list, and picks out the failures that no rule excuses. The
 * constructor hooks both observers to Note, and the destructor sets them to empty functions
 * without putting back earlier ones. Failures copies the list and holds each failed open against
 * the whole of it, so a later successful open can excuse an earlier probe. Separately,
 * MissingControlLines filters a run's debugger output.
 */
#include "PlayAudits.h"

#include "Archiver.h"
#include "Paths.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace NPlay
{
namespace
{
// As the layers match names: without regard to case, '\' and '/' alike, "./" dropped.
std::string Normal(std::string_view name)
{
    std::string normal;
    for (std::size_t i = 0; i < name.size(); ++i)
    {
        // A dot counts as "./" at the start or after a slash, so "../" stays whole.
        // ".\Scripts\A.screen" becomes "scripts/a.screen".
        if (name[i] == '.' && i + 1 < name.size() && (name[i + 1] == '/' || name[i + 1] == '\\') &&
            (i == 0 || normal.empty() || normal.back() == '/'))
        {
            ++i;
            continue;
        }
        // The cast matters because tolower is undefined for negative char values.
        const char c = name[i] == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
        normal += c;
    }
    return normal;
}

bool EndsWith(const std::string& text, std::string_view end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool OpenedAs(const std::vector<SFileOpen>& opens, const std::string& normal)
{
    return std::any_of(opens.begin(), opens.end(),
                       [&normal](const SFileOpen& open) { return open.opened && Normal(open.name) == normal; });
}
} // namespace

CAssetAudit::CAssetAudit()
{
    NWin32::SetFileOpenObserver([this](const char* call, std::string_view name, bool opened)
                                { Note(call, name, opened); });
    NArchive::SetOpenObserver([this](const char* call, const std::string& name, bool opened)
                              { Note(call, name, opened); });
}

CAssetAudit::~CAssetAudit()
{
    // The observers hold this, so they go before the lock and the list are destroyed.
    NArchive::SetOpenObserver({});
    NWin32::SetFileOpenObserver({});
}

void CAssetAudit::Note(const char* call, std::string_view name, bool opened)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_opens.push_back({call, std::string(name), opened});
}

std::vector<SFileOpen> CAssetAudit::Opens() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_opens;
}

bool CAssetAudit::AllowedProbe(const SFileOpen& failed, const std::vector<SFileOpen>& opens)
{
    const std::string name = Normal(failed.name);
    // A failed "Town.screen" is excused once "scripts/town.screen" opened. A failure under
    // "scripts/" itself is not.
    if (EndsWith(name, ".screen") && name.rfind("scripts/", 0) != 0)
        return OpenedAs(opens, "scripts/" + name);
    // Both endings have four characters: "video/a.wmv" is excused by an opened "video/a.qvm". If
    // both failed, both are reported.
    for (const auto& [tried, twin] : {std::pair{".qvm", ".wmv"}, {".wmv", ".qvm"}})
        if (name.rfind("video/", 0) == 0 && EndsWith(name, tried))
            return OpenedAs(opens, name.substr(0, name.size() - 4) + twin);
    return false;
}

std::vector<std::string> CAssetAudit::Failures() const
{
    const std::vector<SFileOpen> opens = Opens();
    std::vector<std::string> failures;
    for (const SFileOpen& open : opens)
        if (!open.opened && !AllowedProbe(open, opens))
            failures.push_back(open.call + " \"" + open.name + "\" failed");
    return failures;
}

std::vector<std::string> MissingControlLines(const std::string& debugOutput)
{
    std::vector<std::string> found;
    std::istringstream lines(debugOutput);
    for (std::string line; std::getline(lines, line);)
    {
        const bool missing = line.find("): control ") != std::string::npos &&
                             (EndsWith(line, " missing") || line.find(" is not a ") != std::string::npos);
        if (missing)
            found.push_back(line);
    }
    return found;
}
} // namespace NPlay
