/*
 * Draws the towns as markers on a scaled sea map and swaps the window manager's tooltip for the
 * page's own while the pointer is over it. Init has to come first: it works out the scales,
 * collects the marker templates and remembers the tooltip to give back. BuildTownMarkers is made
 * for repeated calls; each one first settles the tooltip by the pointer, then compares the count
 * of unknown towns with the last one and rebuilds on a difference. Close and the destructor both
 * hand the old tooltip back before they delete the page's own.
 */
#include "LogbuchKaribikUebersichtScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Drawable.h"
#include "DrawableFactory.h"
#include "ExTooltipTextBoxEx.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "LibraryGlobals.h"
#include "NetGame.h"
#include "Options.h"
#include "Stadt.h"
#include "TTipDrawable.h"
#include "TextBoxEx.h"
#include "TextFormatting.h"
#include "TextTable.h"
#include "WindowManager.h"
#include "World.h"

#include <cstdio>
#include <string>

using namespace NK2dLib;

namespace
{
// Nations 0 to 3 index their own templates; the value itself is the index of the fifth, neutral
// one.
constexpr std::uint8_t kOverviewNations = 4;
constexpr std::uint32_t kOverviewWares = 15;

std::u16string OverviewWide(const std::string& text)
{
    // Each byte becomes one UTF-16 unit. The step through unsigned char prevents sign extension:
    // 0xE4 becomes 0x00E4, not 0xFFE4.
    std::u16string wide;
    for (char c : text)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return wide;
}

std::u16string OverviewPrinted(const char* format, int value)
{
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    return OverviewWide(text);
}

const CHaendler* OverviewTrader()
{
    // The range is tested on the 32-bit index before it is narrowed, since 65536 would turn into
    // trader 0. Callers have to expect null.
    const std::uint32_t index = GetNetGame().GetLocalTraderIndex();
    return index < World::GetHaendlerCount() ? World::GetHaendler(static_cast<std::uint16_t>(index)) : nullptr;
}
} // namespace

CLogbuchKaribikUebersichtScreen::CLogbuchKaribikUebersichtScreen(int) {}

CLogbuchKaribikUebersichtScreen::~CLogbuchKaribikUebersichtScreen()
{
    if (m_tooltip)
    {
        // The window manager must not keep a pointer to the deleted tooltip. After Close m_tooltip
        // is null and nothing is left to do here.
        if (g_pWindowManager && g_pWindowManager->GetTooltip() == m_tooltip)
            g_pWindowManager->SetTooltip(m_oldTooltip);
        delete m_tooltip;
        m_tooltip = nullptr;
    }
}

void CLogbuchKaribikUebersichtScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "LOGBUCH_KARIBIKUEBERSICHT_800x600.screen"))
        return;
    m_map = FindControl("KK_Karte");
    if (m_map)
    {
        // Pixels per unit of the sea map: a control of 608 by 480 gives 608 / 9728 = 0.0625 and
        // 480 / 7680 = 0.0625.
        m_scaleX = static_cast<float>(m_map->GetRect().Width()) / static_cast<float>(SeaMapWidth);
        m_scaleY = static_cast<float>(m_map->GetRect().Height()) / static_cast<float>(SeaMapHeight);
    }
    for (std::size_t n = 0; n < m_templates.size(); ++n)
    {
        char name[32];
        // Index 0 is "KK_TmplBtn_01" and the neutral index 4 is "KK_TmplBtn_05". The templates are
        // hidden because they serve as models for the clones.
        std::snprintf(name, sizeof name, "KK_TmplBtn_%02i", static_cast<int>(n + 1));
        m_templates[n] = FindControl(name);
        ShowControl(m_templates[n], false);
    }
    if (!g_pWindowManager || !g_pDrawableFactory)
        return;
    // Read before SwitchTooltip can install the page's own tooltip, otherwise there would be
    // nothing to go back to.
    m_oldTooltip = g_pWindowManager->GetTooltip();
    m_tooltip = dynamic_cast<CExTooltipTextBoxEx*>(
        g_pDrawableFactory->CreateDrawable("CExTooltip", "StormhelmExTooltip", nullptr));
    g_pWindowManager->SetTooltipDelay(MapTooltipDelay);
    if (!m_tooltip)
        return;
    // The layout's text box is the model for the tooltip's look and is not shown itself.
    if (auto* layout = FindControl<CTextBoxEx>("KK_ToolTipLayout"))
    {
        m_tooltip->CopyTextBoxFrom(layout);
        ShowControl(layout, false);
    }
    m_tooltip->SetFollowMouse(true);
}

