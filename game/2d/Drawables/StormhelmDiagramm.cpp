/*
 * Draws a line diagram from two axes, their labels and a list of curves. Label positions and curve
 * points are worked out ahead of time, relative to the drawable, and OnDraw adds the origin. Ticks
 * and grid lines are computed afresh in each draw. Set the axes and the plot rectangle before
 * adding labels and curves: changing an axis does not move what is already laid out, while
 * SetPlotRect and OnMove lay everything out again.
 */
#include "StormhelmDiagramm.h"

#include "Font.h"
#include "GameFonts.h"
#include "EngineRenderers.h"
#include "RenderData.h"
#include "Renderer2D.h"

#include <algorithm>
#include <cstdlib>

using namespace NK2dLib;

namespace
{
// The products of a pixel extent and a value difference pass 2^31 on the population page's axis, so they are
// taken in 64 bits; the division and its truncation stay.
std::int32_t Scaled(std::int32_t extent, std::int64_t value, std::int32_t range)
{
    // An axis whose ends are equal would otherwise divide by zero.
    if (range == 0)
        return 0;
    // The extent counts with its low 16 bits. The quotient is cut towards zero: extent 300, value
    // 25 and range 200 give 7500 / 200 = 37.
    return static_cast<std::int32_t>(std::int64_t{extent & 0xFFFF} * value / range);
}

CFont* FontOf(const CStormhelmDiagramm::SAxis& axis)
{
    return static_cast<CFont*>(axis.font.Get());
}

void Line(CRenderer2D& renderer, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    const POINT points[2] = {{x0, y0}, {x1, y1}};
    renderer.DrawLineStrip(points, 2);
}
} // namespace

std::size_t CStormhelmDiagramm::SAxis::TickCount() const
{
    // A step below 0 would give a negative count.
    if (step <= 0)
        return 0;
    // The division drops a last partial step: 0 to 110 by 25 gives 4 + 1 = 5 ticks, the last at
    // 100. The difference is taken in 64 bits because two 32-bit ends can lie further apart than
    // 32 bits hold.
    return static_cast<std::size_t>((std::int64_t{maximum} - minimum) / step + 1);
}

CStormhelmDiagramm::CStormhelmDiagramm(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
    Clear();
    // Clear has just counted itself; the counter starts again at 0 so that it tells of later calls
    // alone.
    m_clears = 0;
}

CStormhelmDiagramm::~CStormhelmDiagramm() = default;

const std::string& CStormhelmDiagramm::GetClassName() const
{
    static const std::string name = "CStormhelmDiagramm";
    return name;
}

void CStormhelmDiagramm::Clear()
{
    ++m_clears;
    m_axisColour = 0xFF000000u;
    for (SAxis* axis : {&m_x, &m_y})
    {
        axis->labelColour = 0xFF000000u;
        axis->majorGrid = 1;
        axis->majorGridColour = 0x80808080u;
        axis->minorGrid = 0;
        axis->minorGridColour = 0x50505050u;
        axis->font = AcquireGameFont(kGameFont13);
        // The ranges stay, so TickCount can still be above 0 while there are no labels. SetXLabel
        // and SetYLabel then do nothing until the axis is set again.
        axis->labels.clear();
    }
    m_curves.clear();
}

void CStormhelmDiagramm::SetAxis(SAxis& axis, std::int32_t minimum, std::int32_t maximum, std::int32_t step,
                                 std::int32_t subdivisions)
{
    // Ends given in reverse are swapped, so the minimum stays below the maximum. With equal ends
    // the old range, step and subdivisions remain.
    if (minimum != maximum)
    {
        axis.minimum = std::min(minimum, maximum);
        axis.maximum = std::max(minimum, maximum);
        axis.step = step;
        axis.subdivisions = subdivisions;
    }
    // Labels that survive the resize keep their text and their old position, and new ones start
    // empty. Curves are not remapped here either.
    axis.labels.resize(axis.TickCount());
}

void CStormhelmDiagramm::SetXAxis(std::int32_t minimum, std::int32_t maximum, std::int32_t step,
                                  std::int32_t subdivisions)
{
    SetAxis(m_x, minimum, maximum, step, subdivisions);
}

