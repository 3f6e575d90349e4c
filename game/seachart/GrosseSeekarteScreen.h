#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The large sea chart: the map with the towns, convoys, routes and sea signs the in-game controller keeps in step
// with the world. The controller switches its input and its scrolling off while one of its dialogs is open. The
// chart's drawables, their drawing and hit-testing come with the chart itself; until then the screen holds its
// layout, its two flags and the records of what the controller put on it, and raises its signals when told.
class CGrosseSeekarteScreen : public ScreenController
{
public:
    // A sea sign: its kind (only the high byte set), identifier, place, anchor (half its size), tooltip and
    // colour, and how often its animation was restarted.
    struct SSeaSign
    {
        std::uint32_t kind = 0;
        std::uint32_t id = 0;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t halfWidth = 0;
        std::int32_t halfHeight = 0;
        std::u16string tooltip;
        std::uint32_t colour = 0xFFFFFFFF;
        std::uint32_t restarts = 0;
    };
    struct SSignExtent
    {
        std::int32_t width = 0;
        std::int32_t height = 0;
    };
    // A town marker with what the controller last gave it; -1 for a property not given yet.
    struct STownMarker
    {
        std::u16string name;
        std::uint8_t town = 255;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t style = 0;
        bool named = false;
        std::uint8_t nation = 255;
        std::int32_t sizeClass = -1;
        std::int32_t type = -1;
        std::int32_t situation = -1;
        std::int32_t secondState = -1;
        std::int32_t state = 0;
    };
    // A convoy marker: place, state colour and highlight (-1 while not highlighted).
    struct SConvoyMarker
    {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t state = -1;
        std::int32_t highlight = -1;
        std::uint32_t updates = 0;
    };

    explicit CGrosseSeekarteScreen(int argument = 1);

    // "Grosse_Seekarte_800x600.screen", created hidden.
    void Init(NK2dLib::CDrawable* parent) override;
    // Everything the controller put on the chart goes with it.
    void Close() override;
    // Arranges the chart's parts for the display; until the parts come it only counts.
    void Layout() { ++m_layouts; }
    std::uint32_t GetLayoutCount() const { return m_layouts; }

    void SetInputEnabled(bool enabled) { m_input = enabled; }
    void SetScrollEnabled(bool enabled) { m_scroll = enabled; }
    bool IsInputEnabled() const { return m_input; }
    bool IsScrollEnabled() const { return m_scroll; }
    // Set while the right button is down on the chart; the selected convoy then shows its own colour.
    bool IsRightButtonDown() const { return m_rightButtonDown; }
    void SetRightButtonDown(bool down) { m_rightButtonDown = down; }
    // The small selection box the chart shows beside a clicked marker; until it comes the chart counts.
    void HideMiniSelection() { ++m_miniSelectionHides; }
    std::uint32_t GetMiniSelectionHides() const { return m_miniSelectionHides; }
    // The mouse over the chart, in screen pixels, for the chart's hover looks.
    void Hover(std::int32_t x, std::int32_t y)
    {
        m_hoverX = x;
        m_hoverY = y;
        ++m_hovers;
    }
    std::uint32_t GetHoverCount() const { return m_hovers; }
    std::int32_t GetHoverX() const { return m_hoverX; }
    std::int32_t GetHoverY() const { return m_hoverY; }

    // Sea signs. Adding a sign of a kind and identifier that stands already moves it.
    void AddSeaSign(std::uint32_t kind, std::uint32_t id, std::int32_t x, std::int32_t y);
    void RemoveSeaSign(std::uint32_t kind, std::uint32_t id);
    void MoveSeaSign(std::uint32_t kind, std::uint32_t id, std::int32_t x, std::int32_t y, std::int32_t halfWidth,
                     std::int32_t halfHeight);
    void SetSeaSignTooltip(std::uint32_t kind, std::uint32_t id, const std::u16string& text);
    void SetSeaSignColour(std::uint32_t id, std::uint32_t kind, std::uint32_t colour);
    void RestartSeaSignAnimation(std::uint32_t kind, std::uint32_t id);
    // The marks a course order leaves on the chart; the signs of the world stay.
    void ClearSeaSigns() { ++m_signClears; }
    std::uint32_t GetSeaSignClears() const { return m_signClears; }
    // The size of a kind's sign, by its high byte: the storms' and the battle's as they are drawn, the ambient
    // signs' and the mission places' animations; 0 × 0 for a kind without a picture.
    SSignExtent GetSeaSignExtent(std::uint32_t kind) const;
    void SetSeaSignExtent(std::uint32_t kind, SSignExtent extent);
    const SSeaSign* FindSeaSign(std::uint32_t kind, std::uint32_t id) const;
    const std::vector<SSeaSign>& GetSeaSigns() const { return m_signs; }
    std::size_t CountSeaSigns(std::uint32_t kind) const;

