/*
 * Implements the 32-bit image that other kinds convert through, along with the operations that
 * work on its bytes directly. Conversions share pixels when the source is already 32-bit and
 * otherwise let the source produce or write its own 32-bit form. AlphaKind scans the pixels, and
 * TextureFormat builds on its answer, so both cost a full pass over the image.
 */
#include "Bgra32Image.h"

#include "ImageException.h"

#include <array>
#include <cmath>
#include <new>
#include <utility>

using namespace NVyr;

VYR_DEFINE_POOL(CBgra32Image)

CBgra32Image::CBgra32Image() : CPixelImage(kTagBgra32, NPixel::EFormat::Bgra32) {}

CBgra32Image* CBgra32Image::Create(std::uint32_t width, std::uint32_t height)
{
    return CreateOf<CBgra32Image>(width, height);
}

CBgra32Image* CBgra32Image::CreateWithPitch(std::uint32_t width, std::uint32_t height, std::uint32_t pitch)
{
    return CreateWithPitchOf<CBgra32Image>(width, height, pitch, kErrorFileFormat);
}

CBgra32Image* CBgra32Image::CreateOverMemory(std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                             int bottomUp, void* memory, std::uint32_t size)
{
    return CreateOverMemoryOf<CBgra32Image>(width, height, pitch, bottomUp, memory, size);
}

// The buffer gets the stored row count while the image reports the picture's height: with height
// 100 and rows 104, 104 × pitch bytes are allocated but loops over Height() stop at 100. The rows
// must therefore be no fewer than the height.
CBgra32Image* CBgra32Image::ConstructAt(void* place, std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                        std::uint32_t rows)
{
    auto* image = ::new (place) CBgra32Image();
    try
    {
        image->CheckPitch(width, pitch, kErrorInvalidParams);
        image->Allocate(width, rows, pitch);
        image->SetSize(width, height);
    }
    catch (...)
    {
        // Placement new has no matching delete, so the object is destroyed by hand; the slot
        // itself remains the caller's to release.
        image->~CBgra32Image();
        throw;
    }
    return image;
}

CBgra32Image* CBgra32Image::ConvertFrom(CImageBase* source)
{
    if (source == nullptr)
        ThrowImageError(kErrorNullPointer);
    if (SameTag(source->Tag(), kTagBgra32))
        return ShareOf<CBgra32Image>(*static_cast<CBgra32Image*>(source));
    return source->NewBgra32();
}

CImageBase* CBgra32Image::CreateEmpty()
{
    return CRef<CBgra32Image>(new CBgra32Image()).Detach();
}

CImageBase* CBgra32Image::CreateFromSource(CImageBase* source, CImageBase*)
{
    return ConvertFrom(source);
}

void CBgra32Image::Assign(CImageBase* source)
{
    if (source == this)
        return;
    // The size is checked before the source writes into this image's existing pixels.
    CheckSameSize(source, Width(), Height());
    source->WriteToBgra32(this);
}

// Sorts the pixels into three counts. Alphas 0, 255, 255 give counts 1, 0, 2 and so kAlphaOnOff; a
// single alpha of 128 makes the whole image graded. An image that is transparent throughout also
// counts as on/off.
int CBgra32Image::AlphaKind() const
{
    // 0 for alpha 0, 1 for graded alpha, 2 for opaque; one counter each.
    static const auto kClass = []
    {
        std::uint8_t table[256];
        for (int a = 0; a < 256; ++a)
            table[a] = a == 0 ? 0 : a == 255 ? 2 : 1;
        return std::to_array(table);
    }();
    std::uint32_t counts[3] = {};
    const std::uint8_t* data = RequirePixels();
    for (std::uint32_t y = 0; y < Height(); ++y)
    {
        const std::uint8_t* row = data + std::size_t(y) * Pitch();
        for (std::uint32_t x = 0; x < Width(); ++x)
            ++counts[kClass[row[x * 4 + 3]]];
    }
    if (counts[1] != 0)
        return kAlphaGraded;
    return counts[0] != 0 ? kAlphaOnOff : kAlphaNone;
}

std::uint32_t CBgra32Image::TextureFormat(std::uint32_t flags) const
{
    return ChooseTextureFormat(AlphaKind() != kAlphaNone ? kFormatA8R8G8B8 : kFormatX8R8G8B8, flags);
}

// The caller supplies storage of the size and alignment of a CBgra32Image; the view placed there
// shares this image's pixels.
CBgra32Image* CBgra32Image::ConvertToBgra32(void* place)
{
    auto* view = ::new (place) CBgra32Image();
    view->ShareFrom(*this);
    return view;
}

void CBgra32Image::RenormalizeNormals()
{
    std::uint8_t* data = RequireWritable();
    for (std::uint32_t row = 0; row < Height(); ++row)
    {
        std::uint8_t* p = data + std::size_t(row) * Pitch();
        for (std::uint32_t i = 0; i < Width(); ++i, p += 4)
        {
            const float x = float(p[2]) - 127.0f;
            const float y = float(p[1]) - 127.0f;
            const float z = float(p[0]) - 127.0f;
            const float length = std::sqrt(z * z + y * y + x * x);
            // Only the exact centre 127, 127, 127 has no direction and stays as it is, since any
            // other pixel has a length of at least 1. Without the test, the division below would
            // be by zero.
            if (!(length > 0.0001f))
                continue;
            // For R 187, G 207, B 127 the vector is 60, 80, 0 with length 100, so s is 1.27 and
            // the result is R 203, G 229, B 127. Scaled parts lie within -127 to 127, so the bytes
            // stay within 0 to 254.
            const float s = 127.0f / length;
            const float rx = x * s, gy = y * s, bz = z * s;
            p[2] = static_cast<std::uint8_t>(int(std::nearbyint(rx)) + 127);
            p[1] = static_cast<std::uint8_t>(int(std::nearbyint(gy)) + 127);
            p[0] = static_cast<std::uint8_t>(int(std::nearbyint(bz)) + 127);
        }
    }
}

// Tag and format stay the same, so other code still takes byte 0 for blue; a second call restores
// the original order.
void CBgra32Image::SwapRedBlue()
{
    std::uint8_t* data = RequireWritable();
    for (std::uint32_t row = 0; row < Height(); ++row)
    {
        std::uint8_t* p = data + std::size_t(row) * Pitch();
        for (std::uint32_t i = 0; i < Width(); ++i, p += 4)
            std::swap(p[0], p[2]);
    }
}

namespace NVyr
{
// The two branches differ in counting: the source gains a reference, while a new image's existing
// reference is taken over. Changes made through the result may thus reach the source itself.
CRef<CBgra32Image> Bgra32Form(CImageBase& source)
{
    if (SameTag(source.Tag(), kTagBgra32))
        return CRef<CBgra32Image>(static_cast<CBgra32Image*>(&source));
    return CRef<CBgra32Image>::Adopt(source.NewBgra32());
}
} // namespace NVyr
