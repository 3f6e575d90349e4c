#include "LogbuchKaribikUebersichtScreen.h"

CLogbuchKaribikUebersichtScreen::CLogbuchKaribikUebersichtScreen(int) {}

void CLogbuchKaribikUebersichtScreen::Init(NK2dLib::CDrawable* parent)
{
    LoadScreen(parent, "Logbuch_Karibik_Uebersicht_800x600.screen");
}
