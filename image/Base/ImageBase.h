#pragma once

#include "ChunkObject.h"
#include "CountedRef.h"

#include <cstdint>

class CBgra32Image;

// Direct3D 8 texture formats that the images name (D3DFORMAT values; the DXT ones are FOURCC codes).
namespace NVyr
{
constexpr std::uint32_t FourCC(char a, char b, char c, char d)
{
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 | std::uint32_t(std::uint8_t(c)) << 16 |
           std::uint32_t(std::uint8_t(d)) << 24;
}

constexpr std::uint32_t kFormatR8G8B8 = 20;
constexpr std::uint32_t kFormatA8R8G8B8 = 21;
constexpr std::uint32_t kFormatX8R8G8B8 = 22;
constexpr std::uint32_t kFormatR5G6B5 = 23;
constexpr std::uint32_t kFormatX1R5G5B5 = 24;
constexpr std::uint32_t kFormatA1R5G5B5 = 25;
constexpr std::uint32_t kFormatA4R4G4B4 = 26;
constexpr std::uint32_t kFormatX4R4G4B4 = 30;
constexpr std::uint32_t kFormatP8 = 41;
constexpr std::uint32_t kFormatDxt1 = FourCC('D', 'X', 'T', '1');
constexpr std::uint32_t kFormatDxt3 = FourCC('D', 'X', 'T', '3');
constexpr std::uint32_t kFormatDxt5 = FourCC('D', 'X', 'T', '5');

// Flags of TextureFormat.
constexpr std::uint32_t kNoDxt = 2;
constexpr std::uint32_t kNo16Bit = 4;
constexpr std::uint32_t kNo24Or32Bit = 8;
constexpr std::uint32_t kNoPaletted = 16;
constexpr std::uint32_t kForceDxt = 32;
constexpr std::uint32_t kForce16Bit = 64;
constexpr std::uint32_t kForce32Bit = 128;

// AlphaKind values.
constexpr int kAlphaNone = 0;
constexpr int kAlphaOnOff = 1;
constexpr int kAlphaGraded = 2;

// The restriction rule: what becomes of a format under the caller's flags.
std::uint32_t ChooseTextureFormat(std::uint32_t format, std::uint32_t flags);
} // namespace NVyr

// Every picture of the library. A 32-bit BGRA image is the common currency: every image can make one of
// itself and write itself into one.
class CImageBase : public CChunkObject
{
public:
    // The common record of every image body: width, then height.
    void Serialize(CBufferStream& stream, int writing) override;
    virtual std::uint32_t Width() const { return m_width; }
    virtual std::uint32_t Height() const { return m_height; }
    virtual void WriteToBgra32Ref(const CRef<CBgra32Image>& target);
    // A new 32-bit image of the picture (counted), from the "CBgra32Image" pool.
    virtual CBgra32Image* NewBgra32();
    // Overwrites this image's pixels from a same-size image of any kind.
    virtual void Assign(CImageBase* source) = 0;
    virtual int IsPaletted() const { return 0; }
    virtual int AlphaKind() const = 0;
    virtual std::uint32_t TextureFormat(std::uint32_t flags) const;
    virtual void ReleasePixels() = 0;
    // Builds a 32-bit image of the picture in place, a slot of the "CBgra32Image" pool, and returns it
    // (not counted).
    virtual CBgra32Image* ConvertToBgra32(void* place) = 0;
    // Converts every pixel into an existing 32-bit image of the same size.
    virtual void WriteToBgra32(CBgra32Image* target) = 0;

protected:
    CImageBase(std::uint32_t width, std::uint32_t height, const char* tag);

    // ConvertToBgra32 of the kinds that decode on demand: a new top-down image of the standard pitch built in
    // place, filled by WriteToBgra32.
    CBgra32Image* ConvertByWriting(void* place);
    // Reads the common record without storing it, for bodies that check it against their other fields.
    static void ReadSize(CBufferStream& stream, std::uint32_t& width, std::uint32_t& height);
    void SetSize(std::uint32_t width, std::uint32_t height);

private:
    std::uint32_t m_width;
    std::uint32_t m_height;
};

namespace NVyr
{
// Code 14 for a null image, code 5 when its size is not the one given.
void CheckSameSize(const CImageBase* image, std::uint32_t width, std::uint32_t height);
} // namespace NVyr
