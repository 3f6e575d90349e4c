#pragma once

#include "ScreenController.h"
#include "ScreenPoint.h"
#include "ScreenRect.h"

#include <cstdint>

class CSeaBattleView;

// The screen of the 3D sea battle: it puts the battle view over the whole display and stands between the view and
// the in-game controller. It forwards the view's mouse events as codes, turns Page Up and Page Down into zoom
// steps, keeps a copy of the camera centre clamped to the battle area and reports zoom and camera changes, the
// right button and the view's two signals through its own.
class CSeaBattleScreen : public ScreenController
{
public:
    explicit CSeaBattleScreen(int argument = 1);

    bool FilterMessage(NK2dLib::CObject* target, NK2dLib::CMessage& message) override;
    // Creates the view through the drawable factory; raises std::runtime_error when it cannot.
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;

    void ShowBattle(std::uint16_t battle);
    // The battle of the active view; 0xFFFF without one.
    static std::uint16_t GetBattleNumber();
    void SetCameraPosition(std::int32_t x, std::int32_t y);
    const NK2dLib::CScreenPoint& GetCameraPosition() const { return m_camera; }
    void ZoomOut();
    void ZoomIn();
    // A step of the mouse wheel: above 0 zooms in, below 0 out.
    void ZoomStep(std::int16_t wheel);
    void SetInputEnabled(bool enabled) { m_input = enabled; }
    bool IsInputEnabled() const { return m_input; }
    // The battle ship the controller selects; 0xFFFF for none.
    void SetSelectedShip(std::uint16_t ship) { m_selectedShip = ship; }
    std::uint16_t GetSelectedShip() const { return m_selectedShip; }
    CSeaBattleView* GetView() const;

    SigC::Signal0<void> rightButtonPressed;
    SigC::Signal0<void> rightButtonReleased;
    // The view's two signals again; each returns its last slot's result, 0 without one.
    SigC::Signal2<std::int32_t, NK2dLib::CScreenPoint, std::uint32_t> battlePointSignal;
    SigC::Signal2<std::int32_t, NK2dLib::CScreenRect, std::uint32_t> battleRectSignal;
    // Zoom, camera x and y.
    SigC::Signal3<void, float, std::int32_t, std::int32_t> zoomChanged;
    SigC::Signal2<void, std::int16_t, std::int16_t> cameraMoved;

private:
    void FrameUpdate();
    std::int32_t ForwardPoint(NK2dLib::CScreenPoint point, std::uint32_t code);
    std::int32_t ForwardRect(NK2dLib::CScreenRect rect, std::uint32_t code);
    void EmitZoom();

    NK2dLib::CScreenPoint m_camera{0, 0};
    bool m_input = true;
    std::uint16_t m_selectedShip = 0xFFFF;
};
