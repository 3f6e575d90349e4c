#pragma once

#include "ScreenController.h"

#include <cstdint>

// The screen of the 3D sea battle: it stands between the battle view and the in-game controller. The view
// drawable and its scene come with the battle view; until then the screen keeps its input flag, the battle it
// was told to show, the battle ship the controller selects and the view's scale and offsets, and raises its
// signals when told.
class CSeaBattleScreen : public ScreenController
{
public:
    explicit CSeaBattleScreen(int argument = 1);

    void SetInputEnabled(bool enabled) { m_input = enabled; }
    bool IsInputEnabled() const { return m_input; }
    // 0xFFFF for none.
    void SetSelectedShip(std::uint16_t ship) { m_selectedShip = ship; }
    std::uint16_t GetSelectedShip() const { return m_selectedShip; }
    void ShowBattle(std::uint16_t battle);
    std::uint16_t GetShownBattle() const { return m_shownBattle; }
    std::uint32_t GetShowCount() const { return m_shows; }

    // The battle view drawable: sea units per pixel and the sea point of the view's corner.
    bool HasView() const { return m_hasView; }
    void SetHasView(bool on) { m_hasView = on; }
    float GetViewScale() const { return m_scale; }
    float GetViewOffsetX() const { return m_offsetX; }
    float GetViewOffsetY() const { return m_offsetY; }
    void SetView(float scale, float offsetX, float offsetY);
    // A step of the mouse wheel (signed 16-bit).
    void ZoomStep(std::int16_t wheel) { m_zoomSteps += wheel; }
    std::int32_t GetZoomSteps() const { return m_zoomSteps; }

    // A click on the battle map (screen x, y, flags), a second notification, the zoom (scale and the view's
    // corner), the view moved (x, y) and the two side buttons.
    SigC::Signal3<void, std::int32_t, std::int32_t, std::uint32_t> mapClicked;
    SigC::Signal_ secondNotification;
    SigC::Signal3<void, float, std::int32_t, std::int32_t> zoomChanged;
    SigC::Signal2<void, std::int32_t, std::int32_t> viewMoved;
    SigC::Signal_ firstButton;
    SigC::Signal_ secondButton;

private:
    bool m_input = true;
    bool m_hasView = true;
    std::uint16_t m_selectedShip = 0xFFFF;
    std::uint16_t m_shownBattle = 0xFFFF;
    std::uint32_t m_shows = 0;
    float m_scale = 1.0f;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    std::int32_t m_zoomSteps = 0;
};
