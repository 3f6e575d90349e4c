#include "TreasureMapScreen.h"

CTreasureMapScreen::CTreasureMapScreen(int) {}

void CTreasureMapScreen::Init(NK2dLib::CDrawable* parent)
{
    LoadScreen(parent, "Treasure_Map_800x600.screen");
}