    // Town markers.
    void AddTownMarker(const std::u16string& name, std::uint8_t town, std::int32_t x, std::int32_t y,
                       std::int32_t style, bool named, std::uint8_t nation);
    // The number of the local trader's convoys lying in the town.
    void SetTownMarkerState(std::uint8_t town, std::int32_t state);
    void SetTownMarkerProperties(std::uint8_t town, std::int32_t sizeClass, std::int32_t type, std::int32_t situation,
                                 std::int32_t secondState, std::uint8_t nation);
    const STownMarker* FindTownMarker(std::uint8_t town) const;
    const std::vector<STownMarker>& GetTownMarkers() const { return m_towns; }

    // Convoy markers and route lines.
    void AddConvoyMarker(std::uint16_t convoy, std::int32_t x, std::int32_t y, std::int32_t state);
    void UpdateConvoyMarker(std::uint16_t convoy, std::int32_t x, std::int32_t y, std::int32_t state);
    void RemoveConvoyMarker(std::uint16_t convoy);
    void HighlightConvoyMarker(std::uint16_t convoy, std::int32_t state);
    void UnhighlightConvoyMarker(std::uint16_t convoy);
    const SConvoyMarker* FindConvoyMarker(std::uint16_t convoy) const;
    std::vector<std::uint16_t> GetConvoyMarkerIds() const;
    // Creates the convoy's route line or draws it anew along the convoy's route.
    void AddRouteMarker(std::uint16_t convoy);
    void RemoveRouteMarker(std::uint16_t convoy);
    bool HasRouteMarker(std::uint16_t convoy) const { return m_routes.count(convoy) != 0; }
    std::vector<std::uint16_t> GetRouteMarkers() const;
    std::uint32_t GetRouteDrawCount(std::uint16_t convoy) const;

    // The part of the sea the chart shows (left, top, width, height in sea units).
    struct SArea
    {
        std::int32_t left = 0, top = 0, width = 0, height = 0;
    };
    const SArea& GetVisibleArea() const { return m_area; }
    void SetVisibleArea(const SArea& area) { m_area = area; }

    // Convoy marker clicked (convoy, flags), chart point (x, y, flags; 1 left, 2 right), town marker (town,
    // flags), a convoy picked from the chart's list, the centring request of its minimap (x, y), and the end
    // of a sign's animation (kind, identifier).
    SigC::Signal2<void, std::uint16_t, std::uint32_t> convoyMarkerClicked;
    SigC::Signal3<void, std::int32_t, std::int32_t, std::uint32_t> pointClicked;
    SigC::Signal2<void, std::uint8_t, std::uint32_t> townMarkerClicked;
    SigC::Signal1<void, std::uint16_t> listPicked;
    SigC::Signal2<void, std::int32_t, std::int32_t> minimapCentre;
    SigC::Signal2<void, std::uint32_t, std::uint32_t> signFinished;

private:
    SSeaSign* Sign(std::uint32_t kind, std::uint32_t id);
    STownMarker* Town(std::uint8_t town);

    bool m_input = false;
    bool m_scroll = true;
    std::uint32_t m_layouts = 0;
    std::uint32_t m_signClears = 0;
    std::vector<SSeaSign> m_signs;
    std::map<std::uint8_t, SSignExtent> m_extents;
    std::vector<STownMarker> m_towns;
    std::map<std::uint16_t, SConvoyMarker> m_convoys;
    std::map<std::uint16_t, std::uint32_t> m_routes;
    SArea m_area;
    bool m_rightButtonDown = false;
    std::uint32_t m_miniSelectionHides = 0;
    std::uint32_t m_hovers = 0;
    std::int32_t m_hoverX = 0;
    std::int32_t m_hoverY = 0;
};
