#pragma once

#include <cstdint>

// 0 nothing pending, 2 a battle has just been set up. The tick tests for 1, which nothing sets.
extern std::int32_t BattleStartState;
