/*
 * Splits ini text into sections of key and value pairs, kept in file order, and answers lookups by
 * scanning them from the front. Load reads the whole file through the path layer and passes the
 * text to the parsing constructor. Value builds on RawValue, which builds on FindSection. The
 * public lookups return copies, so a result outlives the object it came from.
 */
#include "ProfileFile.h"

#include "Paths.h"
#include "ProfileText.h"

#include <cstdio>

namespace
{
// The result is a view into the caller's bytes and is valid only as long as they are.
std::string_view Trim(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}
} // namespace

CProfileFile::CProfileFile(std::string_view text)
{
    SSection* current = nullptr;
    while (!text.empty())
    {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without '\n' leaves the text empty here, which ends the loop after that
        // line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

        line = Trim(line);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[')
        {
            line.remove_prefix(1);
            // Without a ']' the rest of the line is the name, so "[Video" opens "Video"; anything
            // after a ']' is ignored.
            const std::size_t close = line.find(']');
            m_sections.push_back(SSection{std::string(Trim(line.substr(0, close))), {}});
            // Growing the vector may move its elements, so the pointer is taken anew after each
            // push.
            current = &m_sections.back();
            continue;
        }
        // The first '=' splits the line: "a=b=c" is key "a" with value "b=c".
        const std::size_t eq = line.find('=');
        // Lines before the first section and lines without '=' name nothing that can be read.
        if (current == nullptr || eq == std::string_view::npos)
            continue;
        current->entries.push_back(
            SEntry{std::string(Trim(line.substr(0, eq))), std::string(Trim(line.substr(eq + 1)))});
    }
}

std::optional<CProfileFile> CProfileFile::Load(std::string_view fileName)
{
    // A settings file that is not there holds no values, so every read gives its default; no open is tried.
    if (!NWin32::FileExists(fileName))
        return std::nullopt;
    std::FILE* file = NWin32::OpenFile(fileName, "rb");
    if (file == nullptr)
        return std::nullopt;
    std::string text;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    // fread returns 0 at the end and on an error alike; only ferror tells them apart, and it must
    // be asked before fclose. A half-read file counts as none.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return std::nullopt;
    return CProfileFile(text);
}

// A repeated section is stored twice but only its first block is found, so keys in the later one
// are not reached.
const CProfileFile::SSection* CProfileFile::FindSection(std::string_view section) const
{
    const std::string_view wanted = Trim(section);
    for (const SSection& s : m_sections)
        if (NWin32::ProfileNamesEqual(s.name, wanted))
            return &s;
    return nullptr;
}

bool CProfileFile::HasSection(std::string_view section) const
{
    return FindSection(section) != nullptr;
}

std::optional<std::string> CProfileFile::RawValue(std::string_view section, std::string_view key) const
{
    const SSection* s = FindSection(section);
    if (s == nullptr)
        return std::nullopt;
    const std::string_view wanted = Trim(key);
    // "Key=" gives an empty string, which differs from the empty optional of a missing key.
    for (const SEntry& e : s->entries)
        if (NWin32::ProfileNamesEqual(e.key, wanted))
            return e.value;
    return std::nullopt;
}

std::optional<std::string> CProfileFile::Value(std::string_view section, std::string_view key) const
{
    std::optional<std::string> value = RawValue(section, key);
    // The length test keeps a lone quote from being both ends of a pair. Blanks inside the quotes
    // survive, since trimming came before.
    if (value && value->size() >= 2 && (value->front() == '"' || value->front() == '\'') &&
        value->back() == value->front())
        *value = value->substr(1, value->size() - 2);
    return value;
}

std::vector<std::string> CProfileFile::SectionNames() const
{
    std::vector<std::string> names;
    for (const SSection& s : m_sections)
        names.push_back(s.name);
    return names;
}
