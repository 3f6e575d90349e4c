#pragma once

// Mounts the sample world's archives ("smain.cpr" and "sloca.cpr" from the folder the build writes them to)
// as the game mounts its own, and prints what the game's readers take from them: the towns, the hideouts and
// a route between two towns. Returns the program's exit code.
int RunSampleWorldDemo();
