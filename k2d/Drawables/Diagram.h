#pragma once

#include "Animation.h"
#include "Drawable.h"
#include "EngineResrcRef.h"
#include "Renderer2D.h"
#include "ResourceRef.h"
#include "ScreenPoint.h"

#include <cstdint>
#include <string>
#include <vector>

class CBaseResrc;
class CResrcStaticTexture;

namespace NK2dLib
{
class CFont;

// A chart over a background animation: a row of coloured, optionally textured quadrilaterals joined edge to
// edge like a band or an area chart, each with an optional text label.
class CDiagram : public CDrawable
{
public:
    static constexpr std::uint32_t kRecordSize = 528;
    static constexpr std::uint32_t kFontNameSize = 256;
    static constexpr std::uint32_t kAnimationNameSize = 264;

    CDiagram(const std::string& name, CObject* parent, std::int32_t definitionId);
    ~CDiagram() override;

    static CDrawable* LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file);
    static CDrawable* CreateInstance(const std::string& windowName, CObject* parent);

    const std::string& GetClassName() const override;
    bool LoadProperties(const char* iniFile) override;
    // A font or an animation that cannot be had leaves the labels or the background out; the diagram loads.
    bool Load(CChunkStream& stream) override;
    // Writes the names the diagram was loaded with, so that what it saves loads again.
    bool Save(CChunkStream& stream) override;
    void CopyTo(CDrawable* other) override;
    void OnDraw(CDrawMessage& message) override;
    void OnShow(CMessage& message) override;
    void OnHide(CMessage& message) override;

    // Taken only when greater than 0.
    void SetSetting(std::int32_t value);
    std::int32_t GetSetting() const { return m_setting; }

    // The segments, one per colour: segment i is the quadrilateral of vertices 2i to 2i + 3 in the diagram's
    // own coordinates, drawn in colours[i], and its label stands from anchor points i and i + 1. Lists too
    // short for the colours (2 x count + 2 vertices, count anchor points and labels) are refused and nothing
    // changes.
    bool SetSegments(const std::vector<CScreenPoint>& anchors, const std::vector<STriangleVertex2D>& vertices,
                     const std::vector<std::u16string>& labels, const std::vector<std::uint32_t>& colours);
    // The texture drawn on every segment (null draws them untextured) and the engine resource kept beside it;
    // the diagram takes a reference of its own to each.
    void SetResources(CResrcStaticTexture* segmentTexture, CBaseResrc* kept);

    // Centred over the middle of the two anchor points, its bottom at their middle height.
    CScreenPoint LabelPosition(CRenderer2D* renderer, const CScreenPoint& next, const CScreenPoint& point,
                               const std::u16string& label) const;

    std::int32_t GetSegmentCount() const { return m_count; }
    CFont* GetFont() const;
    const CResourceRef& GetFontRef() const { return m_font; }
    CBaseResrc* GetSegmentTexture() const { return m_segmentTexture.Get(); }
    CBaseResrc* GetKeptResource() const { return m_keptResource.Get(); }
    CAnimation& GetBackground() { return m_background; }
    bool IsBackgroundLoaded() const { return m_backgroundLoaded != 0; }
    bool IsFontLoaded() const { return m_fontLoaded != 0; }
    const std::string& GetFontName() const { return m_fontName; }
    const std::string& GetBackgroundName() const { return m_backgroundName; }

protected:
    // Segments drawn: no more than every list holds, whatever the count says.
    std::int32_t DrawableSegments() const;

    CResourceRef m_font;
    CScreenPoint m_point;
    CEngineResrcRef m_segmentTexture;
    CEngineResrcRef m_keptResource;
    CAnimation m_background;
    std::vector<CScreenPoint> m_anchors;
    std::vector<STriangleVertex2D> m_vertices;
    std::vector<std::uint16_t> m_values;
    std::vector<std::u16string> m_labels;
    std::vector<std::uint32_t> m_colours;
    std::string m_fontName;
    std::string m_backgroundName;
    std::string m_keptName;
    std::int32_t m_count = 0;
    std::int32_t m_setting = 8;
    std::int32_t m_keptValue = -1;
    std::int32_t m_secondValue = 1;
    std::uint8_t m_secondFlag = 1;
    std::uint8_t m_backgroundLoaded = 0;
    std::uint8_t m_fontLoaded = 0;
    CScreenPoint m_points[4];
};
} // namespace NK2dLib
