#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An ini file held in memory and read by private-profile rules: "[Section]" headers and "Key=Value" lines,
// sections and keys matched without regard to case, ';' at the start of a line for a comment, blanks around
// names and values dropped. Bytes are kept as they are (Windows-1252 texts pass through untouched).
// The first section of a name and the first key of a name within it win, as with the Windows profile calls.
class CProfileFile
{
public:
    CProfileFile() = default;
    explicit CProfileFile(std::string_view text);

    // Reads a file through the path layer; empty when the file cannot be opened.
    static std::optional<CProfileFile> Load(std::string_view fileName);

    bool HasSection(std::string_view section) const;
    // The value with one pair of enclosing quotes (" or ') removed, as GetPrivateProfileString gives it.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    // The value as written after '=', blanks trimmed, quotes kept.
    std::optional<std::string> RawValue(std::string_view section, std::string_view key) const;
    std::vector<std::string> SectionNames() const;

private:
    struct SEntry
    {
        std::string key;
        std::string value;
    };
    struct SSection
    {
        std::string name;
        std::vector<SEntry> entries;
    };

    const SSection* FindSection(std::string_view section) const;

    std::vector<SSection> m_sections;
};
