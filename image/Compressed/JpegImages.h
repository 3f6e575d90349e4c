#pragma once

#include "CompressedImage.h"
#include "ImageException.h"
#include "JpegCodec.h"
#include "Pooled.h"
#include "Tag.h"

#include <cstdint>

class CBgr24Image;

// The images that keep their pixels as a JPEG stream and decode it whenever pixels are asked for. Their body
// is the quality, width, height and the coded bytes.
class CJpegImage : public CCompressedImage
{
public:
    static constexpr std::uint32_t kDefaultQuality = 80;
    // The quality of a stream taken over as it stands.
    static constexpr std::uint32_t kStreamQuality = 100;

    void Serialize(CBufferStream& stream, int writing) override;
    // The same kind shares its stream and quality; anything else is coded anew at quality 80.
    void Assign(CImageBase* source) override;

    std::uint32_t Quality() const { return m_quality; }
    // The quality an image of this kind takes from a template: that of one of the two other JPEG-coded kinds,
    // else 80.
    std::uint32_t QualityFrom(const CImageBase* templateImage) const;

protected:
    using CCompressedImage::CCompressedImage;

    // Codes the picture into this image's stream at the quality.
    virtual void Code(CImageBase& source, std::uint32_t quality) = 0;
    void Share(const CJpegImage& source);
    void SetStream(CBuffer* stream, std::uint32_t width, std::uint32_t height, std::uint32_t quality);

    template <class T> static T* ConvertOf(CImageBase* source, std::uint32_t quality)
    {
        if (source == nullptr)
            NVyr::ThrowImageError(NVyr::kErrorNullPointer);
        CRef<T> image(new T());
        CJpegImage& made = *image;
        if (NVyr::SameTag(source->Tag(), image->Tag()))
            made.Share(static_cast<CJpegImage&>(*source));
        else
            made.Code(*source, quality);
        return image.Detach();
    }
    template <class T> static T* ConvertLikeOf(CImageBase* source, CImageBase* templateImage)
    {
        CRef<T> probe(new T());
        return ConvertOf<T>(source, probe->QualityFrom(templateImage));
    }

private:
    std::uint32_t m_quality = kDefaultQuality;
};

// One three-channel (YCbCr) stream.
class CJpg24Image final : public CJpegImage
{
    VYR_POOLED
public:
    CJpg24Image();
    static CJpg24Image* ConvertFrom(CImageBase* source, std::uint32_t quality);
    static CJpg24Image* ConvertLike(CImageBase* source, CImageBase* templateImage);
    // Over a JPEG stream that it shares, quality 100; code 3 when the stream's parameters cannot be read.
    static CJpg24Image* OverStream(CBuffer* stream);
    static CImageBase* CreateEmpty();
    static CImageBase* CreateFromSource(CImageBase* source, CImageBase* templateImage);

    int AlphaKind() const override { return NVyr::kAlphaNone; }
    void WriteToBgra32(CBgra32Image* target) override;
    // A new top-down 24-bit image of the standard pitch holding the decoded picture (counted).
    virtual CBgr24Image* ConvertToBgr24() const;
    // Decodes into an existing 24-bit image of the same size, first row first.
    virtual void WriteToBgr24(CBgr24Image* target) const;

    // The stream's own rows into a 24-bit or 32-bit target.
    static void DecodeStream(const CBuffer& stream, CImageBase& target);

protected:
    bool DataFits(std::uint32_t width, std::uint32_t height, const CBuffer& data) const override;
    void Code(CImageBase& source, std::uint32_t quality) override;
};

// One four-component stream of colour and alpha.
class CJpg32Image final : public CJpegImage
{
    VYR_POOLED
public:
    CJpg32Image();
    static CJpg32Image* ConvertFrom(CImageBase* source, std::uint32_t quality);
    static CJpg32Image* ConvertLike(CImageBase* source, CImageBase* templateImage);
    static CImageBase* CreateEmpty();
    static CImageBase* CreateFromSource(CImageBase* source, CImageBase* templateImage);

    int AlphaKind() const override { return NVyr::kAlphaGraded; }
    void WriteToBgra32(CBgra32Image* target) override;

protected:
    bool DataFits(std::uint32_t width, std::uint32_t height, const CBuffer& data) const override;
    void Code(CImageBase& source, std::uint32_t quality) override;
};

// A colour stream and a one-bit alpha mask: u32 n, the n bytes of the stream, then the mask's bits in SLD
// slices.
class CJpg24A1Image final : public CJpegImage
{
    VYR_POOLED
public:
    CJpg24A1Image();
    static CJpg24A1Image* ConvertFrom(CImageBase* source, std::uint32_t quality);
    static CJpg24A1Image* ConvertLike(CImageBase* source, CImageBase* templateImage);
    static CImageBase* CreateEmpty();
    static CImageBase* CreateFromSource(CImageBase* source, CImageBase* templateImage);

    int AlphaKind() const override { return NVyr::kAlphaOnOff; }
    void WriteToBgra32(CBgra32Image* target) override;

protected:
    bool DataFits(std::uint32_t width, std::uint32_t height, const CBuffer& data) const override;
    void Code(CImageBase& source, std::uint32_t quality) override;
};