void CLogbuchKaribikUebersichtScreen::Close()
{
    if (m_tooltip)
    {
        if (CTextBoxEx* box = m_tooltip->GetTextBox())
            box->SetText(std::u16string());
        if (g_pWindowManager && g_pWindowManager->GetTooltip() == m_tooltip)
            g_pWindowManager->SetTooltip(m_oldTooltip);
        delete m_tooltip;
        m_tooltip = nullptr;
    }
    // The test for a screen matters: a page whose layout did not load has remembered no tooltip
    // and would install null here.
    if (g_pWindowManager && GetScreen())
    {
        g_pWindowManager->SetTooltip(m_oldTooltip);
        g_pWindowManager->SetTooltipDelay(TooltipDelay);
    }
    for (CDrawable* marker : m_markers)
        marker->SetTooltipText(std::u16string());
    m_markers.clear();
    m_map = nullptr;
    m_templates.fill(nullptr);
    // No count equals -1, so the next BuildTownMarkers after a new Init builds the markers.
    m_unknownCount = -1;
    ScreenController::Close();
}

void CLogbuchKaribikUebersichtScreen::SwitchTooltip()
{
    if (!g_pWindowManager || !m_map)
        return;
    // The map's corner is brought to screen coordinates to match the mouse position. The
    // comparisons are strict: with the corner at 100 and a width of 608, x counts as inside from
    // 101 to 707.
    CScreenPoint corner(0, 0);
    m_map->LocalToScreen(corner);
    const CScreenPoint& mouse = g_pWindowManager->GetMousePosition();
    const bool inside = mouse.x > corner.x && mouse.x < corner.x + m_map->GetRect().Width() && mouse.y > corner.y &&
                        mouse.y < corner.y + m_map->GetRect().Height();
    if (inside)
    {
        if (m_tooltip && g_pWindowManager->GetTooltip() != m_tooltip)
            g_pWindowManager->SetTooltip(m_tooltip);
        // Over the map tooltips are on even when the player's option is off; outside it the option
        // decides again.
        g_pWindowManager->EnableTooltips();
        g_pWindowManager->SetTooltipDelay(MapTooltipDelay);
        return;
    }
    if (g_pWindowManager->GetTooltip() != m_oldTooltip)
        g_pWindowManager->SetTooltip(m_oldTooltip);
    if (Options::Get().tooltips)
        g_pWindowManager->EnableTooltips();
    else
        g_pWindowManager->DisableTooltips();
    g_pWindowManager->SetTooltipDelay(TooltipDelay);
}

void CLogbuchKaribikUebersichtScreen::DestroyMarkers()
{
    for (CDrawable* marker : m_markers)
        marker->Destroy();
    m_markers.clear();
}

void CLogbuchKaribikUebersichtScreen::BuildTownMarkers()
{
    // Counted before the tests, so calls that build nothing are included.
    ++m_buildCalls;
    if (!GetScreen())
        return;
    SwitchTooltip();
    // Without a trader of its own the page has nobody whose knowledge it could show.
    const CHaendler* trader = OverviewTrader();
    if (!trader || !m_map || !g_pDrawableFactory)
        return;
    const std::uint8_t towns = World::GetTownCount();
    std::int32_t unknown = 0;
    // Only the number is compared later. The tooltip texts are written during a build and stay as
    // they are until the next one.
    for (std::uint8_t town = 0; town < towns; ++town)
        if (!trader->KnowsTown(town))
            ++unknown;
    if (unknown == m_unknownCount)
        return;
    DestroyMarkers();
    m_unknownCount = unknown;
    ++m_builds;
    for (std::uint8_t town = 0; town < towns; ++town)
    {
        const CStadt* record = World::GetStadt(town);
        if (!record)
            continue;
        // A nation of 4 or above falls back to the neutral template. The clone takes its class
        // from the nation's template, while an unknown town takes its look from the neutral one.
        CDrawable* own = m_templates[record->nation < kOverviewNations ? record->nation : kOverviewNations];
        CDrawable* look = trader->KnowsTown(town) ? own : m_templates[kOverviewNations];
        if (!own || !look)
            continue;
        char name[32];
        std::snprintf(name, sizeof name, "StadtDrawable_%i", static_cast<int>(town));
        CDrawable* marker = g_pDrawableFactory->CloneDrawable(own->GetClassName(), name, m_map, look);
        if (!marker)
            continue;
        marker->Create();
        marker->SetEnabled(true);
        marker->SetVisible(true);
        // Half the width is subtracted on both axes, which centres a marker as high as it is wide.
        // With a scale of 0.0625 and a width of 16, a town at x 4864 gets 304 - 8 = 296.
        const std::int32_t half = marker->GetRect().Width() / 2;
        marker->SetPosition(static_cast<std::int32_t>(static_cast<float>(record->WholeX()) * m_scaleX) - half,
                            static_cast<std::int32_t>(static_cast<float>(record->WholeY()) * m_scaleY) - half);
        marker->SetTooltipText(TownTooltip(*trader, town));
        m_markers.push_back(marker);
    }
}

