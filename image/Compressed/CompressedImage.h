#pragma once

#include "Buffer.h"
#include "CountedRef.h"
#include "ImageBase.h"

#include <cstdint>

// The images that keep their pixels encoded (DXT blocks, JPEG streams, SLD data) and decode them on demand.
// Their body is width, height, the data's byte count and the data, which a reader views where it lies.
class CCompressedImage : public CImageBase
{
public:
    void Serialize(CBufferStream& stream, int writing) override;
    void ReleasePixels() override;
    CBgra32Image* ConvertToBgra32(void* place) override { return ConvertByWriting(place); }
    virtual int IsCompressed() const { return 1; }

    CBuffer* Pixels() const { return m_pixels.Get(); }

protected:
    CCompressedImage(const char* tag) : CImageBase(0, 0, tag) {}

    // Whether a stored body's data is sound for its size; a refusal is code 3 and leaves the image as it was.
    virtual bool DataFits(std::uint32_t width, std::uint32_t height, const CBuffer& data) const = 0;
    // The encoded bytes, for reading; code 14 when they were released.
    const CBuffer& RequirePixels() const;
    void SetPixels(CBuffer* pixels, std::uint32_t width, std::uint32_t height);

    CRef<CBuffer> m_pixels;
};
