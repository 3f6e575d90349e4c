/*
 * Creates the part of a normalized file name before its last '/', parents included; a name without
 * a folder part is left alone, and an error while creating is dropped.
 */
#include "WriteFolder.h"

#include "Paths.h"

#include <filesystem>
#include <string>
#include <system_error>

void NGantrovaExtension::MakeFolderOf(const char* file)
{
    const std::string name = NWin32::NormalizeName(file);
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return;
    const std::string folder = name.substr(0, slash);
    if (NWin32::DirectoryExists(folder))
        return;
    std::error_code ignored;
    std::filesystem::create_directories(NWin32::ResolveWritePath(folder, NWin32::EFileKind::Kept), ignored);
}
