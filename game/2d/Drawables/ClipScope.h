#pragma once

#include "Renderer2D.h"
#include "ScreenRect.h"

#include <algorithm>

// Clips the renderer's drawing to a rectangle while it lives, and gives back the clip mode and rectangle it
// found, also when the drawing throws. A clip already in force (a scroller's) only narrows: the scope clips to
// what both rectangles share, and where they share nothing there is nothing to draw.
class CClipScope
{
public:
    CClipScope(CRenderer2D& renderer, const NK2dLib::CScreenRect& rect)
        : m_renderer(renderer), m_mode(renderer.ClipMode()), m_rect(renderer.ClipRect())
    {
        LONG left = rect.left;
        LONG top = rect.top;
        LONG right = rect.right;
        LONG bottom = rect.bottom;
        if (m_mode == 1)
        {
            left = std::max(left, m_rect.left);
            top = std::max(top, m_rect.top);
            right = std::min(right, m_rect.right);
            bottom = std::min(bottom, m_rect.bottom);
        }
        // An empty clip would make an empty viewport: the renderer is left as it is and the caller draws nothing.
        m_open = left < right && top < bottom;
        if (!m_open)
            return;
        m_renderer.SetClipMode(1);
        m_renderer.SetClipRect(left, top, right, bottom);
    }
    ~CClipScope()
    {
        if (!m_open)
            return;
        m_renderer.SetClipRect(m_rect);
        m_renderer.SetClipMode(m_mode);
    }
    CClipScope(const CClipScope&) = delete;
    CClipScope& operator=(const CClipScope&) = delete;

    // False when the rectangle lies wholly outside the clip in force (or is empty itself).
    bool IsOpen() const { return m_open; }

private:
    CRenderer2D& m_renderer;
    int m_mode;
    RECT m_rect;
    bool m_open = false;
};
