#pragma once

// The audits of a scripted run: every file open it makes (through the Win32 layer's and the archive's open calls)
// and every missing-control line a screen writes on the debugger output.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace NPlay
{
struct SFileOpen
{
    std::string call;
    std::string name;
    bool opened = false;
};

// Records while it lives.
class CAssetAudit
{
public:
    CAssetAudit();
    ~CAssetAudit();
    CAssetAudit(const CAssetAudit&) = delete;
    CAssetAudit& operator=(const CAssetAudit&) = delete;

    std::vector<SFileOpen> Opens() const;
    // The failed opens that no rule allows, one line each.
    std::vector<std::string> Failures() const;

    // The probes made on purpose, each a rule over the whole record: a layout tried under its plain name before
    // its "scripts\" form that opened; a video tried in one form whose other form (".qvm", ".wmv") opened.
    static bool AllowedProbe(const SFileOpen& failed, const std::vector<SFileOpen>& opens);

private:
    void Note(const char* call, std::string_view name, bool opened);

    mutable std::mutex m_lock;
    std::vector<SFileOpen> m_opens;
};

// The lines of a screen that looked for a control its layout lacks or holds as another class.
std::vector<std::string> MissingControlLines(const std::string& debugOutput);
} // namespace NPlay
