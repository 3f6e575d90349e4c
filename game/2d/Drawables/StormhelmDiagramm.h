#pragma once

#include "ScreenRect.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The line diagram's model: two axes with a label per major tick, the plot rectangle and the curves, each a line
// through integer points in a colour of its own. It draws nothing yet; its owner fills it as the diagram's
// drawable will be filled.
class CStormhelmDiagramm
{
public:
    struct SAxis
    {
        std::int32_t minimum = 0;
        std::int32_t maximum = 0;
        std::int32_t step = 0;
        std::int32_t subdivisions = 0;
        std::vector<std::u16string> labels;
        // (maximum - minimum) / step + 1, or 0 without a step.
        std::size_t TickCount() const;
    };
    struct SCurve
    {
        std::uint32_t colour = 0;
        std::vector<std::pair<std::int32_t, std::int32_t>> points;
    };

    // The labels and the curves go; ranges, steps and the plot rectangle stay.
    void Clear();
    // Equal ends store nothing; either way the labels follow the axis's tick count.
    void SetXAxis(std::int32_t minimum, std::int32_t maximum, std::int32_t step, std::int32_t subdivisions);
    void SetYAxis(std::int32_t minimum, std::int32_t maximum, std::int32_t step, std::int32_t subdivisions);
    std::size_t GetXLabelCount() const { return m_x.TickCount(); }
    // An index without a label does nothing.
    void SetXLabel(std::int32_t index, const std::u16string& text);
    void SetYLabel(std::int32_t index, const std::u16string& text);
    void SetPlotRect(const NK2dLib::CScreenRect& rect) { m_plot = rect; }
    // The curve's index; fewer than two points add nothing and give -1.
    std::int32_t AddCurve(std::uint32_t colour, const std::vector<std::pair<std::int32_t, std::int32_t>>& points);

    const SAxis& GetXAxis() const { return m_x; }
    const SAxis& GetYAxis() const { return m_y; }
    const NK2dLib::CScreenRect& GetPlotRect() const { return m_plot; }
    const std::vector<SCurve>& GetCurves() const { return m_curves; }
    std::uint32_t GetClearCount() const { return m_clears; }

private:
    static void SetAxis(SAxis& axis, std::int32_t minimum, std::int32_t maximum, std::int32_t step,
                        std::int32_t subdivisions);

    SAxis m_x;
    SAxis m_y;
    NK2dLib::CScreenRect m_plot;
    std::vector<SCurve> m_curves;
    std::uint32_t m_clears = 0;
};
