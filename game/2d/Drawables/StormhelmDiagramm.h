#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Drawable.h"
#include "ResourceRef.h"
#include "ScreenPoint.h"
#include "ScreenRect.h"
#include "Win32Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace NK2dLib
{
class CFont;
}

// The line diagram: an X and a Y axis with major and minor ticks, optional grid lines and a label per major tick,
// and curves, each a connected line through integer points in a colour of its own.
class CStormhelmDiagramm : public NK2dLib::CDrawable
{
public:
    struct SLabel
    {
        std::u16string text;
        // Relative to the drawable.
        NK2dLib::CScreenPoint position;
    };
    class SAxis
    {
    public:
        virtual ~SAxis() = default;
        // (maximum - minimum) / step + 1, or 0 with a step of 0 or below.
        std::size_t TickCount() const;

        std::int32_t minimum = 0;
        std::int32_t maximum = 0;
        std::int32_t step = 0;
        std::int32_t subdivisions = 0;
        std::vector<SLabel> labels;
        std::uint32_t labelColour = 0xFF000000u;
        std::uint8_t majorGrid = 1;
        std::uint32_t majorGridColour = 0x80808080u;
        std::uint8_t minorGrid = 0;
        std::uint32_t minorGridColour = 0x50505050u;
        NK2dLib::CResourceRef font;
    };
    using Points = std::vector<std::pair<std::int32_t, std::int32_t>>;
    struct SCurve
    {
        Points points;
        // The points mapped into the drawable, and the array each draw writes display coordinates into; both
        // with room for one point more than the curve has.
        std::vector<POINT> mapped;
        std::vector<POINT> display;
        std::size_t mappedCount = 0;
        std::uint32_t colour = 0;
    };

    CStormhelmDiagramm(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CStormhelmDiagramm() override;

    const std::string& GetClassName() const override;
    void OnDraw(NK2dLib::CDrawMessage& message) override;
    // Both axes take the 12-pixel font.
    void OnCreate(NK2dLib::CCreateMessage& message) override;
    void OnSize(NK2dLib::CSizeMessage& message) override;
    void OnMove(NK2dLib::CPositionMessage& message) override;

    // Colours and grid flags back to their defaults, the 13-pixel font on both axes, no labels, no curves; ranges,
    // steps and the plot rectangle stay.
    void Clear();
    // Equal ends store nothing; either way the labels follow the axis's tick count.
    void SetXAxis(std::int32_t minimum, std::int32_t maximum, std::int32_t step, std::int32_t subdivisions);
    void SetYAxis(std::int32_t minimum, std::int32_t maximum, std::int32_t step, std::int32_t subdivisions);
    std::size_t GetXLabelCount() const { return m_x.TickCount(); }
    // An existing index stores the text and lays that label out; -1 lays out all; others do nothing.
    void SetXLabel(std::int32_t index, const std::u16string& text);
    void SetYLabel(std::int32_t index, const std::u16string& text);
    void SetPlotRect(const NK2dLib::CScreenRect& rect);
    // The curve's index; fewer than two points add nothing and give -1.
    std::int32_t AddCurve(std::uint32_t colour, const Points& points);

    void SetAxisColour(std::uint32_t colour) { m_axisColour = colour; }
    SAxis& GetXAxis() { return m_x; }
    SAxis& GetYAxis() { return m_y; }
    const SAxis& GetXAxis() const { return m_x; }
    const SAxis& GetYAxis() const { return m_y; }
    const NK2dLib::CScreenRect& GetPlotRect() const { return m_plot; }
    const std::vector<std::unique_ptr<SCurve>>& GetCurves() const { return m_curves; }
    std::uint32_t GetClearCount() const { return m_clears; }

    // The pixel of a value on the axis, relative to the drawable: x from the plot's left edge, y upward from its
    // bottom edge. An axis without a range maps every value onto that edge.
    std::int32_t MapX(std::int32_t x) const;
    std::int32_t MapY(std::int32_t y) const;
    // The offset of tick i (with the share of a subdivision) from the plot's left or top edge.
    static std::int32_t TickOffset(const SAxis& axis, std::int32_t extent, std::int64_t value);

private:
    void SetAxis(SAxis& axis, std::int32_t minimum, std::int32_t maximum, std::int32_t step,
                 std::int32_t subdivisions);
    void SetLabel(SAxis& axis, std::int32_t index, const std::u16string& text,
                  void (CStormhelmDiagramm::*layout)(std::size_t));
    // The label's measured width and height; false without a font.
    static bool MeasureLabel(const SAxis& axis, std::size_t index, std::int32_t& width, std::int32_t& height);
    void Relayout();
    void LayoutXLabel(std::size_t index);
    void LayoutYLabel(std::size_t index);
    void MapCurve(SCurve& curve) const;
    std::int32_t PlotWidth() const;
    std::int32_t PlotHeight() const;

    std::uint32_t m_axisColour = 0xFF000000u;
    SAxis m_x;
    SAxis m_y;
    NK2dLib::CScreenRect m_plot;
    std::vector<std::unique_ptr<SCurve>> m_curves;
    std::uint32_t m_clears = 0;
};
