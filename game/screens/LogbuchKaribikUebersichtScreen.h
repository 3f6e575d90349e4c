#pragma once

#include "ScreenController.h"
#include "TextIds.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace NK2dLib
{
class CTTipDrawable;
}
class CExTooltipTextBoxEx;
class CHaendler;

// The log book's map of the Caribbean: a marker per town in the look of its nation where the player knows the
// town and a neutral one elsewhere, each with a rich tooltip of what the player knows there. While the pointer is
// over the map the page's own tooltip stands in for the window manager's. The markers are built again only when
// the number of towns the player does not know changes.
class CLogbuchKaribikUebersichtScreen : public ScreenController
{
public:
    static constexpr std::int32_t SeaMapWidth = 9728;
    static constexpr std::int32_t SeaMapHeight = 7680;
    static constexpr std::uint32_t MapTooltipDelay = 100;
    static constexpr std::uint32_t TooltipDelay = 1000;
    static constexpr std::uint32_t UnknownTownText = NTextIds::LogbookUnknownTown;
    static constexpr std::uint32_t NationTexts = NTextIds::LogbookNations;
    static constexpr std::uint32_t StandingTexts = NTextIds::TownSizeClasses;
    static constexpr std::uint32_t WaresText = NTextIds::LogbookWares;

    explicit CLogbuchKaribikUebersichtScreen(int argument = 1);
    ~CLogbuchKaribikUebersichtScreen() override;

    // "LOGBUCH_KARIBIKUEBERSICHT_800x600.screen" under the parent, with the page's own tooltip.
    void Init(NK2dLib::CDrawable* parent) override;
    // The window manager gets its own tooltip back, with the delay of 1,000 ms.
    void Close() override;

    // The tooltip by the pointer's place, then the markers when the unknown towns changed.
    void BuildTownMarkers();
    // The mark-up of a town's tooltip as the trader knows the town.
    static std::u16string TownTooltip(const CHaendler& trader, std::uint8_t town);

    const std::vector<NK2dLib::CDrawable*>& GetMarkers() const { return m_markers; }
    float GetScaleX() const { return m_scaleX; }
    float GetScaleY() const { return m_scaleY; }
    std::int32_t GetUnknownCount() const { return m_unknownCount; }
    CExTooltipTextBoxEx* GetTooltip() const { return m_tooltip; }
    NK2dLib::CTTipDrawable* GetRememberedTooltip() const { return m_oldTooltip; }
    // How often the controller asked for the markers, and how often they were built.
    std::uint32_t GetBuildCalls() const { return m_buildCalls; }
    std::uint32_t GetBuilds() const { return m_builds; }

private:
    void SwitchTooltip();
    void DestroyMarkers();

    NK2dLib::CDrawable* m_map = nullptr;
    float m_scaleX = 0.0f;
    float m_scaleY = 0.0f;
    std::array<NK2dLib::CDrawable*, 5> m_templates{};
    std::vector<NK2dLib::CDrawable*> m_markers;
    NK2dLib::CTTipDrawable* m_oldTooltip = nullptr;
    CExTooltipTextBoxEx* m_tooltip = nullptr;
    std::int32_t m_unknownCount = -1;
    std::uint32_t m_buildCalls = 0;
    std::uint32_t m_builds = 0;
};
