/*
 * Keeps a picture file's bytes and moves them between memory, streams and disk. Both ways in,
 * TakeFile and the reading half of Serialize, run the derived class's CheckFile before m_fileData
 * and the size are set, so the two agree. The reading helpers go through RequireFile, which throws
 * while no file is held.
 */
#include "FileResource.h"

#include "BufferStream.h"
#include "ImageException.h"
#include "image/Base/FileStream.h"

#include <cstring>

using namespace NVyr;

namespace NVyr
{
CBuffer* NewZeroedBuffer(std::uint64_t size)
{
    if (size > UINT32_MAX)
        ThrowImageError(kErrorOverflow);
    auto* buffer = new CDynamicBuffer(static_cast<std::uint32_t>(size));
    if (size != 0)
        std::memset(buffer->WritableData(), 0, size);
    return buffer;
}
} // namespace NVyr

void CFileResource::Serialize(CBufferStream& stream, int writing)
{
    if (writing)
    {
        // An empty resource throws here, before anything reaches the stream.
        RequireFile();
        CImageBase::Serialize(stream, 1);
        stream.WriteBlock(m_fileData.Get(), 0);
        return;
    }
    const std::uint32_t start = stream.Position();
    try
    {
        std::uint32_t width, height;
        ReadSize(stream, width, height);
        auto bytes = CRef<CBuffer>::Adopt(stream.ReadBlock(0));
        std::uint32_t fileWidth, fileHeight;
        CheckFile(*bytes, fileWidth, fileHeight);
        // The size stored in front of the block must match the one in the file's own header.
        if (fileWidth != width || fileHeight != height)
            ThrowImageError(kErrorFileFormat);
        m_fileData = std::move(bytes);
        SetSize(width, height);
    }
    catch (...)
    {
        stream.SetPosition(start);
        throw;
    }
}

void CFileResource::TakeFile(CBuffer* bytes)
{
    if (bytes == nullptr)
        ThrowImageError(kErrorNullPointer);
    std::uint32_t width, height;
    CheckFile(*bytes, width, height);
    m_fileData = bytes;
    SetSize(width, height);
}

const CBuffer& CFileResource::RequireFile() const
{
    if (!m_fileData)
        ThrowImageError(kErrorNullPointer);
    return *m_fileData;
}

CBuffer* CFileResource::FileFrom(std::uint32_t offset) const
{
    const CBuffer& file = RequireFile();
    // An offset equal to the size is allowed and gives an empty buffer.
    if (offset > file.Size())
        ThrowImageError(kErrorFileFormat);
    return new CSubBuffer(m_fileData.Get(), offset, file.Size() - offset);
}

void CFileResource::SaveFile(const char* name)
{
    const CBuffer& file = RequireFile();
    CFileStream stream;
    stream.Open(name, true);
    stream.Write(file.Data(), file.Size());
    stream.Close();
}
