#pragma once

#include "ShipsListener.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>

namespace NK2dLib
{
class CDrawable;
}
class CShipLoadProgress;

// The small 2D overlays above the ships of the 3D sea scenes, one object for the whole program: in the harbour
// view a town's ships and convoys get their name and a selection arrow, in the battle every ship its cannons and
// sailors as well. It is the sea scene's listener; the in-game controller switches it on for a scene, updates it
// every frame and shows or hides single selections, and the battle view passes its camera.
class ShipSelectionOverlays : public IShipsListener
{
public:
    // Scene modes.
    static constexpr std::int32_t Off = -1;
    static constexpr std::int32_t BattleScene = 1;
    // The high bits of a harbour view's convoy keys.
    static constexpr std::uint32_t ConvoyKeyBits = 0x0FFF0000u;

    enum EKind : std::uint8_t
    {
        HarbourConvoy = 0,
        HarbourShip = 1,
        ForeignBattleShip = 2,
        OwnBattleShip = 3,
    };

    struct OverlayEntry
    {
        std::uint32_t key = 0;
        EKind kind = HarbourShip;
        // The ship type the name shows; 255 before the first.
        std::uint8_t shownType = 255;
        // Held overlays stay hidden whatever their placement.
        std::uint8_t held = 0;
        NK2dLib::CDrawable* overlay = nullptr;
        NK2dLib::CDrawable* name = nullptr;
        NK2dLib::CDrawable* arrow = nullptr;
        NK2dLib::CDrawable* cannons = nullptr;
        NK2dLib::CDrawable* sailors = nullptr;
        NK2dLib::CDrawable* repair = nullptr;
        NK2dLib::CDrawable* textBackground = nullptr;
        std::array<CShipLoadProgress*, 2> bars{};
        std::int32_t crewShown = -1;
        std::int32_t cannonsShown = -1;
        std::uint16_t x = 0;
        std::uint16_t y = 0;
    };

    static ShipSelectionOverlays& Get();

    // Switches to the scene mode (Off: everything goes and nothing is built) and builds an overlay for every ship
    // the scene's ships report over the four values.
    void Activate(std::int32_t mode, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
    // Every overlay and entry goes, and the overlay screens; the mode stays.
    void DestroyAll();
    // Names, cannons and crews, once a frame.
    void Update();

    // The world ship's overlay; in the battle the ship is found by its battle slot.
    void ShowShipSelection(std::uint32_t ship);
    void HideShipSelections();
    void ShowConvoySelection(std::uint32_t convoy);
    void HideConvoySelection(std::uint32_t convoy);
    void HideConvoySelections();
    // A held overlay is no longer shown by its placement; shown or hidden at once.
    void MarkShip(std::uint32_t id, bool shown);

    // Outside the battle, the scene's reported point of the display's top-left corner and its units per pixel; in
    // the battle the overlays stand where the battle view draws the reported points.
    void SetViewOffset(float x, float y);
    // A zoom of 0 or less is ignored.
    void SetZoom(float zoom);

    void ShipAdded(std::uint32_t key) override;
    void ShipRemoved(std::uint32_t key) override;
    void ShipScreenPosition(std::uint32_t key, std::int32_t x, std::int32_t y) override;

    std::int32_t GetSceneMode() const { return m_mode; }
    const std::array<std::int32_t, 4>& GetViewArea() const { return m_viewArea; }
    float GetViewOffsetX() const { return m_offsetX; }
    float GetViewOffsetY() const { return m_offsetY; }
    float GetZoom() const { return m_zoom; }
    const std::map<std::uint32_t, OverlayEntry>& GetEntries() const { return m_entries; }
    const OverlayEntry* Find(std::uint32_t key) const;
    std::uint32_t GetUpdateCount() const { return m_updates; }
    // The ship and convoy keys whose selection is shown.
    const std::set<std::uint32_t>& GetShownSelections() const { return m_selected; }

    // What a key stands for in the scene mode; false for a key the overlays ignore.
    static bool KindOf(std::uint32_t key, std::int32_t mode, EKind& kind);
    // A cannon or crew figure as an overlay shows it: a foreign one is only guessed at outside the battle.
    static std::int32_t ShownFigure(std::int32_t value, bool local, std::int32_t mode);

private:
    void DestroyEntry(OverlayEntry& entry);
    void ReleaseScreens();
    void LoadScreens();
    void Place(OverlayEntry& entry);
    // The display point of the entry's reported screen position.
    void ScreenPoint(const OverlayEntry& entry, float& x, float& y) const;
    void Refresh(OverlayEntry& entry);
    void ShowSelection(std::uint32_t key, bool shown);
    void HideSelections(bool convoys);
    // The entry of a key the overlays take, else null.
    OverlayEntry* Reported(std::uint32_t key);

    std::map<std::uint32_t, OverlayEntry> m_entries;
    std::int32_t m_mode = Off;
    std::array<std::int32_t, 4> m_viewArea{};
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    float m_zoom = 1.0f;
    // One per kind; null when not loaded.
    std::array<NK2dLib::CDrawable*, 4> m_screens{};
    // The keys whose selection the controller told, so that an overlay built later shows its arrow.
    std::set<std::uint32_t> m_selected;
    std::uint32_t m_updates = 0;
};
