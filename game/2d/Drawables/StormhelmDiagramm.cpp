#include "StormhelmDiagramm.h"

#include <algorithm>

std::size_t CStormhelmDiagramm::SAxis::TickCount() const
{
    if (step == 0)
        return 0;
    const std::int32_t ticks = (maximum - minimum) / step + 1;
    return ticks > 0 ? static_cast<std::size_t>(ticks) : 0;
}

void CStormhelmDiagramm::Clear()
{
    ++m_clears;
    m_x.labels.clear();
    m_y.labels.clear();
    m_curves.clear();
}

void CStormhelmDiagramm::SetAxis(SAxis& axis, std::int32_t minimum, std::int32_t maximum, std::int32_t step,
                                 std::int32_t subdivisions)
{
    if (minimum != maximum)
    {
        axis.minimum = std::min(minimum, maximum);
        axis.maximum = std::max(minimum, maximum);
        axis.step = step;
        axis.subdivisions = subdivisions;
    }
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

void CStormhelmDiagramm::SetXLabel(std::int32_t index, const std::u16string& text)
{
    if (index >= 0 && static_cast<std::size_t>(index) < m_x.labels.size())
        m_x.labels[static_cast<std::size_t>(index)] = text;
}

void CStormhelmDiagramm::SetYLabel(std::int32_t index, const std::u16string& text)
{
    if (index >= 0 && static_cast<std::size_t>(index) < m_y.labels.size())
        m_y.labels[static_cast<std::size_t>(index)] = text;
}

std::int32_t CStormhelmDiagramm::AddCurve(std::uint32_t colour,
                                          const std::vector<std::pair<std::int32_t, std::int32_t>>& points)
{
    if (points.size() < 2)
        return -1;
    m_curves.push_back({colour, points});
    return static_cast<std::int32_t>(m_curves.size()) - 1;
}
