#include "SeekarteShipIcons.h"

SeekarteShipIcons* g_pSeekarteShipIcons = nullptr;
