#pragma once

#include "DirectInput.h"
#include "ScreenPoint.h"

#include <cstdint>

namespace NK2dLib
{
class CWindowManager;

// Carries the main window's mouse messages to the window manager given as its target at start-up; while
// there is none it forwards nothing.
class CW32Mouse : public CDirectInput
{
public:
    // Time of the next queued event, -1 for none: window messages are never queued here.
    virtual std::int32_t GetNextEventTime() { return -1; }
    virtual void ProcessNextEvent() {}

    // Keeps the low 16 bits of each coordinate.
    void SetPosition(const CScreenPoint& point);
    CScreenPoint GetPosition() const { return CScreenPoint(m_x, m_y); }

    // The window manager acts at the last position it was given by a move.
    void OnLButtonDown(const CScreenPoint& point);
    void OnLButtonUp(const CScreenPoint& point);
    void OnRButtonDown(const CScreenPoint& point);
    void OnRButtonUp(const CScreenPoint& point);
    void OnLButtonDoubleClick(const CScreenPoint& point);
    void OnRButtonDoubleClick(const CScreenPoint& point);
    void OnMouseMove(const CScreenPoint& point);
    void OnMouseWheel(const CScreenPoint& point, std::int32_t delta);

private:
    CWindowManager* Target() const { return reinterpret_cast<CWindowManager*>(m_target); }

    std::int16_t m_x = 0;
    std::int16_t m_y = 0;
};
} // namespace NK2dLib
