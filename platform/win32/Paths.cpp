/*
 * Turns names in Windows spelling into paths on a file system that tells letter case apart, and
 * chooses between the program's folder and the per-user folders. A name is normalized, split into
 * parts and walked down from a base folder, comparing entries without regard to case. While the
 * current directory is writable everything relative stays there; otherwise writes go to a per-user
 * folder, and reads look in those folders before the program's. OpenFile picks the read or write
 * rule from its mode and tells the observer the outcome.
 */
#include "Paths.h"

#include <cstdlib>
#include <algorithm>
#include <mutex>
#include <optional>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace NWin32
{
namespace
{
// Folds byte by byte and only A to Z; other bytes, accented letters included, must be identical to
// match.
char Fold(char c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<char>(c - 'A' + 'a');
    return c == '\\' ? '/' : c;
}

std::vector<std::string> Components(std::string_view normalized)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= normalized.size())
    {
        std::size_t end = normalized.find('/', start);
        if (end == std::string_view::npos)
            end = normalized.size();
        // Empty pieces are dropped, so "a//b/" gives "a" and "b".
        if (end > start)
            parts.emplace_back(normalized.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}
} // namespace

// Gives the one form the walkers expect: "\Data\.\Maps\" becomes "/Data/Maps". A ".." is kept and
// left to the file system, and "." alone becomes an empty name.
std::string NormalizeName(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    const bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\');
    std::string unified(name);
    for (char& c : unified)
        if (c == '\\')
            c = '/';
    for (const std::string& part : Components(unified))
    {
        if (part == ".")
            continue;
        if (!out.empty())
            out.push_back('/');
        out += part;
    }
    // Added last, because the loop puts a slash only between parts and the split has lost the
    // leading one.
    if (absolute)
        out.insert(out.begin(), '/');
    return out;
}

bool NamesEqual(std::string_view a, std::string_view b)
{
    // Folding maps one byte to one byte, so names of different length cannot be equal.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i]))
            return false;
    return true;
}

namespace
{
// The entries of a folder that spell the name in another letter case, in byte order.
std::vector<std::string> OtherSpellings(const std::filesystem::path& dir, const std::string& part)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    {
        std::string entry = it->path().filename().string();
        // The exact spelling is left out because both callers try it themselves first.
        if (entry != part && NamesEqual(entry, part))
            found.push_back(std::move(entry));
    }
    // A directory is read in no fixed order; sorting makes the choice among spellings repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

// The parts from index on below dir. Where folders differ only in letter case ("Save" beside "save"), the one
// that holds the whole rest is taken, the asked spelling first; so every spelling of a name finds a file in
// whichever of them it lies, as on Windows, where they would be one folder. Without a match the rest stays as
// given from the first part that does not exist.
std::filesystem::path Walk(const std::filesystem::path& dir, const std::vector<std::string>& parts, std::size_t index,
                           bool machinePath, bool& exists)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (index == parts.size())
    {
        // An empty dir stands for the current directory. It is replaced only for the test, so a
        // relative name gives a relative path.
        exists = fs::exists(dir.empty() ? fs::path(".") : dir, ec);
        return dir;
    }
    const std::string& part = parts[index];
    // The parent has no other spellings to try, so it is stepped through without a search.
    if (part == "..")
        return Walk(dir / part, parts, index + 1, machinePath, exists);
    const fs::path here = dir.empty() ? fs::path(".") : dir;
    std::optional<fs::path> first;
    if (fs::exists(here / part, ec))
    {
        fs::path taken = Walk(dir / part, parts, index + 1, machinePath, exists);
        // A path of the machine's own is taken as spelled where it exists.
        if (exists || machinePath)
            return taken;
        // Kept as the answer in case no spelling holds the whole rest. With an empty "Save" beside
        // a "save" that holds a.txt, "Save/a.txt" fails here and the loop below finds
        // "save/a.txt"; if neither held it, "Save/a.txt" would be returned.
        first = std::move(taken);
    }
    for (const std::string& other : OtherSpellings(here, part))
    {
        fs::path taken = Walk(dir / other, parts, index + 1, machinePath, exists);
        if (exists)
            return taken;
        if (!first)
            first = std::move(taken);
    }
    exists = false;
    if (first)
        return *first;
    // No entry matches this part in any spelling, so the rest is appended as asked, which gives a
    // new file the caller's own spelling.
    fs::path rest = dir;
    for (std::size_t i = index; i < parts.size(); ++i)
        rest /= parts[i];
    return rest;
}

// Descends like Walk but does not stop at a match: each folder that fits the name is added, the
// asked spelling first and then the others in byte order. For "save" beside "Save", asking for
// "save" gives both, in that order.
void CollectFolders(const std::filesystem::path& dir, const std::vector<std::string>& parts, std::size_t index,
                    std::vector<std::filesystem::path>& folders)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path here = dir.empty() ? fs::path(".") : dir;
    if (index == parts.size())
    {
        if (fs::is_directory(here, ec))
            folders.push_back(here);
        return;
    }
    const std::string& part = parts[index];
    if (part == "..")
        return CollectFolders(dir / part, parts, index + 1, folders);
    if (fs::exists(here / part, ec))
        CollectFolders(dir / part, parts, index + 1, folders);
    for (const std::string& other : OtherSpellings(here, part))
        CollectFolders(dir / other, parts, index + 1, folders);
}
} // namespace

