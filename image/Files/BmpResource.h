#pragma once

#include "FileResource.h"
#include "Pooled.h"

#include <cstdint>

class CPal8Image;

// A Windows BMP file (1-, 8-, 16- with 5-6-5 or 5-5-5 bit fields, or 24-bit, bottom row first) kept whole. Its
// pixels are reached through views over the file's rows; writing makes an 8-bit file of a palettised picture and
// a 24-bit file of anything else.
class CBmpResource final : public CFileResource
{
    VYR_POOLED
public:
    static constexpr std::uint32_t kHeaderSize = 54;

    CBmpResource();

    // Reads the whole file; code 1 when it cannot, code 3 when it is no BMP of the kinds read.
    static CBmpResource* FromFile(const char* name);
    // Over the caller's bytes, not copied.
    static CBmpResource* FromMemory(const void* data, std::uint32_t size);
    // Over a buffer of the library that it shares.
    static CBmpResource* FromBuffer(CBuffer* bytes);
    // A new file of the picture; a palettised template asks for an 8-bit file.
    static CBmpResource* FromImage(CImageBase* source, CImageBase* templateImage);

    static CImageBase* CreateEmpty();
    static CImageBase* CreateFromSource(CImageBase* source, CImageBase* templateImage);

    void Assign(CImageBase* source) override;
    int IsPaletted() const override { return BitCount() == 8; }
    int AlphaKind() const override { return NVyr::kAlphaNone; }
    void WriteToBgra32(CBgra32Image* target) override;
    virtual CPal8Image* ConvertToPal8() const;
    virtual std::uint32_t BitCount() const;

    // biClrUsed, with 0 and anything above 256 meaning 256.
    std::uint32_t ColourCount() const;

protected:
    void CheckFile(const CBuffer& bytes, std::uint32_t& width, std::uint32_t& height) const override;

private:
    // The view over the file's rows: bit-field, palettised, 5-6-5, 1-5-5-5 or 24-bit, bottom row first (counted).
    CImageBase* NewView() const;
    std::uint32_t RowBytes() const;
    // A 16-bit file of 5-5-5 masks, whose pixels the 1-5-5-5 view reads with their top bit as no alpha.
    bool Is555() const;
};
