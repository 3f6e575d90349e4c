#pragma once

#include "ScreenPoint.h"

#include <cstdint>

class CRenderer2D;
class CRenderer3D;

namespace NK2dLib
{
// The library-wide object that every draw context is built over; it has no state of its own.
class CRenderDataAnchor
{
};

// The draw context of one drawing pass: the engine's renderers, the origin added to everything drawn and a
// depth that grows a little for every element drawn, so that later elements lie in front.
class CRenderData
{
public:
    CRenderData(CRenderer2D* renderer2D, CRenderer3D* renderer3D, CRenderDataAnchor* anchor, std::int32_t x,
                std::int32_t y);
    virtual ~CRenderData() = default;
    CRenderData(const CRenderData&) = default;
    CRenderData& operator=(const CRenderData&) = default;

    CRenderer2D* GetRenderer2D() const { return m_renderer2D; }
    CRenderer3D* GetRenderer3D() const { return m_renderer3D; }
    CRenderDataAnchor* GetAnchor() const { return m_anchor; }
    CScreenPoint& GetOrigin() { return m_origin; }
    const CScreenPoint& GetOrigin() const { return m_origin; }
    float GetZValue() const { return m_zValue; }

    // One step further in front, handed to the 2D renderer as its depth; at the end of the range the depth
    // stays where it is.
    void NextZValue();
    void ResetZValue() { m_zValue = 0.0f; }
    void SetColor(std::uint32_t colour);

private:
    CRenderer2D* m_renderer2D;
    CRenderer3D* m_renderer3D;
    CScreenPoint m_origin;
    CRenderDataAnchor* m_anchor;
    float m_zValue = 0.0f;
};

// The 2D renderer's clipping switch (1 clips to the clip rectangle, 0 draws on the whole target); returns
// the previous value.
std::int32_t SetRenderTarget2D(std::int32_t value);
// Clips the following 2D output to the rectangle.
void SetClipRect2D(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
} // namespace NK2dLib
