/*
 * Walks the names that fit a wildcard through one of two sources, which Begin chooses by whether
 * the application has an archive container. In archive mode Begin collects and sorts all the
 * matches at once, and a cursor moves over them; on disk it holds an open Windows search that Next
 * advances step by step. GetCurrent and Next branch on the mode Begin stored.
 */
#include "FileFinder.h"

#include "Application.h"
#include "Archiver.h"
#include "LibraryGlobals.h"
#include "PathMatch.h"

#include <algorithm>

CFileFinder::~CFileFinder()
{
    Reset();
}

bool CFileFinder::Begin(const char* pattern)
{
    Reset();
    m_pattern = pattern ? pattern : "";
    ArcContainer* container = NK2dLib::g_pApplication ? NK2dLib::g_pApplication->GetArchive() : nullptr;
    m_archiveMode = container != nullptr;
    if (m_archiveMode)
    {
        // Entries are named with '\'; a pattern written with '/' means the same folders.
        std::string spec = m_pattern;
        std::replace(spec.begin(), spec.end(), '/', '\\');
        ArcEnumeration* enumeration = arc_GetFirstFileStart(container);
        while (const char* name = arc_GetNextFileName(container, enumeration))
        {
            if (!PathMatchSpecA(name, spec.c_str()))
                continue;
            // Byte order; equal names keep their order of arrival.
            const std::string entry = name;
            // Inserting at the upper bound keeps the list sorted after each name, so no final sort
            // is needed.
            m_matches.insert(std::upper_bound(m_matches.begin(), m_matches.end(), entry), entry);
        }
        arc_GetFileNameEnd(container, enumeration);
        return !m_matches.empty();
    }
    // A successful call already fills in the first hit, so GetCurrent works before any Next.
    m_search = FindFirstFileA(m_pattern.c_str(), &m_findData);
    return m_search != INVALID_HANDLE_VALUE;
}

std::string CFileFinder::GetCurrent() const
{
    if (m_archiveMode)
        return m_cursor < m_matches.size() ? m_matches[m_cursor] : std::string();
    if (m_search == INVALID_HANDLE_VALUE)
        return std::string();
    // The folder as the pattern gives it, so that the name opens through the path layer as it stands.
    const std::size_t cut = m_pattern.find_last_of("\\/");
    // Windows returns the bare file name. The cut keeps the separator: "maps\*.dat" with the hit
    // "a.dat" gives "maps\a.dat".
    const std::string folder = cut == std::string::npos ? std::string() : m_pattern.substr(0, cut + 1);
    return folder + m_findData.cFileName;
}

bool CFileFinder::Next()
{
    if (m_archiveMode)
    {
        // The cursor stops at the end, so further calls keep returning false.
        if (m_cursor < m_matches.size())
            ++m_cursor;
        return m_cursor < m_matches.size();
    }
    if (m_search == INVALID_HANDLE_VALUE)
        return false;
    return FindNextFileA(m_search, &m_findData) != 0;
}

void CFileFinder::Reset()
{
    m_matches.clear();
    m_cursor = 0;
    if (m_search != INVALID_HANDLE_VALUE)
        FindClose(m_search);
    m_search = INVALID_HANDLE_VALUE;
    m_findData = {};
    m_archiveMode = false;
}
