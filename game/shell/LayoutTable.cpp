/*
 * Gives the screen position of each interface element for the current display mode. Every getter
 * passes its own table to ForMode, which picks the entry by the application's mode. The result
 * refers to a constant table, so it stays valid, but it does not follow a later mode change and
 * has to be asked for again.
 */
#include "LayoutTable.h"

#include "GameApplication.h"

using NK2dLib::CScreenPoint;

namespace
{
// One point per display mode: 1024 x 768, 1280 x 1024, 800 x 600.
using CModePoints = CScreenPoint[3];

// In each of these tables the third point is zero, which stands for keeping the file position at
// 800 x 600.
const CModePoints kDialog = {{160, 150}, {288, 250}, {0, 0}};
const CModePoints kTradeCentrePanel = {{160, 127}, {288, 227}, {0, 0}};
// The x values keep 256 pixels to the right edge: 1024 - 256 = 768 and 1280 - 256 = 1024.
const CModePoints kPopup = {{768, 0}, {1024, 0}, {0, 0}};
// The y values keep 24 pixels to the bottom edge: 768 - 24 = 744 and 1024 - 24 = 1000.
const CModePoints kConsole = {{0, 744}, {0, 1000}, {0, 0}};
const CModePoints kTopMenu = {{768, 0}, {1024, 0}, {0, 0}};
const CModePoints kDateGoldBar = {{768, 221}, {1024, 221}, {0, 0}};
const CModePoints kTownInfoMenu = {{10, 10}, {20, 20}, {0, 0}};
const CModePoints kWidgetA = {{768, 245}, {1024, 245}, {0, 0}};
const CModePoints kWidgetB = {{768, 405}, {1024, 405}, {0, 0}};

// A mode the program never sets keeps the file positions rather than reading past a table.
const CScreenPoint& ForMode(const CModePoints& points, const CGameApplication& application)
{
    // The mode is signed, so both ends are checked: -1 and 3 both lead to entry 2.
    const std::int32_t mode = application.GetDisplayMode();
    return points[mode >= 0 && mode <= 2 ? mode : 2];
}
} // namespace

const CScreenPoint& LayoutTable::GetDialogPos(const CGameApplication& application)
{
    return ForMode(kDialog, application);
}

const CScreenPoint& LayoutTable::GetTradeCentrePanelPos(const CGameApplication& application)
{
    return ForMode(kTradeCentrePanel, application);
}

const CScreenPoint& LayoutTable::GetPopupPos(const CGameApplication& application)
{
    return ForMode(kPopup, application);
}

const CScreenPoint& LayoutTable::GetConsolePos(const CGameApplication& application)
{
    return ForMode(kConsole, application);
}

const CScreenPoint& LayoutTable::GetTopMenuPos(const CGameApplication& application)
{
    return ForMode(kTopMenu, application);
}

const CScreenPoint& LayoutTable::GetDateGoldBarPos(const CGameApplication& application)
{
    return ForMode(kDateGoldBar, application);
}

const CScreenPoint& LayoutTable::GetTownInfoMenuPos(const CGameApplication& application)
{
    return ForMode(kTownInfoMenu, application);
}

const CScreenPoint& LayoutTable::GetWidgetPosA(const CGameApplication& application)
{
    return ForMode(kWidgetA, application);
}

const CScreenPoint& LayoutTable::GetWidgetPosB(const CGameApplication& application)
{
    return ForMode(kWidgetB, application);
}