void CStormhelmDiagramm::SetYAxis(std::int32_t minimum, std::int32_t maximum, std::int32_t step,
                                  std::int32_t subdivisions)
{
    SetAxis(m_y, minimum, maximum, step, subdivisions);
}

void CStormhelmDiagramm::SetLabel(SAxis& axis, std::int32_t index, const std::u16string& text,
                                  void (CStormhelmDiagramm::*layout)(std::size_t))
{
    // With -1 the text is ignored and the stored texts are measured and placed again. The member
    // pointer picks the layout of the axis that was passed in.
    if (index == -1)
    {
        for (std::size_t i = 0; i < axis.labels.size(); ++i)
            (this->*layout)(i);
    }
    else if (index >= 0 && static_cast<std::size_t>(index) < axis.labels.size())
    {
        axis.labels[static_cast<std::size_t>(index)].text = text;
        (this->*layout)(static_cast<std::size_t>(index));
    }
}

void CStormhelmDiagramm::SetXLabel(std::int32_t index, const std::u16string& text)
{
    SetLabel(m_x, index, text, &CStormhelmDiagramm::LayoutXLabel);
}

void CStormhelmDiagramm::SetYLabel(std::int32_t index, const std::u16string& text)
{
    SetLabel(m_y, index, text, &CStormhelmDiagramm::LayoutYLabel);
}

void CStormhelmDiagramm::SetPlotRect(const CScreenRect& rect)
{
    m_plot = rect;
    // Label positions and mapped curve points derive from the plot rectangle, so they would stay
    // at the old place without this.
    Relayout();
}

std::int32_t CStormhelmDiagramm::AddCurve(std::uint32_t colour, const Points& points)
{
    if (points.size() < 2)
        return -1;
    auto curve = std::make_unique<SCurve>();
    curve->points = points;
    curve->colour = colour;
    // Mapped at once with the present axes and plot, so the curve can be drawn without a further
    // layout.
    MapCurve(*curve);
    m_curves.push_back(std::move(curve));
    // Curves are removed only all together, by Clear, so an index holds until then.
    return static_cast<std::int32_t>(m_curves.size()) - 1;
}

std::int32_t CStormhelmDiagramm::PlotWidth() const
{
    return std::abs(m_plot.right - m_plot.left);
}

std::int32_t CStormhelmDiagramm::PlotHeight() const
{
    return std::abs(m_plot.bottom - m_plot.top);
}

std::int32_t CStormhelmDiagramm::TickOffset(const SAxis& axis, std::int32_t extent, std::int64_t value)
{
    // The value is a distance from the axis minimum, not a value on the axis; callers subtract the
    // minimum first.
    return Scaled(extent, value, axis.maximum - axis.minimum);
}

std::int32_t CStormhelmDiagramm::MapX(std::int32_t x) const
{
    // On an axis from -50 to 150 with the plot's left at 20 and a width of 400, x = 0 gives 50 *
    // 400 / 200 + 20 = 120. Values outside the range are not clamped and land outside the plot.
    return TickOffset(m_x, PlotWidth(), std::int64_t{x} - m_x.minimum) + m_plot.left;
}

std::int32_t CStormhelmDiagramm::MapY(std::int32_t y) const
{
    // Screen y grows downwards, so the offset is taken off the bottom edge: axis 0 to 100, top 10,
    // height 200 and y = 25 give 10 - 50 + 200 = 160.
    return m_plot.top - TickOffset(m_y, PlotHeight(), std::int64_t{y} - m_y.minimum) + PlotHeight();
}

void CStormhelmDiagramm::MapCurve(SCurve& curve) const
{
    // The extra entry stays at zero and is not part of the drawn line. The display array gets its
    // size here because OnDraw writes into it by index.
    curve.mappedCount = curve.points.size() + 1;
    curve.mapped.assign(curve.mappedCount, POINT{0, 0});
    curve.display.assign(curve.mappedCount, POINT{0, 0});
    for (std::size_t i = 0; i < curve.points.size(); ++i)
        curve.mapped[i] = POINT{MapX(curve.points[i].first), MapY(curve.points[i].second)};
}

