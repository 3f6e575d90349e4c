#include "TownBattleCanonInfoScreen.h"

CTownBattleCanonInfoScreen::CTownBattleCanonInfoScreen(int) {}
