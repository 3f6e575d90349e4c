#pragma once

#include "Buffer.h"
#include "CountedRef.h"
#include "ImageBase.h"
#include "PixelConversion.h"

#include <cstdint>

// The stored rows of an image walked in picture order of another one: from the last stored row backwards
// when the two store their rows in different orders.
struct SRowWalk
{
    const std::uint8_t* first;
    std::int64_t step;

    const std::uint8_t* Row(std::uint32_t r) const { return first + step * std::int64_t(r); }
};

// A rectangle of a picture: left, top, right, bottom, the last two exclusive; row 0 is the picture's top.
struct SVyrRect
{
    std::uint32_t left;
    std::uint32_t top;
    std::uint32_t right;
    std::uint32_t bottom;
};

// The plain pixel images: a row-major pixel buffer, its pitch and its row order. Images share buffers by
// reference (sub-images, same-format conversions, images read from a stream), so a write through one is
// seen by all. Images the library allocates are top-down with rows rounded up to a multiple of 8 bytes.
class CPixelImage : public CImageBase
{
public:
    void Serialize(CBufferStream& stream, int writing) override;
    void ReleasePixels() override;
    // A new allocated 32-bit image holding the picture; the 32-bit image itself gives a view instead.
    CBgra32Image* ConvertToBgra32(void* place) override;
    void WriteToBgra32(CBgra32Image* target) override;

    virtual std::uint32_t Pitch() const { return m_pitch; }
    // Not 0 when the first stored row is the picture's bottom row.
    virtual int BottomUp() const { return m_bottomUp; }
    // Zeroes the whole buffer view, row padding included.
    virtual void Clear();
    // Copies the pixels into an image of the same class and size.
    virtual void CopyInto(CPixelImage* target);
    // A new image of the same class (counted) that views the rectangle and shares its pixels.
    virtual CPixelImage* SubImage(const SVyrRect& rect);
    virtual const std::uint8_t* Data() const;
    // Null when the buffer is read-only.
    virtual std::uint8_t* WritableData() const;

    std::uint32_t BytesPerPixel() const { return m_bytesPerPixel; }
    CBuffer* Pixels() const { return m_pixels.Get(); }
    NPixel::EFormat Format() const { return m_format; }

    // The rows of this image as a target with the given row order reads them.
    SRowWalk RowsFor(int targetBottomUp) const;

    // The pitch an allocated image of that width gets: its row bytes rounded up to a multiple of 8.
    static std::uint32_t DefaultPitch(std::uint32_t width, std::uint32_t bytesPerPixel);
    // A new empty image of the class of that pixel format (not counted).
    static CPixelImage* NewOfFormat(NPixel::EFormat format);
    // A new image (counted) of that format over the buffer, which it shares; code 3 when the rows do not
    // fit the buffer.
    static CPixelImage* OverBuffer(NPixel::EFormat format, CBuffer* pixels, std::uint32_t width, std::uint32_t height,
                                   std::uint32_t pitch, int bottomUp);

protected:
    CPixelImage(const char* tag, NPixel::EFormat format);

    template <class T> static T* CreateOf(std::uint32_t width, std::uint32_t height)
    {
        CRef<T> image(new T());
        image->Allocate(width, height, DefaultPitch(width, image->m_bytesPerPixel));
        return image.Detach();
    }
    template <class T>
    static T* CreateWithPitchOf(std::uint32_t width, std::uint32_t height, std::uint32_t pitch, int badPitchCode)
    {
        CRef<T> image(new T());
        image->CheckPitch(width, pitch, badPitchCode);
        image->Allocate(width, height, pitch);
        return image.Detach();
    }
    template <class T>
    static T* CreateOverMemoryOf(std::uint32_t width, std::uint32_t height, std::uint32_t pitch, int bottomUp,
                                 void* memory, std::uint32_t size)
    {
        CRef<T> image(new T());
        image->WrapMemory(width, height, pitch, bottomUp, memory, size);
        return image.Detach();
    }
    // The source's buffer, pitch and row order, with its size.
    template <class T> static T* ShareOf(const CPixelImage& source)
    {
        CRef<T> image(new T());
        image->ShareFrom(source);
        return image.Detach();
    }
    // An allocated image of the source's size holding its pixels converted from the source's format.
    template <class T> static T* ConvertedOf(const CPixelImage& source, int ditherMode)
    {
        CRef<T> image = CRef<T>::Adopt(CreateOf<T>(source.Width(), source.Height()));
        image->ConvertFromPixels(source, ditherMode);
        return image.Detach();
    }

    void CheckPitch(std::uint32_t width, std::uint32_t pitch, int badPitchCode) const;
    void Allocate(std::uint32_t width, std::uint32_t height, std::uint32_t pitch);
    void WrapMemory(std::uint32_t width, std::uint32_t height, std::uint32_t pitch, int bottomUp, void* memory,
                    std::uint32_t size);
    void ShareFrom(const CPixelImage& source);

    // The pixels, for reading or writing; code 14 when there are none (or none to write).
    const std::uint8_t* RequirePixels() const;
    std::uint8_t* RequireWritable() const;
    // Assign's rule: nothing for this image itself, code 14 for null, code 5 for another size; then the
    // source's 32-bit form converted in with the dither mode.
    void AssignChecked(CImageBase* source, int ditherMode);
    template <class T> static T* ConvertedVia32Of(CImageBase& source, int ditherMode);
    // The source itself when it is 32-bit, else a new 32-bit copy of it.
    static CRef<CPixelImage> WideOf(CImageBase& source);
    // Converts a same-size plain image into this one, honouring both row orders.
    void ConvertFromPixels(const CPixelImage& source, int ditherMode);

private:
    CRef<CBuffer> m_pixels;
    std::uint32_t m_bytesPerPixel;
    std::uint32_t m_pitch = 0;
    int m_bottomUp = 0;
    NPixel::EFormat m_format;
};

// Any other kind: its 32-bit form, then the row converter with the same dither mode.
template <class T> T* CPixelImage::ConvertedVia32Of(CImageBase& source, int ditherMode)
{
    const CRef<CPixelImage> wide = WideOf(source);
    return ConvertedOf<T>(*wide, ditherMode);
}
