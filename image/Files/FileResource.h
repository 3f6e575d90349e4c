#pragma once

#include "Buffer.h"
#include "CountedRef.h"
#include "ImageBase.h"

#include <cstdint>

// A picture file (BMP, TGA, JPEG) kept whole, byte for byte, and presented as an image. Its body is width,
// height and the file's bytes; a body read from a stream passes the same check as a file.
class CFileResource : public CImageBase
{
public:
    void Serialize(CBufferStream& stream, int writing) override;
    void ReleasePixels() override { m_fileData.Reset(); }
    CBgra32Image* ConvertToBgra32(void* place) override { return ConvertByWriting(place); }
    // Writes the file's bytes unchanged; code 1 when it cannot.
    virtual void SaveFile(const char* name);

    CBuffer* FileData() const { return m_fileData.Get(); }

protected:
    using CImageBase::CImageBase;

    // Checks the bytes as a file of this kind and gives the picture's size; code 3 when they are refused.
    virtual void CheckFile(const CBuffer& bytes, std::uint32_t& width, std::uint32_t& height) const = 0;
    // Checks the bytes and takes them.
    void TakeFile(CBuffer* bytes);
    const CBuffer& RequireFile() const;
    // The file's bytes from offset on, as a buffer of their own that keeps the file alive (counted).
    CBuffer* FileFrom(std::uint32_t offset) const;

    CRef<CBuffer> m_fileData;
};

namespace NVyr
{
// Little-endian fields of a file header.
inline std::uint32_t FileU16(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}
inline std::uint32_t FileU32(const std::uint8_t* p)
{
    return FileU16(p) | FileU16(p + 2) << 16;
}
inline void PutFileU16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v), p[1] = std::uint8_t(v >> 8);
}
inline void PutFileU32(std::uint8_t* p, std::uint32_t v)
{
    PutFileU16(p, v), PutFileU16(p + 2, v >> 16);
}
// A new zeroed buffer of that size (counted); code 12 past 32 bits.
CBuffer* NewZeroedBuffer(std::uint64_t size);
} // namespace NVyr
