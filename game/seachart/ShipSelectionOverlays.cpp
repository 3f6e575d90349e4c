#include "ShipSelectionOverlays.h"

#include <algorithm>

ShipSelectionOverlays& ShipSelectionOverlays::Get()
{
    static ShipSelectionOverlays overlays;
    return overlays;
}

void ShipSelectionOverlays::Reset()
{
    *this = ShipSelectionOverlays();
}

void ShipSelectionOverlays::Clear()
{
    *this = ShipSelectionOverlays();
}

void ShipSelectionOverlays::SetFreeView()
{
    m_viewMode = FreeView;
    m_viewArea = {};
}

void ShipSelectionOverlays::SetFixedView(std::int32_t mode, std::int32_t a, std::int32_t b, std::int32_t c,
                                         std::int32_t d)
{
    m_viewMode = mode;
    m_viewArea = {a, b, c, d};
}

void ShipSelectionOverlays::TellSelection(std::uint32_t key)
{
    m_selection.push_back(key);
}

void ShipSelectionOverlays::ForgetSelection()
{
    m_selection.clear();
}

void ShipSelectionOverlays::ReportSinkingShip(std::uint32_t slot, std::uint32_t value)
{
    m_sinking.emplace_back(slot, value);
}

void ShipSelectionOverlays::Update()
{
    ++m_updates;
}

void ShipSelectionOverlays::ShipAdded(std::uint32_t key)
{
    ShipRemoved(key);
    m_places.push_back({key, 0, 0});
}

void ShipSelectionOverlays::ShipRemoved(std::uint32_t key)
{
    std::erase_if(m_places, [key](const SShipPlace& place) { return place.key == key; });
}

void ShipSelectionOverlays::ShipScreenPosition(std::uint32_t key, std::int32_t x, std::int32_t y)
{
    const auto found =
        std::find_if(m_places.begin(), m_places.end(), [key](const SShipPlace& place) { return place.key == key; });
    if (found != m_places.end())
    {
        found->x = x;
        found->y = y;
    }
}
