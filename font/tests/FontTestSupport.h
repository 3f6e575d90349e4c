/*
 * Lets the font tests watch the library from outside: messages go to a recorder, glyph pages live
 * in memory, and FreeType calls are counted on their way to the real library. CMemoryPage and
 * CCountingFreeType hook in through virtual methods and keep public counters for a test to read
 * afterwards. CReferenceFace opens a FreeType library and face of its own, so expected values
 * share no state with the face under test. On a page a granted Lock must come before Unlock, which
 * copies the rectangle that Lock remembered.
 */
#pragma once

#include "CharsetBitmap.h"
#include "FreeTypeCalls.h"
#include "MessageSink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

// The face of the DejaVu fonts package that the tests load.
inline const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector, not an error, so a caller that needs the
// contents has to check the size.
inline Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Keeps the debugger output and the message boxes while it lives.
class CRecordingSink : public NWin32::IMessageSink
{
public:
    // Use one sink at a time: the destructor installs nullptr, not the sink that was there before,
    // so with two alive the first to go silences the other as well.
    CRecordingSink() { NWin32::SetMessageSink(this); }
    ~CRecordingSink() override { NWin32::SetMessageSink(nullptr); }

    int MessageBox(HWND, std::string_view text, std::string_view caption, UINT) override
    {
        boxes.push_back(std::string(caption) + ": " + std::string(text));
        return 1;
    }
    void DebugOutput(std::string_view text) override { debug += text; }

    std::string debug;
    std::vector<std::string> boxes;
};

// A glyph page in memory, which keeps what the glyph cache asks of it.
class CMemoryPage : public NGanType::CCharsetBitmap
{
public:
    explicit CMemoryPage(std::int32_t format = NGanType::kTargetArgbWhite) : m_format(format) {}

    void Create(std::int32_t width, std::int32_t height, std::int32_t index) override
    {
        ++creates;
        createdIndex = index;
        m_width = width;
        m_height = height;
        // 0x5A differs from the 0xA5 that Lock fills in, so a test can tell a pixel that was never
        // locked from one locked but not written.
        pixels.assign(std::size_t(width) * height * BytesPerPixel(), 0x5A);
    }
    void Release() override { ++releases; }
    bool Lock(NGanType::SGlyphTarget& target, std::int32_t left, std::int32_t top, std::int32_t right,
              std::int32_t bottom) override
    {
        // An empty rectangle inside the page is granted; one that is reversed or leaves the page
        // is refused and not counted in locks.
        if (left < 0 || top < 0 || right > m_width || bottom > m_height || left > right || top > bottom)
            return false;
        ++locks;
        m_locked = {left, top, right, bottom};
        const std::int32_t width = right - left;
        const std::int32_t height = bottom - top;
        // Filled with a pattern, so a pixel the library leaves alone shows.
        m_buffer.assign(std::size_t(width) * height * BytesPerPixel() + 1, 0xA5);
        target.width = width;
        target.height = height;
        target.pitch = width * BytesPerPixel();
        // The one extra byte in the buffer keeps this pointer non-null even for an empty
        // rectangle.
        target.pixels = m_buffer.data();
        target.format = m_format;
        return true;
    }
    // Copies the locked rectangle row by row from the tightly packed buffer into the full-width
    // page. For a lock at (8, 4) on a 32-bit page 256 wide, the first row lands at byte (4 * 256 +
    // 8) * 4 = 4128. Bytes the library left alone arrive as 0xA5.
    void Unlock() override
    {
        ++unlocks;
        const std::int32_t width = m_locked.right - m_locked.left;
        for (std::int32_t y = m_locked.top; y < m_locked.bottom; ++y)
            std::memcpy(&pixels[(std::size_t(y) * m_width + m_locked.left) * BytesPerPixel()],
                        &m_buffer[std::size_t(y - m_locked.top) * width * BytesPerPixel()],
                        std::size_t(width) * BytesPerPixel());
    }

    int BytesPerPixel() const { return m_format == NGanType::kTargetCoverage ? 1 : 4; }
    // The alpha byte of a 32-bit page, the byte of a coverage page.
    std::uint8_t Coverage(std::int32_t x, std::int32_t y) const
    {
        const std::size_t at = (std::size_t(y) * m_width + x) * BytesPerPixel();
        return BytesPerPixel() == 1 ? pixels[at] : pixels[at + 3];
    }

    int creates = 0;
    int releases = 0;
    int locks = 0;
    int unlocks = 0;
    std::int32_t createdIndex = -1;
    Bytes pixels;

private:
    std::int32_t m_format;
    NGanType::SGlyphRect m_locked;
    Bytes m_buffer;
};

