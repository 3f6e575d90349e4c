/*
 * Holds what the pictures have in common: the size and its stored record, the choice of a Direct3D
 * texture format, and the making of a 32-bit copy. NewBgra32 takes a pool slot and gives it to the
 * picture's own ConvertToBgra32, which may use ConvertByWriting to build an image there and fill
 * it through WriteToBgra32. A failure undoes these steps in reverse: the image is destroyed first,
 * then its slot goes back to the pool.
 */
#include "ImageBase.h"

#include "Bgra32Image.h"
#include "BufferStream.h"
#include "ImageException.h"

namespace NVyr
{
std::uint32_t ChooseTextureFormat(std::uint32_t format, std::uint32_t flags)
{
    // Tested as a bit, so this force wins over every other flag; the 16-bit and DXT forces below
    // must be the only flag set.
    if (flags & kForce32Bit)
    {
        if (format == kFormatR8G8B8)
            return format;
        return format == kFormatX8R8G8B8 || format == kFormatR5G6B5 ? kFormatX8R8G8B8 : kFormatA8R8G8B8;
    }
    if (flags == kForce16Bit)
    {
        if (format == kFormatA1R5G5B5 || format == kFormatDxt1)
            return kFormatA1R5G5B5;
        if (format == kFormatA8R8G8B8 || format == kFormatA4R4G4B4 || format == kFormatDxt3 || format == kFormatDxt5)
            return kFormatA4R4G4B4;
        return kFormatR5G6B5;
    }
    if (flags == kForceDxt)
    {
        if (format == kFormatA8R8G8B8 || format == kFormatA4R4G4B4 || format == kFormatDxt5)
            return kFormatDxt5;
        return format == kFormatDxt3 ? kFormatDxt3 : kFormatDxt1;
    }
    // A 16-bit or DXT force combined with another flag ends here: 64 | 2 gives the format back as
    // it came, without applying kNoDxt.
    if (flags & (kForceDxt | kForce16Bit))
        return format;
    // The three restrictions run in turn, each on the result of the one before, so a later one can
    // undo an earlier one. With 2 | 4, DXT1 becomes A1R5G5B5 and then A8R8G8B8; with 8 | 4, R8G8B8
    // becomes R5G6B5 and ends as X8R8G8B8.
    if (flags & kNoDxt)
    {
        if (format == kFormatDxt1)
            format = kFormatA1R5G5B5;
        else if (format == kFormatDxt3 || format == kFormatDxt5)
            format = kFormatA4R4G4B4;
    }
    if (flags & kNo24Or32Bit)
    {
        if (format == kFormatR8G8B8 || format == kFormatX8R8G8B8)
            format = kFormatR5G6B5;
        else if (format == kFormatA8R8G8B8)
            format = kFormatA4R4G4B4;
    }
    if (flags & kNo16Bit)
    {
        if (format == kFormatR5G6B5)
            format = kFormatX8R8G8B8;
        else if (format == kFormatA1R5G5B5 || format == kFormatA4R4G4B4)
            format = kFormatA8R8G8B8;
    }
    return format;
}

void CheckSameSize(const CImageBase* image, std::uint32_t width, std::uint32_t height)
{
    if (image == nullptr)
        ThrowImageError(kErrorNullPointer);
    if (image->Width() != width || image->Height() != height)
        ThrowImageError(kErrorIncompatible);
}
} // namespace NVyr

CImageBase::CImageBase(std::uint32_t width, std::uint32_t height, const char* tag)
    : CChunkObject(tag), m_width(width), m_height(height)
{
}

void CImageBase::Serialize(CBufferStream& stream, int writing)
{
    if (writing)
    {
        stream.WriteU32(m_width);
        stream.WriteU32(m_height);
        return;
    }
    std::uint32_t width, height;
    ReadSize(stream, width, height);
    SetSize(width, height);
}

void CImageBase::ReadSize(CBufferStream& stream, std::uint32_t& width, std::uint32_t& height)
{
    const std::uint32_t start = stream.Position();
    try
    {
        width = stream.ReadU32();
        height = stream.ReadU32();
    }
    catch (...)
    {
        // With only 4 bytes left the width is read before the height fails, so the position has to
        // go back; Serialize then never reaches SetSize.
        stream.SetPosition(start);
        throw;
    }
}

void CImageBase::SetSize(std::uint32_t width, std::uint32_t height)
{
    m_width = width;
    m_height = height;
}

void CImageBase::WriteToBgra32Ref(const CRef<CBgra32Image>& target)
{
    WriteToBgra32(target.Get());
}

CBgra32Image* CImageBase::NewBgra32()
{
    void* place = CBgra32Image::Pool().Allocate();
    try
    {
        CBgra32Image* image = ConvertToBgra32(place);
        image->AddRef();
        return image;
    }
    catch (...)
    {
        CBgra32Image::Pool().Free(place);
        throw;
    }
}

CBgra32Image* CImageBase::ConvertByWriting(void* place)
{
    CBgra32Image* image =
        CBgra32Image::ConstructAt(place, Width(), Height(), CPixelImage::DefaultPitch(Width(), 4), Height());
    // A picture without pixels has nothing to write, however many empty rows its file gives it.
    if (std::uint64_t(Width()) * Height() == 0)
        return image;
    try
    {
        WriteToBgra32(image);
    }
    catch (...)
    {
        // Only the destructor runs: delete would also give the slot back to the pool, and
        // NewBgra32 would then free it a second time.
        image->~CBgra32Image();
        throw;
    }
    return image;
}

std::uint32_t CImageBase::TextureFormat(std::uint32_t flags) const
{
    using namespace NVyr;
    const int alpha = AlphaKind();
    const std::uint32_t byAlpha = alpha == kAlphaNone    ? kFormatR5G6B5
                                  : alpha == kAlphaOnOff ? kFormatA1R5G5B5
                                                         : kFormatA4R4G4B4;
    if (!(flags & (kForceDxt | kForce16Bit | kForce32Bit)))
    {
        if (IsPaletted() && !(flags & kNoPaletted))
            return kFormatP8;
        // byAlpha is a 16-bit format, so kNoDxt changes nothing here, while kNo16Bit widens R5G6B5
        // to X8R8G8B8 and the other two to A8R8G8B8.
        return ChooseTextureFormat(byAlpha, flags);
    }
    if (flags & kForce32Bit)
        return alpha == kAlphaNone ? kFormatX8R8G8B8 : kFormatA8R8G8B8;
    if (flags == kForce16Bit)
        return byAlpha;
    if (flags == kForceDxt)
        return alpha == kAlphaGraded ? kFormatDxt5 : kFormatDxt1;
    return kFormatA8R8G8B8;
}
