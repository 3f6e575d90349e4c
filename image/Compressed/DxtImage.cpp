/*
 * Decodes DXT1, DXT3 and DXT5 pictures in plain code and encodes them through DirectDraw. The kind
 * number given at construction selects the block size, the FourCC and the tags. Decoding walks the
 * blocks in order, unpacks each into 16 BGRA pixels and copies the part that lies inside the
 * picture. Encoding brings the source to a top-down BGRA picture of whole blocks, lets a
 * DirectDraw blit compress it, and copies the result into the image's existing buffer, which must
 * therefore be allocated beforehand. Assign chooses between copying blocks, unpacking SLD data and
 * encoding.
 */
#include "DxtImage.h"

#include "Bgra32Image.h"
#include "DxtSupport.h"
#include "SldImages.h"
#include "ddraw.h"

#include <cstring>

using namespace NVyr;

VYR_DEFINE_POOL(CDxt1Image)
VYR_DEFINE_POOL(CDxt3Image)
VYR_DEFINE_POOL(CDxt5Image)

namespace
{
// 5 becomes 8, while 8 and 0 stay. Values above UINT32_MAX - 3 wrap round to 0, so size
// calculations must rule them out.
std::uint32_t RoundUp4(std::uint32_t v)
{
    return (v + 3) & ~3u;
}

// Joins two bytes with the low one first, whatever the alignment of p.
unsigned Word(const std::uint8_t* p)
{
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}

// Pixels of one block in B, G, R, A order, row by row.
using SBlockPixels = std::uint8_t[16][4];

// Colours are widened by shifting alone (red 31 becomes 248); with c0 ≤ c1 the fourth colour is transparent
// yellow, as the library has always decoded it.
void DecodeColours(const std::uint8_t* block, SBlockPixels& out)
{
    // Widened channels reach at most 252, so the weighted sums below reach at most 756 and stay
    // inside the table's 768 entries.
    const std::array<std::uint8_t, 768>& thirds = CDxtSupport::Library().Thirds();
    const unsigned c0 = Word(block), c1 = Word(block + 2);
    std::uint8_t colours[4][4];
    auto widen = [](unsigned c, std::uint8_t* bgra)
    {
        bgra[0] = std::uint8_t((c & 31) << 3);
        bgra[1] = std::uint8_t(((c >> 5) & 63) << 2);
        bgra[2] = std::uint8_t(((c >> 11) & 31) << 3);
        bgra[3] = 255;
    };
    widen(c0, colours[0]);
    widen(c1, colours[1]);
    for (int c = 0; c < 3; ++c)
    {
        const int a = colours[0][c], b = colours[1][c];
        // The raw 16-bit words decide between the two modes, not the widened colours, and the
        // order in which they are stored carries that choice.
        if (c0 > c1)
        {
            colours[2][c] = thirds[std::size_t(2 * a + b)];
            colours[3][c] = thirds[std::size_t(a + 2 * b)];
        }
        else
            colours[2][c] = std::uint8_t((a + b) / 2);
    }
    colours[2][3] = 255;
    if (c0 > c1)
        colours[3][3] = 255;
    else
    {
        colours[3][0] = 0, colours[3][1] = 255, colours[3][2] = 255, colours[3][3] = 0;
    }
    // Each row is one byte of four 2-bit indexes, the leftmost pixel in the lowest bits: 0xE4
    // picks colours 0, 1, 2, 3 from left to right.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            std::memcpy(out[y * 4 + x], colours[(block[4 + y] >> (2 * x)) & 3], 4);
}

void DecodeExplicitAlpha(const std::uint8_t* block, SBlockPixels& out)
{
    // Each pixel has 4 bits of alpha. Multiplying by 17 spreads 0 to 15 over the full range: 15
    // becomes 255 and 8 becomes 136.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            out[y * 4 + x][3] = std::uint8_t(((Word(block + 2 * y) >> (4 * x)) & 15) * 17);
}

void DecodeInterpolatedAlpha(const std::uint8_t* block, SBlockPixels& out)
{
    const int a0 = block[0], a1 = block[1];
    int values[8] = {a0, a1};
    // The order of the two end values picks the table. With 255 and 0 there are six steps between
    // them, the first (6 × 255 + 0) / 7 = 218. With 0 and 255 there are four, the first 255 / 5 =
    // 51, and the last two entries are fixed at 0 and 255.
    if (a0 > a1)
        for (int i = 1; i <= 6; ++i)
            values[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    else
    {
        for (int i = 1; i <= 4; ++i)
            values[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        values[6] = 0;
        values[7] = 255;
    }
    // Sixteen 3-bit indexes fill six bytes and cross byte borders: pixel 5 uses bits 15 to 17.
    // Gathering the bytes in one 64-bit number makes each index a plain shift.
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= std::uint64_t(block[2 + i]) << (8 * i);
    for (int p = 0; p < 16; ++p)
        out[p][3] = std::uint8_t(values[(bits >> (3 * p)) & 7]);
}

void DecodeBlock(int kind, const std::uint8_t* block, SBlockPixels& out)
{
    if (kind == 1)
        return DecodeColours(block, out);
    // In 16-byte blocks the alpha half comes first. Colours are decoded before alpha because
    // DecodeColours writes the fourth byte too, and the alpha step must have the last word.
    DecodeColours(block + 8, out);
    if (kind == 3)
        DecodeExplicitAlpha(block, out);
    else
        DecodeInterpolatedAlpha(block, out);
}

// A DirectDraw surface that is released whatever happens.
struct SSurface
{
    // Stays null when creation fails, so the destructor has nothing to release then. Copying the
    // struct would release one surface twice.
    IDirectDrawSurface4* surface = nullptr;
    ~SSurface()
    {
        if (surface != nullptr)
            surface->Release();
    }
};

// DirectDraw expects dwSize to be filled in; the remaining fields stay zero, as a FourCC format
// needs no bit masks.
DDPIXELFORMAT FourCCFormat(std::uint32_t fourCC)
{
    DDPIXELFORMAT format{};
    format.dwSize = sizeof(DDPIXELFORMAT);
    format.dwFlags = DDPF_FOURCC;
    format.dwFourCC = fourCC;
    return format;
}

// The masks describe a little-endian 32-bit pixel, which lies in memory as B, G, R, A, the order
// used by CBgra32Image.
DDPIXELFORMAT Bgra32Format()
{
    DDPIXELFORMAT format{};
    format.dwSize = sizeof(DDPIXELFORMAT);
    format.dwFlags = DDPF_RGB | DDPF_ALPHAPIXELS;
    format.dwRGBBitCount = 32;
    format.dwRBitMask = 0x00FF0000;
    format.dwGBitMask = 0x0000FF00;
    format.dwBBitMask = 0x000000FF;
    format.dwRGBAlphaBitMask = 0xFF000000;
    return format;
}

// A top-down copy of whole blocks. The pixels beyond the picture repeat its last column and row, so that the
// edge blocks encode the same way every time.
CRef<CBgra32Image> PaddedToBlocks(CBgra32Image& source)
{
    // Neither side may be 0, as the last column and row are found at w - 1 and h - 1.
    const std::uint32_t w = source.Width(), h = source.Height();
    auto padded = CRef<CBgra32Image>::Adopt(CBgra32Image::Create(RoundUp4(w), RoundUp4(h)));
    {
        // A view of the top-left w × h part lets the source write itself there in its own way; the
        // padding around it is filled afterwards.
        auto place = CRef<CPixelImage>::Adopt(padded->SubImage({0, 0, w, h}));
        source.WriteToBgra32(static_cast<CBgra32Image*>(place.Get()));
    }
    std::uint8_t* data = padded->WritableData();
    const std::uint32_t pitch = padded->Pitch();
    // Going down the rows matters: row h - 1 has its extra columns by the time the rows below copy
    // it, so the corner is filled as well. A 5 × 6 picture becomes 8 × 8, with columns 5 to 7 and
    // rows 6 and 7 repeated.
    for (std::uint32_t y = 0; y < padded->Height(); ++y)
    {
        std::uint8_t* row = data + std::size_t(y) * pitch;
        if (y >= h)
            std::memcpy(row, data + std::size_t(h - 1) * pitch, std::size_t(padded->Width()) * 4);
        for (std::uint32_t x = w; x < padded->Width(); ++x)
            std::memcpy(row + std::size_t(x) * 4, row + std::size_t(w - 1) * 4, 4);
    }
    return padded;
}
} // namespace

namespace NVyr
{
// DXT1 takes half a byte per pixel and kinds 2 to 5 one byte, counted over whole blocks: 5 × 5 in
// kind 1 gives 8 × 8 / 2 = 32. Other kinds and empty pictures give 0, which callers must handle.
std::uint32_t DxtDataSize(int kind, std::uint32_t width, std::uint32_t height)
{
    const std::uint64_t blocks = std::uint64_t(RoundUp4(width)) * RoundUp4(height);
    std::uint64_t size = 0;
    if (kind == 1)
        size = blocks / 2;
    else if (kind >= 2 && kind <= 5)
        size = blocks;
    // The sides are tested on their own because RoundUp4 may already have wrapped, which would
    // make the product look small.
    if (size > UINT32_MAX || (width > UINT32_MAX - 3) || (height > UINT32_MAX - 3))
        ThrowImageError(kErrorOverflow);
    return static_cast<std::uint32_t>(size);
}
} // namespace NVyr

std::uint32_t CDxtImage::FourCC() const
{
    return m_kind == 1 ? kFormatDxt1 : m_kind == 3 ? kFormatDxt3 : kFormatDxt5;
}

const char* CDxtImage::SldTag() const
{
    return m_kind == 1 ? kTagSldDxt1 : m_kind == 3 ? kTagSldDxt3 : kTagSldDxt5;
}

std::uint32_t CDxtImage::TextureFormat(std::uint32_t flags) const
{
    return ChooseTextureFormat(FourCC(), flags);
}

// Applies the rule of DxtDataSize but answers false instead of throwing, so the caller picks the
// error. Data longer than needed is accepted.
bool CDxtImage::DataFits(std::uint32_t width, std::uint32_t height, const CBuffer& data) const
{
    return width <= UINT32_MAX - 3 && height <= UINT32_MAX - 3 &&
           std::uint64_t(data.Size()) >= std::uint64_t(RoundUp4(width)) * RoundUp4(height) / (m_kind == 1 ? 2 : 1);
}

void CDxtImage::AllocateData(std::uint32_t width, std::uint32_t height)
{
    const std::uint32_t size = DxtDataSize(m_kind, width, height);
    // An empty picture has no blocks to encode into and is refused here.
    if (size == 0)
        ThrowImageError(kErrorDxtConversion);
    SetPixels(CRef<CBuffer>::Adopt(new CDynamicBuffer(size)).Get(), width, height);
}

void CDxtImage::WrapMemory(std::uint32_t width, std::uint32_t height, void* data, std::uint32_t size)
{
    if (data == nullptr || size < DxtDataSize(m_kind, width, height))
        ThrowImageError(kErrorInvalidParams);
    SetPixels(CRef<CBuffer>::Adopt(new CStaticBuffer(data, size)).Get(), width, height);
}

CDxtImage* CDxtImage::OverBuffer(int kind, CBuffer* data, std::uint32_t width, std::uint32_t height)
{
    if (data == nullptr)
        ThrowImageError(kErrorNullPointer);
    // A kind other than 1 or 3 gives a DXT5 image. The holder lets the image go if the size check
    // below throws.
    CRef<CDxtImage> image(kind == 1   ? static_cast<CDxtImage*>(new CDxt1Image())
                          : kind == 3 ? static_cast<CDxtImage*>(new CDxt3Image())
                                      : static_cast<CDxtImage*>(new CDxt5Image()));
    if (!image->DataFits(width, height, *data))
        ThrowImageError(kErrorFileFormat);
    image->SetPixels(data, width, height);
    return image.Detach();
}

// Both images then refer to the same buffer, so blocks written through one show in the other.
void CDxtImage::Share(const CDxtImage& source)
{
    SetPixels(&const_cast<CBuffer&>(source.RequirePixels()), source.Width(), source.Height());
}

// Builds the target in the caller's memory with room for whole blocks: a 5 × 5 picture gets a
// pitch of 32 bytes and 8 rows.
CBgra32Image* CDxtImage::ConvertToBgra32(void* place)
{
    CBgra32Image* image =
        CBgra32Image::ConstructAt(place, Width(), Height(), RoundUp4(Width()) * 4, RoundUp4(Height()));
    try
    {
        WriteToBgra32(image);
    }
    catch (...)
    {
        // The destructor is called by hand because the object was constructed in place; the memory
        // stays the caller's.
        image->~CBgra32Image();
        throw;
    }
    return image;
}

void CDxtImage::WriteToBgra32(CBgra32Image* target)
{
    CheckSameSize(target, Width(), Height());
    const CBuffer& data = RequirePixels();
    std::uint8_t* out = target->WritableData();
    if (out == nullptr)
        ThrowImageError(kErrorNullPointer);
    const std::uint32_t w = Width(), h = Height();
    const std::uint32_t blockBytes = m_kind == 1 ? 8 : 16;
    const std::uint32_t across = (w + 3) / 4, down = (h + 3) / 4;
    const std::uint8_t* block = data.Data();
    for (std::uint32_t by = 0; by < down; ++by)
        for (std::uint32_t bx = 0; bx < across; ++bx, block += blockBytes)
        {
            SBlockPixels pixels;
            DecodeBlock(m_kind, block, pixels);
            // Edge blocks are cut to the picture: with a width of 5 the second block contributes
            // one column.
            const std::uint32_t columns = std::min<std::uint32_t>(4, w - bx * 4);
            const std::uint32_t rows = std::min<std::uint32_t>(4, h - by * 4);
            for (std::uint32_t y = 0; y < rows; ++y)
            {
                const std::uint32_t r = by * 4 + y;
                // For a bottom-up target the rows are mirrored: with a height of 6, row 0 is
                // stored as row 5.
                const std::uint32_t stored = target->BottomUp() ? h - 1 - r : r;
                std::memcpy(out + std::size_t(stored) * target->Pitch() + std::size_t(bx) * 16, pixels[y * 4],
                            std::size_t(columns) * 4);
            }
        }
}

void CDxtImage::CopyDataTo(CDxtImage* target)
{
    if (target == nullptr)
        ThrowImageError(kErrorNullPointer);
    const CBuffer& from = RequirePixels();
    const CBuffer& to = target->RequirePixels();
    // Compares byte counts alone, so matching kind and picture size is up to the caller; Assign
    // checks both beforehand.
    if (from.Size() != to.Size())
        ThrowImageError(kErrorIncompatible);
    std::uint8_t* out = to.WritableData();
    if (out == nullptr)
        ThrowImageError(kErrorNullPointer);
    // Images that share one buffer need no copy. Separate buffers may still lie over the same
    // memory, hence memmove.
    if (&from != &to && from.Size() != 0)
        std::memmove(out, from.Data(), from.Size());
}

// Tries the cheaper ways first: nothing for itself, unpacking for the SLD form of the same kind,
// block copying for the same format. Other sources go through Encode. The tag comparisons are what
// make the casts valid.
void CDxtImage::Assign(CImageBase* source)
{
    if (source == this)
        return;
    CheckSameSize(source, Width(), Height());
    if (SameTag(source->Tag(), SldTag()))
        return static_cast<CSldDxtImage*>(source)->DecompressTo(this);
    if (SameTag(source->Tag(), Tag()))
    {
        if (static_cast<CDxtImage*>(source)->RequirePixels().Size() == RequirePixels().Size())
            static_cast<CDxtImage*>(source)->CopyDataTo(this);
        return;
    }
    Encode(*source);
}

void CDxtImage::Encode(CImageBase& source)
{
    CheckSameSize(&source, Width(), Height());
    std::uint8_t* blocks = RequirePixels().WritableData();
    if (blocks == nullptr)
        ThrowImageError(kErrorNullPointer);
    const std::uint32_t size = RequirePixels().Size();
    CRef<CBgra32Image> picture = Bgra32Form(source);
    // The surface description below takes rows from the top with a positive pitch, so a bottom-up
    // picture is copied even when its sides are multiples of 4.
    if (picture->Width() % 4 != 0 || picture->Height() % 4 != 0 || picture->BottomUp())
        picture = PaddedToBlocks(*picture);

    IDirectDraw4* directDraw = CDxtSupport::GetDirectDraw4();
    DDSURFACEDESC2 from{};
    from.dwSize = sizeof(DDSURFACEDESC2);
    from.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_LPSURFACE | DDSD_PIXELFORMAT;
    from.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    from.dwWidth = picture->Width();
    from.dwHeight = picture->Height();
    from.lPitch = LONG(picture->Pitch());
    // The source surface lies directly over the picture's pixels, so the picture must outlive it;
    // being declared earlier, it is destroyed later.
    from.lpSurface = const_cast<std::uint8_t*>(picture->Data());
    from.ddpfPixelFormat = Bgra32Format();
    DDSURFACEDESC2 to{};
    to.dwSize = sizeof(DDSURFACEDESC2);
    // No pitch or pointer is given, so DirectDraw allocates the target's memory itself.
    to.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    to.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
    to.dwWidth = picture->Width();
    to.dwHeight = picture->Height();
    to.ddpfPixelFormat = FourCCFormat(FourCC());

    SSurface sourceSurface, targetSurface;
    // The blit does the compression. If a step fails the later ones are skipped, and the surfaces
    // made so far are released by their holders.
    if (directDraw->CreateSurface(&from, &sourceSurface.surface, nullptr) != DD_OK ||
        directDraw->CreateSurface(&to, &targetSurface.surface, nullptr) != DD_OK ||
        targetSurface.surface->Blt(nullptr, sourceSurface.surface, nullptr, 0, nullptr) != DD_OK)
        ThrowImageError(kErrorDxtConversion);
    DDSURFACEDESC2 locked{};
    locked.dwSize = sizeof(DDSURFACEDESC2);
    if (targetSurface.surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr) != DD_OK)
        ThrowImageError(kErrorDxtConversion);
    // The compressed size must match the buffer exactly. The result is kept in a flag so that the
    // surface is unlocked before an error is thrown, and the copy comes before Unlock because the
    // pointer is valid only while locked.
    const bool fits = locked.dwLinearSize == size && locked.lpSurface != nullptr;
    if (fits)
        std::memcpy(blocks, locked.lpSurface, size);
    targetSurface.surface->Unlock(nullptr);
    if (!fits)
        ThrowImageError(kErrorDxtConversion);
}

// Supplies what the three classes have in common. CreateEmpty gives an image of size 0 × 0 without
// pixels, and CreateFromSource ignores its second argument.
#define VYR_DXT_DEFINE(Class, Kind, TagText)                                                                           \
    Class::Class() : CDxtImage(TagText, Kind) {}                                                                       \
    Class* Class::Create(std::uint32_t width, std::uint32_t height)                                                    \
    {                                                                                                                  \
        return CreateOf<Class>(width, height);                                                                         \
    }                                                                                                                  \
    Class* Class::CreateOverMemory(std::uint32_t width, std::uint32_t height, void* data, std::uint32_t size)          \
    {                                                                                                                  \
        return CreateOverMemoryOf<Class>(width, height, data, size);                                                   \
    }                                                                                                                  \
    Class* Class::ConvertFrom(CImageBase* source)                                                                      \
    {                                                                                                                  \
        return ConvertFromOf<Class>(source);                                                                           \
    }                                                                                                                  \
    CImageBase* Class::CreateEmpty()                                                                                   \
    {                                                                                                                  \
        return CRef<Class>(new Class()).Detach();                                                                      \
    }                                                                                                                  \
    CImageBase* Class::CreateFromSource(CImageBase* source, CImageBase*)                                               \
    {                                                                                                                  \
        return ConvertFrom(source);                                                                                    \
    }

// The number must fit the class and its tag, since block size, FourCC and SLD tag are derived from
// it.
VYR_DXT_DEFINE(CDxt1Image, 1, kTagDxt1)
VYR_DXT_DEFINE(CDxt3Image, 3, kTagDxt3)
VYR_DXT_DEFINE(CDxt5Image, 5, kTagDxt5)
