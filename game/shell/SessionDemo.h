#pragma once

// Hosts the single-player session on an empty world and pumps frames on a simulated clock at each game
// speed, printing the world clock and date as they advance. Returns the program's exit code.
int RunSessionDemo();
