/*
 * A draw context passes depth and colour to its own 2D renderer, which may be null, in which case
 * nothing is passed on. The clipping functions use the global renderer instead and throw
 * std::logic_error when there is none.
 */
#include "RenderData.h"

#include "EngineRenderers.h"
#include "ErrorLog.h"
#include "LibraryGlobals.h"
#include "Renderer2D.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace NK2dLib
{
namespace
{
CRenderer2D& GameRenderer2D()
{
    if (!g_pRenderer2D)
        throw std::logic_error("The 2D clipping without the engine's 2D renderer");
    return *g_pRenderer2D;
}
} // namespace

CRenderData::CRenderData(CRenderer2D* renderer2D, CRenderer3D* renderer3D, CRenderDataAnchor* anchor, std::int32_t x,
                         std::int32_t y)
    : m_renderer2D(renderer2D), m_renderer3D(renderer3D), m_origin(x, y), m_anchor(anchor)
{
}

void CRenderData::NextZValue()
{
    const float next = m_zValue + 0.0001f;
    // The depth allows roughly 10,000 steps from 0 to 1. From 0.99995 the next step would exceed
    // 1, so the depth stays and later elements share it. The negated test also stops a NaN.
    if (!(next <= 1.0f))
    {
        DebugPrint(g_pErrorLog, __FILE__, __LINE__, "Warning! Maximum z-buffer value reached!\n");
        return;
    }
    m_zValue = next;
    if (m_renderer2D)
        m_renderer2D->SetZValue(m_zValue);
}

void CRenderData::SetColor(std::uint32_t colour)
{
    if (m_renderer2D)
        m_renderer2D->SetColor(colour);
}

std::int32_t SetRenderTarget2D(std::int32_t value)
{
    return GameRenderer2D().SetClipMode(value);
}

void SetClipRect2D(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    SetRenderTarget2D(1);
    // The far edges in 64 bits: a rectangle reaching past the coordinates' range is clipped at their end.
    const auto edge = [](std::int64_t value)
    { return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX)); };
    // The renderer takes edges, not sizes: x 100 and width 50 give a right edge of 150.
    GameRenderer2D().SetClipRect(x, y, edge(std::int64_t{x} + width), edge(std::int64_t{y} + height));
}
} // namespace NK2dLib
