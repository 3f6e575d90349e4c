#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace NK2dLib
{
class CTexturePage;

// The map from part names (by their hash) to the page file that holds the part and its index there. The
// first entry for a hash wins; later ones are ignored, and entries are never removed.
class CPartMap
{
public:
    static constexpr std::size_t kPageNameSize = 512;

    struct SEntry
    {
        std::string pageFileName;
        std::uint32_t index = 0;
    };

    CPartMap() = default;
    virtual ~CPartMap() = default;

    CPartMap(const CPartMap&) = delete;
    CPartMap& operator=(const CPartMap&) = delete;

    // Reads a "partmap.007" file (the default "scripts\Partmap.007" for an empty name). False when it cannot
    // be opened, or when an entry runs past the file or names a page of 512 or more characters: the entries
    // before it stay, nothing is thrown.
    bool LoadPartMap(const char* fileName);
    // True when the part name's hash was not present and is now; the page name is cut to 511 characters.
    bool AddPart(const char* pageFileName, const char* partName, std::uint32_t index);
    // The shared page that holds the part, with one count for the caller (loaded when not registered yet), and
    // its index into index when given. A name the map lacks throws CPartMapperException with the name.
    CTexturePage* FindPart(CTexturePage*& page, const char* partName, std::uint32_t* index);

    const SEntry* Lookup(std::uint32_t hash) const;
    std::size_t GetSize() const { return m_entries.size(); }

private:
    std::map<std::uint32_t, SEntry> m_entries;
};
} // namespace NK2dLib
