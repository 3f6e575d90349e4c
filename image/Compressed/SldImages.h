#pragma once

#include "BgraPalette.h"
#include "CompressedImage.h"
#include "Pal8Image.h"
#include "PixelConversion.h"
#include "Pooled.h"

#include <cstdint>

class CDxtImage;
class CPixelImage;

// The images that keep the data of a partner class compressed losslessly: the partner's bytes, rows from the
// top at its standard pitch, in SLD slices of 65536 bytes. Each use decompresses into a fresh partner image.
class CSldImage : public CCompressedImage
{
public:
    CBgra32Image* ConvertToBgra32(void* place) override;
    void WriteToBgra32(CBgra32Image* target) override;
    // A new partner image (counted) holding the decompressed data.
    virtual CImageBase* NewDecompressed() const = 0;

protected:
    using CCompressedImage::CCompressedImage;

    // The partner's byte count for a picture of that size.
    virtual std::uint64_t PartnerSize(std::uint32_t width, std::uint32_t height) const = 0;
    bool DataFits(std::uint32_t width, std::uint32_t height, const CBuffer& data) const override;
    // The decompressed bytes in a new buffer (counted).
    CBuffer* Decompressed() const;
    // Keeps the SLD slices of the bytes as this image's data.
    void Compress(const std::uint8_t* data, std::uint32_t size, std::uint32_t width, std::uint32_t height);
    void ShareData(const CSldImage& source)
    {
        SetPixels(&const_cast<CBuffer&>(source.RequirePixels()), source.Width(), source.Height());
    }
};

// DXT blocks of one kind.
class CSldDxtImage : public CSldImage
{
public:
    void Assign(CImageBase* source) override;
    int AlphaKind() const override { return m_kind == 1 ? NVyr::kAlphaOnOff : NVyr::kAlphaGraded; }
    std::uint32_t TextureFormat(std::uint32_t flags) const override;
    CImageBase* NewDecompressed() const override;
    // Decompresses straight into the partner's blocks; code 5 when their size differs.
    virtual void DecompressTo(CDxtImage* target) const;

    // The same kind shares its data; anything else is encoded as DXT of this kind first.
    void BuildFrom(CImageBase& source);

protected:
    CSldDxtImage(const char* tag, int kind) : CSldImage(tag), m_kind(kind) {}
    std::uint64_t PartnerSize(std::uint32_t width, std::uint32_t height) const override;

private:
    int m_kind;
};

// 16-bit pixels of one of the three high-colour formats.
class CSldHighColourImage : public CSldImage
{
public:
    void Assign(CImageBase* source) override;
    int AlphaKind() const override;
    // Always the partner's own format, whatever the flags.
    std::uint32_t TextureFormat(std::uint32_t flags) const override;
    CImageBase* NewDecompressed() const override;
    // Straight into a top-down partner of the standard pitch, else through a partner image and Assign.
    virtual void DecompressTo(CPixelImage* target) const;

    void BuildFrom(CImageBase& source, int ditherMode);

protected:
    CSldHighColourImage(const char* tag, NPixel::EFormat format) : CSldImage(tag), m_format(format) {}
    std::uint64_t PartnerSize(std::uint32_t width, std::uint32_t height) const override;

private:
    NPixel::EFormat m_format;
};

// 32-bit pixels, kept whole (mode 2) or as four channel arrays (mode 0), whichever compresses smaller.
class CSld32Image final : public CSldImage
{
    VYR_POOLED
public:
    static constexpr std::uint32_t kModeChannels = 0;
    static constexpr std::uint32_t kModeWhole = 2;

    CSld32Image();
    static CSld32Image* ConvertFrom(CImageBase* source);
    static CImageBase* CreateEmpty();
    static CImageBase* CreateFromSource(CImageBase* source, CImageBase* templateImage);

    void Serialize(CBufferStream& stream, int writing) override;
    void Assign(CImageBase* source) override;
    int AlphaKind() const override { return int(m_storedAlphaKind); }
    std::uint32_t TextureFormat(std::uint32_t flags) const override;
    CBgra32Image* ConvertToBgra32(void* place) override;
    void WriteToBgra32(CBgra32Image* target) override;
    CImageBase* NewDecompressed() const override;

