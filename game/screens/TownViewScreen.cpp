#include "TownViewScreen.h"

#include "Stadt.h"
#include "World.h"

CTownViewScreen::CTownViewScreen(std::int32_t town, std::int32_t convoy) : m_town(town), m_convoy(convoy) {}

const char* CTownViewScreen::LayoutFor(std::uint8_t nation)
{
    static constexpr const char* layouts[] = {"townview_eng_800x600.screen", "townview_Fra_800x600.screen",
                                              "townview_hol_800x600.screen", "townview_span_800x600.screen"};
    return nation < 4 ? layouts[nation] : nullptr;
}

void CTownViewScreen::Init(NK2dLib::CDrawable* parent)
{
    const CStadt* town = m_town >= 0 && m_town < 256 ? World::GetStadt(static_cast<std::uint8_t>(m_town)) : nullptr;
    if (const char* layout = town ? LayoutFor(town->nation) : nullptr)
        LoadScreen(parent, layout);
}

void CTownViewScreen::Close()
{
    m_town = -1;
    m_convoy = -1;
    ScreenController::Close();
}

void CTownViewScreen::Refresh(std::int32_t what)
{
    ++m_refreshes;
    m_lastRefresh = what;
}
