#pragma once

#include "Renderer2D.h"
#include "RoutePoints.h"
#include "ScreenPoint.h"
#include "ScreenRect.h"

#include <cstdint>
#include <vector>

// What both route builders share: the points given, the same points with their corners rounded, and the origin
// and bounding rectangle of the geometry built, which is translated so that its top-left corner is (0, 0).
class CurveBase
{
public:
    CurveBase() = default;
    CurveBase(const CurveBase&) = delete;
    CurveBase& operator=(const CurveBase&) = delete;

    // Copies the list without its zero-length segments, then builds.
    virtual void SetPoints(const CRoutePoints& points);
    virtual NK2dLib::CScreenPoint GetOrigin() const { return m_origin; }
    virtual const NK2dLib::CScreenPoint* Origin() const { return &m_origin; }
    virtual NK2dLib::CScreenRect GetBoundingRect() const { return m_boundingRect; }
    virtual const CRoutePoints& GetPoints() const { return m_points; }
    // Rounds the corners of the stored list, then sets the result.
    virtual void Rebuild();
    virtual void Build() = 0;
    virtual ~CurveBase() = default;

    const CRoutePoints& GetRoundedPoints() const { return m_rounded; }

protected:
    // The rounded list from the stored one.
    void Sample();
    // The origin becomes the minimum, the rectangle's right and bottom its left and top plus the extent.
    void SetBox(std::int32_t minX, std::int32_t minY, std::int32_t maxX, std::int32_t maxY);

    CRoutePoints m_points;
    CRoutePoints m_rounded;
    NK2dLib::CScreenPoint m_origin;
    NK2dLib::CScreenRect m_boundingRect;
};

// A course as three line lists, two points a segment: the centre line and one line a unit to either side, right
// and left of a steep segment, below and above a flat one.
class CourseCurve : public CurveBase
{
public:
    enum
    {
        kCentre,
        kSideA,
        kSideB,
        kLists
    };

    void Build() override;

    std::int32_t GetLineCount() const { return static_cast<std::int32_t>(m_lines[kCentre].size()); }
    // Copies min (max, count) points of each list into the three arrays; returns how many.
    std::int32_t GetLines(POINT* const out[kLists], std::int32_t max) const;
    const std::vector<POINT>& GetList(int list) const { return m_lines[list]; }

private:
    std::vector<POINT> m_lines[kLists];
};

// A route as a textured band: two triangles a segment, the band's edges joined where segments meet.
class RouteCurve : public CurveBase
{
public:
    void Build() override;

    float GetHalfWidth() const { return m_halfWidth; }
    void SetHalfWidth(float halfWidth) { m_halfWidth = halfWidth; }
    const std::vector<STriangleVertex2D>& GetVertices() const { return m_vertices; }
    const std::vector<std::uint16_t>& GetIndices() const { return m_indices; }
    std::int32_t GetVertexCount() const { return static_cast<std::int32_t>(m_vertices.size()); }
    std::int32_t GetIndexCount() const { return static_cast<std::int32_t>(m_indices.size()); }

private:
    std::vector<STriangleVertex2D> m_vertices;
    std::vector<std::uint16_t> m_indices;
    float m_halfWidth = 1.0f;
};
