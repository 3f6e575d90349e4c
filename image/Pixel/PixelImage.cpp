/*
 * Manages the pixel buffer, pitch and row order that the plain image classes have in common. An
 * image starts empty and gets its pixels by allocating, wrapping memory, sharing a buffer or
 * reading a stream. These paths set buffer, pitch, row order and size together, because the row
 * arithmetic depends on all four agreeing. Conversions, copies and assignments end in
 * ConvertFromPixels, which checks the sizes and passes raw rows to NPixel::ConvertRows.
 */
#include "PixelImage.h"

#include "Bgr24Image.h"
#include "Bgr565Image.h"
#include "Bgra1555Image.h"
#include "Bgra32Image.h"
#include "Bgra4444Image.h"
#include "BufferStream.h"
#include "ImageException.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace NVyr;

CPixelImage::CPixelImage(const char* tag, NPixel::EFormat format)
    : CImageBase(0, 0, tag), m_bytesPerPixel(NPixel::BytesPerPixel(format)), m_format(format)
{
}

std::uint32_t CPixelImage::DefaultPitch(std::uint32_t width, std::uint32_t bytesPerPixel)
{
    // Computed in 64 bits so that a large width is refused instead of wrapping. Three 24-bit
    // pixels take 9 bytes and get a pitch of 16.
    const std::uint64_t pitch = AlignUp(std::uint64_t(width) * bytesPerPixel, 8);
    if (pitch > UINT32_MAX)
        ThrowImageError(kErrorOverflow);
    return static_cast<std::uint32_t>(pitch);
}

CPixelImage* CPixelImage::NewOfFormat(NPixel::EFormat format)
{
    switch (format)
    {
    case NPixel::EFormat::Bgr24:
        return new CBgr24Image();
    case NPixel::EFormat::Bgra32:
        return new CBgra32Image();
    case NPixel::EFormat::Bgra1555:
        return new CBgra1555Image();
    case NPixel::EFormat::Bgra4444:
        return new CBgra4444Image();
    case NPixel::EFormat::Bgr565:
        // Leaves the switch for the return below, so that the function returns an image on every
        // path.
        break;
    }
    return new CBgr565Image();
}

CPixelImage* CPixelImage::OverBuffer(NPixel::EFormat format, CBuffer* pixels, std::uint32_t width, std::uint32_t height,
                                     std::uint32_t pitch, int bottomUp)
{
    if (pixels == nullptr)
        ThrowImageError(kErrorNullPointer);
    const std::uint64_t rowBytes = std::uint64_t(width) * NPixel::BytesPerPixel(format);
    // The last row needs only its pixels, not a full pitch: two rows of 9 bytes at pitch 16 fit in
    // 16 + 9 = 25 bytes. The pitch test comes first and bounds rowBytes, which keeps the 64-bit
    // sum from overflowing. A height of 0 skips the size test, since height - 1 would wrap.
    if (pitch < rowBytes || (height != 0 && std::uint64_t(pitch) * (height - 1) + rowBytes > pixels->Size()))
        ThrowImageError(kErrorFileFormat);
    // The CRef releases the new image if a later step throws. Detach then passes the reference on
    // to the caller.
    CRef<CPixelImage> image(NewOfFormat(format));
    image->m_pixels = pixels;
    image->m_pitch = pitch;
    image->m_bottomUp = bottomUp;
    image->SetSize(width, height);
    return image.Detach();
}

SRowWalk CPixelImage::RowsFor(int targetBottomUp) const
{
    const std::uint8_t* data = RequirePixels();
    // Any nonzero value means bottom-up, so the flags are compared as booleans. An empty picture
    // takes this branch too, because Height() - 1 below would wrap.
    if ((m_bottomUp != 0) == (targetBottomUp != 0) || Height() == 0)
        return {data, m_pitch};
    // Starts at the last stored row and steps backwards: with pitch 16 and height 3, the walk
    // begins at data + 32 and moves by -16.
    return {data + std::int64_t(m_pitch) * (Height() - 1), -std::int64_t(m_pitch)};
}

void CPixelImage::CheckPitch(std::uint32_t width, std::uint32_t pitch, int badPitchCode) const
{
    if (pitch < std::uint64_t(width) * m_bytesPerPixel)
        ThrowImageError(badPitchCode);
}

