#include "Paths.h"

#include <system_error>
#include <vector>

namespace NWin32
{
namespace
{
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
        if (end > start)
            parts.emplace_back(normalized.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}
} // namespace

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
    if (absolute)
        out.insert(out.begin(), '/');
    return out;
}

bool NamesEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i]))
            return false;
    return true;
}

std::filesystem::path ResolvePath(std::string_view name)
{
    namespace fs = std::filesystem;
    const std::string normalized = NormalizeName(name);
    fs::path result = (!normalized.empty() && normalized[0] == '/') ? fs::path("/") : fs::path();
    const std::vector<std::string> parts = Components(normalized);
    bool matching = true;
    for (const std::string& part : parts)
    {
        if (matching && part != "..")
        {
            const fs::path dir = result.empty() ? fs::path(".") : result;
            std::error_code ec;
            if (fs::exists(dir / part, ec))
            {
                result /= part;
                continue;
            }
            bool found = false;
            for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            {
                const std::string entry = it->path().filename().string();
                if (NamesEqual(entry, part))
                {
                    result /= entry;
                    found = true;
                    break;
                }
            }
            if (!found)
                matching = false;
            else
                continue;
        }
        result /= part;
    }
    return result;
}

bool FileExists(std::string_view name)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(ResolvePath(name), ec);
}

bool DirectoryExists(std::string_view name)
{
    std::error_code ec;
    return std::filesystem::is_directory(ResolvePath(name), ec);
}

std::FILE* OpenFile(std::string_view name, const char* mode)
{
    return std::fopen(ResolvePath(name).c_str(), mode);
}
} // namespace NWin32
