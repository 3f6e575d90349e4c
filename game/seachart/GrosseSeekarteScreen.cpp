#include "GrosseSeekarteScreen.h"

#include <algorithm>

namespace
{
// By the kind's high byte: the storms (1, 8) and the battle (12) as the sea-battle signs are drawn, the mission
// places (10) and the occasional (11) and roaming (13) signs as their animations are; every one smaller than the
// smallest stretch of open sea, so that a random place can always be found for it.
const std::map<std::uint8_t, CGrosseSeekarteScreen::SSignExtent>& SeekarteSignExtents()
{
    static const std::map<std::uint8_t, CGrosseSeekarteScreen::SSignExtent> extents = {
        {1, {128, 118}}, {8, {98, 57}}, {10, {64, 64}}, {11, {96, 64}}, {12, {10, 10}}, {13, {48, 32}},
    };
    return extents;
}
} // namespace

CGrosseSeekarteScreen::CGrosseSeekarteScreen(int) : m_extents(SeekarteSignExtents()) {}

void CGrosseSeekarteScreen::Init(NK2dLib::CDrawable*)
{
    Close();
    if (LoadScreen(nullptr, "Grosse_Seekarte_800x600.screen"))
        Hide();
}

void CGrosseSeekarteScreen::Close()
{
    m_signs.clear();
    m_towns.clear();
    m_convoys.clear();
    m_routes.clear();
    ScreenController::Close();
}

CGrosseSeekarteScreen::SSeaSign* CGrosseSeekarteScreen::Sign(std::uint32_t kind, std::uint32_t id)
{
    const auto found =
        std::find_if(m_signs.begin(), m_signs.end(), [&](const SSeaSign& s) { return s.kind == kind && s.id == id; });
    return found == m_signs.end() ? nullptr : &*found;
}

const CGrosseSeekarteScreen::SSeaSign* CGrosseSeekarteScreen::FindSeaSign(std::uint32_t kind, std::uint32_t id) const
{
    return const_cast<CGrosseSeekarteScreen*>(this)->Sign(kind, id);
}

std::size_t CGrosseSeekarteScreen::CountSeaSigns(std::uint32_t kind) const
{
    return static_cast<std::size_t>(
        std::count_if(m_signs.begin(), m_signs.end(), [kind](const SSeaSign& s) { return s.kind == kind; }));
}

void CGrosseSeekarteScreen::AddSeaSign(std::uint32_t kind, std::uint32_t id, std::int32_t x, std::int32_t y)
{
    SSeaSign* sign = Sign(kind, id);
    if (!sign)
    {
        m_signs.emplace_back();
        sign = &m_signs.back();
        sign->kind = kind;
        sign->id = id;
    }
    sign->x = x;
    sign->y = y;
}

void CGrosseSeekarteScreen::RemoveSeaSign(std::uint32_t kind, std::uint32_t id)
{
    std::erase_if(m_signs, [&](const SSeaSign& s) { return s.kind == kind && s.id == id; });
}

void CGrosseSeekarteScreen::MoveSeaSign(std::uint32_t kind, std::uint32_t id, std::int32_t x, std::int32_t y,
                                        std::int32_t halfWidth, std::int32_t halfHeight)
{
    if (SSeaSign* sign = Sign(kind, id))
    {
        sign->x = x;
        sign->y = y;
        sign->halfWidth = halfWidth;
        sign->halfHeight = halfHeight;
    }
}

void CGrosseSeekarteScreen::SetSeaSignTooltip(std::uint32_t kind, std::uint32_t id, const std::u16string& text)
{
    if (SSeaSign* sign = Sign(kind, id))
        sign->tooltip = text;
}

void CGrosseSeekarteScreen::SetSeaSignColour(std::uint32_t id, std::uint32_t kind, std::uint32_t colour)
{
    if (SSeaSign* sign = Sign(kind, id))
        sign->colour = colour;
}

void CGrosseSeekarteScreen::RestartSeaSignAnimation(std::uint32_t kind, std::uint32_t id)
{
    if (SSeaSign* sign = Sign(kind, id))
        ++sign->restarts;
}

CGrosseSeekarteScreen::SSignExtent CGrosseSeekarteScreen::GetSeaSignExtent(std::uint32_t kind) const
{
    const auto found = m_extents.find(static_cast<std::uint8_t>(kind >> 24));
    return found == m_extents.end() ? SSignExtent{} : found->second;
}

