/*
 * Fills a town panel once from the number set beforehand, then changes its text and level icons on
 * demand. Init looks the controls up by name and keeps their pointers, which the setters use until
 * Close forgets them. Init hides every icon and does not read the stored level, so a level has to
 * be given after Init to be seen. A click on the gate button runs through TownGateClicked to
 * whoever connected with ConnectTownGate.
 */
#include "TopmenuStadtInfosScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "ScreenText.h"
#include "Stadt.h"
#include "TextFormatting.h"
#include "TextTable.h"
#include "World.h"

#include <cstdio>

CTopmenuStadtInfosScreen::CTopmenuStadtInfosScreen(int) {}

void CTopmenuStadtInfosScreen::Init(NK2dLib::CDrawable* parent)
{
    if (!LoadScreen(parent, "Topmenu_StadtInfos_800x600.screen"))
        return;
    m_textBox = FindControl("S0000_TM_StadtInfos_Arbeiter_Txt");
    // The count is tested before the number is cut to eight bits, which would turn 256 into town
    // 0. Without a town the owner's name stays empty.
    const CStadt* town = m_town < World::GetTownCount() ? World::GetStadt(static_cast<std::uint8_t>(m_town)) : nullptr;
    std::u16string owner;
    if (town)
        FormatNationName(owner, town->nation);
    for (std::size_t level = 0; level < m_levelIcons.size(); ++level)
    {
        char name[40];
        std::snprintf(name, sizeof name, "TM_StadtInfos_Ansehen_Icn_%02i", static_cast<int>(level));
        // A missing icon is stored as null, which SetReputationLevel skips.
        NK2dLib::CDrawable* icon = m_levelIcons[level] = FindControl(name);
        if (!icon)
            continue;
        icon->SetVisible(false);
        // The text names the nation first and the standing second, as the battle's nation line does.
        icon->SetTooltipText(
            NTextTable::Format(kTooltipText, owner, NTextTable::Get(kLevelNames + static_cast<std::uint32_t>(level))));
    }
    if (auto* gate = FindControl<NK2dLib::CButton>("TM_BtnStadttor"))
    {
        m_gateButton = gate;
        gate->ConnectClicked(TownGateClicked.make_slot(), false);
        std::u16string name;
        GetNameText(name, m_town);
        gate->SetText(name);
    }
}

void CTopmenuStadtInfosScreen::Close()
{
    m_textBox = nullptr;
    m_levelIcons.fill(nullptr);
    m_gateButton = nullptr;
    ScreenController::Close();
}

SigC::Connection CTopmenuStadtInfosScreen::ConnectTownGate(const SigC::Slot0<void>& slot)
{
    return TownGateClicked.connect(slot);
}

void CTopmenuStadtInfosScreen::SetWorkersText(const std::u16string& text)
{
    m_text = text;
    ShowScreenText(m_textBox, text);
}

void CTopmenuStadtInfosScreen::SetReputationLevel(std::uint8_t level)
{
    m_level = level;
    // Level 2 shows icon 2 and hides 0, 1 and 3; 255 matches none.
    for (std::size_t icon = 0; icon < m_levelIcons.size(); ++icon)
        if (m_levelIcons[icon])
            m_levelIcons[icon]->SetVisible(icon == level);
}
