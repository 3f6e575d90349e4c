#pragma once

#include <cstdint>

struct ArcFile;

// Reads one file of the mounted archives (or, for a name they do not hold, of the disk) through the
// application's archive container.
class ArchiveFile
{
public:
    ArchiveFile() = default;
    // Gives back a file that was left open.
    virtual ~ArchiveFile();

    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // The archive library's file handle, null when the name cannot be opened. A file already open is
    // closed first.
    ArcFile* Open(const char* name);
    // 0 when no file is open.
    std::uint32_t GetLength();
    // The bytes read, 0 when no file is open.
    std::uint32_t Read(void* buffer, std::uint32_t count);
    void Close();

private:
    ArcFile* m_file = nullptr;
};
