#include "ResrcBitmapFont.h"

#include "ResrcManager.h"
#include "ResrcStaticImage.h"

#include <algorithm>

CResrcBitmapFont::CResrcBitmapFont(const char* name, CResrcStaticImage* image, const std::uint8_t* characterMap,
                                   const std::uint8_t* widths, const std::uint8_t* pairs, int cellWidth, int cellHeight,
                                   int glyphCount)
    : CBaseResrc(name, 0), m_image(image), m_widths(widths), m_pairs(pairs), m_map(characterMap),
      m_cellWidth(cellWidth), m_cellHeight(cellHeight), m_glyphCount(std::max(glyphCount, 0)), m_baseline(cellHeight)
{
    if (CResrcManager* manager = CResrcManager::EngineManager())
        manager->AddRef(m_image);
}

CResrcBitmapFont::~CResrcBitmapFont()
{
    if (CResrcManager* manager = CResrcManager::EngineManager())
        manager->Release(m_image);
}

int CResrcBitmapFont::CellWidth() const
{
    return m_cellWidth;
}

int CResrcBitmapFont::CellHeight() const
{
    return m_cellHeight;
}

int CResrcBitmapFont::WidthOfGlyph(unsigned glyph) const
{
    if (!m_widths)
        return m_cellWidth;
    return glyph < static_cast<unsigned>(m_glyphCount) ? m_widths[glyph] : 0;
}

int CResrcBitmapFont::AdvanceOfGlyphs(unsigned glyph, unsigned next) const
{
    if (!m_pairs)
        return WidthOfGlyph(glyph);
    const auto count = static_cast<unsigned>(m_glyphCount);
    return glyph < count && next < count ? m_pairs[glyph * count + next] : 0;
}

int CResrcBitmapFont::PairAdvance(unsigned a, unsigned b) const
{
    return AdvanceOfGlyphs(m_map[a & 0xFF], m_map[b & 0xFF]);
}

int CResrcBitmapFont::GlyphWidth(unsigned a) const
{
    return WidthOfGlyph(m_map[a & 0xFF]);
}

int CResrcBitmapFont::SetBaseline(int offset)
{
    offset = std::max(offset, 0);
    m_baseline = std::min(offset, m_cellHeight);
    return offset;
}

int CResrcBitmapFont::Baseline() const
{
    return m_baseline;
}