// An absolute name ignores base and starts at the root. The result need not exist; whether it does
// is not passed on, so callers test for themselves.
std::filesystem::path ResolveBelow(const std::filesystem::path& base, std::string_view name)
{
    const std::string normalized = NormalizeName(name);
    const bool absolute = !normalized.empty() && normalized[0] == '/';
    bool exists = false;
    return Walk(absolute ? std::filesystem::path("/") : base, Components(normalized), 0, absolute, exists);
}

// Gives an empty list when no spelling leads to a folder. An empty name gives base itself, if that
// is a folder.
std::vector<std::filesystem::path> FoldersBelow(const std::filesystem::path& base, std::string_view name)
{
    const std::string normalized = NormalizeName(name);
    const bool absolute = !normalized.empty() && normalized[0] == '/';
    std::vector<std::filesystem::path> folders;
    CollectFolders(absolute ? std::filesystem::path("/") : base, Components(normalized), 0, folders);
    return folders;
}

namespace
{
std::mutex g_writableTestLock;
std::function<bool()> g_writableTest;

bool ProgramFolderWritable()
{
    // The test is copied under the lock and run outside it, so it may take its time or call
    // SetProgramFolderWritableTest without a deadlock.
    std::function<bool()> test;
    {
        std::lock_guard<std::mutex> lock(g_writableTestLock);
        test = g_writableTest;
    }
    // Asked anew at each call, so the answer follows a change of directory or permissions.
    return test ? test() : ::access(".", W_OK) == 0;
}

bool IsRelative(std::string_view name)
{
    // An empty name is not relative, which keeps it out of the per-user folders.
    return !name.empty() && name[0] != '/' && name[0] != '\\';
}

// $VARIABLE/vendral when the variable holds an absolute path, else $HOME/fallback/vendral.
std::filesystem::path XdgFolder(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return std::filesystem::path(value) / "vendral";
    const char* home = std::getenv("HOME");
    // Without a HOME the root takes its place, giving for example "/.cache/vendral".
    return std::filesystem::path(home && home[0] ? home : "/") / fallback / "vendral";
}

bool IsWriteMode(const char* mode)
{
    // "r+" counts as writing because of its plus sign, while "r" and "rb" do not.
    for (const char* c = mode; c && *c; ++c)
        if (*c == 'w' || *c == 'a' || *c == '+')
            return true;
    return false;
}
} // namespace

std::filesystem::path ResolvePath(std::string_view name)
{
    return ResolveBelow(std::filesystem::path(), name);
}

std::filesystem::path PerUserFolder(EFileKind kind)
{
    // An empty path tells the callers that no per-user folder is in use and the program's own
    // applies.
    if (ProgramFolderWritable())
        return {};
    return kind == EFileKind::Kept ? XdgFolder("XDG_DATA_HOME", ".local/share") : XdgFolder("XDG_CACHE_HOME", ".cache");
}

