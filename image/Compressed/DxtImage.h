#pragma once

#include "CompressedImage.h"
#include "ImageException.h"
#include "Pooled.h"
#include "Tag.h"

#include <cstdint>

class CBgra32Image;

namespace NVyr
{
// The data size of a DXT kind (1 to 5) for a picture: Wr × Hr / 2 bytes for DXT1, Wr × Hr for the others, the
// sides rounded up to multiples of 4; 0 for any other kind. Code 12 beyond 32 bits.
std::uint32_t DxtDataSize(int kind, std::uint32_t width, std::uint32_t height);
} // namespace NVyr

// A picture as blocks of 4 × 4 pixels in the DXT1, DXT3 or DXT5 layout, top block row first. The library
// decodes the blocks itself and encodes them through DirectDraw 4.
class CDxtImage : public CCompressedImage
{
public:
    void Assign(CImageBase* source) override;
    int AlphaKind() const override { return m_kind == 1 ? NVyr::kAlphaOnOff : NVyr::kAlphaGraded; }
    std::uint32_t TextureFormat(std::uint32_t flags) const override;
    // A top-down image of the picture whose pitch and rows cover whole blocks.
    CBgra32Image* ConvertToBgra32(void* place) override;
    void WriteToBgra32(CBgra32Image* target) override;
    // Copies the blocks into another image's data; code 5 when the two differ in size.
    virtual void CopyDataTo(CDxtImage* target);

    // A new image (counted) of that kind (1, 3 or 5) over a buffer that it shares; code 3 when the buffer is
    // smaller than the blocks.
    static CDxtImage* OverBuffer(int kind, CBuffer* data, std::uint32_t width, std::uint32_t height);

    int Kind() const { return m_kind; }
    std::uint32_t FourCC() const;
    // The tag of the SLD image that keeps this kind's blocks.
    const char* SldTag() const;
    // Encodes the picture into this image's existing data buffer.
    void Encode(CImageBase& source);

protected:
    CDxtImage(const char* tag, int kind) : CCompressedImage(tag), m_kind(kind) {}

    bool DataFits(std::uint32_t width, std::uint32_t height, const CBuffer& data) const override;
    // New data of the DXT size; code 6 for an empty picture.
    void AllocateData(std::uint32_t width, std::uint32_t height);
    void WrapMemory(std::uint32_t width, std::uint32_t height, void* data, std::uint32_t size);
    void Share(const CDxtImage& source);

    template <class T> static T* CreateOf(std::uint32_t width, std::uint32_t height)
    {
        CRef<T> image(new T());
        image->AllocateData(width, height);
        return image.Detach();
    }
    template <class T>
    static T* CreateOverMemoryOf(std::uint32_t width, std::uint32_t height, void* data, std::uint32_t size)
    {
        CRef<T> image(new T());
        image->WrapMemory(width, height, data, size);
        return image.Detach();
    }
    // The same kind shares the blocks; any other image is encoded.
    template <class T> static T* ConvertFromOf(CImageBase* source)
    {
        if (source == nullptr)
            NVyr::ThrowImageError(NVyr::kErrorNullPointer);
        CRef<T> image(new T());
        if (NVyr::SameTag(source->Tag(), image->Tag()))
            image->Share(*static_cast<CDxtImage*>(source));
        else
        {
            image->AllocateData(source->Width(), source->Height());
            image->Encode(*source);
        }
        return image.Detach();
    }

private:
    int m_kind;
};

#define VYR_DXT_CLASS(Class)                                                                                           \
    class Class final : public CDxtImage                                                                               \
    {                                                                                                                  \
        VYR_POOLED                                                                                                     \
    public:                                                                                                            \
        Class();                                                                                                       \
        static Class* Create(std::uint32_t width, std::uint32_t height);                                               \
        /* Code 9 when size is below the DXT size. */                                                                  \
        static Class* CreateOverMemory(std::uint32_t width, std::uint32_t height, void* data, std::uint32_t size);     \
        static Class* ConvertFrom(CImageBase* source);                                                                 \
        static CImageBase* CreateEmpty();                                                                              \
        static CImageBase* CreateFromSource(CImageBase* source, CImageBase* templateImage);                            \
    };

VYR_DXT_CLASS(CDxt1Image)
VYR_DXT_CLASS(CDxt3Image)
VYR_DXT_CLASS(CDxt5Image)

#undef VYR_DXT_CLASS
