#include "SideMenuScreen.h"

#include <algorithm>

CSideMenuScreen::CSideMenuScreen(int) {}

void CSideMenuScreen::Init(NK2dLib::CDrawable* parent)
{
    LoadScreen(parent, "side_Menu_800x600.screen");
}

void CSideMenuScreen::Close()
{
    RemoveAllBattleShips();
    m_mode = -1;
    m_convoy = nullptr;
    m_ship = nullptr;
    ScreenController::Close();
}

void CSideMenuScreen::Rebuild(std::int32_t mode)
{
    if (mode == -1 || mode == m_mode)
        return;
    m_mode = mode;
    if (mode == 0)
    {
        RemoveAllBattleShips();
        m_ship = nullptr;
    }
    else if (mode == 1)
        RemoveAllBattleShips();
}

void CSideMenuScreen::SelectTab(std::int32_t tab)
{
    if ((m_mode == 0 || m_mode == 1) && tab != -1)
        m_tab = tab;
}

std::int32_t CSideMenuScreen::GetSelectedTab() const
{
    return m_mode == 2 || (m_tab != 0 && m_tab != 1) ? -1 : m_tab;
}

void CSideMenuScreen::AddBattleShip(CSchiff* ship)
{
    const auto free = std::find(m_battleShips.begin(), m_battleShips.end(), nullptr);
    if (free != m_battleShips.end())
        *free = ship;
}

void CSideMenuScreen::RemoveAllBattleShips()
{
    m_battleShips.fill(nullptr);
}

int CSideMenuScreen::GetBattleShipCount() const
{
    return static_cast<int>(
        std::count_if(m_battleShips.begin(), m_battleShips.end(), [](const CSchiff* ship) { return ship != nullptr; }));
}

SigC::Connection CSideMenuScreen::ConnectAmmunitionButton(const SigC::Slot1<void, std::int32_t>& slot)
{
    return m_konvoiPanel->ammunitionSelected.connect(slot);
}

void CSideMenuScreen::Update()
{
    ++m_updates;
}
