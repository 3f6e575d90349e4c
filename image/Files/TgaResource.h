#pragma once

#include "FileResource.h"
#include "Pooled.h"

#include <cstdint>

class CPal8Image;

// A Truevision TGA file (types 1, 2, 9 and 10; 8-, 16-, 24- or 32-bit) kept whole. Uncompressed pixels are
// read through views over the file, run-length ones are decoded into a new image; writing makes an 8-bit
// colour-mapped file of a palettised picture, a 24-bit file of a 24-bit one and a 32-bit file of anything else.
class CTgaResource final : public CFileResource
{
    VYR_POOLED
public:
    static constexpr std::uint32_t kHeaderSize = 18;

    CTgaResource();

    static CTgaResource* FromFile(const char* name);
    static CTgaResource* FromMemory(const void* data, std::uint32_t size);
    // Over a buffer of the library that it shares.
    static CTgaResource* FromBuffer(CBuffer* bytes);
    static CTgaResource* FromImage(CImageBase* source);

    static CImageBase* CreateEmpty();
    static CImageBase* CreateFromSource(CImageBase* source, CImageBase* templateImage);

    void Assign(CImageBase* source) override;
    int IsPaletted() const override { return BitCount() == 8; }
    int AlphaKind() const override { return BitCount() == 32 ? NVyr::kAlphaGraded : NVyr::kAlphaNone; }
    void WriteToBgra32(CBgra32Image* target) override;
    virtual CPal8Image* ConvertToPal8() const;
    virtual std::uint32_t BitCount() const;

    std::uint32_t ColourMapLength() const;
    // Descriptor bit 5 clear: the first row in the file is the picture's bottom row.
    bool BottomRowFirst() const;

protected:
    void CheckFile(const CBuffer& bytes, std::uint32_t& width, std::uint32_t& height) const override;

private:
    // The pixels as an image: a view over the file or a decoded copy (counted).
    CImageBase* NewDecoded() const;
};
