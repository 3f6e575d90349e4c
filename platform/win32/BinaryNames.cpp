/*
 * Translates Windows library, program and export names into Linux ones by text alone, without
 * checking that such a file exists. Module and program names are normalized first, which makes '/'
 * the only separator to split at; then the usual extension is dropped and the parts are joined
 * again.
 */
#include "BinaryNames.h"

#include "Paths.h"

#include <system_error>

namespace NWin32
{
namespace
{
// The length test must come first: for a shorter s the subtraction would wrap around and substr
// would throw.
bool EndsWithNoCase(std::string_view s, std::string_view suffix)
{
    return s.size() >= suffix.size() && NamesEqual(s.substr(s.size() - suffix.size()), suffix);
}

// Splits a normalized name after its last '/'.
std::pair<std::string, std::string> SplitFolder(const std::string& name)
{
    // The slash stays with the folder, so callers can join the parts without adding one.
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos)
        return {std::string(), name};
    return {name.substr(0, slash + 1), name.substr(slash + 1)};
}
} // namespace

std::string LinuxModuleName(std::string_view systemName)
{
    auto [folder, file] = SplitFolder(NormalizeName(systemName));
    if (EndsWithNoCase(file, ".dll"))
        file.resize(file.size() - 4);
    return folder + "lib" + file + ".so";
}

std::string LinuxExportName(std::string_view systemName)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string name;
    for (const char c : systemName)
    {
        // A plain char may be negative, which would give a negative index into kHex.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_')
            name += c;
        else
        {
            name += '_';
            name += kHex[u >> 4];
            name += kHex[u & 15];
        }
    }
    return name;
}

std::string LinuxProgramName(std::string_view systemName)
{
    auto [folder, file] = SplitFolder(NormalizeName(systemName));
    if (EndsWithNoCase(file, ".exe"))
        file.resize(file.size() - 4);
    return folder + file;
}

std::filesystem::path ProgramDirectory()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without a readable link the current directory stands in.
    if (ec)
        return std::filesystem::current_path(ec);
    return self.parent_path();
}
} // namespace NWin32
