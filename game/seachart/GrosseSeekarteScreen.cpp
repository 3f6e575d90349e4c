#include "GrosseSeekarteScreen.h"

CGrosseSeekarteScreen::CGrosseSeekarteScreen(int) {}

void CGrosseSeekarteScreen::Init(NK2dLib::CDrawable*)
{
    Close();
    if (LoadScreen(nullptr, "Grosse_Seekarte_800x600.screen"))
        Hide();
}
