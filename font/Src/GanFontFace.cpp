/*
 * Opens a font through FreeType, measures and renders its glyphs, and copies them into
 * caller-supplied pixel targets. Both factory functions go through one template, which starts a
 * library, opens the face, selects a charmap and undoes the finished steps on failure. The loaded
 * glyph lives in the face's single glyph slot, so the last code and index are remembered to tell
 * what the slot holds. Metrics and rendering both load through that memory, so measuring and then
 * rendering one code loads it once. SetSize must come first when a particular size or flags
 * matter, since they apply to the loads that follow.
 */
#include "GanFontFace.h"

#include "Paths.h"
#include "platform/win32/Messages.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

namespace NGanType
{
namespace
{
struct SCharmapEntry
{
    FT_Encoding encoding;
    const char* name;
};

// Packs the first character into the highest byte, as FreeType's own encoding tags do: "unic"
// becomes 0x756E6963.
constexpr FT_Encoding EncodingTag(const char (&tag)[5])
{
    return FT_Encoding(std::uint32_t(std::uint8_t(tag[0])) << 24 | std::uint32_t(std::uint8_t(tag[1])) << 16 |
                       std::uint32_t(std::uint8_t(tag[2])) << 8 | std::uint32_t(std::uint8_t(tag[3])));
}

// Tried in this order; the first one the face has is selected.
constexpr SCharmapEntry kCharmaps[] = {
    {EncodingTag("unic"), "unicode"},
    {EncodingTag("lat2"), "latin_2"},
    {EncodingTag("big5"), "big5"},
    {EncodingTag("sjis"), "sjis"},
    {EncodingTag("symb"), "symbol"},
    {EncodingTag("gb  "), "gb2312"},
    {EncodingTag("wans"), "wansungv"},
    {EncodingTag("joha"), "johab"},
    {EncodingTag("ADOB"), "adobe_standard"},
    {EncodingTag("ADBE"), "adobe_expert"},
    {EncodingTag("ADBC"), "adobe_custom"},
    {EncodingTag("armn"), "apple_roman"},
    {FT_Encoding(0), "none"},
};

// An encoding missing from kCharmaps gives "Unknown". The names are literals, so the pointer stays
// valid after the face is gone.
const char* EncodingName(FT_Encoding encoding)
{
    for (const SCharmapEntry& entry : kCharmaps)
        if (entry.encoding == encoding)
            return entry.name;
    return "Unknown";
}

// snprintf cuts a longer message to 127 characters and still ends it with a zero.
void DebugLine(const char* format, const char* name)
{
    char line[128];
    std::snprintf(line, sizeof line, format, name);
    OutputDebugStringA(line);
}

// The value of FreeType's FT_LOAD_NO_BITMAP. Embedded bitmaps are skipped, so scalable glyphs
// arrive as outlines that RenderGlyph can turn into either pixel mode.
constexpr FT_Int32 kLoadIgnoreBitmaps = 8;
constexpr std::uint32_t kHintingFlags = kSizeNoHinting | kSizeForceAutoHint;

// Pixels of the 32-bit targets, as ARGB words stored B, G, R, A.
constexpr std::uint32_t kCoveredWhite = 0x00FFFFFF;
constexpr std::uint32_t kSetPixel = 0xFFFFFFFF;

// Unknown formats are refused here because PutPixel takes whatever is not coverage to be four
// bytes a pixel.
bool Drawable(const SGlyphTarget& target)
{
    const bool known =
        target.format == kTargetCoverage || target.format == kTargetArgbClear || target.format == kTargetArgbWhite;
    return known && target.pixels != nullptr && target.width > 0 && target.height > 0;
}

// The pitch counts bytes, and the product is formed in pointer width so that a large target does
// not overflow 32 bits.
std::uint8_t* TargetRow(const SGlyphTarget& target, std::int32_t y)
{
    return static_cast<std::uint8_t*>(target.pixels) + std::ptrdiff_t(y) * target.pitch;
}

// The coverage format takes one byte and ignores argb; the others take four bytes and ignore
// coverage. Storing byte by byte fixes the order on any machine: 0x80FFFFFF is written as FF FF FF
// 80.
void PutPixel(const SGlyphTarget& target, std::uint8_t* row, std::int32_t x, std::uint8_t coverage, std::uint32_t argb)
{
    if (target.format == kTargetCoverage)
    {
        row[x] = coverage;
        return;
    }
    std::uint8_t* pixel = row + std::ptrdiff_t(x) * 4;
    pixel[0] = std::uint8_t(argb);
    pixel[1] = std::uint8_t(argb >> 8);
    pixel[2] = std::uint8_t(argb >> 16);
    pixel[3] = std::uint8_t(argb >> 24);
}

std::uint32_t EmptyPixel(const SGlyphTarget& target)
{
    return target.format == kTargetArgbWhite ? kCoveredWhite : 0;
}

void Clear(const SGlyphTarget& target)
{
    const std::uint32_t empty = EmptyPixel(target);
    for (std::int32_t y = 0; y < target.height; ++y)
    {
        std::uint8_t* row = TargetRow(target, y);
        for (std::int32_t x = 0; x < target.width; ++x)
            PutPixel(target, row, x, 0, empty);
    }
}

// Row y from the top, whichever way the bitmap runs in memory.
const std::uint8_t* BitmapRow(const FT_Bitmap& bitmap, std::int32_t y)
{
    const std::ptrdiff_t pitch = bitmap.pitch;
    const std::uint8_t* top =
        bitmap.pitch >= 0 ? bitmap.buffer : bitmap.buffer - (std::ptrdiff_t(bitmap.rows) - 1) * pitch;
    return top + y * pitch;
}

// Walks the whole target rather than the bitmap, so pixels beyond the glyph are emptied and a
// glyph larger than the target is cut off.
void CopyGrey(const SGlyphTarget& target, const FT_Bitmap& bitmap)
{
    const std::int32_t rows = std::min<std::int32_t>(std::int32_t(bitmap.rows), target.height);
    const std::int32_t columns = std::min<std::int32_t>(std::int32_t(bitmap.width), target.width);
    const std::uint32_t empty = EmptyPixel(target);
    for (std::int32_t y = 0; y < target.height; ++y)
    {
        const std::uint8_t* source = y < rows ? BitmapRow(bitmap, y) : nullptr;
        std::uint8_t* row = TargetRow(target, y);
        for (std::int32_t x = 0; x < target.width; ++x)
        {
            const std::uint8_t g = source && x < columns ? source[x] : 0;
            // Coverage becomes the alpha of a white pixel: 0x80 gives 0x80FFFFFF. Zero coverage
            // takes the format's own empty value, so it matches what Clear writes.
            PutPixel(target, row, x, g, g != 0 ? (std::uint32_t(g) << 24 | 0x00FFFFFF) : empty);
        }
    }
}

// One-bit glyphs are either fully there or not: the empty pixels are 0 in every format.
void CopyMono(const SGlyphTarget& target, const FT_Bitmap& bitmap)
{
    const std::int32_t rows = std::min<std::int32_t>(std::int32_t(bitmap.rows), target.height);
    const std::int32_t columns = std::min<std::int32_t>(std::int32_t(bitmap.width), target.width);
    for (std::int32_t y = 0; y < target.height; ++y)
    {
        const std::uint8_t* source = y < rows ? BitmapRow(bitmap, y) : nullptr;
        std::uint8_t* row = TargetRow(target, y);
        for (std::int32_t x = 0; x < target.width; ++x)
        {
            // Eight pixels share a byte, leftmost in the highest bit: x = 10 reads byte 1, shifted
            // right by 5.
            const bool set = source && x < columns && (source[x >> 3] >> (7 - (x & 7)) & 1);
            PutPixel(target, row, x, set ? 0xFF : 0x00, set ? kSetPixel : 0);
        }
    }
}
} // namespace

// Takes over both handles; from here on the destructor releases them.
CGanFontFace::CGanFontFace(CFreeTypeCalls& freeType, FT_Library library, FT_Face face)
    : m_freeType(freeType), m_library(library), m_face(face)
{
}

CGanFontFace::~CGanFontFace()
{
    // The face goes first: closing a library also destroys the faces still open in it, which would
    // leave m_face dangling.
    m_freeType.DoneFace(m_face);
    m_freeType.DoneFreeType(m_library);
}

// Open receives the new library and fills in the face, returning zero on success. Whatever fails,
// the handles obtained so far are released before null is returned.
template <class Open> CGanFontFace* CGanFontFace::Make(CFreeTypeCalls& freeType, Open open)
{
    FT_Library library = nullptr;
    if (freeType.InitFreeType(&library) != 0)
    {
        OutputDebugStringA("Gantype: ERROR! FT_Init_FreeType failed\n");
        return nullptr;
    }
    FT_Face face = nullptr;
    if (open(library, &face) != 0)
    {
        OutputDebugStringA("Gantype: ERROR! FT_New_Memory_Face failed\n");
        freeType.DoneFreeType(library);
        return nullptr;
    }
    // For failures after the face is open; before that there is only the library to close.
    auto release = [&]() -> CGanFontFace*
    {
        freeType.DoneFace(face);
        freeType.DoneFreeType(library);
        return nullptr;
    };
    for (const SCharmapEntry& entry : kCharmaps)
    {
        if (freeType.SelectCharmap(face, entry.encoding) != 0)
        {
            DebugLine("Gantype: WARNING! Charmap %s not supported!\n", entry.name);
            continue;
        }
        DebugLine("Gantype: Selected charmap: %s\n", entry.name);
        // A null result instead of an exception lets the two handles be released on this path.
        auto* made = new (std::nothrow) CGanFontFace(freeType, library, face);
        if (made == nullptr)
            return release();
        // FreeType is given the members' initial 16 by 16 here. SetSize relies on that: asked for
        // 16 by 16 with flags 0 on a new face, it returns without a call.
        freeType.SetPixelSizes(face, FT_UInt(made->m_width), FT_UInt(made->m_height));
        return made;
    }
    OutputDebugStringA("Gantype: ERROR! Unable to select charmap\n");
    return release();
}

// A null path is refused inside the callback, so it takes the same clean-up and debug line as a
// file that does not open.
CGanFontFace* CGanFontFace::FromFile(const char* path, std::int32_t faceIndex, CFreeTypeCalls& freeType)
{
    return Make(freeType,
                [&](FT_Library library, FT_Face* face) -> FT_Error
                {
                    if (path == nullptr)
                        return FT_Err_Invalid_Argument;
                    const std::string file = NWin32::ResolvePath(path).string();
                    return freeType.NewFace(library, file.c_str(), faceIndex, face);
                });
}

// FreeType reads from the caller's buffer without copying it, so the data must stay in place until
// the face is deleted.
CGanFontFace* CGanFontFace::FromMemory(const void* data, std::int32_t size, std::int32_t faceIndex,
                                       CFreeTypeCalls& freeType)
{
    return Make(freeType,
                [&](FT_Library library, FT_Face* face) -> FT_Error
                {
                    if (data == nullptr || size < 0)
                        return FT_Err_Invalid_Argument;
                    return freeType.NewMemoryFace(library, static_cast<const FT_Byte*>(data), size, faceIndex, face);
                });
}

// The destructor is private, so owners end a face here. Name pointers obtained from the face die
// with it.
void CGanFontFace::Delete()
{
    delete this;
}

std::int32_t CGanFontFace::FaceCount() const
{
    return std::int32_t(m_face->num_faces);
}

// FreeType may leave the name null; callers get an empty string instead. The text belongs to the
// face.
const char* CGanFontFace::FamilyName() const
{
    return m_face->family_name ? m_face->family_name : "";
}

const char* CGanFontFace::StyleName() const
{
    return m_face->style_name ? m_face->style_name : "";
}

std::int32_t CGanFontFace::CharmapCount() const
{
    return m_face->num_charmaps;
}

// The index is checked first because charmaps is a plain array with num_charmaps entries.
const char* CGanFontFace::CharmapName(std::int32_t index) const
{
    if (index < 0 || index >= m_face->num_charmaps)
        return "Unknown";
    return EncodingName(m_face->charmaps[index]->encoding);
}

const char* CGanFontFace::SelectedCharmapName() const
{
    return m_face->charmap ? EncodingName(m_face->charmap->encoding) : "Unknown";
}

// Flags count as part of the size because they change how a glyph is loaded and rendered. The
// remembered glyph is dropped on a change, or LoadGlyph would hand out a slot filled for the old
// settings.
void CGanFontFace::SetSize(const SGlyphSize& size)
{
    if (size.width == m_width && size.height == m_height && size.flags == m_flags)
        return;
    m_lastCode = -1;
    m_lastIndex = -1;
    m_width = size.width;
    m_height = size.height;
    m_flags = size.flags;
    m_freeType.SetPixelSizes(m_face, FT_UInt(m_width), FT_UInt(m_height));
}

// A failed load stores -1 as the index, so the same code is tried again next time. m_lastCode is
// 64 bits wide so that its starting -1 differs from every 32-bit code, 0xFFFFFFFF included.
std::int32_t CGanFontFace::LoadGlyph(std::uint32_t code)
{
    if (m_lastCode == std::int64_t(code) && m_lastIndex != -1)
        return m_lastIndex;
    const FT_UInt index = m_freeType.GetCharIndex(m_face, code);
    // The hinting flags are kept eight bits above the position in which they are passed to
    // FreeType.
    const FT_Int32 flags = kLoadIgnoreBitmaps | FT_Int32((m_flags & kHintingFlags) >> 8);
    // Index 0 is FreeType's answer for a character the charmap lacks, so it counts as a failure
    // and the placeholder glyph is not loaded.
    const bool loaded = index != 0 && m_freeType.LoadGlyph(m_face, index, flags) == 0;
    m_lastCode = code;
    m_lastIndex = loaded ? std::int32_t(index) : -1;
    return m_lastIndex;
}

bool CGanFontFace::GlyphMetrics(std::uint32_t code, SGlyphMetrics& metrics)
{
    metrics = {};
    if (LoadGlyph(code) < 0)
        return false;
    const FT_Glyph_Metrics& glyph = m_face->glyph->metrics;
    // Drops the fraction of a 26.6 extent and adds two pixels, which leaves room for partly
    // covered edges: 650 is 10 whole pixels and gives 12. The clamp keeps the result within 16
    // bits.
    auto box = [](FT_Pos extent) { return std::uint16_t(std::clamp<FT_Pos>((extent >> 6) + 2, 0, 0xFFFF)); };
    metrics.boxWidth = box(glyph.width);
    metrics.boxHeight = box(glyph.height);
    metrics.leftBearing = std::int32_t(glyph.horiBearingX);
    metrics.topBearing = std::int32_t(glyph.horiBearingY);
    metrics.advance = std::int32_t(m_face->glyph->advance.x);
    return true;
}

// A glyph that cannot be loaded or rendered leaves a cleared target, not old pixels. A target that
// is not drawable is left untouched.
void CGanFontFace::RenderGlyph(const SGlyphTarget& target, std::uint32_t code)
{
    if (!Drawable(target))
        return;
    if (LoadGlyph(code) < 0)
    {
        Clear(target);
        return;
    }
    const bool antiAliased = (m_flags & kSizeAntiAliased) != 0;
    FT_GlyphSlot slot = m_face->glyph;
    const FT_Error error = m_freeType.RenderGlyph(slot, antiAliased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO);
    const unsigned char expected = antiAliased ? FT_PIXEL_MODE_GRAY : FT_PIXEL_MODE_MONO;
    // The copy functions trust the pixel layout, one byte or one bit per pixel, so a bitmap in
    // another mode must not reach them.
    if (error != 0 || slot->bitmap.pixel_mode != expected)
    {
        Clear(target);
        return;
    }
    if (antiAliased)
        CopyGrey(target, slot->bitmap);
    else
        CopyMono(target, slot->bitmap);
}

// Looks up indices without loading, so the glyph in the slot and its remembered code stay valid.
// The result is for the size set last, and an error gives zero kerning.
SKerning CGanFontFace::Kerning(std::uint32_t first, std::uint32_t second)
{
    FT_Vector vector{};
    const FT_UInt left = m_freeType.GetCharIndex(m_face, first);
    const FT_UInt right = m_freeType.GetCharIndex(m_face, second);
    if (m_freeType.GetKerning(m_face, left, right, FT_KERNING_DEFAULT, &vector) != 0)
        return {};
    return {std::int32_t(vector.x), std::int32_t(vector.y)};
}

std::int32_t CGanFontFace::LineHeight() const
{
    return m_face->size ? std::int32_t(m_face->size->metrics.height) : 0;
}
} // namespace NGanType
