/*
 * Turns integers, strings and points into bytes and back on top of the stream's virtual Read and
 * Write. The integer operators share two templates that fix the byte order, and strings and points
 * are built from those operators. Nothing here catches an exception, so a failed Read or Write
 * ends the whole chain of operators.
 */
#include "ChunkStream.h"

#include "VersionedFileException.h"

#include <cstring>
#include <vector>

namespace NK2dLib
{
namespace
{
template <class T> void WriteLittleEndian(CChunkStream& stream, T value)
{
    unsigned char bytes[sizeof(T)];
    // Shifting an unsigned copy keeps the sign out of it: the 16-bit value -2 becomes FFFE and is
    // stored as FE FF.
    auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    stream.Write(bytes, sizeof(T));
}

template <class T> T ReadLittleEndian(CChunkStream& stream)
{
    unsigned char bytes[sizeof(T)];
    stream.Read(bytes, sizeof(T));
    std::make_unsigned_t<T> bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits = static_cast<std::make_unsigned_t<T>>(bits | (static_cast<std::make_unsigned_t<T>>(bytes[i]) << (8 * i)));
    return static_cast<T>(bits);
}
} // namespace

CChunkStream& operator<<(CChunkStream& stream, std::uint32_t value)
{
    WriteLittleEndian(stream, value);
    return stream;
}

CChunkStream& operator>>(CChunkStream& stream, std::uint32_t& value)
{
    value = ReadLittleEndian<std::uint32_t>(stream);
    return stream;
}

CChunkStream& operator<<(CChunkStream& stream, std::int32_t value)
{
    WriteLittleEndian(stream, value);
    return stream;
}

CChunkStream& operator>>(CChunkStream& stream, std::int32_t& value)
{
    value = ReadLittleEndian<std::int32_t>(stream);
    return stream;
}

CChunkStream& operator<<(CChunkStream& stream, std::uint16_t value)
{
    WriteLittleEndian(stream, value);
    return stream;
}

CChunkStream& operator>>(CChunkStream& stream, std::uint16_t& value)
{
    value = ReadLittleEndian<std::uint16_t>(stream);
    return stream;
}

CChunkStream& operator<<(CChunkStream& stream, std::int16_t value)
{
    WriteLittleEndian(stream, value);
    return stream;
}

CChunkStream& operator>>(CChunkStream& stream, std::int16_t& value)
{
    value = ReadLittleEndian<std::int16_t>(stream);
    return stream;
}

CChunkStream& operator<<(CChunkStream& stream, const char* text)
{
    // A null text is stored like an empty one, as a length of 0; "abc" becomes 03 00 00 00 61 62
    // 63.
    const std::uint32_t length = text ? static_cast<std::uint32_t>(std::strlen(text)) : 0;
    stream << length;
    if (length > 0)
        stream.Write(text, length);
    return stream;
}

CChunkStream& operator>>(CChunkStream& stream, SStringBuffer buffer)
{
    std::uint32_t length = 0;
    // The check after this read subtracts from the buffer size instead of adding to the length,
    // since FFFFFFFF + 1 would wrap to 0 and pass.
    stream >> length;
    // The length comes from the file: it must fit the caller's buffer with its terminator, or the string is
    // refused as a file that ends too soon would be.
    if (!buffer.data || buffer.size == 0 || length > buffer.size - 1)
        throw CExceptionEof(stream.GetSourceName());
    // Read into a buffer of its own first, so that a file ending inside the string leaves the
    // caller's text untouched.
    std::vector<char> text(length);
    if (length > 0)
    {
        stream.Read(text.data(), length);
        std::memcpy(buffer.data, text.data(), length);
    }
    buffer.data[length] = '\0';
    return stream;
}

CChunkStream& operator>>(CChunkStream& stream, CScreenPoint& point)
{
    // Both values must arrive before the caller's point changes.
    CScreenPoint read;
    stream >> read.x >> read.y;
    point = read;
    return stream;
}
} // namespace NK2dLib
