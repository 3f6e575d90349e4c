#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The path layer: every file access of the system goes through here. '\' and '/' both separate,
// "./" is dropped, and each component is matched against the real directory without regard to case.
namespace NWin32
{
// "Data\\.\\StadtDaten.ini" -> "Data/StadtDaten.ini"; repeated separators collapse, a leading '/' stays.
std::string NormalizeName(std::string_view name);

// Case-insensitive ASCII comparison of two names, '\' and '/' alike.
bool NamesEqual(std::string_view a, std::string_view b);

// The real path for a name of the system. Components that exist on disk take their real spelling;
// the first one that does not ends the matching, and it and the rest stay as given (so files can be created).
std::filesystem::path ResolvePath(std::string_view name);

// The same below a folder of the file system (the current folder for an empty base). Where entries differ only
// in letter case, the one that holds the rest of the name is taken, the asked spelling first.
std::filesystem::path ResolveBelow(const std::filesystem::path& base, std::string_view name);
// Every existing folder that the name spells below the base, each spelling once (for listings).
std::vector<std::filesystem::path> FoldersBelow(const std::filesystem::path& base, std::string_view name);

bool FileExists(std::string_view name);
bool DirectoryExists(std::string_view name);

// What a written file is to the player: kept (saves, options, logs) or rebuildable from the game's own files
// (compiled fonts, texture pages and animations).
enum class EFileKind
{
    Kept,
    Rebuildable,
};

// fopen through the layer. A mode with 'w', 'a' or '+' writes: while the program's folder (the current folder)
// cannot be written, a relative name goes to the per-user folder of its kind, whose folders are made as
// needed; otherwise the directories of a kept file created for writing must exist, while those of a rebuildable
// one (compiled beside a description that may lie in an archive) are made. Reads of a relative name look
// in the per-user data folder, then the cache folder, then the program's folder.
std::FILE* OpenFile(std::string_view name, const char* mode, EFileKind kind = EFileKind::Kept);

// Hears every open of OpenFile and CreateFileA: the call's name, the name asked for and whether it opened; for
// audits of what a run reads and writes. An empty observer removes it.
using FileOpenObserver = std::function<void(const char* call, std::string_view name, bool opened)>;
void SetFileOpenObserver(FileOpenObserver observer);
void ReportFileOpen(const char* call, std::string_view name, bool opened);

// Where the writes of a kind go: $XDG_DATA_HOME/vendral (default ~/.local/share/vendral) for kept files,
// $XDG_CACHE_HOME/vendral (default ~/.cache/vendral) for rebuildable ones, while the program's folder cannot be
// written; an empty path while it can.
std::filesystem::path PerUserFolder(EFileKind kind);
// The real path a read of the name opens (see OpenFile), and the one a write of it creates; the latter makes the
// per-user folders it needs.
std::filesystem::path ResolveReadPath(std::string_view name);
std::filesystem::path ResolveWritePath(std::string_view name, EFileKind kind);
// The real path a deletion of the name removes: where a write of that kind would go, without making folders.
std::filesystem::path ResolveDeletePath(std::string_view name, EFileKind kind);
// For tests (root writes a read-only folder): replaces the test whether the program's folder can be written;
// an empty function restores the layer's own.
void SetProgramFolderWritableTest(std::function<bool()> test);
} // namespace NWin32
