#include "ShipSelectionOverlays.h"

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