void CGrosseSeekarteScreen::SetSeaSignExtent(std::uint32_t kind, SSignExtent extent)
{
    m_extents[static_cast<std::uint8_t>(kind >> 24)] = extent;
}

CGrosseSeekarteScreen::STownMarker* CGrosseSeekarteScreen::Town(std::uint8_t town)
{
    const auto found =
        std::find_if(m_towns.begin(), m_towns.end(), [town](const STownMarker& m) { return m.town == town; });
    return found == m_towns.end() ? nullptr : &*found;
}

const CGrosseSeekarteScreen::STownMarker* CGrosseSeekarteScreen::FindTownMarker(std::uint8_t town) const
{
    return const_cast<CGrosseSeekarteScreen*>(this)->Town(town);
}

void CGrosseSeekarteScreen::AddTownMarker(const std::u16string& name, std::uint8_t town, std::int32_t x, std::int32_t y,
                                          std::int32_t style, bool named, std::uint8_t nation)
{
    STownMarker* marker = Town(town);
    if (!marker)
    {
        m_towns.emplace_back();
        marker = &m_towns.back();
    }
    *marker = STownMarker();
    marker->name = name;
    marker->town = town;
    marker->x = x;
    marker->y = y;
    marker->style = style;
    marker->named = named;
    marker->nation = nation;
}

void CGrosseSeekarteScreen::SetTownMarkerState(std::uint8_t town, std::int32_t state)
{
    if (STownMarker* marker = Town(town))
        marker->state = state;
}

void CGrosseSeekarteScreen::SetTownMarkerProperties(std::uint8_t town, std::int32_t sizeClass, std::int32_t type,
                                                    std::int32_t situation, std::int32_t secondState,
                                                    std::uint8_t nation)
{
    if (STownMarker* marker = Town(town))
    {
        marker->sizeClass = sizeClass;
        marker->type = type;
        marker->situation = situation;
        marker->secondState = secondState;
        marker->nation = nation;
    }
}

void CGrosseSeekarteScreen::AddConvoyMarker(std::uint16_t convoy, std::int32_t x, std::int32_t y, std::int32_t state)
{
    SConvoyMarker& marker = m_convoys[convoy];
    marker.x = x;
    marker.y = y;
    marker.state = state;
}

void CGrosseSeekarteScreen::UpdateConvoyMarker(std::uint16_t convoy, std::int32_t x, std::int32_t y, std::int32_t state)
{
    const auto found = m_convoys.find(convoy);
    if (found == m_convoys.end())
        return;
    found->second.x = x;
    found->second.y = y;
    found->second.state = state;
    ++found->second.updates;
}

void CGrosseSeekarteScreen::RemoveConvoyMarker(std::uint16_t convoy)
{
    m_convoys.erase(convoy);
}

void CGrosseSeekarteScreen::HighlightConvoyMarker(std::uint16_t convoy, std::int32_t state)
{
    const auto found = m_convoys.find(convoy);
    if (found != m_convoys.end())
        found->second.highlight = state;
}

void CGrosseSeekarteScreen::UnhighlightConvoyMarker(std::uint16_t convoy)
{
    const auto found = m_convoys.find(convoy);
    if (found != m_convoys.end())
        found->second.highlight = -1;
}

const CGrosseSeekarteScreen::SConvoyMarker* CGrosseSeekarteScreen::FindConvoyMarker(std::uint16_t convoy) const
{
    const auto found = m_convoys.find(convoy);
    return found == m_convoys.end() ? nullptr : &found->second;
}

std::vector<std::uint16_t> CGrosseSeekarteScreen::GetConvoyMarkerIds() const
{
    std::vector<std::uint16_t> ids;
    ids.reserve(m_convoys.size());
    for (const auto& entry : m_convoys)
        ids.push_back(entry.first);
    return ids;
}

void CGrosseSeekarteScreen::AddRouteMarker(std::uint16_t convoy)
{
    ++m_routes[convoy];
}

void CGrosseSeekarteScreen::RemoveRouteMarker(std::uint16_t convoy)
{
    m_routes.erase(convoy);
}

std::vector<std::uint16_t> CGrosseSeekarteScreen::GetRouteMarkers() const
{
    std::vector<std::uint16_t> ids;
    for (const auto& entry : m_routes)
        ids.push_back(entry.first);
    return ids;
}

std::uint32_t CGrosseSeekarteScreen::GetRouteDrawCount(std::uint16_t convoy) const
{
    const auto found = m_routes.find(convoy);
    return found == m_routes.end() ? 0 : found->second;
}
