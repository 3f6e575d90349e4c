#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Drawable.h"
#include "EngineResrcRef.h"
#include "RouteCurves.h"

#include <cstdint>
#include <string>
#include <vector>

// A convoy's route or course on the large sea chart: three blue polylines (or, in band mode, a textured band) that
// move with the drawable and never take the mouse.
class CSeekarteRoute : public NK2dLib::CDrawable
{
public:
    static constexpr std::uint32_t kSideColour = 0xff8080c8u;
    static constexpr std::uint32_t kCentreColour = 0xff001ebbu;

    CSeekarteRoute(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CSeekarteRoute() override;

    const std::string& GetClassName() const override;
    void OnDraw(NK2dLib::CDrawMessage& message) override;
    void OnMove(NK2dLib::CPositionMessage& message) override;
    void OnHitTest(NK2dLib::CHitTestMessage& message) override;

    // Copies the three lists of n points each, resets the offset and leaves band mode.
    void SetPolylines(const POINT* const lines[CourseCurve::kLists], std::int32_t n);
    void SetOffset(std::int32_t x, std::int32_t y);

    CBaseResrc* GetTexture() const { return m_texture.Get(); }
    bool IsBandMode() const { return m_bandMode != 0; }
    const std::vector<POINT>& GetMoved(int list) const { return m_moved[list]; }
    POINT GetOffset() const { return m_offset; }

protected:
    // Nothing of the chart draws the band; this switches it on with the route's points.
    void UseBand(const CRoutePoints& points);

private:
    NK2dLib::CEngineResrcRef m_texture;
    std::vector<POINT> m_lines[CourseCurve::kLists];
    std::vector<POINT> m_moved[CourseCurve::kLists];
    POINT m_offset{0, 0};
    std::uint8_t m_bandMode = 0;
    std::vector<STriangleVertex2D> m_baseVertices;
    std::vector<std::uint16_t> m_indices;
    std::vector<STriangleVertex2D> m_movedVertices;
    RouteCurve m_curve;
};
