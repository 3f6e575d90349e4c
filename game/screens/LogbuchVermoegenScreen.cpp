#include "LogbuchVermoegenScreen.h"

CLogbuchVermoegenScreen::CLogbuchVermoegenScreen(int) {}

void CLogbuchVermoegenScreen::Init(NK2dLib::CDrawable* parent)
{
    LoadScreen(parent, "Logbuch_Vermoegen_800x600.screen");
}
