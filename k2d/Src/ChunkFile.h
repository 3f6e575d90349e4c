#pragma once

#include "ChunkStream.h"
#include "Paths.h"

#include <cstdint>
#include <string>
#include <vector>

struct ArcFile;

namespace NK2dLib
{
// A "K2DFILE" container: read from the mounted archives through the application's container, written as
// a plain file. The 28-byte header holds the magic, the header size, the format version and 12 zero bytes.
class CChunkFile : public CChunkStream
{
public:
    static constexpr std::uint32_t kHeaderSize = 28;

    CChunkFile() = default;
    ~CChunkFile() override;

    // Mode 0 reads (a missing file, a short header or another magic: false, nothing kept open); mode 1
    // starts a file of the current version. A written file is kept in memory and replaces the one on disk only
    // whole, when it is closed: a full disk or a kill while writing leaves the older file as it was.
    bool Open(const char* path, int mode) override;
    void Close() override;
    // Closes a file open for writing and says whether every byte reached the disk (false for any other state).
    bool Finish();
    // Drops a file open for writing unwritten: what the disk holds stays.
    void Abandon();
    void Read(void* buffer, std::uint32_t count) override;
    void Write(const void* buffer, std::uint32_t count) override;

    const char* GetSourceName() const override { return m_readPath.c_str(); }

    bool IsOpen() const { return m_writing || m_readFile; }
    // The bytes a reader has not read yet (0 while nothing is open for reading), so that a count from the
    // file can be checked before it sizes anything.
    std::uint32_t Remaining() const;
    // What a file opened for writing is to the player (kept unless set): the path layer decides from it where
    // the file goes while the program's folder cannot be written.
    void SetWriteKind(NWin32::EFileKind kind) { m_writeKind = kind; }

private:
    std::vector<std::uint8_t> m_writeBytes;
    std::string m_writePath;
    std::string m_readPath;
    ArcFile* m_readFile = nullptr;
    std::uint32_t m_readPosition = 0;
    std::uint8_t m_writing = 0;
    NWin32::EFileKind m_writeKind = NWin32::EFileKind::Kept;
};
} // namespace NK2dLib
