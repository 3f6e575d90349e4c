#pragma once

#include "Renderer2D.h"
#include "ScreenRect.h"

// Clips the renderer's drawing to a rectangle while it lives, and gives back the clip mode and rectangle it
// found, also when the drawing throws.
class CClipScope
{
public:
    CClipScope(CRenderer2D& renderer, const NK2dLib::CScreenRect& rect)
        : m_renderer(renderer), m_mode(renderer.ClipMode()), m_rect(renderer.ClipRect())
    {
        m_renderer.SetClipMode(1);
        m_renderer.SetClipRect(rect.left, rect.top, rect.right, rect.bottom);
    }
    ~CClipScope()
    {
        m_renderer.SetClipRect(m_rect);
        m_renderer.SetClipMode(m_mode);
    }
    CClipScope(const CClipScope&) = delete;
    CClipScope& operator=(const CClipScope&) = delete;

private:
    CRenderer2D& m_renderer;
    int m_mode;
    RECT m_rect;
};
