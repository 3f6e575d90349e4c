/*
 * Stores and reads the encoded pixels of compressed images. Reading checks the data against its
 * size before the image changes, so a refused body leaves it intact.
 */
#include "CompressedImage.h"

#include "BufferStream.h"
#include "ImageException.h"

using namespace NVyr;

void CCompressedImage::Serialize(CBufferStream& stream, int writing)
{
    if (writing)
    {
        // Checked before the first byte is written, so released pixels leave no half-written body.
        RequirePixels();
        CImageBase::Serialize(stream, 1);
        stream.WriteBlock(m_pixels.Get(), 0);
        return;
    }
    const std::uint32_t start = stream.Position();
    try
    {
        std::uint32_t width, height;
        ReadSize(stream, width, height);
        auto data = CRef<CBuffer>::Adopt(stream.ReadBlock(0));
        if (!DataFits(width, height, *data))
            ThrowImageError(kErrorFileFormat);
        SetPixels(data.Get(), width, height);
    }
    catch (...)
    {
        // Puts the stream back where the body began before passing the error on.
        stream.SetPosition(start);
        throw;
    }
}

void CCompressedImage::ReleasePixels()
{
    m_pixels.Reset();
}

const CBuffer& CCompressedImage::RequirePixels() const
{
    if (!m_pixels)
        ThrowImageError(kErrorNullPointer);
    return *m_pixels;
}

void CCompressedImage::SetPixels(CBuffer* pixels, std::uint32_t width, std::uint32_t height)
{
    m_pixels = pixels;
    SetSize(width, height);
}
