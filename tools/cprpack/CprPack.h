#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace NCprPack
{
// Packs every file below the folder into a new archive at the given path, replacing one that is there.
// Entry names are the paths below the folder with '/', in the system's 8-bit encoding (Windows-1252), in
// byte order; entries are deflated and carry one fixed time, so the same folder gives the same bytes.
// False with a message when the folder is missing, a name has no Windows-1252 form, or writing fails.
bool PackFolder(const std::filesystem::path& folder, const std::filesystem::path& archive, std::string& error,
                std::size_t* packed = nullptr);
} // namespace NCprPack
