/*
 * Answers a wildcard search by taking the whole listing when the search starts and then handing
 * out one entry per call. FindFirstFileA collects the matching names into an SSearch on the heap,
 * whose address is the handle; FindNextFileA steps through that list and FindClose frees it. The
 * set of live searches is shared by the three calls under one mutex, and a handle is looked up
 * there before it is followed. Files made or removed later do not change a running search.
 */
#include "FindFile.h"

#include "PathMatch.h"
#include "Paths.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace
{
struct SFound
{
    std::string name;
    bool directory = false;
    std::uint64_t size = 0;
};

struct SSearch
{
    std::vector<SFound> found;
    // Index of the entry the next FindNextFileA gives; equal to found.size() once the list is used
    // up.
    std::size_t next = 0;
};

// Live searches, so that a stale or foreign handle is refused instead of followed.
std::mutex& SearchLock()
{
    static std::mutex lock;
    return lock;
}

std::set<SSearch*>& Searches()
{
    static std::set<SSearch*> searches;
    return searches;
}

void Fill(const SFound& found, WIN32_FIND_DATAA* data)
{
    // The zeroes also end cFileName, since the copy below brings no terminator. The name must be
    // shorter than that array, which FindFirstFileA sees to.
    std::memset(data, 0, sizeof *data);
    data->dwFileAttributes = found.directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    // A size of 5368709120 (0x140000000) becomes high 1 and low 0x40000000.
    data->nFileSizeHigh = static_cast<DWORD>(found.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(found.size);
    std::memcpy(data->cFileName, found.name.data(), found.name.size());
}

// The caller must hold SearchLock. The pointer is only compared here, so any value may be passed.
SSearch* Live(HANDLE find)
{
    auto* search = static_cast<SSearch*>(find);
    return Searches().count(search) ? search : nullptr;
}
} // namespace

HANDLE FindFirstFileA(LPCSTR fileName, WIN32_FIND_DATAA* data)
{
    if (!fileName || !data)
        return INVALID_HANDLE_VALUE;
    const std::string pattern = fileName;
    // "save\*.sav" is cut at 4 into the folder "save\" and the name pattern "*.sav".
    const std::size_t cut = pattern.find_last_of("\\/");
    const std::string folder = cut == std::string::npos ? std::string() : pattern.substr(0, cut + 1);
    std::string spec = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    // The matcher would insist on a dot here and miss a name such as "README".
    if (spec == "*.*")
        spec = "*";
    if (spec.empty())
        return INVALID_HANDLE_VALUE;

    namespace fs = std::filesystem;
    // A relative pattern lists the per-user folder's matches first, as the path layer's reads find those first;
    // a name in both is the per-user file's.
    // Folders that differ only in letter case are one folder on Windows: each is listed.
    std::vector<fs::path> directories;
    const bool relative = pattern[0] != '/' && pattern[0] != '\\';
    const auto add = [&directories, &folder](const fs::path& base)
    {
        if (folder.empty())
            directories.push_back(base.empty() ? fs::path(".") : base);
        else
            for (fs::path& found : NWin32::FoldersBelow(base, folder))
                directories.push_back(std::move(found));
    };
    if (const fs::path perUser = NWin32::PerUserFolder(NWin32::EFileKind::Kept); relative && !perUser.empty())
        add(perUser);
    add(fs::path());

    auto search = std::make_unique<SSearch>();
    for (const char* dot : {".", ".."})
        if (PathMatchSpecA(dot, spec.c_str()))
            search->found.push_back({dot, true, 0});
    const std::size_t dots = search->found.size();
    bool anyFolder = false;
    for (const fs::path& directory : directories)
    {
        std::error_code ec;
        if (!fs::is_directory(directory, ec))
            continue;
        anyFolder = true;
        // Fixed before this folder is read, so names are compared with those of earlier folders
        // only: "Save.dat" and "save.dat" in one folder are both listed.
        const std::size_t earlier = search->found.size();
        for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec))
        {
            SFound found;
            found.name = it->path().filename().string();
            if (found.name.size() >= sizeof data->cFileName || !PathMatchSpecA(found.name.c_str(), spec.c_str()))
                continue;
            bool listed = false;
            for (std::size_t i = dots; i < earlier && !listed; ++i)
                listed = NWin32::NamesEqual(search->found[i].name, found.name);
            if (listed)
                continue;
            std::error_code entryError;
            found.directory = it->is_directory(entryError);
            if (!found.directory)
            {
                const std::uintmax_t size = it->file_size(entryError);
                found.size = entryError ? 0 : size;
            }
            search->found.push_back(std::move(found));
        }
    }
    // Tested apart from the empty list, because "." and ".." match "*" even when no folder exists.
    if (!anyFolder)
        return INVALID_HANDLE_VALUE;
    if (search->found.empty())
        return INVALID_HANDLE_VALUE;

    Fill(search->found[0], data);
    search->next = 1;
    std::lock_guard<std::mutex> guard(SearchLock());
    // From here the search belongs to its handle, until FindClose deletes it.
    SSearch* handle = search.release();
    Searches().insert(handle);
    return handle;
}

BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data)
{
    std::lock_guard<std::mutex> guard(SearchLock());
    SSearch* search = Live(find);
    if (!search || !data || search->next >= search->found.size())
        return FALSE;
    Fill(search->found[search->next++], data);
    return TRUE;
}

BOOL FindClose(HANDLE find)
{
    std::lock_guard<std::mutex> guard(SearchLock());
    SSearch* search = Live(find);
    if (!search)
        return FALSE;
    // Removal and deletion share one lock, so another thread's FindNextFileA either finishes first
    // or no longer finds the search.
    Searches().erase(search);
    delete search;
    return TRUE;
}
