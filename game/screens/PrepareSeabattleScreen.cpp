#include "PrepareSeabattleScreen.h"

CPrepareSeabattleScreen::CPrepareSeabattleScreen(int) {}

void CPrepareSeabattleScreen::Init(NK2dLib::CDrawable* parent)
{
    LoadScreen(parent, "scripts/Prepare_Seabattle_800x600.screen");
}

void CPrepareSeabattleScreen::SetVariant(std::int32_t variant)
{
    m_variant = variant;
    m_order.emplace_back("variant");
}

void CPrepareSeabattleScreen::SetShips(const std::vector<CSchiff*>& ships)
{
    m_ships = ships;
    m_order.emplace_back("ships");
}

void CPrepareSeabattleScreen::SetOpponentName(const std::u16string& name)
{
    m_opponent = name;
    m_order.emplace_back("opponent");
}

void CPrepareSeabattleScreen::SetText(const std::u16string& text)
{
    m_text = text;
    m_order.emplace_back("text");
}

void CPrepareSeabattleScreen::SetNationLine(const std::u16string& line)
{
    m_nationLine = line;
    m_order.emplace_back("nation");
}
