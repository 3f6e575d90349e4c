#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Drawable.h"
#include "EngineResrcRef.h"
#include "ResourceRef.h"
#include "ScreenRect.h"
#include "Win32Types.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>

class CBaseResrc;

// The small map of the Caribbean or of a battle area: coloured convoy markers, town symbols that blink or light up
// and carry the town's name as a tooltip, and the frame of the sea that the main view covers.
class CMinimap : public NK2dLib::CDrawable
{
public:
    static constexpr std::uint16_t kBlink = 0x2000;
    static constexpr std::uint16_t kHighlight = 0x1000;

    struct SEntry
    {
        std::int32_t x = 0;
        std::int32_t y = 0;
        // Low 16 bits the kind, high 16 bits the state.
        std::uint32_t word = 0;
        // The town's tooltip box; null for markers.
        NK2dLib::CDrawable* drawable = nullptr;
        std::uint16_t Kind() const { return static_cast<std::uint16_t>(word & 0xFFFF); }
        std::uint16_t State() const { return static_cast<std::uint16_t>(word >> 16); }
    };

    // Throws CPartMapperException when the part map lacks a town symbol, and the engine's exception when the
    // image is missing.
    CMinimap(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CMinimap() override;

    void OnDraw(NK2dLib::CDrawMessage& message) override;

    // Markers, towns and the frame keep their pixel positions.
    void SetImage(CBaseResrc* image);
    void SetWorldSize(std::int16_t width, std::int16_t height);
    void SetViewPosition(std::int16_t x, std::int16_t y);
    void SetScale(float scale);
    void SetDrawMode(std::uint8_t mode) { m_showFrame = mode; }

    void AddMarker(std::uint32_t id, std::int16_t x, std::int16_t y, std::uint16_t kind);
    void SetMarkerPosition(std::uint32_t id, std::int16_t x, std::int16_t y);
    void SetMarkerState(std::uint32_t id, std::uint16_t state);
    void SetMarkerKind(std::uint32_t id, std::uint16_t kind);
    void RemoveMarker(std::uint32_t id) { m_markers.erase(id); }
    void ClearMarkers() { m_markers.clear(); }
    bool HasMarker(std::uint32_t id) const { return m_markers.count(id) != 0; }
    // Kinds 1 to 5; others are ignored.
    void SetMarkerColor(std::uint16_t kind, std::uint32_t colour);

    // An id that has an entry loses it, its tooltip box with it, before the new one is made.
    void AddTown(std::uint32_t id, std::int16_t x, std::int16_t y, std::uint16_t kind);
    // Kind 1 shows the town's box; an unknown id gets an entry at (0, 0) without one.
    void SetTownKind(std::uint32_t id, std::uint16_t kind);
    void SetTownState(std::uint32_t id, std::uint16_t state);
    std::uint16_t GetTownState(std::uint32_t id) const;
    void ClearTowns();

    std::int16_t GetWorldWidth() const { return m_worldWidth; }
    std::int16_t GetWorldHeight() const { return m_worldHeight; }
    const NK2dLib::CScreenRect& GetImageRect() const { return m_imageRect; }
    std::uint32_t GetMarkerColor(std::uint16_t kind) const;
    const NK2dLib::CScreenRect& GetMarkerRect() const { return m_markerRect; }
    const NK2dLib::CScreenRect& GetTownRect() const { return m_townRect; }
    const std::array<POINT, 5>& GetViewFrame() const { return m_frame; }
    float GetScale() const { return m_scale; }
    std::uint8_t GetBlinkAlpha() const { return m_blinkAlpha; }
    bool IsBlinkRising() const { return m_blinkRising != 0; }
    void SetBlink(std::uint8_t alpha, bool rising)
    {
        m_blinkAlpha = alpha;
        m_blinkRising = rising ? 1 : 0;
    }
    const std::map<std::uint32_t, SEntry>& GetMarkers() const { return m_markers; }
    const std::map<std::uint32_t, SEntry>& GetTowns() const { return m_towns; }

private:
    struct SSymbol
    {
        NK2dLib::CResourceRef page;
        std::int32_t part = 0;
    };
    // Symbols of kinds 1 to 4, then the highlight and the blink.
    static constexpr std::size_t kHighlightSymbol = 4;
    static constexpr std::size_t kBlinkSymbol = 5;

    void ReadSettings();
    void SetFrame(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    std::int32_t ImageWidth() const { return m_imageRect.Width(); }
    std::int32_t ImageHeight() const { return m_imageRect.Height(); }
    static void DestroyEntry(SEntry& entry);
    void DrawSymbol(NK2dLib::CRenderData& context, std::size_t symbol, std::int32_t x, std::int32_t y) const;

    std::int16_t m_worldWidth = 9728;
    std::int16_t m_worldHeight = 7680;
    NK2dLib::CEngineResrcRef m_image;
    NK2dLib::CScreenRect m_imageRect;
    std::array<std::uint32_t, 5> m_colours{0xFF0F66DDu, 0xFFFF0041u, 0xFFE3E3E3u, 0xFF000000u, 0xFFA1A1A1u};
    NK2dLib::CScreenRect m_markerRect{0, 0, 2, 2};
    NK2dLib::CScreenRect m_townRect;
    std::array<SSymbol, 6> m_symbols;
    std::array<POINT, 5> m_frame{};
    std::uint8_t m_showFrame = 0;
    float m_scale = 1.0f;
    std::uint8_t m_blinkAlpha = 0;
    std::uint8_t m_blinkRising : 1 = 0;
    std::map<std::uint32_t, SEntry> m_markers;
    std::map<std::uint32_t, SEntry> m_towns;
};
