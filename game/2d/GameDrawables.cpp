#include "GameDrawables.h"

// The game's widget classes come with the widget catalogue; until then the screens use the library's own.
void RegisterGameDrawables(NK2dLib::CDrawableFactory&) {}