// The pitch is taken as given, so callers use DefaultPitch or run CheckPitch first. The members
// change only after the size check and the allocation have succeeded.
void CPixelImage::Allocate(std::uint32_t width, std::uint32_t height, std::uint32_t pitch)
{
    const std::uint64_t size = std::uint64_t(pitch) * height;
    if (size > UINT32_MAX)
        ThrowImageError(kErrorOverflow);
    m_pixels = CRef<CBuffer>::Adopt(new CDynamicBuffer(static_cast<std::uint32_t>(size)));
    m_pitch = pitch;
    m_bottomUp = 0;
    SetSize(width, height);
}

void CPixelImage::WrapMemory(std::uint32_t width, std::uint32_t height, std::uint32_t pitch, int bottomUp, void* memory,
                             std::uint32_t size)
{
    CheckPitch(width, pitch, kErrorInvalidParams);
    // Asks for pitch * height bytes, so the last row must be there with its padding, unlike in
    // OverBuffer.
    if (memory == nullptr || size < std::uint64_t(pitch) * height)
        ThrowImageError(kErrorInvalidParams);
    m_pixels = CRef<CBuffer>::Adopt(new CStaticBuffer(memory, size));
    m_pitch = pitch;
    m_bottomUp = bottomUp;
    SetSize(width, height);
}

void CPixelImage::ShareFrom(const CPixelImage& source)
{
    m_pixels = source.m_pixels;
    m_pitch = source.m_pitch;
    m_bottomUp = source.m_bottomUp;
    SetSize(source.Width(), source.Height());
}

const std::uint8_t* CPixelImage::Data() const
{
    return m_pixels ? m_pixels->Data() : nullptr;
}

std::uint8_t* CPixelImage::WritableData() const
{
    return m_pixels ? m_pixels->WritableData() : nullptr;
}

const std::uint8_t* CPixelImage::RequirePixels() const
{
    if (!m_pixels)
        ThrowImageError(kErrorNullPointer);
    return m_pixels->Data();
}

std::uint8_t* CPixelImage::RequireWritable() const
{
    std::uint8_t* data = WritableData();
    if (data == nullptr)
        ThrowImageError(kErrorNullPointer);
    return data;
}

void CPixelImage::ConvertFromPixels(const CPixelImage& source, int ditherMode)
{
    CheckSameSize(&source, Width(), Height());
    const std::uint8_t* from = source.RequirePixels();
    std::uint8_t* to = RequireWritable();
    // The converter writes the target in memory order, so the source has to be read backwards
    // exactly when the two row orders differ. Two bottom-up images are converted without a flip.
    NPixel::ConvertRows(source.m_format, m_format, Width(), Height(), (source.m_bottomUp != 0) != (m_bottomUp != 0), to,
                        m_pitch, from, source.m_pitch, ditherMode);
}

CBgra32Image* CPixelImage::ConvertToBgra32(void* place)
{
    auto* image = ::new (place) CBgra32Image();
    try
    {
        image->Allocate(Width(), Height(), DefaultPitch(Width(), 4));
        image->ConvertFromPixels(*this, NPixel::kDitherNone);
    }
    catch (...)
    {
        // The caller owns the memory at place but gets no pointer when this throws, so the
        // half-built image must be destroyed here.
        image->~CBgra32Image();
        throw;
    }
    return image;
}

void CPixelImage::WriteToBgra32(CBgra32Image* target)
{
    CheckSameSize(target, Width(), Height());
    target->ConvertFromPixels(*this, NPixel::kDitherNone);
}

void CPixelImage::AssignChecked(CImageBase* source, int ditherMode)
{
    // Tested before anything else, so assigning an image to itself succeeds without touching its
    // pixels, even when it has none.
    if (source == this)
        return;
    CheckSameSize(source, Width(), Height());
    ConvertFromPixels(*WideOf(*source), ditherMode);
}

CRef<CPixelImage> CPixelImage::WideOf(CImageBase& source)
{
    // The new CRef is built before the temporary from Bgra32Form is destroyed at the end of the
    // statement, so the image is held throughout.
    return CRef<CPixelImage>(Bgra32Form(source).Get());
}

void CPixelImage::ReleasePixels()
{
    // Only the buffer reference goes. Size, pitch and row order stay, and RequirePixels throws
    // from then on.
    m_pixels.Reset();
}

void CPixelImage::Clear()
{
    // Having no buffer, or one of size 0, is not an error here. Otherwise a read-only buffer makes
    // RequireWritable throw before anything is written.
    if (m_pixels && m_pixels->Size() != 0)
        std::memset(RequireWritable(), 0, m_pixels->Size());
}

