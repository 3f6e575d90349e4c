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
