#pragma once

#include "ShipsListener.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// The 2D marks above the ships of the 3D sea scenes, one object for the whole program. The program resets it for
// every pass and clears it at the pass's end. The in-game controller uses it as the state of the sea chart's
// scene: the free view or a fixed view over an area, the selection and the sinking battle ships. The overlays
// themselves come with the scenes' ships; until then the object keeps what it is told.
class ShipSelectionOverlays : public IShipsListener
{
public:
    struct SShipPlace
    {
        std::uint32_t key;
        std::int32_t x;
        std::int32_t y;
    };

    // The view mode of the free view.
    static constexpr std::int32_t FreeView = -1;

    static ShipSelectionOverlays& Get();

    // Switched off, with no overlay, until a scene switches it on.
    void Reset();
    // Every overlay goes.
    void Clear();

    void SetFreeView();
    // A view of the mode over the area the four values give.
    void SetFixedView(std::int32_t mode, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);
    std::int32_t GetViewMode() const { return m_viewMode; }
    const std::array<std::int32_t, 4>& GetViewArea() const { return m_viewArea; }

    // The selection key (a convoy's or a ship's) that joined the selection.
    void TellSelection(std::uint32_t key);
    void ForgetSelection();
    const std::vector<std::uint32_t>& GetToldSelection() const { return m_selection; }

    // A battle ship of the slot sinks.
    void ReportSinkingShip(std::uint32_t slot, std::uint32_t value);
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& GetSinkingShips() const { return m_sinking; }

    // The battle view's visible area: the battle point of the display's top-left corner and the units per pixel.
    void SetViewOffset(float x, float y)
    {
        m_viewOffsetX = x;
        m_viewOffsetY = y;
    }
    void SetZoom(float zoom) { m_zoom = zoom; }
    float GetViewOffsetX() const { return m_viewOffsetX; }
    float GetViewOffsetY() const { return m_viewOffsetY; }
    float GetZoom() const { return m_zoom; }

    // The sea scene's ships: each added ship and its last screen place.
    void ShipAdded(std::uint32_t key) override;
    void ShipRemoved(std::uint32_t key) override;
    void ShipScreenPosition(std::uint32_t key, std::int32_t x, std::int32_t y) override;
    const std::vector<SShipPlace>& GetShipPlaces() const { return m_places; }

    // Once a frame.
    void Update();
    std::uint32_t GetUpdateCount() const { return m_updates; }

private:
    std::int32_t m_viewMode = FreeView;
    std::array<std::int32_t, 4> m_viewArea{};
    std::vector<std::uint32_t> m_selection;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_sinking;
    std::uint32_t m_updates = 0;
    float m_viewOffsetX = 0.0f;
    float m_viewOffsetY = 0.0f;
    float m_zoom = 1.0f;
    std::vector<SShipPlace> m_places;
};
