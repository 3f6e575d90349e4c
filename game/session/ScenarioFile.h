#pragma once

#include <cstdint>

// "scenario.dat": how far the player has come over all games, the highest scenario group and difficulty
// finished, each kept as a 32-bit word mixed with a constant of its own.
std::uint8_t ReadScenarioGroup();
std::uint8_t ReadScenarioDifficulty();
// Both values only grow; a difficulty of 1 counts as 2. A file that cannot be written keeps its old content.
void WriteScenarioFile(std::uint8_t group, std::uint8_t difficulty);
