#include "SeaBattleScreen.h"

CSeaBattleScreen::CSeaBattleScreen(int) {}

void CSeaBattleScreen::ShowBattle(std::uint16_t battle)
{
    m_shownBattle = battle;
    ++m_shows;
}

void CSeaBattleScreen::SetView(float scale, float offsetX, float offsetY)
{
    m_scale = scale;
    m_offsetX = offsetX;
    m_offsetY = offsetY;
}
