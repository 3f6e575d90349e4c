#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Drawable.h"
#include "ScreenPoint.h"

#include <cstdint>
#include <string>

class CKView;

// The island map of the large sea chart. It owns no pixels: the sea scene's map view draws the map tiles with the
// sea-map point at the view offset in the drawable's top-left corner. One sea-map unit is one pixel.
class CSeekarte : public NK2dLib::CDrawable
{
public:
    // Takes the sea scene's map view; a game without the scene has none, and the chart then shows no map.
    CSeekarte(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CSeekarte() override;

    const std::string& GetClassName() const override;
    void OnDraw(NK2dLib::CDrawMessage& message) override;
    // Loads the map once, for the drawable's size.
    void OnCreate(NK2dLib::CCreateMessage& message) override;

    void SetMapDir(const std::string& folder) { m_mapDir = folder; }
    const std::string& GetMapDir() const { return m_mapDir; }
    // Keeping the offset on the map is the chart screen's business.
    void SetViewOffset(std::int32_t x, std::int32_t y) { m_viewOffset = NK2dLib::CScreenPoint(x, y); }
    void GetViewOffset(NK2dLib::CScreenPoint& point) const { point = m_viewOffset; }
    CKView* GetMapView() const { return m_view; }

private:
    std::string m_mapDir;
    CKView* m_view = nullptr;
    NK2dLib::CScreenPoint m_viewOffset{0, 0};
};
