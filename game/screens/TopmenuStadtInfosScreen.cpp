#include "TopmenuStadtInfosScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "ScreenText.h"

#include <cstdio>

CTopmenuStadtInfosScreen::CTopmenuStadtInfosScreen(int) {}

void CTopmenuStadtInfosScreen::Init(NK2dLib::CDrawable* parent)
{
    if (!LoadScreen(parent, "Topmenu_StadtInfos_800x600.screen"))
        return;
    m_textBox = FindControl("S0000_TM_StadtInfos_Arbeiter_Txt");
    for (std::size_t level = 0; level < m_levelIcons.size(); ++level)
    {
        char name[40];
        std::snprintf(name, sizeof name, "TM_StadtInfos_Ansehen_Icn_%02i", static_cast<int>(level));
        m_levelIcons[level] = FindControl(name);
        if (m_levelIcons[level])
            m_levelIcons[level]->SetVisible(false);
    }
    if (auto* gate = dynamic_cast<NK2dLib::CButton*>(FindControl("TM_BtnStadttor")))
        gate->ConnectClicked(townGateClicked.make_slot(), false);
}

void CTopmenuStadtInfosScreen::Close()
{
    m_textBox = nullptr;
    m_levelIcons.fill(nullptr);
    ScreenController::Close();
}

SigC::Connection CTopmenuStadtInfosScreen::ConnectTownGate(const SigC::Slot0<void>& slot)
{
    return townGateClicked.connect(slot);
}

void CTopmenuStadtInfosScreen::SetText(const std::u16string& text)
{
    m_text = text;
    ShowScreenText(m_textBox, text);
}

void CTopmenuStadtInfosScreen::SetReputationLevel(std::uint8_t level)
{
    m_level = level;
    for (std::size_t icon = 0; icon < m_levelIcons.size(); ++icon)
        if (m_levelIcons[icon])
            m_levelIcons[icon]->SetVisible(icon == level);
}
