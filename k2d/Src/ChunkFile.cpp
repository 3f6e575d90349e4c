/*
 * Reads and writes a container made of a 28-byte header and raw bytes. Open checks or builds the
 * header, after which Read and Write move bytes in order, with no seeking. Reading goes through an
 * archive handle, while writing gathers bytes in memory that Finish hands over in one piece. Close
 * finishes a pending write, so a caller that wants it dropped must call Abandon first.
 */
#include "ChunkFile.h"

#include "Application.h"
#include "Archiver.h"
#include "LibraryGlobals.h"
#include "Paths.h"
#include "SafeWrite.h"
#include "VersionedFileException.h"

#include <cstring>

namespace NK2dLib
{
namespace
{
const char kMagic[] = "K2DFILE";
// Seven letters are compared; the eighth byte, the terminator that Open writes along with them,
// may hold anything in a file being read.
constexpr std::size_t kMagicCompared = 7;
} // namespace

CChunkFile::~CChunkFile()
{
    CChunkFile::Close();
}

bool CChunkFile::Open(const char* path, int mode)
{
    Close();
    if (!path)
        return false;
    if (mode == MODE_READ)
    {
        ArcFile* file = arc_CreateFile(g_pApplication ? g_pApplication->GetArchive() : nullptr, path);
        if (!file)
            return false;
        unsigned char header[kHeaderSize];
        if (arc_Read(file, header, kHeaderSize) != kHeaderSize || std::memcmp(header, kMagic, kMagicCompared) != 0)
        {
            arc_ReleaseFile(file);
            return false;
        }
        m_readFile = file;
        m_readPath = path;
        m_readPosition = kHeaderSize;
        m_writing = 0;
        // Bytes 12 to 15, lowest first: 0D 00 00 00 gives version 13. The header size in bytes 8
        // to 11 is not checked.
        SetVersion(static_cast<std::uint32_t>(header[12]) | static_cast<std::uint32_t>(header[13]) << 8 |
                   static_cast<std::uint32_t>(header[14]) << 16 | static_cast<std::uint32_t>(header[15]) << 24);
        return true;
    }
    if (mode != MODE_WRITE)
        return false;
    unsigned char header[kHeaderSize] = {};
    std::memcpy(header, kMagic, sizeof kMagic);
    const std::uint32_t words[2] = {kHeaderSize, kCurrentVersion};
    for (int w = 0; w < 2; ++w)
        for (int b = 0; b < 4; ++b)
            header[8 + 4 * w + b] = static_cast<unsigned char>(words[w] >> (8 * b));
    m_writeBytes.assign(header, header + kHeaderSize);
    m_writePath = path;
    m_writing = 1;
    SetVersion(kCurrentVersion);
    return true;
}

bool CChunkFile::Finish()
{
    if (!m_writing)
        return false;
    m_writing = 0;
    const bool written = NWin32::WriteFileSafely(m_writePath, m_writeBytes.data(), m_writeBytes.size(), m_writeKind);
    // The path and the bytes must last until the write has returned, because Abandon empties both.
    Abandon();
    return written;
}

void CChunkFile::Abandon()
{
    m_writing = 0;
    m_writeBytes.clear();
    m_writeBytes.shrink_to_fit();
    m_writePath.clear();
}

void CChunkFile::Close()
{
    if (m_writing)
        Finish();
    if (m_readFile)
        arc_ReleaseFile(m_readFile);
    m_readFile = nullptr;
    m_readPath.clear();
}

void CChunkFile::Read(void* buffer, std::uint32_t count)
{
    if (!m_readFile)
        throw CExceptionFileNotOpen();
    const std::uint32_t read = arc_Read(m_readFile, buffer, count);
    // Counted before the length check, so that Remaining stays right even after a short read has
    // thrown.
    m_readPosition += read;
    if (read != count)
        throw CExceptionEof(m_readPath);
}

std::uint32_t CChunkFile::Remaining() const
{
    if (!m_readFile)
        return 0;
    const std::uint32_t length = arc_FileLength(m_readFile);
    return length > m_readPosition ? length - m_readPosition : 0;
}

void CChunkFile::Write(const void* buffer, std::uint32_t count)
{
    if (!m_writing)
        throw CExceptionFileNotOpen();
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    m_writeBytes.insert(m_writeBytes.end(), bytes, bytes + count);
}
} // namespace NK2dLib