bool CStormhelmDiagramm::MeasureLabel(const SAxis& axis, std::size_t index, std::int32_t& width,
                                      std::int32_t& height)
{
    CFont* font = FontOf(axis);
    if (!font)
        return false;
    CScreenRect measured;
    // Layout runs outside a draw, where no message supplies a renderer, so the global one is used
    // for measuring.
    font->MeasureText(g_pRenderer2D, axis.labels[index].text.c_str(), measured);
    width = std::abs(measured.right - measured.left);
    height = std::abs(measured.bottom - measured.top);
    return true;
}

void CStormhelmDiagramm::LayoutXLabel(std::size_t index)
{
    std::int32_t w = 0;
    std::int32_t h = 0;
    // Without a font the label keeps its former position.
    if (!MeasureLabel(m_x, index, w, h))
        return;
    const std::int64_t value = std::int64_t{m_x.step} * static_cast<std::int64_t>(index);
    // Half the text width centres the label on its tick: left 20, offset 200 and text width 30
    // give 20 + 200 - 15 = 205.
    m_x.labels[index].position = CScreenPoint(m_plot.left + TickOffset(m_x, PlotWidth(), value) - w / 2,
                                              m_plot.bottom + h + 4);
}

void CStormhelmDiagramm::LayoutYLabel(std::size_t index)
{
    std::int32_t w = 0;
    std::int32_t h = 0;
    if (!MeasureLabel(m_y, index, w, h))
        return;
    // (v - minimum) with v = step x i + minimum.
    const std::int64_t value = std::int64_t{m_y.step} * static_cast<std::int64_t>(index);
    const std::int32_t offset = TickOffset(m_y, PlotHeight(), value);
    // The x leaves room for the text's width and a gap of 4 pixels beside the plot. For y, top 10,
    // height 200, offset 50 and text height 12 give 10 + 200 - 50 + 6 = 166.
    m_y.labels[index].position = CScreenPoint(m_plot.left - w - 4, m_plot.top + PlotHeight() - offset + h / 2);
}

void CStormhelmDiagramm::Relayout()
{
    for (std::size_t i = 0; i < m_y.labels.size(); ++i)
        LayoutYLabel(i);
    for (std::size_t i = 0; i < m_x.labels.size(); ++i)
        LayoutXLabel(i);
    for (std::unique_ptr<SCurve>& curve : m_curves)
        MapCurve(*curve);
}

void CStormhelmDiagramm::OnCreate(CCreateMessage&)
{
    // Replaces the font that the constructor's Clear had set; a later Clear sets that one again.
    // Labels already placed keep positions measured with the old font until the next layout.
    m_x.font = AcquireGameFont(kGameFont12);
    m_y.font = AcquireGameFont(kGameFont12);
}

void CStormhelmDiagramm::OnSize(CSizeMessage&) {}

void CStormhelmDiagramm::OnMove(CPositionMessage&)
{
    // The stored positions are relative to the drawable, so the move itself does not change them,
    // but axis or font changes made since the last layout take effect here.
    Relayout();
}