void CPixelImage::CopyInto(CPixelImage* target)
{
    if (target == nullptr)
        ThrowImageError(kErrorNullPointer);
    // Equal tags mean equal formats, so the conversion below comes down to copying rows, reversed
    // if the row orders differ.
    if (!SameTag(target->Tag(), Tag()))
        ThrowImageError(kErrorIncompatible);
    target->ConvertFromPixels(*this, NPixel::kDitherNone);
}

CPixelImage* CPixelImage::SubImage(const SVyrRect& rect)
{
    // An empty rectangle has no first and last pixel to view.
    if (rect.left >= rect.right || rect.right > Width() || rect.top >= rect.bottom || rect.bottom > Height())
        ThrowImageError(kErrorInvalidRect);
    RequirePixels();
    // In a bottom-up image the rectangle's lowest row is stored first. With height 10, top 2 and
    // bottom 5, picture row 4 is stored row 10 - 5 = 5.
    const std::uint64_t firstRow = m_bottomUp ? Height() - rect.bottom : rect.top;
    const std::uint64_t first = std::uint64_t(rect.left) * m_bytesPerPixel + std::uint64_t(m_pitch) * firstRow;
    // Runs from the first pixel of the view to its last, without a full pitch for the last row.
    // Three 24-bit pixels by two rows at pitch 32 give 9 + 32 = 41 bytes.
    const std::uint64_t length =
        std::uint64_t(rect.right - rect.left) * m_bytesPerPixel + std::uint64_t(m_pitch) * (rect.bottom - rect.top - 1);
    if (first + length > m_pixels->Size())
        ThrowImageError(kErrorInvalidRect);
    CRef<CPixelImage> sub(NewOfFormat(m_format));
    sub->m_pixels = CRef<CBuffer>::Adopt(
        new CSubBuffer(m_pixels.Get(), static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(length)));
    sub->m_pitch = m_pitch;
    sub->m_bottomUp = m_bottomUp;
    sub->SetSize(rect.right - rect.left, rect.bottom - rect.top);
    return sub.Detach();
}

void CPixelImage::Serialize(CBufferStream& stream, int writing)
{
    if (writing)
    {
        if (!m_pixels)
            ThrowImageError(kErrorNullPointer);
        stream.WriteU32(m_bytesPerPixel);
        stream.WriteU32(m_pitch);
        stream.WriteU32(static_cast<std::uint32_t>(m_bottomUp));
        stream.WriteBlock(m_pixels.Get(), 8);
        CImageBase::Serialize(stream, 1);
        return;
    }
    // Reading takes the fields in the order they are written above. The start is kept so that a
    // failed read can put the stream back.
    const std::uint32_t start = stream.Position();
    try
    {
        const std::uint32_t bytesPerPixel = stream.ReadU32();
        const std::uint32_t pitch = stream.ReadU32();
        const std::uint32_t bottomUp = stream.ReadU32();
        auto pixels = CRef<CBuffer>::Adopt(stream.ReadBlock(8));
        std::uint32_t width, height;
        ReadSize(stream, width, height);

        // What the tag and the buffer cannot hold is refused: every later row walk trusts these numbers.
        const std::uint64_t rowBytes = std::uint64_t(width) * bytesPerPixel;
        const std::uint64_t n = pixels->Size();
        bool fits = bytesPerPixel == m_bytesPerPixel && pitch >= rowBytes;
        // Dividing first bounds the height before the product is formed. With 25 bytes, rows of 9
        // and pitch 16, (25 - 9) / 16 = 1 allows two rows. The min stops the subtraction from
        // wrapping when the buffer is shorter than one row, a case the second test then refuses.
        if (fits && width != 0 && height != 0)
            fits = std::uint64_t(height - 1) <= (n - std::min(n, rowBytes)) / (pitch != 0 ? pitch : 1) &&
                   std::uint64_t(pitch) * (height - 1) + rowBytes <= n;
        if (!fits)
            ThrowImageError(kErrorFileFormat);

        // Nothing in the image is changed before this point, so data that fails the check leaves
        // the old picture in place.
        m_pixels = std::move(pixels);
        m_pitch = pitch;
        m_bottomUp = static_cast<int>(bottomUp);
        SetSize(width, height);
    }
    catch (...)
    {
        stream.SetPosition(start);
        throw;
    }
}
