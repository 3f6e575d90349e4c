/*
 * Answers layout questions about Direct3D pixel data from one constant table. A caller looks up a
 * format's record with Find, then passes it to the size, offset and copy helpers, which keep no
 * state of their own. A nonzero block size in the record switches them from pixel rows to rows of
 * 4x4 blocks. Pitch is the base of the arithmetic: LevelBytes multiplies it by Rows, and Offset
 * and CopyRect step through a level by it.
 */
#include "FormatInfo.h"

#include <algorithm>
#include <cstring>

namespace
{
// clang-format off
const SFormatInfo kFormats[] = {
    // format            bpp blk  tex    rt     depth  stenc  disp   internal                            format       type
    {D3DFMT_R8G8B8,      24, 0,  true,  false, false, false, false, GL_RGB8,                             GL_BGR,      GL_UNSIGNED_BYTE},
    {D3DFMT_A8R8G8B8,    32, 0,  true,  true,  false, false, true,  GL_RGBA8,                            GL_BGRA,     GL_UNSIGNED_INT_8_8_8_8_REV},
    {D3DFMT_X8R8G8B8,    32, 0,  true,  true,  false, false, true,  GL_RGB8,                             GL_BGRA,     GL_UNSIGNED_INT_8_8_8_8_REV},
    {D3DFMT_R5G6B5,      16, 0,  true,  true,  false, false, true,  GL_RGB5,                             GL_RGB,      GL_UNSIGNED_SHORT_5_6_5},
    {D3DFMT_X1R5G5B5,    16, 0,  true,  true,  false, false, true,  GL_RGB5,                             GL_BGRA,     GL_UNSIGNED_SHORT_1_5_5_5_REV},
    {D3DFMT_A1R5G5B5,    16, 0,  true,  true,  false, false, true,  GL_RGB5_A1,                          GL_BGRA,     GL_UNSIGNED_SHORT_1_5_5_5_REV},
    {D3DFMT_A4R4G4B4,    16, 0,  true,  true,  false, false, false, GL_RGBA4,                            GL_BGRA,     GL_UNSIGNED_SHORT_4_4_4_4_REV},
    {D3DFMT_X4R4G4B4,    16, 0,  true,  false, false, false, false, GL_RGB4,                             GL_BGRA,     GL_UNSIGNED_SHORT_4_4_4_4_REV},
    {D3DFMT_A8,           8, 0,  true,  false, false, false, false, GL_ALPHA8,                           GL_ALPHA,    GL_UNSIGNED_BYTE},
    {D3DFMT_P8,           8, 0,  true,  false, false, false, false, GL_RGBA8,                            0,           0},
    {D3DFMT_V8U8,        16, 0,  true,  false, false, false, false, GL_RG8_SNORM,                        GL_RG,       GL_BYTE},
    {D3DFMT_V16U16,      32, 0,  true,  false, false, false, false, GL_RG16_SNORM,                       GL_RG,       GL_SHORT},
    {D3DFMT_DXT1,         0, 8,  true,  false, false, false, false, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,    0,           0},
    {D3DFMT_DXT3,         0, 16, true,  false, false, false, false, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,    0,           0},
    {D3DFMT_DXT5,         0, 16, true,  false, false, false, false, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,    0,           0},
    {D3DFMT_D16,         16, 0,  false, false, true,  false, false, GL_DEPTH_COMPONENT16,                0,           0},
    {D3DFMT_D24S8,       32, 0,  false, false, true,  true,  false, GL_DEPTH24_STENCIL8,                 0,           0},
    {D3DFMT_D24X8,       32, 0,  false, false, true,  false, false, GL_DEPTH_COMPONENT24,                0,           0},
    {D3DFMT_D24X4S4,     32, 0,  false, false, true,  true,  false, GL_DEPTH24_STENCIL8,                 0,           0},
    {D3DFMT_D32,         32, 0,  false, false, true,  false, false, GL_DEPTH_COMPONENT32,                0,           0},
    {D3DFMT_INDEX16,     16, 0,  false, false, false, false, false, 0,                                   0,           0},
    {D3DFMT_INDEX32,     32, 0,  false, false, false, false, false, 0,                                   0,           0},
};
// clang-format on
} // namespace

