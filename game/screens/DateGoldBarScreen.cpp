#include "DateGoldBarScreen.h"

CDateGoldBarScreen::CDateGoldBarScreen(int) {}

void CDateGoldBarScreen::Init(NK2dLib::CDrawable* parent)
{
    LoadScreen(parent, "DateGoldBar_800x600.screen");
}

SigC::Connection CDateGoldBarScreen::ConnectRefresh(const SigC::Slot1<void, bool>& slot)
{
    return m_refresh.connect(slot);
}

void CDateGoldBarScreen::Update()
{
    m_refresh.emit(false);
}
