#include "KView.h"

#include "NotBuiltYet.h"

void CKView::Load(const char*, int, int, int)
{
    throw CNotBuiltYet("CKView::Load");
}

void CKView::Render(int, int)
{
    throw CNotBuiltYet("CKView::Render");
}

void CKView::RenderTreasureMap(int, int)
{
    throw CNotBuiltYet("CKView::RenderTreasureMap");
}

void CKView::SetPosition(int, int)
{
    throw CNotBuiltYet("CKView::SetPosition");
}

void CKView::SetMode(int)
{
    throw CNotBuiltYet("CKView::SetMode");
}

CRotationAnimator* CKView::CreateArrow(int, int, int, int)
{
    throw CNotBuiltYet("CKView::CreateArrow");
}