std::filesystem::path ResolveReadPath(std::string_view name)
{
    if (IsRelative(name) && !ProgramFolderWritable())
    {
        // The order sets precedence: a kept file hides a rebuildable one of the same name, and
        // both hide the program's.
        for (EFileKind kind : {EFileKind::Kept, EFileKind::Rebuildable})
        {
            const std::filesystem::path folder = kind == EFileKind::Kept ? XdgFolder("XDG_DATA_HOME", ".local/share")
                                                                         : XdgFolder("XDG_CACHE_HOME", ".cache");
            std::error_code ec;
            // Without the folder nothing can be found in it, so the walk is spared.
            if (!std::filesystem::is_directory(folder, ec))
                continue;
            std::filesystem::path candidate = ResolveBelow(folder, name);
            if (std::filesystem::exists(candidate, ec))
                return candidate;
        }
    }
    // Also reached when no per-user folder has the file, so a name found nowhere resolves against
    // the program's folder.
    return ResolvePath(name);
}

std::filesystem::path ResolveWritePath(std::string_view name, EFileKind kind)
{
    if (!IsRelative(name))
        return ResolvePath(name);
    const std::filesystem::path folder = PerUserFolder(kind);
    std::error_code ec;
    if (folder.empty())
    {
        // The walk reuses an existing file in another letter case, so writing "save.dat" replaces
        // "Save.dat" and makes no twin.
        std::filesystem::path target = ResolvePath(name);
        // A compiled file goes beside its description, which may lie in an archive: its folder is made here too.
        if (kind == EFileKind::Rebuildable)
            std::filesystem::create_directories(target.parent_path(), ec);
        return target;
    }
    std::filesystem::path target = ResolveBelow(folder, name);
    // fopen creates a file but not its folders, and a fresh per-user folder lacks those the
    // program's has.
    std::filesystem::create_directories(target.parent_path(), ec);
    return target;
}

// Looks where ResolveWritePath would write but creates nothing. While a per-user folder is in use,
// the program's copy of a relative name is therefore never the one chosen.
std::filesystem::path ResolveDeletePath(std::string_view name, EFileKind kind)
{
    if (!IsRelative(name))
        return ResolvePath(name);
    const std::filesystem::path folder = PerUserFolder(kind);
    return folder.empty() ? ResolvePath(name) : ResolveBelow(folder, name);
}

void SetProgramFolderWritableTest(std::function<bool()> test)
{
    std::lock_guard<std::mutex> lock(g_writableTestLock);
    g_writableTest = std::move(test);
}

bool FileExists(std::string_view name)
{
    std::error_code ec;
    // Resolved by the read rule, so the answer concerns the same file that OpenFile would read.
    return std::filesystem::is_regular_file(ResolveReadPath(name), ec);
}

bool DirectoryExists(std::string_view name)
{
    std::error_code ec;
    return std::filesystem::is_directory(ResolveReadPath(name), ec);
}

std::FILE* OpenFile(std::string_view name, const char* mode, EFileKind kind)
{
    std::FILE* file = IsWriteMode(mode) ? std::fopen(ResolveWritePath(name, kind).c_str(), mode)
                                        : std::fopen(ResolveReadPath(name).c_str(), mode);
    // Failed opens are reported too, under the name as the caller gave it and not the resolved
    // path.
    ReportFileOpen("OpenFile", name, file != nullptr);
    return file;
}

namespace
{
std::mutex g_openObserverLock;
FileOpenObserver g_openObserver;
} // namespace

void SetFileOpenObserver(FileOpenObserver observer)
{
    std::lock_guard<std::mutex> lock(g_openObserverLock);
    g_openObserver = std::move(observer);
}

void ReportFileOpen(const char* call, std::string_view name, bool opened)
{
    // The observer runs with the lock held, so calls to it never overlap, and once
    // SetFileOpenObserver returns the old one is no longer running. In return it must not call
    // OpenFile or SetFileOpenObserver, which would wait for the same lock.
    std::lock_guard<std::mutex> lock(g_openObserverLock);
    if (g_openObserver)
        g_openObserver(call, name, opened);
}
} // namespace NWin32