// Linear search of the table. The record returned is static, so callers may keep the pointer, but
// they must test it for nullptr before passing it on, since the helpers take a reference.
const SFormatInfo* NFormat::Find(D3DFORMAT format)
{
    for (const SFormatInfo& info : kFormats)
        if (info.format == format)
            return &info;
    return nullptr;
}

bool NFormat::IsCompressed(const SFormatInfo& info)
{
    return info.blockBytes != 0;
}

UINT NFormat::Pitch(const SFormatInfo& info, UINT width)
{
    // Partial blocks still take a whole block: 10 pixels of DXT1 are (10 + 3) / 4 = 3 blocks, 24
    // bytes. The max keeps at least one block even for a width of 0.
    if (IsCompressed(info))
        return std::max(1u, (width + 3) / 4) * info.blockBytes;
    // Adding 3 and clearing the low two bits rounds up to a multiple of 4: 5 pixels at 16 bits are
    // 10 bytes, so the pitch is 12.
    return (width * info.bitsPerPixel / 8 + 3) & ~3u;
}

UINT NFormat::Rows(const SFormatInfo& info, UINT height)
{
    return IsCompressed(info) ? std::max(1u, (height + 3) / 4) : height;
}

UINT NFormat::LevelBytes(const SFormatInfo& info, UINT width, UINT height)
{
    // Both factors switch to blocks together, so a 10x10 DXT1 level is 24 * 3 = 72 bytes.
    return Pitch(info, width) * Rows(info, height);
}

UINT NFormat::FullChain(UINT width, UINT height)
{
    UINT levels = 1;
    UINT size = std::max(width, height);
    // The larger side decides, halved and rounded down: 256x64 gives 9 levels, 5x3 gives 3 (5, 2,
    // 1). A size of 0 still counts as one level.
    while (size > 1)
    {
        size >>= 1;
        ++levels;
    }
    return levels;
}

size_t NFormat::Offset(const SFormatInfo& info, UINT pitch, UINT left, UINT top)
{
    // Division drops the position inside a block. In DXT1 with a pitch of 24, left 8 and top 4
    // give 1 * 24 + 2 * 8 = 40.
    if (IsCompressed(info))
        return static_cast<size_t>(top / 4) * pitch + (left / 4) * info.blockBytes;
    return static_cast<size_t>(top) * pitch + left * (info.bitsPerPixel / 8);
}

const char* NFormat::RectFault(const SFormatInfo& info, UINT width, UINT height, const RECT& rect)
{
    // The sign and order tests come first, so right and bottom are known to be positive before the
    // casts to UINT. Empty rectangles are refused too.
    if (rect.left < 0 || rect.top < 0 || rect.left >= rect.right || rect.top >= rect.bottom ||
        static_cast<UINT>(rect.right) > width || static_cast<UINT>(rect.bottom) > height)
        return "rectangle outside the surface";
    // Only the start must be aligned; right and bottom may fall inside a block, and CopyRect then
    // rounds up to whole blocks.
    if (IsCompressed(info) && (rect.left % 4 || rect.top % 4))
        return "compressed rectangles start on a 4x4 block";
    return nullptr;
}

void NFormat::CopyRect(const SFormatInfo& info, const RECT& rect, const BYTE* bytes, UINT pitch, BYTE* level,
                       UINT levelPitch)
{
    // Nothing is checked here, so the rectangle must already satisfy RectFault. The source begins
    // at the rectangle's own first row, while the destination is the start of the whole level.
    const bool compressed = IsCompressed(info);
    const UINT bpp = info.bitsPerPixel / 8;
    const UINT rows = compressed ? (rect.bottom - rect.top + 3) / 4 : rect.bottom - rect.top;
    const UINT rowBytes =
        compressed ? (rect.right - rect.left + 3) / 4 * info.blockBytes : (rect.right - rect.left) * bpp;
    BYTE* first = level + Offset(info, levelPitch, static_cast<UINT>(rect.left), static_cast<UINT>(rect.top));
    // Source and destination advance by their own pitches, and only rowBytes are written, which
    // leaves pixels beside the rectangle and row padding untouched.
    for (UINT y = 0; y < rows; ++y)
        std::memcpy(first + static_cast<size_t>(y) * levelPitch, bytes + static_cast<size_t>(y) * pitch, rowBytes);
}