void CStormhelmDiagramm::OnDraw(CDrawMessage& message)
{
    CRenderData* context = message.GetRenderData();
    CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
    if (!renderer)
        return;
    const CScreenPoint origin = context->GetOrigin();
    const std::int32_t x0 = origin.x;
    const std::int32_t y0 = origin.y;
    const std::int32_t width = PlotWidth();
    const std::int32_t height = PlotHeight();
    renderer->SetRenderMode(1);

    const auto drawLabel = [&](const SAxis& axis, std::size_t i) {
        if (CFont* font = FontOf(axis))
        {
            // There can be more ticks than labels, as after Clear, so the index is checked and an
            // empty text stands in.
            const std::u16string text = i < axis.labels.size() ? axis.labels[i].text : std::u16string();
            const CScreenPoint at = i < axis.labels.size() ? axis.labels[i].position : CScreenPoint();
            font->DrawText(*context, text.c_str(), at, axis.labelColour, false);
        }
    };

    const std::size_t xTicks = m_x.TickCount();
    // One pixel below the plot: the tick marks run down from here, and the grid lines start one
    // pixel higher and run up to the plot's top.
    const std::int32_t yb = y0 + m_plot.top + height + 1;
    for (std::size_t i = 0; i < xTicks; ++i)
    {
        const std::int64_t major = std::int64_t{m_x.step} * static_cast<std::int64_t>(i);
        const std::int32_t xi = x0 + m_plot.left + TickOffset(m_x, width, major);
        renderer->SetColor(m_axisColour);
        Line(*renderer, xi, yb, xi, yb + 3);
        if (m_x.majorGrid)
        {
            renderer->SetColor(m_x.majorGridColour);
            Line(*renderer, xi, yb - 1, xi, y0 + m_plot.top);
        }
        // No subdivisions follow the last major tick, as they would lie beyond it.
        if (i + 1 < xTicks)
            for (std::int32_t j = 1; j <= m_x.subdivisions; ++j)
            {
                // Multiplying before dividing keeps rounding errors from adding up: step 10 with 3
                // subdivisions gives 10 / 4 = 2, 20 / 4 = 5 and 30 / 4 = 7 past the major tick.
                const std::int64_t minor = major + std::int64_t{j} * m_x.step / (m_x.subdivisions + 1);
                const std::int32_t xij = x0 + m_plot.left + TickOffset(m_x, width, minor);
                renderer->SetColor(m_axisColour);
                Line(*renderer, xij, yb, xij, yb + 2);
                if (m_x.minorGrid)
                {
                    renderer->SetColor(m_x.minorGridColour);
                    Line(*renderer, xij, yb - 1, xij, y0 + m_plot.top);
                }
            }
        drawLabel(m_x, i);
    }

    const std::size_t yTicks = m_y.TickCount();
    // One pixel left of the plot: the marks run left from here, and the grid lines run right from
    // the plot's edge.
    const std::int32_t xl = x0 + m_plot.left - 1;
    for (std::size_t i = 0; i < yTicks; ++i)
    {
        const std::int64_t major = std::int64_t{m_y.step} * static_cast<std::int64_t>(i);
        const std::int32_t yi = y0 + m_plot.top + TickOffset(m_y, height, major);
        renderer->SetColor(m_axisColour);
        Line(*renderer, xl, yi, xl - 3, yi);
        if (m_y.majorGrid)
        {
            renderer->SetColor(m_y.majorGridColour);
            Line(*renderer, xl + 1, yi, xl + width, yi);
        }
        if (i + 1 < yTicks)
            for (std::int32_t j = 1; j <= m_y.subdivisions; ++j)
            {
                const std::int64_t minor = major + std::int64_t{j} * m_y.step / (m_y.subdivisions + 1);
                const std::int32_t yij = y0 + m_plot.top + TickOffset(m_y, height, minor);
                renderer->SetColor(m_axisColour);
                Line(*renderer, xl, yij, xl - 2, yij);
                if (m_y.minorGrid)
                {
                    renderer->SetColor(m_y.minorGridColour);
                    Line(*renderer, xl + 1, yij, xl + width, yij);
                }
            }
        drawLabel(m_y, i);
    }

    // The axis lines come after the grid so that they cover it, and the curves follow on top of
    // both.
    renderer->SetColor(m_axisColour);
    Line(*renderer, x0 + m_plot.left, y0 + m_plot.top + height, x0 + m_plot.left + width, y0 + m_plot.top + height);
    Line(*renderer, x0 + m_plot.left, y0 + m_plot.top, x0 + m_plot.left, y0 + m_plot.top + height);

    for (std::unique_ptr<SCurve>& curve : m_curves)
    {
        renderer->SetColor(curve->colour);
        // The display points are rebuilt from the mapped ones in each draw, so the origin is never
        // added twice.
        for (std::size_t i = 0; i < curve->mappedCount; ++i)
            curve->display[i] = POINT{curve->mapped[i].x + x0, curve->mapped[i].y + y0};
        // The count is that of the real points, which leaves out the spare entry at the end.
        renderer->DrawLineStrip(curve->display.data(), static_cast<int>(curve->points.size()));
    }

    // The renderer is left in fixed states here, not in those it had before the draw.
    renderer->SetColor(0xFFFFFFFFu);
    renderer->SetClipMode(0);
    renderer->SetRenderMode(7);
}
