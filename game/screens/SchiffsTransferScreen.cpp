#include "SchiffsTransferScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Drawable.h"

#include <algorithm>

using namespace NK2dLib;

CSchiffsTransferScreen::CSchiffsTransferScreen(int) {}

void CSchiffsTransferScreen::Init(CDrawable* parent)
{
    LoadScreen(parent, "Schiffstransfer_800x600.screen");
}

void CSchiffsTransferScreen::AddShip(std::uint32_t side, std::uint16_t ship)
{
    m_ships[side != 0 ? 1 : 0].push_back(ship);
}

void CSchiffsTransferScreen::RemoveShip(std::uint16_t ship)
{
    for (std::vector<std::uint16_t>& list : m_ships)
        list.erase(std::remove(list.begin(), list.end(), ship), list.end());
}
