#pragma once

// Builds a small world in memory (a town, a player's house and its convoy in the harbour), buys and sells
// through the convoy's trade commands on the single-player session and prints the town's stock, the house's
// money and the prices before and after each step. Returns the program's exit code.
int RunTradeDemo();
