#pragma once

#include "BaseResrc.h"
#include "ResrcManager.h"

#include <cstdint>

class CResrcStaticImage;

// The tables of a bitmap font's description file ("TNFS"), pointing into the file's bytes.
struct SBitmapFontTables
{
    const std::uint8_t* widths = nullptr; // STAB, glyphCount bytes
    const std::uint8_t* pairs = nullptr;  // KTAB, glyphCount × glyphCount bytes
    const std::uint8_t* map = nullptr;    // FTAB, 256 glyph indices
    std::int32_t cellWidth = 0;
    std::int32_t cellHeight = 0;
    std::int32_t glyphCount = 0;
};

// Reads a description: 0 when it is sound, else the engine's error id (3 for another version, 5 for
// anything malformed), with `tables` left as it was. Nothing is read outside the `size` bytes.
unsigned ReadBitmapFontDescription(const void* data, std::uint32_t size, SBitmapFontTables& tables);

// A font of fixed-size glyph cells standing side by side in one row of an image, with a character map and
// optional width and pair-advance tables.
class CResrcBitmapFont : public CBaseResrc
{
public:
    static constexpr unsigned kTypeId = 7;

    // The tables stay where they are (in the mapped description file) for the font's life; the glyph
    // image gains a reference. widths holds glyphCount bytes, pairs glyphCount × glyphCount.
    CResrcBitmapFont(const char* name, CResrcStaticImage* image, const std::uint8_t* characterMap,
                     const std::uint8_t* widths, const std::uint8_t* pairs, int cellWidth, int cellHeight,
                     int glyphCount);
    // Reads the description file of that name; the glyph sheet is the static image imageName.
    CResrcBitmapFont(const char* name, const char* imageName);
    ~CResrcBitmapFont() override;

    // parameters: the name of the glyph-sheet image.
    static CBaseResrc* Create(ArchiveHandle archive, const char* name, void* parameters);
    CResrcBitmapFont(const CResrcBitmapFont&) = delete;
    CResrcBitmapFont& operator=(const CResrcBitmapFont&) = delete;

    virtual int CellWidth() const;
    virtual int CellHeight() const;
    // The advance from character a to character b.
    virtual int PairAdvance(unsigned a, unsigned b) const;
    virtual int GlyphWidth(unsigned a) const;
    // Raised to 0, the offset becomes at most the cell height; returns the raised value.
    virtual int SetBaseline(int offset);
    virtual int Baseline() const;

    CResrcStaticImage* Image() const { return m_image; }
    const std::uint8_t* CharacterMap() const { return m_map; }
    const std::uint8_t* Widths() const { return m_widths; }
    const std::uint8_t* Pairs() const { return m_pairs; }
    int GlyphCount() const { return m_glyphCount; }

    // By glyph index; a glyph the tables do not hold is 0 wide.
    int WidthOfGlyph(unsigned glyph) const;
    int AdvanceOfGlyphs(unsigned glyph, unsigned next) const;

private:
    CResrcStaticImage* m_image;
    const std::uint8_t* m_widths;
    const std::uint8_t* m_pairs;
    const std::uint8_t* m_map;
    int m_cellWidth;
    int m_cellHeight;
    int m_glyphCount;
    int m_baseline;
};
