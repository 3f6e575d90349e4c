/*
 * Draws a route from stored points that are shifted as the drawable moves. SetPolylines or UseBand
 * stores the base geometry and picks the mode, OnMove hands each new position to SetOffset, and
 * SetOffset shifts a second, moved copy. OnDraw adds the rest of the screen offset to a temporary
 * copy, so drawing leaves the stored points as they are.
 */
#include "SeekarteRoute.h"

#include "RenderData.h"
#include "Renderer2D.h"
#include "ResrcStaticTexture.h"
#include "WidgetPictures.h"

using namespace NK2dLib;

CSeekarteRoute::CSeekarteRoute(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
    std::uint32_t one = 1;
    HoldEngineResourceOrNone(m_texture, "Images/Menu/Gradient_Route.vyr", CResrcStaticTexture::kTypeId, &one);
}

CSeekarteRoute::~CSeekarteRoute()
{
    m_texture.Reset();
}

const std::string& CSeekarteRoute::GetClassName() const
{
    static const std::string name = "CSeekarteRoute";
    return name;
}

void CSeekarteRoute::OnHitTest(CHitTestMessage& message)
{
    message.hit = 0;
}

void CSeekarteRoute::SetPolylines(const POINT* const lines[CourseCurve::kLists], std::int32_t n)
{
    for (int list = 0; list < CourseCurve::kLists; ++list)
    {
        // A negative count is taken as 0, which keeps the pointer range from running backwards and
        // leaves the list empty.
        m_lines[list].assign(lines[list], lines[list] + (n > 0 ? n : 0));
        m_moved[list] = m_lines[list];
    }
    // The moved points now carry no offset, so until the next SetOffset or move they are drawn
    // from the parent's origin.
    m_offset = {0, 0};
    m_bandMode = 0;
}

void CSeekarteRoute::UseBand(const CRoutePoints& points)
{
    m_curve.SetPoints(points);
    m_baseVertices = m_curve.GetVertices();
    m_indices = m_curve.GetIndices();
    m_movedVertices = m_baseVertices;
    m_bandMode = 1;
}

void CSeekarteRoute::SetOffset(std::int32_t x, std::int32_t y)
{
    if (m_bandMode)
    {
        // The offset is absolute, so the band starts again from its base vertices each time;
        // adding to the moved ones would pile up the offsets.
        m_movedVertices = m_baseVertices;
        for (STriangleVertex2D& vertex : m_movedVertices)
        {
            vertex.x += static_cast<float>(x);
            vertex.y += static_cast<float>(y);
        }
        m_offset = {x, y};
        return;
    }
    // Polylines are shifted by the change since the last offset: from (10, 5) to (30, 5) adds 20
    // to x and nothing to y. This holds only while m_offset matches what m_moved already contains.
    const LONG dx = x - m_offset.x;
    const LONG dy = y - m_offset.y;
    for (std::vector<POINT>& list : m_moved)
        for (POINT& point : list)
        {
            point.x += dx;
            point.y += dy;
        }
    m_offset = {x, y};
}

void CSeekarteRoute::OnMove(CPositionMessage& message)
{
    SetOffset(message.GetX(), message.GetY());
}

void CSeekarteRoute::OnDraw(CDrawMessage& message)
{
    CDrawable::OnDraw(message);
    CRenderData* context = message.GetRenderData();
    CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
    if (!renderer)
        return;
    // The moved geometry carries the drawable's own position: it is drawn from its parent's origin.
    const LONG baseX = context->GetOrigin().x - GetPosition().x;
    // On either axis, an origin of 300 and a position of 100 leave a base of 200, so a point at 5
    // that was moved to 105 lands at 305.
    const LONG baseY = context->GetOrigin().y - GetPosition().y;
    if (m_bandMode)
    {
        if (m_movedVertices.empty())
            return;
        // Works on a copy, because adding the base to m_movedVertices would shift the band further
        // with each draw.
        std::vector<STriangleVertex2D> vertices = m_movedVertices;
        for (STriangleVertex2D& vertex : vertices)
        {
            vertex.x += static_cast<float>(baseX);
            vertex.y += static_cast<float>(baseY);
        }
        renderer->SetSourceTexture(static_cast<CResrcStaticTexture*>(m_texture.Get()));
        renderer->SetColor(kCentreColour);
        renderer->SetRenderMode(7);
        renderer->DrawTriangles(vertices.data(), m_indices.data(), static_cast<int>(vertices.size()),
                                static_cast<int>(m_indices.size() / 3));
        return;
    }
    // The centre list can speak for all three, since SetPolylines fills each with the same number
    // of points.
    if (m_moved[CourseCurve::kCentre].empty())
        return;
    renderer->SetRenderMode(7);
    std::vector<POINT> points;
    for (int list = 0; list < CourseCurve::kLists; ++list)
    {
        renderer->SetColor(list == CourseCurve::kCentre ? kCentreColour : kSideColour);
        points = m_moved[list];
        for (POINT& point : points)
        {
            point.x += baseX;
            point.y += baseY;
        }
        renderer->DrawLines(points.data(), static_cast<int>(points.size()));
    }
}
