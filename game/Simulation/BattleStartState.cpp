/*
 * Holds the battle start flag, zero until a battle is set up.
 */
#include "BattleStartState.h"

std::int32_t BattleStartState = 0;
