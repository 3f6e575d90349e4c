#pragma once

#include "Resource.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct ArcContainer;

namespace NK2dLib
{
// Reader of ini and property files, shared by file name through NamedObjectRegistry. The whole file is
// mapped once through the application's archive container (loose files come through it as well) and its
// sections are indexed; queries are answered from that image.
// Sections and keys compare without regard to case; a section header is a line that begins with '['; a
// key is the text before a line's first '=', blanks around it ignored; lines that begin with ';' are comments.
class CIniReader : public CResource
{
public:
    CIniReader() = default;
    ~CIniReader() override;

    // Maps the file (a leading "./" or ".\" dropped); false when it cannot be mapped or is empty.
    bool Load(const char* name, std::uint32_t parameter) override;
    bool Reserved(std::uint32_t value) override;
    void Unload() override;

    // The value, or the default, cut to size - 1 characters; returns the length of what out holds.
    // A line's key is all of it before the first '=' and its value all after that '=', and only a line that
    // starts with '[' heads a section. Matching the key as a prefix would give "Font2" the value of "Font",
    // taking the value after the last '=' would cut every value that holds one, and a '[' inside a value
    // would start a section.
    std::uint32_t GetString(const char* section, const char* key, const char* defaultValue, char* out,
                            std::uint32_t size);
    // The value read as "%i" (0x hexadecimal, a leading 0 octal); the default when absent or not a number.
    std::int32_t GetInt(const char* section, const char* key, std::int32_t defaultValue);
    // Appends the section names (lower case, trimmed) that begin with the prefix regardless of case, in
    // ascending order; all of them for a null prefix.
    void ListSections(const char* prefix, std::vector<std::string>& list) const;
    // Copies the value into out (at most size - 1 characters); false when the section or key is absent.
    bool Lookup(const char* section, const char* key, char* out, std::uint32_t size) const;
    // The line (from 1) of the key in the section, for a report that sends the reader to it; 0 when absent.
    std::int32_t GetLineNumber(const char* section, const char* key) const;

    // The bytes of the mapped file: a description cannot list more entries than its file has bytes.
    std::uint32_t GetLength() const { return m_length > 0 ? static_cast<std::uint32_t>(m_length) : 0; }
    // The file name as it was mapped, and as it was asked for.
    const std::string& GetEntryName() const { return m_entryName; }
    const std::string& GetPath() const { return m_path; }

private:
    void BuildSectionIndex();
    // The offsets of the key's line, its '=' and the line's end.
    bool FindKey(const char* section, const char* key, std::int32_t& lineStart, std::int32_t& equals,
                 std::int32_t& lineEnd) const;

    std::string m_entryName;
    const char* m_text = nullptr;
    std::int32_t m_length = 0;
    // Offsets of a section's lines: from the end of its header line up to the next header (0: to the end).
    std::map<std::string, std::pair<std::int32_t, std::int32_t>> m_sections;
    std::string m_path;
    // The container the image came from, so that it goes back to the same one.
    ArcContainer* m_container = nullptr;
};

// The most entries one description may count (a page's parts, an animation's frames, a timer's times): far
// past anything a screen draws, while a damaged count would size gigabytes before a single entry is read.
constexpr std::int32_t kMaxDescribedEntries = 16384;

// Whether a count read from the description lies between 1 and what its file can hold.
inline bool IsDescribedCount(const CIniReader& reader, std::int32_t count)
{
    return count > 0 && count <= kMaxDescribedEntries && static_cast<std::uint32_t>(count) <= reader.GetLength();
}

// The shared reader of the file with one count for the caller (registered when absent); null when the file
// cannot be read or there is no registry.
CIniReader* AcquireIniReader(const char* name);
// Gives the caller's count back; the reader goes with the last one. Null is ignored.
void ReleaseIniReader(CIniReader* reader);
} // namespace NK2dLib
