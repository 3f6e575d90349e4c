#include "SeaBattleScreen.h"

CSeaBattleScreen::CSeaBattleScreen(int) {}
