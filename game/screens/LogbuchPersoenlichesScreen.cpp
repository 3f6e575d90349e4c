#include "LogbuchPersoenlichesScreen.h"

CLogbuchPersoenlichesScreen::CLogbuchPersoenlichesScreen(int) {}

void CLogbuchPersoenlichesScreen::Init(NK2dLib::CDrawable* parent)
{
    LoadScreen(parent, "Logbuch_Persoenliches_800x600.screen");
}
