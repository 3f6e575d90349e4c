#pragma once

#include "FindFile.h"

#include <cstdint>
#include <string>
#include <vector>

// Lists the names that match a wildcard pattern: the entries of the mounted archives, sorted by name, when
// a container is mounted, otherwise the files of the folder on disk. It never combines both.
// Use: Begin, then, while the last call returned true, GetCurrent followed by Next.
class CFileFinder
{
public:
    CFileFinder() = default;
    virtual ~CFileFinder();

    CFileFinder(const CFileFinder&) = delete;
    CFileFinder& operator=(const CFileFinder&) = delete;

    // True when at least one name matches.
    bool Begin(const char* pattern);
    // Archive mode: the entry as the archive names it. Folder mode: the pattern's folder part followed by
    // the file name. Empty when there is no current name.
    std::string GetCurrent() const;
    // True when there is a further name.
    bool Next();
    void Reset();

private:
    std::vector<std::string> m_matches;
    std::string m_pattern;
    std::uint32_t m_cursor = 0;
    HANDLE m_search = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAA m_findData = {};
    bool m_archiveMode = false;
};
