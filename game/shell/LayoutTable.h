#pragma once

#include "ScreenPoint.h"

class CGameApplication;

// Where whole screens go in the display modes larger than 800 x 600, for which every layout is made: right-hand
// panels into the column 256 pixels from the right edge, dialogs towards the middle, the console to the bottom. In
// 800 x 600 a screen stays where its file puts it, at (0, 0).
class LayoutTable
{
public:
    static const NK2dLib::CScreenPoint& GetDialogPos(const CGameApplication& application);
    static const NK2dLib::CScreenPoint& GetTradeCentrePanelPos(const CGameApplication& application);
    static const NK2dLib::CScreenPoint& GetPopupPos(const CGameApplication& application);
    static const NK2dLib::CScreenPoint& GetConsolePos(const CGameApplication& application);
    static const NK2dLib::CScreenPoint& GetTopMenuPos(const CGameApplication& application);
    static const NK2dLib::CScreenPoint& GetDateGoldBarPos(const CGameApplication& application);
    static const NK2dLib::CScreenPoint& GetTownInfoMenuPos(const CGameApplication& application);
    static const NK2dLib::CScreenPoint& GetWidgetPosA(const CGameApplication& application);
    static const NK2dLib::CScreenPoint& GetWidgetPosB(const CGameApplication& application);
};
