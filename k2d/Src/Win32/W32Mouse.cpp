/*
 * Hands each mouse message to the window manager held as the target. A move is what passes its
 * point on; buttons and the wheel leave theirs out, and SetPosition stores a point here without
 * telling the target.
 */
#include "W32Mouse.h"

#include "WindowManager.h"

namespace NK2dLib
{
void CW32Mouse::SetPosition(const CScreenPoint& point)
{
    // Mask and cast together wrap a coordinate into the signed 16-bit range: 70000 is kept as
    // 4464, and 65535 as -1.
    m_x = static_cast<std::int16_t>(point.x & 0xFFFF);
    m_y = static_cast<std::int16_t>(point.y & 0xFFFF);
}

void CW32Mouse::OnLButtonDown(const CScreenPoint&)
{
    if (CWindowManager* target = Target())
        target->OnLeftButtonDown();
}

void CW32Mouse::OnLButtonUp(const CScreenPoint&)
{
    if (CWindowManager* target = Target())
        target->OnLeftButtonUp();
}

void CW32Mouse::OnRButtonDown(const CScreenPoint&)
{
    if (CWindowManager* target = Target())
        target->OnRightButtonDown();
}

void CW32Mouse::OnRButtonUp(const CScreenPoint&)
{
    if (CWindowManager* target = Target())
        target->OnRightButtonUp();
}

void CW32Mouse::OnLButtonDoubleClick(const CScreenPoint&)
{
    if (CWindowManager* target = Target())
        target->OnLeftButtonDoubleClick();
}

void CW32Mouse::OnRButtonDoubleClick(const CScreenPoint&)
{
    if (CWindowManager* target = Target())
        target->OnRightButtonDoubleClick();
}

void CW32Mouse::OnMouseMove(const CScreenPoint& point)
{
    if (CWindowManager* target = Target())
        target->OnMouseMove(point);
}

void CW32Mouse::OnMouseWheel(const CScreenPoint&, std::int32_t delta)
{
    if (CWindowManager* target = Target())
        target->OnMouseWheel(delta);
}
} // namespace NK2dLib
