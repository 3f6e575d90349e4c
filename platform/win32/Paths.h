#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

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

bool FileExists(std::string_view name);
bool DirectoryExists(std::string_view name);

// fopen through the layer; the directories of a file created for writing must exist.
std::FILE* OpenFile(std::string_view name, const char* mode);
} // namespace NWin32
