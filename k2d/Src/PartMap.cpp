/*
 * Part names are resolved in two steps: their hash leads to a page file name and an index, and the
 * registry then supplies the shared page. Entries come from map files or from AddPart, and both
 * use an insertion that leaves an existing hash alone, so the order of loading decides which
 * source wins.
 */
#include "PartMap.h"

#include "ChunkFile.h"
#include "HashName.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "PartMapperException.h"
#include "TexturePage.h"
#include "VersionedFileException.h"

#include <vector>

namespace NK2dLib
{
bool CPartMap::LoadPartMap(const char* fileName)
{
    CChunkFile file;
    if (!file.Open(fileName && fileName[0] ? fileName : "scripts\\Partmap.007", CChunkStream::MODE_READ))
        return false;
    try
    {
        std::uint32_t count = 0;
        file >> count;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            std::uint32_t hash = 0;
            std::uint32_t length = 0;
            // The hash is stored as read, so FindPart reaches the entry only if it equals HashName
            // of the part name.
            file >> hash >> length;
            // The name field holds 511 characters; a longer name, or one the file cannot hold, ends the map.
            if (length >= kPageNameSize || length > file.Remaining())
                return false;
            std::vector<char> name(length);
            if (length > 0)
                file.Read(name.data(), length);
            std::uint32_t index = 0;
            file >> index;
            m_entries.emplace(hash, SEntry{std::string(name.data(), name.size()), index});
        }
    }
    catch (const CVersionedFileException&)
    {
        return false;
    }
    return true;
}

bool CPartMap::AddPart(const char* pageFileName, const char* partName, std::uint32_t index)
{
    std::string page = pageFileName ? pageFileName : "";
    if (page.size() > kPageNameSize - 1)
        page.resize(kPageNameSize - 1);
    return m_entries.emplace(HashName(partName), SEntry{page, index}).second;
}

const CPartMap::SEntry* CPartMap::Lookup(std::uint32_t hash) const
{
    const auto found = m_entries.find(hash);
    // The pointer outlives later insertions, because std::map does not move its nodes.
    return found == m_entries.end() ? nullptr : &found->second;
}

CTexturePage* CPartMap::FindPart(CTexturePage*& page, const char* partName, std::uint32_t* index)
{
    const SEntry* entry = Lookup(HashName(partName));
    if (!entry)
    {
        CPartMapperException missing;
        missing.partName = partName ? partName : "";
        throw missing;
    }
    // The index is written before the page is acquired, so it is set even when loading the page
    // throws. For an unknown part, neither output is touched.
    if (index)
        *index = entry->index;
    // Without a registry the result is a null page, not an exception.
    page = nullptr;
    if (g_pNamedObjectRegistry)
    {
        page = g_pNamedObjectRegistry->AcquireAs<CTexturePage>(entry->pageFileName.c_str(), 0);
    }
    return page;
}
} // namespace NK2dLib