    std::uint32_t Mode() const { return m_mode; }

protected:
    std::uint64_t PartnerSize(std::uint32_t width, std::uint32_t height) const override;

private:
    static std::uint64_t SizeInMode(std::uint32_t mode, std::uint32_t width, std::uint32_t height);
    void BuildFrom(CImageBase& source);

    std::uint32_t m_mode = kModeWhole;
    std::uint32_t m_storedAlphaKind = 0;
};

// Palette indices with a palette of their own, or (in a tiled image's tiles) the tiled image's.
class CSld8Image final : public CSldImage
{
    VYR_POOLED
public:
    CSld8Image();
    static CSld8Image* ConvertFrom(CImageBase* source);
    static CImageBase* CreateEmpty();
    static CImageBase* CreateFromSource(CImageBase* source, CImageBase* templateImage);

    void Serialize(CBufferStream& stream, int writing) override;
    // With the palette flag 1 the palette is neither written nor read.
    void SerializeWithFlags(CBufferStream& stream, int writing, std::uint32_t paletteFlags);
    void Assign(CImageBase* source) override;
    int IsPaletted() const override { return 1; }
    int AlphaKind() const override { return int(m_storedAlphaKind); }
    // While the image has no palette of its own the indices show grey.
    CPal8Image* NewDecompressed() const override;
    virtual void SetPalette(CBgraPalette* palette);
    virtual CBgraPalette* GetPalette() const;

    int NoOwnPalette() const { return m_noOwnPalette; }

protected:
    std::uint64_t PartnerSize(std::uint32_t width, std::uint32_t height) const override;

private:
    void BuildFrom(CImageBase& source);

    CBgraPalette m_palette;
    int m_noOwnPalette = 1;
    std::uint32_t m_storedAlphaKind = 0;
};

// The four channel arrays of a 32-bit picture, blue, green, red, alpha, each of height rows of ChannelPitch
// bytes. Internal to the 32-bit SLD image; no tag registers it.
class CSldChannelImage final : public CImageBase
{
public:
    CSldChannelImage();
    // Over the arrays in a buffer that it shares; code 3 when they do not fit it.
    static CSldChannelImage* OverBuffer(CBuffer* arrays, std::uint32_t width, std::uint32_t height,
                                        std::uint32_t channelPitch);
    // The arrays of a picture in a new zeroed buffer of (width rounded up to 8) × height × 4 bytes.
    static CSldChannelImage* Split(CBgra32Image& source, std::uint32_t channelPitch);

    void Serialize(CBufferStream& stream, int writing) override;
    void Assign(CImageBase* source) override;
    int AlphaKind() const override { return NVyr::kAlphaGraded; }
    void ReleasePixels() override { m_pixels.Reset(); }
    CBgra32Image* ConvertToBgra32(void* place) override { return ConvertByWriting(place); }
    void WriteToBgra32(CBgra32Image* target) override;

    CBuffer* Pixels() const { return m_pixels.Get(); }

private:
    CRef<CBuffer> m_pixels;
    std::uint32_t m_channelPitch = 0;
    int m_bottomUp = 0;
};

#define VYR_SLD_CLASS(Class, Base, ...)                                                                                \
    class Class final : public Base                                                                                    \
    {                                                                                                                  \
        VYR_POOLED                                                                                                     \
    public:                                                                                                            \
        Class();                                                                                                       \
        static Class* ConvertFrom(CImageBase* source __VA_ARGS__);                                                     \
        static CImageBase* CreateEmpty();                                                                              \
        static CImageBase* CreateFromSource(CImageBase* source, CImageBase* templateImage);                            \
    };

VYR_SLD_CLASS(CSldDxt1Image, CSldDxtImage)
VYR_SLD_CLASS(CSldDxt3Image, CSldDxtImage)
VYR_SLD_CLASS(CSldDxt5Image, CSldDxtImage)
VYR_SLD_CLASS(CSld565Image, CSldHighColourImage, , int ditherMode)
VYR_SLD_CLASS(CSld4444Image, CSldHighColourImage, , int ditherMode)
VYR_SLD_CLASS(CSld1555Image, CSldHighColourImage, , int ditherMode)

#undef VYR_SLD_CLASS