std::u16string CLogbuchKaribikUebersichtScreen::TownTooltip(const CHaendler& trader, std::uint8_t town)
{
    // The name is shown in both cases; a missing record or an unknown town ends the text after it
    // with the note for unknown towns.
    const CStadt* record = World::GetStadt(town);
    std::u16string name;
    GetNameText(name, town);
    std::u16string text = u"<c><O:0xFFFDF1C8>" + name;
    if (!record || !trader.KnowsTown(town))
        return text + u"<n><O:0xFF64F8C8>(" + NTextTable::Get(UnknownTownText) + u")<O:0xFFFFFFFF><n>";

    std::u16string relation;
    FormatReputationLevelTextB(relation, trader.GetReputationLevel(record->nation));
    text += u"<n:20><c><O:0xFFFFFFFF>" + NTextTable::Get(NationTexts + record->nation) + u" " + relation;
    // A house without statistics has seen nothing: every value shows its "?" form.
    const CHaendlerStatistik* seen = trader.GetStatistics();
    // Only the size of visitLevel is tested; visitPopulation and visitStrength are read with the
    // same index and must be as long.
    const bool held = seen && town < seen->visitLevel.size();
    // 255 becomes -1 as a signed byte and stands for "not seen"; a level of 2 picks the text
    // StandingTexts + 2.
    const auto standing = static_cast<std::int8_t>(held ? seen->visitLevel[town] : 255);
    if (standing != -1)
        text += u"<O:0xFF64F8C8>  (" + NTextTable::Get(StandingTexts + static_cast<std::uint32_t>(standing)) +
                u")<O:0xFFFFFFFF>";
    else
        text += u"<O:0xFF64F8C8>  ( ? )<O:0xFFFFFFFF>";
    text += u"<n:20>";

    const std::uint16_t population = held ? seen->visitPopulation[town] : 65535;
    const std::u16string inhabitants =
        population == 65535 ? std::u16string(u"<O:0xFF64F8C8>   ?   <O:0xFFFFFFFF><g:INTEXT_EINWOHNER_800x600.screen>")
                            : OverviewPrinted("<O:0xFF64F8C8>   %i   <O:0xFFFFFFFF><g:INTEXT_EINWOHNER_800x600.screen>",
                                              static_cast<std::int16_t>(population));
    const auto cannons = static_cast<std::int8_t>(held ? seen->visitStrength[town] : 255);
    const std::u16string guns =
        cannons == -1
            ? std::u16string(u"<O:0xFF64F8C8>   ?   <O:0xFFFFFFFF><g:INTEXT_KANONE_800x600.screen>")
            : OverviewPrinted("<O:0xFF64F8C8>   %i   <O:0xFFFFFFFF><g:INTEXT_KANONE_800x600.screen>", cannons);
    text += u"<c>" + inhabitants + u"  " + guns + u"<n:20>";

    text += u"<c>" + NTextTable::Get(WaresText) + u"<n:25>";
    int icons = 0;
    for (std::uint32_t ware = 0; ware < kOverviewWares; ++ware)
    {
        // Bit n of the mask stands for ware n, with bits 0 to 14 looked at.
        if (!(record->productionMask & (1u << ware)))
            continue;
        // Four icons to a row: the fifth finds icons at 4 and starts a new line, the second to
        // fourth follow two spaces.
        if (icons > 0)
            text += icons % 4 == 0 ? u"<n:20>" : u"  ";
        text += OverviewPrinted("<g:INTEXT_SCREEN_WARE_%02i_800x600.screen>", static_cast<int>(ware));
        ++icons;
    }
    return text + u"<n>";
}
