#include "TopmenuStadtInfosScreen.h"

CTopmenuStadtInfosScreen::CTopmenuStadtInfosScreen(int) {}

void CTopmenuStadtInfosScreen::Init(NK2dLib::CDrawable* parent)
{
    LoadScreen(parent, "Topmenu_StadtInfos_800x600.screen");
}

SigC::Connection CTopmenuStadtInfosScreen::ConnectTownGate(const SigC::Slot0<void>& slot)
{
    return townGateClicked.connect(slot);
}
