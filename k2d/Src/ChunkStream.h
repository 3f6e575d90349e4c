#pragma once

#include "ScreenPoint.h"

#include <cstddef>
#include <cstdint>

namespace NK2dLib
{
// The stream of the library's "K2DFILE" containers. One format version covers a whole file; readers pick a
// record's layout by comparing it with the version at which that layout last changed.
class CChunkStream
{
public:
    static constexpr std::uint32_t kCurrentVersion = 13;

    enum EMode : int
    {
        MODE_READ = 0,
        MODE_WRITE = 1,
    };

    CChunkStream() = default;
    virtual ~CChunkStream() = default;

    CChunkStream(const CChunkStream&) = delete;
    CChunkStream& operator=(const CChunkStream&) = delete;

    virtual bool Open(const char* path, int mode) = 0;
    virtual void Close() = 0;
    // Both throw CExceptionFileNotOpen without a file for their direction and CExceptionEof when fewer
    // bytes than asked could be moved.
    virtual void Read(void* buffer, std::uint32_t count) = 0;
    virtual void Write(const void* buffer, std::uint32_t count) = 0;

    // The name of what is read, for the error of a file that ends too soon; empty when it has none.
    virtual const char* GetSourceName() const { return ""; }

    std::uint32_t GetVersion() const { return m_version; }
    void SetVersion(std::uint32_t version) { m_version = version; }

private:
    std::uint32_t m_version = kCurrentVersion;
};

// A caller's character buffer for a string read: a stored string that does not fit with its terminator
// throws CExceptionEof before anything is stored.
struct SStringBuffer
{
    char* data;
    std::uint32_t size;
};

// Little-endian values; each operator returns the stream so that calls chain.
CChunkStream& operator<<(CChunkStream& stream, std::uint32_t value);
CChunkStream& operator>>(CChunkStream& stream, std::uint32_t& value);
CChunkStream& operator<<(CChunkStream& stream, std::int32_t value);
CChunkStream& operator>>(CChunkStream& stream, std::int32_t& value);
CChunkStream& operator<<(CChunkStream& stream, std::uint16_t value);
CChunkStream& operator>>(CChunkStream& stream, std::uint16_t& value);
CChunkStream& operator<<(CChunkStream& stream, std::int16_t value);
CChunkStream& operator>>(CChunkStream& stream, std::int16_t& value);
// A 32-bit length, then the characters without a terminator.
CChunkStream& operator<<(CChunkStream& stream, const char* text);
CChunkStream& operator>>(CChunkStream& stream, SStringBuffer buffer);
template <std::size_t N> CChunkStream& operator>>(CChunkStream& stream, char (&buffer)[N])
{
    static_assert(N > 0 && N <= 0xFFFFFFFFu);
    return stream >> SStringBuffer{buffer, static_cast<std::uint32_t>(N)};
}
// x, then y.
CChunkStream& operator>>(CChunkStream& stream, CScreenPoint& point);
} // namespace NK2dLib
