#pragma once

#include "ChunkStream.h"

#include <cstdint>
#include <cstdio>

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
    // creates or truncates the file and writes a header of the current version.
    bool Open(const char* path, int mode) override;
    void Close() override;
    void Read(void* buffer, std::uint32_t count) override;
    void Write(const void* buffer, std::uint32_t count) override;

    bool IsOpen() const { return m_writeFile || m_readFile; }

private:
    std::FILE* m_writeFile = nullptr;
    ArcFile* m_readFile = nullptr;
    std::uint8_t m_writing = 0;
    std::uint8_t m_appending = 0;
};
} // namespace NK2dLib
