#include "SeaBattleView.h"

#include "NotBuiltYet.h"

CSeaBattleView* g_pSeaBattleView = nullptr;

void CSeaBattleView::ReleaseForDeviceReset()
{
    throw CNotBuiltYet("CSeaBattleView::ReleaseForDeviceReset");
}

bool CSeaBattleView::RestoreScene()
{
    throw CNotBuiltYet("CSeaBattleView::RestoreScene");
}

bool QueryShownSeaBattle(std::uint16_t& battleIndex)
{
    if (!g_pSeaBattleView)
        return false;
    battleIndex = g_pSeaBattleView->GetBattleIndex();
    return true;
}