// Counts the FreeType calls of a face and can change the metrics and kerning FreeType answers.
class CCountingFreeType : public NGanType::CFreeTypeCalls
{
public:
    FT_Error InitFreeType(FT_Library* library) override
    {
        const FT_Error error = CFreeTypeCalls::InitFreeType(library);
        if (error == 0)
            libraries.push_back(*library);
        return error;
    }
    FT_Error DoneFreeType(FT_Library library) override
    {
        ++doneLibraries;
        return CFreeTypeCalls::DoneFreeType(library);
    }
    FT_Error DoneFace(FT_Face face) override
    {
        ++doneFaces;
        return CFreeTypeCalls::DoneFace(face);
    }
    FT_Error SetPixelSizes(FT_Face face, FT_UInt width, FT_UInt height) override
    {
        ++setPixelSizes;
        return CFreeTypeCalls::SetPixelSizes(face, width, height);
    }
    // The overrides go into the slot after FreeType has filled it, and again on each load, because
    // a load overwrites the slot. They change the reported numbers, not the outline. For scaled
    // glyphs both are in 26.6 units, so 128 means 2 pixels.
    FT_Error LoadGlyph(FT_Face face, FT_UInt glyphIndex, FT_Int32 loadFlags) override
    {
        ++loads;
        lastLoadFlags = loadFlags;
        const FT_Error error = CFreeTypeCalls::LoadGlyph(face, glyphIndex, loadFlags);
        if (error == 0 && leftBearing)
            face->glyph->metrics.horiBearingX = *leftBearing;
        if (error == 0 && advance)
            face->glyph->advance.x = *advance;
        return error;
    }
    FT_Error GetKerning(FT_Face face, FT_UInt left, FT_UInt right, FT_UInt mode, FT_Vector* kerning) override
    {
        const FT_Error error = CFreeTypeCalls::GetKerning(face, left, right, mode, kerning);
        if (error == 0 && kerningX)
            kerning->x = *kerningX;
        return error;
    }

    std::vector<FT_Library> libraries;
    int doneLibraries = 0;
    int doneFaces = 0;
    int setPixelSizes = 0;
    int loads = 0;
    FT_Int32 lastLoadFlags = -1;
    // An empty optional leaves FreeType's own answer in place; a stored 0 is a real override.
    std::optional<FT_Pos> leftBearing;
    std::optional<FT_Pos> advance;
    std::optional<FT_Pos> kerningX;
};

// FreeType asked directly, for the values the library must arrive at.
class CReferenceFace
{
public:
    explicit CReferenceFace(std::uint32_t pixels, const char* path = kDejaVuSans)
    {
        EXPECT_EQ(0, FT_Init_FreeType(&m_library));
        EXPECT_EQ(0, FT_New_Face(m_library, path, 0, &m_face));
        EXPECT_EQ(0, FT_Set_Pixel_Sizes(m_face, pixels, pixels));
    }
    ~CReferenceFace()
    {
        // The face goes first, because closing the library also destroys the faces still open in
        // it.
        FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    // A copy would release the same face and library twice.
    CReferenceFace(const CReferenceFace&) = delete;
    CReferenceFace& operator=(const CReferenceFace&) = delete;

    FT_Face Face() const { return m_face; }
    FT_UInt Index(std::uint32_t code) const { return FT_Get_Char_Index(m_face, code); }
    // The slot after loading the character as the library loads it (embedded bitmaps ignored).
    FT_GlyphSlot Load(std::uint32_t code, FT_Int32 extraFlags = 0) const
    {
        // The slot belongs to the face and the next Load or Render overwrites it, so copy what is
        // needed before asking for another character.
        EXPECT_EQ(0, FT_Load_Glyph(m_face, Index(code), FT_LOAD_NO_BITMAP | extraFlags));
        return m_face->glyph;
    }
    FT_GlyphSlot Render(std::uint32_t code, FT_Render_Mode mode) const
    {
        FT_GlyphSlot slot = Load(code);
        EXPECT_EQ(0, FT_Render_Glyph(slot, mode));
        return slot;
    }
    FT_Vector Kerning(std::uint32_t first, std::uint32_t second) const
    {
        FT_Vector vector{};
        EXPECT_EQ(0, FT_Get_Kerning(m_face, Index(first), Index(second), FT_KERNING_DEFAULT, &vector));
        return vector;
    }
    FT_Pos LineHeight() const { return m_face->size->metrics.height; }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};
