#pragma once

#include "ScreenPoint.h"
#include "ScreenRect.h"
#include "TextPiece.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace NK2dLib
{
class CFont;
class CResource;
class CTextBoxEx;

// Lays the mark-up text of one extended text box out into positioned pieces: words wrapped at the box's
// width with numbers kept whole, the tags' colours, shadows, fonts, tabs, line breaks and graphics, then every
// line aligned and the whole text aligned vertically. One layouter serves one layout.
class CTextLayouter
{
public:
    // Left, top, right, bottom, as a graphic that the text flows around registers it.
    struct SObstacle
    {
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::int32_t right = 0;
        std::int32_t bottom = 0;
    };
    // A free stretch of a line, both ends included.
    struct SInterval
    {
        std::int64_t left = 0;
        std::int64_t right = 0;
    };

    CTextLayouter();
    virtual ~CTextLayouter();

    CTextLayouter(const CTextLayouter&) = delete;
    CTextLayouter& operator=(const CTextLayouter&) = delete;

    void Reset();
    // Replaces the pieces with the layout of the box's text and sets the box's layout bottom. A box without
    // a font lays out to nothing.
    void Layout(std::vector<CTextPiece>& pieces, CTextBoxEx& box);

    // Refused below 0 and beyond the width of the box being laid out.
    void AddTabStop(std::int32_t stop);
    // -1 removes every stop.
    void RemoveTabStop(std::int32_t stop);
    const std::vector<std::int32_t>& GetTabStops() const { return m_tabStops; }

private:
    struct SGraphicSize
    {
        bool loaded = false;
        std::int32_t width = 0;
        std::int32_t height = 0;
    };
    // A piece of the segment being built, with the size it takes when it is placed and the space before it.
    struct SPending
    {
        CTextPiece piece;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t gapBefore = 0;
    };

    void NewLine();
    std::int32_t AutomaticAdvance() const;
    std::int32_t Available() const;
    std::int32_t SpaceWidth();
    CFont* CurrentFont() const;
    bool IsTagStart(std::size_t position) const;
    std::size_t SegmentEnd(std::size_t start);
    std::int32_t MeasureRun(std::size_t start, std::size_t end);
    std::int32_t MeasurePlain(const std::u16string& text);
    void BuildPieces(std::size_t start, std::size_t end);
    void AddPlain(const std::u16string& part);
    void AddPiece(const std::u16string& text);
    void RunTag(const std::u16string& tag);
    void FontTag(const std::u16string& argument);
    void TabTag();
    void GraphicTag(const std::u16string& argument);
    void FlowTag(const std::u16string& argument);
    // The size of the screen file's drawable, kept by name for the rest of the layout.
    const SGraphicSize& GraphicSize(const std::string& fileName);
    void PlaceSegment();
    // The obstacles with a corner in the band from (x, y) of the box's width and the line advance.
    std::vector<const SObstacle*> CollectObstacles(std::int64_t x, std::int64_t y) const;
    void Finish();
    std::vector<std::size_t> PiecesOfLine(std::int16_t line) const;
    // The line's band across the box less the obstacles with a corner in it.
    std::vector<SInterval> FreeIntervals(std::int64_t top, std::int64_t height) const;
    std::vector<std::size_t> PiecesInInterval(const std::vector<std::size_t>& line, const SInterval& interval) const;
    void AlignRight(const std::vector<std::size_t>& pieces, const SInterval& interval);
    void AlignBlock(const std::vector<std::size_t>& pieces, const SInterval& interval, bool holdsLast);

    // The style the next piece takes.
    CTextPiece m_style;
    std::vector<std::int32_t> m_tabStops;
    std::int32_t m_nameCounter = 0;
    CTextBoxEx* m_box = nullptr;
    std::int32_t m_verticalAlignment = 1;
    std::int32_t m_lineAdvance = 0;
    bool m_fixedAdvance = false;
    std::uint32_t m_defaultTextColour = 0;
    std::uint32_t m_defaultShadowColour = 0;
    std::int32_t m_defaultShadowType = 0;
    std::int16_t m_defaultShadowSize = 0;
    CScreenPoint m_start;
    std::int32_t m_lowestBottom = 0;

    // Working state of the layout that runs.
    std::vector<CTextPiece>* m_pieces = nullptr;
    std::vector<SPending> m_pending;
    // The width of each placed piece, by its index.
    std::vector<std::int32_t> m_widths;
    std::vector<SObstacle> m_obstacles;
    // The obstacles of graphics already placed; the rest belong to the pending pieces.
    std::size_t m_placedObstacles = 0;
    std::map<std::string, SGraphicSize> m_graphicSizes;
    std::map<const CResource*, std::int32_t> m_spaceWidths;
    const std::u16string* m_text = nullptr;
    // Tags open only before the last '>': from a '<' after it on, the text is plain.
    std::size_t m_lastTagEnd = 0;
    CScreenPoint m_pen;
    // The space that the blanks seen since the last piece leave before the next one.
    std::int32_t m_spacing = 0;
    std::string m_namePrefix;
    std::int32_t m_textHeight = 0;
    std::int32_t m_boxWidth = 0;
    std::int32_t m_boxHeight = 0;
};
} // namespace NK2dLib
